// TTCounterPortFrame: the common kind of the counter input and output panels.
#pragma once

#include "slaves/Frame_port.h"

class TTCounterPortFrame : public TPortFrame {
 public:
  using TPortFrame::TPortFrame;
};
