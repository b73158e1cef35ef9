// The class library's menus: the main menu a form shows as its menu bar, the
// popup menu, and their items with sub-items, check marks, radio groups,
// shortcuts and hints.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Classes.h"
#include "platform/Types.h"

// A key with its modifiers, as the class library codes it: the virtual-key
// code (VK_*, 'A'..'Z', '0'..'9', F1 = 0x70 ..) plus scShift, scCtrl, scAlt.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
// "Ctrl+N", "Shift+Ctrl+F5", "Alt+X", "Del", "F1", "Enter", "Esc": modifiers
// in any order before one key, letter case ignored; 0 for a text that names
// no key.
TShortCut TextToShortCut(const String& text);
// The text of a shortcut, modifiers first ("Shift+Ctrl+Alt+"); "" for 0.
String ShortCutToText(TShortCut shortCut);

class TMenuItem;

// One entry of a menu; the caption "-" makes it a separator. An item with
// sub-items opens them as a sub-menu. Owned by its Owner (TComponent); a
// parent item deletes its sub-items still attached when it goes, and a
// deleted item leaves its parent. GUI thread only.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  String Caption() const { return m_strCaption; }
  void SetCaption(const String& caption);
  bool Enabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled);
  bool Visible() const { return m_bVisible; }
  void SetVisible(bool visible);
  // Checking a RadioItem unchecks the other radio items of its parent with
  // the same GroupIndex.
  bool Checked() const { return m_bChecked; }
  void SetChecked(bool checked);
  bool RadioItem() const { return m_bRadioItem; }
  void SetRadioItem(bool radio);
  std::uint8_t GroupIndex() const { return m_u8GroupIndex; }
  void SetGroupIndex(std::uint8_t index);
  // Pressing the keys in the item's window chooses the item (see TMainMenu
  // and TPopupMenu); the menu shows the shortcut beside the caption.
  TShortCut ShortCut() const { return m_ShortCut; }
  void SetShortCut(TShortCut shortCut);
  // Becomes the application's hint while the item is highlighted.
  String Hint() const { return m_strHint; }
  void SetHint(const String& hint);

  // Appends item (leaving its former parent) as the last sub-item.
  void Add(TMenuItem* item);
  // Appends a new sub-item owned by this item's owner.
  TMenuItem* pAddItem(const String& caption, TNotifyEvent onClick);
  int Count() const { return static_cast<int>(m_Items.size()); }
  // The sub-item at a 0-based index; null past the end.
  TMenuItem* Items(int index) const;
  TMenuItem* Parent() const { return m_pParent; }

  TNotifyEvent OnClick;
  // What choosing the item does: OnClick with the item as sender, when the
  // item is enabled.
  void Click();

  // For the platform layer's own code only.
  struct TImpl;
  TImpl* pGetImpl() const { return m_pImpl.get(); }

 private:
  void vApplyAction();
  void vRemove(TMenuItem* item);

  std::unique_ptr<TImpl> m_pImpl;
  TMenuItem* m_pParent = nullptr;
  std::vector<TMenuItem*> m_Items;
  String m_strCaption;
  String m_strHint;
  bool m_bEnabled = true;
  bool m_bVisible = true;
  bool m_bChecked = false;
  bool m_bRadioItem = false;
  std::uint8_t m_u8GroupIndex = 0;
  TShortCut m_ShortCut = 0;
};

// What main and popup menus share: their top-level items, kept in an
// invisible root item.
class TMenu : public TComponent {
 public:
  ~TMenu() override;
  // The root item; its sub-items are the menu's entries.
  TMenuItem* Items() const { return m_pRoot.get(); }
  // Appends a new entry owned by the menu.
  TMenuItem* pAddItem(const String& caption, TNotifyEvent onClick);
  int ItemCount() const { return m_pRoot->Count(); }
  TMenuItem* Items(int index) const { return m_pRoot->Items(index); }
  // The enabled, visible item (sub-items included, inside enabled, visible
  // parents) with the shortcut; null when none.
  TMenuItem* pFindShortCut(TShortCut shortCut) const;

 protected:
  explicit TMenu(TComponent* AOwner);

 private:
  std::unique_ptr<TMenuItem> m_pRoot;
};

// A form's menu bar: TForm::SetMenu shows it. Its shortcuts work anywhere in
// the form's window, MDI children included, before the focused control sees
// the keys.
class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
};

// Popup fires OnPopup, then shows the items at a screen point without
// blocking; choosing an item calls its Click through the event dispatch.
// Given to a control (TControl::SetPopupMenu), it opens on a right click in
// the control, and its shortcuts work while the focus is in the control.
// GUI thread only.
class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  void Popup(int X, int Y);
  // Where the last Popup showed the menu.
  TPoint PopupPoint() const { return m_PopupPoint; }

  TNotifyEvent OnPopup;

 private:
  TPoint m_PopupPoint;
};
