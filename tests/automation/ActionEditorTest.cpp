/*
 * Drives the action editor dialog through its own controls and checks what it shows, what it
 * refuses and what it writes back to an action. The fixture builds two slave windows, gathers
 * their ports into candidate lists and hands those to one editor. Some tests fill the editor
 * without opening it and read its working copy; others run it modally, with a driver armed
 * beforehand that chooses entries and then presses OK or Cancel. Refusals and file choices go
 * through the process-wide box and file recorders, so these are emptied around each test.
 * Unchanged actions are proved by comparing their XML text before and after.
 */
#include "automation/Form_actioneditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <vector>

#include "comm/Tvexonport.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlnode.h"
#include "platform/Accessibility.h"
#include "platform/ExtCtrls.h"
#include "platform/FileDialogRecorder.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/Screen.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "tests/components/ModalDriver.h"
#include "tests/components/PinnedFont.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the route list that a slave window is given. It keeps no state: removals and
// forwarded ports are dropped, and forced sending is reported as off, so the windows can be built
// without real routes behind them.
class TNoRoutes : public TRouteListInterface {
 public:
  void vRemoveRoutesOfPorts(TStrings*) override {}
  bool bGetForceSendRouteData() const override { return false; }
  void vForwardPorts(TVexonPortList*) override {}
};

// The action as its ACTION node, to compare every stored field at once.
String strNodeText(const TActionItem& action) {
  TXMLNode node("ACTION");
  action.vWriteXml(&node);
  return node.strGetAsText();
}

// Each test gets a new fixture, hence new windows, lists and editor, while the two recorders are
// shared with the other tests of the program. Helpers that open a dialog block until it closes, so
// whatever acts on the dialog has to be passed in rather than written after the call.
class ActionEditorTest : public ::testing::Test {
 protected:
  // Both recorders are dereferenced at once, so they must be installed before a fixture is built.
  // The process id in the folder name keeps test programs running in parallel apart; tests within
  // one program reuse the name one after another.
  ActionEditorTest()
      : boxes(*TMessageBoxRecorder::pGetInstalled()),
        files(*TFileDialogRecorder::pGetInstalled()),
        folder(fs::temp_directory_path() / ("actioneditor-" + std::to_string(::getpid()))) {
    vPinTestFont();
    boxes.vReset();
    files.vReset();
    // Clears what an interrupted run may have left under the same process id. A missing folder is
    // no error here, so the first test passes through as well.
    fs::remove_all(folder);
    fs::create_directories(folder);
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1200, 800);
    // The list lends the windows instead of owning them. The test that closes the Pump relies on
    // this: it takes the window off the list first and then deletes it itself, which would free it
    // twice if the list owned it.
    slaves.vSetOwnsObjects(0);
    pPump = pNewSlave("Pump");
    pTank = pNewSlave("Tank");
    // The candidate lists lend the slave windows' ports.
    for (TVexonPortList* pList : {&digitalOutputs, &digitalInputs, &analogInputs}) pList->vSetOwnsObjects(0);
    vCollectCandidates();
    // The editor is handed the addresses of the fixture's lists, so a test that changes the slaves
    // refills these same objects instead of making new ones.
    editor.vSetSlaveList(&slaves);
    editor.vSetPortLists(&digitalOutputs, &digitalInputs, &analogInputs, &allInputs);
  }
  ~ActionEditorTest() override {
    boxes.vReset();
    files.vReset();
    fs::remove_all(folder);
  }

  // The candidate lists from the slave windows, as the action list makes them.
  void vCollectCandidates() {
    // Emptied first so that a second call neither doubles the ports nor keeps pointers into a
    // slave window that has been deleted. The slaves are then walked in list order, which puts the
    // Pump's ports ahead of the Tank's.
    for (TVexonPortList* pList : {&digitalOutputs, &digitalInputs, &analogInputs, &allInputs}) pList->vClear();
    for (std::uint32_t i = 0; i < slaves.u32GetCount(); ++i) {
      slaves.pGetItem(i)->vCollectDigitalOutputPorts(&digitalOutputs, 1);
      slaves.pGetItem(i)->vCollectDigitalInputPorts(&digitalInputs, 1);
      slaves.pGetItem(i)->vCollectAnalogInputPorts(&analogInputs, 1);
    }
    allInputs.vAssignFrom(digitalInputs);
    allInputs.vAssignFrom(analogInputs);
  }

  // Makes a slave window and enters it in the list under its own id. The id list and the
  // extensions are set before the ids are generated, and the id is read only after that, because
  // it becomes the key by which the window is later found and removed.
  TMDIChild* pNewSlave(const String& strName) {
    auto* pSlave = new TMDIChild(&mainForm, 10, 20, 1);
    pSlave->vSetRouteList(&routes);
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetIdList(&ids);
    pSlave->vSetExtensions("1FF");
    pSlave->vGenerateIds();
    pSlave->vSetName(strName);
    slaves.strAddItem(pSlave, pSlave->strGetSlaveId());
    return pSlave;
  }

  // The operator's choice from a list: the entry, then the box's click.
  static void vChoose(TComboBox* pSelect, int iIndex) {
    // The index is zero-based, while the stored trigger and action numbers start at one: entry 3
    // of the trigger list is stored as 4. The click handler is called directly, so this also works
    // on a list that is disabled; tests that care about that check Enabled() themselves.
    pSelect->SetItemIndex(iIndex);
    pSelect->OnClick(pSelect);
  }
  static std::vector<String> Items(const TComboBox* pSelect) {
    std::vector<String> items;
    for (int i = 0; i < pSelect->Items()->Count(); ++i) items.push_back(pSelect->Items()->Strings(i));
    return items;
  }
  // Picks a time in the time dialog the time button opens.
  void vPickTime(int iHour, int iMinute) {
    // The driver has to be in place before the button is clicked, since the click returns only
    // when the time dialog has closed. This also works inside an editor that is itself running
    // modally, where one driver is nested in the other.
    TModalDriver driver([this] { return editor.SelectTimeDialog->pGetWindow() != nullptr; },
                        [this, iHour, iMinute] {
                          TSelectTimeDialogForm* pWindow = editor.SelectTimeDialog->pGetWindow();
                          EXPECT_EQ(pWindow->Caption(), "Select time");
                          // With the seconds box hidden only hour and minute are set, so a pick of
                          // 12 and 30 is expected to read "12:30:00".
                          EXPECT_FALSE(pWindow->SecBox->Visible());
                          pWindow->HourArrows->SetPosition(iHour);
                          pWindow->MinArrows->SetPosition(iMinute);
                          pWindow->SetButton->Click();
                        });
    editor.ActionTimeButton->Click();
  }
  // Runs the dialog on the action; act drives it once it is up.
  bool bEdit(TActionItem* pAction, const std::function<void()>& act) {
    // Armed before the dialog opens, because bEditAction() does not return while it is up. For the
    // same reason act must end with an accepted OK, a Cancel or a Close; otherwise the call keeps
    // waiting.
    TModalDriver driver([this] { return editor.Visible(); }, act);
    return editor.bEditAction(pAction);
  }
  // Presses OK; true when the dialog closed, else the refusal is the last box.
  bool bPressOk() {
    // After a refusal the dialog is still open, so a caller that expects one must close it
    // afterwards.
    editor.OkButton->Click();
    return editor.ModalResult() == mrOk;
  }
  String strPath(const String& strName) { return (folder / strName).string(); }

  TMessageBoxRecorder& boxes;
  TFileDialogRecorder& files;
  fs::path folder;
  TForm mainForm{nullptr};
  // These three are shared: each window made by pNewSlave() is given pointers to the same route,
  // address and id objects.
  TNoRoutes routes;
  TSIDList addresses;
  TStringList ids;
  TDynamicList<TMDIChild> slaves;
  // Set back to null by the test that deletes the window, so no stale pointer stays in the
  // fixture.
  TMDIChild* pPump = nullptr;
  TMDIChild* pTank = nullptr;
  TVexonPortList digitalOutputs{"DigitalOutputs"};
  TVexonPortList digitalInputs{"DigitalInputs"};
  TVexonPortList analogInputs{"AnalogInputs"};
  TVexonPortList allInputs{"AllInputs"};
  // Declared last and therefore destroyed first, while the slave and port lists whose addresses it
  // was given still exist.
  TActionEditorForm editor{nullptr};
};

