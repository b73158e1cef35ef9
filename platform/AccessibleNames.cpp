// The names fields take from the labels placed around them.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

#include "platform/AccessibleInterfaces.h"

namespace {

// A field that Qt would name after nothing or after its group box (a page
// control's tab row too: a reader landing on it says a name before its
// chosen tab).
bool bTakesLabelName(const QWidget* pWidget) {
  const QWidget* pParent = pWidget->parentWidget();
  if (pParent == nullptr || qobject_cast<const QAbstractSpinBox*>(pParent) != nullptr ||
      qobject_cast<const QComboBox*>(pParent) != nullptr || qobject_cast<const QScrollBar*>(pWidget) != nullptr) {
    return false;
  }
  return qobject_cast<const QLineEdit*>(pWidget) != nullptr || qobject_cast<const QAbstractSpinBox*>(pWidget) != nullptr ||
         qobject_cast<const QComboBox*>(pWidget) != nullptr || qobject_cast<const QAbstractItemView*>(pWidget) != nullptr ||
         qobject_cast<const QTextEdit*>(pWidget) != nullptr || qobject_cast<const QPlainTextEdit*>(pWidget) != nullptr ||
         qobject_cast<const QAbstractSlider*>(pWidget) != nullptr || qobject_cast<const QTabBar*>(pWidget) != nullptr;
}

// A label's caption as a name: without its accelerator mark and colon.
QString qsLabelName(const TPaintedWidget* pLabel) {
  if (pLabel == nullptr) return QString();
  QString qsName = pLabel->accessible.qsName;
  qsName.remove(QLatin1Char('&'));
  qsName = qsName.trimmed();
  if (qsName.endsWith(QLatin1Char(':'))) qsName.chop(1);
  return qsName.trimmed();
}

// The shown labels with a caption beside the widget, under its parent.
template <class TVisit>
void vForEachLabelBeside(const QWidget* pWidget, TVisit visit) {
  for (QObject* pObject : pWidget->parentWidget()->children()) {
    const auto* pLabel = dynamic_cast<const TPaintedWidget*>(pObject);
    if (pLabel != nullptr && !pLabel->isHidden() && pLabel->accessible.role == arStaticText &&
        !pLabel->accessible.qsName.trimmed().isEmpty()) {
      visit(pLabel);
    }
  }
}

bool bOnSameLine(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && a.bottom() >= b.top(); }

constexpr int kLabelSlack = 4;

// The label a form paired with the control: the one beside it, under the
// same parent, whose buddy it is; null when there is none.
const TPaintedWidget* pPairedLabel(const QWidget* pControl) {
  const QWidget* pParent = pControl->parentWidget();
  if (pParent == nullptr) return nullptr;
  for (const QObject* pObject : pParent->children()) {
    const auto* pLabel = dynamic_cast<const TPaintedWidget*>(pObject);
    if (pLabel != nullptr && pLabel->buddy() == pControl) return pLabel;
  }
  return nullptr;
}

}  // namespace

QString qsPairedLabelName(const QWidget* pControl) { return qsLabelName(pPairedLabel(pControl)); }

QString qsLabelBefore(const QWidget* pField) {
  constexpr int kAboveReach = 32;
  const QRect field = pField->geometry();
  const TPaintedWidget* pBeside = nullptr;
  const TPaintedWidget* pAbove = nullptr;
  vForEachLabelBeside(pField, [&](const TPaintedWidget* pLabel) {
    const QRect label = pLabel->geometry();
    if (bOnSameLine(label, field) && label.right() <= field.left() + kLabelSlack &&
        (pBeside == nullptr || label.right() > pBeside->geometry().right())) {
      pBeside = pLabel;
    }
    const bool bOverlapsAcross = label.left() < field.right() && label.right() > field.left();
    if (bOverlapsAcross && label.bottom() <= field.top() + kLabelSlack && field.top() - label.bottom() <= kAboveReach &&
        (pAbove == nullptr || label.bottom() > pAbove->geometry().bottom())) {
      pAbove = pLabel;
    }
  });
  return qsLabelName(pBeside != nullptr ? pBeside : pAbove);
}

QString qsLabelAfter(const QWidget* pLamp) {
  constexpr int kAfterReach = 16;
  const QRect lamp = pLamp->geometry();
  const TPaintedWidget* pAfter = nullptr;
  vForEachLabelBeside(pLamp, [&](const TPaintedWidget* pLabel) {
    const QRect label = pLabel->geometry();
    if (bOnSameLine(label, lamp) && label.left() >= lamp.right() - kLabelSlack &&
        label.left() - lamp.right() <= kAfterReach &&
        (pAfter == nullptr || label.left() < pAfter->geometry().left())) {
      pAfter = pLabel;
    }
  });
  return qsLabelName(pAfter);
}

