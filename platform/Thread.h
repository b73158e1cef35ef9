// The class library's worker thread, and the hand-over of calls from worker
// threads to the GUI thread (Synchronize).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Component.h"

// A worker thread running Execute. Ownership: the creator deletes it, unless
// FreeOnTerminate is set, in which case the object deletes itself when
// Execute returns (then nobody may touch it after Start, WaitFor included).
//
// C++ builds the derived object after this base, so the body cannot start
// from the base constructor: every thread is created suspended, and a class
// that runs at once calls Start() as the last act of its own constructor.
//
// Any thread may call Terminate, Terminated, Finished and WaitFor. A derived
// class whose Execute uses its own members stops the thread in its own
// destructor (Terminate(); WaitFor();), because those members are gone when
// ~TThread runs; ~TThread does the same for what is left.
//
// An exception escaping Execute ends the thread; its text is kept in
// FatalException().
//
// Execute runs on one of the program's own pool of threads, which outlive
// it and run later bodies: what a body leaves in thread-local storage
// stays for the next.
class TThread : public TObject {
 public:
  TThread() = default;
  ~TThread() override;

  // Begin running Execute; later calls do nothing.
  void Start();
  void Terminate() { m_bTerminated = true; }
  bool Terminated() const { return m_bTerminated; }
  bool Finished() const { return m_bFinished; }
  // Blocks until Execute has returned and gives ReturnValue; returns at once
  // for a thread that never started. On the GUI thread it keeps serving the
  // hand-overs of every worker while it waits, so a worker blocked in
  // Synchronize cannot deadlock it. Throws Exception when called by the
  // thread itself.
  int WaitFor();
  String FatalException() const;

  std::atomic<bool> FreeOnTerminate{false};

  // Runs method on the GUI thread and blocks the caller until it has run. On
  // the GUI thread it runs method at once. An exception escaping method is
  // shown in the error box on the GUI thread, not passed back. Once the
  // application object is gone the call is refused: method does not run and
  // the result is false; it never hangs.
  static bool Synchronize(const std::function<void()>& method);

 protected:
  virtual void Execute() = 0;
  int ReturnValue = 0;

 private:
  void vRun();

  std::atomic<bool> m_bTerminated{false};
  std::atomic<bool> m_bFinished{false};
  bool m_bStarted = false;  // guarded by m_Mutex
  mutable std::mutex m_Mutex;
  std::condition_variable m_FinishedCv;
  std::thread::id m_RunningOn;  // guarded by m_Mutex
  String m_strFatal;  // guarded by m_Mutex
};

// A worker thread that runs the works queued to it one at a time, in the
// order queued, so slow work (a program's run, an SMTP exchange) never holds
// the GUI thread; a work hands its results back by Synchronize. Each work
// owns what it touches (captures by value or shared) or what it reaches
// lives as long as the queue.
// Between works, and when idle, the thread calls Poll (when set) on its own
// thread; Poll returns how long the thread may then sleep unless a work
// comes, zero to sleep until one does.
// Stopping (vStopWork: the owner, the destructor, or TApplication::Run at
// its end through vStopWorkQueues) asks the running work to stop
// (bOffGuiWorkStopping turns true on its thread) and waits for it, then
// drops the works not started, telling OnDropped, on the stopping thread,
// the description of each in order. A work queued after the stop is
// dropped at once.
// Threads: vQueueWork from any thread; vStopWork and the destructor from the
// GUI thread (whose wait serves the works' hand-overs) or the owner's;
// Poll and the works on the queue's own thread only.
class TWorkQueue : public TThread {
 public:
  using TPoll = std::function<std::chrono::milliseconds()>;
  explicit TWorkQueue(TPoll poll = {});
  ~TWorkQueue() override;

  std::function<void(const String& strWhat)> OnDropped;

  void vQueueWork(String strWhat, std::function<void()> work);
  void vStopWork();
  // Nothing queued, nothing running.
  bool bIsIdle() const;
  bool bIsStopped() const;

 protected:
  void Execute() override;

 private:
  struct TWork {
    String strWhat;
    std::function<void()> work;
  };
  void vDrop(const String& strWhat);

  const TPoll m_Poll;
  // The queue's thread and those that queue, stop or ask meet here.
  mutable std::mutex m_WorkMutex;
  std::condition_variable m_WorkCv;
  std::deque<TWork> m_Works;        // guarded by m_WorkMutex
  bool m_bWorking = false;          // guarded by m_WorkMutex
  bool m_bStopped = false;          // guarded by m_WorkMutex
};

// True on the thread of a TWorkQueue once it is asked to stop: a long work
// asks now and then and returns early. False on every other thread.
bool bOffGuiWorkStopping();

// GUI thread: stops every work queue that exists (TApplication::Run calls
// it after its loop, while hand-overs are still served): none outlives the
// application into static destruction.
void vStopWorkQueues();

// Runs, on the GUI thread, every hand-over that workers have queued; true when
// one ran. The main window calls it at shut-down; elsewhere the event loop
// runs them by itself. Does nothing on any other thread.
bool CheckSynchronize();
