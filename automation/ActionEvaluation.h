// TActionEvaluation: the evaluation of the action list's actions, one tick
// each 500 ms: the trigger tests, the execution of the actions that fired,
// one write and broadcast for each slave whose outputs they set, and the
// boxes that tell the operator of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "automation/ProgramRuns.h"
#include "automation/Tactionitem.h"
#include "foundation/DynamicList.h"
#include "foundation/TimeOfDay.h"
#include "platform/Dialogs.h"

class TMDIChild;

// Ownership: the actions are the action list window's and the slave list
// the main window's, both lent for the evaluation's life; owns the program
// runs and the queue of boxes.
// Threads: GUI thread only. No tick waits for its work: a fired action's
// run or send goes, with copies of its texts and values, in firing order,
// to a worker (the program runs', the e-mail window's), also when the tick
// is served inside another wait (a modem exchange's) or evaluation stops or
// a workspace loads right after; faults come back by hand-over.
// Boxes: nothing the evaluation shows (pop-ups, program faults) opens while
// a tick walks the actions; the boxes queue and show, in order, once the
// tick has returned, and ticks that run meanwhile add to the queue. A tick
// that comes while an earlier one is still running (a nested loop within
// it: the COM-slot setup dialog a slave's write offers) does nothing.
class TActionEvaluation {
 public:
  explicit TActionEvaluation(TActionItemList& actions);
  ~TActionEvaluation();
  TActionEvaluation(const TActionEvaluation&) = delete;
  TActionEvaluation& operator=(const TActionEvaluation&) = delete;

  // Ticks for which a fired action's row stays highlighted.
  static constexpr std::uint32_t HIGHLIGHT_TICKS = 3;
  // A time action fires within this many seconds after its time, or at the
  // first tick after held ones (a dialog within a tick) or past midnight
  // when its window opened since the tick before, unless the clock was set
  // meanwhile.
  static constexpr std::uint32_t TIME_WINDOW_SECONDS = 10;

  void vSetSlaveList(TDynamicList<TMDIChild>* pSlaveList) { m_pSlaveList = pSlaveList; }
  // Runs and sends already fired go on when evaluation stops: they own
  // their copies.
  void vStart();
  void vStop();
  bool bGetEvaluating() const { return m_u8Evaluating == 1; }
  // A tick is running (a nested loop within it serves this event).
  bool bIsTicking() const { return m_bTicking; }
  // The time of day the last tick took, "HH:MM:SS".
  String strGetEvaluationTime() const { return m_EvaluationTime.strGetTime(); }
  // How long a program is watched before the operator is told it still
  // runs (30 s, shorter in tests).
  void vSetProgramTimeout(std::uint32_t u32TimeoutMs) { m_u32ProgramTimeoutMs = u32TimeoutMs; }

  // One tick: the evaluation time, each action's trigger test in list
  // order (those that fire are executed, "Once" ones deleted), then the
  // writes; its boxes show after it.
  void vTick();
  // The trigger test; keeps the action's previous state for the next one.
  bool bIsTriggered(TActionItem* pAction);
  bool bIsTimeTriggered(TActionItem* pAction);
  // Runs the action; its boxes join the queue.
  void vExecuteAction(TActionItem* pAction);

 private:
  // What the writes after the walk need of a fired action, taken when it
  // fired: a "Once" action is gone by then.
  struct TFiredAction {
    std::uint8_t u8ActionType;
    String strActionSlaveId;
  };
  struct TQueuedBox {
    TMsgDlgType Type;
    String strText;
  };

  // Each fired output action's slave, by SLAVE_ID, written and broadcast once.
  void vWriteTouchedSlaves(const std::vector<TFiredAction>& fired);
  void vQueueBox(TMsgDlgType type, const String& strText);
  // Shows the queued boxes after the current event, from one place only.
  void vPostQueuedBoxes();
  void vShowQueuedBoxes();

  TActionItemList& m_Actions;
  TDynamicList<TMDIChild>* m_pSlaveList = nullptr;
  TTimeOfDay m_EvaluationTime;
  std::deque<TQueuedBox> m_QueuedBoxes;
  // Cut when the evaluation goes, so a posted call finds nothing to do.
  std::shared_ptr<TActionEvaluation*> m_pAlive;
  std::uint32_t m_u32ProgramTimeoutMs = PROGRAM_TIMEOUT_MS;
  std::uint8_t m_u8Evaluating = 0;
  bool m_bTicking = false;
  // The evaluation time of the tick before this one: a time window that
  // opened between the two is reached, past midnight too, when the tick
  // catches up (not the first since a start, and the clock's face moved no
  // further than the monotonic clock: a clock set back or forward makes up
  // for nothing).
  std::uint32_t m_u32PreviousEvaluationSeconds = 0;
  std::chrono::steady_clock::time_point m_LastEvaluationMonotonic;
  bool m_bCatchingUp = false;
  bool m_bEvaluatedSinceStart = false;
  bool m_bBoxesPosted = false;
  bool m_bShowingBoxes = false;
  // Last: its faults reach the box queue.
  TProgramRuns m_ProgramRuns;
};
