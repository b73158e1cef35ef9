/*
 * Finds a name for a nameless window by searching the accessible tree below it.
 */
#include "platform/AccessibleContainer.h"

namespace {

// The first name below a node, depth first; "" when none.
QString qsFirstName(const QAccessibleInterface* pNode) {
  for (int i = 0; i < pNode->childCount(); ++i) {
    const QAccessibleInterface* pChild = pNode->child(i);
    if (pChild == nullptr) continue;
    QString qsName = pChild->text(QAccessible::Name);
    // A child's own name comes before any below it.
    if (qsName.isEmpty()) qsName = qsFirstName(pChild);
    if (!qsName.isEmpty()) return qsName;
  }
  return QString();
}

}  // namespace

QString TContainerAccessible::text(QAccessible::Text t) const {
  QString qsText = QAccessibleWidget::text(t);
  // A nameless panel stays so; a hidden window reports no children, so its name stays empty too.
  if (t == QAccessible::Name && qsText.isEmpty() && widget()->isWindow()) qsText = qsFirstName(this);
  return qsText;
}
