// The class library's controls: TControl, the base of everything visible,
// and TWinControl, a control that holds child controls.
#pragma once

#include <memory>
#include <vector>

#include "platform/Classes.h"
#include "platform/Types.h"

// Modal results, as the class library numbers them.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// Where a control sits in its parent: alTop and alBottom span the parent's
// width at that edge, keeping their height; alLeft and alRight span the
// height left between them, keeping their width; alClient fills what remains.
// Controls of one kind stack inwards in the order they got the parent.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TWinControl;
class TPopupMenu;
struct TControlHost;  // the platform layer's own widget holder

// A visible control. Its Owner deletes it (TComponent), and so does its
// Parent when the parent goes first; either way it leaves the other's list.
// Enabled and Visible are the control's own flags (a disabled parent does not
// change a child's Enabled). A control shows on screen only while it has a
// parent or is a form. GUI thread only; needs the application object.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return m_pParent; }
  // Moves the control to the end of the new parent's children; null detaches.
  void SetParent(TWinControl* parent);

  bool Enabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled);
  bool Visible() const { return m_bVisible; }
  virtual void SetVisible(bool visible);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  virtual void SetBounds(int left, int top, int width, int height);

  // An aligned control follows its parent's size; see TAlign.
  TAlign Align() const { return m_Align; }
  void SetAlign(TAlign align);

  // The help text of the control: shown as a tool tip while ShowHint is on,
  // and given to the application's hint when the mouse enters the control.
  String Hint() const { return m_strHint; }
  void SetHint(const String& hint);
  bool ShowHint() const { return m_bShowHint; }
  void SetShowHint(bool show);

  // Opens on a right click in the control; its shortcuts work while the
  // focus is inside the control. Null removes it. The menu leaves the control
  // when it is deleted.
  TPopupMenu* PopupMenu() const;
  void SetPopupMenu(TPopupMenu* menu);

  // The keyboard focus: SetFocus gives it to the control within its window
  // (a reader hears it there); Focused tells whether the control has it. A
  // tool button takes it as a window control does.
  void SetFocus();
  bool Focused() const;

  // For the platform layer's own code only.
  TControlHost* pGetHost() const { return m_pHost.get(); }

 protected:
  // For controls of the platform layer that bring their own widget.
  TControl(TComponent* AOwner, std::unique_ptr<TControlHost> host, bool visible);
  // A window shows on its own; any other control only inside a parent.
  virtual bool bIsWindow() const { return false; }
  // Outer bounds of the control; a form's are its window frame's.
  virtual TRect rectGetBounds() const;

 private:
  void vApplyVisible();
  // Before the control is disabled or hidden: a focus inside it waits on its
  // form (see Forms.h).
  void vHoldFocus();
  void vApplyHint();
  void vLeaveParentList();
  void vRealignParent();

  std::unique_ptr<TControlHost> m_pHost;
  TWinControl* m_pParent = nullptr;
  bool m_bEnabled = true;
  bool m_bVisible;
  TAlign m_Align = alNone;
  String m_strHint;
  bool m_bShowHint = false;
};

// A control with children, kept in the order in which they got this parent.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  // Deletes the child controls still parented here.
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(m_Controls.size()); }
  // The child at a 0-based index; null past the end.
  TControl* Controls(int index) const;

  // Lays the aligned children out again; runs by itself when this control's
  // size, or an aligned child's size, visibility or alignment changes.
  void Realign();
  // Names the fields made inside this control after its form was shown by
  // their places, as the form's show names those it holds (a form not yet
  // shown names them at its show).
  void vNameNewFields();

 protected:
  TWinControl(TComponent* AOwner, std::unique_ptr<TControlHost> host, bool visible);
  // Given the area the aligned children left free, for what lives there (an
  // MDI form's client area, a tool bar's row of controls).
  virtual void vPlaceClientArea(const TRect& area) { (void)area; }
  // True for a control that places all its children itself: any change of a
  // child's place, size or visibility then realigns it.
  virtual bool bArrangesChildren() const { return false; }

 private:
  friend class TControl;
  struct TAlignWatch;
  std::vector<TControl*> m_Controls;
  std::unique_ptr<TAlignWatch> m_pAlignWatch;
  bool m_bAligning = false;
};
