#include "platform/Thread.h"

#include <chrono>
#include <deque>
#include <exception>
#include <vector>

#include "platform/EventDispatch.h"
#include "platform/HandOverQueue.h"

namespace {

// The queue whose thread this is, on that thread: whether it is asked to stop.
thread_local const TWorkQueue* tl_pWorkQueue = nullptr;

// Every work queue that exists, for the stop at the application's end.
std::mutex g_QueuesMutex;
std::vector<TWorkQueue*> g_Queues;  // guarded by g_QueuesMutex

// The operating system's threads that run the TThreads' bodies, each kept
// for a while once its body has returned, for the next one to start: a
// thread created and ended costs far more than the body of a connection
// that a crowd of strangers opens and drops (its stack is mapped, and
// unmapped with every core of the process stopped to flush its address
// cache). Never destroyed: an idle thread may still wait on it while the
// process ends.
class TWorkerPool {
 public:
  static TWorkerPool& Instance() {
    static auto* const pPool = new TWorkerPool;
    return *pPool;
  }

  // Runs the body on an idle thread, or on a new one when none is idle.
  void vRun(std::function<void()> body) {
    {
      std::lock_guard lock(m_Mutex);
      if (m_uIdle > m_Bodies.size()) {
        m_Bodies.push_back(std::move(body));
        m_Cv.notify_one();
        return;
      }
    }
    std::thread([this, first = std::move(body)]() mutable { vServe(std::move(first)); }).detach();
  }

 private:
  static constexpr std::chrono::seconds IDLE_TIME{5};

  void vServe(std::function<void()> body) {
    std::unique_lock lock(m_Mutex);
    while (body) {
      lock.unlock();
      body();
      body = nullptr;
      lock.lock();
      ++m_uIdle;
      if (m_Cv.wait_for(lock, IDLE_TIME, [&] { return !m_Bodies.empty(); })) {
        body = std::move(m_Bodies.front());
        m_Bodies.pop_front();
      }
      --m_uIdle;
    }
  }

  std::mutex m_Mutex;
  std::condition_variable m_Cv;
  std::deque<std::function<void()>> m_Bodies;  // guarded by m_Mutex, as m_uIdle
  std::size_t m_uIdle = 0;
};

}  // namespace

TThread::~TThread() {
  // A self-deleting thread gets here on its own thread, already finished.
  if (!m_bFinished) {
    Terminate();
    WaitFor();
  }
  // The body may still be leaving the lock it finished under.
  std::lock_guard lock(m_Mutex);
}

void TThread::Start() {
  std::lock_guard lock(m_Mutex);
  if (m_bStarted) return;
  m_bStarted = true;
  TWorkerPool::Instance().vRun([this] { vRun(); });
}

void TThread::vRun() {
  {
    std::lock_guard lock(m_Mutex);
    m_RunningOn = std::this_thread::get_id();
  }
  try {
    Execute();
  } catch (const std::exception& error) {
    std::lock_guard lock(m_Mutex);
    m_strFatal = error.what();
  } catch (...) {
    std::lock_guard lock(m_Mutex);
    m_strFatal = "Unknown exception";
  }
  const bool bFree = FreeOnTerminate;
  {
    // Under the lock: a waiter that sees the end takes the lock before it
    // may free this, and past this block nothing of this is touched.
    std::lock_guard lock(m_Mutex);
    m_bFinished = true;
    m_FinishedCv.notify_all();
  }
  vWakeHandOverWaiters();
  if (bFree) delete this;
}

int TThread::WaitFor() {
  {
    std::unique_lock lock(m_Mutex);
    if (!m_bStarted) return ReturnValue;
    if (!m_bFinished && m_RunningOn == std::this_thread::get_id()) {
      throw Exception("Thread cannot wait for itself");
    }
  }
  if (bIsGuiThread()) {
    vServeHandOversUntil([this] { return m_bFinished.load(); });
  }
  std::unique_lock lock(m_Mutex);
  m_FinishedCv.wait(lock, [this] { return m_bFinished.load(); });
  return ReturnValue;
}

