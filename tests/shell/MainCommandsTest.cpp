// The main window's commands driven through its menus, tool bars and LEDs,
// with the tool windows created as at start-up and the simulated modem on
// COM1 of the program's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "comm/Commportsetupdialog.h"
#include "automation/Tactionitem.h"
#include "automation/Form_VexonRouteList.h"
#include "automation/Tvexonrouteobjectlist.h"
#include "comm/Tcomport.h"
#include "components/Led.h"
#include "foundation/Tsidlist.h"
#include "platform/Bars.h"
#include "platform/Menus.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StdCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/InputSimulation.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/ModalDriver.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/ProgramDir.h"
#include "tests/shell/ToolWindows.h"

namespace {

// Each test gets a complete main window with its tool windows, clicks its commands and then reads
// the slave list, the widgets and the recorded message boxes.
class MainCommandsTest : public ::testing::Test {
 protected:
  MainCommandsTest() {
    pForm = new TMainForm(Application);
    // The tool windows are made after the main form but before it is shown, so they exist by the
    // time it appears.
    pTools = std::make_unique<TToolWindows>();
    pForm->Show();
    // New Slave asks for the slave type: OK takes the chosen one.
    slaveTypeAnswer.SetInterval(5);
    // The type dialog is modal, so the click that opens it does not return until someone answers.
    // This timer ticks inside the dialog's event loop and presses the button there.
    slaveTypeAnswer.OnTimer = [](TObject*) {
      if (SelectSlaveTypeDialogForm != nullptr && SelectSlaveTypeDialogForm->Visible()) {
        SelectSlaveTypeDialogForm->Button4->Click();
      }
    };
  }
  ~MainCommandsTest() override {
    // A test may have closed the form itself; the check keeps it from being closed twice.
    if (!pForm->bGetShuttingDown()) pForm->Close();
    // The tool windows go before the main form, the reverse of the order in which they were made.
    pTools.reset();
    delete pForm;
  }

  TMessageBoxRecorder* pBoxes() const { return TMessageBoxRecorder::pGetInstalled(); }
  std::vector<String> Boxes() const { return pBoxes()->GetTexts(); }
  TSlaveList* pSlaves() const { return pForm->pGetSlaveList(); }
  TMDIChild* pWindow(std::uint32_t u32Index) const { return pSlaves()->pGetItem(u32Index); }
  // Ports and commands count from 1 here, with 1 for Open, 2 for Close and 3 for Setup; the array
  // counts from 0.
  TMenuItem* pPortItem(int iPort, int iCommand) const { return pForm->PortMenuItems[iPort - 1][iCommand - 1]; }
  template <class T>
  T* pNamed(const String& strName) const {
    // Gives null both for an unknown name and for a component of another type, so a test should
    // check before it uses the result.
    return dynamic_cast<T*>(pForm->FindComponent(strName));
  }

  // Adds a window marked as belonging to another PC without any network connection. The remote
  // flag and the slave id are set before the window enters the list, where the id is its key.
  TMDIChild* pAddRemoteWindow(const String& strSlaveId) {
    auto* pRemote = new TMDIChild(Application, 0, 0, 0);
    pForm->vWireSlaveWindow(pRemote);
    pRemote->vSetRemote(1);
    pRemote->vSetHostAddress("10.0.0.7");
    pRemote->vSetSlaveId(strSlaveId);
    pSlaves()->strAddItem(pRemote, strSlaveId);
    return pRemote;
  }

