#include "platform/Thread.h"

#include <exception>
#include <memory>
#include <vector>

#include "platform/EventDispatch.h"
#include "platform/HandOverQueue.h"

namespace {

// The work's thread, on that thread: whether it is asked to stop.
thread_local const TThread* tl_pOffGuiThread = nullptr;

// The thread of one work of bRunOffGuiThread; its waiter owns it, and once
// the wait ended early, the list of unwaited works does.
class TOffGuiThread : public TThread {
 public:
  explicit TOffGuiThread(std::function<void()> work) : m_Work(std::move(work)) {}
  ~TOffGuiThread() override { WaitFor(); }

  std::exception_ptr pError;  // written before bDone
  std::atomic<bool> bDone{false};

 protected:
  void Execute() override {
    tl_pOffGuiThread = this;
    try {
      m_Work();
    } catch (...) {
      pError = std::current_exception();
    }
    bDone = true;
  }

 private:
  const std::function<void()> m_Work;
};

// GUI thread only. Never destroyed: works left when the loop never ran
// must not be waited for by static destruction.
std::vector<std::unique_ptr<TOffGuiThread>>& UnwaitedWorks() {
  static auto* const pWorks = new std::vector<std::unique_ptr<TOffGuiThread>>;
  return *pWorks;
}

}  // namespace

TThread::~TThread() {
  // A self-deleting thread gets here on its own thread, already finished.
  if (!m_bFinished) {
    Terminate();
    WaitFor();
  }
  std::lock_guard joinLock(m_JoinMutex);
  if (m_Thread.joinable()) m_Thread.join();
}

void TThread::Start() {
  std::lock_guard lock(m_Mutex);
  if (m_bStarted) return;
  m_bStarted = true;
  // Assigned under the lock: the body takes the same lock before it detaches.
  m_Thread = std::thread(&TThread::vRun, this);
}

void TThread::vRun() {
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
    std::lock_guard lock(m_Mutex);
    m_bFinished = true;
    if (bFree) m_Thread.detach();
  }
  m_FinishedCv.notify_all();
  vWakeHandOverWaiters();
  if (bFree) delete this;
}

int TThread::WaitFor() {
  {
    std::unique_lock lock(m_Mutex);
    if (!m_bStarted) return ReturnValue;
    if (m_Thread.get_id() == std::this_thread::get_id()) {
      throw Exception("Thread cannot wait for itself");
    }
  }
  if (bIsGuiThread()) {
    vServeHandOversUntil([this] { return m_bFinished.load(); });
  } else {
    std::unique_lock lock(m_Mutex);
    m_FinishedCv.wait(lock, [this] { return m_bFinished.load(); });
  }
  std::lock_guard joinLock(m_JoinMutex);
  if (m_Thread.joinable()) m_Thread.join();
  return ReturnValue;
}

String TThread::FatalException() const {
  std::lock_guard lock(m_Mutex);
  return m_strFatal;
}

bool TThread::Synchronize(const std::function<void()>& method) { return bHandOverToGui(method); }

bool CheckSynchronize() { return bRunPendingHandOvers(); }

bool bRunOffGuiThread(std::function<void()> work) {
  if (!bIsGuiThread()) {
    work();
    return true;
  }
  auto pThread = std::make_unique<TOffGuiThread>(std::move(work));
  pThread->Start();
  if (!bWaitServingEvents([&] { return pThread->bDone.load(); })) {
    UnwaitedWorks().push_back(std::move(pThread));
    return false;
  }
  if (pThread->pError) std::rethrow_exception(pThread->pError);
  return true;
}

bool bOffGuiWorkStopping() {
  return tl_pOffGuiThread != nullptr && tl_pOffGuiThread->Terminated();
}

void vEndUnwaitedWork() {
  for (const auto& pThread : UnwaitedWorks()) pThread->Terminate();
  UnwaitedWorks().clear();
}
