/*
 * Runs a colour dialog modally and works the sliders and buttons of its window. bRun sets up a
 * timer that calls act once the window exists, then blocks in Execute, so act has to press OK or
 * Cancel for the run to end. The result is read from the dialog afterwards.
 */
#include "components/Selectrgbcolordialog.h"

#include <gtest/gtest.h>

#include "tests/components/ModalDriver.h"

namespace {

class SelectrgbcolordialogTest : public ::testing::Test {
 protected:
  bool bRun(const std::function<void(TSelectRgbColorForm&)>& act) {
    TModalDriver driver([this] { return dialog.pGetWindow() != nullptr; },
                        [this, act] { act(*dialog.pGetWindow()); });
    return dialog.Execute();
  }

  TSelectRgbColorDialog dialog{nullptr};
};

TEST_F(SelectrgbcolordialogTest, SlidersShowAndEditTheComponents) {
  dialog.vSetBgColor(static_cast<TColor>(0x11223344));
  dialog.vSetFgColor(clRed);
  const bool bOk = bRun([](TSelectRgbColorForm& w) {
    EXPECT_EQ(w.Width(), 211);
    EXPECT_FALSE(w.ComponentBoxes[0]->Visible());
    // The sliders run upside down: position is 255 minus the component, so red 0x44, which is 68,
    // stands at 187.
    EXPECT_EQ(w.ComponentTrackBars[1]->Position(), 255 - 0x44);  // red
    EXPECT_EQ(w.ComponentTrackBars[3]->Position(), 255 - 0x22);  // blue
    EXPECT_EQ(w.ComponentEdits[2]->Text(), "51");                // green 0x33
    w.Preview->Repaint();
    EXPECT_EQ(w.Preview->Canvas()->Pixels(5, 5), 0x223344);
    w.ComponentTrackBars[1]->SetPosition(0);  // the top: full red
    EXPECT_EQ(w.ComponentEdits[1]->Text(), "255");
    // There is no Repaint call before this check: moving the slider has to update the preview by
    // itself.
    EXPECT_EQ(w.Preview->Canvas()->Pixels(5, 5), 0x2233FF);
    w.OkButton->Click();
  });
  EXPECT_TRUE(bOk);
  EXPECT_EQ(dialog.tdGetBgColor(), 0x2233FF);
  // Alpha survives the edit although its slider was hidden.
  EXPECT_EQ(dialog.GetBgRecord().u8Alpha, 0x11);
  EXPECT_EQ(dialog.tdGetFgColor(), clRed);
}

TEST_F(SelectrgbcolordialogTest, AlphaSliderOnlyWhenAsked) {
  dialog.AdjustAlpha = true;
  dialog.vSetBgColor(0);
  const bool bOk = bRun([](TSelectRgbColorForm& w) {
    EXPECT_EQ(w.Width(), 273);
    EXPECT_TRUE(w.ComponentBoxes[0]->Visible());
    // Position 55 means alpha 255 - 55 = 200.
    w.ComponentTrackBars[0]->SetPosition(55);
    EXPECT_EQ(w.ComponentEdits[0]->Text(), "200");
    w.OkButton->Click();
  });
  EXPECT_TRUE(bOk);
  EXPECT_EQ(dialog.GetBgRecord().u8Alpha, 200);
}

TEST_F(SelectrgbcolordialogTest, CancelLeavesTheColourAsItWas) {
  dialog.vSetBgColor(clTeal);
  const bool bOk = bRun([](TSelectRgbColorForm& w) {
    w.ComponentTrackBars[1]->SetPosition(0);
    w.ComponentTrackBars[2]->SetPosition(0);
    w.CancelButton->Click();
  });
  EXPECT_FALSE(bOk);
  // Slider moves stay in the window until OK, so Cancel leaves the dialog's colour untouched.
  EXPECT_EQ(dialog.tdGetBgColor(), clTeal);
}

}  // namespace
