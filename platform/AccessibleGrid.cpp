// A grid as assistive technology reads it: a table of cells, a painted
// grid's or a list view's.
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

#include "platform/AccessiblePainted.h"

namespace {

// A table of kept cells, as its cells read it and its control tells it.
class TCellTable {
 public:
  virtual TAccessibleTable* pTable() const = 0;
  virtual QAccessibleInterface* pTableInterface() = 0;
  virtual void vTellChangedCells() = 0;
  virtual void vTellRowsGoing(int iFirstRow) = 0;

 protected:
  ~TCellTable() = default;
};

// One cell of a grid; a header row's cells are column headers.
class TGridCellAccessible : public TDrawnAccessible, public QAccessibleTableCellInterface {
 public:
  TGridCellAccessible(TCellTable* pGrid, int iColumn, int iRow);

  // A cell of a row gone (a list view tells its rows once they have gone)
  // stays valid while its removal is told, and reads as empty.
  bool isValid() const override { return bGoing() || bThere(); }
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
  // Whether the cell is still in its table.
  bool bThere() const;
  TCellTable* m_pGrid;
  int m_iColumn;
  int m_iRow;
};

// A grid as a table over its widget's interface (TWidgetAccessible): its
// cells are its children, row by row.
template <class TWidgetAccessible>
class TTableAccessible : public TWidgetAccessible, public QAccessibleTableInterface, public TCellTable {
 public:
  using TWidgetAccessible::TWidgetAccessible;
  ~TTableAccessible() override { vForgetCells(); }