  // Clicks the item and answers the port's setup dialog by choosing
  // strComPort (when listed) and OK, or by Cancel when strComPort is empty.
  void vRunSetupDialog(const std::function<void()>& click, const String& strComPort) {
    TCommPortSetupDialog* pDialog = pForm->pGetComPort()->pGetSetupDialog();
    // The driver has to exist before the click, because the click blocks in the modal dialog. It
    // waits until the dialog's form is there and then acts on it.
    TModalDriver driver([pDialog] { return pDialog->pGetActiveForm() != nullptr; },
                        [pDialog, strComPort] {
                          TCommPortSetupDialogForm* pSetup = pDialog->pGetActiveForm();
                          if (strComPort.empty()) {
                            pSetup->CancelButton->Click();
                            return;
                          }
                          const int iIndex = pSetup->PortList->Items()->IndexOf(strComPort);
                          // IndexOf is negative for a port that is not listed; the dialog's own
                          // selection then stays and OK takes that one.
                          if (iIndex >= 0) pSetup->PortList->SetItemIndex(iIndex);
                          pSetup->OkButton->Click();
                        });
    click();
  }

  // A member, so it is in place before the constructor's body makes the main form and is destroyed
  // after the form was deleted.
  TTestProgramDir programDir;
  TMainForm* pForm;
  std::unique_ptr<TToolWindows> pTools;
  TTimer slaveTypeAnswer{nullptr};
};

TEST_F(MainCommandsTest, MenusCarryTheirTextsAndShortcuts) {
  EXPECT_EQ(pForm->MenuItem15->Caption(), "&New Slave");
  EXPECT_EQ(ShortCutToText(pForm->MenuItem15->ShortCut()), "Ctrl+N");
  EXPECT_EQ(pForm->MenuItem13->Caption(), "&Close All Slaves");
  EXPECT_EQ(pForm->MenuItem23->Caption(), "Set &master address");
  EXPECT_EQ(ShortCutToText(pForm->MenuItem23->ShortCut()), "Ctrl+M");
  EXPECT_EQ(pForm->ProNetworkMenuItem->Caption(), "Vod Odavovi");
  for (int iPort = 1; iPort <= TMainForm::PORT_COUNT; ++iPort) {
    const String strDigit = IntToStr(iPort);
    // The name is made of "MenuItem2", the port and the command, so Open of port 3 is
    // "MenuItem231".
    EXPECT_EQ(pPortItem(iPort, 1)->Name, "MenuItem2" + strDigit + "1");
    EXPECT_EQ(pPortItem(iPort, 1)->Caption(), "Open");
    EXPECT_EQ(pPortItem(iPort, 2)->Caption(), "Close");
    EXPECT_EQ(pPortItem(iPort, 3)->Caption(), "Setup");
    // Closed at start-up: only Open.
    EXPECT_TRUE(pPortItem(iPort, 1)->Enabled());
    EXPECT_FALSE(pPortItem(iPort, 2)->Enabled());
    EXPECT_FALSE(pPortItem(iPort, 3)->Enabled());
    // Checked first because the next lines use the pointer.
    ASSERT_NE(pNamed<TLed>("ComPort" + strDigit + "ConnectionLed"), nullptr);
    EXPECT_FALSE(pNamed<TLed>("ComPort" + strDigit + "ConnectionLed")->bGetLedState());
    // Until a port is set up, every slot shows the same defaults.
    EXPECT_EQ(pNamed<TLabel>("ComPort" + strDigit + "ComLabel")->Caption(), "COM1");
    EXPECT_EQ(pNamed<TLabel>("ComPort" + strDigit + "BaudRateLabel")->Caption(), "9600");
  }
}

TEST_F(MainCommandsTest, NewSlaveMakesVexon100WindowsAtFreePositions) {
  pForm->MenuItem15->Click();
  ASSERT_EQ(pSlaves()->u32GetCount(), 1u);
  EXPECT_EQ(pWindow(0)->strGetName(), "Vexon 100 1");
  EXPECT_EQ(pWindow(0)->u32GetAddress(), 1u);
  EXPECT_EQ(pWindow(0)->Ext0->u8GetDeviceType(), 1);

  pForm->NewButton->Click();
  pForm->NewButton->Click();
  pForm->NewButton->Click();
  ASSERT_EQ(pSlaves()->u32GetCount(), 4u);
  // Each new window takes the next free corner, 20 pixels further right and down, so the fourth
  // stands at 60, 60.
  const int corners[] = {0, 20, 40, 60};
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pWindow(i)->Left(), corners[i]);
    EXPECT_EQ(pWindow(i)->Top(), corners[i]);
    EXPECT_EQ(pWindow(i)->strGetName(), "Vexon 100 " + IntToStr(static_cast<int>(i) + 1));
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainCommandsTest, TheSlaveLimitCountsRemoteWindows) {
  // One short of the limit, so that the remote window is the one that reaches it.
  for (int i = 0; i < TMainForm::MAX_SLAVES - 1; ++i) pForm->vCreateSlaveWindow(1);
  TMDIChild* pRemote = pAddRemoteWindow("CCCC0001");
  ASSERT_EQ(pForm->MDIChildCount(), TMainForm::MAX_SLAVES);
  pForm->NewButton->Click();
  EXPECT_EQ(Boxes(), std::vector<String>{"Maximum number of slaves exceeded!"});
  EXPECT_EQ(pForm->MDIChildCount(), TMainForm::MAX_SLAVES);

  // With this flag set the window closes without a question: the number of recorded boxes is still
  // 1 at the end.
  pRemote->vSetClosedByMainWindow(1);
  pRemote->Close();
  // Close does not remove the window at once; it goes while events are pumped, and the limit
  // counts it until then.
  ASSERT_TRUE(bPumpUntil([&] { return pForm->MDIChildCount() < TMainForm::MAX_SLAVES; }));
  pForm->MenuItem15->Click();
  EXPECT_EQ(pForm->MDIChildCount(), TMainForm::MAX_SLAVES);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(MainCommandsTest, PortMenusOpenAndCloseThroughTheComPortLayer) {
  TSimModem modem{1, {"--slave", "1"}};
  ASSERT_TRUE(modem.bStarted());
  pForm->MenuItem15->Click();
  EXPECT_EQ(pWindow(0)->StatusBar->Panels()->Items(4)->Text(), "Disconnected");

  // The visual delay shows while the port opens.
  bool bDelayShown = false;
  TTimer watch(nullptr);
  watch.SetInterval(20);
  // The delay window comes and goes while the click below is still running, so a timer samples it
  // every 20 ms and the flag, once true, stays true.
  watch.OnTimer = [&](TObject*) { bDelayShown = bDelayShown || VisualDelay->Visible(); };
  watch.SetEnabled(true);
  vRunSetupDialog([&] { pPortItem(1, 1)->Click(); }, "COM01");
  watch.SetEnabled(false);
  EXPECT_TRUE(bDelayShown);
  EXPECT_TRUE(pForm->pGetComPort()->pGetConnection("ComPort1")->bGetConnected());
  EXPECT_EQ(pWindow(0)->StatusBar->Panels()->Items(4)->Text(), "Connected");
  EXPECT_FALSE(pPortItem(1, 1)->Enabled());
  EXPECT_TRUE(pPortItem(1, 2)->Enabled());
  EXPECT_TRUE(pPortItem(1, 3)->Enabled());
  EXPECT_TRUE(pNamed<TLed>("ComPort1ConnectionLed")->bGetLedState());
  EXPECT_TRUE(Boxes().empty());

  // Close sets the slot's polling windows to manual first.
  pWindow(0)->vSetUpdateMode(0);
  pPortItem(1, 2)->Click();
  EXPECT_EQ(pWindow(0)->u8GetUpdateMode(), 1);
  // The mode has changed by the time the click returns, but the status text follows only with
  // later events, hence the wait.
  ASSERT_TRUE(bPumpUntil([&] { return pWindow(0)->StatusBar->Panels()->Items(4)->Text() == "Disconnected"; }));
  EXPECT_TRUE(pPortItem(1, 1)->Enabled());
  EXPECT_FALSE(pPortItem(1, 2)->Enabled());
  EXPECT_FALSE(pNamed<TLed>("ComPort1ConnectionLed")->bGetLedState());
}

TEST_F(MainCommandsTest, APortThatCannotOpenSaysSoAndStaysClosed) {
  // ComPort2 is set to COM1, which leads nowhere.
  strLinkComPort(1, "/nonexistent/tty");
  vRunSetupDialog([&] { pPortItem(2, 1)->Click(); }, "COM01");
  EXPECT_EQ(Boxes(), std::vector<String>{"Cannot open port!"});
  EXPECT_FALSE(pForm->pGetComPort()->pGetConnection("ComPort2")->bGetConnected());
  EXPECT_TRUE(pPortItem(2, 1)->Enabled());
  EXPECT_FALSE(pPortItem(2, 2)->Enabled());

  // Cancel on the setup dialog tries nothing.
  vRunSetupDialog([&] { pPortItem(2, 1)->Click(); }, "");
  // Still the one box from the failed attempt: Cancel adds no second message.
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(MainCommandsTest, TheConnectionLedOpensAClosedPortThroughItsSetupDialog) {
  TSimModem modem{3, {"--slave", "1"}};
  ASSERT_TRUE(modem.bStarted());
  TLed* pLed = pNamed<TLed>("ComPort3ConnectionLed");
  // The LED takes the same way through the setup dialog as the Open command, so Cancel leaves it
  // dark.
  vRunSetupDialog([&] { vSimulateClick(pLed, mbLeft, 5, 5); }, "");
  EXPECT_FALSE(pLed->bGetLedState());
  vRunSetupDialog([&] { vSimulateClick(pLed, mbLeft, 5, 5); }, "COM03");
  EXPECT_TRUE(pForm->pGetComPort()->pGetConnection("ComPort3")->bGetConnected());
  EXPECT_TRUE(pLed->bGetLedState());
  // The dialog lists the port as "COM03", while the label shows the number without the leading
  // zero.
  EXPECT_EQ(pNamed<TLabel>("ComPort3ComLabel")->Caption(), "COM3");
}

TEST_F(MainCommandsTest, SetMasterAddress) {
  pForm->MenuItem15->Click();  // address 1
  struct TCase {
    String strInput;
    int iAnswer;  // to the "in use" question; 0 when none is asked
    std::vector<String> boxes;
    std::uint32_t u32Master;
  };
  // The cases build on each other, since an address stays in force for the next row. Refused or
  // declined input keeps 5. Address 1 belongs to the slave, so accepting the offer gives the next
  // free one, 2. Entering 2 again raises no question, although the master's own address is in the
  // used list.
  const TCase cases[] = {
      {"5", 0, {}, 5},
      {"128", 0, {"Address must be 0 - 127!"}, 5},
      {"-1", 0, {"Address must be 0 - 127!"}, 5},
      {"1", mrNo, {"Address 1 is already in use!\n\nAutomatically get next free address?"}, 5},
      {"1", mrYes, {"Address 1 is already in use!\n\nAutomatically get next free address?", "Address is set to 2."}, 2},
      {"2", 0, {}, 2},
  };
  // The input box proposes the address in force: 0 on the first pass, afterwards the result of the
  // row before.
  std::uint32_t u32Previous = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.strInput);
    // Cleared on each pass, so that record 0 is this pass's input and the boxes are this row's
    // alone.
    pBoxes()->vReset();
    pBoxes()->vQueueInput(c.strInput);
    // Queued only where a question is expected, so that no answer is left over for a later box.
    if (c.iAnswer != 0) pBoxes()->vQueueAnswer(c.iAnswer);
    pForm->MenuItem23->Click();
    const std::vector<TRecordedBox> records = pBoxes()->GetRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].Input.Caption, "Set master address");
    EXPECT_EQ(records[0].Input.Prompt, "Insert new address");
    EXPECT_EQ(records[0].Input.Value, IntToStr(static_cast<int>(u32Previous)));
    u32Previous = c.u32Master;
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(pForm->u32GetMasterAddress(), c.u32Master);
    // The new master address must also reach the slave windows that are already open.
    EXPECT_EQ(pWindow(0)->u32GetMasterAddress(), c.u32Master);
    EXPECT_EQ(pForm->StatusBar->Panels()->Items(1)->Text(), "Master address: " + IntToStr(c.u32Master));
    EXPECT_TRUE(pForm->pGetUsedAddresses()->bContainsSID(c.u32Master));
  }
  // The old master addresses are free again.
  EXPECT_FALSE(pForm->pGetUsedAddresses()->bContainsSID(5));
  pBoxes()->vQueueInputCancel();
  pForm->MenuItem23->Click();
  EXPECT_EQ(pForm->u32GetMasterAddress(), 2u);
}

