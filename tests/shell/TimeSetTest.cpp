/*
 * Drives the time-setting form through its edits, scrolls and buttons, then reads the results from
 * the timer and status panel. The fixture hands both targets to the form before showing it. Set
 * writes the interval and the text and hides the form; Cancel leaves both targets alone, and a bad
 * entry leaves the interval alone.
 */
#include "shell/Form_timeset.h"

#include <gtest/gtest.h>

#include "platform/Bars.h"
#include "platform/ExtCtrls.h"
#include "platform/MessageBoxRecorder.h"

namespace {

class TimeSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = bar.Panels()->Add();
    form.vSetTarget(&timer, panel);
    timer.SetEnabled(false);
    form.Show();
  }

  TTimeSet form{nullptr};
  TTimer timer{nullptr};
  TStatusBar bar{nullptr};
  TStatusPanel* panel = nullptr;
};

TEST_F(TimeSetTest, SetGivesTheIntervalAndThePanelTextAndCloses) {
  EXPECT_EQ(form.Caption(), "Set automatic update time");
  EXPECT_EQ(form.HEdit->Text(), "0");
  EXPECT_EQ(form.HEdit->MaxLength(), 2);
  form.MEdit->SetText("1");
  form.SEdit->SetText("30");
  form.SetButton->Click();
  // 0 h, 1 min and 30 s make 90 s, which the timer holds as 90000 ms.
  EXPECT_EQ(timer.Interval(), 90000u);
  EXPECT_EQ(panel->Text(), "00:01:30");
  EXPECT_FALSE(form.Visible());
}

TEST_F(TimeSetTest, KeepsItsFixedSize) {
  EXPECT_EQ(form.Width(), 281);
  EXPECT_EQ(form.Height(), 99);
  form.SetBounds(form.Left(), form.Top(), 400, 300);
  EXPECT_EQ(form.Width(), 281);
  EXPECT_EQ(form.Height(), 99);
  form.Close();
}

TEST_F(TimeSetTest, CancelChangesNothing) {
  timer.SetInterval(1234);
  panel->SetText("before");
  form.HEdit->SetText("2");
  form.CancelButton->Click();
  EXPECT_EQ(timer.Interval(), 1234u);
  EXPECT_EQ(panel->Text(), "before");
  EXPECT_FALSE(form.Visible());
}

TEST_F(TimeSetTest, FieldsAreShownAsEnteredWithALeadingZeroWhenShort) {
  EXPECT_EQ(strTimeSetText("1", "05", "7"), "01:05:07");
  EXPECT_EQ(strTimeSetText("23", "59", "00"), "23:59:00");
  // A field shorter than two characters gets one zero in front, so "7" gives "07" but an empty
  // field gives "0", not "00".
  EXPECT_EQ(strTimeSetText("", "0", "10"), "0:00:10");
}

TEST_F(TimeSetTest, SecondsAndMinutesCarryAtSixtyAndHoursStopAt23) {
  form.SEdit->SetText("59");
  form.MEdit->SetText("59");
  form.HEdit->SetText("22");
  // One click at 22:59:59 carries through both fields and gives 23:0:0.
  form.SScroll->Click(btNext);
  EXPECT_EQ(form.SEdit->Text(), "0");
  EXPECT_EQ(form.MEdit->Text(), "0");
  EXPECT_EQ(form.HEdit->Text(), "23");
  form.MEdit->SetText("59");
  // At 23:59 the minutes still wrap to 0, but the hour has nowhere to carry to and stays 23.
  form.MScroll->Click(btNext);
  EXPECT_EQ(form.MEdit->Text(), "0");
  EXPECT_EQ(form.HEdit->Text(), "23");
  form.SScroll->Click(btNext);
  EXPECT_EQ(form.SEdit->Text(), "1");
}

TEST_F(TimeSetTest, AFieldThatIsNoNumberShowsTheErrorAndKeepsTheTimer) {
  timer.SetInterval(1000);
  form.SEdit->SetText("x");
  form.SetButton->Click();
  EXPECT_EQ(timer.Interval(), 1000u);
  ASSERT_EQ(TMessageBoxRecorder::pGetInstalled()->GetTexts().size(), 1u);
  EXPECT_TRUE(form.Visible());
}

}  // namespace
