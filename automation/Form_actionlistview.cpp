/*
 * Keeps the list of automation actions, shows it as a grid with one coloured row per action, and
 * drives its evaluation from a timer. Slaves supply ports to the candidate lists, the editor
 * dialog picks from those lists, and the IDs it stores are turned into slave and port pointers
 * here. Ports used by an action carry a mark, which comes off before the action is edited or
 * deleted and is then restored for whatever remains. The slave list has to be set before actions
 * can be linked, and the candidate lists have to be filled before the editor opens. Loading a
 * workspace stops evaluation, replaces the list and starts evaluation again.
 */
#include "automation/Form_actionlistview.h"

#include <algorithm>
#include <vector>

#include "automation/Form_actioneditor.h"
#include "components/Listgrid.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"
#include "foundation/Windowplace.h"
#include "slaves/TSlave.h"

TActionListViewForm* ActionListViewForm = nullptr;

namespace {

constexpr int COLUMN_COUNT = 6;
const char* const COLUMN_TITLES[COLUMN_COUNT] = {"Event Port",  "Event Type",  "Time Type",
                                                 "Action Time", "Action Type", "Action Port"};

// The columns' widths: the two port columns (the first and the last) share
// what the others leave, down to PORT_COLUMN_LEAST each; in a grid narrower
// than that, every column keeps its share of these widths, so none vanishes.
constexpr int PORT_COLUMN_LEAST = 100;
// Same order as COLUMN_TITLES and the cases of strGetCellText; a column added or moved has to
// change in all three. The widths add up to 800, which COLUMNS_LEAST_WIDTH has to match because
// the narrow layout divides by it.
constexpr int COLUMN_WIDTHS[COLUMN_COUNT] = {PORT_COLUMN_LEAST, 250, 75, 75, 200, PORT_COLUMN_LEAST};
constexpr int COLUMNS_LEAST_WIDTH = 2 * PORT_COLUMN_LEAST + 250 + 75 + 75 + 200;

// Each colour serves both the legend LED and the rows, so the legend cannot drift from what the
// grid paints.
constexpr TColor IDLE_COLOR = RGB(255, 255, 200);
constexpr TColor SELECTED_COLOR = RGB(187, 187, 132);
constexpr TColor ASSOCIATED_COLOR = RGB(255, 187, 132);
constexpr TColor FIRED_COLOR = RGB(187, 255, 132);

// The form owns the button and so frees it; the tool bar is just the parent it is shown in.
TButton* pNewButton(TForm* pForm, TToolBar* pBar, const String& strCaption, TNotifyEvent onClick) {
  auto* pButton = new TButton(pForm);
  pButton->SetParent(pBar);
  pButton->SetCaption(strCaption);
  pButton->OnClick = std::move(onClick);
  return pButton;
}

// The order of the tests is the priority: an action that is selected and has just fired shows the
// fired colour until its highlight ticks reach 0, then goes back to the selected colour.
TColor tdGetRowColor(const TActionItem& action) {
  if (action.u32HighlightTicks > 0) return FIRED_COLOR;
  if (action.u8Selected != 0) return SELECTED_COLOR;
  if (action.u8Associated != 0) return ASSOCIATED_COLOR;
  return IDLE_COLOR;
}

// An action without a port, or whose port is not linked at the moment, reads "None" instead of
// leaving the cell blank.
String strPortDescription(const TVexonPort* pPort) {
  return pPort != nullptr ? pPort->strGetFullPortDescription() : String("None");
}

String strGetCellText(const TActionItem& action, int iCol) {
  switch (iCol) {
    case 0: return strPortDescription(action.pGetEventPort());
    case 1: return action.strGetEventTriggerName();
    case 2: return action.strGetActionTimeTypeName();
    case 3: return action.strGetTimeText();
    case 4: return action.strGetActionTypeName();
    case 5: return strPortDescription(action.pGetActionPort());
    default: return "";
  }
}

}  // namespace

