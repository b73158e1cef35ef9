/*
 * Builds the LED of the digital panels and draws it from the port's value, confirmation and route.
 */
#include "slaves/Frame_digitalport.h"

TTDigitalPortFrame::TTDigitalPortFrame(TComponent* AOwner, TVexonPort* pPort) : TPortFrame(AOwner, pPort) {
  SetShowHint(true);
  Led = pAddControl<TLed>("Led", this, 0, 0, 21, 21);
  Led->vSetONColor(clLime);
  Led->vSetOFFColor(clGray);
  Led->vSetLedTextFontStyle({fsBold});
  Led->vSetLedTextFontSize(8);
  Led->vSetLedTextEnabled(true);
  // Heard by its port, whatever letter it shows.
  Label->SetFocusControl(Led);
  // Value events are not heard here: the input and output panels each listen to them in their own
  // way.
  vListen(&TVexonPort::OnAutomatedChanged, [this](TVexonPort*) { vRefreshLed(); });
  vListen(&TVexonPort::OnRoutedChanged, [this](TVexonPort*) { vRefreshLed(); });
  vListen(&TVexonPort::OnRouteTextChanged, [this](TVexonPort*) { vRefreshLed(); });
  vRefreshLed();
}

void TTDigitalPortFrame::vRefreshLed() {
  const TVexonPort* pPort = pGetPort();
  Led->vSetLedState(pPort->u32GetPortValue() != 0);
  Led->vSetEnabled(pPort->bGetConfirmed());
  // The route wins: a port both routed and automated shows "R".
  Led->vSetLedText(pPort->bGetRouted() ? "R" : pPort->bGetAutomated() ? "A" : "");
  Led->SetHint(pPort->strGetRouteText());
}

void TTDigitalPortFrame::vShowValue() { Led->vSetLedState(pGetPort()->u32GetPortValue() != 0); }
