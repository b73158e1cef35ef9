// What a slider reports to assistive technology.
#include <QAbstractSlider>
#include <algorithm>
#include <cmath>

#include "platform/AccessibleInterfaces.h"
#include "platform/QtHost.h"

namespace {

// What a slider's owner said it reports; a child object of the slider.
class TSliderValues : public QObject {
 public:
  // The class has no Q_OBJECT, so findChild matches it as a plain QObject; this name is what tells
  // it from the slider's other children.
  static constexpr const char* kName = "accessibleSliderValues";
  explicit TSliderValues(QObject* pSlider) : QObject(pSlider) { setObjectName(kName); }
  // May be empty: the position itself is then the value, and the unit still applies.
  std::function<double(int)> dValueAt;
  QString qsUnit;
};

// A slider: its position, or the values its owner reports for it.
class TSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TSliderAccessible(QAbstractSlider* pSlider) : QAccessibleWidget(pSlider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  // Ten significant digits hide rounding noise: a reported 0.30000000000000004 with the unit "mm"
  // reads "0.3 mm".
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    const TSliderValues* pValues = pValuesOf();
    if (pValues == nullptr) return QString::number(pSlider()->value());
    const QString qsValue = QString::number(dValueAt(pSlider()->value()), 'g', 10);
    return pValues->qsUnit.isEmpty() ? qsValue : qsValue + QLatin1Char(' ') + pValues->qsUnit;
  }

  QVariant currentValue() const override { return dValueAt(pSlider()->value()); }
  // The reported value may fall as the position rises, so both ends are compared: with 100 minus
  // the position over 0 to 100, the ends give 100 and 0, and the maximum is 100.
  QVariant maximumValue() const override {
    return std::max(dValueAt(pSlider()->minimum()), dValueAt(pSlider()->maximum()));
  }
  QVariant minimumValue() const override {
    return std::min(dValueAt(pSlider()->minimum()), dValueAt(pSlider()->maximum()));
  }
  // A step of the position need not change a reported value by a fixed amount, so no step is given
  // once an owner has set values.
  QVariant minimumStepSize() const override {
    return pValuesOf() != nullptr ? QVariant() : QVariant(pSlider()->singleStep());
  }
  // Tries all positions, as there is no inverse of dValueAt. With half the position as value, 1.2
  // is 0.2 from position 2 and 0.3 from position 3, so 2 wins. On a tie the current position
  // stays, else the lowest is taken.
  void setCurrentValue(const QVariant& value) override {
    const double dWanted = value.toDouble();
    int iNearest = pSlider()->value();
    for (int iPosition = pSlider()->minimum(); iPosition <= pSlider()->maximum(); ++iPosition) {
      if (std::abs(dValueAt(iPosition) - dWanted) < std::abs(dValueAt(iNearest) - dWanted)) iNearest = iPosition;
    }
    pSlider()->setValue(iNearest);
  }

 private:
  QAbstractSlider* pSlider() const { return static_cast<QAbstractSlider*>(widget()); }
  // Looked up at each call, so values set after this interface was made are still found; null
  // while the owner has set none.
  const TSliderValues* pValuesOf() const {
    return widget()->findChild<TSliderValues*>(TSliderValues::kName, Qt::FindDirectChildrenOnly);
  }
  double dValueAt(int iPosition) const {
    const TSliderValues* pValues = pValuesOf();
    return pValues != nullptr && pValues->dValueAt ? pValues->dValueAt(iPosition) : iPosition;
  }
};

}  // namespace

QAccessibleInterface* pNewSliderAccessible(QAbstractSlider* pSlider) { return new TSliderAccessible(pSlider); }

void vSetAccessibleSliderValues(TControl* pControl, std::function<double(int iPosition)> dValueAt,
                                const String& strUnit) {
  auto* pSlider = pControl != nullptr ? pWidgetOf<QAbstractSlider>(pControl) : nullptr;
  if (pSlider == nullptr) return;
  // A repeated call reuses the child and replaces both function and unit. The slider, as its
  // parent, deletes it.
  auto* pValues = pSlider->findChild<TSliderValues*>(TSliderValues::kName, Qt::FindDirectChildrenOnly);
  if (pValues == nullptr) pValues = new TSliderValues(pSlider);
  pValues->dValueAt = std::move(dValueAt);
  pValues->qsUnit = qsFromString(strUnit);
}