// The evaluation works on this form's own action list, so grid, commands and ticks all see the
// same actions. The callbacks capture this form and use its controls, so the list's change
// callback is connected only after the grid and buttons exist.
TActionListViewForm::TActionListViewForm(TComponent* owner)
    : TForm(owner),
      m_Evaluation(m_ActionList) {
  SetCaption("Action List");
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetClientWidth(900);
  SetClientHeight(300);

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  CreateButton = pNewButton(this, ToolBar1, "Create", [this](TObject* sender) { CreateButtonClick(sender); });
  EditButton = pNewButton(this, ToolBar1, "Edit", [this](TObject* sender) { EditButtonClick(sender); });
  EditButton->SetEnabled(false);
  DeleteButton = pNewButton(this, ToolBar1, "Delete", [this](TObject* sender) { DeleteButtonClick(sender); });
  DeleteButton->SetEnabled(false);
  HeartBeatLed = new TLed(this, "", lsRectangle);
  HeartBeatLed->SetParent(ToolBar1);
  HeartBeatLed->SetWidth(80);
  HeartBeatLed->vSetONColor(clLime);
  HeartBeatLed->vSetOFFColor(clGreen);

  LegendBar = new TToolBar(this);
  LegendBar->SetParent(this);
  LegendBar->SetAlign(alBottom);
  IdleLed = pNewLegendLed(this, LegendBar, " Idle / Not Selected      ", IDLE_COLOR);
  SelectedLed = pNewLegendLed(this, LegendBar, " Selected      ", SELECTED_COLOR);
  AssociatedLed = pNewLegendLed(this, LegendBar, " Associated      ", ASSOCIATED_COLOR);
  TriggeredLed = pNewLegendLed(this, LegendBar, " Triggered", FIRED_COLOR);

  StatusBar = new TStatusBar(this);
  StatusBar->SetParent(this);

  ActionListGrid = new TDrawGrid(this);
  ActionListGrid->SetParent(this);
  ActionListGrid->SetAlign(alClient);
  ActionListGrid->SetFixedCols(0);
  ActionListGrid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect});
  ActionListGrid->OnDrawCell = [this](TObject* sender, int col, int row, const TRect& rect, TGridDrawState state) {
    ActionListGridDrawCell(sender, col, row, rect, state);
  };
  ActionListGrid->OnGetCellText = [this](int col, int row) { return strCellText(col, row); };
  ActionListGrid->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    ActionListGridMouseDown(sender, button, shift, x, y);
  };
  // The keys select as a left press does: the arrows, Home and End the row
  // they move to (as does assistive technology choosing a row), Space and
  // Return the row the grid stands on.
  ActionListGrid->OnSelectCell = [this](TObject*, int, int iRow, bool&) { vSelectRow(iRow); };
  ActionListGrid->OnKeyDown = [this](TObject*, std::uint16_t& key, TShiftState) {
    if (key == VK_SPACE || key == VK_RETURN) vSelectRow(ActionListGrid->Row());
  };
  // A reader hears the selected action as selected, as the row's colour shows it.
  ActionListGrid->OnGetRowSelected = [this](int iRow) {
    const TActionItem* pAction = pActionAtRow(iRow);
    return pAction != nullptr && pAction->u8Selected != 0;
  };

  UpdateTimer = new TTimer(this);
  // Stays off until vStartActions, so no tick runs while the form is still being built.
  UpdateTimer->SetEnabled(false);
  UpdateTimer->SetInterval(TICK_MS);
  UpdateTimer->OnTimer = [this](TObject* sender) { UpdateTimerTimer(sender); };

  m_ActionList.OnChange = [this] { vOnActionListChanged(); };
  // The four lists only borrow ports that belong to the slaves. Without this, clearing a list or
  // dropping a routed port from it would destroy a port still in use.
  m_DigitalOutputPorts.vSetOwnsObjects(false);
  m_DigitalInputPorts.vSetOwnsObjects(false);
  m_AnalogInputPorts.vSetOwnsObjects(false);
  m_AllInputPorts.vSetOwnsObjects(false);

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
  // Lays out the empty grid once, since no change of the list has called for it yet.
  vOnActionListChanged();
}

TActionListViewForm::~TActionListViewForm() {
  // The members are destroyed after this body. With the timer off and the callback gone, neither a
  // tick nor a change reported during that teardown can reach the grid.
  UpdateTimer->SetEnabled(false);
  m_ActionList.OnChange = nullptr;
}

// ---- Slaves and ports ----------------------------------------------------------

