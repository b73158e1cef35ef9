#include "automation/ActionEvaluation.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "automation/Actiontexts.h"
#include "automation/Form_sendemail.h"
#include "comm/Tvexonport.h"
#include "platform/EventDispatch.h"
#include "platform/SysUtils.h"
#include "slaves/TSlave.h"

namespace {

// The state k that an analog alarm trigger watches: 6/7 low (4), 8/9 high
// (3), 10/11 critically low (2), 12/13 critically high (1).
std::uint8_t u8WatchedAlarmState(std::uint8_t u8Trigger) {
  return static_cast<std::uint8_t>(4 - (u8Trigger - TRIGGER_LOW_ALARM_ON) / 2);
}

// A state that becomes k (the even "ON" rows) or leaves it (the odd "OFF" rows).
bool bEdge(bool bBecomes, std::uint32_t u32Watched, std::uint32_t u32Current, std::uint32_t u32Previous) {
  return bBecomes ? u32Current == u32Watched && u32Previous != u32Watched
                  : u32Current != u32Watched && u32Previous == u32Watched;
}

// How far a clock's face moves from one time of day to another, forward and
// past midnight.
std::uint32_t u32SecondsOnFace(std::uint32_t u32From, std::uint32_t u32To) {
  constexpr std::uint32_t SECONDS_PER_DAY = 24 * 60 * 60;
  return (u32To + SECONDS_PER_DAY - u32From) % SECONDS_PER_DAY;
}

}  // namespace

TActionEvaluation::TActionEvaluation(TActionItemList& actions)
    : m_Actions(actions), m_pAlive(std::make_shared<TActionEvaluation*>(this)) {
  m_ProgramRuns.OnFault = [this](const String& strText) {
    vQueueBox(mtError, strText);
    vPostQueuedBoxes();
  };
}

TActionEvaluation::~TActionEvaluation() { m_pAlive.reset(); }

void TActionEvaluation::vStart() {
  m_u8Evaluating = 1;
  m_bEvaluatedSinceStart = false;
}

void TActionEvaluation::vStop() { m_u8Evaluating = 0; }

void TActionEvaluation::vTick() {
  // A tick within a tick (served by a dialog's loop) would walk the list
  // this one is walking.
  if (m_bTicking) return;
  const TFlagHeld ticking(m_bTicking);
  m_u32PreviousEvaluationSeconds = m_EvaluationTime.u32GetSeconds();
  const std::chrono::steady_clock::time_point previousMonotonic = m_LastEvaluationMonotonic;
  m_EvaluationTime.vSetFromDateTime(Now());
  m_LastEvaluationMonotonic = MonotonicNow();
  // The face reads whole seconds; a second more allows for a clock slewed
  // by its time service.
  const auto elapsed = std::chrono::ceil<std::chrono::seconds>(m_LastEvaluationMonotonic - previousMonotonic);
  m_bCatchingUp = m_bEvaluatedSinceStart &&
                  u32SecondsOnFace(m_u32PreviousEvaluationSeconds, m_EvaluationTime.u32GetSeconds()) <=
                      elapsed.count() + 1;
  m_bEvaluatedSinceStart = true;

  // Nothing in the walk waits or serves events: the list stays as it is
  // but for the "Once" actions the walk itself deletes.
  std::vector<TFiredAction> fired;
  for (std::uint32_t i = 0; m_u8Evaluating == 1 && i < m_Actions.u32GetCount();) {
    TActionItem* pAction = m_Actions.pGetItem(i);
    if (!bIsTriggered(pAction)) {
      if (pAction->u32HighlightTicks > 0) --pAction->u32HighlightTicks;
      ++i;
      continue;
    }
    pAction->u32HighlightTicks = HIGHLIGHT_TICKS;
    fired.push_back({pAction->u8ActionType, pAction->strActionSlaveId});
    vExecuteAction(pAction);
    if (pAction->u8ActionTimeType == TIME_TYPE_ONCE) {
      pAction->vMarkPorts(0);
      m_Actions.bDelete(i);
      vMarkPortsOfActions(m_Actions);
    } else {
      ++i;
    }
  }
  if (!fired.empty() && m_u8Evaluating == 1) vWriteTouchedSlaves(fired);
  if (!m_QueuedBoxes.empty()) vPostQueuedBoxes();
}

