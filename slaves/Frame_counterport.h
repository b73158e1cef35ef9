// TTCounterPortFrame: what the counter input and output panels share: the
// port's defaults.
#pragma once

#include "slaves/Frame_port.h"

class TTCounterPortFrame : public TPortFrame {
 public:
  explicit TTCounterPortFrame(TComponent* AOwner);
};
