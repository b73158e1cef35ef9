#include "platform/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "platform/AccessibilityInternal.h"
#include "platform/QtHost.h"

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

TPaintedWidget* pPaintedOf(const TControl* pControl) {
  return pControl != nullptr ? dynamic_cast<TPaintedWidget*>(pWidgetOf<QWidget>(pControl)) : nullptr;
}

void vSendEvent(QAccessibleEvent& event) {
  if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
}

void vNotify(QWidget* pWidget, QAccessible::Event kind) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(pWidget, kind);
  QAccessible::updateAccessibility(&event);
}

// A field that Qt would name after nothing or after its group box.
bool bTakesLabelName(const QWidget* pWidget) {
  const QWidget* pParent = pWidget->parentWidget();
  if (pParent == nullptr || qobject_cast<const QAbstractSpinBox*>(pParent) != nullptr ||
      qobject_cast<const QComboBox*>(pParent) != nullptr || qobject_cast<const QScrollBar*>(pWidget) != nullptr) {
    return false;
  }
  return qobject_cast<const QLineEdit*>(pWidget) != nullptr || qobject_cast<const QAbstractSpinBox*>(pWidget) != nullptr ||
         qobject_cast<const QComboBox*>(pWidget) != nullptr || qobject_cast<const QAbstractItemView*>(pWidget) != nullptr ||
         qobject_cast<const QTextEdit*>(pWidget) != nullptr || qobject_cast<const QPlainTextEdit*>(pWidget) != nullptr ||
         qobject_cast<const QAbstractSlider*>(pWidget) != nullptr;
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

// The caption of the label placed before the field: to its left on the same
// line, else just above it; "" when there is none.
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

// The caption of the label right after a lamp on its line, as a check box
// has its caption: a legend's text, a port's name; "" when there is none.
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

// The name a control without a caption of its own takes from where it
// sits: the label before it, else the label before the panel or group that
// holds it, else that group's title, else its window's caption.
QString qsNameFromPlace(const QWidget* pControl) {
  const QWidget* pParent = pControl->parentWidget();
  QString qsName = pParent != nullptr ? qsLabelBefore(pControl) : QString();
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
  const auto* pCombo = qobject_cast<const QComboBox*>(pWidget->parentWidget());
  if (pCombo != nullptr && qobject_cast<const QLineEdit*>(pWidget) != nullptr) {
    // The text field of a combo box goes by the combo box's name.
    return pCombo->accessibleName().isEmpty() ? qsNameFromPlace(pCombo) : pCombo->accessibleName();
  }
  return bTakesLabelName(pWidget) ? qsNameFromPlace(pWidget) : QString();
}

// Names a field by its place, unless it was named otherwise.
void vNameByPlace(QWidget* pWidget) {
  if (!pWidget->accessibleName().isEmpty() && !pWidget->property(kNamedByPlace).toBool()) return;
  const QString qsName = qsFieldNameFromPlace(pWidget);
  if (qsName.isEmpty()) return;
  pWidget->setProperty(kNamedByPlace, true);
  if (qsName != pWidget->accessibleName()) pWidget->setAccessibleName(qsName);
}

// A label's new caption renames the fields named after it: those beside it
// and those in the panels beside it. Fields not yet named wait for their
// window's show.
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

// The interface kept for key in ids, registered by make on first use: a
// client holds it by its id while the thing it stands for lasts.
template <class TKey, class TMake>
QAccessibleInterface* pKeptInterface(std::map<TKey, QAccessible::Id>& ids, const TKey& key, TMake make) {
  QAccessible::Id& id = ids[key];
  if (id == 0) id = QAccessible::registerAccessibleInterface(make());
  return QAccessible::accessibleInterface(id);
}

// Something a painted control draws, with no widget and no children of its
// own: a part of it or a cell of a grid.
class TDrawnAccessible : public QAccessibleInterface {
 public:
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
};

// Where a part shows, in its control's pixels.
QRect qrectOf(const TAccessiblePart& part) {
  return QRect(part.rect.left, part.rect.top, part.rect.right - part.rect.left, part.rect.bottom - part.rect.top);
}

class TPaintedAccessible;

// A part a painted control reports (an icon of a diagram), read live.
class TPartAccessible : public TDrawnAccessible, public QAccessibleActionInterface {
 public:
  TPartAccessible(TPaintedAccessible* pOwner, int iIndex);

  int iIndex() const { return m_iIndex; }
  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Graphic; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  TPaintedAccessible* m_pOwner;
  int m_iIndex;
};

// A painted control: reads what its control reported, live, so that the
// interface Qt makes once and caches never goes stale.
class TPaintedAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TPaintedAccessible(TPaintedWidget* pWidget) : QAccessibleWidget(pWidget) {}

  const TAccessibleFacts& facts() const { return static_cast<TPaintedWidget*>(widget())->accessible; }

  bool bActs() const { return facts().bActs && facts().bActs(); }
  bool bLamp() const { return facts().role == arIndicator || facts().role == arSwitch; }
  QAccessible::Role role() const override {
    return bActs() && facts().role != arSwitch ? QAccessible::Button : qroleFrom(facts().role);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && bLamp() && widget()->parentWidget() != nullptr) {
      if (QString qsName = qsLabelAfter(widget()); !qsName.isEmpty()) return qsName;
    }
    if (t == QAccessible::Name && !facts().qsName.isEmpty()) return facts().qsName;
    if (t == QAccessible::Name && !widget()->accessibleName().isEmpty()) return widget()->accessibleName();
    // A lamp, bar, picture or grid without a caption of its own is named
    // by its place; a label's name is its caption alone.
    if (t == QAccessible::Name && facts().role != arStaticText && facts().role != arClient) {
      return qsNameFromPlace(widget());
    }
    if (t == QAccessible::Value) return facts().qsValue;
    if (t == QAccessible::Description && !facts().qsDescription.isEmpty()) return facts().qsDescription;
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = facts().bCheckable;
    state.checked = facts().bCheckable && facts().bChecked;
    // A lamp that only shows a state cannot be checked by the operator.
    state.readOnly = bLamp() && !bActs();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface && facts().role == arProgressBar) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (bActs()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name != pressAction() || !bActs()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    vSendLeftClick(widget(), QRectF(widget()->rect()).center());
  }

  // The widget's children, then the parts it reports.
  int childCount() const override { return QAccessibleWidget::childCount() + iPartCount(); }
  QAccessibleInterface* child(int index) const override {
    const int iWidgets = QAccessibleWidget::childCount();
    if (index < iWidgets) return QAccessibleWidget::child(index);
    const int iPart = index - iWidgets;
    return iPart < iPartCount() ? pPartInterface(iPart) : nullptr;
  }
  // The parts are asked for once, however many there are.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (QAccessibleInterface* pWidgetChild = QAccessibleWidget::childAt(x, y)) return pWidgetChild;
    const std::vector<TAccessiblePart> all = parts();
    const QPoint inWidget = widget()->mapFromGlobal(QPoint(x, y));
    // The last part drawn is on top.
    for (int iPart = static_cast<int>(all.size()); iPart-- > 0;) {
      if (qrectOf(all[static_cast<std::size_t>(iPart)]).contains(inWidget)) return pPartInterface(iPart);
    }
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override {
    if (const auto* pPart = dynamic_cast<const TPartAccessible*>(pChild)) {
      return QAccessibleWidget::childCount() + pPart->iIndex();
    }
    return QAccessibleWidget::indexOfChild(pChild);
  }
  ~TPaintedAccessible() override {
    for (const auto& [index, id] : m_Parts) QAccessible::deleteAccessibleInterface(id);
  }

  std::vector<TAccessiblePart> parts() const {
    return facts().parts ? facts().parts() : std::vector<TAccessiblePart>();
  }
  int iPartCount() const { return static_cast<int>(parts().size()); }
  // The part at the index as the control reports it now; none when the
  // control is gone or shows fewer parts.
  std::optional<TAccessiblePart> part(int iIndex) const {
    if (!isValid()) return std::nullopt;
    std::vector<TAccessiblePart> all = parts();
    if (iIndex >= static_cast<int>(all.size())) return std::nullopt;
    return std::move(all[static_cast<std::size_t>(iIndex)]);
  }
  QWidget* pPaintedWidget() const { return widget(); }

  QAccessibleInterface* pPartInterface(int iPart) const {
    return pKeptInterface(m_Parts, iPart,
                          [&] { return new TPartAccessible(const_cast<TPaintedAccessible*>(this), iPart); });
  }

  QVariant currentValue() const override { return facts().qsValue.toDouble(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return facts().iMaximum; }
  QVariant minimumValue() const override { return facts().iMinimum; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  mutable std::map<int, QAccessible::Id> m_Parts;
};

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

class TGridAccessible;

// One cell of a painted grid; a fixed row's cells are column headers.
class TGridCellAccessible : public TDrawnAccessible, public QAccessibleTableCellInterface {
 public:
  TGridCellAccessible(TGridAccessible* pGrid, int iColumn, int iRow);

  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  bool isSelected() const override;
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return m_iColumn; }
  int rowIndex() const override { return m_iRow; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

 private:
  const TAccessibleTable* pTable() const;
  TGridAccessible* m_pGrid;
  int m_iColumn;
  int m_iRow;
};

// A painted grid as a table: its cells are its children, row by row.
class TGridAccessible : public TPaintedAccessible, public QAccessibleTableInterface {
 public:
  explicit TGridAccessible(TPaintedWidget* pWidget) : TPaintedAccessible(pWidget) {}
  ~TGridAccessible() override { vForgetCells(); }

  TAccessibleTable* pTable() const { return facts().pTable.get(); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return TPaintedAccessible::interface_cast(type);
  }
  // Its cells row by row, then the controls placed over it (the editors
  // of a row being entered).
  int iCellCount() const { return rowCount() * columnCount(); }
  int childCount() const override { return iCellCount() + QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int index) const override {
    const int iColumns = columnCount();
    if (index >= iCellCount()) return QAccessibleWidget::child(index - iCellCount());
    if (index < 0 || iColumns == 0) return nullptr;
    return cellAt(index / iColumns, index % iColumns);
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override {
    if (const auto* pCell = dynamic_cast<const TGridCellAccessible*>(pChild)) {
      return pCell->rowIndex() * columnCount() + pCell->columnIndex();
    }
    const int iWidget = QAccessibleWidget::indexOfChild(pChild);
    return iWidget >= 0 ? iCellCount() + iWidget : -1;
  }
  // Only the cell found gets an object: a log holds thousands.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (pTable() == nullptr) return nullptr;
    const QPoint inWidget = widget()->mapFromGlobal(QPoint(x, y));
    for (int iRow = 0; iRow < rowCount(); ++iRow) {
      for (int iColumn = 0; iColumn < columnCount(); ++iColumn) {
        if (pTable()->rectCell(iColumn, iRow).contains(inWidget)) return cellAt(iRow, iColumn);
      }
    }
    return nullptr;
  }

  QAccessibleInterface* cellAt(int iRow, int iColumn) const override {
    if (iRow < 0 || iRow >= rowCount() || iColumn < 0 || iColumn >= columnCount()) return nullptr;
    return pKeptInterface(m_Cells, {iRow, iColumn},
                          [&] { return new TGridCellAccessible(const_cast<TGridAccessible*>(this), iColumn, iRow); });
  }
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QString columnDescription(int iColumn) const override {
    return pTable()->iFixedRows() > 0 ? pTable()->qsCellText(iColumn, 0) : QString();
  }
  QString rowDescription(int) const override { return QString(); }
  int columnCount() const override { return pTable() != nullptr ? pTable()->iColumnCount() : 0; }
  int rowCount() const override { return pTable() != nullptr ? pTable()->iRowCount() : 0; }
  int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    const int iRow = pTable() != nullptr ? pTable()->iSelectedRow() : -1;
    for (int iColumn = 0; iRow >= 0 && iColumn < columnCount(); ++iColumn) {
      if (pTable()->bCellSelected(iColumn, iRow)) cells.append(cellAt(iRow, iColumn));
    }
    return cells;
  }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    if (pTable() == nullptr || pTable()->iSelectedRow() < 0) return {};
    return {pTable()->iSelectedRow()};
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int iRow) const override { return iRow >= 0 && selectedRows().contains(iRow); }
  bool selectRow(int iRow) override { return pTable() != nullptr && pTable()->bSelectRow(iRow); }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  // Cells read their text by place, live: a cell that is still there keeps
  // its object, so that a reader keeps its place while rows come and go.
  void modelChange(QAccessibleTableModelChangeEvent*) override { vForgetCellsOutside(rowCount(), columnCount()); }

 private:
  void vForgetCells() { vForgetCellsOutside(0, 0); }
  void vForgetCellsOutside(int iRows, int iColumns) {
    std::erase_if(m_Cells, [iRows, iColumns](const auto& cell) {
      const auto& [place, id] = cell;
      if (place.first < iRows && place.second < iColumns) return false;
      QAccessible::deleteAccessibleInterface(id);
      return true;
    });
  }
  mutable std::map<std::pair<int, int>, QAccessible::Id> m_Cells;
};

