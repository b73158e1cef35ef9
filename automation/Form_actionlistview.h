// TActionListViewForm ("Action List"): the window that owns every action.
// It shows them in a grid, creates, edits and deletes them through the
// action editor, keeps the lists of ports actions may use, drops the
// actions of a closing slave, stores them in the workspace (ACTION_EDITOR)
// and evaluates them on a 500 ms timer: an action whose trigger has an edge
// in a tick sets an output, runs a program, sends an e-mail or shows a
// pop-up, and after the tick each slave whose outputs were set is written
// and broadcast once.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "automation/Actiontexts.h"
#include "automation/ProgramRuns.h"
#include "automation/Tactionitem.h"
#include "comm/Tvexonport.h"
#include "components/Led.h"
#include "foundation/DynamicList.h"
#include "foundation/TimeOfDay.h"
#include "platform/Bars.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

class TMDIChild;
class TXMLNode;

// Ownership: owns its actions; the slave window list is the main window's,
// lent for the form's life; the candidate port lists and the actions' links
// borrow the slave windows' ports, so the main window reports every closing
// slave (vRemoveActionsOfSlave) before the window goes.
// Threads: GUI thread only.
// Boxes: nothing the evaluation shows (pop-ups, program faults) opens while
// a tick walks its actions; the boxes queue and show, in order, once the
// tick has returned, and ticks that run meanwhile add to the queue. A tick
// that comes while an earlier one is still running (a nested loop within
// it: the COM-slot setup dialog a slave's write offers) is skipped.
// Work: no tick waits for a program or a mail. A fired action's run or send
// goes, with copies of its texts and values, in firing order, to a worker
// (the program runs' own, the e-mail window's), also when the tick is
// served inside another wait (a modem exchange's) or evaluation stops or a
// workspace loads right after; its faults come back by hand-over.
// Bad input: an ACTION node with a type outside its table or no number
// reads the default; an empty or repeated ACTION_ITEM_ID gets a fresh key;
// links whose slave or port is not open stay empty and keep their stored
// IDs.
class TActionListViewForm : public TForm {
 public:
  explicit TActionListViewForm(TComponent* owner);
  ~TActionListViewForm() override;

  static constexpr std::uint32_t TICK_MS = 500;
  // Ticks for which a fired action's row stays highlighted.
  static constexpr std::uint32_t HIGHLIGHT_TICKS = 3;
  // A time action fires within this many seconds after its time, or at the
  // first tick after held ones (a dialog within a tick) or past midnight
  // when its window opened since the tick before, unless the clock was set
  // meanwhile.
  static constexpr std::uint32_t TIME_WINDOW_SECONDS = 10;

  TToolBar* ToolBar1;
  TButton* CreateButton;
  TButton* EditButton;
  TButton* DeleteButton;
  TLed* HeartBeatLed;
  TToolBar* LegendBar;
  TLed* IdleLed;
  TLed* SelectedLed;
  TLed* AssociatedLed;
  TLed* TriggeredLed;
  TStatusBar* StatusBar;
  TDrawGrid* ActionListGrid;
  TTimer* UpdateTimer;

  // The main window's slave window list; also handed to the action editor.
  void vSetSlaveList(TDynamicList<TMDIChild>* pSlaveList);
  // Rebuilds the candidate port lists (slaves came, went or changed).
  void vUpdatePortLists();
  // Deletes every action whose event or action slave is the given one and
  // marks the ports of the others as automated again.
  void vRemoveActionsOfSlave(const String& strSlaveId);

  // The workspace section ACTION_EDITOR: HEIGHT, WIDTH, VISIBLE and the
  // ACTION_LIST. Loading stops evaluation, replaces every action and always
  // ends with the ports marked and evaluation running; a missing or
  // non-numeric size or visibility keeps the window's own.
  void vSaveToNode(TXMLNode* pNode) const;
  void vLoadFromNode(TXMLNode* pNode);

