/*
 * Feeds Qt's accessibility layer with what the owners of controls report. A factory chooses the
 * interface object for a widget, the setters store facts in a painted widget's accessible record,
 * and the notifiers turn changes into events. Facts are stored whether or not a client listens, so
 * one that connects later reads the current state, while the events sent here wait for
 * QAccessible::isActive(). Setters that send events compare old and new first, so a repeated
 * report stays silent. The readers at the end ask the same interface objects a client would.
 */
#include "platform/Accessibility.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <tuple>

#include "platform/AccessibleContainer.h"
#include "platform/AccessiblePainted.h"
#include "platform/QtHost.h"

namespace {

// Gives null for a null control, for one without a widget and for a native widget alike, so
// callers test one pointer and calls on native controls do nothing.
TPaintedWidget* pPaintedOf(const TControl* pControl) {
  return pControl != nullptr ? dynamic_cast<TPaintedWidget*>(pWidgetOf<QWidget>(pControl)) : nullptr;
}

// Takes the base class by reference, so the text, state, value and table events keep their extra
// data. Delivery is finished when this returns, which lets callers build the event on the stack.
void vSendEvent(QAccessibleEvent& event) {
  if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
}

// For events that carry nothing but their kind. State, value, text and table changes need their
// own event classes and go through vSendEvent.
void vNotify(QWidget* pWidget, QAccessible::Event kind) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(pWidget, kind);
  QAccessible::updateAccessibility(&event);
}

// The order of the tests decides: a widget that matches several gets the first. The application
// object comes before the widget cast because it is no widget and would end there as null. A null
// result leaves the object to Qt's other factories.
QAccessibleInterface* pKitFactory(const QString&, QObject* pObject) {
  if (pObject != nullptr && pObject == QCoreApplication::instance()) return pNewApplicationAccessible();
  auto* pWidget = qobject_cast<QWidget*>(pObject);
  if (pWidget == nullptr) return nullptr;
  if (auto* pPainted = dynamic_cast<TPaintedWidget*>(pWidget)) {
    // The role is read here once, when the interface is made. Qt keeps that object for the widget,
    // so a control given arTable after its first query keeps the interface it already has.
    if (pPainted->accessible.role == arTable) return pNewGridAccessible(pPainted);
    return new TPaintedAccessible(pPainted);
  }
  if (auto* pPressable = dynamic_cast<TPressable*>(pWidget)) return pNewPressableAccessible(pWidget, pPressable);
  if (auto* pTabs = qobject_cast<QTabBar*>(pWidget)) return pNewTabBarAccessible(pTabs);
  if (auto* pSlider = qobject_cast<QSlider*>(pWidget)) return pNewSliderAccessible(pSlider);
  if (auto* pCombo = qobject_cast<QComboBox*>(pWidget)) return pNewComboBoxAccessible(pCombo);
  if (auto* pTree = qobject_cast<QTreeWidget*>(pWidget)) return pNewListViewAccessible(pTree);
  // Qt's own would show only a widget set into the sub-window, and the
  // form's window is placed in it instead.
  if (qobject_cast<QMdiSubWindow*>(pWidget) != nullptr) return new QAccessibleWidget(pWidget, QAccessible::Window);
  // Compares the exact meta-object, so a subclass with its own Q_OBJECT does not match and needs
  // the property to count as a container. A property that was not set reads as false.
  if (pWidget->metaObject() == &QWidget::staticMetaObject || pWidget->property(kGroupsControls).toBool()) {
    return new TContainerAccessible(pWidget);
  }
  return nullptr;
}

}  // namespace

// Belongs before the first query of a widget: an interface that Qt has already made and kept is
// not replaced by the factory.
void vInstallAccessibility() {
  QAccessible::installFactory(pKitFactory);
  vInstallAccessibleHold();
}

void vSetAccessibleGrouping(QWidget* pWidget) { pWidget->setProperty(kGroupsControls, true); }

void vSetAccessibleStatusBar(QWidget* pWidget) { pWidget->setProperty(kStatusBar, true); }

void vSetAccessibleRole(TControl* pControl, TAccessibleRole role) {
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  pWidget->accessible.role = role;
  // A text is read, not operated: Tab and clicks pass it by.
  if (role == arStaticText) pWidget->setFocusPolicy(Qt::NoFocus);
}

