// The class library's frame: a reusable group of controls placed on a form
// like one control.
#pragma once

#include "platform/Controls.h"

// A container whose controls are created with it as their owner, so that
// FindComponent finds them by name; it deletes them with itself. GUI
// thread; the owner or parent deletes it.
class TFrame : public TWinControl {
 public:
  explicit TFrame(TComponent* AOwner);
};