TGridCellAccessible::TGridCellAccessible(TGridAccessible* pGrid, int iColumn, int iRow)
    : m_pGrid(pGrid), m_iColumn(iColumn), m_iRow(iRow) {}

const TAccessibleTable* TGridCellAccessible::pTable() const { return m_pGrid->pTable(); }

bool TGridCellAccessible::isValid() const {
  return m_pGrid->isValid() && pTable() != nullptr && m_iRow < pTable()->iRowCount() &&
         m_iColumn < pTable()->iColumnCount();
}

QAccessibleInterface* TGridCellAccessible::parent() const { return m_pGrid; }
QAccessibleInterface* TGridCellAccessible::table() const { return m_pGrid; }

QString TGridCellAccessible::text(QAccessible::Text t) const {
  if ((t != QAccessible::Name && t != QAccessible::Value) || !isValid()) return QString();
  return pTable()->qsCellText(m_iColumn, m_iRow);
}

QRect TGridCellAccessible::rect() const {
  if (!isValid()) return QRect();
  const QRect cell = pTable()->rectCell(m_iColumn, m_iRow);
  if (cell.isEmpty()) return QRect();
  return QRect(static_cast<QWidget*>(m_pGrid->object())->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role TGridCellAccessible::role() const {
  return isValid() && m_iRow < pTable()->iFixedRows() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State TGridCellAccessible::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.selectable = m_iRow >= pTable()->iFixedRows();
  state.selected = isSelected();
  state.invisible = pTable()->rectCell(m_iColumn, m_iRow).isEmpty();
  return state;
}

bool TGridCellAccessible::isSelected() const { return isValid() && pTable()->bCellSelected(m_iColumn, m_iRow); }

QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const {
  QList<QAccessibleInterface*> headers;
  for (int iRow = 0; isValid() && iRow < pTable()->iFixedRows(); ++iRow) {
    headers.append(m_pGrid->cellAt(iRow, m_iColumn));
  }
  return headers;
}

// Marks a widget that groups controls.
constexpr const char* kGroupsControls = "groupsControls";

// The first name below a node, depth first; "" when none.
QString qsFirstName(const QAccessibleInterface* pNode) {
  for (int i = 0; i < pNode->childCount(); ++i) {
    const QAccessibleInterface* pChild = pNode->child(i);
    if (pChild == nullptr) continue;
    QString qsName = pChild->text(QAccessible::Name);
    if (qsName.isEmpty()) qsName = qsFirstName(pChild);
    if (!qsName.isEmpty()) return qsName;
  }
  return QString();
}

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
  QString text(QAccessible::Text t) const override {
    QString qsText = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && qsText.isEmpty() && widget()->isWindow()) qsText = qsFirstName(this);
    return qsText;
  }
  QAccessible::Role role() const override {
    const QWidget* pContainer = widget();
    if (pContainer->isWindow()) {
      return pContainer->windowType() == Qt::Dialog || pContainer->isModal() ? QAccessible::Dialog
                                                                              : QAccessible::Window;
    }
    return pContainer->property(kGroupsControls).toBool() ? QAccessible::Grouping : QAccessible::Client;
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

// A kit widget that acts when clicked: a button while it acts, named by
// the label before it (its caption, then, is its value).
class TPressableAccessible : public TContainerAccessible {
 public:
  TPressableAccessible(QWidget* pWidget, TPressable* pPressable)
      : TContainerAccessible(pWidget), m_pPressable(pPressable) {}

  QAccessible::Role role() const override {
    return m_pPressable->bActs() ? QAccessible::Button : TContainerAccessible::role();
  }
  QString text(QAccessible::Text t) const override {
    if ((t == QAccessible::Name || t == QAccessible::Value) && m_pPressable->bActs()) {
      const QString qsLabel = qsLabelBefore(widget());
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
      m_pPressable->vPress();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  TPressable* m_pPressable;
};

class TTabBarAccessible;

// One tab of a page control's tab row. A hidden tab (a page the unit lacks)
// is neither shown, nor enabled, nor pressable; the current one is selected.
class TTabAccessible : public TDrawnAccessible, public QAccessibleActionInterface {
 public:
  TTabAccessible(TTabBarAccessible* pBar, int iIndex) : m_pBar(pBar), m_iIndex(iIndex) {}

  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return QString();
    QString qsText = pTabs()->tabText(m_iIndex);
    return qsText.remove(QLatin1Char('&'));
  }
  QRect rect() const override {
    if (!bOffered()) return QRect();
    const QRect tab = pTabs()->tabRect(m_iIndex);
    return QRect(pTabs()->mapToGlobal(tab.topLeft()), tab.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const bool bShown = pTabs()->isVisible() && pTabs()->isTabVisible(m_iIndex);
    state.invisible = !bShown;
    state.disabled = !bOffered();
    state.selectable = bOffered();
    state.selected = bShown && pTabs()->currentIndex() == m_iIndex;
    state.focusable = bOffered();
    state.focused = state.selected && pTabs()->hasFocus();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override {
    return bOffered() ? QStringList{pressAction()} : QStringList();
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && bOffered()) pTabs()->setCurrentIndex(m_iIndex);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QTabBar* pTabs() const;
  // Shown and enabled: a tab the operator can choose.
  bool bOffered() const {
    return isValid() && pTabs()->isTabVisible(m_iIndex) && pTabs()->isTabEnabled(m_iIndex) && pTabs()->isEnabled();
  }

  TTabBarAccessible* m_pBar;
  int m_iIndex;
};

// A page control's tab row: its tabs (each pressable by itself, so the
// scroll arrows, which show only when the tabs overflow, are left out).
class TTabBarAccessible : public QAccessibleWidget {
 public:
  explicit TTabBarAccessible(QTabBar* pTabs) : QAccessibleWidget(pTabs, QAccessible::PageTabList) {}
  ~TTabBarAccessible() override {
    for (const auto& [index, id] : m_Tabs) QAccessible::deleteAccessibleInterface(id);
  }

  QTabBar* pTabs() const { return static_cast<QTabBar*>(widget()); }

  int childCount() const override { return pTabs()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= pTabs()->count()) return nullptr;
    return pKeptInterface(m_Tabs, index,
                          [&] { return new TTabAccessible(const_cast<TTabBarAccessible*>(this), index); });
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override {
    for (const auto& [index, id] : m_Tabs) {
      if (QAccessible::accessibleInterface(id) == pChild) return index;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const int iTab = pTabs()->tabAt(pTabs()->mapFromGlobal(QPoint(x, y)));
    return iTab >= 0 && pTabs()->isTabVisible(iTab) ? child(iTab) : nullptr;
  }

 private:
  mutable std::map<int, QAccessible::Id> m_Tabs;
};

bool TTabAccessible::isValid() const { return m_pBar->isValid() && m_iIndex < pTabs()->count(); }
QAccessibleInterface* TTabAccessible::parent() const { return m_pBar; }
QTabBar* TTabAccessible::pTabs() const { return m_pBar->pTabs(); }

// What a slider's owner said it reports; a child object of the slider.
class TSliderValues : public QObject {
 public:
  static constexpr const char* kName = "accessibleSliderValues";
  explicit TSliderValues(QObject* pSlider) : QObject(pSlider) { setObjectName(kName); }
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
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    const TSliderValues* pValues = pValuesOf();
    if (pValues == nullptr) return QString::number(pSlider()->value());
    const QString qsValue = QString::number(dValueAt(pSlider()->value()), 'g', 10);
    return pValues->qsUnit.isEmpty() ? qsValue : qsValue + QLatin1Char(' ') + pValues->qsUnit;
  }

  QVariant currentValue() const override { return dValueAt(pSlider()->value()); }
  QVariant maximumValue() const override {
    return std::max(dValueAt(pSlider()->minimum()), dValueAt(pSlider()->maximum()));
  }
  QVariant minimumValue() const override {
    return std::min(dValueAt(pSlider()->minimum()), dValueAt(pSlider()->maximum()));
  }
  QVariant minimumStepSize() const override {
    return pValuesOf() != nullptr ? QVariant() : QVariant(pSlider()->singleStep());
  }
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
  const TSliderValues* pValuesOf() const {
    return widget()->findChild<TSliderValues*>(TSliderValues::kName, Qt::FindDirectChildrenOnly);
  }
  double dValueAt(int iPosition) const {
    const TSliderValues* pValues = pValuesOf();
    return pValues != nullptr && pValues->dValueAt ? pValues->dValueAt(iPosition) : iPosition;
  }
};

QAccessibleInterface* pKitFactory(const QString&, QObject* pObject) {
  auto* pWidget = qobject_cast<QWidget*>(pObject);
  if (pWidget == nullptr) return nullptr;
  if (auto* pPainted = dynamic_cast<TPaintedWidget*>(pWidget)) {
    if (pPainted->accessible.role == arTable) return new TGridAccessible(pPainted);
    return new TPaintedAccessible(pPainted);
  }
  if (auto* pPressable = dynamic_cast<TPressable*>(pWidget)) return new TPressableAccessible(pWidget, pPressable);
  if (auto* pTabs = qobject_cast<QTabBar*>(pWidget)) return new TTabBarAccessible(pTabs);
  if (auto* pSlider = qobject_cast<QSlider*>(pWidget)) return new TSliderAccessible(pSlider);
  // Qt's own would show only a widget set into the sub-window, and the
  // form's window is placed in it instead.
  if (qobject_cast<QMdiSubWindow*>(pWidget) != nullptr) return new QAccessibleWidget(pWidget, QAccessible::Window);
  if (pWidget->metaObject() == &QWidget::staticMetaObject || pWidget->property(kGroupsControls).toBool()) {
    return new TContainerAccessible(pWidget);
  }
  return nullptr;
}

}  // namespace

void vInstallAccessibility() { QAccessible::installFactory(pKitFactory); }

void vSetAccessibleGrouping(QWidget* pWidget) { pWidget->setProperty(kGroupsControls, true); }

bool bIsPressKey(const QKeyEvent* pEvent) {
  const int iKey = pEvent->key();
  return (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
         (iKey == Qt::Key_Space || iKey == Qt::Key_Return || iKey == Qt::Key_Enter);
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
  // At the edge, so that a round lamp's corners show it.
  painter.drawRect(pWidget->rect().adjusted(0, 0, -1, -1));
  painter.restore();
}

void vNameFieldsByPlace(QWidget* pClient) {
  for (QWidget* pWidget : pClient->findChildren<QWidget*>()) vNameByPlace(pWidget);
}

void vSetAccessibleRole(TControl* pControl, TAccessibleRole role) {
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  pWidget->accessible.role = role;
  // A text is read, not operated: Tab and clicks pass it by.
  if (role == arStaticText) pWidget->setFocusPolicy(Qt::NoFocus);
}

void vSetAccessibleText(TControl* pControl, const String& name, const String& value,
                        const String& description) {
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  TAccessibleFacts& facts = pWidget->accessible;
  const QString qsName = qsFromString(name);
  const QString qsValue = qsFromString(value);
  const bool bNameChanged = facts.qsName != qsName;
  const bool bValueChanged = facts.qsValue != qsValue;
  facts.qsName = qsName;
  facts.qsValue = qsValue;
  facts.qsDescription = qsFromString(description);
  if (bNameChanged) vNotify(pWidget, QAccessible::NameChanged);
  if (bNameChanged && facts.role == arStaticText) vRenameFieldsNear(pWidget);
  if (bValueChanged && QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(pWidget, qsValue);
    vSendEvent(event);
  }
}

void vSetAccessibleName(TControl* pControl, const String& name) {
  if (QWidget* pWidget = pControl != nullptr ? pWidgetOf<QWidget>(pControl) : nullptr) {
    pWidget->setAccessibleName(qsFromString(name));
  }
}

void vSetAccessibleChecked(TControl* pControl, bool checked) {
  TPaintedWidget* pWidget = pPaintedOf(pControl);
  if (pWidget == nullptr) return;
  TAccessibleFacts& facts = pWidget->accessible;
  const bool bChanged = !facts.bCheckable || facts.bChecked != checked;
  facts.bCheckable = true;
  facts.bChecked = checked;
  if (!bChanged || !QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(pWidget, changed);
  vSendEvent(event);
}

void vSetAccessibleChosen(TControl* pButton, bool bChosen) {
  auto* pWidget = pButton != nullptr ? pWidgetOf<QAbstractButton>(pButton) : nullptr;
  if (pWidget == nullptr) return;
  // Qt's own interface reads a checkable button's check state; the kit's
  // push button draws no checked look, its owner shows the choice.
  const QSignalBlocker blocker(pWidget);
  pWidget->setCheckable(true);
  pWidget->setChecked(bChosen);
}

void vSetAccessibleRange(TControl* pControl, int iMinimum, int iMaximum) {
  if (TPaintedWidget* pWidget = pPaintedOf(pControl)) {
    pWidget->accessible.iMinimum = iMinimum;
    pWidget->accessible.iMaximum = iMaximum;
  }
}

void vSetAccessiblePress(TControl* pControl, std::function<bool()> bActs) {
  if (TPaintedWidget* pWidget = pPaintedOf(pControl)) pWidget->accessible.bActs = std::move(bActs);
}

void vSetAccessibleSliderValues(TControl* pControl, std::function<double(int iPosition)> dValueAt,
                                const String& strUnit) {
  auto* pSlider = pControl != nullptr ? pWidgetOf<QAbstractSlider>(pControl) : nullptr;
  if (pSlider == nullptr) return;
  auto* pValues = pSlider->findChild<TSliderValues*>(TSliderValues::kName, Qt::FindDirectChildrenOnly);
  if (pValues == nullptr) pValues = new TSliderValues(pSlider);
  pValues->dValueAt = std::move(dValueAt);
  pValues->qsUnit = qsFromString(strUnit);
}

void vSetAccessibleParts(TControl* pControl, std::function<std::vector<TAccessiblePart>()> parts) {
  if (TPaintedWidget* pWidget = pPaintedOf(pControl)) pWidget->accessible.parts = std::move(parts);
}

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
  event.setFirstRow(std::min(iOldRows, iNewRows));
  event.setLastRow(std::max(iOldRows, iNewRows) - 1);
  vSendEvent(event);
}

void vNotifyAccessibleSelection(TControl* pControl) {
  if (!QAccessible::isActive()) return;
  if (TPaintedWidget* pWidget = pPaintedOf(pControl)) vNotify(pWidget, QAccessible::Selection);
}

namespace {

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
  return state.checkable && state.checked;
}
