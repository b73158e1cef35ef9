// A page control's tab row and its tabs.
#include <QTabBar>

#include "platform/AccessibleInterfaces.h"

namespace {

// Declared ahead because the two classes refer to each other; the tab's methods that need the
// whole bar class are defined after it.
class TTabBarAccessible;

// One tab of a page control's tab row. A hidden tab (a page the unit lacks)
// is neither shown, nor enabled, nor pressable; the current one is selected.
class TTabAccessible : public TDrawnAccessible, public QAccessibleActionInterface {
 public:
  // The tab is known by its index alone: when tabs are inserted or removed, this interface speaks
  // for whichever tab now has that index.
  TTabAccessible(TTabBarAccessible* pBar, int iIndex) : m_pBar(pBar), m_iIndex(iIndex) {}

  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return QString();
    QString qsText = pTabs()->tabText(m_iIndex);
    // The access key's mark is not read: "&Setup" is given as "Setup".
    return qsText.remove(QLatin1Char('&'));
  }
  // tabRect counts from the bar's corner while a reader expects screen coordinates, hence the
  // mapping. A tab that cannot be chosen has an empty rectangle.
  QRect rect() const override {
    if (!bOffered()) return QRect();
    const QRect tab = pTabs()->tabRect(m_iIndex);
    return QRect(pTabs()->mapToGlobal(tab.topLeft()), tab.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    // Must come first: the lines below use the tab bar, which may be gone by now.
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    // Shown and offered differ: a disabled tab can be on screen, and stays selected if it is the
    // current one, yet is neither selectable nor focusable.
    const bool bShown = pTabs()->isVisible() && pTabs()->isTabVisible(m_iIndex);
    state.invisible = !bShown;
    state.disabled = !bOffered();
    state.selectable = bOffered();
    state.selected = bShown && pTabs()->currentIndex() == m_iIndex;
    state.focusable = bOffered();
    // The keyboard focus belongs to the bar as a whole, so the selected tab reports it.
    state.focused = state.selected && pTabs()->hasFocus();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override {
    return bOffered() ? QStringList{pressAction()} : QStringList();
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && bOffered()) pTabs()->setCurrentIndex(m_iIndex);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QTabBar* pTabs() const;
  // Shown and enabled: a tab the operator can choose.
  bool bOffered() const {
    // isValid leads the chain, so that a bar without its widget is never asked about its tabs.
    return isValid() && pTabs()->isTabVisible(m_iIndex) && pTabs()->isTabEnabled(m_iIndex) && pTabs()->isEnabled();
  }

  TTabBarAccessible* m_pBar;
  int m_iIndex;
};

// A page control's tab row: its tabs (each pressable by itself, so the
// scroll arrows, which show only when the tabs overflow, are left out).
class TTabBarAccessible : public QAccessibleWidget {
 public:
  explicit TTabBarAccessible(QTabBar* pTabs) : QAccessibleWidget(pTabs, QAccessible::PageTabList) {}
  // The tabs' interfaces point back to this bar, so they must not outlive it.
  ~TTabBarAccessible() override {
    for (const auto& [index, id] : m_Tabs) QAccessible::deleteAccessibleInterface(id);
  }

  QTabBar* pTabs() const { return static_cast<QTabBar*>(widget()); }

  // Hidden tabs count too, which keeps a child's index equal to its tab's index.
  int childCount() const override { return pTabs()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= pTabs()->count()) return nullptr;
    return pKeptInterface(m_Tabs, index,
                          [&] { return new TTabAccessible(const_cast<TTabBarAccessible*>(this), index); });
  }
  // Searches the interfaces handed out so far; anything else, such as a child of another bar,
  // gives -1.
  int indexOfChild(const QAccessibleInterface* pChild) const override {
    for (const auto& [index, id] : m_Tabs) {
      if (QAccessible::accessibleInterface(id) == pChild) return index;
    }
    return -1;
  }
  // The point comes in screen coordinates. tabAt gives -1 beside the tabs, and then there is no
  // child.
  QAccessibleInterface* childAt(int x, int y) const override {
    const int iTab = pTabs()->tabAt(pTabs()->mapFromGlobal(QPoint(x, y)));
    return iTab >= 0 && pTabs()->isTabVisible(iTab) ? child(iTab) : nullptr;
  }

 private:
  // By tab index; mutable because child, a const method, fills it on demand.
  mutable std::map<int, QAccessible::Id> m_Tabs;
};

// The bar is checked before the count, since pTabs is null once the widget is gone.
bool TTabAccessible::isValid() const { return m_pBar->isValid() && m_iIndex < pTabs()->count(); }
QAccessibleInterface* TTabAccessible::parent() const { return m_pBar; }
QTabBar* TTabAccessible::pTabs() const { return m_pBar->pTabs(); }

}  // namespace

QAccessibleInterface* pNewTabBarAccessible(QTabBar* pTabs) { return new TTabBarAccessible(pTabs); }
