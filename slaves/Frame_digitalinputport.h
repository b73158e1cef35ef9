// TDigitalInputPortFrame: the panel of a digital input (DI1..DI6).
#pragma once

#include "slaves/Frame_digitalport.h"

class TDigitalInputPortFrame : public TTDigitalPortFrame {
 public:
  explicit TDigitalInputPortFrame(TComponent* AOwner);

  void LedStateChange(TObject* Sender, bool bState);

 private:
  void vOnValueChanged();
};
