/*
 * Lays out, paints and scrolls a grid of cells with fixed rows and columns, and moves its current
 * cell by mouse, keyboard or assistive technology. Setters change the sizes and then call
 * vChanged, which brings the top row into range, updates the scroll bar and asks for a repaint.
 * Moves go through bMoveTo, which lets OnSelectCell refuse before anything changes. Painting, hit
 * testing and the accessible table share one geometry: rows scroll by whole rows from m_iTopRow,
 * columns do not scroll. The string grid adds a sparse store of texts and draws them before the
 * OnDrawCell handler runs.
 */
#include "platform/Grids.h"

#include <QPointer>
#include <QScrollBar>
#include <algorithm>

#include "platform/AccessibilityInternal.h"
#include "platform/EventDispatch.h"
#include "platform/QtHost.h"

namespace {

// The grid line that follows each column and row.
constexpr int kLine = 1;
// What one notch of the wheel scrolls.
constexpr int kWheelNotch = 120;
constexpr int kRowsPerNotch = 3;

}  // namespace

// The vertical bar that scrolls the rows; it shows only when they do not fit.
class TDrawGrid::TScroller {
 public:
  // The face is the bar's Qt parent and deletes it. The slot holds the grid by reference, so the
  // grid must stay alive as long as the bar can emit.
  TScroller(TDrawGrid& grid, QWidget* pFace) : m_pBar(new QScrollBar(Qt::Vertical, pFace)) {
    m_pBar->hide();
    // The bar counts scrolling rows from 0, the grid counts all rows: with 1 fixed row, bar value
    // 3 means top row 4.
    QObject::connect(m_pBar, &QScrollBar::valueChanged, [&grid](int value) {
      vDispatchEvent([&grid, value] { grid.SetTopRow(grid.FixedRows() + value); });
    });
  }
  // The room the bar takes from the cells.
  int iWidth() const { return m_pBar && m_pBar->isVisible() ? m_pBar->sizeHint().width() : 0; }
  // With 20 scrolling rows and 6 visible the range is 0..14. Since visibleRows is counted from the
  // top row down, top plus visibleRows cannot exceed scrollingRows, so top fits the range.
  void vUpdate(int width, int height, int scrollingRows, int visibleRows, int top) {
    if (!m_pBar) return;
    const int iMax = std::max(0, scrollingRows - visibleRows);
    // setRange can clamp the old value and setValue changes it. Without the blocker either would
    // emit valueChanged and send a position back into SetTopRow in the middle of an update.
    const QSignalBlocker blocker(m_pBar);
    m_pBar->setRange(0, iMax);
    m_pBar->setPageStep(std::max(1, visibleRows));
    m_pBar->setValue(top);
    const int iBar = m_pBar->sizeHint().width();
    m_pBar->setGeometry(width - iBar, 0, iBar, height);
    m_pBar->setVisible(iMax > 0);
  }

 private:
  // Becomes null when Qt deletes the bar with its parent, hence the checks before use.
  QPointer<QScrollBar> m_pBar;
};

