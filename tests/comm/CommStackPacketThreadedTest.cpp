#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "comm/Tcommstackpacket.h"

namespace {

using TPacket = TCommStackPacket;

// A link thread, the comm stack's timer and a Vod Odavovi acknowledge may
// complete the same packet at once; exactly one of them wins, its outcome
// is the one that stays, and the answer callback fires once.
TEST(CommStackPacketThreaded, ConcurrentCompletionReportsExactlyOnce) {
  const std::vector<std::uint8_t> statuses = {TPacket::STATUS_DELIVERED, TPacket::STATUS_TIMEOUT,
                                              TPacket::STATUS_REFUSED, TPacket::STATUS_TTL_OVER};
  for (int iRound = 0; iRound < 200; ++iRound) {
    TPacket packet;
    std::atomic<int> iAnswers{0};
    std::atomic<int> iWinners{0};
    std::atomic<std::uint8_t> u8WinnerStatus{0};
    std::atomic<bool> bGo{false};
    packet.OnAnswer = [&](TPacket*) { iAnswers.fetch_add(1); };

    std::vector<std::thread> threads;
    for (std::uint8_t u8Status : statuses) {
      threads.emplace_back([&, u8Status] {
        while (!bGo.load()) std::this_thread::yield();
        // What a link does while it works on the packet.
        packet.vSetState(TPacket::STATE_SENT);
        packet.vSetSent(true);
        if (packet.bComplete(u8Status, "answer " + std::to_string(u8Status))) {
          iWinners.fetch_add(1);
          u8WinnerStatus.store(u8Status);
        }
        // Every thread reports, as a careless caller might.
        packet.vDoStateChanged();
        packet.vSetHandled(true);
      });
    }
    // A reader such as the comm stack view.
    threads.emplace_back([&] {
      while (!bGo.load()) std::this_thread::yield();
      for (int i = 0; i < 50; ++i) {
        (void)packet.u8GetStatus();
        (void)packet.u8GetState();
        (void)packet.bGetAnswered();
        (void)packet.strGetAnswer();
        (void)packet.bGetHandled();
      }
    });
    bGo.store(true);
    for (auto& thread : threads) thread.join();

    ASSERT_EQ(iWinners.load(), 1);
    ASSERT_EQ(iAnswers.load(), 1);
    EXPECT_EQ(packet.u8GetStatus(), u8WinnerStatus.load());
    EXPECT_EQ(packet.u8GetState(), TPacket::STATE_DONE);
    EXPECT_EQ(packet.strGetAnswer(), "answer " + std::to_string(u8WinnerStatus.load()));
  }
}

}  // namespace
