/*
 * Runs the delay window's blocking wait and counts its timer ticks to see when it closes. The
 * fixture wraps the timer's handler, so each tick is counted before the window's own handler runs.
 * The expected counts fit a step of 100 ms, with the first tick finding 0 ms elapsed.
 */
#include "shell/Form_visualdelay.h"

#include <gtest/gtest.h>

#include "tests/components/ModalDriver.h"

namespace {

class VisualDelayTest : public ::testing::Test {
 protected:
  // Counts the delay timer's ticks of one wait.
  void SetUp() override {
    // The original handler is copied into the lambda, since the assignment below replaces it and
    // the wait would never end without it.
    TNotifyEvent tick = delay.DelayTimer->OnTimer;
    delay.DelayTimer->OnTimer = [this, tick](TObject* sender) {
      ++ticks;
      tick(sender);
    };
  }

  TVisualDelay delay{nullptr};
  int ticks = 0;
};

TEST_F(VisualDelayTest, ClosesAtTheTickThatFindsTheDelayReached) {
  struct TCase {
    std::int32_t delayMs;
    int closingTick;
  };
  // Tick n finds (n - 1) * 100 ms reached: 2000 closes at tick 21, and 250 at tick 4, where 300 is
  // the first value not below it. Zero and negative delays close at tick 1.
  for (const TCase& c : {TCase{2000, 21}, TCase{0, 1}, TCase{250, 4}, TCase{-5, 1}}) {
    ticks = 0;
    delay.vSetDelay(c.delayMs);
    delay.vExecute();
    EXPECT_EQ(ticks, c.closingTick) << c.delayMs;
    EXPECT_FALSE(delay.Visible());
    EXPECT_FALSE(delay.DelayTimer->Enabled());
  }
}

TEST_F(VisualDelayTest, TheBarRunsFromEmptyToFull) {
  delay.vSetDelay(2000);
  EXPECT_EQ(delay.ValueBar->i32GetMax(), 2000);
  EXPECT_EQ(delay.ValueBar->i32GetHighPoint(), 2000);
  EXPECT_EQ(delay.ValueBar->strGetText(), "Connecting...");
  std::int32_t firstShown = -1;
  TModalDriver driver([&] { return delay.Visible(); },
                      [&] { firstShown = delay.ValueBar->i32GetValue(); });
  delay.vExecute();
  // When first seen the bar may have moved by one step at most.
  EXPECT_LE(firstShown, 100);
  EXPECT_EQ(delay.ValueBar->i32GetValue(), 2000);
  // A second run starts from an empty bar again.
  ticks = 0;
  delay.vExecute();
  EXPECT_EQ(ticks, 21);
}

TEST_F(VisualDelayTest, AWaitAskedForWhileOneShowsReturnsAtOnce) {
  delay.vSetDelay(300);
  int innerTicks = -1;
  bool innerVisible = false;
  TModalDriver driver([&] { return delay.Visible(); }, [&] {
    // The count is taken around the inner call alone, so 0 shows that it returned without waiting,
    // while the outer wait still takes its 4 ticks for 300 ms.
    const int before = ticks;
    delay.vExecute();
    innerTicks = ticks - before;
    innerVisible = delay.Visible();
  });
  delay.vExecute();
  EXPECT_EQ(innerTicks, 0);
  EXPECT_TRUE(innerVisible);
  EXPECT_EQ(ticks, 4);
  EXPECT_FALSE(delay.Visible());
}

}  // namespace
