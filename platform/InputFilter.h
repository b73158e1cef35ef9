// Platform-internal: Qt's mouse and keyboard input in the class library's
// terms, and the filter that gives a native widget's input to a control's
// events before the widget acts on it. Only platform/*.cpp include this.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "platform/InputEvents.h"

TShiftState shiftFrom(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// False for buttons the class library has no name for.
bool bButtonFrom(Qt::MouseButton qbutton, TMouseButton& button);
// The virtual-key code of a Qt key; 0 for keys the system never asks about.
std::uint16_t u16VirtualKeyFrom(int key);

// The events of one control that a filter serves; a null pointer is an event
// the control does not have. The pointers lead into the control, which keeps
// the filter in a member declared after them: the filter goes first.
struct TInputEvents {
  TKeyEvent* pOnKeyDown = nullptr;
  TKeyPressEvent* pOnKeyPress = nullptr;
  TNotifyEvent* pOnEnter = nullptr;
  TNotifyEvent* pOnExit = nullptr;
  TMouseEvent* pOnMouseDown = nullptr;
};

// Watches the widget that takes the keys and focus and the widget that takes
// the mouse (the same one, or a scroll area's viewport). In the class
// library's order: OnKeyDown (a key the handler sets to 0 goes no further),
// then, for a key that types a character, OnKeyPress (a character set to 0
// is dropped, a changed one reaches the widget changed); Tab and Shift+Tab,
// which move the focus, type none. OnEnter and OnExit
// follow the focus within a window, not the window's activation.
class TInputFilter : public QObject {
 public:
  TInputFilter(TObject* pSender, const TInputEvents& events, QWidget* pKeyWidget, QWidget* pMouseWidget);

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  bool bKeyPress(QObject* pWatched, QKeyEvent* pEvent);

  TObject* m_pSender;
  TInputEvents m_Events;
  QPointer<QWidget> m_pKeyWidget;
  QPointer<QWidget> m_pMouseWidget;
  bool m_bResending = false;
};
