// The class library's grids: TDrawGrid, whose cells its owner paints, and
// TStringGrid, which keeps a text per cell and paints it.
//
// Cells are numbered from 0 at the top-left; the first FixedCols columns and
// FixedRows rows are fixed (headers) and do not scroll. A cell covers its
// column's width and its row's height; a one-pixel grid line follows each
// column and row. Paint fills each cell (fixed cells in FixedColor, selected
// ones in the highlight colour, the rest in Color) when DefaultDrawing is on,
// with the canvas brush and font set to the cell's colours either way, and
// then calls OnDrawCell with the cell's rectangle, on the grid's Canvas.
//
// Selection: the current cell is (Col, Row), always a cell that is not
// fixed. With goRowSelect the whole row shows selected, and Left and Right
// move the current cell along it (a reader hears each cell). Moving it (a left
// press on a cell, the arrow and page keys, or Row / Col set from code, as in
// the class library) first asks OnSelectCell, which may refuse, and then, for
// keys and code, fires OnClick; a mouse click fires OnClick on its release.
// A right press fires OnMouseDown and opens the control's PopupMenu, without
// moving the selection. The rows scroll with the vertical bar, the wheel and
// the keys. GUI thread only; the owner or parent deletes the grid.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/CustomControls.h"

enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSelect,
  goThumbTracking
};
using TGridOptions = TSet<TGridOption>;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem>;

using TDrawCellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TDrawGrid : public TCustomControl {
 public:
  explicit TDrawGrid(TComponent* AOwner);
  ~TDrawGrid() override;

  // Counts below 1 count as 1; fixed counts stay below the counts.
  int ColCount() const { return static_cast<int>(m_ColWidths.size()); }
  void SetColCount(int count);
  int RowCount() const { return static_cast<int>(m_RowHeights.size()); }
  void SetRowCount(int count);
  int FixedCols() const { return m_iFixedCols; }
  void SetFixedCols(int count);
  int FixedRows() const { return m_iFixedRows; }
  void SetFixedRows(int count);
  // The rows at the top that title the columns: the fixed rows, or more
  // when the header scrolls with the rows (a list grid paints its header
  // in row 0 of no fixed rows). A reader hears them as column headers.
  int HeaderRows() const;
  void SetHeaderRows(int count);

  // Setting a default size gives it to every column (row).
  int DefaultColWidth() const { return m_iDefaultColWidth; }
  void SetDefaultColWidth(int width);
  int DefaultRowHeight() const { return m_iDefaultRowHeight; }
  void SetDefaultRowHeight(int height);
  // 0 outside the columns (rows); writes outside are ignored.
  int ColWidths(int index) const;
  void SetColWidths(int index, int width);
  int RowHeights(int index) const;
  void SetRowHeights(int index, int height);

  TGridOptions Options() const { return m_Options; }
  void SetOptions(TGridOptions options);
  bool DefaultDrawing() const { return m_bDefaultDrawing; }
  void SetDefaultDrawing(bool defaultDrawing);
  TColor FixedColor() const { return m_FixedColor; }
  void SetFixedColor(TColor color);

  int Col() const { return m_iCol; }
  int Row() const { return m_iRow; }
  // A fixed or missing cell is ignored.
  void SetCol(int col);
  void SetRow(int row);
  // The first scrolling row shown under the fixed rows.
  int TopRow() const { return m_iTopRow; }
  void SetTopRow(int row);
  // Scrolling rows that fit wholly below the fixed rows.
  int VisibleRowCount() const;

  // The cell under a point of the control; -1, -1 where there is none.
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  // The cell's rectangle in the control, without its grid lines; empty when
  // the cell is scrolled out of view or missing.
  TRect CellRect(int ACol, int ARow) const;

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  // What assistive technology reads in a cell that OnDrawCell paints; cells
  // read "" while it is unbound. A TStringGrid reads its Cells.
  std::function<String(int ACol, int ARow)> OnGetCellText;
  // What a row's look tells beyond its texts (a state shown by its colour),
  // read as the description of each of its cells; none while unbound.
  std::function<String(int ARow)> OnGetRowDescription;
  // For an owner that keeps a selection of its own and paints it: whether
  // assistive technology reads the row as selected (at most one is); while
  // unbound, the current row is. vSelectionChanged tells it of a change.
  std::function<bool(int ARow)> OnGetRowSelected;
  void vSelectionChanged();

 protected:
  // Draws one cell; the default fires OnDrawCell.
  virtual void DrawCell(int ACol, int ARow, const TRect& Rect, TGridDrawState State);
  // After ColCount or RowCount changed from the old counts.
  virtual void SizeChanged(int OldColCount, int OldRowCount) {}
  // The text of a cell for assistive technology.
  virtual String strCellText(int ACol, int ARow) const;
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;

 private:
  class TScroller;
  class TAccessibleCells;
  // Moves the current cell after OnSelectCell allowed it; false when refused.
  bool bMoveTo(int col, int row);
  void vMoveAndClick(int col, int row);
  // Left edge of a visible column, top edge of a visible row; -1 for hidden ones.
  int iColLeft(int col) const;
  int iRowTop(int row) const;
  void vScrollIntoView(int row);
  void vChanged();

  std::vector<int> m_ColWidths;
  std::vector<int> m_RowHeights;
  int m_iFixedCols = 1;
  int m_iFixedRows = 1;
  int m_iHeaderRows = 0;
  int m_iDefaultColWidth = 64;
  int m_iDefaultRowHeight = 24;
  TGridOptions m_Options{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  bool m_bDefaultDrawing = true;
  TColor m_FixedColor = clBtnFace;
  int m_iCol = 1;
  int m_iRow = 1;
  int m_iTopRow = 1;
  std::unique_ptr<TScroller> m_pScroller;
};

// A grid that keeps a text per cell; with DefaultDrawing it writes the text
// at 2, 2 inside the cell, before OnDrawCell.
class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent* AOwner);
  // "" outside the grid.
  String Cells(int ACol, int ARow) const;
  // Writes outside the grid are ignored.
  void SetCells(int ACol, int ARow, const String& text);

 protected:
  void DrawCell(int ACol, int ARow, const TRect& Rect, TGridDrawState State) override;
  // Texts of cells that left the grid are gone, also when it grows again.
  void SizeChanged(int OldColCount, int OldRowCount) override;
  String strCellText(int ACol, int ARow) const override { return Cells(ACol, ARow); }

 private:
  // Texts by row, then column; grown as cells are written.
  std::vector<std::vector<String>> m_Cells;
};
