// The screen the windows are shown on.
#pragma once

#include "platform/Types.h"

// The primary screen's area for windows (without task bars), in screen
// coordinates; an empty rectangle when there is no screen. GUI thread.
TRect ScreenWorkArea();
// The top-left corner that centres a window of that size in the work area.
TPoint ScreenCentredOrigin(int width, int height);
// Bounds read from a file held to the work area: no wider or higher than
// it, and moved onto it, so that a damaged or foreign file can neither make
// a window larger than the screen nor put it out of reach.
TRect ScreenHeldBounds(int left, int top, int width, int height);