// The grid's rows and cells as assistive technology reads and selects them.
class TDrawGrid::TAccessibleCells : public TAccessibleTable {
 public:
  explicit TAccessibleCells(TDrawGrid& grid) : m_Grid(grid) {}
  int iColumnCount() const override { return m_Grid.ColCount(); }
  int iRowCount() const override { return m_Grid.RowCount(); }
  int iHeaderRows() const override { return m_Grid.HeaderRows(); }
  QString qsCellText(int iColumn, int iRow) const override {
    return qsFromString(m_Grid.strCellText(iColumn, iRow));
  }
  QString qsRowDescription(int iRow) const override {
    return m_Grid.OnGetRowDescription ? qsFromString(m_Grid.OnGetRowDescription(iRow)) : QString();
  }
  // With goRowSelect every cell of a selected row counts except the fixed columns; without it only
  // the one in the current column does.
  bool bCellSelected(int iColumn, int iRow) const override {
    if (!bRowSelected(iRow) || iColumn < m_Grid.FixedCols()) return false;
    return m_Grid.Options().Contains(goRowSelect) || iColumn == m_Grid.Col();
  }
  // Reports the first selected row from the top, even if OnGetRowSelected accepts several; -1 when
  // there is none.
  int iSelectedRow() const override {
    for (int iRow = m_Grid.HeaderRows(); iRow < m_Grid.RowCount(); ++iRow) {
      if (bRowSelected(iRow)) return iRow;
    }
    return -1;
  }
  int iCurrentRow() const override { return m_Grid.Row(); }
  int iCurrentColumn() const override { return m_Grid.Col(); }
  // Takes the same way as a key press, so OnSelectCell can refuse. The result tells whether the
  // row is current afterwards, and is also true when it already was.
  bool bSelectRow(int iRow) override {
    if (iRow < m_Grid.HeaderRows() || iRow >= m_Grid.RowCount()) return false;
    m_Grid.vMoveAndClick(m_Grid.Col(), iRow);
    return m_Grid.Row() == iRow;
  }
  QRect rectCell(int iColumn, int iRow) const override {
    const TRect cell = m_Grid.CellRect(iColumn, iRow);
    return QRect(cell.left, cell.top, cell.Width(), cell.Height());
  }

 private:
  // Heading rows are not selectable. A handler, when set, replaces the current row as the source
  // of the selection.
  bool bRowSelected(int iRow) const {
    if (iRow < m_Grid.HeaderRows()) return false;
    return m_Grid.OnGetRowSelected ? m_Grid.OnGetRowSelected(iRow) : iRow == m_Grid.Row();
  }

  TDrawGrid& m_Grid;
};

TDrawGrid::TDrawGrid(TComponent* AOwner)
    : TCustomControl(AOwner), m_ColWidths(5, 64), m_RowHeights(5, 24) {
  // Made first, because vChanged and the geometry methods use m_pScroller without a null check.
  m_pScroller = std::make_unique<TScroller>(*this, pWidgetOf<QWidget>(this));
  SetColor(clWindow);
  vSetAccessibleRole(this, arTable);
  vSetAccessibleTable(this, std::make_unique<TAccessibleCells>(*this));
  // The arrow keys move the selection: the grid is reached by Tab.
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
}

// Defined here, where TScroller is complete; the owning pointer cannot delete a type that is only
// declared.
TDrawGrid::~TDrawGrid() = default;

// Keeps at least one column, and at least one that is not fixed. Going from 5 columns with 2 fixed
// to 2 columns leaves 1 fixed and makes column 1 current.
void TDrawGrid::SetColCount(int count) {
  const int iOldCols = ColCount();
  count = std::max(count, 1);
  m_ColWidths.resize(static_cast<std::size_t>(count), m_iDefaultColWidth);
  m_iFixedCols = std::min(m_iFixedCols, count - 1);
  m_iCol = std::clamp(m_iCol, m_iFixedCols, count - 1);
  if (count != iOldCols) {
    // Called once the new count is in force; the arguments carry the old sizes.
    SizeChanged(iOldCols, RowCount());
    vNotifyAccessibleTableReset(this);
  }
  vChanged();
}

void TDrawGrid::SetRowCount(int count) {
  const int iOldRows = RowCount();
  count = std::max(count, 1);
  // Must come before the resize, while the rows about to go still exist.
  if (count < iOldRows) vNotifyAccessibleRowsGoing(this, count);
  m_RowHeights.resize(static_cast<std::size_t>(count), m_iDefaultRowHeight);
  m_iFixedRows = std::min(m_iFixedRows, count - 1);
  m_iRow = std::clamp(m_iRow, m_iFixedRows, count - 1);
  if (count != iOldRows) {
    SizeChanged(ColCount(), iOldRows);
    vNotifyAccessibleRowCount(this, iOldRows, count);
  }
  vChanged();
}

// The upper limit leaves one scrolling column, and the current cell is pushed out of the fixed
// area.
void TDrawGrid::SetFixedCols(int count) {
  m_iFixedCols = std::clamp(count, 0, ColCount() - 1);
  m_iCol = std::max(m_iCol, m_iFixedCols);
  vChanged();
}

