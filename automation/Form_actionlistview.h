// TActionListViewForm: the window that owns and shows all actions.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TActionListViewForm : public TForm {
 public:
  explicit TActionListViewForm(TComponent* owner);
};

// The one instance, created at start-up.
extern TActionListViewForm* ActionListViewForm;
