// The action list window: its grid, selection, deletion, the candidate port
// lists, the actions of a closing slave and the workspace section.
#include "automation/Form_actionlistview.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "automation/Form_actioneditor.h"
#include "automation/Form_sendemail.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "tests/automation/ActionRig.h"
#include "tests/components/ModalDriver.h"
#include "tests/components/PinnedFont.h"

namespace {

// The helpers here drive the window as an operator would, with simulated presses and the editor's
// own buttons. The members used but not declared here, such as view, slaves, boxes, pNewSlave,
// pAddAction, pDI and pDO, come from TActionRig.
class ActionListViewTest : public TActionRig {
 protected:
  // The left press on the grid row (1 = first action), halfway into column 1.
  void vClickRow(int iRow, TMouseButton button = mbLeft) {
    TDrawGrid* pGrid = view.ActionListGrid;
    // The rectangle is read anew on each call because resizing the window or adding actions
    // changes the cells. Row 0 is valid too and presses the header, which the tests use to clear
    // the selection.
    const TRect cell = pGrid->CellRect(1, iRow);
    vSimulateClick(pGrid, button, cell.left + 5, cell.top + 3);
  }
  // The operator's choice from one of the editor's lists.
  static void vChoose(TComboBox* pSelect, int iIndex) {
    // The index is set before the handler is called, so that OnClick already finds the new choice.
    pSelect->SetItemIndex(iIndex);
    pSelect->OnClick(pSelect);
  }
  // Compares the port objects themselves, not their IDs, and gives -1 when the port is not in the
  // list. The result is used as an item index in the editor's combo box, so the tests count on the
  // combo showing the ports in the order of this list.
  static int iIndexOf(const TVexonPortList* pList, const TVexonPort* pPort) {
    for (std::uint32_t i = 0; i < pList->u32GetCount(); ++i) {
      if (pList->pGetPort(i) == pPort) return static_cast<int>(i);
    }
    return -1;
  }
  // Clicks the button; act drives the editor once it is up.
  void vRunEditor(TButton* pButton, const std::function<void(TActionEditorForm*)>& act) {
    // The driver must exist before the click, because the click does not come back until the modal
    // editor has closed. ActionEditorForm is read inside the lambdas, when the editor is up, and
    // not when the driver is built. Each act passed in has to end by pressing OK or Cancel, or the
    // click would never return.
    TModalDriver driver([] { return ActionEditorForm->Visible(); }, [act] { act(ActionEditorForm); });
    vClick(pButton);
  }
  // Copies the IDs in list order, so a copy taken before a deletion can still be compared after
  // the items themselves are gone.
  std::vector<String> Ids() {
    std::vector<String> ids;
    for (std::uint32_t i = 0; i < view.pGetActionList()->u32GetCount(); ++i) {
      ids.push_back(view.pGetActionList()->pGetItem(i)->strActionItemId);
    }
    return ids;
  }
};

TEST_F(ActionListViewTest, EmptyListShowsOneColumnAndActionsSixFittedToTheWidth) {
  view.Show();
  EXPECT_EQ(view.Caption(), "Action List");
  EXPECT_EQ(view.FormStyle(), fsStayOnTop);
  EXPECT_EQ(view.UpdateTimer->Interval(), 500u);
  {
    // A second form that nobody has started shows the state straight after construction: the timer
    // is off and no action is evaluated. The inner scope destroys it before the real checks go on.
    TActionListViewForm fresh(nullptr);
    EXPECT_FALSE(fresh.UpdateTimer->Enabled());
    EXPECT_FALSE(fresh.bGetEvaluating());
  }
  EXPECT_FALSE(view.EditButton->Enabled());
  EXPECT_FALSE(view.DeleteButton->Enabled());
  TDrawGrid* pGrid = view.ActionListGrid;
  EXPECT_EQ(pGrid->ColCount(), 1);
  EXPECT_EQ(pGrid->RowCount(), 1);
  // With no actions the grid is a single cell that holds the note, as wide as the grid less 16
  // pixels.
  EXPECT_EQ(pGrid->ColWidths(0), pGrid->Width() - 16);
  // Pixels reads what was last painted, so a repaint has to come before each colour check.
  pGrid->Repaint();
  // The note sits on the grid's own colour (the window's white), not on a
  // selection bar.
  const TRect note = pGrid->CellRect(0, 0);
  EXPECT_EQ(pGrid->Canvas()->Pixels(note.right - 2, note.bottom - 2), clWhite);

  TMDIChild* pSlave = pNewSlave("Pump");
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pSlave, 1), pDO(pSlave, 2));
  pAddAction(TRIGGER_TIME, TIME_TYPE_ONCE, ACTION_SHOW_POPUP, nullptr, nullptr, "12:30:00");
  EXPECT_EQ(pGrid->ColCount(), 6);
  EXPECT_EQ(pGrid->RowCount(), 3);
  EXPECT_EQ(pGrid->FixedRows(), 1);
  // The middle columns have fixed widths that add up to 250 + 75 + 75 + 200 = 600. The two outer
  // columns share the rest: a grid 800 wide gives (800 - 600) / 2 - 5 = 95 for each of them.
  const std::vector<int> widths = {250, 75, 75, 200};
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(pGrid->ColWidths(c), widths[c - 1]);
  const int iSide = (pGrid->Width() - 600) / 2 - 5;
  EXPECT_EQ(pGrid->ColWidths(0), iSide);
  EXPECT_EQ(pGrid->ColWidths(5), iSide);
  view.SetWidth(view.Width() + 101);
  // The expected width is worked out again from the new grid width, so this holds only if the
  // resize has refitted the columns. The value in iSide is out of date by now.
  EXPECT_EQ(pGrid->ColWidths(0), (pGrid->Width() - 600) / 2 - 5);
  pGrid->Repaint();
  // The rows' colours: idle until the first is selected, which makes the
  // second, which shares no slave with it, stay idle.
  const TRect first = pGrid->CellRect(2, 1);
  EXPECT_EQ(pGrid->Canvas()->Pixels(first.right - 2, first.bottom - 2), RGB(255, 255, 200));
  // Selecting a row does not move any cell, so the rectangle taken before the press still fits for
  // the second colour check.
  vClickRow(1);
  pGrid->Repaint();
  EXPECT_EQ(pGrid->Canvas()->Pixels(first.right - 2, first.bottom - 2), RGB(187, 187, 132));
}

