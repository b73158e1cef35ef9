// TSafeModeSettingsForm: the one safe-mode settings window of the program,
// created at start-up. Its exchange with the slave is to come.
#pragma once

#include "platform/Forms.h"

class TSafeModeSettingsForm : public TForm {
 public:
  explicit TSafeModeSettingsForm(TComponent* AOwner);
};

extern TSafeModeSettingsForm* SafeModeSettingsForm;