void TActionEvaluation::vWriteTouchedSlaves(const std::vector<TFiredAction>& fired) {
  std::vector<String> slaveIds;
  for (const TFiredAction& action : fired) {
    const bool bSetsOutput = action.u8ActionType == ACTION_OUTPUT_UP || action.u8ActionType == ACTION_OUTPUT_DOWN ||
                             action.u8ActionType == ACTION_OUTPUT_TOGGLE;
    if (bSetsOutput && std::find(slaveIds.begin(), slaveIds.end(), action.strActionSlaveId) == slaveIds.end()) {
      slaveIds.push_back(action.strActionSlaveId);
    }
  }
  for (const String& strSlaveId : slaveIds) {
    TMDIChild* pSlave = m_pSlaveList != nullptr ? m_pSlaveList->pGetItemByKey(strSlaveId) : nullptr;
    // A remote slave keeps the new value in this PC's copy only.
    if (pSlave == nullptr || pSlave->u8GetRemote() != 0) continue;
    pSlave->vSendRequest(TMDIChild::REQUEST_WRITE);
    pSlave->vBroadcastSlaveUpdate();
  }
}

bool TActionEvaluation::bIsTriggered(TActionItem* pAction) {
  const std::uint8_t u8Trigger = pAction->u8EventTriggerType;
  if (u8Trigger == TRIGGER_TIME) return bIsTimeTriggered(pAction);
  if (u8Trigger == TRIGGER_NO_RESPONSE_ON || u8Trigger == TRIGGER_NO_RESPONSE_OFF) {
    const TMDIChild* pSlave = pAction->pGetEventSlave();
    if (pSlave == nullptr) return false;
    const std::uint8_t u8Previous = pAction->u8PreviousSlaveAlarm;
    pAction->u8PreviousSlaveAlarm = pSlave->u8GetErrorState();
    return bEdge(u8Trigger == TRIGGER_NO_RESPONSE_ON, 1, pAction->u8PreviousSlaveAlarm, u8Previous);
  }
  if (u8Trigger == TRIGGER_INPUT_UP || u8Trigger == TRIGGER_INPUT_DOWN) {
    const TVexonPort* pPort = pAction->pGetEventPort();
    if (pPort == nullptr) return false;
    const std::uint32_t u32Previous = pAction->u32PreviousPortValue;
    const std::uint32_t u32Current = pPort->u32GetPortValue();
    pAction->u32PreviousPortValue = u32Current;
    return u8Trigger == TRIGGER_INPUT_UP ? u32Current == 1 && u32Previous == 0 : u32Current == 0 && u32Previous == 1;
  }
  if (u8Trigger >= TRIGGER_LOW_ALARM_ON && u8Trigger <= TRIGGER_CRITICALLY_HIGH_OFF) {
    const TVexonPort* pPort = pAction->pGetEventPort();
    if (pPort == nullptr) return false;
    const std::uint8_t u8Previous = pAction->u8PreviousPortAlarm;
    pAction->u8PreviousPortAlarm = pPort->u8GetAlarmState();
    const bool bBecomes = (u8Trigger - TRIGGER_LOW_ALARM_ON) % 2 == 0;
    return bEdge(bBecomes, u8WatchedAlarmState(u8Trigger), pAction->u8PreviousPortAlarm, u8Previous);
  }
  return false;
}

