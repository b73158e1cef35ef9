/*
 * Draws a digital output with its LED as a switch left of the label, and turns clicks into
 * OnOutputClicked.
 */
#include "slaves/Frame_digitaloutputport.h"

#include "platform/Accessibility.h"
#include "platform/EventDispatch.h"

TDigitalOutputPortFrame::TDigitalOutputPortFrame(TComponent* AOwner, TVexonPort* pPort)
    : TTDigitalPortFrame(AOwner, pPort) {
  SetBounds(0, 0, 153, 41);
  vPlaceLabel(28, 6, 123);
  Led->SetBounds(4, 2, 21, 21);
  Led->vSetColorDisabled(clYellow);
  Led->OnLedClick = [this](TObject*) { vFireEvent(OnOutputClicked, this); };
  vSetAccessibleRole(Led, arSwitch);
  // Sets just the on or off state; the disabled colour follows with OnConfirmedSet.
  vListen(&TVexonPort::OnValueChanged, [this](TVexonPort*) { vShowValue(); });
  vListen(&TVexonPort::OnConfirmedSet, [this](TVexonPort*) { vRefreshLed(); });
}
