// Up-down arrows step by their increment within their range and ask before
// they move; track bars keep their position within range.
#include "platform/Sliders.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/StdCtrls.h"

namespace {

TEST(SlidersTest, UpDownStepsByItsIncrementAndStopsAtItsEnds) {
  TUpDown arrows(nullptr);
  TEdit edit(nullptr);
  arrows.SetMin(660);
  arrows.SetMax(3300);
  arrows.SetIncrement(10);
  arrows.SetPosition(660);
  arrows.SetAssociate(&edit);
  std::vector<String> clicks;
  arrows.OnClick = [&](TObject* pSender, TUDBtnType button) {
    EXPECT_EQ(pSender, &arrows);
    clicks.push_back((button == btNext ? "next " : "prev ") + IntToStr(arrows.Position()));
  };
  arrows.Click(btPrev);  // at the lower end: nothing
  arrows.Click(btNext);
  EXPECT_EQ(edit.Text(), "670");
  arrows.SetPosition(3295);  // from code: no click
  arrows.Click(btNext);      // the last step stops at the end
  arrows.Click(btNext);
  bool bAllow = false;
  arrows.OnChangingEx = [&](TObject*, bool& allow, int newValue, TUpDownDirection direction) {
    EXPECT_EQ(newValue, 3290);
    EXPECT_EQ(direction, updDown);
    allow = bAllow;
  };
  arrows.Click(btPrev);  // refused
  bAllow = true;
  arrows.Click(btPrev);
  EXPECT_EQ(clicks, (std::vector<String>{"next 670", "next 3300", "prev 3290"}));
  // A number typed into the edit within the range is the position.
  edit.SetText("1000");
  arrows.OnChangingEx = nullptr;
  arrows.Click(btNext);
  EXPECT_EQ(arrows.Position(), 1010);
}

TEST(SlidersTest, TrackBarPullsPositionsIntoRangeAndFiresOnlyOnMoves) {
  TTrackBar bar(nullptr);
  bar.SetRange(660, 3300);
  int iChanges = 0;
  bar.OnChange = [&](TObject*) { ++iChanges; };
  bar.SetPosition(100);  // pulled to 660, where it stands: no move
  EXPECT_EQ(bar.Position(), 660);
  EXPECT_EQ(iChanges, 0);
  bar.SetPosition(5000);
  EXPECT_EQ(bar.Position(), 3300);
  EXPECT_EQ(iChanges, 1);
}

}  // namespace
