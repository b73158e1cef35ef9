// TTDigitalPortFrame: what the digital input and output panels share, their
// LED and its refresh from the port.
#pragma once

#include "components/Led.h"
#include "slaves/Frame_port.h"

class TTDigitalPortFrame : public TPortFrame {
 public:
  TTDigitalPortFrame(TComponent* AOwner, TVexonPort* pPort);

  // On while the port's value is not 0; drawn in its disabled colour while
  // a change of the port is unconfirmed; "R" when routed, else "A" when
  // automated; the route text as hint.
  TLed* Led;

 protected:
  // Enabled flag, text and hint of the LED from the port.
  void vRefreshLed();
  // The LED's state from the port's value.
  void vShowValue();
};
