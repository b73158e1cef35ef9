#include "platform/Menus.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <cctype>

#include "platform/EventDispatch.h"
#include "platform/Forms.h"
#include "platform/InputEvents.h"
#include "platform/MenuScopes.h"
#include "platform/QtHost.h"

namespace {

// Key names beyond letters and digits, as the class library writes them.
const struct {
  const char* name;
  std::uint16_t key;
} kKeyNames[] = {{"BkSp", VK_BACK}, {"Tab", VK_TAB}, {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE},
                 {"Space", VK_SPACE}, {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT}, {"End", VK_END},
                 {"Home", VK_HOME}, {"Left", VK_LEFT}, {"Up", VK_UP}, {"Right", VK_RIGHT},
                 {"Down", VK_DOWN}, {"Ins", VK_INSERT}, {"Del", VK_DELETE}};
constexpr std::uint16_t kVkF1 = 0x70;

std::uint16_t u16KeyFromName(const String& name) {
  const String strUpper = UpperCase(name);
  if (strUpper.size() == 1 && std::isalnum(static_cast<unsigned char>(strUpper[0]))) {
    return static_cast<std::uint16_t>(strUpper[0]);
  }
  for (const auto& entry : kKeyNames) {
    if (UpperCase(entry.name) == strUpper) return entry.key;
  }
  if (strUpper.size() >= 2 && strUpper[0] == 'F') {
    const int iNumber = StrToIntDef(strUpper.substr(1), 0);
    if (iNumber >= 1 && iNumber <= 12) return static_cast<std::uint16_t>(kVkF1 + iNumber - 1);
  }
  return 0;
}

String strKeyName(std::uint16_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return String(1, static_cast<char>(key));
  // Appended rather than "F" + text: GCC 12 takes the insert at the front
  // for an overlapping copy (a false -Wrestrict).
  if (key >= kVkF1 && key < kVkF1 + 12) return String("F").append(IntToStr(key - kVkF1 + 1));
  for (const auto& entry : kKeyNames) {
    if (entry.key == key) return entry.name;
  }
  return String();
}

// Qt's keys beyond letters, digits and F1..F12 that shortcuts name.
const struct {
  int qkey;
  std::uint16_t key;
} kQtKeys[] = {{Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Return, VK_RETURN},
               {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
               {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
               {Qt::Key_Home, VK_HOME}, {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP},
               {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN}, {Qt::Key_Insert, VK_INSERT},
               {Qt::Key_Delete, VK_DELETE}};

// The shortcut of a key press; 0 for keys no shortcut names.
TShortCut ShortCutOfKeyEvent(const QKeyEvent& event) {
  const int qkey = event.key();
  std::uint16_t key = 0;
  if ((qkey >= Qt::Key_0 && qkey <= Qt::Key_9) || (qkey >= Qt::Key_A && qkey <= Qt::Key_Z)) {
    key = static_cast<std::uint16_t>(qkey);
  } else if (qkey >= Qt::Key_F1 && qkey <= Qt::Key_F12) {
    key = static_cast<std::uint16_t>(kVkF1 + qkey - Qt::Key_F1);
  } else {
    for (const auto& entry : kQtKeys) {
      if (entry.qkey == qkey) key = entry.key;
    }
  }
  if (key == 0) return 0;
  TShortCut shortCut = key;
  if (event.modifiers() & Qt::ShiftModifier) shortCut |= scShift;
  if (event.modifiers() & Qt::ControlModifier) shortCut |= scCtrl;
  if (event.modifiers() & Qt::AltModifier) shortCut |= scAlt;
  return shortCut;
}

// Qt's key sequence of a shortcut; empty for 0.
QKeySequence KeySequenceOf(TShortCut shortCut) {
  const std::uint16_t key = shortCut & 0x0FFF;
  int qkey = 0;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) qkey = key;
  if (key >= kVkF1 && key < kVkF1 + 12) qkey = Qt::Key_F1 + key - kVkF1;
  for (const auto& entry : kQtKeys) {
    if (qkey == 0 && entry.key == key) qkey = entry.qkey;
  }
  if (qkey == 0) return QKeySequence();
  if (shortCut & scShift) qkey |= Qt::SHIFT;
  if (shortCut & scCtrl) qkey |= Qt::CTRL;
  if (shortCut & scAlt) qkey |= Qt::ALT;
  return QKeySequence(qkey);
}

// The keys that open a control's popup menu from the keyboard.
bool bIsContextMenuKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
         (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

struct TScope {
  QPointer<QWidget> pWidget;
  TMenu* pMenu;
};
std::vector<TScope> g_Scopes;

// Sees every key press of the application first: a press inside a scope
// whose menu has the shortcut chooses that item instead.
class TShortCutFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto& keyEvent = *static_cast<QKeyEvent*>(event);
    if (bIsContextMenuKey(keyEvent)) return bPopUpFromKeyboard(static_cast<QWidget*>(watched));
    const TShortCut shortCut = ShortCutOfKeyEvent(keyEvent);
    if (shortCut == 0) return false;
    for (const QWidget* pWidget = static_cast<QWidget*>(watched); pWidget != nullptr;
         pWidget = pWidget->parentWidget()) {
      const TMenu* pMenu = pGetMenuOfScope(pWidget);
      TMenuItem* pItem = pMenu != nullptr ? pMenu->pFindShortCut(shortCut) : nullptr;
      if (pItem == nullptr) continue;
      vDispatchEvent([pItem] { pItem->Click(); });
      return true;
    }
    const bool bPlainF10 = keyEvent.key() == Qt::Key_F10 && (keyEvent.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return bPlainF10 && bOpenMenuBar(static_cast<QWidget*>(watched));
  }

 private:
  // Asks the focused control for its context menu as a right click does; the
  // request goes up to the nearest control that has one (an edit's own, a
  // control's PopupMenu).
  static bool bPopUpFromKeyboard(QWidget* pFocus) {
    const QPoint centre = pFocus->rect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, centre, pFocus->mapToGlobal(centre));
    QCoreApplication::sendEvent(pFocus, &request);
    return true;
  }

  // F10 with no item of its own opens the window's menu bar at its first
  // menu with its first item chosen, as Alt and a menu's letter do: a reader
  // hears that item (a menu opened as a click opens it chooses none).
  static bool bOpenMenuBar(QWidget* pFrom) {
    auto* pBar = pFrom->window()->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    QAction* pFirstMenu = pBar != nullptr && pBar->isVisible() ? pFirstUsable(pBar->actions()) : nullptr;
    if (pFirstMenu == nullptr) return false;
    pBar->setActiveAction(pFirstMenu);
    if (QMenu* pMenu = pFirstMenu->menu()) pMenu->setActiveAction(pFirstUsable(pMenu->actions()));
    return true;
  }

  static QAction* pFirstUsable(const QList<QAction*>& actions) {
    for (QAction* pAction : actions) {
      if (pAction->isVisible() && pAction->isEnabled() && !pAction->isSeparator()) return pAction;
    }
    return nullptr;
  }
};

void vWatchShortCuts() {
  static TShortCutFilter* pFilter = nullptr;
  if (pFilter != nullptr || qApp == nullptr) return;
  pFilter = new TShortCutFilter;
  pFilter->setParent(qApp);
  qApp->installEventFilter(pFilter);
}

// Tells listening assistive technology that the item's tick changed, in
// every menu that shows it.
void vNotifyCheckedChanged(QAction& action) {
  if (!QAccessible::isActive()) return;
  for (QObject* pMenu : action.associatedObjects()) {
    QAccessibleInterface* pMenuInterface = QAccessible::queryAccessibleInterface(pMenu);
    for (int i = 0; pMenuInterface != nullptr && i < pMenuInterface->childCount(); ++i) {
      QAccessibleInterface* pItem = pMenuInterface->child(i);
      if (pItem == nullptr || pItem->object() != &action) continue;
      QAccessible::State changed;
      changed.checked = true;
      QAccessibleStateChangeEvent event(pItem, changed);
      QAccessible::updateAccessibility(&event);
    }
  }
}

}  // namespace

