// TSendEMailForm: sends the e-mail of actions and shows each sending.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TSendEMailForm : public TForm {
 public:
  explicit TSendEMailForm(TComponent* owner);
};

// The one instance, created at start-up.
extern TSendEMailForm* SendEMailForm;
