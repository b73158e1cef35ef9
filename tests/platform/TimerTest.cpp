// Timer behaviour on the GUI thread's loop. Every timing check is a lower
// bound (a timer must not fire before its interval; the bound leaves room
// for millisecond rounding) or a bounded wait for something that must
// happen; a slow machine can only make them wait longer.
#include "platform/ExtCtrls.h"

#include <gtest/gtest.h>

#include <chrono>

#include "EventPump.h"
#include "platform/MessageBoxRecorder.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(Timer, StartsEnabledAtOneSecondAndFiresRepeatedly) {
  TTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  int iTicks = 0;
  TObject* pSender = nullptr;
  timer.OnTimer = [&](TObject* Sender) {
    ++iTicks;
    pSender = Sender;
  };
  timer.SetInterval(10);
  EXPECT_TRUE(bPumpUntil([&] { return iTicks >= 3; }));
  EXPECT_EQ(pSender, &timer);
  timer.SetEnabled(false);
  const int iStopped = iTicks;
  vPumpFor(milliseconds(60));
  EXPECT_EQ(iTicks, iStopped);
}

TEST(Timer, IntervalZeroNeverFires) {
  TTimer timer(nullptr);
  int iTicks = 0;
  timer.OnTimer = [&](TObject*) { ++iTicks; };
  timer.SetInterval(0);
  vPumpFor(milliseconds(100));
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  vPumpFor(milliseconds(50));
  EXPECT_EQ(iTicks, 0);
}

// Without the restart the tick would come about 100 ms after the change.
TEST(Timer, ChangingTheIntervalRestartsTheCountdown) {
  TTimer timer(nullptr);
  Clock::time_point changed;
  milliseconds firstTick{-1};
  timer.OnTimer = [&](TObject*) {
    if (firstTick.count() < 0) firstTick = Since(changed);
  };
  timer.SetInterval(300);
  vPumpFor(milliseconds(200));
  changed = Clock::now();
  firstTick = milliseconds{-1};
  timer.SetInterval(300 + 1);
  ASSERT_TRUE(bPumpUntil([&] { return firstTick.count() >= 0; }));
  EXPECT_GE(firstTick.count(), 280);
}

TEST(Timer, ReEnablingRestartsTheCountdown) {
  TTimer timer(nullptr);
  Clock::time_point enabled;
  milliseconds firstTick{-1};
  timer.OnTimer = [&](TObject*) {
    if (firstTick.count() < 0) firstTick = Since(enabled);
  };
  timer.SetInterval(300);
  vPumpFor(milliseconds(200));
  timer.SetEnabled(false);
  enabled = Clock::now();
  firstTick = milliseconds{-1};
  timer.SetEnabled(true);
  ASSERT_TRUE(bPumpUntil([&] { return firstTick.count() >= 0; }));
  EXPECT_GE(firstTick.count(), 280);
}

// The escaping exception reaches the error box and the timer goes on.
TEST(Timer, EscapingExceptionIsShownAndTheTimerGoesOn) {
  TMessageBoxRecorder& recorder = *TMessageBoxRecorder::pGetInstalled();
  TTimer timer(nullptr);
  int iTicks = 0;
  timer.OnTimer = [&](TObject*) {
    ++iTicks;
    if (iTicks == 1) throw Exception("Port not open");
    if (iTicks == 2) throw std::runtime_error("plain failure");
    if (iTicks == 3) throw 42;
  };
  timer.SetInterval(5);
  ASSERT_TRUE(bPumpUntil([&] { return iTicks >= 4; }));
  timer.SetEnabled(false);
  const auto records = recorder.GetRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Box.Text, "Port not open");
  EXPECT_EQ(records[1].Box.Text, "plain failure");
  EXPECT_EQ(records[2].Box.Text, "Unknown exception");
  for (const auto& record : records) {
    EXPECT_EQ(record.Box.Type, mtError);
    EXPECT_EQ(record.Box.Buttons, TMsgDlgButtons{mbOK});
  }
}

TEST(Timer, HandlerMayDeleteItsTimer) {
  auto* pTimer = new TTimer(nullptr);
  bool bDeleted = false;
  pTimer->OnTimer = [&](TObject*) {
    delete pTimer;
    bDeleted = true;
  };
  pTimer->SetInterval(5);
  EXPECT_TRUE(bPumpUntil([&] { return bDeleted; }));
  vPumpFor(milliseconds(30));
}

TEST(Timer, OwnerDeletesItsTimer) {
  int iTicks = 0;
  {
    TComponent owner(nullptr);
    auto* pTimer = new TTimer(&owner);
    pTimer->OnTimer = [&](TObject*) { ++iTicks; };
    pTimer->SetInterval(20);
  }
  vPumpFor(milliseconds(60));
  EXPECT_EQ(iTicks, 0);
}

}  // namespace