QString qsNameFromPlace(const QWidget* pControl) {
  const QWidget* pParent = pControl->parentWidget();
  QString qsName = qsPairedLabelName(pControl);
  if (qsName.isEmpty() && pParent != nullptr) qsName = qsLabelBefore(pControl);
  if (qsName.isEmpty() && pParent != nullptr && pParent->parentWidget() != nullptr && !pParent->isWindow()) {
    qsName = qsLabelBefore(pParent);
  }
  if (const auto* pGroup = qobject_cast<const QGroupBox*>(pParent); qsName.isEmpty() && pGroup != nullptr) {
    qsName = pGroup->title();
  }
  for (const QWidget* pWidget = pControl; qsName.isEmpty() && pWidget != nullptr; pWidget = pWidget->parentWidget()) {
    qsName = pWidget->windowTitle();
  }
  qsName.remove(QLatin1Char('&'));
  return qsName;
}

namespace {

// Marks a field whose name came from its place, so that it follows its label.
constexpr const char* kNamedByPlace = "namedByPlace";

// A scroll bar goes by what it scrolls: the nearest control around it that
// has a name, and its direction.
QString qsScrollBarName(const QScrollBar* pBar) {
  QString qsName;
  for (QWidget* pAround = pBar->parentWidget(); qsName.isEmpty() && pAround != nullptr;
       pAround = pAround->parentWidget()) {
    if (QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(pAround)) {
      qsName = pInterface->text(QAccessible::Name);
    }
  }
  return qsName + (pBar->orientation() == Qt::Horizontal ? " horizontal" : " vertical");
}

// The name a field takes from its place; "" for a widget that takes none.
QString qsFieldNameFromPlace(const QWidget* pWidget) {
  if (const auto* pBar = qobject_cast<const QScrollBar*>(pWidget)) return qsScrollBarName(pBar);
  // The text field of a combo box, and its list in the popup window it
  // opens, go by the combo box's name.
  const QWidget* pWindow = pWidget->window();
  const auto* pCombo = qobject_cast<const QLineEdit*>(pWidget) != nullptr
                           ? qobject_cast<const QComboBox*>(pWidget->parentWidget())
                       : qobject_cast<const QAbstractItemView*>(pWidget) != nullptr && pWindow != pWidget
                           ? qobject_cast<const QComboBox*>(pWindow->parentWidget())
                           : nullptr;
  if (pCombo != nullptr) {
    return pCombo->accessibleName().isEmpty() ? qsNameFromPlace(pCombo) : pCombo->accessibleName();
  }
  // A button a label names (the kit's own controls read their label live).
  const bool bLabelledButton =
      qobject_cast<const QAbstractButton*>(pWidget) != nullptr && pPairedLabel(pWidget) != nullptr;
  return bTakesLabelName(pWidget) || bLabelledButton ? qsNameFromPlace(pWidget) : QString();
}

// Names a field by its place, unless it was named otherwise. A button named
// by its label shows a value as its caption (a time): that is its
// description, as Qt reports no value of a button.
void vNameByPlace(QWidget* pWidget) {
  if (!pWidget->accessibleName().isEmpty() && !pWidget->property(kNamedByPlace).toBool()) return;
  const QString qsName = qsFieldNameFromPlace(pWidget);
  if (qsName.isEmpty()) return;
  pWidget->setProperty(kNamedByPlace, true);
  if (qsName != pWidget->accessibleName()) pWidget->setAccessibleName(qsName);
  if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget)) {
    QString qsCaption = pButton->text();
    qsCaption.remove(QLatin1Char('&'));
    if (qsCaption != pWidget->accessibleDescription()) pWidget->setAccessibleDescription(qsCaption);
  }
}

}  // namespace

void vRenameFieldsNear(const QWidget* pLabel) {
  const QWidget* pScope = pLabel->parentWidget();
  if (pScope == nullptr) return;
  const auto rename = [](QObject* pObject) {
    auto* pWidget = qobject_cast<QWidget*>(pObject);
    if (pWidget != nullptr && pWidget->property(kNamedByPlace).toBool()) vNameByPlace(pWidget);
  };
  for (QObject* pChild : pScope->children()) {
    rename(pChild);
    for (QObject* pGrandChild : pChild->children()) rename(pGrandChild);
  }
}

void vNameFieldsByPlace(QWidget* pClient) {
  for (QWidget* pWidget : pClient->findChildren<QWidget*>()) vNameByPlace(pWidget);
}

void vSetLabelFor(TPaintedWidget* pLabel, QWidget* pControl) {
  pLabel->setBuddy(pControl);
  if (pControl != nullptr) vNameByPlace(pControl);
}

void vFollowCaption(QWidget* pControl) {
  if (pControl->property(kNamedByPlace).toBool()) vNameByPlace(pControl);
}