namespace {

// What a reader hears of a painted control that what it reports can change.
// A change is told by the event of what carries it: a name change whose
// name is the same makes a reader say the name again, and Qt drops a value
// change (with a warning) from a control without a value to read.
struct THeard {
  QString qsName;
  QString qsDescription;
  QString qsText;  // of a control read as text
};

// Asks the interface and not the stored facts, so the comparison is of what a client really gets.
// A control without a text interface gives an empty text both before and after, which counts as no
// change.
THeard heardOf(QAccessibleInterface* pInterface) {
  QAccessibleTextInterface* pText = pInterface->textInterface();
  return {pInterface->text(QAccessible::Name), pInterface->text(QAccessible::Description),
          pText != nullptr ? pText->text(0, pText->characterCount()) : QString()};
}

// The new facts must be stored before this call, since it reads the interface again. With name
// "Level" and text "12" before and "13" after, the name stays silent and one text update is sent.
void vTellChanges(QWidget* pWidget, QAccessibleInterface* pInterface, const THeard& before) {
  const THeard after = heardOf(pInterface);
  if (after.qsName != before.qsName) vNotify(pWidget, QAccessible::NameChanged);
  if (after.qsDescription != before.qsDescription) vNotify(pWidget, QAccessible::DescriptionChanged);
  if (after.qsText != before.qsText) {
    // Told as a replacement of the whole text: from position 0 the old text goes and the new one
    // comes.
    QAccessibleTextUpdateEvent event(pWidget, 0, before.qsText, after.qsText);
    vSendEvent(event);
  }
}

}  // namespace

void vSetAccessibleText(TControl* pControl, const String& name, const String& value,
                        const String& description) {
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  TAccessibleFacts& facts = pWidget->accessible;
  // Spaces that place a caption on the screen (a legend's) are not read.
  const QString qsName = qsFromString(name).trimmed();
  // Compared before the fields are overwritten, and after trimming: " Off " following "Off" is no
  // change.
  const bool bNameChanged = facts.qsName != qsName;
  QAccessibleInterface* pInterface = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(pWidget) : nullptr;
  // Must be taken before the assignments below, because the interface reports from these facts.
  // Without a client nothing is queried and the call stays a few field writes.
  const THeard before = pInterface != nullptr ? heardOf(pInterface) : THeard();
  facts.qsName = qsName;
  facts.qsValue = qsFromString(value);
  facts.qsDescription = qsFromString(description);
  if (pInterface != nullptr) vTellChanges(pWidget, pInterface, before);
  // Outside the listening test and after the new name is stored, so it runs with no client too.
  if (bNameChanged && facts.role == arStaticText) vRenameFieldsNear(pWidget);
}

// Works on native and painted widgets alike. Qt's own setter sends the change event, so none is
// sent here.
void vSetAccessibleName(TControl* pControl, const String& name) {
  if (QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr) {
    pWidget->setAccessibleName(qsFromString(name));
  }
}

void vSetAccessibleDescription(TControl* pControl, const String& description) {
  if (QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr) {
    pWidget->setAccessibleDescription(qsFromString(description));
  }
}

void vSetAccessibleChecked(TControl* pControl, bool checked) {
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  TAccessibleFacts& facts = pWidget->accessible;
  // The first call counts as a change even with checked false, because the control becomes
  // checkable: false on a new control is told, a second false is not.
  const bool bChanged = !facts.bCheckable || facts.bChecked != checked;
  facts.bCheckable = true;
  facts.bChecked = checked;
  if (!bChanged || !QAccessible::isActive()) return;
  QAccessible::State changed;
  // Marks which state changed, not its new value, so it is true for unchecking as well. The client
  // reads the new value from the interface.
  changed.checked = true;
  QAccessibleStateChangeEvent event(pWidget, changed);
  vSendEvent(event);
}