TShortCut TextToShortCut(const String& text) {
  TShortCut modifiers = 0;
  String strRest = text;
  static const struct {
    const char* prefix;
    TShortCut bit;
  } kModifiers[] = {{"SHIFT+", scShift}, {"CTRL+", scCtrl}, {"ALT+", scAlt}};
  for (bool bFound = true; bFound;) {
    bFound = false;
    for (const auto& modifier : kModifiers) {
      const String strPrefix = modifier.prefix;
      if (strRest.size() > strPrefix.size() && UpperCase(strRest.substr(0, strPrefix.size())) == strPrefix) {
        modifiers |= modifier.bit;
        strRest = strRest.substr(strPrefix.size());
        bFound = true;
      }
    }
  }
  const std::uint16_t key = u16KeyFromName(strRest);
  return key != 0 ? static_cast<TShortCut>(key | modifiers) : 0;
}

String ShortCutToText(TShortCut shortCut) {
  const String strKey = strKeyName(shortCut & 0x0FFF);
  if (strKey.empty()) return String();
  String strText;
  if (shortCut & scShift) strText += "Shift+";
  if (shortCut & scCtrl) strText += "Ctrl+";
  if (shortCut & scAlt) strText += "Alt+";
  return strText + strKey;
}

void vSetMenuScope(QWidget* scope, TMenu* menu) {
  std::erase_if(g_Scopes, [scope](const TScope& entry) { return entry.pWidget == scope || !entry.pWidget; });
  if (menu == nullptr || scope == nullptr) return;
  g_Scopes.push_back(TScope{scope, menu});
  vWatchShortCuts();
}

