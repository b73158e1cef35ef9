#include "platform/HandOverQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/EventDispatch.h"

namespace {

struct THandOver {
  std::function<void()> call;
  bool bDone = false;
  bool bRefused = false;
  // Its worker waits here alone, so that finishing one hand-over wakes only
  // the thread that made it, not every worker waiting on its own.
  std::condition_variable doneCv;
};

struct THandOverHub {
  std::mutex mutex;
  std::condition_variable guiCv;     // a hand-over arrived, or a GUI waiter's goal changed
  std::deque<std::shared_ptr<THandOver>> queue;
  bool bOpen = false;
  // A wake-up is posted to the event loop and has not begun its drain yet:
  // hand-overs arriving meanwhile ride on it instead of posting their own.
  bool bWakePosted = false;
  std::thread::id guiThread;
};

// Never destroyed: a worker still running when the process exits may hand
// over after static destruction has begun. It must meet a hub that refuses
// it or waits, not a freed one.
THandOverHub& Hub() {
  static THandOverHub* const pHub = new THandOverHub;
  return *pHub;
}

}  // namespace

void vOpenHandOvers() {
  THandOverHub& hub = Hub();
  std::lock_guard lock(hub.mutex);
  hub.bOpen = true;
  hub.bWakePosted = false;
  hub.guiThread = std::this_thread::get_id();
}

void vCloseHandOvers() {
  THandOverHub& hub = Hub();
  {
    std::lock_guard lock(hub.mutex);
    hub.bOpen = false;
    hub.bWakePosted = false;
    for (auto& pHandOver : hub.queue) {
      pHandOver->bRefused = true;
      pHandOver->doneCv.notify_one();
    }
    hub.queue.clear();
  }
  hub.guiCv.notify_all();
}

bool bIsGuiThread() {
  THandOverHub& hub = Hub();
  std::lock_guard lock(hub.mutex);
  return hub.bOpen && hub.guiThread == std::this_thread::get_id();
}

namespace {

// Runs the hand-overs waiting now. Only those: a worker that hands over in a
// tight loop must not keep the GUI thread from its other events.
bool bDrainHandOvers(bool bEndsWakeUp) {
  THandOverHub& hub = Hub();
  std::size_t pending = 0;
  {
    std::lock_guard lock(hub.mutex);
    // Counted under the same lock that ends the wake-up: a hand-over queued
    // after this posts a wake-up of its own.
    if (bEndsWakeUp) hub.bWakePosted = false;
    pending = hub.queue.size();
  }
  bool bRan = false;
  for (; pending > 0; --pending) {
    std::shared_ptr<THandOver> pHandOver;
    {
      std::lock_guard lock(hub.mutex);
      if (hub.queue.empty()) break;
      pHandOver = hub.queue.front();
      hub.queue.pop_front();
    }
    vDispatchEvent(pHandOver->call);
    {
      std::lock_guard lock(hub.mutex);
      pHandOver->bDone = true;
    }
    pHandOver->doneCv.notify_one();
    bRan = true;
  }
  return bRan;
}

// The posted wake-up: it drains for every hand-over that rode on it.
void vRunWokenHandOvers() {
  if (bIsGuiThread()) bDrainHandOvers(true);
}

}  // namespace

bool bHandOverToGui(const std::function<void()>& call) {
  if (bIsGuiThread()) {
    vDispatchEvent(call);
    return true;
  }
  THandOverHub& hub = Hub();
  auto pHandOver = std::make_shared<THandOver>();
  pHandOver->call = call;
  std::unique_lock lock(hub.mutex);
  if (!hub.bOpen) return false;
  hub.queue.push_back(pHandOver);
  // Wake the event loop once for all hand-overs waiting; posting while the
  // queue is open (under the lock) guarantees the application still exists
  // to receive it.
  if (!hub.bWakePosted) {
    hub.bWakePosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { vRunWokenHandOvers(); }, Qt::QueuedConnection);
  }
  hub.guiCv.notify_all();
  pHandOver->doneCv.wait(lock, [&] { return pHandOver->bDone || pHandOver->bRefused; });
  return pHandOver->bDone;
}

bool bRunPendingHandOvers() { return bIsGuiThread() && bDrainHandOvers(false); }

void vServeHandOversUntil(const std::function<bool()>& done) {
  THandOverHub& hub = Hub();
  for (;;) {
    bRunPendingHandOvers();
    std::unique_lock lock(hub.mutex);
    hub.guiCv.wait(lock, [&] { return done() || !hub.queue.empty(); });
    if (done()) return;
  }
}

void vWakeHandOverWaiters() {
  THandOverHub& hub = Hub();
  { std::lock_guard lock(hub.mutex); }
  hub.guiCv.notify_all();
}