void TDrawGrid::SetFixedRows(int count) {
  count = std::clamp(count, 0, RowCount() - 1);
  // The top row keeps its distance below the fixed rows, so the first scrolling row stays in view.
  m_iTopRow += count - m_iFixedRows;
  // Must follow the shift of m_iTopRow, which needs the old count: top row 4 with 1 fixed row
  // becomes 5 with 2.
  m_iFixedRows = count;
  m_iRow = std::max(m_iRow, m_iFixedRows);
  vChanged();
}

// Headings may reach below the fixed rows, but cover at least those.
int TDrawGrid::HeaderRows() const { return std::max(m_iHeaderRows, m_iFixedRows); }

void TDrawGrid::SetHeaderRows(int count) { m_iHeaderRows = std::max(count, 0); }

// Overwrites widths set one by one with SetColWidths; columns added later start with this width
// too.
void TDrawGrid::SetDefaultColWidth(int width) {
  m_iDefaultColWidth = std::max(width, 0);
  std::fill(m_ColWidths.begin(), m_ColWidths.end(), m_iDefaultColWidth);
  vChanged();
}

void TDrawGrid::SetDefaultRowHeight(int height) {
  m_iDefaultRowHeight = std::max(height, 0);
  std::fill(m_RowHeights.begin(), m_RowHeights.end(), m_iDefaultRowHeight);
  vChanged();
}

int TDrawGrid::ColWidths(int index) const {
  return index >= 0 && index < ColCount() ? m_ColWidths[static_cast<std::size_t>(index)] : 0;
}

void TDrawGrid::SetColWidths(int index, int width) {
  if (index < 0 || index >= ColCount()) return;
  m_ColWidths[static_cast<std::size_t>(index)] = std::max(width, 0);
  vChanged();
}

int TDrawGrid::RowHeights(int index) const {
  return index >= 0 && index < RowCount() ? m_RowHeights[static_cast<std::size_t>(index)] : 0;
}

void TDrawGrid::SetRowHeights(int index, int height) {
  if (index < 0 || index >= RowCount()) return;
  m_RowHeights[static_cast<std::size_t>(index)] = std::max(height, 0);
  vChanged();
}

void TDrawGrid::SetOptions(TGridOptions options) {
  m_Options = options;
  Invalidate();
}

void TDrawGrid::SetDefaultDrawing(bool defaultDrawing) {
  m_bDefaultDrawing = defaultDrawing;
  Invalidate();
}

void TDrawGrid::SetFixedColor(TColor color) {
  m_FixedColor = color;
  Invalidate();
}

// An index outside the scrolling columns is ignored, not clamped. A successful move raises Click,
// as a key press does.
void TDrawGrid::SetCol(int col) {
  if (col >= m_iFixedCols && col < ColCount()) vMoveAndClick(col, m_iRow);
}

void TDrawGrid::SetRow(int row) {
  if (row >= m_iFixedRows && row < RowCount()) vMoveAndClick(m_iCol, row);
}

// The last top row leaves the grid filled: 20 rows with 6 visible stop at row 14. An unchanged row
// returns early, without a repaint.
void TDrawGrid::SetTopRow(int row) {
  const int iLastTop = std::max(m_iFixedRows, RowCount() - VisibleRowCount());
  row = std::clamp(row, m_iFixedRows, iLastTop);
  if (row == m_iTopRow) return;
  m_iTopRow = row;
  vChanged();
}

// Counts only scrolling rows that fit whole; the line below the last one may fall outside. In 120
// pixels with 24-pixel rows and 1 fixed row, the rows end at 49, 74 and 99, the next would end at
// 124, so the count is 3.
int TDrawGrid::VisibleRowCount() const {
  int y = 0;
  for (int row = 0; row < m_iFixedRows; ++row) y += RowHeights(row) + kLine;
  int count = 0;
  for (int row = m_iTopRow; row < RowCount(); ++row) {
    y += RowHeights(row);
    if (y > ClientHeight()) break;
    y += kLine;
    ++count;
  }
  return count;
}

