/*
 * Keeps an analog output's port and its controls in step, with the track bar's position as the
 * state they share. The arrows and a value typed with Return just move the bar. The bar's change
 * handler writes the raw position to the port, and vRedraw derives the edit, the arrows and the
 * routed bar from it. The port's value events go the other way and move the bar.
 */
#include "slaves/Frame_analogoutputport.h"

#include <algorithm>
#include <cmath>

#include "foundation/NorvaBase.h"
#include "platform/Accessibility.h"

TAnalogOutputPortFrame::TAnalogOutputPortFrame(TComponent* AOwner, TVexonPort* pPort)
    : TTAnalogPortFrame(AOwner, pPort) {
  SetBounds(0, 0, 154, 56);
  vPlaceLabel(4, 2, 149);
  Edit = pAddControl<TEdit>("Edit", this, 4, 21, 37, 21);
  Edit->SetMaxLength(5);
  Edit->SetText("0");
  Edit->OnKeyDown = [this](TObject*, std::uint16_t& key, TShiftState) {
    if (key != VK_RETURN) return;
    key = 0;
    vSetTypedValue();
  };
  Edit->OnExit = [this](TObject*) { vRedraw(); };
  UpDown = pAddControl<TUpDown>("UpDown", this, 42, 17, 12, 25);
  UpDown->SetMin(RAW_MIN);
  UpDown->SetMax(RAW_MAX);
  UpDown->SetIncrement(10);
  UpDown->SetArrowKeysEdit(Edit);
  UpDown->OnClick = [this](TObject* Sender, TUDBtnType Button) { UpDownClicked(Sender, Button); };
  TrackBar = pAddControl<TTrackBar>("TrackBar", this, 54, 17, 95, 29);
  TrackBar->SetRange(RAW_MIN, RAW_MAX);
  TrackBar->SetPosition(RAW_MIN);
  TrackBar->SetFrequency(200);
  // The span of 2640 counts gives a line step of 26 (26.4 cut to a whole number) and a page step
  // of 264.
  TrackBar->SetLineSize((RAW_MAX - RAW_MIN) / 100);
  TrackBar->SetPageSize((RAW_MAX - RAW_MIN) / 10);
  // Set after the range and the position, so that building the bar neither writes 660 into the
  // port nor reaches vRedraw before ValueBar exists.
  TrackBar->OnChange = [this](TObject* Sender) { TrackBarChange(Sender); };
  vReportSliderValues();
  ValueBar = pAddControl<TValueBar>("ValueBar", this, 44, 22, 100, 20);
  ValueBar->vSetText("Routed");
  ValueBar->vSetTextEnabled(true);
  ValueBar->vSetMax(RAW_MAX - RAW_MIN);
  // The whole range is the output's normal span: one colour, no alarm zones.
  ValueBar->vSetLowPoint(0);
  ValueBar->vSetHighPoint(RAW_MAX - RAW_MIN);

  vListen(&TVexonPort::OnValueChanged, [this](TVexonPort*) { vFollowPort(); });
  vListen(&TVexonPort::OnValueCleared, [this](TVexonPort*) { vFollowPort(); });
  vListen(&TVexonPort::OnScalingChanged, [this](TVexonPort*) { vRedraw(); });
  vListen(&TVexonPort::OnRoutedChanged, [this](TVexonPort*) { vShowRouted(); });
  // The unit is handed over with the call, so a new unit has to be reported again.
  vListen(&TVexonPort::OnUnitSet, [this](TVexonPort*) { vReportSliderValues(); });
  vListen(&TVexonPort::OnRouteTextChanged, [this](TVexonPort*) { vShowRouted(); });
  vFollowPort();
  vShowRouted();
}

// The value is capped while still unsigned, so a huge one cannot turn negative in the cast: 5000
// puts the bar at 3300.
void TAnalogOutputPortFrame::vFollowPort() {
  // The module keeps the port inside the bar's range, right after this.
  TrackBar->SetPosition(static_cast<int>(std::min<std::uint32_t>(pGetPort()->u32GetPortValue(), RAW_MAX)));
  vRedraw();
}

// If the port answers with OnValueChanged, vFollowPort sets the position the bar already has, and
// the exchange ends there.
void TAnalogOutputPortFrame::TrackBarChange(TObject*) {
  pGetPort()->vSetValue(static_cast<std::uint32_t>(TrackBar->Position()));
  vRedraw();
}

void TAnalogOutputPortFrame::UpDownClicked(TObject*, TUDBtnType) { TrackBar->SetPosition(UpDown->Position()); }

void TAnalogOutputPortFrame::vSetTypedValue() {
  const TVexonPort* pPort = pGetPort();
  // The port's limits may run downwards: a minimum of 100 and a maximum of 0 give 0 to 100 here.
  const double dLow = std::min(pPort->dGetMinValue(), pPort->dGetMaxValue());
  const double dHigh = std::max(pPort->dGetMinValue(), pPort->dGetMaxValue());
  double dTyped = 0;
  bool bTaken = false;
  try {
    dTyped = NorvaBase::dTextToFloat(Edit->Text());
    bTaken = dTyped >= dLow && dTyped <= dHigh;
  } catch (const EConvertError&) {
    // Not a number: refused below.
  }
  if (!bTaken) {
    // Puts the output's value back before the box opens, so the refused text is not left in the
    // edit behind it.
    vRedraw();
    NorvaBase::vShowErrorMessage("Invalid value! Enter a number from " + strShortValueText(dLow) + " to " +
                                 strShortValueText(dHigh) + ".");
    return;
  }
  // Rounds to the nearest count, where a plain cast would cut: 1979.6 becomes 1980. The move
  // itself stores the value, through TrackBarChange.
  TrackBar->SetPosition(static_cast<int>(std::lround(pPort->dConvertedToRaw(dTyped))));
  // The same position again moves nothing: the edit shows what it stands for.
  vRedraw();
}

// A reader hears the bar in the edit's values and the port's unit, not in
// raw counts.
void TAnalogOutputPortFrame::vReportSliderValues() {
  vSetAccessibleSliderValues(TrackBar, [this](int iPosition) { return dShownAt(iPosition); }, pGetPort()->strGetUnit());
}

double TAnalogOutputPortFrame::dShownAt(int iPosition) const {
  const TVexonPort* pPort = pGetPort();
  if (iPosition <= RAW_MIN) return pPort->dGetMinValue();
  if (iPosition >= RAW_MAX) return pPort->dGetMaxValue();
  return pPort->dConvertedAnalogValue(static_cast<std::uint32_t>(iPosition));
}

// Reads the bar's position, not the port's value. The routed bar counts from 0, so position 1980
// shows as 1320 of 2640.
void TAnalogOutputPortFrame::vRedraw() {
  const int iPosition = TrackBar->Position();
  UpDown->SetPosition(iPosition);
  Edit->SetText(strShortValueText(dShownAt(iPosition)));
  ValueBar->vSetValue(iPosition - RAW_MIN);
}

// The edit stays visible in both states, so a routed value can still be read as text.
void TAnalogOutputPortFrame::vShowRouted() {
  const TVexonPort* pPort = pGetPort();
  const bool bRouted = pPort->bGetRouted();
  ValueBar->SetVisible(bRouted);
  ValueBar->SetHint(pPort->strGetRouteText());
  TrackBar->SetVisible(!bRouted);
  UpDown->SetVisible(!bRouted);
}
