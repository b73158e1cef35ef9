// Test helper: the face every component test draws text with, loaded from
// its file so that text metrics do not depend on the machine's font setup.
#pragma once

#include "platform/Graphics.h"

inline void vPinTestFont() {
  static const bool bLoaded =
      bAddFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf") &&
      bAddFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  (void)bLoaded;
}
