// TActionListViewForm ("Action List"): the window that owns every action.
// It shows them in a grid, creates, edits and deletes them through the
// action editor, keeps the lists of ports actions may use, drops the
// actions of a closing slave, stores them in the workspace (ACTION_EDITOR)
// and has them evaluated (TActionEvaluation) on its 500 ms timer, showing
// the ones that fired.
#pragma once

#include <cstdint>

#include "automation/ActionEvaluation.h"
#include "automation/Tactionitem.h"
#include "comm/Tvexonport.h"
#include "components/Led.h"
#include "foundation/DynamicList.h"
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
// Threads: GUI thread only; no tick waits for a program or a mail.
// Bad input: an ACTION node with a type outside its table or no number
// reads the default; an empty or repeated ACTION_ITEM_ID gets a fresh key;
// links whose slave or port is not open stay empty and keep their stored
// IDs.
class TActionListViewForm : public TForm {
 public:
  explicit TActionListViewForm(TComponent* owner);
  ~TActionListViewForm() override;

  static constexpr std::uint32_t TICK_MS = 500;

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
  bool bGetEvaluating() const { return m_Evaluation.bGetEvaluating(); }
  // The tick's work: trigger tests, execution, the clock, the boxes.
  TActionEvaluation& Evaluation() { return m_Evaluation; }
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
  void vOnActionListChanged();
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

  TActionItemList m_ActionList{"ActionList"};
  TVexonPortList m_DigitalOutputPorts{"DigitalOutputPorts"};
  TVexonPortList m_DigitalInputPorts{"DigitalInputPorts"};
  TVexonPortList m_AnalogInputPorts{"AnalogInputPorts"};
  TVexonPortList m_AllInputPorts{"AllInputPorts"};
  TDynamicList<TMDIChild>* m_pSlaveList = nullptr;
  // Last: it lends the action list.
  TActionEvaluation m_Evaluation;
};

// The one instance, created at start-up.
extern TActionListViewForm* ActionListViewForm;