void TActionListViewForm::vSetSlaveList(TDynamicList<TMDIChild>* pSlaveList) {
  // The view, the evaluation and the editor have to share one slave list. The editor form must
  // already exist here, as it is used without a null check.
  m_pSlaveList = pSlaveList;
  m_Evaluation.vSetSlaveList(pSlaveList);
  ActionEditorForm->vSetSlaveList(pSlaveList);
}

// Rebuilds the candidate lists from the slaves open now. Entries are pointers into those slaves,
// so the lists are only as current as the last call; without a slave list all four end up empty.
void TActionListViewForm::vUpdatePortLists() {
  m_DigitalOutputPorts.vClear();
  m_DigitalInputPorts.vClear();
  m_AnalogInputPorts.vClear();
  m_AllInputPorts.vClear();
  if (m_pSlaveList != nullptr) {
    for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
      const TMDIChild* pSlave = m_pSlaveList->pGetItem(i);
      pSlave->vCollectDigitalOutputPorts(&m_DigitalOutputPorts, 1);
      pSlave->vCollectDigitalInputPorts(&m_DigitalInputPorts, 1);
      pSlave->vCollectAnalogInputPorts(&m_AnalogInputPorts, 1);
    }
  }
  // A routed port belongs to its route.
  for (TVexonPortList* pList : {&m_DigitalOutputPorts, &m_DigitalInputPorts, &m_AnalogInputPorts}) {
    // The index advances only when an entry stays: after deleting entry 2, the former entry 3
    // stands at 2 and must be tested too.
    for (std::uint32_t i = 0; i < pList->u32GetCount();) {
      if (pList->pGetPort(i)->bGetRouted()) {
        pList->vDelete(i);
      } else {
        ++i;
      }
    }
  }
  // Runs after the routed ports are gone, so the combined list holds none of them. Digital inputs
  // come first, then analog ones, each under the key it has in its own list.
  for (const TVexonPortList* pList : {&m_DigitalInputPorts, &m_AnalogInputPorts}) {
    for (std::uint32_t i = 0; i < pList->u32GetCount(); ++i) {
      m_AllInputPorts.vAddPort(pList->pGetPort(i), pList->strGetItemId(i));
    }
  }
}

// An empty ID means that no slave is chosen, so it gives null without a search.
TMDIChild* TActionListViewForm::pFindSlave(const String& strSlaveId) const {
  if (m_pSlaveList == nullptr || strSlaveId.empty()) return nullptr;
  return m_pSlaveList->pGetItemByKey(strSlaveId);
}

void TActionListViewForm::vRemoveActionsOfSlave(const String& strSlaveId) {
  // Compares the stored IDs, not the slave pointers, so an action whose link was never resolved
  // goes as well. One match, on the event or the action side, is enough.
  for (std::uint32_t i = 0; i < m_ActionList.u32GetCount();) {
    TActionItem* pAction = m_ActionList.pGetItem(i);
    if (pAction->strEventSlaveId == strSlaveId || pAction->strActionSlaveId == strSlaveId) {
      // Has to come before the deletion, because the ports are reached through the action.
      vMarkActionPorts(pAction, 0);
      m_ActionList.bDelete(i);
    } else {
      ++i;
    }
  }
  // Only now: an action that stays may share a port with one that went.
  vMarkAllActionPorts();
}

// ---- Links and marks -------------------------------------------------------------