TEST_F(MainCommandsTest, CloseAllSlavesClosesOnlyLocalWindowsAfterAsking) {
  pForm->MenuItem13->Click();
  EXPECT_EQ(Boxes(), std::vector<String>{"There are currently no slaves open!"});

  pForm->MenuItem15->Click();
  pForm->MenuItem15->Click();
  TMDIChild* pRemote = pAddRemoteWindow("CCCC0001");
  pBoxes()->vReset();
  pBoxes()->vQueueAnswer(mrNo);
  pForm->MenuItem13->Click();
  // All three windows remain after No: two local ones and the remote one.
  EXPECT_EQ(pSlaves()->u32GetCount(), 3u);
  pBoxes()->vQueueAnswer(mrYes);
  pForm->MenuItem13->Click();
  EXPECT_EQ(Boxes(), (std::vector<String>{"Are you sure you want to close all slaves?",
                                          "Are you sure you want to close all slaves?"}));
  // Only the remote window is left, and closing the local ones has also freed their addresses.
  ASSERT_EQ(pSlaves()->u32GetCount(), 1u);
  EXPECT_EQ(pWindow(0), pRemote);
  EXPECT_FALSE(pForm->pGetUsedAddresses()->bContainsSID(1));
}

TEST_F(MainCommandsTest, FactoryItemsFollowTheAboutBoxAndChangeProgramId) {
  EXPECT_FALSE(pForm->ShowCommStackViewItem->Visible());
  EXPECT_FALSE(pForm->ShowProtocolWinItem->Visible());
  EXPECT_FALSE(pForm->ChangeProgramIdMenuItem->Visible());

  // Queued ahead, because the double-click on the picture asks for its input from inside the modal
  // About box.
  pBoxes()->vQueueInput("wprundel");
  // HelpAbout1's click blocks while the box is open, so the driver does the double-click from
  // within.
  TModalDriver driver([] { return AboutBox->Visible(); }, [] { AboutBox->ImageDblClick(AboutBox->Image); });
  pForm->HelpAbout1->Click();
  EXPECT_EQ(AboutBox->ProductName->Caption(), "PARVOLANE RO Rev v1.21.1");
  EXPECT_TRUE(pForm->bGetFactoryMode());
  EXPECT_TRUE(pForm->ShowCommStackViewItem->Visible());
  EXPECT_TRUE(pForm->ShowProtocolWinItem->Visible());
  EXPECT_TRUE(pForm->ChangeProgramIdMenuItem->Visible());

  pBoxes()->vReset();
  pBoxes()->vQueueInput("AB");
  pForm->ChangeProgramIdMenuItem->Click();
  EXPECT_EQ(Boxes(), std::vector<String>{"Invalid Program ID!"});
  pBoxes()->vReset();
  pBoxes()->vQueueInput("C0DE");
  pForm->ChangeProgramIdMenuItem->Click();
  EXPECT_EQ(Boxes(), std::vector<String>{"Changing Program ID to C0DE"});
  // An accepted ID reaches both the form and the status bar, after a box that announces it.
  EXPECT_EQ(pForm->strGetProgramId(), "C0DE");
  EXPECT_EQ(pForm->StatusBar->Panels()->Items(2)->Text(), "Program ID: C0DE");
}