TEST_F(ActionEditorTest, ShowsEveryChoiceWithItsTexts) {
  // The checks below take port 0 and the front of a list, which would be undefined on an empty
  // one. ASSERT stops the test here instead of letting it run into that.
  ASSERT_GT(digitalOutputs.u32GetCount(), 0u);
  ASSERT_GT(digitalInputs.u32GetCount(), 0u);
  ASSERT_GT(analogInputs.u32GetCount(), 0u);
  // Fills the dialog without showing it, so the controls can be driven straight from the test with
  // no modal loop and no driver.
  editor.vFillSelectionLists();
  EXPECT_EQ(editor.Caption(), "Action Editor");
  EXPECT_EQ(editor.ClientWidth(), TActionEditorForm::NARROW_WIDTH);
  EXPECT_EQ(Items(editor.EventTriggerTypeSelect),
            (std::vector<String>{"Time", "No response from slave alarm ON", "No response from slave alarm OFF",
                                 "Digital input port state changed to UP", "Digital input port state changed to DOWN",
                                 "Low analog value alarm ON", "Low analog value alarm OFF",
                                 "High analog value alarm ON", "High analog value alarm OFF",
                                 "Critically Low analog value alarm ON", "Critically Low analog value alarm OFF",
                                 "Critically High analog value alarm ON",
                                 "Critically High analog value alarm OFF"}));
  EXPECT_EQ(Items(editor.ActionTimeTypeSelect), (std::vector<String>{"Once", "Daily"}));
  EXPECT_EQ(Items(editor.ActionTypeSelect),
            (std::vector<String>{"Change digital output port UP", "Change digital output port DOWN",
                                 "Change digital output port STATE", "Execute external program", "Send E-Mail",
                                 "Show PopUp Message"}));
  EXPECT_EQ(Items(editor.PopUpMessageTypeSelect), (std::vector<String>{"Information", "Error", "Warning"}));
  EXPECT_EQ(Items(editor.SlaveSelect), (std::vector<String>{"Pump", "Tank"}));
  EXPECT_EQ(Items(editor.DigitalInputPortSelect).front(), digitalInputs.pGetPort(0)->strGetFullPortDescription());
  EXPECT_EQ(Items(editor.AnalogInputPortSelect).size(), analogInputs.u32GetCount());
  EXPECT_EQ(Items(editor.DigitalOutputPortSelect).size(), digitalOutputs.u32GetCount());

  // Nothing chosen: each list shows its empty-selection text.
  const std::vector<std::pair<TComboBox*, const char*>> hints = {
      {editor.EventTriggerTypeSelect, "Select event trigger type..."},
      {editor.ActionTimeTypeSelect, "Select time type..."},
      {editor.SlaveSelect, "Select slave..."},
      {editor.DigitalInputPortSelect, "Select Port..."},
      {editor.AnalogInputPortSelect, "Select Port..."},
      {editor.ActionTypeSelect, "Select action type..."},
      {editor.DigitalOutputPortSelect, "Select Port..."},
      {editor.PopUpMessageTypeSelect, "Select Port..."},
  };
  // An index of -1 means no selection; the hint is what the operator reads in that state. The
  // lists already hold their entries here, so this also shows that filling them selects nothing.
  for (const auto& [pSelect, pHint] : hints) {
    EXPECT_EQ(pSelect->ItemIndex(), -1) << pHint;
    EXPECT_EQ(pSelect->TextHint(), pHint);
  }
  EXPECT_EQ(editor.ActionTimeButton->Caption(), "HH:MM:SS");
  EXPECT_EQ(editor.BrowseProgramButton->Caption(), "Browse...");
  EXPECT_EQ(editor.OkButton->Caption(), "Ok");
  EXPECT_EQ(editor.CancelButton->Caption(), "Cancel");
  std::vector<String> keywords;
  // The order matters beyond this check: the placeholder test addresses the labels by position,
  // with $Date at 1 and $Time at 2.
  for (const TLabel* pLabel : editor.PlaceholderLabels) keywords.push_back(pLabel->Caption());
  EXPECT_EQ(keywords, (std::vector<String>{"$SlaveName", "$Date", "$Time", "$PortName", "$PortValue",
                                           "$SlaveAlarmType", "$PortAlarmType"}));
  // Only the trigger can be chosen first.
  EXPECT_TRUE(editor.EventTriggerTypeSelect->Enabled());
  for (const TControl* pControl : std::initializer_list<const TControl*>{
           editor.ActionTimeTypeSelect, editor.ActionTimeButton, editor.SlaveSelect, editor.DigitalInputPortSelect,
           editor.AnalogInputPortSelect, editor.ActionTypeSelect, editor.DigitalOutputPortSelect}) {
    EXPECT_FALSE(pControl->Enabled());
  }

  // The slave trigger offers the slaves, then the actions; each action
  // type shows its own texts in the wide dialog.
  vChoose(editor.EventTriggerTypeSelect, 1);
  EXPECT_TRUE(editor.SlaveSelect->Enabled());
  EXPECT_EQ(editor.SlaveSelect->TextHint(), "Select Slave...");
  EXPECT_FALSE(editor.ActionTypeSelect->Enabled());
  vChoose(editor.SlaveSelect, 1);
  EXPECT_EQ(editor.GetWorkingData().strEventSlaveId, pTank->strGetSlaveId());
  EXPECT_TRUE(editor.ActionTypeSelect->Enabled());
  // One action type with the text box it brings up and the width it gives the dialog. A null
  // pShown means that none of the three text boxes may be visible.
  struct TTexts {
    int iAction;
    TControl* pShown;
    int iWidth;
  };
  // The order covers both outcomes of the centring check. The dialog starts narrow, so entries 3,
  // 0 and 4 each change the width (wide, narrow, wide), while 5 follows 4 at the same width and
  // must leave the dialog at 3.
  const TTexts panels[] = {{3, editor.ProgramParametersMemo, TActionEditorForm::WIDE_WIDTH},
                           {0, nullptr, TActionEditorForm::NARROW_WIDTH},
                           {4, editor.EMailMessageMemo, TActionEditorForm::WIDE_WIDTH},
                           {5, editor.PopUpMessageTextMemo, TActionEditorForm::WIDE_WIDTH}};
  for (const TTexts& panel : panels) {
    // Moves the dialog off its place before each choice, so that a centring, or the lack of one,
    // can be seen in Left().
    editor.SetLeft(3);
    const int iWidthBefore = editor.ClientWidth();
    vChoose(editor.ActionTypeSelect, panel.iAction);
    EXPECT_EQ(editor.ClientWidth(), panel.iWidth);
    // A new width centres the dialog on the screen again; the same width
    // leaves it where it is.
    EXPECT_EQ(editor.Left(), panel.iWidth != iWidthBefore ? ScreenCentredOrigin(editor.Width(), editor.Height()).x : 3)
        << panel.iAction;
    for (const TControl* pMemo : std::initializer_list<const TControl*>{
             editor.ProgramParametersMemo, editor.EMailMessageMemo, editor.PopUpMessageTextMemo}) {
      EXPECT_EQ(pMemo->Visible(), pMemo == panel.pShown) << panel.iAction;
    }
    EXPECT_EQ(editor.DigitalOutputPortSelect->Enabled(), panel.iAction == 0);
    // The placeholders stand beside the texts, past the narrow window's edge.
    EXPECT_EQ(editor.TextsPanel->Visible(), panel.pShown != nullptr) << panel.iAction;
  }
  // The loop ended on the pop-up action, which leaves "Information" chosen in a list that had no
  // selection at the start. A pop-up action can therefore be accepted without the operator
  // touching this list.
  EXPECT_EQ(editor.PopUpMessageTypeSelect->ItemIndex(), 0);

  // Choosing a trigger again forgets the slave, the ports and the action.
  vChoose(editor.EventTriggerTypeSelect, 3);
  // Entry 3 is stored as 4, since the stored numbers start at one. That leaves 0 free to mean that
  // nothing is chosen, as the action type shows on the next line.
  EXPECT_EQ(editor.GetWorkingData().u8EventTriggerType, 4);
  EXPECT_EQ(editor.GetWorkingData().u8ActionType, 0);
  EXPECT_EQ(editor.GetWorkingData().strEventSlaveId, "");
  EXPECT_EQ(editor.SlaveSelect->ItemIndex(), -1);
  EXPECT_EQ(editor.ActionTypeSelect->ItemIndex(), -1);
  EXPECT_TRUE(editor.DigitalInputPortSelect->Enabled());
  EXPECT_EQ(editor.ClientWidth(), TActionEditorForm::NARROW_WIDTH);
  // A digital input gives the event port and its slave, and offers an
  // output beside it.
  EXPECT_FALSE(editor.DigitalOutputPortSelect->Enabled());
  vChoose(editor.DigitalInputPortSelect, 0);
  EXPECT_EQ(editor.GetWorkingData().strEventPortId, digitalInputs.pGetPort(0)->strId);
  EXPECT_EQ(editor.GetWorkingData().strEventSlaveId, digitalInputs.pGetPort(0)->strGetSlaveId());
  EXPECT_TRUE(editor.DigitalOutputPortSelect->Enabled());
  EXPECT_TRUE(editor.ActionTypeSelect->Enabled());
}

