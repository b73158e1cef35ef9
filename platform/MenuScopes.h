// Inside the platform layer only: the menus that answer shortcuts and right
// clicks in a part of a window. A scope is a widget: a form's window for its
// main menu, a control's widget for its popup menu. A key pressed anywhere
// inside a scope first asks the innermost scope's menu, then the enclosing
// ones, before the focused widget sees the key.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/Menus.h"

// The Qt side of an item: its action, and the widget its sub-items' actions
// go in (a sub-menu made on the first sub-item; a menu's own bar or popup
// for a root item). Radio sub-items of one group index share an exclusive
// action group, so the menu draws them as radio buttons.
struct TMenuItem::TImpl {
  QAction action;
  QPointer<QWidget> pContainer;
  std::unique_ptr<QMenu> pSubMenu;
  std::map<std::uint8_t, std::unique_ptr<QActionGroup>> radioGroups;
};

// Binds menu to scope (null unbinds); a deleted menu leaves its scopes.
void vSetMenuScope(QWidget* scope, TMenu* menu);
TMenu* pGetMenuOfScope(const QWidget* scope);
