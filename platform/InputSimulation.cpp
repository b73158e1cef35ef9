/*
 * Drives controls from code by building Qt events and sending them straight to their widgets, so
 * they take the same path through event filters and handlers as real input. Sending is
 * synchronous: handlers have run when a call returns. Mouse calls share heldButtons, which carries
 * pressed buttons from one vSimulateMouse call to the next, so a press should be paired with a
 * release. A null control, or one without a widget, is ignored.
 */
#include "platform/InputSimulation.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <cctype>

#include "platform/InputFilter.h"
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

Qt::KeyboardModifiers modifiersOf(TShiftState keys) {
  Qt::KeyboardModifiers modifiers;
  if (keys.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
  if (keys.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
  if (keys.Contains(ssAlt)) modifiers |= Qt::AltModifier;
  return modifiers;
}

// The Qt key of a virtual-key code: the inverse of the platform's mapping.
int qkeyFrom(std::uint16_t virtualKey) {
  if (virtualKey == 0) return 0;
  // Searching through the platform's own mapping keeps the two directions in step. VK_RETURN comes
  // back as Key_Return, not as the keypad's Key_Enter.
  for (int key : {Qt::Key_Backspace, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space,
                  Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Left,
                  Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Insert, Qt::Key_Delete}) {
    if (u16VirtualKeyFrom(key) == virtualKey) return key;
  }
  if (virtualKey >= 0x70 && virtualKey < 0x7C) return Qt::Key_F1 + (virtualKey - 0x70);
  return virtualKey;  // digits and letters share their codes
}

}  // namespace

void vSimulateMouse(TControl* pControl, TSimulatedMouse kind, TMouseButton button, TShiftState keys,
                    int x, int y) {
  QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr;
  if (pWidget == nullptr) return;
  const Qt::KeyboardModifiers modifiers = modifiersOf(keys);
  // Qt reports no causing button for a move; buttons being dragged show in heldButtons instead.
  const Qt::MouseButton qbutton = kind == smMove ? Qt::NoButton : qbuttonOf(button);
  QEvent::Type type = QEvent::MouseMove;
  // The held buttons are updated before the event is built, because Qt includes the button in its
  // own press and leaves it out of its own release.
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

namespace {

// A press and release of the button at the widget's point, to the widget.
void vSendClick(QWidget* pWidget, const QPointF& local, Qt::MouseButton qbutton) {
  QPointer<QWidget> pTarget = pWidget;
  const QPointF global = pWidget->mapToGlobal(local);
  // The click adds its button for the press alone and leaves heldButtons as it was. With the left
  // button held, a right click reports both on the press and just the left on the release.
  QMouseEvent press(QEvent::MouseButtonPress, local, global, qbutton, heldButtons | qbutton, Qt::NoModifier);
  QCoreApplication::sendEvent(pTarget, &press);
  // The press may have deleted the widget, in which case there is nothing left to release.
  if (!pTarget) return;
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, qbutton, heldButtons, Qt::NoModifier);
  QCoreApplication::sendEvent(pTarget, &release);
}

}  // namespace

void vSimulateClick(TControl* pControl, TMouseButton button, int x, int y) {
  QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr;
  if (pWidget == nullptr) return;
  // Unlike vSimulateMouse, which addresses the control's own widget, a click goes to the child
  // under the point, such as a scroll area's viewport. The point is mapped along: with a child at
  // (10, 20), a click at (15, 25) arrives there as (5, 5).
  QWidget* pTarget = pWidget->childAt(x, y);
  if (pTarget == nullptr) pTarget = pWidget;
  vSendClick(pTarget, pTarget->mapFrom(pWidget, QPointF(x, y)), qbuttonOf(button));
}

void vSendLeftClick(QWidget* pWidget, const QPointF& point) { vSendClick(pWidget, point, Qt::LeftButton); }

// vSimulateClick sends mouse events only, so a context menu has to be requested with this event of
// its own.
void vSimulateContextMenu(TControl* pControl, int x, int y) {
  QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr;
  if (pWidget == nullptr) return;
  QWidget* pTarget = pWidget->childAt(x, y);
  if (pTarget == nullptr) pTarget = pWidget;
  const QPoint local = pTarget->mapFrom(pWidget, QPoint(x, y));
  QContextMenuEvent event(QContextMenuEvent::Mouse, local, pWidget->mapToGlobal(QPoint(x, y)));
  QCoreApplication::sendEvent(pTarget, &event);
}

void vSimulateKey(TControl* pControl, std::uint16_t virtualKey, char c, TShiftState keys) {
  QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr;
  if (pWidget == nullptr) return;
  // A zero character gives an empty text, so the key counts as one that types nothing and fires no
  // OnKeyPress.
  const QString text = c != 0 ? QString(QChar::fromLatin1(c)) : QString();
  QKeyEvent press(QEvent::KeyPress, qkeyFrom(virtualKey), modifiersOf(keys), text);
  QCoreApplication::sendEvent(pWidget, &press);
  QKeyEvent release(QEvent::KeyRelease, qkeyFrom(virtualKey), modifiersOf(keys), text);
  // The widget is looked up again, since handling the press may have taken it from the control.
  if (QWidget* pStill = pWidgetOf<QWidget>(pControl)) QCoreApplication::sendEvent(pStill, &release);
}

void vSimulateTyping(TControl* pControl, const String& text) {
  for (const char c : text) {
    // Characters without a case below, such as '.', keep code 0: they skip OnKeyDown but still
    // reach OnKeyPress through their text.
    std::uint16_t virtualKey = 0;
    if (c == '\r') virtualKey = VK_RETURN;
    else if (c == '\b') virtualKey = VK_BACK;
    else if (c == ' ') virtualKey = VK_SPACE;
    else if (std::isalnum(static_cast<unsigned char>(c))) {
      // Letters share one key code in both cases: 'a' and 'A' both send 0x41, and the text alone
      // tells them apart, as no Shift is passed. The cast keeps negative char values out of the
      // ctype functions, which do not accept them.
      virtualKey = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(c)));
    }
    vSimulateKey(pControl, virtualKey, c);
  }
}

void vSimulateFocus(TControl* pControl, bool gained) {
  QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr;
  if (pWidget == nullptr) return;
  // The Tab reason makes this count as a move between controls; TInputFilter ignores window
  // activation and popups. Only the event is sent: the application's actual focus widget stays the
  // same.
  QFocusEvent event(gained ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(pWidget, &event);
}
