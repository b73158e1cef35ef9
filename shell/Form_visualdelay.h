#pragma once

#include "platform/Forms.h"

class TVisualDelay : public TForm {
 public:
  explicit TVisualDelay(TComponent* owner);
};

// The one instance, created at start-up.
extern TVisualDelay* VisualDelay;
