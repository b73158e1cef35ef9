// The screen the windows are shown on.
#pragma once

#include "platform/Types.h"

// The primary screen's area for windows (without task bars), in screen
// coordinates; an empty rectangle when there is no screen. GUI thread.
TRect ScreenWorkArea();
// The top-left corner that centres a window of that size in the work area.
TPoint ScreenCentredOrigin(int width, int height);
