// A painted grid as assistive technology reads it: a table of cells.
#include <algorithm>

#include "platform/AccessiblePainted.h"

namespace {

class TGridAccessible;

// One cell of a painted grid; a header row's cells are column headers.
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
    return pKeptInterface(m_Cells, {iRow, iColumn}, [&] {
      if (m_iHeaderRows < 0) m_iHeaderRows = pTable()->iHeaderRows();
      m_Told[{iRow, iColumn}] = heardAt(iRow, iColumn);
      return new TGridCellAccessible(const_cast<TGridAccessible*>(this), iColumn, iRow);
    });
  }
  // The current cell, while the grid has the focus.
  QAccessibleInterface* focusChild() const override {
    if (pTable() == nullptr || !widget()->hasFocus()) return nullptr;
    return cellAt(pTable()->iCurrentRow(), pTable()->iCurrentColumn());
  }
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QString columnDescription(int iColumn) const override {
    return pTable()->iHeaderRows() > 0 ? pTable()->qsCellText(iColumn, 0) : QString();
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
  // Qt's bridge passes on no table model change: a reader hears rows added
  // as new cells that show, and rows going as the cells it holds going.
  void vTellRowsGoing(int iFirstRow) {
    for (const auto& [place, id] : m_Cells) {
      if (place.first < iFirstRow) continue;
      QAccessibleEvent event(QAccessible::accessibleInterface(id), QAccessible::ObjectDestroyed);
      QAccessible::updateAccessibility(&event);
    }
  }
  void modelChange(QAccessibleTableModelChangeEvent* pEvent) override {
    vTellChangedCells();
    vForgetCellsOutside(rowCount(), columnCount());
    if (pEvent->modelChangeType() != QAccessibleTableModelChangeEvent::RowsInserted || !widget()->isVisible()) return;
    for (int iRow = pEvent->firstRow(); iRow <= pEvent->lastRow(); ++iRow) {
      for (int iColumn = 0; iColumn < columnCount(); ++iColumn) {
        if (pTable()->rectCell(iColumn, iRow).isEmpty()) continue;
        QAccessibleEvent created(cellAt(iRow, iColumn), QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
      }
    }
  }

  // Tells of each cell a client holds whose text or row description is no
  // longer what it was told: a reader keeps up with a cell's own name.
  void vTellChangedCells() {
    vRenewRowsThatChangedRole();
    for (auto& [place, told] : m_Told) {
      const auto [iRow, iColumn] = place;
      if (iRow >= rowCount() || iColumn >= columnCount()) continue;  // gone, and told so
      const std::pair<QString, QString> heard = heardAt(iRow, iColumn);
      QAccessibleInterface* pCell = QAccessible::accessibleInterface(m_Cells.at(place));
      if (heard.first != told.first) {
        QAccessibleEvent event(pCell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
      }
      if (heard.second != told.second) {
        QAccessibleEvent event(pCell, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
      }
      told = heard;
    }
  }

 private:
  // A cell's name and description as a reader hears them.
  std::pair<QString, QString> heardAt(int iRow, int iColumn) const {
    return {pTable()->qsCellText(iColumn, iRow), pTable()->qsRowDescription(iRow)};
  }
  void vForgetCells() { vForgetCellsOutside(0, 0); }
  // A row that became a header row, or stopped being one, holds other cells
  // to a reader (the empty action list's note stands in its titles' row,
  // and a reader kept calling it a column header): its cells are told gone,
  // and made anew when asked for.
  void vRenewRowsThatChangedRole() {
    if (pTable() == nullptr) return;
    const int iHeaderRows = pTable()->iHeaderRows();
    if (m_iHeaderRows < 0) m_iHeaderRows = iHeaderRows;
    const int iFirst = std::min(iHeaderRows, m_iHeaderRows);
    const int iEnd = std::max(iHeaderRows, m_iHeaderRows);
    m_iHeaderRows = iHeaderRows;
    std::erase_if(m_Cells, [this, iFirst, iEnd](const auto& cell) {
      const auto& [place, id] = cell;
      if (place.first < iFirst || place.first >= iEnd) return false;
      QAccessibleEvent event(QAccessible::accessibleInterface(id), QAccessible::ObjectDestroyed);
      QAccessible::updateAccessibility(&event);
      m_Told.erase(place);
      QAccessible::deleteAccessibleInterface(id);
      return true;
    });
  }
  void vForgetCellsOutside(int iRows, int iColumns) {
    std::erase_if(m_Cells, [this, iRows, iColumns](const auto& cell) {
      const auto& [place, id] = cell;
      if (place.first < iRows && place.second < iColumns) return false;
      m_Told.erase(place);
      QAccessible::deleteAccessibleInterface(id);
      return true;
    });
  }
  mutable std::map<std::pair<int, int>, QAccessible::Id> m_Cells;
  // The header rows the kept cells were made for; -1 before the first cell.
  mutable int m_iHeaderRows = -1;
  // What each kept cell was last heard to say: its name, its description.
  mutable std::map<std::pair<int, int>, std::pair<QString, QString>> m_Told;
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
  if (!isValid()) return QString();
  if (t == QAccessible::Description) return pTable()->qsRowDescription(m_iRow);
  if (t != QAccessible::Name && t != QAccessible::Value) return QString();
  return pTable()->qsCellText(m_iColumn, m_iRow);
}

QRect TGridCellAccessible::rect() const {
  if (!isValid()) return QRect();
  const QRect cell = pTable()->rectCell(m_iColumn, m_iRow);
  if (cell.isEmpty()) return QRect();
  return QRect(static_cast<QWidget*>(m_pGrid->object())->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role TGridCellAccessible::role() const {
  return isValid() && m_iRow < pTable()->iHeaderRows() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State TGridCellAccessible::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.selectable = m_iRow >= pTable()->iHeaderRows();
  state.selected = isSelected();
  state.focusable = state.selectable;
  state.focused = m_pGrid->focusChild() == this;
  state.invisible = pTable()->rectCell(m_iColumn, m_iRow).isEmpty();
  return state;
}

bool TGridCellAccessible::isSelected() const { return isValid() && pTable()->bCellSelected(m_iColumn, m_iRow); }

QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const {
  QList<QAccessibleInterface*> headers;
  for (int iRow = 0; isValid() && iRow < pTable()->iHeaderRows(); ++iRow) {
    headers.append(m_pGrid->cellAt(iRow, m_iColumn));
  }
  return headers;
}

}  // namespace

QAccessibleInterface* pNewGridAccessible(TPaintedWidget* pWidget) { return new TGridAccessible(pWidget); }

void vTellChangedCells(QAccessibleInterface* pGrid) {
  if (auto* pCells = dynamic_cast<TGridAccessible*>(pGrid)) pCells->vTellChangedCells();
}

void vTellRowsGoing(QAccessibleInterface* pGrid, int iFirstRow) {
  if (auto* pCells = dynamic_cast<TGridAccessible*>(pGrid)) pCells->vTellRowsGoing(iFirstRow);
}