void vSetAccessibleChosen(TControl* pButton, bool bChosen) {
  auto* pWidget = pButton != nullptr ? pWidgetOf<QAbstractButton>(pButton) : nullptr;
  if (pWidget == nullptr) return;
  // Qt's own interface reads a checkable button's check state, and one of
  // an exclusive choice as a radio button: the chosen one is the choice's
  // Tab stop, the arrows move to another and choose it. The kit's push
  // button draws no checked look, its owner shows the choice.
  const QSignalBlocker blocker(pWidget);
  // Must come before setChecked, which Qt ignores on a button that is not checkable.
  pWidget->setCheckable(true);
  pWidget->setAutoExclusive(true);
  // Qt refuses to uncheck the checked button of an exclusive group, so false has no effect on it.
  // The choice moves when another sibling is set to true, which unchecks the old one.
  pWidget->setChecked(bChosen);
}

void vSetAccessibleNumber(TControl* pControl, double dValue, double dMinimum, double dMaximum) {
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  TAccessibleFacts& facts = pWidget->accessible;
  // A new range counts even when the value stays: 50 in 0 to 100 is 50 percent, in 0 to 200 it is
  // 25.
  const bool bChanged = std::tie(facts.dNumber, facts.dMinimum, facts.dMaximum) !=
                        std::tie(dValue, dMinimum, dMaximum);
  facts.dNumber = dValue;
  facts.dMinimum = dMinimum;
  facts.dMaximum = dMaximum;
  QAccessibleInterface* pInterface =
      bChanged && QAccessible::isActive() ? QAccessible::queryAccessibleInterface(pWidget) : nullptr;
  if (pInterface == nullptr || pInterface->valueInterface() == nullptr) return;
  QAccessibleValueChangeEvent event(pWidget, dValue);
  vSendEvent(event);
}

void vSetAccessiblePress(TControl* pControl, std::function<bool()> bActs) {
  if (TPaintedWidget* pWidget = pPaintedOf(pControl)) pWidget->accessible.bActs = std::move(bActs);
}

// The function is kept and called later, so whatever it captures must stay valid while it is set.
// An empty one turns the parts off, as pPartsAccessible then gives null.
void vSetAccessibleParts(TControl* pControl, std::function<std::vector<TAccessiblePart>()> parts) {
  if (TPaintedWidget* pWidget = pPaintedOf(pControl)) pWidget->accessible.parts = std::move(parts);
}

// The widget takes ownership and the previous table is destroyed. The table does not select the
// grid interface; the role arTable does that in pKitFactory.
void vSetAccessibleTable(TControl* pControl, std::unique_ptr<TAccessibleTable> pTable) {
  if (TPaintedWidget* pWidget = pPaintedOf(pControl)) pWidget->accessible.pTable = std::move(pTable);
}

void vNotifyAccessibleTableReset(TControl* pControl) {
  if (!QAccessible::isActive()) return;
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  QAccessibleTableModelChangeEvent event(pWidget, QAccessibleTableModelChangeEvent::ModelReset);
  vSendEvent(event);
}

void vNotifyAccessibleRowCount(TControl* pControl, int iOldRows, int iNewRows) {
  if (!QAccessible::isActive() || iOldRows == iNewRows) return;
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  QAccessibleTableModelChangeEvent event(pWidget, iNewRows > iOldRows ? QAccessibleTableModelChangeEvent::RowsInserted
                                                                     : QAccessibleTableModelChangeEvent::RowsRemoved);
  // The difference is placed at the end of the table, with both ends inclusive: 5 to 8 rows tells
  // rows 5 to 7 inserted, 8 to 5 tells the same rows removed.
  event.setFirstRow(std::min(iOldRows, iNewRows));
  event.setLastRow(std::max(iOldRows, iNewRows) - 1);
  vSendEvent(event);
}

void vNotifyAccessibleRowsGoing(TControl* pControl, int iFirstRow) {
  if (!QAccessible::isActive()) return;
  if (TPaintedWidget* pWidget = pPaintedOf(pControl)) {
    vTellRowsGoing(QAccessible::queryAccessibleInterface(pWidget), iFirstRow);
  }
}

// Looks up any widget, not just a painted one, so native lists are served too.
void vNotifyAccessibleCellTexts(TControl* pControl) {
  if (!QAccessible::isActive() || pControl == nullptr) return;
  if (QWidget* pWidget = pWidgetOf<QWidget>(pControl)) vTellChangedCells(QAccessible::queryAccessibleInterface(pWidget));
}