// Gives -1 for a column that does not exist or starts beyond the room left by the bar; a column
// cut at the edge still has a position.
int TDrawGrid::iColLeft(int col) const {
  if (col < 0 || col >= ColCount()) return -1;
  int x = 0;
  for (int each = 0; each < col; ++each) x += ColWidths(each) + kLine;
  return x < ClientWidth() - m_pScroller->iWidth() ? x : -1;
}

// Rows scrolled away under the fixed ones give -1. A row cut off at the bottom still has a
// position here, though VisibleRowCount leaves it out.
int TDrawGrid::iRowTop(int row) const {
  if (row < 0 || row >= RowCount() || (row >= m_iFixedRows && row < m_iTopRow)) return -1;
  int y = 0;
  for (int each = 0; each < std::min(row, m_iFixedRows); ++each) y += RowHeights(each) + kLine;
  for (int each = m_iTopRow; each < row; ++each) {
    y += RowHeights(each) + kLine;
    if (y >= ClientHeight()) return -1;
  }
  return y < ClientHeight() ? y : -1;
}

// Leaves out the grid line after the cell and is not cut at the grid's edge.
TRect TDrawGrid::CellRect(int ACol, int ARow) const {
  const int x = iColLeft(ACol);
  const int y = iRowTop(ARow);
  if (x < 0 || y < 0) return TRect();
  return TRect(x, y, x + ColWidths(ACol), y + RowHeights(ARow));
}

void TDrawGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  ACol = -1;
  ARow = -1;
  if (X < 0 || Y < 0 || X >= ClientWidth() - m_pScroller->iWidth()) return;
  // A grid line belongs to the cell before it.
  for (int col = 0, x = 0; col < ColCount(); ++col) {
    // With a 64-pixel first column, X = 64 is its line and still gives column 0; 65 gives column
    // 1.
    x += ColWidths(col) + kLine;
    if (X < x) {
      ACol = col;
      break;
    }
  }
  int y = 0;
  // Both loops below share y, so the scrolling rows continue right under the fixed ones.
  auto find = [&](int row) {
    y += RowHeights(row) + kLine;
    return Y < y;
  };
  for (int row = 0; row < m_iFixedRows; ++row) {
    if (find(row)) {
      ARow = row;
      break;
    }
  }
  for (int row = m_iTopRow; ARow < 0 && row < RowCount() && y < ClientHeight(); ++row) {
    if (find(row)) ARow = row;
  }
  // A hit needs both parts; callers see either a whole cell or -1 for both.
  if (ACol < 0 || ARow < 0) {
    ACol = -1;
    ARow = -1;
  }
}

// Clamps the target, so callers may overshoot: Page Down from row 7 by 6 in a grid of 10 rows
// lands on row 9. Returns false, with nothing changed, when the cell is already current or
// OnSelectCell refuses.
bool TDrawGrid::bMoveTo(int col, int row) {
  col = std::clamp(col, m_iFixedCols, ColCount() - 1);
  row = std::clamp(row, m_iFixedRows, RowCount() - 1);
  if (col == m_iCol && row == m_iRow) return false;
  bool bCanSelect = true;
  vFireEvent(OnSelectCell, this, col, row, bCanSelect);
  if (!bCanSelect) return false;
  m_iCol = col;
  m_iRow = row;
  vScrollIntoView(row);
  Invalidate();
  vNotifyAccessibleSelection(this);
  return true;
}

void TDrawGrid::vSelectionChanged() { vNotifyAccessibleSelection(this); }

String TDrawGrid::strCellText(int ACol, int ARow) const { return OnGetCellText ? OnGetCellText(ACol, ARow) : String(); }

void TDrawGrid::vMoveAndClick(int col, int row) {
  if (bMoveTo(col, row)) Click();
}

