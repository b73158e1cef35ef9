#pragma once

#include "platform/Forms.h"

class TMapViewForm : public TForm {
 public:
  explicit TMapViewForm(TComponent* owner);
};

// The one instance, created at start-up.
extern TMapViewForm* MapViewForm;
