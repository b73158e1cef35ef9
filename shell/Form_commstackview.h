#pragma once

#include "platform/Forms.h"

class TCommStackView : public TForm {
 public:
  explicit TCommStackView(TComponent* owner);
};

// The one instance, created at start-up.
extern TCommStackView* CommStackView;