TEST_F(MainCommandsTest, ShowCommandsShowTheirToolWindows) {
  // ShowCommStackViewItem is hidden outside factory mode, but Click still runs its command, so the
  // table needs no factory mode.
  const std::pair<TMenuItem*, TForm*> shows[] = {
      {pForm->ShowDataTrackerItem, DataTracker},
      {pForm->ShowCommPortDataLogItem, CommPortDataLogForm},
      {pForm->ShowCommStackViewItem, CommStackView},
      {pForm->MenuItem35, MapViewForm},
      {pForm->MenuItem36, ActionListViewForm},
      {pForm->MenuItem37, SendEMailForm},
  };
  for (const auto& [pItem, pWindowShown] : shows) {
    SCOPED_TRACE(pItem->Caption());
    EXPECT_FALSE(pWindowShown->Visible());
    pItem->Click();
    EXPECT_TRUE(pWindowShown->Visible());
    pWindowShown->Hide();
  }
}

TEST_F(MainCommandsTest, TheChannelSelectorWantsEverySlaveInManualUpdate) {
  pForm->MenuItem15->Click();
  pForm->MenuItem15->Click();
  // One polling slave among two is enough to bring up the question.
  pWindow(1)->vSetUpdateMode(0);
  const String strQuestion =
      "All slaves must be in manual update mode when channel selector is being used!\r\n\r\n"
      "Do you want change all updates modes automatically now?";
  pBoxes()->vQueueAnswer(mrNo);
  pForm->MenuItem34->Click();
  EXPECT_EQ(Boxes(), std::vector<String>{strQuestion});
  // No leaves the mode alone, and the selector does not open.
  EXPECT_EQ(pWindow(1)->u8GetUpdateMode(), 0);

  bool bShown = false;
  // Made after the No case and before the Yes case: the selector is modal, so the second click
  // returns only once the driver has closed it.
  TModalDriver driver([] { return ChannelSelector->Visible(); }, [&] {
    bShown = true;
    ChannelSelector->Close();
  });
  pBoxes()->vQueueAnswer(mrYes);
  pForm->MenuItem34->Click();
  EXPECT_TRUE(bShown);
  EXPECT_EQ(pWindow(1)->u8GetUpdateMode(), 1);
  EXPECT_FALSE(ChannelSelector->Visible());
}