// Going down, the top moves one row at a time, as rows may differ in height and the visible count
// must be taken anew. With 3 rows showing from row 1, moving to row 5 ends with top row 3. A row
// taller than the grid ends up as the top row.
void TDrawGrid::vScrollIntoView(int row) {
  if (row < m_iTopRow) {
    SetTopRow(row);
    return;
  }
  while (row >= m_iTopRow + std::max(1, VisibleRowCount()) && m_iTopRow < row) SetTopRow(m_iTopRow + 1);
}

void TDrawGrid::vChanged() {
  // Comes before the bar's update, because VisibleRowCount counts from m_iTopRow.
  m_iTopRow = std::clamp(m_iTopRow, m_iFixedRows, std::max(m_iFixedRows, RowCount() - 1));
  m_pScroller->vUpdate(ClientWidth(), ClientHeight(), RowCount() - m_iFixedRows, VisibleRowCount(),
                       m_iTopRow - m_iFixedRows);
  Invalidate();
}

// A new height changes how many rows fit, and so the bar's range and place.
void TDrawGrid::Resize() {
  vChanged();
  TCustomControl::Resize();
}

// The row loop jumps from the last fixed row to the top row: with 1 fixed row and top row 5 it
// visits 0, 5, 6 and so on.
void TDrawGrid::Paint() {
  TCanvas* pCanvas = Canvas();
  pCanvas->Font = Font;
  pCanvas->Brush.SetColor(Color());
  pCanvas->FillRect(ClientRect());
  const bool bRowSelect = m_Options.Contains(goRowSelect);
  // The fixed rows, then the scrolling rows from TopRow down while they show.
  for (int row = m_iFixedRows > 0 ? 0 : m_iTopRow; row < RowCount();
       row = row + 1 == m_iFixedRows ? m_iTopRow : row + 1) {
    // Rows are visited downwards, so once one does not show, none after it does.
    if (iRowTop(row) < 0) break;
    for (int col = 0; col < ColCount(); ++col) {
      if (iColLeft(col) < 0) break;
      const TRect rect = CellRect(col, row);
      TGridDrawState state;
      const bool bFixed = col < m_iFixedCols || row < m_iFixedRows;
      const bool bCurrent = col == m_iCol && row == m_iRow;
      if (bFixed) state <<= gdFixed;
      // goRowSelect marks the whole scrolling part of the current row; otherwise the current cell
      // is marked only with goDrawFocusSelected. gdFocused is set on the current cell in both
      // cases.
      if (!bFixed && ((bRowSelect && row == m_iRow) || (bCurrent && m_Options.Contains(goDrawFocusSelected)))) {
        state <<= gdSelected;
      }
      if (bCurrent) state <<= gdFocused;
      const TColor fill = bFixed ? m_FixedColor : state.Contains(gdSelected) ? clHighlight : Color();
      // Brush and font colours are set anew for each cell, so a handler's changes to them do not
      // carry over. They are set even without default drawing, when the handler finds only the
      // grid's background painted.
      pCanvas->Brush.SetColor(fill);
      pCanvas->Font.SetColor(state.Contains(gdSelected) ? clHighlightText : Font.Color());
      if (m_bDefaultDrawing) pCanvas->FillRect(rect);
      DrawCell(col, row, rect, state);
      // The lines after the cell: dark between fixed cells, light elsewhere.
      const bool bVertical = m_Options.Contains(bFixed ? goFixedVertLine : goVertLine);
      const bool bHorizontal = m_Options.Contains(bFixed ? goFixedHorzLine : goHorzLine);
      pCanvas->Pen.SetColor(bFixed ? clBlack : clSilver);
      if (bVertical) {
        pCanvas->MoveTo(rect.right, rect.top);
        // LineTo leaves out its end point, so the extra kLine paints the corner pixel where the
        // two lines meet.
        pCanvas->LineTo(rect.right, rect.bottom + kLine);
      }
      if (bHorizontal) {
        pCanvas->MoveTo(rect.left, rect.bottom);
        pCanvas->LineTo(rect.right + kLine, rect.bottom);
      }
    }
  }
  // What shows now is what a reader is told of.
  vNotifyAccessibleCellTexts(this);
}

