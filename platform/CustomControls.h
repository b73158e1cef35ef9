// Controls that paint themselves: TCustomControl (a control that may hold
// children) and TGraphicControl (a plain one), with the mouse and keyboard
// input the class library delivers to them.
//
// A control draws only when it shows and has changed: Paint draws through
// Canvas straight onto the screen, from the control's paint event; no image
// of the face is kept between paints. Invalidate marks the control for its
// next paint; Repaint does too, and paints a control on screen at once.
// Where Paint leaves pixels undrawn the face shows its Color (a transparent
// face: its parent). Canvas->Pixels reads what the control shows.
//
// Input, in the class library's order: a press gives MouseDown; the release
// of a left press gives Click (when released inside the control) and then
// MouseUp; the second press of a double click gives DblClick and then
// MouseDown with ssDouble, and its release only MouseUp. Moves are reported
// also with no button held. While a button is held, the control that took
// the press gets every move and the release (capture). Every handler is
// called through the event dispatch: an escaping exception shows the error
// box and the program goes on. What a painted control reports to assistive
// technology (role, name, value, check state) its class sets through
// platform/Accessibility.h, in step with its state.
//
// GUI thread only. The owner or parent deletes the control.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/InputEvents.h"

enum TCursor { crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crHandPoint = -21 };

class TFaceWidget;

// What TCustomControl and TGraphicControl share.
class TControlFace {
 public:
  TControlFace(const TControlFace&) = delete;
  TControlFace& operator=(const TControlFace&) = delete;
  virtual ~TControlFace();

  // Draws on the face during Paint; its size is the control's.
  TCanvas* Canvas();
  // Changing it repaints the control.
  TFont Font;

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  int ClientWidth() const;
  int ClientHeight() const;
  TRect ClientRect() const { return TRect(0, 0, ClientWidth(), ClientHeight()); }

  // A control that acts on a click (see platform/Accessibility.h) is a Tab
  // stop while it acts, pressed by Space and Return: its click, or its
  // double click where only that has a handler (a label that inserts its
  // caption); SetTabStop(true) makes any control one, for the keys it takes.
  void SetTabStop(bool bTabStop);

  void Invalidate();
  void Repaint();
  // Whether the control is marked for a paint that has not come yet.
  bool bMarkedForPaint() const { return markedForPaint_; }
  // The control's top-left corner in screen coordinates.
  TPoint ClientToScreen(const TPoint& point) const;

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

 protected:
  TControlFace();
  // The widget for the control's constructor; called once, before vBind.
  std::unique_ptr<TControlHost> pTakeHost();
  // Called by the control's constructor once both halves exist.
  void vBind(TControl* pControl);
  // The control's destructor calls it first: no event reaches a half-gone control.
  void vUnbind();
  // A transparent face starts each paint see-through, so that what Paint
  // leaves undrawn shows the parent beneath.
  void vSetTransparentFace(bool transparent);
  // Stores a property of the face and marks the control for its next paint,
  // when the value changes; so the changes made together show in one paint.
  template <class T>
  void vSet(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }

  virtual void Paint() {}
  virtual void Resize();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Click();
  virtual void DblClick();
  virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // A turn of the mouse wheel over the control (120 per notch, positive
  // away from the operator); true when the control used it.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) { return false; }

 private:
  friend class TFaceWidget;
  void vPaintFace();
  // What Space and Return do to a control that acts.
  void vPress();

  std::unique_ptr<TControlHost> host_;
  TFaceWidget* widget_ = nullptr;
  std::unique_ptr<TSurface, void (*)(TSurface*)> surface_;
  std::unique_ptr<TCanvas> canvas_;
  // When what the face's surface holds was rendered for reading.
  unsigned long long u64ShownAt_ = 0;
  TControl* control_ = nullptr;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  bool transparentFace_ = false;
  bool markedForPaint_ = false;
};

class TCustomControl : public TControlFace, public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
};

class TGraphicControl : public TControlFace, public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
};