TEST_F(ActionListViewTest, NarrowWindowKeepsEveryColumnInSight) {
  view.Show();
  TMDIChild* pSlave = pNewSlave("Pump");
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pSlave, 1), pDO(pSlave, 2));
  TDrawGrid* pGrid = view.ActionListGrid;
  // Too narrow for the middle columns' widths (600), and just so wide.
  for (const int iWidth : {600, 300, 720}) {
    SCOPED_TRACE(iWidth);
    // The order of the widths matters: after the narrowest, 300, the window grows to 720, so
    // columns that were squeezed have to recover as well as shrink.
    view.SetWidth(iWidth);
    pGrid->Repaint();
    // Holds the right edge of the column before. Each cell must start at or after it and the last
    // must end inside the client area, so columns neither overlap nor run out of sight.
    int iLeft = 0;
    for (int c = 0; c < pGrid->ColCount(); ++c) {
      SCOPED_TRACE(c);
      // Each column holds at least a letter and the "..." of a cut text.
      EXPECT_GE(pGrid->ColWidths(c), pGrid->Canvas()->TextWidth("W...."));
      const TRect cell = pGrid->CellRect(c, 1);
      EXPECT_GE(cell.left, iLeft);
      EXPECT_LE(cell.right, pGrid->ClientWidth());
      // The colour proves that the cell was really painted at that place, which its computed
      // rectangle alone would not show.
      EXPECT_EQ(pGrid->Canvas()->Pixels(cell.right - 2, cell.bottom - 2), RGB(255, 255, 200));
      iLeft = cell.right;
    }
    // The middle columns keep their order of width.
    EXPECT_GT(pGrid->ColWidths(1), pGrid->ColWidths(4));
    // The full widths are 250, 200 and 75. Columns 2 and 3 are equally wide, so only one of them
    // is compared.
    EXPECT_GT(pGrid->ColWidths(4), pGrid->ColWidths(2));
  }
}

