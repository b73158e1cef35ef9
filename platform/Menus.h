// The class library's popup menu and its items.
#pragma once

#include <memory>
#include <vector>

#include "platform/Classes.h"
#include "platform/Types.h"

// One entry of a menu; the caption "-" makes it a separator. Owned by its menu.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  String Caption;
  bool Enabled = true;
  TNotifyEvent OnClick;
  // What choosing the item does: OnClick with the item as sender.
  void Click();
};

// Popup fires OnPopup, then shows the items at a screen point without
// blocking; choosing an item calls its Click through the event dispatch.
// GUI thread only.
class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // Appends a new item owned by the menu.
  TMenuItem* pAddItem(const String& caption, TNotifyEvent onClick);
  int ItemCount() const { return static_cast<int>(m_Items.size()); }
  TMenuItem* Items(int index) const;
  void Popup(int X, int Y);
  // Where the last Popup showed the menu.
  TPoint PopupPoint() const { return m_PopupPoint; }

  TNotifyEvent OnPopup;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_pImpl;
  std::vector<TMenuItem*> m_Items;
  TPoint m_PopupPoint;
};
