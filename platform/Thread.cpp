#include "platform/Thread.h"

#include "platform/HandOverQueue.h"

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
