#include "platform/CustomControls.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "platform/Forms.h"
#include "platform/InputSimulation.h"
#include "platform/QtHost.h"
#include "tests/platform/EventPump.h"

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

class TFilled : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int paints = 0;
  TColor fill = clTeal;

 protected:
  // Leaves the right half undrawn.
  void Paint() override {
    ++paints;
    Canvas()->Brush.SetColor(fill);
    Canvas()->FillRect(TRect(0, 0, ClientWidth() / 2, ClientHeight()));
  }
};

// A control paints only while it shows: Repaint paints a shown one before it
// returns and only marks a hidden one. Reading its pixels shows what it
// would show, the undrawn part in its Color.
TEST(CustomControlsTest, RepaintPaintsAShownControlAtOnceAndOnlyMarksAHiddenOne) {
  TForm form(nullptr);
  auto* pControl = new TFilled(&form);
  pControl->SetBounds(0, 0, 10, 10);
  pControl->SetColor(clYellow);
  pControl->Repaint();
  EXPECT_EQ(pControl->paints, 0);
  EXPECT_EQ(pControl->Canvas()->Pixels(1, 1), clTeal);
  EXPECT_EQ(pControl->Canvas()->Pixels(9, 9), clYellow);
  EXPECT_EQ(pControl->Canvas()->Pixels(10, 0), -1);

  pControl->SetParent(&form);
  form.Show();
  ASSERT_TRUE(bPumpUntil([&] { return pControl->paints > 1; }));
  const int iShown = pControl->paints;
  pControl->fill = clRed;
  pControl->Repaint();
  EXPECT_EQ(pControl->paints, iShown + 1);
  // Invalidate paints when the window system next asks, once for many.
  pControl->Invalidate();
  pControl->Invalidate();
  ASSERT_TRUE(bPumpUntil([&] { return pControl->paints > iShown + 1; }));
  EXPECT_EQ(pControl->paints, iShown + 2);
  EXPECT_EQ(pControl->Canvas()->Pixels(1, 1), clRed);

  pControl->SetVisible(false);
  const int iHidden = pControl->paints;
  pControl->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(pControl->paints, iHidden);
}

// Until it has a parent a painted control's widget waits in a hidden holder,
// never a window of its own; taken off its parent it goes back there.
TEST(CustomControlsTest, APaintedControlIsNeverAWindow) {
  TForm form(nullptr);
  auto* pControl = new TFilled(&form);
  QWidget* pWidget = pWidgetOf<QWidget>(pControl);
  EXPECT_FALSE(pWidget->isWindow());
  pControl->SetParent(&form);
  pControl->SetParent(nullptr);
  EXPECT_FALSE(pWidget->isWindow());
  EXPECT_FALSE(pWidget->isVisible());
}

// A face draws its disabled look itself (a label's grey text), so enabling
// or disabling it paints it again when it next shows.
TEST(CustomControlsTest, EnablingPaintsTheFaceAgain) {
  class TCounted : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
    std::vector<bool> paintedEnabled;

   protected:
    void Paint() override { paintedEnabled.push_back(Enabled()); }
  } control(nullptr);
  control.SetBounds(0, 0, 10, 10);
  QWidget* pWidget = pWidgetOf<QWidget>(&control);
  pWidget->grab();
  control.SetEnabled(false);
  pWidget->grab();
  control.SetEnabled(true);
  pWidget->grab();
  EXPECT_EQ(control.paintedEnabled, (std::vector<bool>{true, false, true}));
}

}  // namespace
