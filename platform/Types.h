// The class library's plain geometry records: a point and a rectangle in
// pixels. A rectangle covers left..right-1 and top..bottom-1.
#pragma once

#include <cstdint>

struct TPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  constexpr TPoint() = default;
  constexpr TPoint(std::int32_t ax, std::int32_t ay) : x(ax), y(ay) {}
  constexpr bool operator==(const TPoint&) const = default;
};

struct TRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
      : left(l), top(t), right(r), bottom(b) {}
  constexpr std::int32_t Width() const { return right - left; }
  constexpr std::int32_t Height() const { return bottom - top; }
  constexpr bool operator==(const TRect&) const = default;
};
