/*
 * Checks the steps a panel's thread makes while the left button is held: near an edge, icon and
 * view keep moving without further mouse input. The tests press the button, then pump events until
 * a condition holds or for a set time, because the steps need the pump to take effect. They also
 * check that the steps end on release, at the plane's end and when the panel is destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "components/Drawpanel.h"
#include "components/DrawpanelThread.h"
#include "tests/platform/EventPump.h"

namespace {

using namespace std::chrono_literals;

class TProbePanel : public TDrawPanel {
 public:
  using TDrawPanel::TDrawPanel;
  using TDrawPanel::MouseDown;
  using TDrawPanel::MouseMove;
  using TDrawPanel::MouseUp;
  std::atomic<int> iPaints{0};

 protected:
  void Paint() override {
    // Counted before the base class draws, so every call to Paint adds one.
    ++iPaints;
    TDrawPanel::Paint();
  }
};

const TShiftState kLeft{ssLeft};

TEST(DrawpanelThreadedTest, HeldButtonNearTheRightOrBottomEdgeDragsIconAndViewUntilThePlaneEnds) {
  // Both points lie 10 from an edge of the panel.
  const struct {
    const char* pEdge;
    TPoint at;
    bool bHorizontal;
  } cases[] = {{"right", TPoint(290, 150), true}, {"bottom", TPoint(150, 290), false}};
  for (const auto& c : cases) {
    TProbePanel panel(nullptr);
    panel.CreateIcon("A", "", c.at, 0);
    panel.MouseDown(mbLeft, kLeft, c.at.x, c.at.y);
    panel.MouseMove(kLeft, c.at.x, c.at.y);
    const int iPlane = c.bHorizontal ? panel.i32GetBackPlaneWidth() : panel.i32GetBackPlaneHeight();
    // With the defaults the icon stops at 2000 - 28 = 1972 and the view at 2000 - 300 = 1700. Both
    // are awaited, since they needn't arrive together.
    const int iEnd = iPlane - panel.GetMaxRadius();
    const int iScrollEnd = iPlane - (c.bHorizontal ? panel.Width() : panel.Height());
    auto along = [&](TPoint p) { return c.bHorizontal ? p.x : p.y; };
    auto across = [&](TPoint p) { return c.bHorizontal ? p.y : p.x; };
    auto scroll = [&] { return c.bHorizontal ? panel.iGetScrollX() : panel.iGetScrollY(); };
    ASSERT_TRUE(bPumpUntil([&] { return along(panel.GetIconObject("A")->Pos) == iEnd && scroll() == iScrollEnd; }))
        << c.pEdge;
    // Movement must stay on one axis; the other coordinate keeps its 150.
    EXPECT_EQ(across(panel.GetIconObject("A")->Pos), 150) << c.pEdge;
    // It stays at the end while the button is held...
    vPumpFor(50ms);
    EXPECT_EQ(along(panel.GetIconObject("A")->Pos), iEnd) << c.pEdge;
    panel.MouseUp(mbLeft, TShiftState(), c.at.x, c.at.y);
  }
}

TEST(DrawpanelThreadedTest, ReleasedButtonStopsTheDragAtOnce) {
  TProbePanel panel(nullptr);
  panel.CreateIcon("A", "", 100, 120, 0);
  panel.vSetScroll(0, 100);  // the icon is now within R of the top edge
  // At scroll 100 the icon's y of 120 shows at 20 in the view. No move follows, so holding the
  // button is enough.
  panel.MouseDown(mbLeft, kLeft, 100, 20);
  const int iR = panel.GetMaxRadius();
  // Near the top the icon creeps up whatever the cursor does; never above R.
  ASSERT_TRUE(bPumpUntil([&] { return panel.GetIconObject("A")->Pos.y == iR; }));
  panel.MouseUp(mbLeft, TShiftState(), 100, 150);
  EXPECT_EQ(panel.iGetScrollY(), 0);
  // Scroll and icon go back to where the creeping began. A step still running after the release
  // would move them again.
  panel.vSetScroll(0, 100);
  panel.GetIconObject("A")->Pos.y = 120;
  vPumpFor(100ms);
  EXPECT_EQ(panel.GetIconObject("A")->Pos.y, 120);
  EXPECT_EQ(panel.iGetScrollY(), 100);
}

TEST(DrawpanelThreadedTest, NoStepsWithoutIconsOrWithoutTheButton) {
  TProbePanel panel(nullptr);
  // First the button is held with no icon, then an icon sits near the edge with no button held.
  // Neither may cause a step.
  panel.MouseDown(mbLeft, kLeft, 10, 10);
  vPumpFor(50ms);
  panel.MouseUp(mbLeft, TShiftState(), 10, 10);
  panel.CreateIcon("A", "", 290, 150, 0);
  vPumpFor(50ms);
  EXPECT_EQ(panel.GetIconObject("A")->Pos.x, 290);
  EXPECT_EQ(panel.iGetScrollX(), 0);
}

TEST(DrawpanelThreadedTest, HeldButtonAwayFromTheEdgesCostsNoRepaints) {
  TProbePanel panel(nullptr);
  panel.CreateIcon("A", "", 150, 150, 0);
  panel.MouseDown(mbLeft, kLeft, 150, 150);
  ASSERT_TRUE(panel.bGetIconActive());
  // Read after the press, so that painting caused by the press itself isn't counted.
  const int iBefore = panel.iPaints;
  vPumpFor(100ms);
  EXPECT_EQ(panel.iPaints, iBefore);
  EXPECT_EQ(panel.GetIconObject("A")->Pos, TPoint(150, 150));
  panel.MouseUp(mbLeft, TShiftState(), 150, 150);
}

TEST(DrawpanelThreadedTest, PanelGoesWhileTheButtonIsHeld) {
  for (int i = 0; i < 5; ++i) {
    auto pPanel = std::make_unique<TProbePanel>(nullptr);
    pPanel->CreateIcon("A", "", 290, 150, 0);
    pPanel->MouseDown(mbLeft, kLeft, 290, 150);
    pPanel->MouseMove(kLeft, 290, 150);
    // Waits of 0, 3, 6, 9 and 12 ms make the destruction fall at different moments of the thread's
    // work.
    vPumpFor(std::chrono::milliseconds(i * 3));
    pPanel.reset();  // joins the thread; a waiting step must not touch a dead panel
  }
}

}  // namespace
