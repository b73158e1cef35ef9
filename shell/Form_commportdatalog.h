#pragma once

#include "platform/Forms.h"

class TCommPortDataLogForm : public TForm {
 public:
  explicit TCommPortDataLogForm(TComponent* owner);
};

// The one instance, created at start-up.
extern TCommPortDataLogForm* CommPortDataLogForm;
