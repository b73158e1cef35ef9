/*
 * Draws one analog input port as a bar, a text field and an LED that takes part of the bar's place
 * in A/D mode. The constructor creates the controls, then listens to the port's events, then shows
 * the state once. A new port value goes to the bar, whose change event refreshes the text, while a
 * scaling change refreshes the text directly. Alarm state and mode have their own handlers.
 */
#include "slaves/Frame_analoginputport.h"

#include <algorithm>

TAnalogInputPortFrame::TAnalogInputPortFrame(TComponent* AOwner, TVexonPort* pPort)
    : TTAnalogPortFrame(AOwner, pPort) {
  SetBounds(0, 0, 154, 58);
  vPlaceLabel(2, 2, 149);
  ValueBar = pAddControl<TValueBar>("ValueBar", this, 2, 18, 104, 20);
  ValueBar->vSetBGColor(clWhite);
  ValueBar->vSetLowColor(clYellow);
  ValueBar->vSetMainColor(clTeal);
  ValueBar->vSetHighColor(clRed);
  ValueBar->vSetTextFontStyle({fsBold});
  ValueBar->vSetTextFontSize(8);
  ValueBar->vSetNeedleEnabled(true);
  ValueBar->vSetTextEnabled(true);
  ValueBar->vSetMax(FULL_SCALE_RAW);
  ValueBar->vSetMin(0);
  ValueBar->vSetHighPoint(RAW_MAX);
  ValueBar->vSetLowPoint(RAW_MIN);
  ValueBar->OnChanged = [this](TObject* Sender) { ValueBarChanged(Sender); };
  ADLed = pAddControl<TLed>("ADLed", this, 2, 18, 21, 21);
  ADLed->SetVisible(false);
  ADLed->vSetLedTextEnabled(true);
  Edit = pAddControl<TEdit>("Edit", this, 108, 18, 41, 21);
  Edit->SetReadOnly(true);
  Edit->SetMaxLength(5);
  // Heard by its port, whatever mode it shows.
  Label->SetFocusControl(ValueBar);

  vListen(&TVexonPort::OnValueChanged, [this](TVexonPort*) { vShowValue(); });
  vListen(&TVexonPort::OnScalingChanged, [this](TVexonPort*) { vShowValueText(); });
  vListen(&TVexonPort::OnAlarmStateChanged, [this](TVexonPort*) { vShowAlarmState(); });
  for (auto pEvent : {&TVexonPort::OnAutomatedChanged, &TVexonPort::OnRoutedChanged,
                      &TVexonPort::OnRouteTextChanged, &TVexonPort::OnAdActiveChanged}) {
    vListen(pEvent, [this](TVexonPort*) { vShowMode(); });
  }
  vShowValue();
  // Called by itself as well, so the text is filled even if setting the bar's value raised no
  // change event.
  vShowValueText();
  vShowAlarmState();
  vShowMode();
}

void TAnalogInputPortFrame::vShowValue() {
  ValueBar->vSetValue(static_cast<std::int32_t>(pGetPort()->u32GetPortValue()));
}

void TAnalogInputPortFrame::ValueBarChanged(TObject*) { vShowValueText(); }

void TAnalogInputPortFrame::vShowValueText() {
  const TVexonPort* pPort = pGetPort();
  ADLed->vSetLedState(pPort->u8GetAdState() != 0);
  // The bar's raw value decides between Low, High and a number, and the two limits themselves
  // still show a number.
  const std::int32_t i32Value = ValueBar->i32GetValue();
  if (i32Value < ValueBar->i32GetLowPoint()) {
    Edit->SetText("Low");
  } else if (i32Value > ValueBar->i32GetHighPoint()) {
    Edit->SetText("High");
  } else {
    Edit->SetText(strShortValueText(pPort->dGetConvertedValue()));
  }
  // A reader hears the value beside the bar, in the range it shows between
  // the bar's low and high ends (the raw count would read 16% at "0").
  const double dAtLow = pPort->dConvertedAnalogValue(RAW_MIN);
  const double dAtHigh = pPort->dConvertedAnalogValue(RAW_MAX);
  // The conversion may fall as the raw value rises, and std::clamp needs its bounds in order. With
  // 100 at the low end and 0 at the high end the range is 0 to 100, and a value of 110 is read as
  // 100.
  const double dLowest = std::min(dAtLow, dAtHigh);
  const double dHighest = std::max(dAtLow, dAtHigh);
  ValueBar->vSetReading(Edit->Text(), std::clamp(pPort->dGetConvertedValue(), dLowest, dHighest), dLowest, dHighest);
}

void TAnalogInputPortFrame::vShowAlarmState() {
  switch (pGetPort()->u8GetAlarmState()) {
    // Both critical states share the red of the high alarm, so critically low is red while plain
    // low is yellow.
    case TVexonPort::ALARM_CRITICALLY_HIGH:
    case TVexonPort::ALARM_CRITICALLY_LOW:
    case TVexonPort::ALARM_HIGH:
      ValueBar->vSetMainColor(clRed);
      break;
    case TVexonPort::ALARM_LOW:
      ValueBar->vSetMainColor(clYellow);
      break;
    default:
      ValueBar->vSetMainColor(clTeal);
  }
}

void TAnalogInputPortFrame::vShowMode() {
  const TVexonPort* pPort = pGetPort();
  const bool bAd = pPort->bGetAdActive();
  // The first match wins: Automated hides A/D, and A/D hides Routed. A port that is both routed
  // and in A/D mode shows its routing as the R on the LED.
  ValueBar->vSetText(pPort->bGetAutomated() ? "Automated"
                     : bAd                  ? "A/D"
                     : pPort->bGetRouted()  ? "Routed"
                                            : "");
  ADLed->SetVisible(bAd);
  // The LED takes the bar's left end while it shows.
  ValueBar->SetBounds(bAd ? 26 : 2, ValueBar->Top(), bAd ? 78 : 104, ValueBar->Height());
  ADLed->vSetLedText(pPort->bGetRouted() && bAd ? "R" : "");
  ValueBar->SetHint(pPort->strGetRouteText());
  ADLed->SetHint(pPort->strGetRouteText());
}