  // ---- Evaluation
  void vStartActions();
  void vStopActions();
  bool bGetEvaluating() const { return m_u8Evaluating == 1; }
  // How long a program is watched before the operator is told it still
  // runs (30 s, shorter in tests).
  void vSetProgramTimeout(std::uint32_t u32TimeoutMs) { m_u32ProgramTimeoutMs = u32TimeoutMs; }
  // The trigger test; keeps the action's previous state for the next one.
  bool bIsTriggered(TActionItem* pAction);
  bool bIsTimeTriggered(TActionItem* pAction);
  // Runs the action; its boxes join the queue.
  void vExecuteAction(TActionItem* pAction);
  // The four links from the stored IDs, against the candidate lists and the
  // slave list, then the previous state primed from them.
  void vResolveActionLinks(TActionItem* pAction);
  // The AUTOMATED mark of the action's event and action port.
  void vMarkActionPorts(TActionItem* pAction, std::uint8_t u8Automated);
  void vMarkAllActionPorts();

  TActionItemList* pGetActionList() { return &m_ActionList; }
  TVexonPortList* pGetDigitalOutputPorts() { return &m_DigitalOutputPorts; }
  TVexonPortList* pGetDigitalInputPorts() { return &m_DigitalInputPorts; }
  TVexonPortList* pGetAnalogInputPorts() { return &m_AnalogInputPorts; }
  TVexonPortList* pGetAllInputPorts() { return &m_AllInputPorts; }

  // ---- Event handlers
  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
  void CreateButtonClick(TObject* Sender);
  void EditButtonClick(TObject* Sender);
  void DeleteButtonClick(TObject* Sender);
  void ActionListGridMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ActionListGridDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
  // What a cell shows: the note of an empty list, the column titles in row
  // 0, an action's texts below.
  String strCellText(int iColumn, int iRow) const;
  void UpdateTimerTimer(TObject* Sender);

 private:
  // What step 6 of a tick needs of a fired action, taken when it fired: a
  // "Once" action is gone by then.
  struct TFiredAction {
    std::uint8_t u8ActionType;
    String strActionSlaveId;
  };
  struct TQueuedBox {
    TMsgDlgType Type;
    String strText;
  };

  void vOnActionListChanged();
  // Each fired output action's slave, by SLAVE_ID, written and broadcast once.
  void vWriteTouchedSlaves(const std::vector<TFiredAction>& fired);
  // The event slave and, when another one, the action slave broadcast their
  // state, each when open and local.
  void vBroadcastActionSlaves(const TActionItem* pAction);
  TMDIChild* pFindSlave(const String& strSlaveId) const;
  TActionItem* pGetFirstSelected() const;
  // The action shown on a grid row (row 0 is the header); none past the list.
  TActionItem* pActionAtRow(int iRow) const;
  // The action on the grid row becomes the one selected, with those it is
  // associated with marked; a row without an action clears the selection.
  void vSelectRow(int iRow);
  void vUpdateButtons();
  void vQueueBox(TMsgDlgType type, const String& strText);
  // Shows the queued boxes after the current event, from one place only.
  void vPostQueuedBoxes();
  void vShowQueuedBoxes();

  TActionItemList m_ActionList{"ActionList"};
  TVexonPortList m_DigitalOutputPorts{"DigitalOutputPorts"};
  TVexonPortList m_DigitalInputPorts{"DigitalInputPorts"};
  TVexonPortList m_AnalogInputPorts{"AnalogInputPorts"};
  TVexonPortList m_AllInputPorts{"AllInputPorts"};
  TDynamicList<TMDIChild>* m_pSlaveList = nullptr;
  TTimeOfDay m_EvaluationTime;
  std::deque<TQueuedBox> m_QueuedBoxes;
  // Cut when the form goes, so a posted call finds nothing to do.
  std::shared_ptr<TActionListViewForm*> m_pAlive;
  std::uint32_t m_u32ProgramTimeoutMs;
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

// The one instance, created at start-up.
extern TActionListViewForm* ActionListViewForm;
