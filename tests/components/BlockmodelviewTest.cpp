#include "components/Blockmodelview.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/InputSimulation.h"
#include "platform/Menus.h"
#include "tests/components/PinnedFont.h"

namespace {

class BlockModelViewTest : public ::testing::Test {
 protected:
  BlockModelViewTest() {
    vPinTestFont();
    // A: a0 -> B, a1; B: b0 -> C, b1; C: c0.
    for (const char* pName : {"A", "B", "C"}) EXPECT_TRUE(view.CreateModel(pName));
    for (const auto& [pRow, pBlock] : std::vector<std::pair<const char*, const char*>>{
             {"A", "a0"}, {"A", "a1"}, {"B", "b0"}, {"B", "b1"}, {"C", "c0"}}) {
      EXPECT_TRUE(view.CreateBlockToModel(pRow, pBlock));
    }
    pBlock("A", "a0")->vSetReferenceText("B");
    pBlock("B", "b0")->vSetReferenceText("C");
    view.OnBlockClick = [this](TModel* pModel, TModelBlock* pModelBlock) {
      clicks.push_back(pModel->strGetModelName() + "/" + (pModelBlock ? pModelBlock->strGetLedText() : "-"));
    };
  }

  TModelBlock* pBlock(const String& strRow, const String& strBlock) {
    return view.pGetModelByName(strRow)->pGetBlockByName(strBlock);
  }

  // What the platform does when the operator clicks the block.
  void vClick(const String& strRow, const String& strBlock) {
    TModelBlock* p = pBlock(strRow, strBlock);
    p->OnLedClick(p);
  }

  std::vector<String> vShownRows() {
    std::vector<String> rows;
    for (std::uint32_t i = 0; i < view.u32GetActiveModelCount(); ++i) {
      rows.push_back(view.pGetActiveModelAt(i)->strGetModelName());
    }
    return rows;
  }

