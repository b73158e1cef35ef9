#include "platform/Thread.h"

#include <exception>
#include <memory>

#include "platform/EventDispatch.h"
#include "platform/HandOverQueue.h"

namespace {

// What the waiting GUI thread and the worker share; the last of them to let
// go frees it.
struct TOffGuiWork {
  std::function<void()> work;
  std::exception_ptr pError;  // written before bDone
  std::atomic<bool> bDone{false};
};

class TOffGuiThread : public TThread {
 public:
  explicit TOffGuiThread(std::shared_ptr<TOffGuiWork> pWork) : m_pWork(std::move(pWork)) { FreeOnTerminate = true; }

 protected:
  void Execute() override {
    try {
      m_pWork->work();
    } catch (...) {
      m_pWork->pError = std::current_exception();
    }
    m_pWork->bDone = true;
  }

 private:
  const std::shared_ptr<TOffGuiWork> m_pWork;
};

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
  auto pWork = std::make_shared<TOffGuiWork>();
  pWork->work = std::move(work);
  (new TOffGuiThread(pWork))->Start();
  if (!bWaitServingEvents([&] { return pWork->bDone.load(); })) return false;
  if (pWork->pError) std::rethrow_exception(pWork->pError);
  return true;
}