TMenu* pGetMenuOfScope(const QWidget* scope) {
  for (const TScope& entry : g_Scopes) {
    if (entry.pWidget == scope) return entry.pMenu;
  }
  return nullptr;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), m_pImpl(std::make_unique<TImpl>()) {
  m_pImpl->action.setShortcutContext(Qt::WidgetShortcut);
  m_pImpl->action.setShortcutVisibleInContextMenu(true);
  QObject::connect(&m_pImpl->action, &QAction::triggered, [this] {
    // Qt toggles a checkable action and its radio group itself; here only
    // code checks items.
    vApplyAction();
    if (m_bRadioItem && m_pParent != nullptr) {
      for (TMenuItem* pSibling : m_pParent->m_Items) pSibling->vApplyAction();
    }
    vDispatchEvent([this] { Click(); });
  });
  QObject::connect(&m_pImpl->action, &QAction::hovered, [this] {
    if (Application != nullptr) Application->SetHint(m_strHint);
  });
}

TMenuItem::~TMenuItem() {
  while (!m_Items.empty()) delete m_Items.back();
  if (m_pParent != nullptr) m_pParent->vRemove(this);
}

void TMenuItem::vRemove(TMenuItem* item) {
  std::erase(m_Items, item);
  item->m_pParent = nullptr;
  item->m_pImpl->action.setActionGroup(nullptr);
  if (m_pImpl->pContainer) m_pImpl->pContainer->removeAction(&item->m_pImpl->action);
}

void TMenuItem::vApplyAction() {
  QAction& action = m_pImpl->action;
  const bool bSeparator = m_strCaption == "-";
  action.setSeparator(bSeparator);
  // A separator with a text would show it as a section title.
  action.setText(bSeparator ? QString() : qsFromString(m_strCaption));
  // The menu draws the shortcut beside the caption and assistive technology
  // reads it as the item's key binding. Only while the menu itself has the
  // focus may Qt choose the item by it; elsewhere the scopes do.
  action.setShortcut(KeySequenceOf(m_ShortCut));
  QActionGroup* pGroup = nullptr;
  if (m_bRadioItem && m_pParent != nullptr) {
    auto& pShared = m_pParent->m_pImpl->radioGroups[m_u8GroupIndex];
    if (!pShared) {
      // Optional: code may leave a group without a checked item.
      pShared = std::make_unique<QActionGroup>(nullptr);
      pShared->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    pGroup = pShared.get();
  }
  if (action.actionGroup() != pGroup) action.setActionGroup(pGroup);
  action.setEnabled(m_bEnabled);
  action.setVisible(m_bVisible);
  // Read before the item may stop being checkable, which unticks it.
  const bool bWasChecked = action.isChecked();
  action.setCheckable(m_bChecked || m_bRadioItem);
  action.setChecked(m_bChecked);
  if (bWasChecked != m_bChecked) vNotifyCheckedChanged(action);
}

void TMenuItem::SetCaption(const String& caption) {
  m_strCaption = caption;
  vApplyAction();
}

void TMenuItem::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  vApplyAction();
}

