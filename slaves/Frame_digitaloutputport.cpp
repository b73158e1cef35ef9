#include "slaves/Frame_digitaloutputport.h"

#include "platform/EventDispatch.h"

TDigitalOutputPortFrame::TDigitalOutputPortFrame(TComponent* AOwner) : TTDigitalPortFrame(AOwner) {
  SetBounds(0, 0, 153, 41);
  vPlaceLabel(28, 6, 123);
  Led->SetBounds(4, 2, 21, 21);
  Led->vSetColorDisabled(clYellow);
  Led->OnLedClick = [this](TObject*) { vFireEvent(OnOutputClicked, this); };
  TVexonPort* pPort = pGetPort();
  pPort->vSetLabel("Digital Output Port");
  pPort->u8Direction = TVexonPort::DIRECTION_OUTPUT;
  pPort->OnValueChanged = [this](TVexonPort*) { vShowValue(); };
  pPort->OnConfirmedSet = [this](TVexonPort*) { vRefreshLed(); };
}
