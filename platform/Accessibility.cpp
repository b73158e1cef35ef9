#include "platform/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "platform/AccessibilityInternal.h"
#include "platform/QtHost.h"

namespace {

// The widget properties that hold what a painted control reports.
constexpr const char* kPainted = "accessiblePainted";
constexpr const char* kRole = "accessibleRole";
constexpr const char* kValue = "accessibleValue";
constexpr const char* kChecked = "accessibleChecked";

QAccessible::Role qroleFrom(TAccessibleRole role) {
  switch (role) {
    case arStaticText: return QAccessible::StaticText;
    case arIndicator: return QAccessible::Indicator;
    case arProgressBar: return QAccessible::ProgressBar;
    case arGraphic: return QAccessible::Graphic;
    case arTable: return QAccessible::Table;
    case arClient: break;
  }
  return QAccessible::Client;
}

// Reads the role, value and check state live from the widget's properties,
// so that the interface, once made and cached by Qt, never goes stale.
class TPaintedAccessible : public QAccessibleWidget {
 public:
  explicit TPaintedAccessible(QWidget* pWidget) : QAccessibleWidget(pWidget) {}

  QAccessible::Role role() const override {
    const QVariant role = widget()->property(kRole);
    return role.isValid() ? qroleFrom(static_cast<TAccessibleRole>(role.toInt())) : QAccessible::Client;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->property(kValue).toString();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const QVariant checked = widget()->property(kChecked);
    if (checked.isValid()) {
      state.checkable = true;
      state.checked = checked.toBool();
    }
    return state;
  }
};

QAccessibleInterface* pPaintedFactory(const QString&, QObject* pObject) {
  auto* pWidget = qobject_cast<QWidget*>(pObject);
  if (pWidget == nullptr || !pWidget->property(kPainted).toBool()) return nullptr;
  return new TPaintedAccessible(pWidget);
}

QWidget* pWidgetOfControl(const TControl* pControl) {
  return pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr;
}

QAccessibleInterface* pInterfaceOf(const TControl* pControl) {
  QWidget* pWidget = pWidgetOfControl(pControl);
  return pWidget != nullptr ? QAccessible::queryAccessibleInterface(pWidget) : nullptr;
}

String strText(const TControl* pControl, QAccessible::Text t) {
  QAccessibleInterface* pInterface = pInterfaceOf(pControl);
  return pInterface != nullptr ? strFromQString(pInterface->text(t)) : String();
}

// Tells listening assistive technology that a reported text changed.
void vNotify(QWidget* pWidget, QAccessible::Event event) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent notice(pWidget, event);
  QAccessible::updateAccessibility(&notice);
}

}  // namespace

void vMarkPaintedForAccessibility(QWidget* pWidget) {
  static const bool bInstalled = [] {
    QAccessible::installFactory(pPaintedFactory);
    return true;
  }();
  (void)bInstalled;
  pWidget->setProperty(kPainted, true);
}

void vSetAccessibleRole(TControl* pControl, TAccessibleRole role) {
  if (QWidget* pWidget = pWidgetOfControl(pControl)) pWidget->setProperty(kRole, static_cast<int>(role));
}

void vSetAccessibleText(TControl* pControl, const String& name, const String& value,
                        const String& description) {
  QWidget* pWidget = pWidgetOfControl(pControl);
  if (pWidget == nullptr) return;
  const QString qvalue = qsFromString(value);
  const bool bValueChanged = pWidget->property(kValue).toString() != qvalue;
  pWidget->setAccessibleName(qsFromString(name));
  pWidget->setAccessibleDescription(qsFromString(description));
  pWidget->setProperty(kValue, qvalue);
  if (bValueChanged) vNotify(pWidget, QAccessible::ValueChanged);
}

void vSetAccessibleChecked(TControl* pControl, bool checked) {
  QWidget* pWidget = pWidgetOfControl(pControl);
  if (pWidget == nullptr) return;
  const QVariant before = pWidget->property(kChecked);
  pWidget->setProperty(kChecked, checked);
  if (!before.isValid() || before.toBool() != checked) {
    if (QAccessible::isActive()) {
      QAccessible::State changed;
      changed.checked = true;
      QAccessibleStateChangeEvent notice(pWidget, changed);
      QAccessible::updateAccessibility(&notice);
    }
  }
}

String strAccessibleName(const TControl* pControl) { return strText(pControl, QAccessible::Name); }
String strAccessibleValue(const TControl* pControl) { return strText(pControl, QAccessible::Value); }
String strAccessibleDescription(const TControl* pControl) {
  return strText(pControl, QAccessible::Description);
}

bool bAccessibleChecked(const TControl* pControl) {
  QAccessibleInterface* pInterface = pInterfaceOf(pControl);
  if (pInterface == nullptr) return false;
  const QAccessible::State state = pInterface->state();
  return state.checkable && state.checked;
}