// Each case fills the dialog properly up to the field under test, so the message shows which check
// stopped it. Exactly one box is expected per case: checking ends at the first bad field.
TEST_F(ActionEditorTest, OkRefusesTheFirstBadFieldAndKeepsTheDialogOpen) {
  const String strProgram = strPath("alarm.sh");
  std::ofstream(strProgram) << "#!/bin/sh\n";
  // This program really exists, so its refusal below comes from the bracket in its name and not
  // from a missing file, which is a case of its own.
  const String strBracketProgram = strPath("a<b");
  std::ofstream(strBracketProgram) << "#!/bin/sh\n";

  // The three helpers build on each other: a complete time trigger, then an action type, then the
  // e-mail fields. They capture one another by value, so the cases can keep copies of them.
  const auto vTimeOnce = [this] {
    vChoose(editor.EventTriggerTypeSelect, 0);
    vChoose(editor.ActionTimeTypeSelect, 0);
    vPickTime(12, 30);
  };
  // iAction is the entry in the action list: 2 changes an output's state, 3 runs a program, 4
  // sends an e-mail and 5 shows a pop-up.
  const auto vAction = [this, vTimeOnce](int iAction) {
    vTimeOnce();
    vChoose(editor.ActionTypeSelect, iAction);
  };
  const auto vEmail = [this, vAction](const char* pSubject, const char* pMessage, const char* pReceiver) {
    vAction(4);
    editor.EMailSubjectEdit->SetText(pSubject);
    editor.EMailMessageMemo->SetText(pMessage);
    editor.EMailReceiverAddressEdit->SetText(pReceiver);
  };
  struct TCase {
    const char* pName;
    std::function<void()> fill;
    const char* pMessage;
  };
  // Between them the cases reach the kinds of trigger: 0 for time, 1 and 2 for a slave, 3 and 4
  // for a digital input, 7 and 12 for an analog one.
  const std::vector<TCase> cases = {
      {"nothing chosen", [] {}, "Invalid event trigger type!"},
      {"no time type", [this] { vChoose(editor.EventTriggerTypeSelect, 0); }, "Invalid time type!"},
      {"no time",
       [this] {
         vChoose(editor.EventTriggerTypeSelect, 0);
         vChoose(editor.ActionTimeTypeSelect, 1);
       },
       "Invalid time!"},
      {"time, no action", vTimeOnce, "Invalid action!"},
      {"no slave", [this] { vChoose(editor.EventTriggerTypeSelect, 1); }, "Invalid slave!"},
      {"slave, no action",
       [this] {
         vChoose(editor.EventTriggerTypeSelect, 2);
         vChoose(editor.SlaveSelect, 0);
       },
       "Invalid action!"},
      {"no digital input", [this] { vChoose(editor.EventTriggerTypeSelect, 4); }, "Invalid digital input port!"},
      {"digital input, no action",
       [this] {
         vChoose(editor.EventTriggerTypeSelect, 3);
         vChoose(editor.DigitalInputPortSelect, 0);
       },
       "Invalid action!"},
      {"no analog input", [this] { vChoose(editor.EventTriggerTypeSelect, 7); }, "Invalid analog input port!"},
      {"analog input, no action",
       [this] {
         vChoose(editor.EventTriggerTypeSelect, 12);
         vChoose(editor.AnalogInputPortSelect, 0);
       },
       "Invalid action!"},
      {"no output", [vAction] { vAction(2); }, "Invalid digital output port!"},
      {"no program", [vAction] { vAction(3); }, "Invalid program name!"},
      {"missing program",
       [this, vAction] {
         vAction(3);
         // Nothing in the test creates this path. The name is well formed and is refused because
         // there is no such program.
         editor.ProgramNameEdit->SetText(strPath("gone.sh"));
       },
       "Invalid program name!"},
      {"program name with a bracket",
       [this, vAction, strBracketProgram] {
         vAction(3);
         editor.ProgramNameEdit->SetText(strBracketProgram);
       },
       "Invalid program name!"},
      {"no subject", [vEmail] { vEmail("", "m", "ops@plant.test"); }, "Invalid email subject!"},
      {"no message", [vEmail] { vEmail("s", "", "ops@plant.test"); }, "Invalid email message!"},
      {"no receiver", [vEmail] { vEmail("s", "m", ""); }, "Invalid email receiver address!"},
      {"subject with a tag", [vEmail] { vEmail("<b>Alarm", "m", "ops@plant.test"); }, "Invalid email subject!"},
      {"receiver with a bracket", [vEmail] { vEmail("s", "m", "Ops <ops@plant.test>"); },
       "Invalid email receiver address!"},
      {"pop-up text with a line break",
       [this, vAction] {
         vAction(5);
         editor.PopUpMessageTextMemo->SetText("Pump\r\nstopped");
       },
       "Invalid popup message text!"},
      {"pop-up text with a bracket",
       [this, vAction] {
         vAction(5);
         editor.PopUpMessageTextMemo->SetText("level > 3");
       },
       "Invalid popup message text!"},
      {"hidden pop-up text of an earlier action type",
       [this, vAction, vEmail] {
         // The bad text is entered under the pop-up type and then hidden by the switch to e-mail.
         // Choosing the trigger again does not clear it, and OK checks it although the e-mail
         // fields are all valid.
         vAction(5);
         editor.PopUpMessageTextMemo->SetText("a<b");
         vEmail("s", "m", "ops@plant.test");
       },
       "Invalid popup message text!"},
  };
  for (const TCase& testCase : cases) {
    boxes.vReset();
    // A new action per case matters because the editor object is the same throughout: what an
    // earlier case typed must not decide the result of the next.
    TActionItem action;
    const String strBefore = strNodeText(action);
    // Starts as true so that the check below also fails if the driver never got to press OK.
    bool bClosed = true;
    const bool bAccepted = bEdit(&action, [&] {
      testCase.fill();
      bClosed = bPressOk();
      // The refused OK leaves the dialog up, and without this click bEdit() would not return. It
      // is also why the action must come out unchanged.
      editor.CancelButton->Click();
    });
    EXPECT_FALSE(bClosed) << testCase.pName;
    EXPECT_FALSE(bAccepted) << testCase.pName;
    EXPECT_EQ(boxes.GetTexts(), std::vector<String>{testCase.pMessage}) << testCase.pName;
    EXPECT_EQ(boxes.GetRecords().at(0).Box.Type, mtError);
    EXPECT_EQ(strNodeText(action), strBefore) << testCase.pName;
  }

  // The parameters and the message are stored escaped: they may hold both.
  boxes.vReset();
  TActionItem program;
  EXPECT_TRUE(bEdit(&program, [&] {
    vAction(3);
    // The file was written at the start of the test; a name with no program behind it would be
    // refused before the parameters could be judged.
    editor.ProgramNameEdit->SetText(strProgram);
    editor.ProgramParametersMemo->SetText("<$SlaveName>\r\n2>&1");
    EXPECT_TRUE(bPressOk());
  }));
  EXPECT_EQ(program.strProgramName, strProgram);
  EXPECT_EQ(program.strProgramParameters, "<$SlaveName>\r\n2>&1");
  EXPECT_TRUE(boxes.GetTexts().empty());
}