TEST_F(ActionListViewTest, ClickSelectsAndAssociatesAndTheHeaderClears) {
  view.Show();
  TMDIChild* pPump = pNewSlave("Pump");
  TMDIChild* pValve = pNewSlave("Valve");
  // The three actions tell apart what counts as associated. A and B both have the Pump as event
  // slave. C has its event on the Valve and only its output on the Pump, and A's output is on the
  // Valve, yet C must stay unassociated with A: only the event slave is compared.
  TActionItem* pA = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pPump, 1), pDO(pValve, 1));
  TActionItem* pB = pAddAction(TRIGGER_INPUT_DOWN, TIME_TYPE_DAILY, ACTION_SHOW_POPUP, pDI(pPump, 2), nullptr);
  TActionItem* pC = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pValve, 2), pDO(pPump, 3));
  vClickRow(1);
  EXPECT_EQ(pA->u8Selected, 1);
  EXPECT_EQ(pA->u8Associated, 0);
  EXPECT_EQ(pB->u8Associated, 1);  // the same event slave
  EXPECT_EQ(pC->u8Associated, 0);
  EXPECT_TRUE(view.EditButton->Enabled());
  EXPECT_TRUE(view.DeleteButton->Enabled());
  // A right press on another row changes nothing.
  vClickRow(3, mbRight);
  EXPECT_EQ(pA->u8Selected, 1);
  EXPECT_EQ(pC->u8Selected, 0);
  // A left press replaces the selection instead of adding to it, so at most one action is selected
  // by clicking.
  vClickRow(3);
  EXPECT_EQ(pA->u8Selected, 0);
  EXPECT_EQ(pC->u8Selected, 1);
  vClickRow(0);
  for (const TActionItem* p : {pA, pB, pC}) {
    EXPECT_EQ(p->u8Selected, 0);
    EXPECT_EQ(p->u8Associated, 0);
  }
  // The tick is run by hand instead of waiting 500 ms. It must agree with the cleared selection:
  // Edit and Delete need a selected action, while Create does not.
  view.UpdateTimerTimer(nullptr);
  EXPECT_FALSE(view.EditButton->Enabled());
  EXPECT_FALSE(view.DeleteButton->Enabled());
  EXPECT_TRUE(view.CreateButton->Enabled());
}

// The keys select as a left press does: the arrows, Home and End the row
// they move to, Space and Return the row the grid stands on.
TEST_F(ActionListViewTest, KeysSelectAndAssociateAsAPressDoes) {
  view.Show();
  TMDIChild* pPump = pNewSlave("Pump");
  TMDIChild* pValve = pNewSlave("Valve");
  TActionItem* pA = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pPump, 1), pDO(pValve, 1));
  TActionItem* pB = pAddAction(TRIGGER_INPUT_DOWN, TIME_TYPE_DAILY, ACTION_SHOW_POPUP, pDI(pPump, 2), nullptr);
  TActionItem* pC = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pValve, 2), pDO(pPump, 3));
  const std::vector<TActionItem*> actions = {pA, pB, pC};
  struct TStep {
    std::uint16_t u16Key;
    bool bHeaderFirst;  // a press on the header clears the selection first
    TActionItem* pSelected;
  };
  // Traced through: Space takes row 1, where the grid stands at first, Down moves to row 2 and End
  // to row 3. The header press then clears the selection but leaves the grid on row 3, so Return
  // selects C again. Up goes to row 2, Home to row 1, and after another header press Space selects
  // A once more.
  const std::vector<TStep> steps = {{VK_SPACE, false, pA}, {VK_DOWN, false, pB}, {VK_END, false, pC},
                                    {VK_RETURN, true, pC}, {VK_UP, false, pB},   {VK_HOME, false, pA},
                                    {VK_SPACE, true, pA}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.u16Key);
    if (step.bHeaderFirst) {
      vClickRow(0);
      ASSERT_FALSE(view.EditButton->Enabled());
    }
    // Space is sent with its character, the other keys with 0 in its place.
    vSimulateKey(view.ActionListGrid, step.u16Key, step.u16Key == VK_SPACE ? ' ' : 0);
    // Checks all three actions after each key, so a selection left behind on the old row would be
    // found.
    for (const TActionItem* pAction : actions) EXPECT_EQ(pAction->u8Selected, pAction == step.pSelected ? 1 : 0);
    EXPECT_TRUE(view.EditButton->Enabled());
    EXPECT_TRUE(view.DeleteButton->Enabled());
  }
  // Associated as by a press: the first action shares its event slave with the second.
  EXPECT_EQ(pB->u8Associated, 1);
  EXPECT_EQ(pC->u8Associated, 0);
  // The last step left A selected, so A is the one deleted and B moves up to index 0. The test
  // does not touch pA after this.
  view.DeleteButtonClick(view.DeleteButton);
  EXPECT_EQ(view.pGetActionList()->u32GetCount(), 2u);
  EXPECT_EQ(view.pGetActionList()->pGetItem(0), pB);
}