  QAccessibleInterface* pTableInterface() override { return this; }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return TWidgetAccessible::interface_cast(type);
  }
  // Its cells row by row, then the controls placed over it (the editors
  // of a row being entered).
  int iCellCount() const { return rowCount() * columnCount(); }
  virtual int iWidgetCount() const { return this->QAccessibleWidget::childCount(); }
  // Whether the cells of rows added are told created as they show.
  virtual bool bTellsRowsAdded() const { return true; }
  int childCount() const override { return iCellCount() + iWidgetCount(); }
  QAccessibleInterface* child(int index) const override {
    const int iColumns = columnCount();
    if (index >= iCellCount()) {
      return index - iCellCount() < iWidgetCount() ? this->QAccessibleWidget::child(index - iCellCount()) : nullptr;
    }
    if (index < 0 || iColumns == 0) return nullptr;
    return cellAt(index / iColumns, index % iColumns);
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override {
    if (const auto* pCell = dynamic_cast<const TGridCellAccessible*>(pChild)) {
      return pCell->rowIndex() * columnCount() + pCell->columnIndex();
    }
    const int iWidget = this->QAccessibleWidget::indexOfChild(pChild);
    return iWidget >= 0 && iWidget < iWidgetCount() ? iCellCount() + iWidget : -1;
  }
  // Only the cell found gets an object: a log holds thousands.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (pTable() == nullptr) return nullptr;
    const QPoint inWidget = this->widget()->mapFromGlobal(QPoint(x, y));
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
      return new TGridCellAccessible(const_cast<TTableAccessible*>(this), iColumn, iRow);
    });
  }
  // The current cell, while the grid has the focus.
  QAccessibleInterface* focusChild() const override {
    if (pTable() == nullptr || !this->widget()->hasFocus()) return nullptr;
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
  void vTellRowsGoing(int iFirstRow) override {
    for (const auto& [place, id] : m_Cells) {
      if (place.first < iFirstRow) continue;
      static_cast<TGridCellAccessible*>(QAccessible::accessibleInterface(id))->vTellGone();
    }
  }
  void modelChange(QAccessibleTableModelChangeEvent* pEvent) override {
    vTellChangedCells();
    vForgetCellsOutside(rowCount(), columnCount());
    if (pEvent->modelChangeType() != QAccessibleTableModelChangeEvent::RowsInserted || !bTellsRowsAdded() ||
        !this->widget()->isVisible()) {
      return;
    }
    // Qt runs a table's model change again as it hands the event on: a
    // cell already kept was told.
    for (int iRow = pEvent->firstRow(); iRow <= pEvent->lastRow(); ++iRow) {
      for (int iColumn = 0; iColumn < columnCount(); ++iColumn) {
        if (pTable()->rectCell(iColumn, iRow).isEmpty() || m_Cells.contains({iRow, iColumn})) continue;
        vTellAccessible(cellAt(iRow, iColumn), QAccessible::ObjectCreated);
      }
    }
  }

  // Tells of each cell a client holds whose text or row description is no
  // longer what it was told: a reader keeps up with a cell's own name.
  void vTellChangedCells() override {
    vRenewRowsThatChangedRole();
    for (auto& [place, told] : m_Told) {
      const auto [iRow, iColumn] = place;
      if (iRow >= rowCount() || iColumn >= columnCount()) continue;  // gone, and told so
      const std::pair<QString, QString> heard = heardAt(iRow, iColumn);
      QAccessibleInterface* pCell = QAccessible::accessibleInterface(m_Cells.at(place));
      if (heard.first != told.first) vTellAccessible(pCell, QAccessible::NameChanged);
      if (heard.second != told.second) vTellAccessible(pCell, QAccessible::DescriptionChanged);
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
      vTellAccessible(QAccessible::accessibleInterface(id), QAccessible::ObjectDestroyed);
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

TGridCellAccessible::TGridCellAccessible(TCellTable* pGrid, int iColumn, int iRow)
    : m_pGrid(pGrid), m_iColumn(iColumn), m_iRow(iRow) {}

const TAccessibleTable* TGridCellAccessible::pTable() const { return m_pGrid->pTable(); }

bool TGridCellAccessible::bThere() const {
  return m_pGrid->pTableInterface()->isValid() && pTable() != nullptr && m_iRow < pTable()->iRowCount() &&
         m_iColumn < pTable()->iColumnCount();
}

QAccessibleInterface* TGridCellAccessible::parent() const { return m_pGrid->pTableInterface(); }
QAccessibleInterface* TGridCellAccessible::table() const { return m_pGrid->pTableInterface(); }

QString TGridCellAccessible::text(QAccessible::Text t) const {
  if (!bThere()) return QString();
  if (t == QAccessible::Description) return pTable()->qsRowDescription(m_iRow);
  if (t != QAccessible::Name && t != QAccessible::Value) return QString();
  return pTable()->qsCellText(m_iColumn, m_iRow);
}

QRect TGridCellAccessible::rect() const {
  if (!bThere()) return QRect();
  const QRect cell = pTable()->rectCell(m_iColumn, m_iRow);
  if (cell.isEmpty()) return QRect();
  return QRect(static_cast<QWidget*>(m_pGrid->pTableInterface()->object())->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role TGridCellAccessible::role() const {
  return bThere() && m_iRow < pTable()->iHeaderRows() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State TGridCellAccessible::state() const {
  QAccessible::State state;
  if (!bThere()) {
    state.invalid = true;
    return state;
  }
  state.selectable = m_iRow >= pTable()->iHeaderRows();
  state.selected = isSelected();
  state.focusable = state.selectable;
  state.focused = m_pGrid->pTableInterface()->focusChild() == this;
  state.invisible = pTable()->rectCell(m_iColumn, m_iRow).isEmpty();
  return state;
}

bool TGridCellAccessible::isSelected() const { return bThere() && pTable()->bCellSelected(m_iColumn, m_iRow); }

QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const {
  QList<QAccessibleInterface*> headers;
  for (int iRow = 0; bThere() && iRow < pTable()->iHeaderRows(); ++iRow) {
    headers.append(m_pGrid->pTableInterface()->tableInterface()->cellAt(iRow, m_iColumn));
  }
  return headers;
}

// A painted grid: the table its control reported.
class TGridAccessible final : public TTableAccessible<TPaintedAccessible> {
 public:
  using TTableAccessible::TTableAccessible;
  TAccessibleTable* pTable() const override { return facts().pTable.get(); }
};

// A list view's rows, under a first row of its column titles.
class TListViewTable final : public TAccessibleTable {
 public:
  explicit TListViewTable(QTreeWidget* pTree) : m_pTree(pTree) {}

  int iColumnCount() const override { return m_pTree->columnCount(); }
  int iRowCount() const override { return 1 + m_pTree->topLevelItemCount(); }
  int iHeaderRows() const override { return 1; }
  // A cell that shows only its image is named by it.
  QString qsCellText(int iColumn, int iRow) const override {
    if (iRow == 0) return m_pTree->headerItem()->text(iColumn);
    const QTreeWidgetItem* pItem = m_pTree->topLevelItem(iRow - 1);
    const QString qsNamed = pItem->data(iColumn, Qt::AccessibleTextRole).toString();
    return qsNamed.isEmpty() ? pItem->text(iColumn) : qsNamed;
  }
  QString qsRowDescription(int) const override { return QString(); }
  bool bCellSelected(int, int iRow) const override { return iRow > 0 && iRow == iSelectedRow(); }
  int iSelectedRow() const override {
    const QList<QTreeWidgetItem*> selected = m_pTree->selectedItems();
    return selected.isEmpty() ? -1 : 1 + m_pTree->indexOfTopLevelItem(selected.first());
  }
  int iCurrentRow() const override {
    const QModelIndex current = m_pTree->currentIndex();
    return current.isValid() ? 1 + current.row() : -1;
  }
  int iCurrentColumn() const override { return m_pTree->currentIndex().column(); }
  bool bSelectRow(int iRow) override {
    if (iRow < 1 || iRow > m_pTree->topLevelItemCount()) return false;
    m_pTree->setCurrentItem(m_pTree->topLevelItem(iRow - 1));
    return true;
  }
  QRect rectCell(int iColumn, int iRow) const override {
    if (iRow == 0) {
      const QHeaderView* pHeader = m_pTree->header();
      if (pHeader->isHidden()) return QRect();
      return QRect(pHeader->sectionViewportPosition(iColumn), 0, pHeader->sectionSize(iColumn), pHeader->height())
          .translated(pHeader->pos())
          .intersected(pHeader->geometry());
    }
    const QWidget* pViewport = m_pTree->viewport();
    return m_pTree->visualRect(m_pTree->model()->index(iRow - 1, iColumn))
        .translated(pViewport->pos())
        .intersected(pViewport->geometry());
  }

 private:
  QTreeWidget* m_pTree;
};

// A list view as a table of cells kept while their rows stay, where Qt's
// own makes a new object for a cell each time it is asked for: a reader
// lost its place in the list and never heard a row's cell change.
class TListViewAccessible final : public TTableAccessible<QAccessibleWidget> {
 public:
  explicit TListViewAccessible(QTreeWidget* pTree) : TTableAccessible(pTree, QAccessible::Table), m_Table(pTree) {}
  TAccessibleTable* pTable() const override { return &m_Table; }
  // The view's own widgets (its viewport, header and scroll bars) are not
  // children: its titles are the first row of cells.
  int iWidgetCount() const override { return 0; }
  // A list is filled whole as its window shows: its new cells told one by
  // one flooded the bus, and a reader's keys timed out behind them. A
  // reader finds the rows added as it reads the list.
  bool bTellsRowsAdded() const override { return false; }
  // Qt tells the view's changes by the rows of its items, once they are
  // done; the titles' row comes first here. The cells of rows gone are
  // told gone.
  void modelChange(QAccessibleTableModelChangeEvent* pEvent) override {
    const auto type = pEvent->modelChangeType();
    if (type == QAccessibleTableModelChangeEvent::RowsRemoved || type == QAccessibleTableModelChangeEvent::ModelReset) {
      vTellRowsGoing(rowCount());
    }
    QAccessibleTableModelChangeEvent event(static_cast<QAccessibleInterface*>(this), type);
    event.setFirstRow(pEvent->firstRow() + 1);
    event.setLastRow(pEvent->lastRow() + 1);
    event.setFirstColumn(pEvent->firstColumn());
    event.setLastColumn(pEvent->lastColumn());
    TTableAccessible::modelChange(&event);
  }

 private:
  mutable TListViewTable m_Table;
};

}  // namespace

QAccessibleInterface* pNewGridAccessible(TPaintedWidget* pWidget) { return new TGridAccessible(pWidget); }

QAccessibleInterface* pNewListViewAccessible(QTreeWidget* pTree) { return new TListViewAccessible(pTree); }

void vTellChangedCells(QAccessibleInterface* pGrid) {
  if (auto* pCells = dynamic_cast<TCellTable*>(pGrid)) pCells->vTellChangedCells();
}

void vTellRowsGoing(QAccessibleInterface* pGrid, int iFirstRow) {
  if (auto* pCells = dynamic_cast<TCellTable*>(pGrid)) pCells->vTellRowsGoing(iFirstRow);
}