void TActionListViewForm::vResolveActionLinks(TActionItem* pAction) {
  // Turns the stored IDs into pointers. Ports are searched in the candidate lists, so these must
  // be up to date; an event port may be digital or analog and is therefore sought among all
  // inputs, an action port among digital outputs only.
  pAction->vSetEventPort(pAction->strEventPortId.empty() ? nullptr
                                                         : m_AllInputPorts.pFindPortById(pAction->strEventPortId));
  pAction->vSetEventSlave(pFindSlave(pAction->strEventSlaveId));
  pAction->vSetActionPort(
      pAction->strActionPortId.empty() ? nullptr : m_DigitalOutputPorts.pFindPortById(pAction->strActionPortId));
  pAction->vSetActionSlave(pFindSlave(pAction->strActionSlaveId));

  // A condition that already holds now does not fire the action.
  const std::uint8_t u8Trigger = pAction->u8EventTriggerType;
  const TMDIChild* pSlave = pAction->pGetEventSlave();
  const TVexonPort* pPort = pAction->pGetEventPort();
  if ((u8Trigger == TRIGGER_NO_RESPONSE_ON || u8Trigger == TRIGGER_NO_RESPONSE_OFF) && pSlave != nullptr) {
    pAction->u8PreviousSlaveAlarm = pSlave->u8GetErrorState();
  } else if ((u8Trigger == TRIGGER_INPUT_UP || u8Trigger == TRIGGER_INPUT_DOWN) && pPort != nullptr) {
    pAction->u32PreviousPortValue = pPort->u32GetPortValue();
  } else if (u8Trigger >= TRIGGER_LOW_ALARM_ON && u8Trigger <= TRIGGER_CRITICALLY_HIGH_OFF && pPort != nullptr) {
    // The range test above relies on the alarm triggers being numbered without a gap from
    // TRIGGER_LOW_ALARM_ON to TRIGGER_CRITICALLY_HIGH_OFF; a trigger of another kind placed
    // between them would be taken for an alarm.
    pAction->u8PreviousPortAlarm = pPort->u8GetAlarmState();
  }
}

void TActionListViewForm::vMarkActionPorts(TActionItem* pAction, std::uint8_t u8Automated) {
  pAction->vMarkPorts(u8Automated);
}

void TActionListViewForm::vMarkAllActionPorts() { vMarkPortsOfActions(m_ActionList); }

// ---- Commands ----------------------------------------------------------------------

void TActionListViewForm::FormShow(TObject*) {
  // The lists are members, so the pointers stay valid while this form lives; vUpdatePortLists
  // changes their contents, not their addresses.
  ActionEditorForm->vSetPortLists(&m_DigitalOutputPorts, &m_DigitalInputPorts, &m_AnalogInputPorts,
                                  &m_AllInputPorts);
}

void TActionListViewForm::CreateButtonClick(TObject*) {
  // Held by the unique pointer until the operator confirms, so Cancel destroys the new action
  // before it has been in the list or marked a port.
  auto pNew = std::make_unique<TActionItem>();
  // Before the editor opens, since it offers the ports in these lists and vResolveActionLinks then
  // searches the same ones.
  vUpdatePortLists();
  if (!ActionEditorForm->bEditAction(pNew.get())) return;
  vResolveActionLinks(pNew.get());
  vMarkActionPorts(pNew.get(), 1);
  // From here the list holds the action. The key it was filed under is written back into the
  // action, because editing later finds it by that ID.
  TActionItem* pAction = pNew.release();
  pAction->strActionItemId = m_ActionList.strAddItem(pAction, "");
  vBroadcastActionSlaves(pAction);
}

void TActionListViewForm::EditButtonClick(TObject*) {
  TActionItem* pAction = pGetFirstSelected();
  if (pAction == nullptr) return;
  // Held by ID: the action may go while the editor is open (a "Once"
  // action fires, its slave closes); the editor then drops its edits.
  const String strId = pAction->strActionItemId;
  // Taken off while the action still points to its old ports; once the edit has linked others, the
  // old ones could no longer be reached from it.
  vMarkActionPorts(pAction, 0);
  ActionEditorForm->bEditAction(&m_ActionList, strId);
  // Done after Cancel too, since the marks taken off above have to come back either way.
  pAction = m_ActionList.pGetItemByKey(strId);
  if (pAction == nullptr) {
    // The action is gone, but another one may use a port that was unmarked above.
    vMarkAllActionPorts();
    return;
  }
  vResolveActionLinks(pAction);
  vMarkActionPorts(pAction, 1);
  vMarkAllActionPorts();
  pAction->u8Executed = 0;
  vBroadcastActionSlaves(pAction);
  ActionListGrid->Invalidate();
}

void TActionListViewForm::DeleteButtonClick(TObject*) {
  for (std::uint32_t i = 0; i < m_ActionList.u32GetCount();) {
    TActionItem* pAction = m_ActionList.pGetItem(i);
    if (pAction->u8Selected != 0) {
      vMarkActionPorts(pAction, 0);
      m_ActionList.bDelete(i);
    } else {
      ++i;
    }
  }
  // A port that a remaining action uses stays marked.
  vMarkAllActionPorts();
  // Deleted by the button's keys, the operator goes on in the list, where
  // the next action is chosen: the button, disabled until then, would hold
  // the focus.
  if (DeleteButton->Focused()) ActionListGrid->SetFocus();
  vUpdateButtons();
}