TEST_F(ActionEditorTest, OkWritesTheWorkingCopyBackAndCancelLeavesTheActionAsItWas) {
  // A time action "Once" at 12:30 showing a pop-up passes without a text.
  TActionItem popup;
  // The dialog has no field for the id. It is set here to show that writing the working copy back
  // does not wipe it.
  popup.strActionItemId = "AB12";
  EXPECT_TRUE(bEdit(&popup, [this] {
    vChoose(editor.EventTriggerTypeSelect, 0);
    vChoose(editor.ActionTimeTypeSelect, 0);
    vPickTime(12, 30);
    EXPECT_EQ(editor.ActionTimeButton->Caption(), "12:30:00");
    vChoose(editor.ActionTypeSelect, 5);
    // Entry 2 is "Warning", a choice other than the preselected first one, so the stored type
    // proves that the choice was taken over.
    vChoose(editor.PopUpMessageTypeSelect, 2);
    EXPECT_TRUE(bPressOk());
  }));
  EXPECT_TRUE(boxes.GetTexts().empty());
  EXPECT_EQ(popup.u8EventTriggerType, TRIGGER_TIME);
  EXPECT_EQ(popup.u8ActionTimeType, TIME_TYPE_ONCE);
  EXPECT_EQ(popup.u8ActionType, ACTION_SHOW_POPUP);
  EXPECT_EQ(popup.strGetTimeText(), "12:30:00");
  EXPECT_EQ(popup.u8PopupMessageType, POPUP_WARNING);
  EXPECT_EQ(popup.strActionItemId, "AB12");

  // An output action on a digital input edge, shown as stored and edited.
  TVexonPort* pInput = digitalInputs.pGetPort(0);
  // The last output is stored first because the edits below choose output 0. The two differ, so a
  // change that slipped through a Cancel would show in the XML text.
  TVexonPort* pOutput = digitalOutputs.pGetPort(digitalOutputs.u32GetCount() - 1);
  TActionItem output;
  output.u8EventTriggerType = TRIGGER_INPUT_DOWN;
  output.u8ActionType = ACTION_OUTPUT_TOGGLE;
  output.vSetEventPort(pInput);
  output.vSetActionPort(pOutput);
  // Neither this nor the previous port value belongs to what an output action shows. Both are set
  // to check that OK carries over the fields the operator did not see.
  output.strEmailSubject = "kept";
  output.u32PreviousPortValue = 1;
  const String strBefore = strNodeText(output);
  EXPECT_FALSE(bEdit(&output, [&] {
    // The stored trigger is turned back into a list entry: TRIGGER_INPUT_DOWN sits at 4, one below
    // its number, and ACTION_OUTPUT_TOGGLE at 2 in the same way.
    EXPECT_EQ(editor.EventTriggerTypeSelect->ItemIndex(), 4);
    EXPECT_EQ(editor.DigitalInputPortSelect->ItemIndex(), 0);
    EXPECT_EQ(editor.ActionTypeSelect->ItemIndex(), 2);
    EXPECT_EQ(editor.DigitalOutputPortSelect->ItemIndex(), static_cast<int>(digitalOutputs.u32GetCount()) - 1);
    EXPECT_EQ(editor.ActionTimeButton->Caption(), "HH:MM:SS");
    vChoose(editor.ActionTypeSelect, 0);
    vChoose(editor.DigitalOutputPortSelect, 0);
    editor.CancelButton->Click();
  }));
  EXPECT_EQ(strNodeText(output), strBefore);

  // The window's close button is a Cancel too.
  EXPECT_FALSE(bEdit(&output, [&] {
    vChoose(editor.ActionTypeSelect, 0);
    editor.Close();
  }));
  EXPECT_EQ(strNodeText(output), strBefore);

  // The same choices as in the cancelled run, this time accepted, so the difference in outcome
  // comes from OK alone.
  EXPECT_TRUE(bEdit(&output, [&] {
    vChoose(editor.ActionTypeSelect, 0);
    vChoose(editor.DigitalOutputPortSelect, 0);
    EXPECT_TRUE(bPressOk());
  }));
  EXPECT_EQ(output.u8ActionType, ACTION_OUTPUT_UP);
  EXPECT_EQ(output.strActionPortId, digitalOutputs.pGetPort(0)->strId);
  EXPECT_EQ(output.strActionSlaveId, digitalOutputs.pGetPort(0)->strGetSlaveId());
  // The trigger was not chosen again, so its port must survive. Choosing one would have cleared
  // the slave, the ports and the action.
  EXPECT_EQ(output.strEventPortId, pInput->strId);
  EXPECT_EQ(output.strEmailSubject, "kept");
  EXPECT_EQ(output.u32PreviousPortValue, 1u);
}

