#pragma once

#include "platform/Forms.h"

class TTimeSet : public TForm {
 public:
  explicit TTimeSet(TComponent* owner);
};

// The one instance, created at start-up.
extern TTimeSet* TimeSet;
