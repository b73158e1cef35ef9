/*
 * Checks a time dialog by running it modally and working its arrows, edits and buttons. bRun lets
 * a timer call act once the window is up and returns what Execute gives, so act must end with Set
 * or Cancel. The lowest time is a floor for the whole time of day; the tests follow it on opening,
 * on arrow clicks and on Set. The outcome is read from the dialog's Time after the run.
 */
#include "components/Selecttimedialog.h"

#include <gtest/gtest.h>

#include "platform/Screen.h"
#include "tests/components/ModalDriver.h"

namespace {

TTimeOfDay Tod(std::uint32_t h, std::uint32_t m, std::uint32_t s) {
  TTimeOfDay t;
  t.vSetTime(h, m, s);
  return t;
}

class SelecttimedialogTest : public ::testing::Test {
 protected:
  // Runs the dialog; act drives its window.
  bool bRun(const std::function<void(TSelectTimeDialogForm&)>& act) {
    TModalDriver driver([this] { return dialog.pGetWindow() != nullptr; },
                        [this, act] { act(*dialog.pGetWindow()); });
    return dialog.Execute();
  }

  TSelectTimeDialog dialog{nullptr};
};

TEST_F(SelecttimedialogTest, OpensAtTheLowestTimeAndCancelKeepsIt) {
  dialog.vSetMinMins(10);
  // 0:05:30 is below the floor of 0:10:00, so the window opens at the floor itself, and the 30
  // seconds go as well.
  dialog.Time = Tod(0, 5, 30);
  int shown[3] = {};
  const bool bSet = bRun([&](TSelectTimeDialogForm& w) {
    shown[0] = w.HourArrows->Position();
    shown[1] = w.MinArrows->Position();
    shown[2] = w.SecArrows->Position();
    EXPECT_EQ(w.MinEdit->Text(), "10");
    EXPECT_EQ(w.Caption(), "Select time");
    w.CancelButton->Click();
  });
  EXPECT_FALSE(bSet);
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[1], 10);
  EXPECT_EQ(shown[2], 0);
  // Cancel does not bring 0:05:30 back: Time holds the raised value.
  EXPECT_EQ(dialog.Time.strGetTime(), "00:10:00");
}

TEST_F(SelecttimedialogTest, SetReturnsTheArrowsTime) {
  dialog.Time = Tod(1, 2, 3);
  const bool bSet = bRun([](TSelectTimeDialogForm& w) {
    // From 1:02:03 the hour goes to 2 and the minute to 1. Three clicks take the seconds to 0, and
    // the fourth neither wraps to 59 nor borrows from the minutes.
    w.HourArrows->Click(btNext);
    w.MinArrows->Click(btPrev);
    w.SecArrows->Click(btPrev);
    w.SecArrows->Click(btPrev);
    w.SecArrows->Click(btPrev);
    w.SecArrows->Click(btPrev);  // at 0: stays
    w.SetButton->Click();
  });
  EXPECT_TRUE(bSet);
  EXPECT_EQ(dialog.Time.strGetTime(), "02:01:00");
}

TEST_F(SelecttimedialogTest, TheLowestTimeLimitsTheWholeTimeNotEachField) {
  dialog.vSetMinMins(5);
  dialog.Time = Tod(1, 3, 0);
  bRun([](TSelectTimeDialogForm& w) {
    w.MinArrows->Click(btPrev);  // 1:02:00 is above 0:05:00
    EXPECT_EQ(w.MinArrows->Position(), 2);
    w.HourArrows->Click(btPrev);  // 0:02:00 would be below
    EXPECT_EQ(w.HourArrows->Position(), 1);
    w.SetButton->Click();
  });
  // The refused hour click changed no field, so Set returns the hour as it was with the lowered
  // minute.
  EXPECT_EQ(dialog.Time.strGetTime(), "01:02:00");
}

TEST_F(SelecttimedialogTest, TypedFieldsCountButNeverBelowTheLowestTime) {
  dialog.vSetMinMins(30);
  dialog.Time = Tod(2, 0, 0);
  bRun([](TSelectTimeDialogForm& w) {
    w.HourEdit->SetText("7");
    w.MinEdit->SetText("x");  // no number: the arrows' value stands
    w.SecArrows->Click(btNext);
    w.SetButton->Click();
  });
  // Each part has its own source: the hour is the typed 7, the minute falls back to the arrows' 0,
  // and the second is the arrow's step from 0 to 1.
  EXPECT_EQ(dialog.Time.strGetTime(), "07:00:01");
  bRun([](TSelectTimeDialogForm& w) {
    // The seconds still hold 1 from the first run, so the fields now say 0:05:01. That is below
    // 0:30:00, and the floor replaces the whole time, seconds included.
    w.HourEdit->SetText("0");
    w.MinEdit->SetText("5");
    w.SetButton->Click();
  });
  EXPECT_EQ(dialog.Time.strGetTime(), "00:30:00");
}

TEST_F(SelecttimedialogTest, OnlyTheOfferedFieldsShow) {
  // Each further field widens the window by 61 pixels: 175, 236, 297.
  const struct { TdTimeSelectionItems items; bool hour, min, sec; int width; } cases[] = {
      {{tsiMIN}, false, true, false, 175},
      {{tsiHOUR, tsiMIN}, true, true, false, 236},
      {{tsiHOUR, tsiMIN, tsiSEC}, true, true, true, 297},
  };
  for (const auto& c : cases) {
    // One dialog serves all three runs, so a field hidden in one run has to come back in a later
    // one.
    dialog.TimeSelectionItems = c.items;
    bRun([&](TSelectTimeDialogForm& w) {
      EXPECT_EQ(w.HourBox->Visible(), c.hour);
      EXPECT_EQ(w.MinBox->Visible(), c.min);
      EXPECT_EQ(w.SecBox->Visible(), c.sec);
      EXPECT_EQ(w.Width(), c.width);
      w.CancelButton->Click();
    });
  }
}

TEST_F(SelecttimedialogTest, PlacedAtLeftAndTopOrCentred) {
  dialog.Centered = false;
  dialog.Left = 30;
  dialog.Top = 40;
  bRun([](TSelectTimeDialogForm& w) {
    EXPECT_EQ(w.Left(), 30);
    EXPECT_EQ(w.Top(), 40);
    w.CancelButton->Click();
  });
  // Left and Top still hold 30 and 40 but no longer count once Centered is set.
  dialog.Centered = true;
  bRun([](TSelectTimeDialogForm& w) {
    EXPECT_EQ(w.Left(), ScreenCentredOrigin(w.Width(), w.Height()).x);
    w.CancelButton->Click();
  });
}

TEST_F(SelecttimedialogTest, LowestTimeSettersClamp) {
  // Values past the end of a field are cut to its last valid one: 30 hours to 23, 75 minutes to
  // 59, and 60 seconds, the first value out of range, to 59.
  dialog.vSetMinHours(30);
  dialog.vSetMinMins(75);
  dialog.vSetMinSecs(60);
  EXPECT_EQ(dialog.u32GetMinHours(), 23u);
  EXPECT_EQ(dialog.u32GetMinMins(), 59u);
  EXPECT_EQ(dialog.u32GetMinSecs(), 59u);
}

}  // namespace