TEST_F(MainCommandsTest, TheActionLogListsTheSlavesAsTheyComeChangeAndGo) {
  pForm->MenuItem15->Click();
  pForm->MenuItem15->Click();
  // Reads the combo box anew on each call, so every check sees the list as it is at that moment.
  auto captions = [] {
    std::vector<String> items;
    for (int i = 0; i < ActionLogForm->SlaveListCombo->Items()->Count(); ++i) {
      items.push_back(ActionLogForm->SlaveListCombo->Items()->Strings(i));
    }
    return items;
  };
  auto contains = [&](const String& strCaption) {
    const std::vector<String> items = captions();
    return std::find(items.begin(), items.end(), strCaption) != items.end();
  };
  EXPECT_TRUE(contains(pWindow(0)->Caption())) << ::testing::PrintToString(captions());
  EXPECT_TRUE(contains(pWindow(1)->Caption()));
  // Renaming changes the window's caption, and the list must take over the new one without the
  // window being opened again.
  pWindow(1)->vSetName("Pump house");
  EXPECT_TRUE(contains(pWindow(1)->Caption())) << ::testing::PrintToString(captions());
  // Copied beforehand, because the window should not be asked for its caption once it is closed.
  const String strFirst = pWindow(0)->Caption();
  pWindow(0)->vSetClosedByMainWindow(1);
  pWindow(0)->Close();
  EXPECT_FALSE(contains(strFirst));
}

