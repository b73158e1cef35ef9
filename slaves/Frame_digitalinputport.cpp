/*
 * Draws a digital input with its LED to the right of the label, and on a value change sets the
 * LED's state, colour, letter and hint from the port.
 */
#include "slaves/Frame_digitalinputport.h"

TDigitalInputPortFrame::TDigitalInputPortFrame(TComponent* AOwner, TVexonPort* pPort)
    : TTDigitalPortFrame(AOwner, pPort) {
  SetBounds(0, 0, 154, 37);
  Label->SetAlignment(taRightJustify);
  vPlaceLabel(2, 6, 125);
  Led->SetBounds(130, 2, 21, 21);
  Led->vSetColorDisabled(clGray);
  // A reader reaches an input's state by Tab, as an output's.
  Led->SetTabStop(true);
  Led->OnStateChange = [this](TObject* Sender, bool bState) { LedStateChange(Sender, bState); };
  vListen(&TVexonPort::OnValueChanged, [this](TVexonPort*) {
    vShowValue();
    vRefreshLed();
  });
}

// The reported state is not used: the LED is set from the port again.
void TDigitalInputPortFrame::LedStateChange(TObject*, bool) { vRefreshLed(); }
