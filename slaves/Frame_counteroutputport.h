// TCounterOutputPortFrame: the panel of a counter output (CO1, CO2). Its
// count and frequency controls come with the unit conversion work; so far it
// is the panel with its port and label.
#pragma once

#include "slaves/Frame_counterport.h"

class TCounterOutputPortFrame : public TTCounterPortFrame {
 public:
  explicit TCounterOutputPortFrame(TComponent* AOwner);
};