String TThread::FatalException() const {
  std::lock_guard lock(m_Mutex);
  return m_strFatal;
}

bool TThread::Synchronize(const std::function<void()>& method) { return bHandOverToGui(method); }

bool CheckSynchronize() { return bRunPendingHandOvers(); }

TWorkQueue::TWorkQueue(TPoll poll) : m_Poll(std::move(poll)) {
  {
    std::lock_guard lock(g_QueuesMutex);
    g_Queues.push_back(this);
  }
  Start();
}

TWorkQueue::~TWorkQueue() {
  vStopWork();
  std::lock_guard lock(g_QueuesMutex);
  std::erase(g_Queues, this);
}

void TWorkQueue::vQueueWork(String strWhat, std::function<void()> work) {
  {
    std::lock_guard lock(m_WorkMutex);
    if (!m_bStopped) {
      m_Works.push_back({std::move(strWhat), std::move(work)});
      m_WorkCv.notify_one();
      return;
    }
  }
  vDrop(strWhat);
}

void TWorkQueue::vStopWork() {
  std::deque<TWork> dropped;
  {
    std::lock_guard lock(m_WorkMutex);
    if (m_bStopped) return;
    m_bStopped = true;
    dropped.swap(m_Works);
    Terminate();
    m_WorkCv.notify_one();
  }
  // The running work first: what it tells of itself comes before the rest.
  WaitFor();
  for (const TWork& work : dropped) vDrop(work.strWhat);
}

bool TWorkQueue::bIsIdle() const {
  std::lock_guard lock(m_WorkMutex);
  return m_Works.empty() && !m_bWorking;
}

bool TWorkQueue::bIsStopped() const {
  std::lock_guard lock(m_WorkMutex);
  return m_bStopped;
}

void TWorkQueue::vDrop(const String& strWhat) {
  if (OnDropped) OnDropped(strWhat);
}

void TWorkQueue::Execute() {
  // The thread goes on to other bodies once this one returns.
  struct TMark {
    explicit TMark(const TWorkQueue* pQueue) { tl_pWorkQueue = pQueue; }
    ~TMark() { tl_pWorkQueue = nullptr; }
  } mark(this);
  std::unique_lock lock(m_WorkMutex);
  for (;;) {
    if (m_Works.empty()) {
      lock.unlock();
      const std::chrono::milliseconds pause = m_Poll ? m_Poll() : std::chrono::milliseconds(0);
      lock.lock();
      const auto bWoken = [this] { return m_bStopped || !m_Works.empty(); };
      if (pause.count() > 0) {
        m_WorkCv.wait_for(lock, pause, bWoken);
      } else {
        m_WorkCv.wait(lock, bWoken);
      }
    }
    if (m_bStopped) return;
    if (m_Works.empty()) continue;
    const TWork work = std::move(m_Works.front());
    m_Works.pop_front();
    m_bWorking = true;
    lock.unlock();
    try {
      work.work();
    } catch (...) {
      // A work tells its own faults; the next ones must still run.
    }
    lock.lock();
    m_bWorking = false;
  }
}

bool bOffGuiWorkStopping() { return tl_pWorkQueue != nullptr && tl_pWorkQueue->Terminated(); }

void vStopWorkQueues() {
  // One at a time, looked up again each round: a stop serves hand-overs,
  // which may make or end queues.
  for (;;) {
    TWorkQueue* pQueue = nullptr;
    {
      std::lock_guard lock(g_QueuesMutex);
      for (TWorkQueue* pCandidate : g_Queues) {
        if (!pCandidate->bIsStopped()) {
          pQueue = pCandidate;
          break;
        }
      }
    }
    if (pQueue == nullptr) return;
    pQueue->vStopWork();
  }
}