void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& Rect, TGridDrawState State) {
  vFireEvent(OnDrawCell, this, ACol, ARow, Rect, State);
}

void TDrawGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    int col = -1;
    int row = -1;
    MouseToCell(X, Y, col, row);
    // A miss is -1 and fails this test just as a fixed cell does. bMoveTo is used directly, so
    // this step raises no Click.
    if (col >= m_iFixedCols && row >= m_iFixedRows) bMoveTo(col, row);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDrawGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // Runs first, since it takes Key by reference: the switch acts on whatever value it leaves.
  TCustomControl::KeyDown(Key, Shift);
  const int iPage = std::max(1, VisibleRowCount());
  switch (Key) {
    case VK_UP: vMoveAndClick(m_iCol, m_iRow - 1); break;
    case VK_DOWN: vMoveAndClick(m_iCol, m_iRow + 1); break;
    case VK_PRIOR: vMoveAndClick(m_iCol, m_iRow - iPage); break;
    case VK_NEXT: vMoveAndClick(m_iCol, m_iRow + iPage); break;
    case VK_HOME: vMoveAndClick(m_iCol, m_iFixedRows); break;
    case VK_END: vMoveAndClick(m_iCol, RowCount() - 1); break;
    // With goRowSelect too: the row stays selected, and the current cell,
    // which assistive technology reads, goes along it.
    case VK_LEFT: vMoveAndClick(m_iCol - 1, m_iRow); break;
    case VK_RIGHT: vMoveAndClick(m_iCol + 1, m_iRow); break;
    default: break;
  }
}

// A delta of 120 scrolls up 3 rows, -240 down 6. Less than a whole notch divides to 0 and is
// reported as not handled; at either end of the grid the turn still counts as handled.
bool TDrawGrid::DoMouseWheel(TShiftState, int WheelDelta, const TPoint&) {
  const int iRows = WheelDelta / kWheelNotch * kRowsPerNotch;
  if (iRows == 0) return false;
  SetTopRow(m_iTopRow - iRows);
  return true;
}

// ---- TStringGrid ----

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

// Rows and columns are stored only as far as they were written; anything beyond reads as an empty
// string.
String TStringGrid::Cells(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ARow >= static_cast<int>(m_Cells.size())) return String();
  const std::vector<String>& row = m_Cells[static_cast<std::size_t>(ARow)];
  return ACol < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(ACol)] : String();
}

void TStringGrid::SetCells(int ACol, int ARow, const String& text) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
  if (ARow >= static_cast<int>(m_Cells.size())) m_Cells.resize(static_cast<std::size_t>(ARow) + 1);
  // Taken after m_Cells has grown, as growing can move the rows and leave an earlier reference
  // dangling.
  std::vector<String>& row = m_Cells[static_cast<std::size_t>(ARow)];
  if (ACol >= static_cast<int>(row.size())) row.resize(static_cast<std::size_t>(ACol) + 1);
  row[static_cast<std::size_t>(ACol)] = text;
  const TRect rect = CellRect(ACol, ARow);
  if (rect.Width() > 0 || rect.Height() > 0) Invalidate();
}

// Drops texts outside the new size, so they do not come back when the grid grows again. Growing
// needs no work, as SetCells extends the store on demand.
void TStringGrid::SizeChanged(int, int) {
  if (static_cast<int>(m_Cells.size()) > RowCount()) m_Cells.resize(static_cast<std::size_t>(RowCount()));
  for (std::vector<String>& row : m_Cells) {
    if (static_cast<int>(row.size()) > ColCount()) row.resize(static_cast<std::size_t>(ColCount()));
  }
}

// Uses the brush and font colours that Paint chose for the cell. The handler runs after the text,
// so it can draw over it.
void TStringGrid::DrawCell(int ACol, int ARow, const TRect& Rect, TGridDrawState State) {
  if (DefaultDrawing()) Canvas()->TextRect(Rect, Rect.left + 2, Rect.top + 2, Cells(ACol, ARow));
  TDrawGrid::DrawCell(ACol, ARow, Rect, State);
}
