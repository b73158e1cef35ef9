#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

TRect ScreenWorkArea() {
  const QScreen* pScreen = QGuiApplication::primaryScreen();
  if (pScreen == nullptr) return TRect();
  const QRect area = pScreen->availableGeometry();
  return TRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
}

TPoint ScreenCentredOrigin(int width, int height) {
  const TRect area = ScreenWorkArea();
  return TPoint(area.left + (area.Width() - width) / 2, area.top + (area.Height() - height) / 2);
}
