// The class library's bars along a window's edge: the status bar (and the
// tool bar with its buttons).
#pragma once

#include <memory>
#include <vector>

#include "platform/Controls.h"

class TStatusBar;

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
// shows SimpleText across its whole width instead. GUI thread; the owner or
// parent deletes it.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  TStatusPanels* Panels() { return &m_Panels; }
  bool SimplePanel() const { return m_bSimplePanel; }
  void SetSimplePanel(bool simple);
  String SimpleText() const { return m_strSimpleText; }
  void SetSimpleText(const String& text);

 private:
  friend class TStatusPanel;
  friend class TStatusPanels;
  struct TImpl;
  void vRefresh();

  std::unique_ptr<TImpl> m_pImpl;
  TStatusPanels m_Panels{this};
  bool m_bSimplePanel = false;
  String m_strSimpleText;
};
