// The programs of program actions, run off the GUI thread so that no tick,
// modem exchange or box waits for one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "automation/Actiontexts.h"
#include "platform/Thread.h"

// Each run is started on the runs' worker thread in the order asked, then
// watched there until it ends or its time is up, so none waits for another.
// A run works on its own copies of its texts and values. The operator is
// told (OnFault, on the GUI thread by hand-over) of a program that could
// not be started: "Failed to execute '<line>'", and of one still running
// when its time is up: "Program '<line>' is still running, no longer waiting
// for it!", where <line> is the program in double quotes, a blank and the
// parameters with their placeholders replaced; the program is then left
// running. A run the program's end leaves unstarted is named in the action
// log; programs still running then are left running. None stays a zombie.
// Threads: GUI thread; the watching on the worker only.
class TProgramRuns {
 public:
  TProgramRuns();
  ~TProgramRuns();

  std::function<void(const String& strText)> OnFault;

  void vRun(const String& strProgramName, const String& strParameters, const TPlaceholderValues& values,
            std::uint32_t u32TimeoutMs);
  // No run queued, none watched.
  bool bIsIdle() const { return m_Runs.bIsIdle() && m_szWatched == 0; }

 private:
  struct TWatch {
    int iProcessId;
    String strCommandLine;
    std::chrono::steady_clock::time_point deadline;
  };
  // Worker: one look at each program watched; the pause until the next.
  std::chrono::milliseconds Poll();
  void vTellFault(const String& strText);

  // The worker's only, but for the count.
  std::vector<TWatch> m_Watches;
  std::atomic<std::size_t> m_szWatched{0};
  std::chrono::milliseconds m_Pause{1};
  // Last: stopped before what its works reach goes.
  TWorkQueue m_Runs;
};
