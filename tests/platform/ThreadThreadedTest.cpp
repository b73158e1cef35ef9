#include "platform/Thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "EventPump.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/HandOverQueue.h"
#include "platform/MessageBoxRecorder.h"

namespace {

// A worker whose body is given by the test.
class TBodyThread : public TThread {
 public:
  using TBody = std::function<void(TBodyThread&)>;
  explicit TBodyThread(TBody body, std::atomic<bool>* pbDeleted = nullptr)
      : body_(std::move(body)), pbDeleted_(pbDeleted) {}
  ~TBodyThread() override {
    Terminate();
    WaitFor();
    if (pbDeleted_ != nullptr) *pbDeleted_ = true;
  }
  void vSetReturnValue(int value) { ReturnValue = value; }

 protected:
  void Execute() override { body_(*this); }

 private:
  TBody body_;
  std::atomic<bool>* pbDeleted_;
};

TEST(Thread, IsCreatedSuspendedAndRunsOnStart) {
  std::atomic<bool> bRan{false};
  TBodyThread thread([&](TBodyThread& self) {
    bRan = true;
    self.vSetReturnValue(7);
  });
  Sleep(20);
  EXPECT_FALSE(bRan);
  EXPECT_EQ(thread.WaitFor(), 0);  // never started: returns at once
  thread.Start();
  thread.Start();
  EXPECT_EQ(thread.WaitFor(), 7);
  EXPECT_TRUE(bRan);
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.FatalException(), "");
}

TEST(Thread, TerminateIsSeenByExecute) {
  std::atomic<int> iLoops{0};
  TBodyThread thread([&](TBodyThread& self) {
    while (!self.Terminated()) {
      ++iLoops;
      Sleep(1);
    }
  });
  thread.Start();
  ASSERT_TRUE(bPumpUntil([&] { return iLoops > 0; }));
  EXPECT_FALSE(thread.Terminated());
  thread.Terminate();
  EXPECT_TRUE(thread.Terminated());
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
}

TEST(Thread, EscapingExceptionEndsTheThreadAndIsKept) {
  TBodyThread thread([](TBodyThread&) { throw Exception("link lost"); });
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(thread.FatalException(), "link lost");
}