  TBlockModelView view{nullptr};
  std::vector<String> clicks;
};

TEST_F(BlockModelViewTest, RowsOpenAndCloseOnClick) {
  ASSERT_TRUE(view.SetActiveModel("A"));
  EXPECT_EQ(vShownRows(), std::vector<String>{"A"});

  vClick("A", "a0");  // refers to B: B opens below A
  EXPECT_EQ(vShownRows(), (std::vector<String>{"A", "B"}));
  EXPECT_EQ(view.pGetModelByName("B")->u32GetTop(), 50u);
  EXPECT_EQ(pBlock("B", "b0")->Top(), 58);
  EXPECT_TRUE(pBlock("B", "b0")->Visible());
  EXPECT_EQ(view.GetActiveModel()->strGetModelName(), "A");
  EXPECT_EQ(view.GetActiveBlock(), pBlock("A", "a0"));

  vClick("A", "a1");  // no reference: the rows below A close
  EXPECT_EQ(vShownRows(), std::vector<String>{"A"});
  EXPECT_FALSE(pBlock("B", "b0")->Visible());
  EXPECT_EQ(view.pGetModelByName("B")->u32GetTop(), 0u);

  vClick("A", "a0");
  vClick("B", "b0");  // the chain unfolds: C below B
  EXPECT_EQ(vShownRows(), (std::vector<String>{"A", "B", "C"}));
  EXPECT_EQ(view.GetActiveModel()->strGetModelName(), "B");
  vClick("A", "a0");  // B is shown: A and B stay, the rows below B close
  EXPECT_EQ(vShownRows(), (std::vector<String>{"A", "B"}));
  EXPECT_EQ(view.GetActiveModel()->strGetModelName(), "A");
  EXPECT_EQ(clicks, (std::vector<String>{"A/a0", "A/a1", "A/a0", "B/b0", "A/a0"}));
}

TEST_F(BlockModelViewTest, DrawingFramesTheActiveRowAndJoinsReferences) {
  ASSERT_TRUE(view.SetActiveModel("A"));
  vClick("A", "a0");
  view.Repaint();
  const TModelBlock* pSource = pBlock("A", "a0");
  const TRect lower = view.pGetModelByName("B")->GetModelRect();
  // The first reference line runs from the block's bottom-left corner to the
  // lower row's top-left corner; its middle lies on the line.
  const int iX = (pSource->Left() + lower.left) / 2;
  const int iY = (pSource->Top() + pSource->Height() + lower.top) / 2;
  EXPECT_EQ(view.Canvas()->Pixels(iX, iY), clBlue);
  const TRect active = view.pGetModelByName("A")->GetModelRect();
  EXPECT_EQ(view.Canvas()->Pixels(active.left - 4, active.top + 2), clRed);
  EXPECT_EQ(view.Canvas()->Pixels(view.Width() - 5, view.Height() - 5), clWhite);
}

TEST_F(BlockModelViewTest, BlocksStandInAChainWithSharedBorders) {
  ASSERT_TRUE(view.SetActiveModel("A"));
  const TModelBlock* pFirst = pBlock("A", "a0");
  const TModelBlock* pSecond = pBlock("A", "a1");
  EXPECT_EQ(pFirst->Left(), 8);
  EXPECT_EQ(pSecond->Left(), pFirst->Left() + pFirst->Width() - 1);
  EXPECT_EQ(view.u32GetModelWidth("A"), static_cast<std::uint32_t>(pFirst->Width() + pSecond->Width()));
  EXPECT_EQ(view.u32GetModelWidth("none"), 0u);
  vClick("A", "a1");
  ASSERT_TRUE(view.DeleteBlockFromModel("A", "a0"));  // refers to B: B is taken off the screen
  EXPECT_EQ(pSecond->Left(), 8);
  EXPECT_EQ(view.GetActiveBlock(), nullptr);  // a deletion clears the active block, lit no more
  EXPECT_FALSE(pSecond->bGetLedState());
  EXPECT_FALSE(view.DeleteBlockFromModel("A", "a0"));
  // The reference colour marks a referring block; the block colour the rest.
  EXPECT_EQ(pBlock("B", "b0")->tdGetOFFColor(), clYellow);
  EXPECT_EQ(pBlock("B", "b1")->tdGetOFFColor(), clGreen);
}

TEST_F(BlockModelViewTest, RowListOperations) {
  EXPECT_FALSE(view.CreateModel("A"));
  EXPECT_EQ(view.u32GetModelCount(), 3u);
  EXPECT_EQ(view.GetActiveBlock(), nullptr);
  EXPECT_FALSE(view.SetActiveModel("none"));
  EXPECT_EQ(view.u32GetModelIndex("C"), 2u);
  EXPECT_EQ(view.pGetModel("b1"), view.pGetModelByName("B"));

  // A new name reaches the references to the row.
  ASSERT_TRUE(view.RenameModel("B", "Beta"));
  EXPECT_FALSE(view.RenameModel("Beta", "C"));
  EXPECT_EQ(pBlock("A", "a0")->strGetReferenceText(), "Beta");
  ASSERT_TRUE(view.SetActiveModel("A"));
  vClick("A", "a0");
  EXPECT_EQ(vShownRows(), (std::vector<String>{"A", "Beta"}));

  int iListChanges = 0;
  view.OnModelListChanged = [&](TObject* pSender) {
    EXPECT_EQ(pSender, &view);
    ++iListChanges;
  };
  ASSERT_TRUE(view.DeleteActiveModel());  // A goes; Beta, still shown, becomes active
  EXPECT_EQ(view.GetActiveModel()->strGetModelName(), "Beta");
  EXPECT_EQ(vShownRows(), std::vector<String>{"Beta"});
  EXPECT_FALSE(view.DeleteModel("A"));
  view.Clear();
  EXPECT_EQ(view.u32GetModelCount(), 0u);
  EXPECT_EQ(view.GetActiveModel(), nullptr);
  EXPECT_EQ(iListChanges, 2);
}

TEST_F(BlockModelViewTest, AutoSizeFollowsTheShownRows) {
  view.vSetAutoSize(true);
  EXPECT_EQ(view.Width(), 400);
  EXPECT_EQ(view.Height(), 100);
  ASSERT_TRUE(view.SetActiveModel("A"));
  vClick("A", "a0");
  vClick("B", "b0");
  view.Canvas()->Pixels(0, 0);  // reading renders the view as it shows
  // Three rows of 20 with gaps of 30 and the margins need more than 100.
  EXPECT_EQ(view.Height(), 2 * 50 + 20 + 16);
}

TEST_F(BlockModelViewTest, RightButtonOpensThePopupMenuWhereItWasReleased) {
  TPopupMenu menu(nullptr);
  int iPopups = 0;
  menu.OnPopup = [&](TObject*) { ++iPopups; };
  vSimulateMouse(&view, smPress, mbRight, TShiftState(), 30, 12);
  vSimulateMouse(&view, smRelease, mbRight, TShiftState(), 30, 12);  // no menu set: nothing
  view.PopupMenu = &menu;
  vSimulateMouse(&view, smPress, mbLeft, TShiftState(), 30, 12);
  vSimulateMouse(&view, smRelease, mbLeft, TShiftState(), 30, 12);
  EXPECT_EQ(iPopups, 0);
  vSimulateMouse(&view, smPress, mbRight, TShiftState(), 30, 12);
  vSimulateMouse(&view, smRelease, mbRight, TShiftState(), 30, 12);
  EXPECT_EQ(iPopups, 1);
  EXPECT_EQ(menu.PopupPoint().x, view.ClientToScreen(TPoint(30, 12)).x);
  EXPECT_EQ(menu.PopupPoint().y, view.ClientToScreen(TPoint(30, 12)).y);
}

}  // namespace
