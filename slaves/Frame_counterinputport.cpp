/*
 * Draws a counter input from its port's events and passes a press of the clear button on as
 * OnClearValue. The press leaves the port and the shown count alone; the text changes once the
 * port reports a new or reset value.
 */
#include "slaves/Frame_counterinputport.h"

#include "foundation/NorvaBase.h"
#include "platform/Accessibility.h"
#include "platform/EventDispatch.h"

TCounterInputPortFrame::TCounterInputPortFrame(TComponent* AOwner, TVexonPort* pPort)
    : TTCounterPortFrame(AOwner, pPort) {
  SetBounds(0, 0, 154, 62);
  vPlaceLabel(2, 2, 147);
  ValueLabel = pAddControl<TLabel>("ValueLabel", this, 55, 22, 90, 20);
  ValueLabel->SetAutoSize(false);
  ValueLabel->SetAlignment(taRightJustify);
  ValueLabel->Font.SetHeight(-16);
  RouteLabel = pAddControl<TLabel>("RouteLabel", this, 2, 34, 10, 13);
  RouteLabel->Font.SetStyle({fsBold});
  RouteLabel->SetCaption("R");
  ClearValueButton = pAddControl<TButton>("ClearValueButton", this, 2, 18, 15, 15);
  ClearValueButton->SetCaption("C");
  ClearValueButton->Font.SetStyle({fsBold});
  ClearValueButton->OnClick = [this](TObject* Sender) { ClearValueButtonClick(Sender); };
  // The count is a Tab stop heard by its port, and the "C" button for the
  // counter it clears.
  Label->SetFocusControl(ValueLabel);
  ValueLabel->SetTabStop(true);
  // vPlaceLabel ran before the button existed, and vUpdateLabel skips an unchanged label. Without
  // this call the button would have no heard name until the label changed.
  vHeardNameChanged();

  vListen(&TVexonPort::OnValueChanged, [this](TVexonPort*) { vShowValue(); });
  vListen(&TVexonPort::OnValueReset, [this](TVexonPort*) { vShowValue(); });
  vListen(&TVexonPort::OnRoutedChanged, [this](TVexonPort*) { vShowRouted(); });
  vListen(&TVexonPort::OnReadOnlyChanged, [this](TVexonPort*) { vShowRouted(); });
  vShowRouted();
  vShowValue();
}

void TCounterInputPortFrame::vHeardNameChanged() {
  // Placing the label in the constructor comes before the button.
  if (ClearValueButton != nullptr) vSetAccessibleName(ClearValueButton, "Clear " + strGetHeardName());
}

void TCounterInputPortFrame::vShowRouted() { RouteLabel->SetVisible(pGetPort()->bGetRouted()); }

void TCounterInputPortFrame::ClearValueButtonClick(TObject*) { vFireEvent(OnClearValue, this); }

void TCounterInputPortFrame::vShowValue() {
  const TVexonPort* pPort = pGetPort();
  // The comparison is exact: a unit count of 1.0 shows the port's raw integer, and any other goes
  // through the port's conversion.
  ValueLabel->SetCaption(pPort->dGetUnitCountValue() == 1.0
                             ? NorvaBase::strIntToText(pPort->u32GetPortValue())
                             : NorvaBase::strFloatToText(pPort->dGetConvertedValue(), 2));
  // The button tells the count it clears.
  vSetAccessibleDescription(ClearValueButton, ValueLabel->Caption());
}