// Sends updates for local slaves only. When event and action lie on the same slave, the IDs match
// and it is updated once, not twice.
void TActionListViewForm::vBroadcastActionSlaves(const TActionItem* pAction) {
  TMDIChild* pEventSlave = pAction->pGetEventSlave();
  if (pEventSlave == nullptr) return;
  if (pEventSlave->u8GetRemote() == 0) pEventSlave->vBroadcastSlaveUpdate();
  TMDIChild* pActionSlave = pAction->pGetActionSlave();
  if (pActionSlave != nullptr && pActionSlave->strGetSlaveId() != pEventSlave->strGetSlaveId() &&
      pActionSlave->u8GetRemote() == 0) {
    pActionSlave->vBroadcastSlaveUpdate();
  }
}

TActionItem* TActionListViewForm::pGetFirstSelected() const {
  // vSelectRow leaves at most one action selected, so the first one found is the one the operator
  // chose.
  return m_ActionList.pFindItem([](const TActionItem& action) { return action.u8Selected != 0; });
}

// Create needs at least one local slave, Edit and Delete a selected action. The timer calls this
// as well, so slaves that open or close and actions that vanish are reflected at the next tick.
void TActionListViewForm::vUpdateButtons() {
  bool bAnyLocal = false;
  if (m_pSlaveList != nullptr) {
    bAnyLocal = m_pSlaveList->pFindItem([](const TMDIChild& slave) { return slave.u8GetRemote() == 0; }) != nullptr;
  }
  CreateButton->SetEnabled(bAnyLocal);
  EditButton->SetEnabled(pGetFirstSelected() != nullptr);
  DeleteButton->SetEnabled(EditButton->Enabled());
}

// ---- Grid ----------------------------------------------------------------------------

void TActionListViewForm::FormResize(TObject*) { vOnActionListChanged(); }

// Fits rows and columns to the list and the grid's width. An empty list becomes a single cell for
// the note; otherwise there is a header row plus one row per action.
void TActionListViewForm::vOnActionListChanged() {
  const int iActions = static_cast<int>(m_ActionList.u32GetCount());
  ActionListGrid->SetRowCount(iActions + 1);
  if (iActions == 0) {
    // The only row holds the note and must not be a fixed header. In the other branch the header
    // is fixed again when the row count is already at least 2.
    ActionListGrid->SetFixedRows(0);
    ActionListGrid->SetColCount(1);
    ActionListGrid->SetColWidths(0, ActionListGrid->Width() - 16);
  } else {
    ActionListGrid->SetColCount(COLUMN_COUNT);
    ActionListGrid->SetFixedRows(1);
    // Grid lines and border: 5 pixels beside each port column.
    const int iSide = (ActionListGrid->Width() - (COLUMNS_LEAST_WIDTH - 2 * PORT_COLUMN_LEAST)) / 2 - 5;
    // With a width of 700 this is 690, and the 250 column becomes 250 * 690 / 800 = 215. The lower
    // bound of 0 keeps a very narrow grid from getting negative column widths.
    const int iRoom = std::max(0, ActionListGrid->Width() - 10);
    for (int iColumn = 0; iColumn < COLUMN_COUNT; ++iColumn) {
      int iWidth = COLUMN_WIDTHS[iColumn];
      if (iSide < PORT_COLUMN_LEAST) {
        iWidth = iWidth * iRoom / COLUMNS_LEAST_WIDTH;
      } else if (iColumn == 0 || iColumn == COLUMN_COUNT - 1) {
        iWidth = iSide;
      }
      ActionListGrid->SetColWidths(iColumn, iWidth);
    }
  }
  ActionListGrid->Invalidate();
}

