// The class library's mouse object: where the cursor is on the screen.
#pragma once

#include "platform/Types.h"

// GUI thread only.
class TMouse {
 public:
  TPoint CursorPos() const;
};
