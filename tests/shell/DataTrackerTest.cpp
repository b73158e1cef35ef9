#include "shell/Form_datatracker.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

class DataTrackerTest : public ::testing::Test {
 protected:
  // What the operator sees: the tracker's window opened.
  TStrings& lines() {
    tracker.Show();
    return *tracker.Memo->Lines();
  }

  TDataTracker tracker{nullptr};
};

TEST_F(DataTrackerTest, EachKindGetsItsTagAfterAClockTime) {
  EXPECT_EQ(tracker.Caption(), "DataTracker");
  EXPECT_TRUE(tracker.LogRx->Checked() && tracker.LogTx->Checked() && tracker.LogErr->Checked());
  tracker.vAddLine("SET from 01", DT_RX);
  tracker.vAddLine("0100FFF0ASET", DT_TX);
  tracker.vAddLine("Error: Slave 1 failed response!", DT_ERR);
  tracker.vAddLine("ignored", 3);
  ASSERT_EQ(lines().Count(), 3);
  const std::regex stamp(R"(\[\d\d:\d\d:\d\d\] )");
  const char* const expected[] = {"RX: SET from 01", "TX: 0100FFF0ASET", "ERR: Error: Slave 1 failed response!"};
  for (int i = 0; i < 3; ++i) {
    const String line = lines()[i];
    ASSERT_GE(line.size(), 11u);
    EXPECT_TRUE(std::regex_match(line.substr(0, 11), stamp)) << line;
    EXPECT_EQ(line.substr(11), expected[i]);
  }
}

TEST_F(DataTrackerTest, KeepsTheNewest500Lines) {
  for (int i = 0; i < 600; ++i) tracker.vAddLine("answer " + IntToStr(i), DT_RX);
  ASSERT_EQ(lines().Count(), 500);
  EXPECT_EQ(lines()[0].substr(11), "RX: answer 100");
  EXPECT_EQ(lines()[499].substr(11), "RX: answer 599");
  // A text with line breaks adds several lines, and as many old ones go.
  tracker.vAddLine("first\r\nsecond", DT_RX);
  ASSERT_EQ(lines().Count(), 500);
  EXPECT_EQ(lines()[0].substr(11), "RX: answer 102");
  EXPECT_EQ(lines()[498].substr(11), "RX: first");
  EXPECT_EQ(lines()[499], "second");
  // The trimming runs also for a line that is not added.
  tracker.LogTx->SetChecked(false);
  tracker.vAddLine("not shown", DT_TX);
  EXPECT_EQ(lines().Count(), 499);
}

TEST_F(DataTrackerTest, AnUncheckedKindStopsOnlyItsOwnLines) {
  tracker.vAddLine("before", DT_ERR);
  tracker.LogErr->SetChecked(false);
  tracker.vAddLine("after", DT_ERR);
  tracker.vAddLine("rx", DT_RX);
  tracker.vAddLine("tx", DT_TX);
  ASSERT_EQ(lines().Count(), 3);
  EXPECT_EQ(lines()[0].substr(11), "ERR: before");
  EXPECT_EQ(lines()[1].substr(11), "RX: rx");
  EXPECT_EQ(lines()[2].substr(11), "TX: tx");
}

TEST_F(DataTrackerTest, ClearEmptiesAndTheNextLineStartsANewList) {
  tracker.vAddLine("one", DT_RX);
  tracker.vAddLine("two", DT_RX);
  tracker.ClearLogButton->Click();
  EXPECT_EQ(lines().Count(), 0);
  tracker.vAddLine("three", DT_RX);
  ASSERT_EQ(lines().Count(), 1);
  EXPECT_EQ(lines()[0].substr(11), "RX: three");
}

TEST_F(DataTrackerTest, ClosingOnlyHidesAndTracingGoesOn) {
  tracker.Show();
  tracker.Close();
  EXPECT_FALSE(tracker.Visible());
  tracker.vAddLine("while hidden", DT_RX);
  tracker.Show();
  ASSERT_EQ(lines().Count(), 1);
  EXPECT_EQ(lines()[0].substr(11), "RX: while hidden");
}

// The memo of a tracker that was hidden while lines came shows, once opened,
// what it would have shown had it been open all along: the same lines (a
// text with line breaks makes several), trimmed alike, with what the
// operator typed, and the caret after the last line.
TEST_F(DataTrackerTest, OpenedAfterTracingHiddenItShowsWhatItWouldHaveShown) {
  TDataTracker open{nullptr};
  open.Show();
  const auto unstamped = [](const TMemo* pMemo) {
    return std::regex_replace(pMemo->Text(), std::regex(R"(\[\d\d:\d\d:\d\d\] )"), "");
  };
  const auto add = [&](const String& strText, std::uint8_t u8Kind) {
    open.vAddLine(strText, u8Kind);
    tracker.vAddLine(strText, u8Kind);
  };
  const auto expectSame = [&] {
    EXPECT_EQ(unstamped(tracker.Memo), unstamped(open.Memo));
    EXPECT_EQ(tracker.Memo->SelStart(), open.Memo->SelStart());
  };
  for (int i = 0; i < 300; ++i) add("answer " + IntToStr(i), static_cast<std::uint8_t>(i % 4));
  tracker.Show();
  expectSame();
  // Typed by the operator, then the window closed and tracing went on.
  for (TDataTracker* pTracker : {&tracker, &open}) pTracker->Memo->Lines()->Add("typed");
  tracker.Close();
  for (int i = 0; i < 400; ++i) add("first\r\nsecond\rthird\n", DT_TX);
  add("last", DT_RX);
  tracker.Show();
  expectSame();
  EXPECT_EQ(tracker.Memo->Lines()->Count(), TDataTracker::MAX_LINES);
}

}  // namespace
