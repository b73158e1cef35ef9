// Calls posted to run once the current event has returned.
#include <gtest/gtest.h>

#include <vector>

#include "platform/EventDispatch.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/platform/EventPump.h"

namespace {

TEST(PostEvent, RunsAfterThePostingHandlerInOrderAndShowsItsFault) {
  TMessageBoxRecorder& boxes = *TMessageBoxRecorder::pGetInstalled();
  // The recorder is not this test's own, so it is emptied before and after.
  boxes.vReset();
  std::vector<int> order;
  vDispatchEvent([&] {
    vPostEvent([&] { order.push_back(2); });
    vPostEvent([&] {
      order.push_back(3);
      // The fault must not cost the next call its turn: 4 still follows.
      throw Exception("posted fault");
    });
    vPostEvent([&] { order.push_back(4); });
    order.push_back(1);
  });
  // Though vDispatchEvent has returned, the three posted calls still wait for the pump below.
  EXPECT_EQ(order, std::vector<int>{1});
  ASSERT_TRUE(bPumpUntil([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"posted fault"});
  boxes.vReset();
}

}  // namespace
