// Grids place their cells, find the cell under the mouse, paint through
// OnDrawCell and move their selection by the class library's rules.
#include "platform/Grids.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/InputSimulation.h"
#include "platform/Menus.h"

namespace {

// A grid of the tool windows' kind: 3 columns, a fixed header row, 18-pixel rows.
void vShape(TDrawGrid& grid) {
  grid.SetBounds(0, 0, 200, 100);
  grid.SetColCount(3);
  grid.SetRowCount(10);
  grid.SetFixedCols(0);
  grid.SetFixedRows(1);
  grid.SetDefaultRowHeight(18);
  grid.SetColWidths(0, 40);
  grid.SetColWidths(1, 60);
}

TEST(GridsTest, CellRectAndMouseToCellAgree) {
  TDrawGrid grid(nullptr);
  vShape(grid);
  EXPECT_EQ(grid.CellRect(0, 0), TRect(0, 0, 40, 18));
  EXPECT_EQ(grid.CellRect(1, 2), TRect(41, 38, 101, 56));
  EXPECT_EQ(grid.CellRect(2, 1), TRect(102, 19, 166, 37));
  EXPECT_EQ(grid.CellRect(3, 1), TRect());  // no such column
  EXPECT_EQ(grid.VisibleRowCount(), 4);     // 19 + 4 * 19 fits in 100, a fifth does not
  EXPECT_EQ(grid.CellRect(0, 6), TRect());  // below the view

  const struct {
    int x, y, col, row;
  } cases[] = {{0, 0, 0, 0},     {39, 17, 0, 0},  {40, 18, 0, 0},  // a line belongs to the cell before it
               {41, 19, 1, 1},   {101, 56, 1, 2}, {165, 99, 2, 5},
               {170, 10, -1, -1}, {10, -1, -1, -1}};
  for (const auto& c : cases) {
    int col = 7;
    int row = 7;
    grid.MouseToCell(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
  // Scrolled, the fixed row stays and the next rows move up.
  grid.SetTopRow(3);
  EXPECT_EQ(grid.TopRow(), 3);
  EXPECT_EQ(grid.CellRect(1, 3), TRect(41, 19, 101, 37));
  EXPECT_EQ(grid.CellRect(1, 2), TRect());
  int col = 0;
  int row = 0;
  grid.MouseToCell(50, 20, col, row);
  EXPECT_EQ(row, 3);
  grid.SetTopRow(99);  // the last page stays full
  EXPECT_EQ(grid.TopRow(), 10 - grid.VisibleRowCount());
}

TEST(GridsTest, OnDrawCellPaintsEachCellInItsRectOnTheCanvas) {
  TDrawGrid grid(nullptr);
  vShape(grid);
  grid.SetOptions(TGridOptions{goRowSelect, goVertLine, goHorzLine});
  grid.SetRow(2);
  std::vector<String> drawn;
  grid.OnDrawCell = [&](TObject* pSender, int col, int row, const TRect& rect, TGridDrawState state) {
    EXPECT_EQ(rect, grid.CellRect(col, row));
    drawn.push_back(IntToStr(col) + "," + IntToStr(row) + (state.Contains(gdFixed) ? "F" : "") +
                    (state.Contains(gdSelected) ? "S" : ""));
    TCanvas* pCanvas = static_cast<TDrawGrid*>(pSender)->Canvas();
    if (col == 1 && row == 3) {
      pCanvas->Brush.SetColor(clRed);
      pCanvas->FillRect(rect);
    }
  };
  grid.Canvas()->Pixels(0, 0);  // reading renders the grid as it shows
  // The header, 4 whole rows and the part of a fifth that shows, 3 columns each.
  ASSERT_EQ(drawn.size(), 18u);
  EXPECT_EQ(drawn[0], "0,0F");
  EXPECT_EQ(drawn[6], "0,2S");
  EXPECT_EQ(drawn[17], "2,5");
  TCanvas* pCanvas = grid.Canvas();
  const TRect red = grid.CellRect(1, 3);
  EXPECT_EQ(pCanvas->Pixels(red.left, red.top), clRed);
  EXPECT_EQ(pCanvas->Pixels(red.right - 1, red.bottom - 1), clRed);
  EXPECT_NE(pCanvas->Pixels(red.right + 1, red.top), clRed);
  // Default drawing: the selected row in the highlight colour, others in the grid's.
  const TRect selected = grid.CellRect(0, 2);
  EXPECT_EQ(pCanvas->Pixels(selected.left + 1, selected.top + 1), ColorToRGB(clHighlight));
  EXPECT_EQ(pCanvas->Pixels(red.left + 1, red.bottom + 3), clWhite);
  // Without it the grid leaves the cells to the handler.
  grid.SetDefaultDrawing(false);
  grid.OnDrawCell = nullptr;
  grid.Repaint();
  EXPECT_EQ(pCanvas->Pixels(selected.left + 1, selected.top + 1), clWhite);
}

TEST(GridsTest, TopRowFollowsTheFixedRows) {
  TDrawGrid grid(nullptr);
  vShape(grid);
  std::vector<int> drawnRows;
  grid.OnDrawCell = [&](TObject*, int col, int row, const TRect&, TGridDrawState) {
    if (col == 0) drawnRows.push_back(row);
  };
  // Without fixed rows row 0 scrolls and shows from the start.
  grid.SetFixedRows(0);
  EXPECT_EQ(grid.TopRow(), 0);
  EXPECT_EQ(grid.CellRect(0, 0), TRect(0, 0, 40, 18));
  grid.Canvas()->Pixels(0, 0);  // reading renders the grid as it shows
  ASSERT_FALSE(drawnRows.empty());
  EXPECT_EQ(drawnRows.front(), 0);
  // Scrolled, painting starts at the top row.
  grid.SetTopRow(2);
  drawnRows.clear();
  grid.Canvas()->Pixels(0, 0);
  ASSERT_FALSE(drawnRows.empty());
  EXPECT_EQ(drawnRows.front(), 2);
  // More fixed rows push the top row down, keeping its distance; it is never above them.
  grid.SetFixedRows(2);
  EXPECT_EQ(grid.TopRow(), 4);
  grid.SetTopRow(0);
  EXPECT_EQ(grid.TopRow(), 2);
  grid.SetFixedRows(1);
  EXPECT_EQ(grid.TopRow(), 1);
}

TEST(GridsTest, SelectionAsksOnSelectCellThenClicks) {
  TStringGrid grid(nullptr);
  vShape(grid);
  grid.SetOptions(TGridOptions{goRowSelect});
  std::vector<String> events;
  bool bAllow = true;
  grid.OnSelectCell = [&](TObject*, int col, int row, bool& canSelect) {
    events.push_back("select " + IntToStr(col) + "," + IntToStr(row));
    canSelect = bAllow;
  };
  grid.OnClick = [&](TObject*) { events.push_back("click " + IntToStr(grid.Row())); };
  grid.OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int, int) {
    events.push_back((button == mbLeft ? "down " : "right ") + IntToStr(grid.Row()));
  };
  grid.OnDblClick = [&](TObject*) { events.push_back("double"); };

  grid.SetRow(3);  // from code: asked, then clicked
  const TRect cell = grid.CellRect(1, 2);
  vSimulateMouse(&grid, smPress, mbLeft, TShiftState(), cell.left + 3, cell.top + 3);
  vSimulateMouse(&grid, smRelease, mbLeft, TShiftState(), cell.left + 3, cell.top + 3);
  vSimulateMouse(&grid, smDoubleClick, mbLeft, TShiftState(), cell.left + 3, cell.top + 3);
  vSimulateMouse(&grid, smRelease, mbLeft, TShiftState(), cell.left + 3, cell.top + 3);
  vSimulateMouse(&grid, smPress, mbRight, TShiftState(), cell.left + 3, cell.bottom + 5);  // no move
  vSimulateMouse(&grid, smRelease, mbRight, TShiftState(), cell.left + 3, cell.bottom + 5);
  vSimulateKey(&grid, VK_DOWN, 0);
  bAllow = false;
  vSimulateKey(&grid, VK_DOWN, 0);  // refused: nothing moves, no click
  vSimulateMouse(&grid, smPress, mbLeft, TShiftState(), 5, 5);  // the fixed row is never selected
  vSimulateMouse(&grid, smRelease, mbLeft, TShiftState(), 5, 5);
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_EQ(events, (std::vector<String>{"select 1,3", "click 3", "select 1,2", "down 2", "click 2", "double",
                                         "down 2", "right 2", "select 1,3", "click 3", "select 1,4",
                                         "down 3", "click 3"}));
}

TEST(GridsTest, RightClickOpensThePopupMenuWithoutMovingTheSelection) {
  TDrawGrid grid(nullptr);
  vShape(grid);
  TPopupMenu menu(nullptr);
  int iPopups = 0;
  menu.OnPopup = [&](TObject*) { ++iPopups; };
  grid.SetPopupMenu(&menu);
  const TRect cell = grid.CellRect(1, 3);
  vSimulateMouse(&grid, smPress, mbRight, TShiftState(), cell.left + 2, cell.top + 2);
  vSimulateContextMenu(&grid, cell.left + 2, cell.top + 2);
  vSimulateMouse(&grid, smRelease, mbRight, TShiftState(), cell.left + 2, cell.top + 2);
  EXPECT_EQ(iPopups, 1);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(menu.PopupPoint(), grid.ClientToScreen(TPoint(cell.left + 2, cell.top + 2)));
}

TEST(GridsTest, StringGridKeepsAndPaintsItsTexts) {
  TStringGrid grid(nullptr);
  vShape(grid);
  grid.SetCells(1, 1, "COM1");
  grid.SetCells(2, 9, "last");
  grid.SetCells(3, 1, "outside");
  EXPECT_EQ(grid.Cells(1, 1), "COM1");
  EXPECT_EQ(grid.Cells(3, 1), "");
  EXPECT_EQ(grid.Cells(-1, 0), "");
  grid.Repaint();
  // The text is written inside its cell, in the font's colour.
  const TRect cell = grid.CellRect(1, 1);
  int iInk = 0;
  for (int x = cell.left; x < cell.right; ++x) {
    for (int y = cell.top; y < cell.bottom; ++y) iInk += grid.Canvas()->Pixels(x, y) == clBlack;
  }
  EXPECT_GT(iInk, 10);
  // Cells that leave the grid lose their text.
  grid.SetRowCount(5);
  grid.SetRowCount(10);
  EXPECT_EQ(grid.Cells(2, 9), "");
  EXPECT_EQ(grid.Cells(1, 1), "COM1");
}

}  // namespace
