// TSettingsForm: the settings window.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TSettingsForm : public TForm {
 public:
  explicit TSettingsForm(TComponent* owner);
};

// The one instance, created at start-up.
extern TSettingsForm* SettingsForm;
