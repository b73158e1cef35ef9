#include "platform/CustomControls.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/InputSimulation.h"

namespace {

// Records the input calls in order, with the shift state's flags that matter.
class TRecordingControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<String> calls;

 protected:
  static String strShift(TShiftState s) {
    String text;
    if (s.Contains(ssLeft)) text += "L";
    if (s.Contains(ssRight)) text += "R";
    if (s.Contains(ssCtrl)) text += "C";
    if (s.Contains(ssDouble)) text += "D";
    return text;
  }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    calls.push_back("down " + strShift(s) + " " + IntToStr(x) + "," + IntToStr(y));
  }
  void MouseUp(TMouseButton b, TShiftState s, int, int) override { calls.push_back("up " + strShift(s)); }
  void MouseMove(TShiftState s, int, int) override { calls.push_back("move " + strShift(s)); }
  void Click() override { calls.push_back("click"); }
  void DblClick() override { calls.push_back("dblclick"); }
};

TEST(CustomControlsTest, MouseInputArrivesInTheClassLibrarysOrder) {
  TRecordingControl control(nullptr);
  control.SetBounds(0, 0, 50, 50);
  vSimulateMouse(&control, smPress, mbLeft, TShiftState(), 5, 6);
  vSimulateMouse(&control, smRelease, mbLeft, TShiftState(), 5, 6);
  vSimulateMouse(&control, smDoubleClick, mbLeft, TShiftState(), 5, 6);
  vSimulateMouse(&control, smRelease, mbLeft, TShiftState(), 5, 6);
  EXPECT_EQ(control.calls, (std::vector<String>{"down L 5,6", "click", "up ", "dblclick", "down LD 5,6", "up "}));
}

TEST(CustomControlsTest, ButtonsModifiersAndClickOnlyInside) {
  TRecordingControl control(nullptr);
  control.SetBounds(0, 0, 50, 50);
  vSimulateMouse(&control, smPress, mbRight, TShiftState{ssCtrl}, 1, 1);
  vSimulateMouse(&control, smMove, mbRight, TShiftState{ssCtrl}, 2, 2);
  vSimulateMouse(&control, smRelease, mbRight, TShiftState{ssCtrl}, 2, 2);
  // A left press released outside the control is no click.
  vSimulateMouse(&control, smPress, mbLeft, TShiftState(), 1, 1);
  vSimulateMouse(&control, smRelease, mbLeft, TShiftState(), 80, 1);
  EXPECT_EQ(control.calls, (std::vector<String>{"down RC 1,1", "move RC", "up C", "down L 1,1", "up "}));
}

TEST(CustomControlsTest, RepaintPaintsAtOnceOnTheFace) {
  class TFilled : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
    int paints = 0;

   protected:
    void Paint() override {
      ++paints;
      Canvas()->Brush.SetColor(clTeal);
      Canvas()->FillRect(ClientRect());
    }
  } control(nullptr);
  control.SetBounds(0, 0, 10, 10);
  control.Repaint();
  EXPECT_EQ(control.paints, 1);
  EXPECT_EQ(control.Canvas()->Pixels(9, 9), clTeal);
  control.SetVisible(false);
  control.Repaint();
  EXPECT_EQ(control.paints, 1);
}

}  // namespace
