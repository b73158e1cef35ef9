#include "platform/Menus.h"

#include <QMenu>

#include "platform/EventDispatch.h"
#include "platform/QtHost.h"

void TMenuItem::Click() {
  if (Enabled && OnClick) OnClick(this);
}

struct TPopupMenu::TImpl {
  QMenu menu;
};

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), m_pImpl(std::make_unique<TImpl>()) {}

TPopupMenu::~TPopupMenu() {
  // The items go with the owned components; the menu's actions refer to them.
  m_pImpl->menu.clear();
}

TMenuItem* TPopupMenu::pAddItem(const String& caption, TNotifyEvent onClick) {
  auto* pItem = new TMenuItem(this);
  pItem->Caption = caption;
  pItem->OnClick = std::move(onClick);
  m_Items.push_back(pItem);
  return pItem;
}

TMenuItem* TPopupMenu::Items(int index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return m_Items[static_cast<std::size_t>(index)];
}

void TPopupMenu::Popup(int X, int Y) {
  m_PopupPoint = TPoint(X, Y);
  if (OnPopup) OnPopup(this);
  QMenu& menu = m_pImpl->menu;
  menu.clear();
  for (TMenuItem* pItem : m_Items) {
    if (pItem->Caption == "-") {
      menu.addSeparator();
      continue;
    }
    QAction* pAction = menu.addAction(qsFromString(pItem->Caption));
    pAction->setEnabled(pItem->Enabled);
    QObject::connect(pAction, &QAction::triggered, [pItem] { vDispatchEvent([pItem] { pItem->Click(); }); });
  }
  menu.popup(QPoint(X, Y));
}
