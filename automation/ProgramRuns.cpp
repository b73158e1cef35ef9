/*
 * Starts programs and watches them on one worker thread, without blocking on any of them. vRun
 * queues the start; a started program becomes an entry in m_Watches, which Poll visits until it
 * ends, fails or passes its deadline. Faults go to the GUI thread through vTellFault.
 */
#include "automation/ProgramRuns.h"

#include <algorithm>

#include "automation/Form_actionlog.h"
#include "platform/Process.h"

TProgramRuns::TProgramRuns() : m_Runs([this] { return Poll(); }) {
  m_Runs.OnDropped = [](const String& strWhat) { vNoteNotDone("Not run: program " + strWhat); };
}

TProgramRuns::~TProgramRuns() {
  m_Runs.vStopWork();
  // With the worker stopped, nothing else touches m_Watches, so it can be read here.
  for (const TWatch& watch : m_Watches) vLeaveProgramRunning(watch.iProcessId);
}

void TProgramRuns::vRun(const String& strProgramName, const String& strParameters, const TPlaceholderValues& values,
                        std::uint32_t u32TimeoutMs) {
  const String strCommandLine = strGetCommandLine(strProgramName, strParameters, values);
  m_Runs.vQueueWork(strCommandLine, [this, strCommandLine, strProgramName, strParameters, values, u32TimeoutMs] {
    const int iProcessId = iStartProgram(strProgramName, GetProgramWords(strParameters, values));
    if (iProcessId == COMMAND_FAILED) {
      vTellFault("Failed to execute '" + strCommandLine + "'");
      return;
    }
    // The deadline counts from the start itself, so time spent in the queue costs a program
    // nothing.
    m_Watches.push_back(
        {iProcessId, strCommandLine, std::chrono::steady_clock::now() + std::chrono::milliseconds(u32TimeoutMs)});
    // Set before this work ends: bIsIdle asks the queue first and so finds no gap between queued
    // and watched.
    m_szWatched = m_Watches.size();
    // A quick program costs a few milliseconds at most.
    m_Pause = std::chrono::milliseconds(1);
  });
}

std::chrono::milliseconds TProgramRuns::Poll() {
  const auto now = std::chrono::steady_clock::now();
  for (auto watch = m_Watches.begin(); watch != m_Watches.end();) {
    const int iResult = iLookAtProgram(watch->iProcessId);
    if (iResult == COMMAND_STILL_RUNNING && now < watch->deadline) {
      ++watch;
      continue;
    }
    // Its exit status is the program's own business.
    if (iResult == COMMAND_FAILED) vTellFault("Failed to execute '" + watch->strCommandLine + "'");
    if (iResult == COMMAND_STILL_RUNNING) {
      vTellFault("Program '" + watch->strCommandLine + "' is still running, no longer waiting for it!");
      vLeaveProgramRunning(watch->iProcessId);
    }
    watch = m_Watches.erase(watch);
  }
  m_szWatched = m_Watches.size();
  // Zero means nothing is left to watch.
  if (m_Watches.empty()) return std::chrono::milliseconds(0);
  const std::chrono::milliseconds pause = m_Pause;
  // Pauses run 1, 2, 4, 8, 16, 32, then 50 ms; each new start goes back to 1.
  m_Pause = std::min(m_Pause * 2, std::chrono::milliseconds(50));
  return pause;
}

void TProgramRuns::vTellFault(const String& strText) {
  TThread::Synchronize([this, strText] {
    if (OnFault) OnFault(strText);
  });
}
