// TDigitalOutputPortFrame: the panel of a digital output (DO1..DO6). A click
// on its LED only raises OnOutputClicked: the slave window decides whether
// and how the output toggles.
#pragma once

#include "slaves/Frame_digitalport.h"

class TDigitalOutputPortFrame : public TTDigitalPortFrame {
 public:
  TDigitalOutputPortFrame(TComponent* AOwner, TVexonPort* pPort);
};
