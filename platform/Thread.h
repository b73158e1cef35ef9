// The class library's worker thread, and the hand-over of calls from worker
// threads to the GUI thread (Synchronize).
#pragma once

#include <atomic>
#include <condition_variable>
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
  std::mutex m_JoinMutex;
  std::thread m_Thread;
  String m_strFatal;  // guarded by m_Mutex
};

// Runs work on a thread of its own and waits until it has returned; an
// exception escaping work is thrown again here. On the GUI thread the wait
// serves events as a modal loop does (bWaitServingEvents), so a long work
// never freezes the windows or the workers' hand-overs; should the
// application quit meanwhile, the wait ends at once and work goes on
// unwaited, so work owns what it touches (captures by value or shared).
// The application's Run ends such works before it returns
// (vEndUnwaitedWork): none outlives the application into static
// destruction. Elsewhere work runs on the caller's thread. Returns false
// when the wait ended before work did.
bool bRunOffGuiThread(std::function<void()> work);

// True on the thread of a work of bRunOffGuiThread once the application has
// asked it to stop, as it does at its end: a long work asks now and then
// and returns early. False on every other thread.
bool bOffGuiWorkStopping();

// GUI thread: asks every work whose wait the quit ended to stop and waits
// until each has returned; a work that does not ask ends by its own
// time-outs. TApplication::Run calls it after its loop.
void vEndUnwaitedWork();

// Runs, on the GUI thread, every hand-over that workers have queued; true when
// one ran. The main window calls it at shut-down; elsewhere the event loop
// runs them by itself. Does nothing on any other thread.
bool CheckSynchronize();