namespace {

// The cell of a focused grid that has the focus (its current cell), told
// as the focus: a reader follows it.
void vNotifyFocusedChild(QWidget* pWidget) {
  if (!QAccessible::isActive() || !pWidget->hasFocus()) return;
  QAccessibleInterface* pControl = QAccessible::queryAccessibleInterface(pWidget);
  const int iChild = pControl != nullptr ? pControl->indexOfChild(pControl->focusChild()) : -1;
  if (iChild < 0) return;
  // The event is addressed to the widget with the cell's index as child.
  QAccessibleEvent event(pWidget, QAccessible::Focus);
  event.setChild(iChild);
  vSendEvent(event);
}

}  // namespace

void vNotifyAccessibleSelection(TControl* pControl) {
  if (!QAccessible::isActive()) return;
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  // The selection is told whether or not the grid has the focus. The cell follows as focus only if
  // it has, so a reader is not pulled away from where the operator is.
  vNotify(pWidget, QAccessible::Selection);
  vNotifyFocusedChild(pWidget);
}

namespace {

// The interface of a painted control that reports parts, while a client
// listens; else null.
TPaintedAccessible* pPartsAccessible(QWidget* pWidget) {
  auto* pPainted = dynamic_cast<TPaintedWidget*>(pWidget);
  if (!QAccessible::isActive() || pPainted == nullptr || !pPainted->accessible.parts) return nullptr;
  return dynamic_cast<TPaintedAccessible*>(QAccessible::queryAccessibleInterface(pWidget));
}

}  // namespace

void vNotifyAccessibleCurrentPart(TControl* pControl) {
  if (TPaintedAccessible* pInterface = pPartsAccessible(pPaintedOf(pControl))) pInterface->vTellFocus();
}

void vNotifyAccessibleParts(QWidget* pWidget) {
  if (TPaintedAccessible* pInterface = pPartsAccessible(pWidget)) pInterface->vTellChangedParts();
}

void vNotifyAccessibleFocusIn(QWidget* pWidget) {
  auto* pPainted = dynamic_cast<TPaintedWidget*>(pWidget);
  if (!QAccessible::isActive() || pPainted == nullptr) return;
  // Qt tells of the control's focus once its focus-in event is over; its
  // current cell or part is told after that.
  if (TPaintedAccessible* pInterface = pPartsAccessible(pPainted)) {
    pInterface->vFocusToldOnControl();
    // The widget is the context object, so Qt drops the queued call if the widget is destroyed
    // first.
    QMetaObject::invokeMethod(
        pPainted,
        [pPainted] {
          // Looked up again and not captured, since the parts may be unset or the client gone by
          // the time this runs.
          if (TPaintedAccessible* pInterface = pPartsAccessible(pPainted)) pInterface->vTellFocus();
        },
        Qt::QueuedConnection);
  } else if (pPainted->accessible.pTable) {
    // If the focus has moved on by then, the hasFocus test in vNotifyFocusedChild keeps this
    // silent.
    QMetaObject::invokeMethod(pPainted, [pPainted] { vNotifyFocusedChild(pPainted); }, Qt::QueuedConnection);
  }
}

namespace {

// Does not test isActive(), so the readers below work with no client connected.
QAccessibleInterface* pInterfaceOf(const TControl* pControl) {
  QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr;
  return pWidget != nullptr ? QAccessible::queryAccessibleInterface(pWidget) : nullptr;
}

String strText(const TControl* pControl, QAccessible::Text t) {
  QAccessibleInterface* pInterface = pInterfaceOf(pControl);
  return pInterface != nullptr ? strFromQString(pInterface->text(t)) : String();
}

}  // namespace

String strAccessibleName(const TControl* pControl) { return strText(pControl, QAccessible::Name); }
String strAccessibleValue(const TControl* pControl) { return strText(pControl, QAccessible::Value); }
String strAccessibleDescription(const TControl* pControl) {
  return strText(pControl, QAccessible::Description);
}

bool bAccessibleChecked(const TControl* pControl) {
  QAccessibleInterface* pInterface = pInterfaceOf(pControl);
  if (pInterface == nullptr) return false;
  const QAccessible::State state = pInterface->state();
  // Both flags are needed: a checked state on a control that is not checkable gives false.
  return state.checkable && state.checked;
}
