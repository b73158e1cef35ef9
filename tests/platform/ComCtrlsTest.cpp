#include "platform/ComCtrls.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/InputSimulation.h"
#include "platform/Menus.h"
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

namespace {

TEST(ListView, RowsCarryTheirImageIndex) {
  TImageList images(nullptr);
  TBitmap icon;
  icon.SetSize(16, 16);
  images.AddMasked(&icon, clWhite);
  images.Add(&icon);
  TListView list(nullptr);
  list.AddColumn("", 20);
  list.AddColumn("Channel", 150);
  list.AddItem("", {"Channel 1"}, 1);
  list.SetSmallImages(&images);
  list.AddItem("", {"Channel 2"});
  EXPECT_EQ(list.SmallImages(), &images);
  EXPECT_EQ(list.ItemImageIndex(0), 1);
  EXPECT_EQ(list.ItemImageIndex(1), -1);
  list.SetItemImageIndex(1, 0);
  EXPECT_EQ(list.ItemImageIndex(1), 0);
  list.SetItemImageIndex(5, 0);  // no such row
  EXPECT_EQ(list.ItemImageIndex(5), -1);
  list.SetSmallImages(nullptr);  // the rows keep their indexes without images
  EXPECT_EQ(list.ItemImageIndex(0), 1);
}

TEST(ListView, PopupMenuOpensWhereTheOperatorClicked) {
  // A list view with its header row and a memo, both scroll areas with an inner viewport.
  TListView list(nullptr);
  list.AddColumn("Channel", 150);
  list.AddItem("", {"Channel 1"});
  TMemo memo(nullptr);
  for (TWinControl* pControl : std::initializer_list<TWinControl*>{&list, &memo}) {
    TPopupMenu menu(nullptr);
    int iPopups = 0;
    menu.OnPopup = [&](TObject*) { ++iPopups; };
    pControl->SetBounds(0, 0, 200, 100);
    pControl->SetPopupMenu(&menu);
    EXPECT_EQ(pControl->PopupMenu(), &menu);
    vSimulateContextMenu(pControl, 10, 40);
    EXPECT_EQ(iPopups, 1);
    EXPECT_EQ(menu.PopupPoint(), TPoint(10, 40));
    pControl->SetPopupMenu(nullptr);
  }
}

// Which pages show, as a text: "+" for the shown page, "-" for the others.
String strShown(const TPageControl& pages) {
  String shown;
  for (int i = 0; i < pages.PageCount(); ++i) shown += pages.Pages(i)->Visible() ? "+" : "-";
  return shown;
}

TEST(PageControl, PagesAddedAtRunTimeShowOneAtATime) {
  TPageControl pages(nullptr);
  pages.SetBounds(0, 0, 300, 200);
  int iChanges = 0;
  pages.OnChange = [&](TObject*) { ++iChanges; };
  EXPECT_EQ(pages.ActivePage(), nullptr);
  EXPECT_EQ(pages.ActivePageIndex(), -1);
  std::vector<TTabSheet*> sheets;
  for (const char* caption : {"ComPort1", "ComPort2", "ComPort3"}) {
    auto* pSheet = new TTabSheet(&pages);
    pSheet->SetPageControl(&pages);
    pSheet->SetCaption(caption);
    sheets.push_back(pSheet);
  }
  EXPECT_EQ(pages.PageCount(), 3);
  EXPECT_EQ(pages.ActivePage(), sheets[0]);  // the first page added
  EXPECT_EQ(strShown(pages), "+--");
  EXPECT_EQ(sheets[2]->PageIndex(), 2);
  EXPECT_EQ(sheets[2]->Caption(), "ComPort3");
  // A page fills the room under the tabs.
  EXPECT_EQ(sheets[1]->Width(), 300);
  EXPECT_GT(sheets[1]->Top(), 0);
  EXPECT_EQ(sheets[1]->Top() + sheets[1]->Height(), 200);

  pages.SetActivePageIndex(2);
  EXPECT_EQ(strShown(pages), "--+");
  pages.SetActivePage(sheets[1]);
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  pages.SetActivePageIndex(7);
  EXPECT_EQ(strShown(pages), "---");
  TTabSheet stranger(nullptr);
  pages.SetActivePage(&stranger);  // not one of its pages
  EXPECT_EQ(pages.ActivePage(), nullptr);
  EXPECT_EQ(iChanges, 0);  // nothing from code
}

TEST(PageControl, HiddenOrRemovedActivePageGivesWayToItsNeighbour) {
  TPageControl pages(nullptr);
  std::vector<TTabSheet*> sheets;
  for (int i = 0; i < 4; ++i) {
    sheets.push_back(new TTabSheet(nullptr));
    sheets.back()->SetPageControl(&pages);
  }
  pages.SetActivePageIndex(1);
  sheets[1]->SetTabVisible(false);  // the next tab takes its place
  EXPECT_EQ(pages.ActivePageIndex(), 2);
  EXPECT_EQ(strShown(pages), "--+-");
  sheets[1]->SetTabVisible(true);
  EXPECT_EQ(pages.ActivePageIndex(), 2);
  pages.SetActivePageIndex(3);
  sheets[3]->SetTabVisible(false);  // none after it: the one before
  EXPECT_EQ(pages.ActivePageIndex(), 2);
  delete sheets[2];  // deleting leaves the page control
  EXPECT_EQ(pages.PageCount(), 3);
  EXPECT_EQ(pages.ActivePage(), sheets[1]);
  sheets[0]->SetPageControl(nullptr);
  EXPECT_EQ(pages.PageCount(), 2);
  EXPECT_EQ(sheets[0]->PageIndex(), -1);
  delete sheets[0];
  // The page control deletes the pages it holds when it goes.
}

TEST(PageControl, OperatorsTabChoiceFiresOnChange) {
  TPageControl pages(nullptr);
  pages.SetBounds(0, 0, 400, 200);
  for (const char* caption : {"Auto Boot", "Alarm", "Layout"}) {
    auto* pSheet = new TTabSheet(&pages);
    pSheet->SetPageControl(&pages);
    pSheet->SetCaption(caption);
  }
  std::vector<int> changes;
  pages.OnChange = [&](TObject* pSender) {
    EXPECT_EQ(pSender, &pages);
    changes.push_back(pages.ActivePageIndex());
  };
  // The tabs sit side by side in the top row: a click towards the right end
  // of the row's filled part picks the last one.
  pages.Pages(1)->SetTabVisible(false);
  vSimulateClick(&pages, mbLeft, 5, 5);
  EXPECT_TRUE(changes.empty());  // the shown tab again: no change
  int x = 5;
  while (x < 400 && changes.empty()) {
    vSimulateClick(&pages, mbLeft, x, 5);
    x += 5;
  }
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(strShown(pages), "--+");
}

}  // namespace
