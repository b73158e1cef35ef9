// TDigitalInputPortFrame: the panel of a digital input (DI1..DI6).
#pragma once

#include "slaves/Frame_digitalport.h"

class TDigitalInputPortFrame : public TTDigitalPortFrame {
 public:
  TDigitalInputPortFrame(TComponent* AOwner, TVexonPort* pPort);

  void LedStateChange(TObject* Sender, bool bState);
};
