// Platform-internal: what the files of the kit's accessibility interfaces
// share, one file for each kind of interface (painted controls and their
// parts, grids and their cells, containers, pressable widgets, tabs,
// sliders), and the names fields take from their labels.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <functional>
#include <map>

#include "platform/AccessibilityInternal.h"

class QAbstractSlider;
class QComboBox;
class QTabBar;
class QTreeWidget;

// Marks a widget that groups controls.
inline constexpr const char* kGroupsControls = "groupsControls";
// Marks a status bar's widget.
inline constexpr const char* kStatusBar = "statusBar";

// The caption of the label a form paired with the control, without its
// accelerator mark and colon; "" when there is none.
QString qsPairedLabelName(const QWidget* pControl);
// The caption of the label placed before the field: to its left on the same
// line, else just above it; "" when there is none.
QString qsLabelBefore(const QWidget* pField);
// The caption of the label right after a lamp on its line, as a check box
// has its caption: a legend's text, a port's name; "" when there is none.
QString qsLabelAfter(const QWidget* pLamp);
// The name a control without a caption of its own takes from where it
// sits: the label paired with it, else the label before it, else the label
// before the panel or group that holds it, else that group's title, else its
// window's caption.
QString qsNameFromPlace(const QWidget* pControl);
// A label's new caption renames the fields named after it: those beside it
// and those in the panels beside it. Fields not yet named wait for their
// window's show.
void vRenameFieldsNear(const QWidget* pLabel);

// The interface kept for key in ids, registered by make on first use: a
// client holds it by its id while the thing it stands for lasts.
template <class TKey, class TMake>
QAccessibleInterface* pKeptInterface(std::map<TKey, QAccessible::Id>& ids, const TKey& key, TMake make) {
  QAccessible::Id& id = ids[key];
  if (id == 0) id = QAccessible::registerAccessibleInterface(make());
  return QAccessible::accessibleInterface(id);
}

// Tells listening clients of a change of the object (drawn or a widget's).
inline void vTellAccessible(QAccessibleInterface* pAbout, QAccessible::Event kind) {
  QAccessibleEvent event(pAbout, kind);
  QAccessible::updateAccessibility(&event);
}

// Something a painted control draws, with no widget and no children of its
// own: a part of it or a cell of a grid.
class TDrawnAccessible : public QAccessibleInterface {
 public:
  // Tells listening clients it goes. Qt tells no client of the removal of
  // an object that is no longer valid: it stays valid while that is told.
  void vTellGone() {
    m_bGoing = true;
    vTellAccessible(this, QAccessible::ObjectDestroyed);
  }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}

 protected:
  bool bGoing() const { return m_bGoing; }

 private:
  bool m_bGoing = false;
};

// A press asked for by a client (a reader's press action) acts once the
// call has returned, as Qt's own buttons' presses do: a modal box the press
// opens would otherwise hold the call, and the reader waiting on it, until
// the box closed. Dropped when pWidget has gone meanwhile.
void vPressAfterCall(QWidget* pWidget, std::function<void()> press);

// The interfaces of the kinds whose classes their own files keep.
QAccessibleInterface* pNewComboBoxAccessible(QComboBox* pCombo);
QAccessibleInterface* pNewGridAccessible(TPaintedWidget* pWidget);
// A list view's (TListView): its rows under its column titles.
QAccessibleInterface* pNewListViewAccessible(QTreeWidget* pTree);
// A grid's: tells listening clients of the cells they hold whose text
// changed, or that go with the rows from iFirstRow on.
void vTellChangedCells(QAccessibleInterface* pGrid);
void vTellRowsGoing(QAccessibleInterface* pGrid, int iFirstRow);
QAccessibleInterface* pNewPressableAccessible(QWidget* pWidget, TPressable* pPressable);
QAccessibleInterface* pNewTabBarAccessible(QTabBar* pTabs);
QAccessibleInterface* pNewSliderAccessible(QAbstractSlider* pSlider);
// The application object's: its windows, then its open popup menus.
QAccessibleInterface* pNewApplicationAccessible();