bool TActionEvaluation::bIsTimeTriggered(TActionItem* pAction) {
  const std::uint32_t u32Now = m_EvaluationTime.u32GetSeconds();
  const std::uint32_t u32Time = pAction->ActionTime.u32GetSeconds();
  if (pAction->u8Executed == 1) {
    // Re-armed once the clock has left the window.
    if (u32Now < u32Time || u32Now > u32Time + TIME_WINDOW_SECONDS) pAction->u8Executed = 0;
    return false;
  }
  if (u32Time < u32Now && u32Now < u32Time + TIME_WINDOW_SECONDS) return true;
  // A tick held past the window (by a dialog within an earlier tick) must
  // not lose the action, nor one at midnight the last seconds' windows,
  // which end there: the window counts as reached when it opened since the
  // last evaluation.
  return m_bCatchingUp && u32SecondsOnFace(m_u32PreviousEvaluationSeconds, u32Time) <
                              u32SecondsOnFace(m_u32PreviousEvaluationSeconds, u32Now);
}

void TActionEvaluation::vExecuteAction(TActionItem* pAction) {
  pAction->u8Executed = 1;
  TVexonPort* pOutput = pAction->pGetActionPort();
  switch (pAction->u8ActionType) {
    case ACTION_OUTPUT_UP:
      if (pOutput != nullptr) pOutput->vSetValue(1);
      break;
    case ACTION_OUTPUT_DOWN:
      if (pOutput != nullptr) pOutput->vSetValue(0);
      break;
    case ACTION_OUTPUT_TOGGLE:
      if (pOutput != nullptr) pOutput->vSetValue(pOutput->u32GetPortValue() == 0 ? 1 : 0);
      break;
    // Both go to their workers with copies of the action's texts and
    // values, and the tick goes on: the action may go before they end.
    case ACTION_RUN_PROGRAM:
      m_ProgramRuns.vRun(pAction->strProgramName, pAction->strProgramParameters,
                         GetPlaceholderValues(*pAction, Now()), m_u32ProgramTimeoutMs);
      break;
    case ACTION_SEND_EMAIL:
      SendEMailForm->vSendMail(pAction->strEmailSubject,
                               strReplacePlaceholders(pAction->strEmailMessage, GetPlaceholderValues(*pAction, Now())),
                               pAction->strEmailReceiverAddress);
      break;
    case ACTION_SHOW_POPUP: {
      static const TMsgDlgType kBoxTypes[] = {mtInformation, mtError, mtWarning};
      const std::uint8_t u8Type = std::min<std::uint8_t>(pAction->u8PopupMessageType, POPUP_WARNING);
      vQueueBox(kBoxTypes[u8Type],
                strReplacePlaceholders(pAction->strPopupMessageText, GetPlaceholderValues(*pAction, Now())));
      break;
    }
    default:
      break;
  }
}

// ---- Boxes ----------------------------------------------------------------------------------

void TActionEvaluation::vQueueBox(TMsgDlgType type, const String& strText) {
  m_QueuedBoxes.push_back({type, strText});
}

void TActionEvaluation::vPostQueuedBoxes() {
  // The loop that shows them takes what joins the queue meanwhile.
  if (m_bBoxesPosted || m_bShowingBoxes) return;
  m_bBoxesPosted = true;
  std::weak_ptr<TActionEvaluation*> alive = m_pAlive;
  vPostEvent([alive] {
    if (const auto pEvaluation = alive.lock()) (*pEvaluation)->vShowQueuedBoxes();
  });
}

void TActionEvaluation::vShowQueuedBoxes() {
  m_bBoxesPosted = false;
  m_bShowingBoxes = true;
  while (!m_QueuedBoxes.empty()) {
    const TQueuedBox box = m_QueuedBoxes.front();
    m_QueuedBoxes.pop_front();
    try {
      MessageDlg(box.strText, box.Type, TMsgDlgButtons{mbOK});
    } catch (...) {
      // A box that cannot show must not keep the rest from showing.
    }
  }
  m_bShowingBoxes = false;
}
