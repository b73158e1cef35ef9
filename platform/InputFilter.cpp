/*
 * Translates Qt input into virtual keys, shift states and buttons, and fires a control's events
 * before its native widget sees the input. Qt calls eventFilter first: a true result ends the
 * event there, false lets the widget handle it. Focus changes and mouse presses are only observed,
 * while key presses may be swallowed or replaced in bKeyPress. A replaced character travels
 * through the same filter again, which m_bResending lets pass.
 */
#include "platform/InputFilter.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/EventDispatch.h"

TShiftState shiftFrom(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift <<= ssShift;
  if (modifiers & Qt::ControlModifier) shift <<= ssCtrl;
  if (modifiers & Qt::AltModifier) shift <<= ssAlt;
  if (buttons & Qt::LeftButton) shift <<= ssLeft;
  if (buttons & Qt::RightButton) shift <<= ssRight;
  if (buttons & Qt::MiddleButton) shift <<= ssMiddle;
  return shift;
}

// On false the output is left unset, so callers must test the result before reading it.
bool bButtonFrom(Qt::MouseButton qbutton, TMouseButton& button) {
  switch (qbutton) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
  }
}

std::uint16_t u16VirtualKeyFrom(int key) {
  // Qt numbers digits and capital letters by their ASCII codes, which are also the virtual-key
  // codes: Key_A is 0x41 in both.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
    return static_cast<std::uint16_t>(key);
  }
  // F1 to F12 become 0x70 to 0x7B; F3, for example, gives 0x72.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<std::uint16_t>(0x70 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

TInputFilter::TInputFilter(TObject* pSender, const TInputEvents& events, QWidget* pKeyWidget,
                           QWidget* pMouseWidget)
    : m_pSender(pSender), m_Events(events), m_pKeyWidget(pKeyWidget), m_pMouseWidget(pMouseWidget) {
  pKeyWidget->installEventFilter(this);
  if (pMouseWidget != pKeyWidget) pMouseWidget->installEventFilter(this);
}

bool TInputFilter::eventFilter(QObject* pWatched, QEvent* pEvent) {
  switch (pEvent->type()) {
    case QEvent::KeyPress:
      return pWatched == m_pKeyWidget && bKeyPress(pWatched, static_cast<QKeyEvent*>(pEvent));
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      // Switching windows or opening a popup also sends focus events, though the focus has not
      // moved to another control; these fire nothing.
      const auto reason = static_cast<QFocusEvent*>(pEvent)->reason();
      if (pWatched != m_pKeyWidget || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        return false;
      }
      TNotifyEvent* pHandler = pEvent->type() == QEvent::FocusIn ? m_Events.pOnEnter : m_Events.pOnExit;
      if (pHandler != nullptr) vFireEvent(*pHandler, m_pSender);
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* pMouse = static_cast<QMouseEvent*>(pEvent);
      TMouseButton button;
      // The window system gives a press to the mouse widget; code may give
      // it to the control's own widget.
      if ((pWatched != m_pMouseWidget && pWatched != m_pKeyWidget) || m_Events.pOnMouseDown == nullptr ||
          !bButtonFrom(pMouse->button(), button)) {
        return false;
      }
      TShiftState shift = shiftFrom(pMouse->modifiers(), pMouse->buttons());
      if (pEvent->type() == QEvent::MouseButtonDblClick) shift <<= ssDouble;
      // The point is relative to the widget that received the press, here passed on without
      // mapping.
      const QPoint p = pMouse->position().toPoint();
      vFireEvent(*m_Events.pOnMouseDown, m_pSender, button, shift, p.x(), p.y());
      return false;
    }
    default:
      return false;
  }
}

bool TInputFilter::bKeyPress(QObject* pWatched, QKeyEvent* pEvent) {
  // This is the character re-sent below; firing the events again would hand the handler its own
  // result.
  if (m_bResending) return false;
  // A handler may delete the control and this filter with it. After each event no member may be
  // touched until this pointer has been checked, and the key then counts as consumed.
  QPointer<QObject> alive(this);
  std::uint16_t key = u16VirtualKeyFrom(pEvent->key());
  if (key != 0 && m_Events.pOnKeyDown != nullptr) {
    vFireEvent(*m_Events.pOnKeyDown, m_pSender, key, shiftFrom(pEvent->modifiers(), Qt::NoButton));
    if (!alive) return true;
    if (key == 0) return true;
  }
  // Tab and Shift+Tab move the focus: no field types them, so a handler
  // that drops what it does not take (digits only) must not keep them.
  const bool bMovesFocus = (pEvent->key() == Qt::Key_Tab || pEvent->key() == Qt::Key_Backtab) &&
                           !pEvent->modifiers().testFlag(Qt::ControlModifier);
  // Keys without a single character, such as the arrows, skip OnKeyPress and go on to the widget.
  const QByteArray text = pEvent->text().toLatin1();
  if (bMovesFocus || text.size() != 1 || m_Events.pOnKeyPress == nullptr) return false;
  char c = text[0];
  vFireEvent(*m_Events.pOnKeyPress, m_pSender, c);
  if (!alive || c == 0) return true;
  // An unchanged character needs no new event: the original one goes on to the widget.
  if (c == text[0]) return false;
  // The widget types what the handler made of the key.
  QKeyEvent changed(QEvent::KeyPress, 0, pEvent->modifiers(), QString(QChar::fromLatin1(c)));
  // The flag is up just while sendEvent runs, which is synchronous. If the handler turned '.' into
  // ',', the widget receives ',' and the true result below drops the original '.'.
  m_bResending = true;
  QCoreApplication::sendEvent(pWatched, &changed);
  if (alive) m_bResending = false;
  return true;
}