// Covers the form of bEditAction() that takes a list and an id and finds the action by that id, so
// an action may vanish between opening the dialog and accepting it.
TEST_F(ActionEditorTest, AnActionGoneWhileTheDialogWasOpenTakesNoEdits) {
  TActionItemList actions;
  auto* pAction = new TActionItem;
  pAction->u8EventTriggerType = TRIGGER_NO_RESPONSE_ON;
  pAction->u8ActionType = ACTION_SHOW_POPUP;
  pAction->vSetEventSlave(pPump);
  const String strId = actions.strAddItem(pAction, "");
  // The list returns the key it stored the action under. Copying it into the action makes the two
  // agree.
  pAction->strActionItemId = strId;

  TModalDriver kept([this] { return editor.Visible(); },
                    [this] {
                      EXPECT_EQ(editor.SlaveSelect->ItemIndex(), 0);
                      editor.PopUpMessageTextMemo->SetText("Pump silent");
                      EXPECT_TRUE(bPressOk());
                    });
  EXPECT_TRUE(editor.bEditAction(&actions, strId));
  EXPECT_EQ(pAction->strPopupMessageText, "Pump silent");

  // Fired "Once" or its slave closed meanwhile: the edits are dropped.
  TModalDriver gone([&] { return editor.Visible(); },
                    [&] {
                      editor.PopUpMessageTextMemo->SetText("too late");
                      // Takes the action away while its dialog is open. The test does not use
                      // pAction after this point.
                      actions.bDeleteByKey(strId);
                      // The dialog still closes normally with an OK; that the edits went nowhere
                      // shows only in the false result of bEditAction().
                      EXPECT_TRUE(bPressOk());
                    });
  EXPECT_FALSE(editor.bEditAction(&actions, strId));
  EXPECT_EQ(actions.u32GetCount(), 0u);
  // No driver is armed for this call, so an unknown id has to be turned down without opening the
  // dialog, which nobody would close.
  EXPECT_FALSE(editor.bEditAction(&actions, strId));
}

