// TSelectSlaveTypeDialogForm: the one dialog in which the operator chooses
// the device model of a new slave's base unit, created at start-up. Its
// choices are to come.
#pragma once

#include "platform/Forms.h"

class TSelectSlaveTypeDialogForm : public TForm {
 public:
  explicit TSelectSlaveTypeDialogForm(TComponent* AOwner);
};

extern TSelectSlaveTypeDialogForm* SelectSlaveTypeDialogForm;