TEST_F(MainCommandsTest, AClosedSlaveTakesItsRoutesAlong) {
  pForm->MenuItem15->Click();
  pForm->MenuItem15->Click();
  pForm->MenuItem15->Click();
  TVexonRouteObjectList* pRoutes = pForm->pGetRouteList();
  TVexonPort* pFirstInput = pWindow(0)->Ext0->pGetPort("DI1");
  TVexonPort* pSecondOutput = pWindow(1)->Ext0->pGetPort("DO1");
  TVexonPort* pThirdOutput = pWindow(2)->Ext0->pGetPort("DO1");
  TVexonPort* pThirdInput = pWindow(2)->Ext0->pGetPort("DI2");
  ASSERT_TRUE(pFirstInput && pSecondOutput && pThirdOutput && pThirdInput);
  // As a workspace restores them: no write, and no setup dialog for the closed port.
  RouteListEditor->Loading = 1;
  // Routes one and three start at the first window's input; the second joins the other two windows
  // and does not touch the first.
  pRoutes->vAddRoute(pFirstInput, pSecondOutput);
  pRoutes->vAddRoute(pThirdInput, pSecondOutput);
  pRoutes->vAddRoute(pFirstInput, pThirdOutput);
  RouteListEditor->Loading = 0;
  ASSERT_EQ(pRoutes->u32GetRouteCount(), 3u);

  pWindow(0)->vSetClosedByMainWindow(1);
  pWindow(0)->Close();
  // Closing the first window takes both of its routes, whichever window they lead to, and leaves
  // the one between the other two.
  ASSERT_EQ(pRoutes->u32GetRouteCount(), 1u);
}

