#include "platform/InputSimulation.h"

#include <QApplication>
#include <QMouseEvent>

#include "platform/QtHost.h"

namespace {

Qt::MouseButton qbuttonOf(TMouseButton button) {
  switch (button) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
  }
}

// The buttons held by the simulated pointer.
Qt::MouseButtons heldButtons;

}  // namespace

void vSimulateMouse(TControl* pControl, TSimulatedMouse kind, TMouseButton button, TShiftState keys,
                    int x, int y) {
  QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr;
  if (pWidget == nullptr) return;
  Qt::KeyboardModifiers modifiers;
  if (keys.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
  if (keys.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
  if (keys.Contains(ssAlt)) modifiers |= Qt::AltModifier;
  const Qt::MouseButton qbutton = kind == smMove ? Qt::NoButton : qbuttonOf(button);
  QEvent::Type type = QEvent::MouseMove;
  switch (kind) {
    case smPress: type = QEvent::MouseButtonPress; heldButtons |= qbutton; break;
    case smDoubleClick: type = QEvent::MouseButtonDblClick; heldButtons |= qbutton; break;
    case smRelease: type = QEvent::MouseButtonRelease; heldButtons &= ~qbutton; break;
    case smMove: break;
  }
  const QPointF local(x, y);
  QMouseEvent event(type, local, pWidget->mapToGlobal(local), qbutton, heldButtons, modifiers);
  QCoreApplication::sendEvent(pWidget, &event);
}
