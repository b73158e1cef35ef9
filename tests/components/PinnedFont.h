// Test helper: the faces every component test draws text with (the default
// face and the face of its bold, and DejaVu Sans that some tests name),
// loaded from their files so that text metrics do not depend on the
// machine's font setup.
#pragma once

#include "platform/Graphics.h"

inline void vPinTestFont() {
  static const bool bLoaded =
      bAddFontFile("/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf") &&
      bAddFontFile("/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf") &&
      bAddFontFile("/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf") &&
      bAddFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf") &&
      bAddFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  (void)bLoaded;
}
