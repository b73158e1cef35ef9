// TActionLogForm: the log of port values and events of the slaves.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TActionLogForm : public TForm {
 public:
  explicit TActionLogForm(TComponent* owner);
};

// The one instance, created at start-up.
extern TActionLogForm* ActionLogForm;