void TMenuItem::SetVisible(bool visible) {
  m_bVisible = visible;
  vApplyAction();
}

void TMenuItem::SetChecked(bool checked) {
  m_bChecked = checked;
  vApplyAction();
  if (!checked || !m_bRadioItem || m_pParent == nullptr) return;
  for (TMenuItem* pSibling : m_pParent->m_Items) {
    if (pSibling != this && pSibling->m_bRadioItem && pSibling->m_u8GroupIndex == m_u8GroupIndex &&
        pSibling->m_bChecked) {
      pSibling->m_bChecked = false;
      pSibling->vApplyAction();
    }
  }
}

void TMenuItem::SetRadioItem(bool radio) {
  m_bRadioItem = radio;
  vApplyAction();
}

void TMenuItem::SetGroupIndex(std::uint8_t index) {
  m_u8GroupIndex = index;
  vApplyAction();
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  m_ShortCut = shortCut;
  vApplyAction();
}

void TMenuItem::SetHint(const String& hint) { m_strHint = hint; }

void TMenuItem::Add(TMenuItem* item) {
  if (item == nullptr || item == this) return;
  if (item->m_pParent != nullptr) item->m_pParent->vRemove(item);
  if (!m_pImpl->pContainer) {
    m_pImpl->pSubMenu = std::make_unique<QMenu>();
    // Leaving a menu ends the hint its items gave.
    QObject::connect(m_pImpl->pSubMenu.get(), &QMenu::aboutToHide, [] {
      if (Application != nullptr) Application->SetHint("");
    });
    m_pImpl->pContainer = m_pImpl->pSubMenu.get();
    m_pImpl->action.setMenu(m_pImpl->pSubMenu.get());
  }
  item->m_pParent = this;
  m_Items.push_back(item);
  m_pImpl->pContainer->addAction(&item->m_pImpl->action);
  item->vApplyAction();
}

TMenuItem* TMenuItem::pAddItem(const String& caption, TNotifyEvent onClick) {
  auto* pItem = new TMenuItem(Owner());
  pItem->SetCaption(caption);
  pItem->OnClick = std::move(onClick);
  Add(pItem);
  return pItem;
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_Items[static_cast<std::size_t>(index)];
}

void TMenuItem::Click() {
  if (m_bEnabled && OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), m_pRoot(std::make_unique<TMenuItem>(nullptr)) {}

TMenu::~TMenu() {
  std::erase_if(g_Scopes, [this](const TScope& entry) { return entry.pMenu == this; });
}

TMenuItem* TMenu::pAddItem(const String& caption, TNotifyEvent onClick) {
  auto* pItem = new TMenuItem(this);
  pItem->SetCaption(caption);
  pItem->OnClick = std::move(onClick);
  m_pRoot->Add(pItem);
  return pItem;
}

namespace {

TMenuItem* pFindShortCutIn(const TMenuItem& parent, TShortCut shortCut) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* pItem = parent.Items(i);
    if (!pItem->Enabled() || !pItem->Visible()) continue;
    if (pItem->ShortCut() == shortCut) return pItem;
    if (TMenuItem* pFound = pFindShortCutIn(*pItem, shortCut)) return pFound;
  }
  return nullptr;
}

}  // namespace

TMenuItem* TMenu::pFindShortCut(TShortCut shortCut) const {
  return shortCut != 0 ? pFindShortCutIn(*m_pRoot, shortCut) : nullptr;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {
  auto* pBar = new QMenuBar;
  pBar->setAccessibleName("Menu");
  Items()->pGetImpl()->pContainer = pBar;
}

TMainMenu::~TMainMenu() {
  // The bar may sit in a form's window, which then deletes it first.
  delete Items()->pGetImpl()->pContainer.data();
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {
  TMenuItem::TImpl* pRoot = Items()->pGetImpl();
  pRoot->pSubMenu = std::make_unique<QMenu>();
  pRoot->pContainer = pRoot->pSubMenu.get();
}

void TPopupMenu::Popup(int X, int Y) {
  m_PopupPoint = TPoint(X, Y);
  if (OnPopup) OnPopup(this);
  Items()->pGetImpl()->pSubMenu->popup(QPoint(X, Y));
}
