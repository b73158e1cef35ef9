// TAboutBox: the about box.
#pragma once

#include "platform/Forms.h"

// GUI thread.
class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* owner);
};

// The one instance, created at start-up.
extern TAboutBox* AboutBox;
