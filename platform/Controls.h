// The class library's controls: TControl, the base of everything visible,
// and TWinControl, a control that holds child controls.
#pragma once

#include <memory>
#include <vector>

#include "platform/Classes.h"

// Modal results, as the class library numbers them.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

class TWinControl;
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
  void SetBounds(int left, int top, int width, int height);

  // For the platform layer's own code only.
  TControlHost* pGetHost() const { return m_pHost.get(); }

 protected:
  // For controls of the platform layer that bring their own widget.
  TControl(TComponent* AOwner, std::unique_ptr<TControlHost> host, bool visible);
  // A window shows on its own; any other control only inside a parent.
  virtual bool bIsWindow() const { return false; }

 private:
  void vApplyVisible();
  void vLeaveParentList();

  std::unique_ptr<TControlHost> m_pHost;
  TWinControl* m_pParent = nullptr;
  bool m_bEnabled = true;
  bool m_bVisible;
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

 protected:
  TWinControl(TComponent* AOwner, std::unique_ptr<TControlHost> host, bool visible);

 private:
  friend class TControl;
  std::vector<TControl*> m_Controls;
};
