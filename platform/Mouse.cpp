/*
 * Asks Qt for the cursor's screen position on each call.
 */
#include "platform/Mouse.h"

#include <QCursor>

TPoint TMouse::CursorPos() const {
  const QPoint point = QCursor::pos();
  return TPoint(point.x(), point.y());
}
