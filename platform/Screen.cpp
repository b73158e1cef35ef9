/*
 * Turns the primary screen's available geometry into a work area and derives from it a centred
 * origin and bounds held on the screen.
 */
#include "platform/Screen.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

TRect ScreenWorkArea() {
  const QScreen* pScreen = QGuiApplication::primaryScreen();
  if (pScreen == nullptr) return TRect();
  const QRect area = pScreen->availableGeometry();
  // QRect::right() is left + width - 1, so the exclusive edges are computed from the size.
  return TRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
}

TPoint ScreenCentredOrigin(int width, int height) {
  const TRect area = ScreenWorkArea();
  return TPoint(area.left + (area.Width() - width) / 2, area.top + (area.Height() - height) / 2);
}

TRect ScreenHeldBounds(int left, int top, int width, int height) {
  const TRect area = ScreenWorkArea();
  width = std::clamp(width, 0, area.Width());
  height = std::clamp(height, 0, area.Height());
  // std::clamp needs low <= high; holding the size first ensures that.
  left = std::clamp(left, area.left, area.right - width);
  top = std::clamp(top, area.top, area.bottom - height);
  return TRect(left, top, left + width, top + height);
}
