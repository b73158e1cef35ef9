// The program as assistive technology lists it: its windows, then its open
// popup menus.
#include <QAccessibleObject>
#include <QApplication>
#include <QMenu>

#include "platform/AccessibleInterfaces.h"

namespace {

// Qt's own lists the top-level windows but leaves out popups, while an open
// popup menu of no menu bar (a control's, opened by the Menu key) names the
// application as its parent: a client that lists the program afresh, as a
// screen reader does on a window change, found no menu and no items. The
// menus of a menu bar or of another menu are their items' children instead.
class TApplicationAccessible : public QAccessibleApplication {
 public:
  int childCount() const override {
    return QAccessibleApplication::childCount() + static_cast<int>(OpenMenus().size());
  }
  QAccessibleInterface* child(int index) const override {
    const int iWindows = QAccessibleApplication::childCount();
    if (index < iWindows) return QAccessibleApplication::child(index);
    const QList<QMenu*> menus = OpenMenus();
    return index - iWindows < menus.size() ? QAccessible::queryAccessibleInterface(menus[index - iWindows]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override {
    const int iWindow = QAccessibleApplication::indexOfChild(pChild);
    if (iWindow >= 0 || pChild == nullptr) return iWindow;
    const auto iMenu = OpenMenus().indexOf(qobject_cast<QMenu*>(pChild->object()));
    return iMenu >= 0 ? QAccessibleApplication::childCount() + static_cast<int>(iMenu) : -1;
  }

 private:
  QList<QMenu*> OpenMenus() const {
    QList<QMenu*> menus;
    for (QWidget* pWindow : QApplication::topLevelWidgets()) {
      auto* pMenu = qobject_cast<QMenu*>(pWindow);
      if (pMenu == nullptr || !pMenu->isVisible()) continue;
      const QAccessibleInterface* pMenuInterface = QAccessible::queryAccessibleInterface(pMenu);
      const QAccessibleInterface* pParent = pMenuInterface != nullptr ? pMenuInterface->parent() : nullptr;
      if (pParent != nullptr && pParent->object() == object()) menus.append(pMenu);
    }
    return menus;
  }
};

}  // namespace

QAccessibleInterface* pNewApplicationAccessible() { return new TApplicationAccessible; }