TEST_F(ActionListViewTest, DeleteTakesEverySelectedActionAndKeepsSharedPortsAutomated) {
  view.Show();
  TMDIChild* pPump = pNewSlave("Pump");
  // All three actions set this one output, so its automated mark may go only with the last of
  // them.
  TVexonPort* pShared = pDO(pPump, 1);
  TActionItem* pA = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pPump, 1), pShared);
  TActionItem* pB = pAddAction(TRIGGER_INPUT_DOWN, TIME_TYPE_DAILY, ACTION_OUTPUT_DOWN, pDI(pPump, 2), pShared);
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pPump, 3), pShared);
  // The ID is copied before the deletion, because the index of the kept action changes from 2 to
  // 0.
  const String strKept = Ids()[2];
  EXPECT_TRUE(pDI(pPump, 1)->bGetAutomated());
  // Two selected at once, as a click cannot do.
  pA->u8Selected = 1;
  pB->u8Selected = 1;
  view.DeleteButtonClick(view.DeleteButton);
  EXPECT_EQ(Ids(), std::vector<String>{strKept});
  // DI1 and DI2 were each used by one deleted action only, so nothing holds their marks any
  // longer.
  EXPECT_FALSE(pDI(pPump, 1)->bGetAutomated());
  EXPECT_FALSE(pDI(pPump, 2)->bGetAutomated());
  // The remaining action still sets DO1.
  EXPECT_TRUE(pShared->bGetAutomated());
  // The kept action was not selected, so after the deletion there is nothing left for the button
  // to act on.
  EXPECT_FALSE(view.DeleteButton->Enabled());
}

TEST_F(ActionListViewTest, ClosingSlaveTakesItsActionsAndNoOthers) {
  TMDIChild* pPump = pNewSlave("Pump");
  TMDIChild* pValve = pNewSlave("Valve");
  TVexonPort* pShared = pDO(pValve, 1);
  // Each action touches the closing slave in its own way. The first uses only the Valve and stays.
  // The second has its event on the Pump, the third its event and output, the fourth only its
  // output, and the fifth watches the Pump itself without any port. One link of any of these kinds
  // is enough for an action to go.
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pValve, 1), pShared);
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pPump, 1), pShared);
  pAddAction(TRIGGER_INPUT_DOWN, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pPump, 2), pDO(pPump, 2));
  pAddAction(TRIGGER_TIME, TIME_TYPE_DAILY, ACTION_OUTPUT_DOWN, nullptr, pDO(pPump, 3), "08:00:00");
  pAddAction(TRIGGER_NO_RESPONSE_ON, TIME_TYPE_NONE, ACTION_SHOW_POPUP, nullptr, nullptr, "", pPump);
  const std::vector<String> before = Ids();
  // Only the actions are removed here. The slave window still exists, which is why its ports can
  // be asked for their marks afterwards.
  view.vRemoveActionsOfSlave(pPump->strGetSlaveId());
  EXPECT_EQ(Ids(), std::vector<String>{before[0]});
  EXPECT_FALSE(pDI(pPump, 1)->bGetAutomated());
  EXPECT_FALSE(pDO(pPump, 3)->bGetAutomated());
  // The Valve action that stays sets the same output as one that went.
  EXPECT_TRUE(pShared->bGetAutomated());
  EXPECT_TRUE(pDI(pValve, 1)->bGetAutomated());
}