void TActionListViewForm::ActionListGridDrawCell(TObject*, int ACol, int ARow, const TRect& Rect, TGridDrawState) {
  // If the rows are out of step with the list, the row numbers cannot be trusted to name the right
  // actions. The grid is laid out anew and this cell left unpainted; the invalidation there brings
  // a fresh paint.
  const std::uint32_t u32Actions = m_ActionList.u32GetCount();
  if (ActionListGrid->RowCount() != static_cast<int>(u32Actions) + 1) {
    vOnActionListChanged();
    return;
  }
  TCanvas* pCanvas = ActionListGrid->Canvas();
  if (u32Actions == 0) {
    // The one cell is the grid's current one; it is a note, not a selection.
    pCanvas->Brush.SetColor(ActionListGrid->Color());
    pCanvas->FillRect(Rect);
    pCanvas->Font.SetStyle(TFontStyles{});
    pCanvas->Font.SetColor(clBlack);
    pCanvas->TextOut(Rect.left + 3, Rect.top + 3, strCellText(ACol, ARow));
    return;
  }
  if (ARow == 0) {
    vSetHeaderCellLook(pCanvas);
    vPaintListCell(pCanvas, Rect, strCellText(ACol, ARow));
    return;
  }
  const TActionItem* pAction = m_ActionList.pGetItem(static_cast<std::uint32_t>(ARow - 1));
  if (pAction == nullptr) return;
  // Brush and pen get the same colour, so nothing in the cell is drawn in a pen colour left over
  // from another one.
  const TColor tdColor = tdGetRowColor(*pAction);
  pCanvas->Brush.SetColor(tdColor);
  pCanvas->Pen.SetColor(tdColor);
  pCanvas->Font.SetStyle(TFontStyles{});
  pCanvas->Font.SetColor(clBlack);
  vPaintListCell(pCanvas, Rect, strCellText(ACol, ARow));
}

// Painting and the grid's OnGetCellText both take their text from here, so what is read out
// matches what is seen. Cells outside the table give an empty text.
String TActionListViewForm::strCellText(int iColumn, int iRow) const {
  if (m_ActionList.u32GetCount() == 0) return iRow == 0 && iColumn == 0 ? "No actions created..." : "";
  if (iRow == 0) return iColumn >= 0 && iColumn < COLUMN_COUNT ? COLUMN_TITLES[iColumn] : "";
  const TActionItem* pAction = pActionAtRow(iRow);
  return pAction != nullptr ? strGetCellText(*pAction, iColumn) : String();
}

TActionItem* TActionListViewForm::pActionAtRow(int iRow) const {
  // Row 0 is the header, so row 1 is action 0. The header and a row of -1 give null before the
  // cast, which would turn a negative number into a huge index.
  return iRow >= 1 ? m_ActionList.pGetItem(static_cast<std::uint32_t>(iRow - 1)) : nullptr;
}

void TActionListViewForm::ActionListGridMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // Start outside the grid, so a press that hits no cell counts as a press on no action and clears
  // the selection.
  int iCol = -1;
  int iRow = -1;
  ActionListGrid->MouseToCell(X, Y, iCol, iRow);
  // A right press on an action changes nothing.
  if (Button == mbLeft || pActionAtRow(iRow) == nullptr) {
    vSelectRow(iRow);
  }
}

// Moves the selection to this row, or clears it when the row holds no action. The old flags are
// removed in a pass of their own, so that the associations are worked out from a clean state.
void TActionListViewForm::vSelectRow(int iRow) {
  TActionItem* pSelected = pActionAtRow(iRow);
  for (std::uint32_t i = 0; i < m_ActionList.u32GetCount(); ++i) {
    TActionItem* pAction = m_ActionList.pGetItem(i);
    pAction->u8Selected = 0;
    pAction->u8Associated = 0;
  }
  if (pSelected != nullptr) {
    for (std::uint32_t i = 0; i < m_ActionList.u32GetCount(); ++i) {
      m_ActionList.pGetItem(i)->vCheckAssociation(pSelected);
    }
    // Set after the association pass, which also visits the chosen action itself; its row shows
    // the selected colour in any case, as tdGetRowColor tests that first.
    pSelected->u8Selected = 1;
  }
  vUpdateButtons();
  ActionListGrid->Invalidate();
  // Tells the grid about the new choice, because the selected state lives in the actions and not
  // in the grid.
  ActionListGrid->vSelectionChanged();
}

// ---- Workspace -------------------------------------------------------------------------

