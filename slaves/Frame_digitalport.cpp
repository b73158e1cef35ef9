#include "slaves/Frame_digitalport.h"

TTDigitalPortFrame::TTDigitalPortFrame(TComponent* AOwner) : TPortFrame(AOwner) {
  SetShowHint(true);
  Led = pAddControl<TLed>("Led", this, 0, 0, 21, 21);
  Led->vSetONColor(clLime);
  Led->vSetOFFColor(clGray);
  Led->vSetLedTextFontStyle({fsBold});
  Led->vSetLedTextFontSize(8);
  Led->vSetLedTextEnabled(true);
  TVexonPort* pPort = pGetPort();
  pPort->vSetLabel("Digital Port");
  pPort->u8Kind = TVexonPort::KIND_DIGITAL;
  pPort->OnAutomatedChanged = [this](TVexonPort*) { vRefreshLed(); };
  pPort->OnRoutedChanged = [this](TVexonPort*) { vRefreshLed(); };
  pPort->OnRouteTextChanged = [this](TVexonPort*) { vRefreshLed(); };
}

void TTDigitalPortFrame::vRefreshLed() {
  const TVexonPort* pPort = pGetPort();
  Led->vSetLedState(pPort->u32GetPortValue() != 0);
  Led->vSetEnabled(pPort->bGetConfirmed());
  Led->vSetLedText(pPort->bGetRouted() ? "R" : pPort->bGetAutomated() ? "A" : "");
  Led->SetHint(pPort->strGetRouteText());
}

void TTDigitalPortFrame::vShowValue() { Led->vSetLedState(pGetPort()->u32GetPortValue() != 0); }
