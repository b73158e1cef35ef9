#include "platform/AccessiblePainted.h"

namespace {

QAccessible::Role qroleFrom(TAccessibleRole role) {
  switch (role) {
    case arStaticText: return QAccessible::StaticText;
    case arIndicator:
    case arSwitch: return QAccessible::CheckBox;
    case arProgressBar: return QAccessible::ProgressBar;
    case arGraphic: return QAccessible::Graphic;
    case arTable: return QAccessible::Table;
    case arClient: break;
  }
  return QAccessible::Client;
}

// Where a part shows, in its control's pixels.
QRect qrectOf(const TAccessiblePart& part) {
  return QRect(part.rect.left, part.rect.top, part.rect.right - part.rect.left, part.rect.bottom - part.rect.top);
}

}  // namespace

QAccessible::Role TPaintedAccessible::role() const {
  return bActs() && facts().role != arSwitch ? QAccessible::Button : qroleFrom(facts().role);
}

QAccessibleInterface* TPaintedAccessible::childAt(int x, int y) const {
  if (QAccessibleInterface* pWidgetChild = QAccessibleWidget::childAt(x, y)) return pWidgetChild;
  const std::vector<TAccessiblePart> all = parts();
  const QPoint inWidget = widget()->mapFromGlobal(QPoint(x, y));
  // The last part drawn is on top.
  for (int iPart = static_cast<int>(all.size()); iPart-- > 0;) {
    if (qrectOf(all[static_cast<std::size_t>(iPart)]).contains(inWidget)) return pPartInterface(iPart);
  }
  return nullptr;
}

TPartAccessible::TPartAccessible(TPaintedAccessible* pOwner, int iIndex) : m_pOwner(pOwner), m_iIndex(iIndex) {}

bool TPartAccessible::isValid() const { return m_pOwner->part(m_iIndex).has_value(); }
QAccessibleInterface* TPartAccessible::parent() const { return m_pOwner; }

QString TPartAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Name && t != QAccessible::Value) return QString();
  const std::optional<TAccessiblePart> part = m_pOwner->part(m_iIndex);
  if (!part) return QString();
  return qsFromString(t == QAccessible::Name ? part->name : part->value);
}

QRect TPartAccessible::rect() const {
  const std::optional<TAccessiblePart> part = m_pOwner->part(m_iIndex);
  const QRect inOwner = part ? qrectOf(*part) : QRect();
  if (inOwner.isEmpty()) return QRect();
  return QRect(m_pOwner->pPaintedWidget()->mapToGlobal(inOwner.topLeft()), inOwner.size());
}

QAccessible::State TPartAccessible::state() const {
  const std::optional<TAccessiblePart> part = m_pOwner->part(m_iIndex);
  QAccessible::State state;
  state.invalid = !part;
  state.invisible = part && !m_pOwner->pPaintedWidget()->rect().intersects(qrectOf(*part));
  state.selectable = part.has_value();
  state.selected = part && part->bSelected;
  return state;
}

void TPartAccessible::doAction(const QString& name) {
  if (name != pressAction()) return;
  if (const std::optional<TAccessiblePart> part = m_pOwner->part(m_iIndex)) {
    vSendLeftClick(m_pOwner->pPaintedWidget(), QRectF(qrectOf(*part)).center());
  }
}
