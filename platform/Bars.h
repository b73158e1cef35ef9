// The class library's bars along a window's edge: the status bar and the
// tool bar with its buttons.
#pragma once

#include <memory>
#include <vector>

#include "platform/Controls.h"

class TStatusBar;
class TImageList;

// One field of a status bar; the bar owns it.
class TStatusPanel {
 public:
  String Text() const { return m_strText; }
  void SetText(const String& text);
  int Width() const { return m_iWidth; }
  void SetWidth(int width);

 private:
  friend class TStatusPanels;
  explicit TStatusPanel(TStatusBar* bar) : m_pBar(bar) {}
  TStatusBar* m_pBar;
  String m_strText;
  int m_iWidth = 50;
};

// The panels of a status bar, left to right.
class TStatusPanels {
 public:
  explicit TStatusPanels(TStatusBar* bar) : m_pBar(bar) {}
  // Appends a panel of the default width 50 with no text.
  TStatusPanel* Add();
  int Count() const { return static_cast<int>(m_Panels.size()); }
  // The panel at a 0-based index; null past the end.
  TStatusPanel* Items(int index) const;
  void Clear();

 private:
  TStatusBar* m_pBar;
  std::vector<std::unique_ptr<TStatusPanel>> m_Panels;
};

// A bar of text fields, at the bottom of its parent by default (alBottom,
// 19 pixels high). Each panel is as wide as its Width, the last one takes
// the rest of the bar. With SimplePanel on (or with no panels) the bar
// shows SimpleText across its whole width instead. With AutoHint on, the
// application's hint goes to the first panel, or to SimpleText when the bar
// shows that (while the application's OnHint is unbound). GUI thread; the
// owner or parent deletes it.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  TStatusPanels* Panels() { return &m_Panels; }
  bool SimplePanel() const { return m_bSimplePanel; }
  void SetSimplePanel(bool simple);
  String SimpleText() const { return m_strSimpleText; }
  void SetSimpleText(const String& text);
  bool AutoHint() const { return m_bAutoHint; }
  void SetAutoHint(bool autoHint) { m_bAutoHint = autoHint; }

 private:
  friend class TStatusPanel;
  friend class TStatusPanels;
  struct TImpl;
  void vRefresh();

  std::unique_ptr<TImpl> m_pImpl;
  TStatusPanels m_Panels{this};
  bool m_bSimplePanel = false;
  String m_strSimpleText;
  bool m_bAutoHint = false;
};

// For the application object: shows hint in every status bar with AutoHint.
void vShowHintInStatusBars(const String& hint);

enum TToolButtonStyle { tbsButton, tbsCheck, tbsSeparator };

// A button of a tool bar (its Parent). tbsCheck stays down after a click
// until clicked again; tbsSeparator is an 8 pixels wide gap. A click (by the
// operator, or Click from code) of an enabled button fires OnClick. Its Hint
// shows as a tool tip while ShowHint is on. GUI thread; the owner or parent
// deletes it.
class TToolButton : public TControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  String Caption() const { return m_strCaption; }
  void SetCaption(const String& caption);
  // The image of the tool bar's Images to show; -1 for none.
  int ImageIndex() const { return m_iImageIndex; }
  void SetImageIndex(int index);
  TToolButtonStyle Style() const { return m_Style; }
  void SetStyle(TToolButtonStyle style);
  // Pressed in (a tbsCheck button that is on).
  bool Down() const;
  void SetDown(bool down);
  TNotifyEvent OnClick;
  void Click();

  // For the tool bar: shows caption and image as the bar says.
  void vRefresh();

 private:
  String m_strCaption;
  int m_iImageIndex = -1;
  TToolButtonStyle m_Style = tbsButton;
};

// A row of tool buttons and other controls, left to right in the order they
// got the bar as parent, at the top of its parent by default (alTop). Each
// button is ButtonWidth wide (wider when its caption needs it), other
// controls keep their size; all are ButtonHeight high at most. A control
// that would pass the bar's end wraps to a new row, and the bar grows by a
// ButtonHeight for each row it adds. Hide it with SetVisible(false). GUI
// thread; the owner or parent deletes it.
class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  // The images of the buttons; the list stays the caller's and must outlive
  // its use here, or be unset.
  TImageList* Images() const { return m_pImages; }
  void SetImages(TImageList* images);
  bool ShowCaptions() const { return m_bShowCaptions; }
  void SetShowCaptions(bool show);
  int ButtonWidth() const { return m_iButtonWidth; }
  void SetButtonWidth(int width);
  int ButtonHeight() const { return m_iButtonHeight; }
  void SetButtonHeight(int height);

 protected:
  void vPlaceClientArea(const TRect& area) override;
  bool bArrangesChildren() const override { return true; }

 private:
  TImageList* m_pImages = nullptr;
  bool m_bShowCaptions = false;
  int m_iButtonWidth = 23;
  int m_iButtonHeight = 22;
  // The rows the controls took at the last placing.
  int m_iRows = 1;
};