TEST_F(MainCommandsTest, ActionsRunWithTheMainWindowAndGoWithTheirSlave) {
  EXPECT_TRUE(ActionListViewForm->bGetEvaluating());
  pForm->MenuItem15->Click();
  pForm->MenuItem15->Click();
  // The new windows' ports are offered to actions.
  TVexonPort* pInput = pWindow(0)->Ext0->pGetPort("DI1");
  TVexonPort* pOutput = pWindow(1)->Ext0->pGetPort("DO1");
  EXPECT_TRUE(ActionListViewForm->pGetDigitalInputPorts()->bContainsId(pInput->strId));
  EXPECT_TRUE(ActionListViewForm->pGetDigitalOutputPorts()->bContainsId(pOutput->strId));
  // The trigger is an input of the first window and the target an output of the second, so the
  // action depends on both windows.
  auto* pAction = new TActionItem();
  pAction->u8EventTriggerType = TRIGGER_INPUT_UP;
  pAction->u8ActionType = ACTION_OUTPUT_UP;
  pAction->strEventPortId = pInput->strId;
  pAction->strActionPortId = pOutput->strId;
  // The action holds just port ids so far. They are resolved to ports first, then the ports are
  // marked as used by an action, and last the action joins the list.
  ActionListViewForm->vResolveActionLinks(pAction);
  ActionListViewForm->vMarkActionPorts(pAction, 1);
  ActionListViewForm->pGetActionList()->strAddItem(pAction, "");
  EXPECT_TRUE(pOutput->bGetAutomated());

  pWindow(0)->vSetClosedByMainWindow(1);
  pWindow(0)->Close();
  EXPECT_EQ(ActionListViewForm->pGetActionList()->u32GetCount(), 0u);
  // The output's window is still open, so its mark must be taken off when the action goes;
  // otherwise the port would stay automated with nothing driving it.
  EXPECT_FALSE(pOutput->bGetAutomated());
  // Closing the main window stops the evaluation of actions. The fixture's destructor then finds
  // the form shutting down and does not close it again.
  pForm->Close();
  EXPECT_FALSE(ActionListViewForm->bGetEvaluating());
}

}  // namespace