TEST_F(ActionListViewTest, CandidatePortsLeaveOutRoutedPortsAndRemoteSlaves) {
  TMDIChild* pPump = pNewSlave("Pump");
  TMDIChild* pRemote = pNewSlave("Remote");
  pRemote->vSetRemote(1);
  // One input and one output are routed, while their neighbours DI1 and DO2 stay free. The checks
  // below thus show that a route shuts out single ports and not the whole slave.
  pPump->Ext0->bSetPortRouted(pDI(pPump, 2)->strId, true, "route");
  pPump->Ext0->bSetPortRouted(pDO(pPump, 1)->strId, true, "route");
  // The lists are rebuilt by this call, so the remote mark and the routes have to be set before
  // it.
  view.vUpdatePortLists();
  TVexonPortList* pInputs = view.pGetDigitalInputPorts();
  EXPECT_FALSE(pInputs->bContainsId(pDI(pPump, 2)->strId));
  EXPECT_TRUE(pInputs->bContainsId(pDI(pPump, 1)->strId));
  EXPECT_FALSE(view.pGetDigitalOutputPorts()->bContainsId(pDO(pPump, 1)->strId));
  EXPECT_TRUE(view.pGetDigitalOutputPorts()->bContainsId(pDO(pPump, 2)->strId));
  EXPECT_FALSE(pInputs->bContainsId(pDI(pRemote, 1)->strId));
  const TVexonPort* pAnalog = pPump->Ext1->pGetPort("AI1");
  EXPECT_TRUE(view.pGetAnalogInputPorts()->bContainsId(pAnalog->strId));
  // All inputs: the digital ones, then the analog ones.
  TVexonPortList* pAll = view.pGetAllInputPorts();
  // With n digital inputs, index n of the joined list must be the first analog one. The matching
  // total rules out ports that are missing or listed twice.
  ASSERT_EQ(pAll->u32GetCount(), pInputs->u32GetCount() + view.pGetAnalogInputPorts()->u32GetCount());
  EXPECT_EQ(pAll->pGetPort(0), pInputs->pGetPort(0));
  EXPECT_EQ(pAll->pGetPort(pInputs->u32GetCount()), view.pGetAnalogInputPorts()->pGetPort(0));
}

