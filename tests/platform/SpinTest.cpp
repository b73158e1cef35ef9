// Spin edits keep their value within limits and report every change; spin
// buttons report which arrow was pressed.
#include "platform/Spin.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/InputSimulation.h"

namespace {

TEST(SpinTest, SpinEditClampsAndReportsChangesFromCodeAndKeys) {
  TSpinEdit spin(nullptr);
  std::vector<int> changes;
  spin.OnChange = [&](TObject* pSender) {
    EXPECT_EQ(pSender, &spin);
    changes.push_back(spin.Value());
  };
  // Equal limits (0 and 0 at first) mean none.
  spin.SetValue(-70000);
  spin.SetValue(1000000);
  spin.SetMaxValue(10);  // the value moves into the range, a change too
  spin.SetMinValue(1);
  EXPECT_EQ(spin.Value(), 10);
  spin.SetValue(10);  // the same value: no change
  spin.SetValue(0);
  spin.SetValue(99);
  spin.SetIncrement(4);
  spin.SetValue(5);
  vSimulateKey(&spin, VK_UP, 0);
  vSimulateKey(&spin, VK_UP, 0);
  vSimulateKey(&spin, VK_DOWN, 0);
  EXPECT_EQ(changes, (std::vector<int>{-70000, 1000000, 10, 1, 10, 5, 9, 10, 6}));
}

TEST(SpinTest, SpinButtonTellsItsArrowsApart) {
  TSpinButton button(nullptr);
  button.SetBounds(0, 0, 15, 21);
  std::vector<String> presses;
  button.OnUpClick = [&](TObject*) { presses.push_back("up"); };
  button.OnDownClick = [&](TObject*) { presses.push_back("down"); };
  const struct {
    TMouseButton mouse;
    int y;
  } cases[] = {{mbLeft, 2}, {mbLeft, 18}, {mbRight, 2}, {mbLeft, 9}, {mbLeft, 11}};
  for (const auto& c : cases) {
    vSimulateMouse(&button, smPress, c.mouse, TShiftState(), 7, c.y);
    vSimulateMouse(&button, smRelease, c.mouse, TShiftState(), 7, c.y);
  }
  EXPECT_EQ(presses, (std::vector<String>{"up", "down", "up", "down"}));
  // Each half shows its arrow.
  button.Repaint();
  bool bUpArrow = false;
  bool bDownArrow = false;
  for (int y = 1; y < 20; ++y) {
    if (button.Canvas()->Pixels(7, y) != clBlack) continue;
    (y < 10 ? bUpArrow : bDownArrow) = true;
  }
  EXPECT_TRUE(bUpArrow);
  EXPECT_TRUE(bDownArrow);
}

}  // namespace