// A slave window goes while the dialog is open (a peer's may): the lists
// still show what they showed, a choice is the port the operator saw, and
// a port of the gone window is refused.
TEST_F(ActionEditorTest, ChoicesAreWhatTheListsShowedWhenASlaveGoesMeanwhile) {
  // Both windows are set up alike, so half the total is the Tank's first port: with N inputs each,
  // the Pump holds 0 to N-1 and the Tank starts at N. The assertion below checks that the halves
  // belong to different slaves.
  const int iTankInput = static_cast<int>(digitalInputs.u32GetCount()) / 2;
  const int iTankOutput = static_cast<int>(digitalOutputs.u32GetCount()) / 2;
  // The Pump's ports come first, then as many of the Tank's.
  ASSERT_NE(digitalInputs.pGetPort(static_cast<std::uint32_t>(iTankInput))->strGetSlaveId(),
            digitalInputs.pGetPort(0)->strGetSlaveId());
  // The ids are copied as strings now, because the candidate lists are emptied and refilled before
  // the comparison at the end.
  const String strTankInput = digitalInputs.pGetPort(static_cast<std::uint32_t>(iTankInput))->strId;
  const TVexonPort* pTankOutput = digitalOutputs.pGetPort(static_cast<std::uint32_t>(iTankOutput));
  const String strTankOutput = pTankOutput->strId;
  const String strTankOutputSlave = pTankOutput->strGetSlaveId();
  TActionItem action;
  EXPECT_TRUE(bEdit(&action, [&] {
    const std::vector<String> shown = Items(editor.DigitalOutputPortSelect);
    // The window leaves the list before it is deleted, since its id is needed to find it and the
    // list does not own it.
    slaves.bDeleteByKey(pPump->strGetSlaveId());
    delete pPump;
    pPump = nullptr;
    vCollectCandidates();
    // The candidate lists have just lost the Pump's ports, yet the open dialog must keep its
    // entries; otherwise the operator's next click could land on a different port.
    EXPECT_EQ(Items(editor.DigitalOutputPortSelect), shown);
    vChoose(editor.EventTriggerTypeSelect, TRIGGER_INPUT_UP - 1);
    // The entry is counted as the dialog shows it. The refilled list has lost its first half, so
    // the same index would now point past its end, and the editor has to go by what it showed.
    vChoose(editor.DigitalInputPortSelect, iTankInput);
    vChoose(editor.ActionTypeSelect, ACTION_OUTPUT_UP - 1);
    // Entry 0 is still the Pump's first output on screen. Looked up in the refilled list it would
    // be a Tank port and OK would pass, so the refusal shows that the port was not silently
    // swapped.
    vChoose(editor.DigitalOutputPortSelect, 0);
    EXPECT_FALSE(bPressOk());
    vChoose(editor.DigitalOutputPortSelect, iTankOutput);
    // If OK is refused against expectation, Cancel still closes the dialog, so the test fails
    // instead of hanging.
    if (!bPressOk()) editor.CancelButton->Click();
  }));
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Invalid digital output port!"});
  EXPECT_EQ(action.strEventPortId, strTankInput);
  EXPECT_EQ(action.strActionPortId, strTankOutput);
  EXPECT_EQ(action.strActionSlaveId, strTankOutputSlave);
}

