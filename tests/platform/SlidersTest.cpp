// Up-down arrows step by their increment within their range and ask before
// they move; track bars keep their position within range.
#include "platform/Sliders.h"

#include <gtest/gtest.h>

#include <QSlider>

#include <vector>

#include "platform/QtHost.h"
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

TEST(SlidersTest, TrackBarDrawsATickEveryFrequencyPositions) {
  TTrackBar bar(nullptr);
  bar.SetRange(0, 100);
  QSlider* pSlider = pWidgetOf<QSlider>(&bar);
  ASSERT_NE(pSlider, nullptr);
  EXPECT_NE(pSlider->tickPosition(), QSlider::NoTicks);
  EXPECT_EQ(bar.Frequency(), 1);
  EXPECT_EQ(pSlider->tickInterval(), 1);
  const struct {
    int given, kept;
  } cases[] = {{10, 10}, {0, 1}, {-5, 1}, {25, 25}};
  for (const auto& c : cases) {
    bar.SetFrequency(c.given);
    EXPECT_EQ(bar.Frequency(), c.kept) << c.given;
    EXPECT_EQ(pSlider->tickInterval(), c.kept) << c.given;
  }
}

}  // namespace