TEST_F(ActionListViewTest, WorkspaceSectionRoundTripsTheActionsInOrder) {
  TMDIChild* pPump = pNewSlave("Pump");
  // The three actions cover different links to restore: two ports, a time with a program, and a
  // slave without a port.
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pPump, 1), pDO(pPump, 2));
  TActionItem* pProgram = pAddAction(TRIGGER_TIME, TIME_TYPE_ONCE, ACTION_RUN_PROGRAM, nullptr, nullptr, "07:08:09");
  pProgram->strProgramName = "/bin/true";
  // The line break has to come back as CR LF, although an XML file could easily turn it into
  // something else.
  pProgram->strProgramParameters = "a\r\nb";
  pAddAction(TRIGGER_NO_RESPONSE_OFF, TIME_TYPE_NONE, ACTION_SHOW_POPUP, nullptr, nullptr, "", pPump);
  view.SetBounds(10, 10, 777, 333);
  view.Show();
  TXMLFile tree;
  view.vSaveToNode(tree.AddNode("ACTION_EDITOR"));
  const String strSaved = tree.strGetAsText();
  const std::vector<String> ids = Ids();

  TActionListViewForm other(nullptr);
  // The second form gets the same slave list before it loads, because the saved IDs are turned
  // back into ports and slaves by looking them up there. That also lets the checks below compare
  // pointers.
  other.vSetSlaveList(&slaves);
  other.vLoadFromNode(tree.GetNode("ACTION_EDITOR"));
  EXPECT_EQ(other.Width(), 777);
  EXPECT_EQ(other.Height(), 333);
  EXPECT_TRUE(other.Visible());
  EXPECT_TRUE(other.bGetEvaluating());
  EXPECT_TRUE(other.UpdateTimer->Enabled());
  TActionItemList* pLoaded = other.pGetActionList();
  ASSERT_EQ(pLoaded->u32GetCount(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(pLoaded->pGetItem(i)->strActionItemId, ids[i]);
  EXPECT_EQ(pLoaded->pGetItem(0)->pGetEventPort(), pDI(pPump, 1));
  EXPECT_EQ(pLoaded->pGetItem(0)->pGetActionPort(), pDO(pPump, 2));
  EXPECT_EQ(pLoaded->pGetItem(2)->pGetEventSlave(), pPump);
  EXPECT_EQ(pLoaded->pGetItem(1)->strProgramParameters, "a\r\nb");
  // Saving what was loaded must give the same text. This covers every saved attribute, also those
  // not checked one by one above.
  TXMLFile again;
  other.vSaveToNode(again.AddNode("ACTION_EDITOR"));
  EXPECT_EQ(again.strGetAsText(), strSaved);
  // Loading made this window visible, so it is hidden before it goes out of scope.
  other.Hide();
}

TEST_F(ActionListViewTest, LoadingMendsBadNodesAndKeepsLinksOfSlavesNotOpen) {
  TMDIChild* pPump = pNewSlave("Pump");
  const String strPort = pDI(pPump, 1)->strId;
  const String strOutput = pDO(pPump, 1)->strId;
  TXMLFile tree;
  TXMLNode* pSection = tree.AddNode("ACTION_EDITOR");
  // A height that is not a number must leave the window's own height alone.
  pSection->AddAttribute("HEIGHT", "tall");
  pSection->AddAttribute("VISIBLE", "0");
  TXMLNode* pList = pSection->AddNode("ACTION_LIST");
  struct Row {
    const char* pId;
    const char* pTrigger;
    const char* pEventPort;
  };
  // Two with the same ID, one without, a type past its table, a slave that
  // is not open, and one on the Pump.
  const std::vector<Row> rows = {{"AAAA", "4", "ABCD1234EEEE"}, {"AAAA", "99", ""}, {"", "x", ""}, {"BBBB", "4", ""}};
  for (const Row& row : rows) {
    TXMLNode* pAction = pList->AddNode("ACTION");
    pAction->AddAttribute("ACTION_ITEM_ID", row.pId);
    pAction->AddAttribute("EVENT_TRIGGER_TYPE", row.pTrigger);
    pAction->AddAttribute("ACTION_TYPE", "1");
    pAction->AddAttribute("EVENT_PORT_ID", row.pEventPort);
    // In these rows the slave ID is the first 8 characters of the port ID: "ABCD1234EEEE" gives
    // "ABCD1234". An empty port ID gives an empty slave ID.
    pAction->AddAttribute("EVENT_SLAVE_ID", String(row.pEventPort).substr(0, 8));
  }
  // The Pump's IDs are known only at run time, so they are put into the fourth node after the
  // table has been written.
  TXMLNode* pOnPump = pList->pGetNode(3);
  pOnPump->GetAttribute("EVENT_PORT_ID")->strValue = strPort;
  pOnPump->GetAttribute("EVENT_SLAVE_ID")->strValue = pPump->strGetSlaveId();
  pOnPump->AddAttribute("ACTION_PORT_ID", strOutput);
  pOnPump->AddAttribute("ACTION_SLAVE_ID", pPump->strGetSlaveId());
  const int iHeight = view.Height();
  // Evaluation is stopped before loading, so that finding it on afterwards shows that the load
  // itself started it.
  view.vStopActions();
  view.vLoadFromNode(pSection);

  EXPECT_EQ(view.Height(), iHeight);
  EXPECT_FALSE(view.Visible());
  EXPECT_TRUE(view.bGetEvaluating());
  const std::vector<String> ids = Ids();
  ASSERT_EQ(ids.size(), 4u);
  // The first holder of an ID keeps it. The later duplicate and the action without an ID each get
  // a fresh one, different from each other.
  EXPECT_EQ(ids[0], "AAAA");
  EXPECT_NE(ids[1], "AAAA");
  EXPECT_EQ(ids[1].size(), 4u);
  EXPECT_FALSE(ids[2].empty());
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_EQ(ids[3], "BBBB");
  TActionItemList* pActions = view.pGetActionList();
  // Both "99", which is past the table, and "x", which is no number, end as TRIGGER_NONE instead
  // of stopping the load.
  EXPECT_EQ(pActions->pGetItem(1)->u8EventTriggerType, TRIGGER_NONE);
  EXPECT_EQ(pActions->pGetItem(2)->u8EventTriggerType, TRIGGER_NONE);
  // The slave that is not open: no link, "None", and the IDs kept for the next save.
  const TActionItem* pAway = pActions->pGetItem(0);
  EXPECT_EQ(pAway->pGetEventPort(), nullptr);
  EXPECT_EQ(pAway->strEventPortId, "ABCD1234EEEE");
  EXPECT_EQ(pAway->strEventSlaveId, "ABCD1234");
  // The Pump's action is linked and its ports marked.
  EXPECT_EQ(pActions->pGetItem(3)->pGetEventPort(), pDI(pPump, 1));
  EXPECT_TRUE(pDI(pPump, 1)->bGetAutomated());
  EXPECT_TRUE(pDO(pPump, 1)->bGetAutomated());
  // Every ID is unique, so each action can be deleted on its own.
  pActions->pGetItem(0)->u8Selected = 1;
  view.DeleteButtonClick(nullptr);
  EXPECT_EQ(Ids(), (std::vector<String>{ids[1], ids[2], ids[3]}));
}

TEST_F(ActionListViewTest, CreateAddsWhatTheEditorAcceptsUnderAFreshKey) {
  TMDIChild* pPump = pNewSlave("Pump");
  TMDIChild* pTank = pNewSlave("Tank");
  TVexonPort* pInput = pDI(pPump, 2);
  TVexonPort* pOutput = pDO(pTank, 3);
  // The input is up before the action exists, which sets up the check at the end that creating an
  // action does not fire it.
  pInput->vSetValue(1);
  view.Show();
  view.UpdateTimerTimer(view.UpdateTimer);
  ASSERT_TRUE(view.CreateButton->Enabled());
  // Cancel comes first, to show that opening the editor alone adds nothing to the list.
  vRunEditor(view.CreateButton, [](TActionEditorForm* pEditor) { pEditor->CancelButton->Click(); });
  EXPECT_EQ(view.pGetActionList()->u32GetCount(), 0u);

  vRunEditor(view.CreateButton, [&](TActionEditorForm* pEditor) {
    // The combo items start at 0 while the type constants start at 1 for the first item, hence the
    // - 1. The port indexes are looked up while the editor is open, against the lists as they
    // stand then.
    vChoose(pEditor->EventTriggerTypeSelect, TRIGGER_INPUT_UP - 1);
    vChoose(pEditor->DigitalInputPortSelect, iIndexOf(view.pGetDigitalInputPorts(), pInput));
    vChoose(pEditor->ActionTypeSelect, ACTION_OUTPUT_UP - 1);
    vChoose(pEditor->DigitalOutputPortSelect, iIndexOf(view.pGetDigitalOutputPorts(), pOutput));
    pEditor->OkButton->Click();
  });
  // No message box means that the editor took the choices without objecting.
  EXPECT_TRUE(boxes.GetTexts().empty());
  ASSERT_EQ(view.pGetActionList()->u32GetCount(), 1u);
  const TActionItem* pAction = view.pGetActionList()->pGetItem(0);
  EXPECT_EQ(pAction->strActionItemId.size(), 4u);
  EXPECT_EQ(view.pGetActionList()->pGetItemByKey(pAction->strActionItemId), pAction);
  EXPECT_EQ(pAction->pGetEventPort(), pInput);
  EXPECT_EQ(pAction->pGetEventSlave(), pPump);
  EXPECT_EQ(pAction->pGetActionPort(), pOutput);
  EXPECT_EQ(pAction->pGetActionSlave(), pTank);
  EXPECT_TRUE(pInput->bGetAutomated());
  EXPECT_TRUE(pOutput->bGetAutomated());
  // Primed: the input already up does not fire it.
  EXPECT_EQ(pAction->u32PreviousPortValue, 1u);
  // This tick compares the stored value 1 with the current value 1, finds no rise, and so leaves
  // the output at 0.
  view.UpdateTimerTimer(view.UpdateTimer);
  EXPECT_EQ(pOutput->u32GetPortValue(), 0u);
}

TEST_F(ActionListViewTest, EditKeepsTheActionByIdAndDropsTheEditsOfOneThatWent) {
  TMDIChild* pPump = pNewSlave("Pump");
  TMDIChild* pTank = pNewSlave("Tank");
  TActionItem* pOnPump = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pPump, 1), pDO(pPump, 1));
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pDI(pTank, 1), pDO(pTank, 1));
  view.Show();
  // Marks the action as already executed, so that the check after the edit can show the mark being
  // cleared.
  pOnPump->u8Executed = 1;
  vClickRow(1);
  ASSERT_TRUE(view.EditButton->Enabled());
  vRunEditor(view.EditButton, [&](TActionEditorForm* pEditor) {
    // The edited action's ports are free while the editor is open.
    EXPECT_FALSE(pDO(pPump, 1)->bGetAutomated());
    // Only the output is changed. The trigger, the input and the action type stay as the editor
    // loaded them.
    vChoose(pEditor->DigitalOutputPortSelect, iIndexOf(view.pGetDigitalOutputPorts(), pDO(pPump, 2)));
    pEditor->OkButton->Click();
  });
  ASSERT_EQ(view.pGetActionList()->u32GetCount(), 2u);
  // The old pointer still leads to the action, so an accepted edit changes the item in place and
  // does not replace it.
  EXPECT_EQ(pOnPump->pGetActionPort(), pDO(pPump, 2));
  EXPECT_EQ(pOnPump->u8Executed, 0);
  EXPECT_FALSE(pDO(pPump, 1)->bGetAutomated());
  EXPECT_TRUE(pDO(pPump, 2)->bGetAutomated());

  // The Pump closes while the editor is open: its action goes and the
  // edits of it are dropped; the Tank's keeps its marks.
  vClickRow(1);
  vRunEditor(view.EditButton, [&](TActionEditorForm* pEditor) {
    // From here on pOnPump must not be used, because its action has been removed while the editor
    // still shows it. OK then has to look the action up by ID, and finds none.
    view.vRemoveActionsOfSlave(pPump->strGetSlaveId());
    // The Pump's window is still there, so DO3 is still a candidate and can be chosen. It must
    // stay unmarked, since the edit has no action to go to.
    vChoose(pEditor->DigitalOutputPortSelect, iIndexOf(view.pGetDigitalOutputPorts(), pDO(pPump, 3)));
    pEditor->OkButton->Click();
  });
  ASSERT_EQ(view.pGetActionList()->u32GetCount(), 1u);
  EXPECT_EQ(view.pGetActionList()->pGetItem(0)->pGetEventSlave(), pTank);
  EXPECT_FALSE(pDO(pPump, 3)->bGetAutomated());
  EXPECT_TRUE(pDO(pTank, 1)->bGetAutomated());
}

}  // namespace