TEST(Thread, WaitingForItselfIsRefused) {
  std::atomic<bool> bRefused{false};
  TBodyThread thread([&](TBodyThread& self) {
    try {
      self.WaitFor();
    } catch (const Exception&) {
      bRefused = true;
    }
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(bRefused);
}

TEST(Thread, FreeOnTerminateDeletesItselfWhenExecuteReturns) {
  std::atomic<bool> bDeleted{false};
  std::atomic<bool> bGo{false};
  auto* pThread = new TBodyThread(
      [&](TBodyThread&) {
        while (!bGo) Sleep(1);
      },
      &bDeleted);
  pThread->FreeOnTerminate = true;
  pThread->Start();
  bGo = true;
  EXPECT_TRUE(bPumpUntil([&] { return bDeleted.load(); }));
}

// Threads that come and go one after another (a storm of strangers'
// connections) reuse the operating system's threads, and a body finds
// nothing that an earlier one on the same thread left behind.
TEST(Thread, BodiesOneAfterAnotherReuseTheSystemsThreads) {
  // The system's own ids: those of ended threads are not given again soon.
  std::vector<pid_t> ran;
  bool bStoppingSeen = false;
  for (int i = 0; i < 50; ++i) {
    if (i % 2 == 0) {
      TBodyThread thread([&](TBodyThread&) {
        ran.push_back(gettid());
        bStoppingSeen |= bOffGuiWorkStopping();
      });
      thread.Start();
      thread.WaitFor();
    } else {
      // A work queue, whose thread is marked as its own while it runs, and
      // asked to stop at its end.
      TWorkQueue queue;
      queue.vQueueWork("work", [&] { ran.push_back(gettid()); });
      ASSERT_TRUE(bPumpUntil([&] { return queue.bIsIdle(); }));
    }
  }
  std::sort(ran.begin(), ran.end());
  EXPECT_LT(std::unique(ran.begin(), ran.end()) - ran.begin(), 10);
  EXPECT_FALSE(bStoppingSeen);
}

// The worker reads what the GUI thread wrote without a lock of its own: the
// hand-over must order them (ThreadSanitizer checks that it does).
TEST(Synchronize, BlocksTheWorkerUntilTheGuiThreadHasRunTheCall) {
  const std::thread::id guiThread = std::this_thread::get_id();
  int iWritten = 0;
  std::thread::id ranOn;
  bool bSeen = false;
  bool bDone = false;
  TBodyThread thread([&](TBodyThread&) {
    bDone = TThread::Synchronize([&] {
      ranOn = std::this_thread::get_id();
      iWritten = 42;
    });
    bSeen = iWritten == 42;
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(bDone);
  EXPECT_TRUE(bSeen);
  EXPECT_EQ(ranOn, guiThread);
}

// Hand-overs that arrive together share one wake-up of the event loop; one
// arriving while that wake-up drains must still be served, by the loop alone.
TEST(Synchronize, ManyWorkersHandingOverAtOnceAreAllServedByTheEventLoop) {
  constexpr int kWorkers = 8;
  constexpr int kEach = 200;
  int iServed = 0;  // GUI thread only
  std::atomic<int> iFinished{0};
  std::vector<std::unique_ptr<TBodyThread>> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.push_back(std::make_unique<TBodyThread>([&](TBodyThread&) {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(TThread::Synchronize([&] { ++iServed; }));
      ++iFinished;
    }));
  }
  for (auto& pWorker : workers) pWorker->Start();
  EXPECT_TRUE(bPumpUntil([&] { return iFinished == kWorkers; }));
  workers.clear();
  EXPECT_EQ(iServed, kWorkers * kEach);
}

TEST(Synchronize, RunsAtOnceOnTheGuiThread) {
  bool bRan = false;
  EXPECT_TRUE(TThread::Synchronize([&] { bRan = true; }));
  EXPECT_TRUE(bRan);
  EXPECT_FALSE(CheckSynchronize());
}

TEST(Synchronize, EscapingExceptionIsShownAndTheWorkerGoesOn) {
  TMessageBoxRecorder& recorder = *TMessageBoxRecorder::pGetInstalled();
  std::atomic<bool> bContinued{false};
  TBodyThread thread([&](TBodyThread&) {
    TThread::Synchronize([] { throw Exception("Handler failed"); });
    bContinued = true;
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(bContinued);
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"Handler failed"});
}

// Shut-down: the GUI thread waits for a worker that keeps handing over; the
// wait serves the hand-overs, so neither side waits for the other forever.
TEST(Synchronize, GuiThreadWaitingForAWorkerServesItsHandOvers) {
  std::atomic<int> iServed{0};
  TBodyThread thread([&](TBodyThread& self) {
    while (!self.Terminated()) TThread::Synchronize([&] { ++iServed; });
    for (int i = 0; i < 5; ++i) TThread::Synchronize([&] { ++iServed; });
  });
  thread.Start();
  ASSERT_TRUE(bPumpUntil([&] { return iServed >= 3; }));
  thread.Terminate();
  thread.WaitFor();
  EXPECT_GE(iServed, 8);
}

// Once the application's queue closes, a waiting or later hand-over is
// refused instead of hanging.
TEST(Synchronize, ClosedQueueRefusesHandOvers) {
  std::atomic<bool> bAsking{false};
  std::atomic<int> iRefused{0};
  bool bRan = false;
  TBodyThread thread([&](TBodyThread&) {
    bAsking = true;
    if (!TThread::Synchronize([&] { bRan = true; })) ++iRefused;
    if (!TThread::Synchronize([&] { bRan = true; })) ++iRefused;
  });
  thread.Start();
  while (!bAsking) Sleep(1);
  Sleep(20);  // most likely blocked in the first hand-over by now; either way it is refused
  vCloseHandOvers();
  thread.WaitFor();
  vOpenHandOvers();
  EXPECT_EQ(iRefused, 2);
  EXPECT_FALSE(bRan);
  // Serving again after the reopening.
  EXPECT_TRUE(TThread::Synchronize([&] { bRan = true; }));
}

TEST(MessageBoxSeam, ServesWorkerThreadsDirectly) {
  TMessageBoxRecorder& recorder = *TMessageBoxRecorder::pGetInstalled();
  recorder.vQueueAnswer(mrYes);
  std::atomic<int> iAnswer{-1};
  std::thread worker([&] { iAnswer = MessageDlg("From a worker", mtConfirmation, {mbYes, mbNo}); });
  worker.join();
  EXPECT_EQ(iAnswer, mrYes);
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"From a worker"});
}

// The works run one at a time, in the order queued, on the queue's thread;
// their hand-overs reach the GUI thread, which waits for nothing.
TEST(WorkQueue, WorksRunInOrderOffTheGuiThreadAndHandTheirResultsOver) {
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<int> order;  // the queue's thread only, until it is idle
  std::vector<std::thread::id> threads;
  bool bHandedOverOnGui = false;
  TWorkQueue queue;
  for (int i = 1; i <= 3; ++i) {
    queue.vQueueWork("work " + std::to_string(i), [&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
      if (i == 2) TThread::Synchronize([&] { bHandedOverOnGui = std::this_thread::get_id() == gui; });
    });
  }
  // A work's escaping exception ends only that work.
  queue.vQueueWork("throws", [] { throw Exception("no server"); });
  queue.vQueueWork("work 4", [&] { order.push_back(4); });
  ASSERT_TRUE(bPumpUntil([&] { return queue.bIsIdle(); }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(bHandedOverOnGui);
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_NE(threads[0], gui);
  EXPECT_EQ(threads[0], threads[2]);
}

// Stopping asks the running work to stop, drops the works not started and
// names each, in order; a work queued after the stop is dropped at once.
TEST(WorkQueue, StopAsksTheRunningWorkToStopAndNamesTheWorksDropped) {
  std::atomic<bool> bRunning{false};
  std::atomic<bool> bAskedToStop{false};
  std::vector<String> dropped;
  TWorkQueue queue;
  queue.OnDropped = [&](const String& strWhat) { dropped.push_back(strWhat); };
  queue.vQueueWork("long", [&] {
    bRunning = true;
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (!bOffGuiWorkStopping() && std::chrono::steady_clock::now() < deadline) Sleep(1);
    bAskedToStop = bOffGuiWorkStopping();
  });
  queue.vQueueWork("second", [] {});
  queue.vQueueWork("third", [] {});
  ASSERT_TRUE(bWaitFor([&] { return bRunning.load(); }));
  EXPECT_FALSE(bOffGuiWorkStopping());
  queue.vStopWork();
  EXPECT_TRUE(bAskedToStop);
  queue.vQueueWork("late", [] {});
  EXPECT_EQ(dropped, (std::vector<String>{"second", "third", "late"}));
  EXPECT_TRUE(queue.bIsStopped());
}

}  // namespace
