#include "slaves/Frame_digitalinputport.h"

#include "platform/EventDispatch.h"

TDigitalInputPortFrame::TDigitalInputPortFrame(TComponent* AOwner) : TTDigitalPortFrame(AOwner) {
  SetBounds(0, 0, 154, 37);
  Label->SetAlignment(taRightJustify);
  vPlaceLabel(2, 6, 125);
  Led->SetBounds(130, 2, 21, 21);
  Led->vSetColorDisabled(clGray);
  Led->OnStateChange = [this](TObject* Sender, bool bState) { LedStateChange(Sender, bState); };
  TVexonPort* pPort = pGetPort();
  pPort->vSetLabel("Digital Input Port");
  pPort->u8Direction = TVexonPort::DIRECTION_INPUT;
  pPort->OnValueChanged = [this](TVexonPort*) { vOnValueChanged(); };
}

void TDigitalInputPortFrame::LedStateChange(TObject*, bool) { vRefreshLed(); }

void TDigitalInputPortFrame::vOnValueChanged() {
  vShowValue();
  vRefreshLed();
  vFireEvent(OnValueChanged, this);
}