TEST_F(ActionEditorTest, PlaceholdersFollowTheTriggerAndGoInAtTheCaret) {
  editor.vFillSelectionLists();
  struct TCase {
    // The stored trigger number, one above the list entry; 0 stands for no trigger chosen yet.
    int iTrigger;
    std::vector<bool> enabled;  // in the labels' order
  };
  // $SlaveName, $Date, $Time, $PortName, $PortValue, $SlaveAlarmType, $PortAlarmType
  const TCase cases[] = {
      {0, {false, true, true, false, false, false, false}}, {1, {false, true, true, false, false, false, false}},
      {2, {true, true, true, false, false, true, false}},   {3, {true, true, true, false, false, true, false}},
      {4, {true, true, true, true, true, false, false}},    {13, {true, true, true, true, true, false, false}},
  };
  for (const TCase& testCase : cases) {
    // The case without a trigger has to come first: once one is chosen, vChoose() is not used to
    // go back to none.
    if (testCase.iTrigger > 0) vChoose(editor.EventTriggerTypeSelect, testCase.iTrigger - 1);
    for (std::size_t i = 0; i < editor.PlaceholderLabels.size(); ++i) {
      EXPECT_EQ(editor.PlaceholderLabels[i]->Enabled(), testCase.enabled[i])
          << testCase.iTrigger << " " << editor.PlaceholderLabels[i]->Caption();
    }
  }

  // Plays the whole sequence a real double click sends, including the single click before it, so a
  // placeholder that reacted to both would go in twice and fail the text checks.
  const auto vDoubleClick = [](TLabel* pLabel) {
    vSimulateMouse(pLabel, smPress, mbLeft, TShiftState(), 2, 2);
    vSimulateMouse(pLabel, smRelease, mbLeft, TShiftState(), 2, 2);
    vSimulateMouse(pLabel, smDoubleClick, mbLeft, TShiftState(), 2, 2);
    vSimulateMouse(pLabel, smRelease, mbLeft, TShiftState(), 2, 2);
  };
  // The loop leaves trigger 13 chosen, under which both the date and the time placeholder are
  // enabled.
  TLabel* pDate = editor.PlaceholderLabels[1];
  TLabel* pTime = editor.PlaceholderLabels[2];
  vChoose(editor.SlaveSelect, 0);
  vChoose(editor.ActionTypeSelect, 4);  // e-mail
  editor.EMailMessageMemo->SetText("Alarm\r\nat");
  editor.EMailMessageMemo->SetSelStart(3);
  vDoubleClick(pDate);
  // The caret stood after "Ala", at 3. The five characters of $Date go in there and the caret ends
  // behind them, at 8, ready for further typing.
  EXPECT_EQ(editor.strGetWorkingEmailMessage(), "Ala$Daterm\r\nat");
  EXPECT_EQ(editor.EMailMessageMemo->Text(), "Ala$Daterm\r\nat");
  EXPECT_EQ(editor.EMailMessageMemo->SelStart(), 8);
  // On the second line, after its CR LF; by keys as by the mouse: Space on
  // the placeholder.
  editor.EMailMessageMemo->SetSelStart(14);
  // The caret is at the very end: 10 characters on the first line, two for CR LF and two for "at"
  // make 14. After $Time it stands at 19, so a line break counts as two positions.
  vSimulateKey(pTime, VK_SPACE, ' ');
  EXPECT_EQ(editor.strGetWorkingEmailMessage(), "Ala$Daterm\r\nat$Time");
  EXPECT_EQ(editor.EMailMessageMemo->SelStart(), 19);

  vChoose(editor.ActionTypeSelect, 3);  // program
  editor.ProgramParametersMemo->SetText("-v ");
  editor.ProgramParametersMemo->SetSelStart(3);
  vDoubleClick(pDate);
  EXPECT_EQ(editor.strGetWorkingProgramParameters(), "-v $Date");
  EXPECT_EQ(editor.ProgramParametersMemo->SelStart(), 8);

  // A pop-up text gets nothing.
  vChoose(editor.ActionTypeSelect, 5);
  editor.PopUpMessageTextMemo->SetText("x");
  vDoubleClick(pDate);
  // $Date is still enabled here, but the pop-up text stays as typed. The next two checks make sure
  // the placeholder did not land in the hidden e-mail or program text instead.
  EXPECT_EQ(editor.strGetWorkingPopupMessageText(), "x");
  EXPECT_EQ(editor.strGetWorkingEmailMessage(), "Ala$Daterm\r\nat$Time");
  EXPECT_EQ(editor.strGetWorkingProgramParameters(), "-v $Date");
}

