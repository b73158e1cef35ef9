#include "platform/ComCtrls.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/StdCtrls.h"

namespace {

TEST(ListView, RowsColumnsAndSelection) {
  TListView list(nullptr);
  list.AddColumn("No", 30);
  list.AddColumn("Name", -1);
  EXPECT_EQ(list.ColumnCount(), 2);
  EXPECT_EQ(list.ColumnWidth(0), 30);
  list.AddItem("0", {"first"});
  list.AddItem("1", {"second", "beyond the columns"});
  EXPECT_EQ(list.ItemCount(), 2);
  EXPECT_EQ(list.ItemText(1, 0), "1");
  EXPECT_EQ(list.ItemText(1, 1), "second");
  EXPECT_EQ(list.ItemText(1, 2), "");
  EXPECT_EQ(list.ItemText(5, 0), "");
  EXPECT_EQ(list.ItemIndex(), -1);

  std::vector<int> clicks;
  list.OnClick = [&](TObject* pSender) {
    EXPECT_EQ(pSender, &list);
    clicks.push_back(list.ItemIndex());
  };
  list.SetItemIndex(1);  // selecting from code fires nothing
  EXPECT_TRUE(clicks.empty());
  list.Click();
  list.SetItemIndex(7);
  list.Click();
  EXPECT_EQ(clicks, (std::vector<int>{1, -1}));

  // Texts keep every byte.
  list.AddItem(String("\xE9\x01", 2), {});
  EXPECT_EQ(list.ItemText(2, 0), String("\xE9\x01", 2));
  list.ClearItems();
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_EQ(list.ItemIndex(), -1);
}

class TProbeSplitter : public TSplitter {
 public:
  using TSplitter::TSplitter;
  using TSplitter::MouseDown;
  using TSplitter::MouseMove;
  using TSplitter::MouseUp;
};

TEST(Splitter, DraggingResizesTheControlOnItsRight) {
  TGroupBox box(nullptr);
  box.SetWidth(200);
  TProbeSplitter splitter(nullptr);
  splitter.ResizedControl = &box;
  splitter.MinSize = 50;
  int iMoves = 0;
  splitter.OnMoved = [&](TObject*) { ++iMoves; };

  splitter.MouseMove(TShiftState(), 10, 0);  // no press yet: nothing
  EXPECT_EQ(box.Width(), 200);
  splitter.MouseDown(mbLeft, TShiftState(), 1, 5);
  splitter.MouseMove(TShiftState(), -39, 5);  // 40 to the left: wider
  EXPECT_EQ(box.Width(), 240);
  splitter.MouseMove(TShiftState(), 500, 5);  // far to the right: the least width
  EXPECT_EQ(box.Width(), 50);
  splitter.MouseUp(mbLeft, TShiftState(), 500, 5);
  splitter.MouseMove(TShiftState(), -100, 5);  // released: nothing more
  EXPECT_EQ(box.Width(), 50);
  EXPECT_EQ(iMoves, 2);
}

}  // namespace