void TActionListViewForm::vSaveToNode(TXMLNode* pNode) const {
  // Size and visibility are attributes of the node itself; the actions go into a child list in
  // their present order, which loading keeps.
  pNode->AddAttribute("HEIGHT", IntToStr(Height()));
  pNode->AddAttribute("WIDTH", IntToStr(Width()));
  pNode->AddAttribute("VISIBLE", Visible() ? "1" : "0");
  TXMLNode* pList = pNode->AddNode("ACTION_LIST");
  for (std::uint32_t i = 0; i < m_ActionList.u32GetCount(); ++i) {
    m_ActionList.pGetItem(i)->vWriteXml(pList->AddNode("ACTION"));
  }
}

void TActionListViewForm::vLoadFromNode(TXMLNode* pNode) {
  // No tick may walk the list while it is cleared and refilled.
  vStopActions();
  m_ActionList.vClear();
  try {
    // A node without VISIBLE leaves the window shown or hidden as it is now.
    vRestoreWindowPlace(*this, pNode, pNode->i32GetAttributeInt("VISIBLE", Visible() ? 1 : 0) != 0);
    const TXMLNode* pList = pNode->GetNode("ACTION_LIST");
    // A node without an action list is no error; it just leaves the list empty.
    for (std::uint32_t i = 0; pList != nullptr && i < pList->u32GetNodeCount(); ++i) {
      // Frees the half-read action if reading it throws.
      auto pAction = std::make_unique<TActionItem>();
      pAction->vReadXml(pList->pGetNode(i));
      // A link whose slave or port is not open (yet) stays empty, and its
      // IDs stay stored for the next save.
      TMDIChild* pEventSlave = pFindSlave(pAction->strEventSlaveId);
      TMDIChild* pActionSlave = pFindSlave(pAction->strActionSlaveId);
      if (pEventSlave != nullptr) {
        pAction->vSetEventSlave(pEventSlave);
        // Asks the slave itself for the port, so loading does not depend on the candidate lists
        // having been filled.
        if (TVexonPort* pPort = pEventSlave->pGetPortById(pAction->strEventPortId)) pAction->vSetEventPort(pPort);
      }
      if (pActionSlave != nullptr) {
        pAction->vSetActionSlave(pActionSlave);
        if (TVexonPort* pPort = pActionSlave->pGetPortById(pAction->strActionPortId)) pAction->vSetActionPort(pPort);
      }
      // The list finds, edits and deletes actions by their ID: it must be unique.
      String strKey = pAction->strActionItemId;
      // If two stored actions share an ID, the first keeps it; the second is added with an empty
      // key and takes the ID that the list returns.
      if (m_ActionList.bItemExists(strKey)) strKey.clear();
      TActionItem* pAdded = pAction.release();
      pAdded->strActionItemId = m_ActionList.strAddItem(pAdded, strKey);
    }
  } catch (...) {
    // The actions read before the failure stay in the list, so they are marked and evaluation
    // resumes before the error goes on to the caller.
    vMarkAllActionPorts();
    vStartActions();
    throw;
  }
  vMarkAllActionPorts();
  vStartActions();
}

// ---- Evaluation -------------------------------------------------------------------------

void TActionListViewForm::vStartActions() {
  UpdateTimer->SetEnabled(true);
  m_Evaluation.vStart();
}

void TActionListViewForm::vStopActions() {
  UpdateTimer->SetEnabled(false);
  m_Evaluation.vStop();
}

void TActionListViewForm::UpdateTimerTimer(TObject*) {
  // A modal dialog within a tick (a slave's write offering its COM slot's
  // setup dialog) runs a nested loop: a tick in there would walk the list
  // the other one is walking.
  if (m_Evaluation.bIsTicking()) return;
  // Changes over at each tick that is not skipped, so a steady LED means that evaluation is
  // stopped or held up by a dialog.
  HeartBeatLed->vSetLedState(!HeartBeatLed->bGetLedState());
  // Set before the tick runs, so the time shown is the one known from earlier ticks.
  HeartBeatLed->vSetLedText(m_Evaluation.strGetEvaluationTime());
  vUpdateButtons();
  m_Evaluation.vTick();
  // The evaluation can change what the rows show, such as the fired colour, without the list
  // itself reporting a change.
  ActionListGrid->Invalidate();
}
