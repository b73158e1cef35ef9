// Kit widgets that act when clicked, used without the mouse as buttons are.
#include "platform/AccessibleContainer.h"

namespace {

// A kit widget that acts when clicked: a button while it acts, named by
// the label paired with it or else placed before it (its caption, then, is
// its value and, as a reader hears it, its description).
class TPressableAccessible : public TContainerAccessible {
 public:
  TPressableAccessible(QWidget* pWidget, TPressable* pPressable)
      : TContainerAccessible(pWidget), m_pPressable(pPressable) {}

  QAccessible::Role role() const override {
    return m_pPressable->bActs() ? QAccessible::Button : TContainerAccessible::role();
  }
  QString text(QAccessible::Text t) const override {
    const bool bLabelled = t == QAccessible::Name || t == QAccessible::Value || t == QAccessible::Description;
    if (bLabelled && m_pPressable->bActs()) {
      QString qsLabel = qsPairedLabelName(widget());
      if (qsLabel.isEmpty()) qsLabel = qsLabelBefore(widget());
      if (!qsLabel.isEmpty()) return t == QAccessible::Name ? qsLabel : widget()->accessibleName();
    }
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (m_pPressable->bActs()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && m_pPressable->bActs()) {
      vPressAfterCall(widget(), [pPressable = m_pPressable] {
        if (pPressable->bActs()) pPressable->vPress();
      });
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  TPressable* m_pPressable;
};

}  // namespace

QAccessibleInterface* pNewPressableAccessible(QWidget* pWidget, TPressable* pPressable) {
  return new TPressableAccessible(pWidget, pPressable);
}

void vPressAfterCall(QWidget* pWidget, std::function<void()> press) {
  QMetaObject::invokeMethod(pWidget, std::move(press), Qt::QueuedConnection);
}

bool bIsPressKey(const QKeyEvent* pEvent) {
  const int iKey = pEvent->key();
  return (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
         (iKey == Qt::Key_Space || iKey == Qt::Key_Return || iKey == Qt::Key_Enter);
}

bool bIsPageTurnKey(const QKeyEvent* pEvent) {
  const bool bTab = pEvent->key() == Qt::Key_Tab || pEvent->key() == Qt::Key_Backtab;
  return bTab && (pEvent->modifiers() & ~Qt::ShiftModifier) == Qt::ControlModifier;
}

void vSetTabStop(QWidget* pWidget, bool bTabStop) {
  if (bTabStop) {
    pWidget->setFocusPolicy(Qt::StrongFocus);
  } else if ((pWidget->focusPolicy() & Qt::TabFocus) != 0) {
    pWidget->setFocusPolicy(Qt::ClickFocus);
  }
}

void vDrawFocusFrame(QPainter& painter, const QWidget* pWidget) {
  if (!pWidget->hasFocus() || (pWidget->focusPolicy() & Qt::TabFocus) == 0) return;
  painter.save();
  painter.resetTransform();
  painter.setClipping(false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(pWidget->palette().color(QPalette::WindowText), 1, Qt::DotLine));
  // Inverting what lies beneath, it shows on a dark picture as on the
  // window's light face.
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  // At the edge, so that a round lamp's corners show it.
  painter.drawRect(pWidget->rect().adjusted(0, 0, -1, -1));
  painter.restore();
}
