// TActionEditorForm: the dialog that sets up one action.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TActionEditorForm : public TForm {
 public:
  explicit TActionEditorForm(TComponent* owner);
};

// The one instance, created at start-up.
extern TActionEditorForm* ActionEditorForm;
