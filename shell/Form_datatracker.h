#pragma once

#include "platform/Forms.h"

class TDataTracker : public TForm {
 public:
  explicit TDataTracker(TComponent* owner);
};

// The one instance, created at start-up.
extern TDataTracker* DataTracker;