TEST_F(ActionEditorTest, BrowseAndTimeButtonsFillTheirFields) {
  editor.vFillSelectionLists();
  vChoose(editor.EventTriggerTypeSelect, 0);
  vChoose(editor.ActionTimeTypeSelect, 1);
  EXPECT_TRUE(editor.ActionTimeButton->Enabled());
  // The editor is not running modally in this test; the time dialog is the only modal window and
  // is driven on its own.
  vPickTime(7, 5);
  EXPECT_EQ(editor.ActionTimeButton->Caption(), "07:05:00");
  EXPECT_EQ(editor.GetWorkingData().ActionTime.strGetTime(), "07:05:00");

  vChoose(editor.ActionTypeSelect, 3);
  // The answer is queued before the click, because the recorder replies in place of a real dialog.
  // No such file is created in this test: browsing takes the name as given, and it is OK that
  // looks for the program.
  files.vQueueFile(strPath("alarm.sh"));
  editor.BrowseProgramButton->Click();
  EXPECT_EQ(editor.ProgramNameEdit->Text(), strPath("alarm.sh"));
  EXPECT_EQ(editor.strGetWorkingProgramName(), strPath("alarm.sh"));
  ASSERT_EQ(files.GetRequests().size(), 1u);
  EXPECT_FALSE(files.GetRequests()[0].bSave);
  // A cancelled file dialog must leave the earlier choice alone rather than empty it.
  files.vQueueCancel();
  editor.BrowseProgramButton->Click();
  EXPECT_EQ(editor.strGetWorkingProgramName(), strPath("alarm.sh"));

  // The stand-in text of the e-mail type never becomes the program name.
  vChoose(editor.ActionTypeSelect, 4);
  EXPECT_EQ(editor.ProgramNameEdit->Text(), "Browse program...");
  // The box shows a prompt while the working copy keeps the real path. Returning to the program
  // type brings the path back, which would fail if the prompt had been taken for input.
  EXPECT_EQ(editor.strGetWorkingProgramName(), strPath("alarm.sh"));
  vChoose(editor.ActionTypeSelect, 3);
  EXPECT_EQ(editor.ProgramNameEdit->Text(), strPath("alarm.sh"));
}

// Each field is heard by its own label, from the first open on, whichever
// texts the action type shows; a list keeps its label once a choice is
// made, and the time button is "Time" with the time it shows.
TEST_F(ActionEditorTest, EveryFieldIsHeardByItsLabel) {
  TActionItem action;
  EXPECT_FALSE(bEdit(&action, [this] {
    const auto vExpectHeard = [](const TControl* pControl, const char* pszName) {
      EXPECT_EQ(strAccessibleName(pControl), pszName);
    };
    vExpectHeard(editor.EventTriggerTypeSelect, "Event trigger type");
    vChoose(editor.EventTriggerTypeSelect, 0);
    vChoose(editor.ActionTimeTypeSelect, 1);
    vPickTime(23, 46);
    // The groups are walked in the order 4, 3, 5, so each switch swaps one set of text fields for
    // another before their names are read.
    const struct {
      int iActionType;
      std::vector<std::pair<const TControl*, const char*>> fields;
    } kTypes[] = {
        {4,
         {{editor.EMailSubjectEdit, "E-mail subject"},
          {editor.EMailMessageMemo, "E-mail message"},
          {editor.EMailReceiverAddressEdit, "E-mail receiver address"}}},
        {3, {{editor.ProgramNameEdit, "Program name"}, {editor.ProgramParametersMemo, "Program parameters"}}},
        {5, {{editor.PopUpMessageTypeSelect, "Popup message type"}, {editor.PopUpMessageTextMemo, "Popup message text"}}},
    };
    for (const auto& type : kTypes) {
      // Adds the action type to a failure message, since the check itself sits in a shared lambda
      // and would not tell which type was shown.
      SCOPED_TRACE(type.iActionType);
      vChoose(editor.ActionTypeSelect, type.iActionType);
      for (const auto& [pField, pszName] : type.fields) vExpectHeard(pField, pszName);
    }
    vChoose(editor.PopUpMessageTypeSelect, 1);
    // Runs after choices were made in some of the lists while others are still empty, so a name
    // taken from the chosen entry or from the hint would show up here.
    for (const auto& [pSelect, pszName] : std::initializer_list<std::pair<const TComboBox*, const char*>>{
             {editor.EventTriggerTypeSelect, "Event trigger type"},
             {editor.ActionTimeTypeSelect, "Time type"},
             {editor.SlaveSelect, "Slave"},
             {editor.DigitalInputPortSelect, "Digital input port"},
             {editor.AnalogInputPortSelect, "Analog input port"},
             {editor.ActionTypeSelect, "Action type"},
             {editor.DigitalOutputPortSelect, "Digital output port"},
             {editor.PopUpMessageTypeSelect, "Popup message type"}}) {
      vExpectHeard(pSelect, pszName);
    }
    // The choice is reported as the value, apart from the name, so the label "Event trigger type"
    // is not replaced by the entry "Time".
    EXPECT_EQ(strAccessibleValue(editor.EventTriggerTypeSelect), "Time");
    vExpectHeard(editor.ActionTimeButton, "Time");
    // The button's caption is the picked time, so its name has to come from elsewhere; the time
    // itself is passed on as the description.
    EXPECT_EQ(strAccessibleDescription(editor.ActionTimeButton), "23:46:00");
    editor.CancelButton->Click();
  }));
}

}  // namespace
