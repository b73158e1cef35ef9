// Platform-internal: the interface of the kit's containers (windows,
// frames, panels, groups).
#pragma once

#include <QMenu>

#include "platform/AccessibleInterfaces.h"

// A container of the kit, read by where it is now (Qt keeps the first
// interface made for a widget, and a control's widget is made before it has
// a parent): a form's own window is a dialog while it is one or runs
// modally, else a frame; a form placed in an MDI sub-window is its client
// (the sub-window is the frame); a frame or panel inside a window groups
// controls; any other plain widget is a client area.
//
// It reports only what shows: a hidden window holds nothing, and a control
// hidden in a shown one (a page's field, a port the module lacks) or placed
// past its edge is not among its children, so a reader neither hears nor
// walks it.
class TContainerAccessible : public QAccessibleWidget {
 public:
  explicit TContainerAccessible(QWidget* pWidget) : QAccessibleWidget(pWidget) {}
  int childCount() const override { return static_cast<int>(ShownChildren().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = ShownChildren();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index)) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override {
    return pChild != nullptr ? static_cast<int>(ShownChildren().indexOf(qobject_cast<QWidget*>(pChild->object()))) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QWidget* pChild : ShownChildren()) {
      if (pChild->geometry().contains(widget()->mapFromGlobal(QPoint(x, y)))) {
        return QAccessible::queryAccessibleInterface(pChild);
      }
    }
    return nullptr;
  }
  // A window without a caption (a borderless one) goes by the first text it
  // shows.
  QString text(QAccessible::Text t) const override;
  QAccessible::Role role() const override {
    const QWidget* pContainer = widget();
    if (pContainer->isWindow()) {
      return pContainer->windowType() == Qt::Dialog || pContainer->isModal() ? QAccessible::Dialog
                                                                              : QAccessible::Window;
    }
    if (pContainer->property(kStatusBar).toBool()) return QAccessible::StatusBar;
    return pContainer->property(kGroupsControls).toBool() ? QAccessible::Grouping : QAccessible::Client;
  }
  // A part that hands its focus on (a memo's viewport hands it to the memo)
  // is not where the focus is: the control it hands it to is, and is heard.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (widget()->focusProxy() != nullptr) state.focused = false;
    return state;
  }

 private:
  // The child widgets that show while the container does, in the order Qt
  // gives them: not hidden, and not placed wholly past its edge (a module
  // frame in the safe mode window shows its outputs only); windows and
  // menus of their own are not children.
  QList<QWidget*> ShownChildren() const {
    QList<QWidget*> children;
    if (widget()->isWindow() && !widget()->isVisible()) return children;
    for (QObject* pObject : widget()->children()) {
      auto* pChild = qobject_cast<QWidget*>(pObject);
      if (pChild != nullptr && !pChild->isWindow() && !pChild->isHidden() && qobject_cast<QMenu*>(pChild) == nullptr &&
          pChild->geometry().intersects(widget()->rect())) {
        children.append(pChild);
      }
    }
    return children;
  }
};
