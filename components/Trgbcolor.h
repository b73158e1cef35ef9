// TRGBColor: a colour as four separate bytes (alpha, red, green, blue), for
// windows that store or edit the components one by one.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

// Plain value record; any thread.
struct TRGBColor {
  std::uint8_t u8Alpha = 0;
  std::uint8_t u8Red = 0;
  std::uint8_t u8Green = 0;
  std::uint8_t u8Blue = 0;

  // red | green << 8 | blue << 16; the alpha is left out.
  TColor tdGetColor() const { return RGB(u8Red, u8Green, u8Blue); }
  // Alpha from bits 24-31, blue 16-23, green 8-15, red 0-7.
  void vSetColor(std::uint32_t u32Color) {
    u8Alpha = static_cast<std::uint8_t>(u32Color >> 24);
    u8Blue = static_cast<std::uint8_t>(u32Color >> 16);
    u8Green = static_cast<std::uint8_t>(u32Color >> 8);
    u8Red = static_cast<std::uint8_t>(u32Color);
  }
  void vAssignColor(std::uint32_t u32Color) { vSetColor(u32Color); }
  // The bytes in record order from the low byte up: alpha 0-7, red 8-15,
  // green 16-23, blue 24-31.
  void vSetPacked(std::uint32_t u32Packed) {
    u8Alpha = static_cast<std::uint8_t>(u32Packed);
    u8Red = static_cast<std::uint8_t>(u32Packed >> 8);
    u8Green = static_cast<std::uint8_t>(u32Packed >> 16);
    u8Blue = static_cast<std::uint8_t>(u32Packed >> 24);
  }
  void vSetRGBA(std::uint8_t u8R, std::uint8_t u8G, std::uint8_t u8B, std::uint8_t u8A) {
    u8Red = u8R;
    u8Green = u8G;
    u8Blue = u8B;
    u8Alpha = u8A;
  }
};
