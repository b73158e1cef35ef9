// A combo box as assistive technology reads it: named by its label, its
// choice its value.
#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

#include "platform/AccessibleInterfaces.h"

namespace {

void vSelectChoice(QComboBox* pCombo) {
  QItemSelectionModel* pSelection = pCombo->view()->selectionModel();
  if (pSelection == nullptr) return;
  const QModelIndex choice =
      pCombo->model()->index(pCombo->currentIndex(), pCombo->modelColumn(), pCombo->rootModelIndex());
  if (choice.isValid()) {
    pSelection->select(choice, QItemSelectionModel::ClearAndSelect);
  } else {
    pSelection->clearSelection();
  }
}

// Qt's own names a combo box by its choice on this system (expecting
// clients to find the label by a relation), so "Event trigger type" would
// become "Time" once chosen. This one keeps the name it was given (by its
// label, see the kit's naming rule) and reports the choice as its value.
// Its children are Qt's: the list, then the text field of an editable one.
// The bus (AT-SPI) carries no value text, so a client there hears the
// choice as the selected item of the list: the list's selection follows the
// choice the operator makes, and one the program set (which tells no one) as
// a client reaches the list.
class TComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit TComboBoxAccessible(QComboBox* pCombo) : QAccessibleWidget(pCombo, QAccessible::ComboBox) {
    vSelectChoice(pCombo);
    QObject::connect(pCombo, &QComboBox::currentIndexChanged, pCombo, [pCombo] { vSelectChoice(pCombo); });
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return qsChoice();
    QString qsText = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && qsText.isEmpty()) qsText = qsChoice();
    return qsText;
  }

  int childCount() const override { return pCombo()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) {
      vSelectChoice(pCombo());
      return QAccessible::queryAccessibleInterface(pCombo()->view());
    }
    if (index == 1 && pCombo()->isEditable()) return QAccessible::queryAccessibleInterface(pCombo()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override {
    if (pChild == nullptr) return -1;
    if (pChild->object() == pCombo()->view()) return 0;
    if (pCombo()->isEditable() && pChild->object() == pCombo()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const bool bInField = pCombo()->isEditable() &&
                          pCombo()->lineEdit()->rect().contains(pCombo()->lineEdit()->mapFromGlobal(QPoint(x, y)));
    return bInField ? child(1) : nullptr;
  }
  // An editable combo box passes its focus to its text field.
  QAccessibleInterface* focusChild() const override { return pCombo()->isEditable() ? child(1) : nullptr; }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& name) override {
    if (name != showMenuAction() && name != pressAction()) return;
    if (pCombo()->view()->isVisible()) {
      pCombo()->hidePopup();
    } else {
      pCombo()->showPopup();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* pCombo() const { return static_cast<QComboBox*>(widget()); }
  QString qsChoice() const { return pCombo()->isEditable() ? pCombo()->lineEdit()->text() : pCombo()->currentText(); }
};

}  // namespace

QAccessibleInterface* pNewComboBoxAccessible(QComboBox* pCombo) { return new TComboBoxAccessible(pCombo); }
