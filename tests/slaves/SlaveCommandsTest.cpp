// The slave window's popup menu and its commands, chosen through the real
// menu items with the boxes answered through the message-box seam and the
// time and port setup dialogs driven while they run modally.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "comm/Commport.h"
#include "comm/Commportsetupdialog.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "components/Selecttimedialog.h"
#include "foundation/Tsidlist.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/Menus.h"
#include "platform/Sliders.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/PinnedFont.h"

namespace {

// This binary's pseudo-terminal; the poll tests beside it use COM1.
constexpr int COM_NUMBER = 23;

// The questions are compared whole, line breaks included, so any change of wording in the slave
// window must be made here too.
const String AUTO_QUESTION =
    "The Auto setting is so fast that it does not fulfil the 10% duty cycle required for the 869MHz band.\r\n"
    "To fulfil the requirement, select 'Set update mode --> Time --> Select time' and set the update time.\r\n\r\n"
    "Do you want to select this mode anyway?";
const String SAFE_MODE_QUESTION =
    "Slave update mode must be manual while changing safe mode settings.\r\n\r\nDo you want to automatically "
    "change it to manual?";
const String TIME_WARNING =
    "Warning! Auto Update Time is more than Safe Mode Time. This means that Safe Mode Reset will occur if Safe "
    "Mode Time is less than Auto Update Time and Safe Mode is in use.\r\n\r\nDo you want to set new Auto Update "
    "Time now?";

// Builds a time in one expression, so that it can stand in an answer list: Time(0, 2, 0) is two
// minutes.
TTimeOfDay Time(std::uint32_t u32Hour, std::uint32_t u32Minute, std::uint32_t u32Second) {
  TTimeOfDay time;
  time.vSetTime(u32Hour, u32Minute, u32Second);
  return time;
}

// Answers the slave's time dialogs in turn: Set with a time, or Cancel
// (nullopt). Each window is answered once.
class TTimeDialogScript {
 public:
  // The timer ticks inside the dialog's own modal loop, so the script must be made before the
  // command is chosen. The handler keeps this and pSlave as plain pointers, so both must stay in
  // place while the timer runs.
  TTimeDialogScript(TMDIChild* pSlave, std::deque<std::optional<TTimeOfDay>> answers)
      : m_Answers(std::move(answers)) {
    m_Timer.SetInterval(5);
    m_Timer.OnTimer = [this, pSlave](TObject*) {
      TSelectTimeDialogForm* pWindow = pSlave->SelectTimeDialog->pGetWindow();
      // A nonzero ModalResult means this window has been answered but has not gone yet; without
      // that test a second tick would spend the next answer on it. A used-up script does nothing,
      // which lets several scripts live in one test without competing, but it also leaves an
      // unexpected extra window open.
      if (pWindow == nullptr || pWindow->ModalResult() != 0 || m_Answers.empty()) return;
      const std::optional<TTimeOfDay> answer = m_Answers.front();
      // Taken off before the click, so that a tick arriving while the click is handled cannot use
      // the same answer again.
      m_Answers.pop_front();
      ++iShown;
      if (!answer) {
        pWindow->CancelButton->Click();
        return;
      }
      // The three parts go in before Set is pressed, since Set ends the window with whatever the
      // arrows hold.
      pWindow->HourArrows->SetPosition(static_cast<int>(answer->u32GetHour()));
      pWindow->MinArrows->SetPosition(static_cast<int>(answer->u32GetMinute()));
      pWindow->SecArrows->SetPosition(static_cast<int>(answer->u32GetSecond()));
      pWindow->SetButton->Click();
    };
  }
  // Counts the windows answered, cancelled ones included, so a test can tell that the dialog came
  // back after a warning.
  int iShown = 0;

 private:
  TTimer m_Timer{nullptr};
  std::deque<std::optional<TTimeOfDay>> m_Answers;
};

class SlaveCommandsTest : public ::testing::Test {
 protected:
  // The installed recorder is dereferenced at once, so one must be in place before the fixture is
  // built. The fixture only borrows it.
  SlaveCommandsTest() : recorder(*TMessageBoxRecorder::pGetInstalled()) {
    vPinTestFont();
    // The slave windows are MDI children and need a parent form of this style; the bounds give
    // them room at their full width.
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1600, 900);
  }

  // A shown local slave window at address 1, wired as the main window wires it.
  TMDIChild* pNewSlave() {
    // The lists are handed over before the address is set, so that the slave can enter address 1
    // as used. The address test relies on this: after a cancelled input it still expects 1 in the
    // list.
    auto* pSlave = new TMDIChild(&mainForm, 10, 20, 1);
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetIdList(&ids);
    pSlave->vSetAddress(1);
    pSlave->vSetName("Vexon 100 1");
    return pSlave;
  }
  // Chooses the menu item named so, as the operator does after opening the menu.
  static void vChoose(TMDIChild* pSlave, const String& strItem) {
    // Click alone does not open the menu, so the popup handler is called by hand; it brings the
    // ticks and the enabled states up to date, and a disabled item ignores the click. The lookup
    // goes by component name, which also reaches submenu items such as
    // Port5ConnectionTypeMenuItem.
    pSlave->PopupMenu->OnPopup(pSlave->PopupMenu);
    auto* pItem = dynamic_cast<TMenuItem*>(pSlave->FindComponent(strItem));
    // A failed assertion leaves only this helper; the calling test goes on and may report further
    // failures that follow from it.
    ASSERT_NE(pItem, nullptr) << strItem;
    pItem->Click();
  }

  TMessageBoxRecorder& recorder;
  TForm mainForm{nullptr};
  // Addresses in use, shared by the slaves of a test; this is how one slave sees that another's
  // address is taken.
  TSIDList addresses;
  TStringList ids;
};

TEST_F(SlaveCommandsTest, TheMenuHoldsTheCommandsInOrderWithTheSettingsFileItemsHidden) {
  TMDIChild* pSlave = pNewSlave();
  const std::vector<std::pair<String, String>> expected = {
      {"NameMenuItem", "Name"},
      {"AddressMenuItem", "Address"},
      {"N3", "-"},
      {"SafeModeSettingsMenuItem", "Safe Mode Settings"},
      {"N4", "-"},
      {"UpdateModeMenuItem", "Update Mode"},
      {"UpdateTimeMenuItem", "Update Time"},
      {"N5", "-"},
      {"LayoutTypeMenuItem", "Layout Style"},
      {"UnitConversionMenuItem", "Unit Conversion"},
      {"ConnectionTypeMenuItem", "Connection Type"},
      {"N6", "-"},
      {"ShowSlaveVersionMenuItem", "Show Slave Version"},
      {"N2", "-"},
      {"LoadSettingsMenuItem", "Load Settings"},
      {"SaveSettingsMenuItem", "Save Settings"},
      {"SaveSettingsSeparator", "-"},
      {"CloseMenuItem", "Close"}};
  TPopupMenu* pMenu = pSlave->PopupMenu;
  // The count is asserted first, because the loop indexes expected by menu position.
  ASSERT_EQ(pMenu->ItemCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < pMenu->ItemCount(); ++i) {
    EXPECT_EQ(pMenu->Items(i)->Name, expected[i].first);
    EXPECT_EQ(pMenu->Items(i)->Caption(), expected[i].second);
    // Positions 14 to 16 are Load Settings, Save Settings and the separator below them. The
    // separator N2 at 13 stays visible, so hiding the three leaves a single line above Close.
    const bool bSettingsFile = i >= 14 && i <= 16;
    EXPECT_EQ(pMenu->Items(i)->Visible(), !bSettingsFile) << expected[i].first;
  }
  auto captions = [](TMenuItem* pParent) {
    std::vector<String> texts;
    for (int i = 0; i < pParent->Count(); ++i) texts.push_back(pParent->Items(i)->Caption());
    return texts;
  };
  EXPECT_EQ(captions(pSlave->UpdateModeMenuItem), (std::vector<String>{"Manual", "Time", "Auto"}));
  EXPECT_EQ(captions(pSlave->LayoutTypeMenuItem), (std::vector<String>{"Normal", "Input only", "Output only"}));
  EXPECT_EQ(captions(pSlave->ConnectionTypeMenuItem),
            (std::vector<String>{"Port 1", "Port 2", "Port 3", "Port 4", "Port 5", "Port 6", "Port 7", "Port 8"}));
  EXPECT_EQ(pSlave->ConnectionTypeMenuItem->Items(7)->Name, "Port8ConnectionTypeMenuItem");
  EXPECT_TRUE(pSlave->ManualUpdateMenuItem->Checked());
  // The cast is needed because the window's own PopupMenu member hides the inherited method of the
  // same name.
  EXPECT_EQ(static_cast<TControl*>(pSlave)->PopupMenu(), pMenu);
}

// The stored values do not follow the menu order. Update mode 0 is Auto, 1 Manual and 2 Time;
// layout 1 is Normal, 2 Output only and 3 Input only. Connection type counts from zero, so 2 ticks
// the third port item.
TEST_F(SlaveCommandsTest, OpeningTheMenuTicksTheStateAndOffersLocalCommandsOnly) {
  TMDIChild* pSlave = pNewSlave();
  pSlave->vSetConnectionType(2);
  pSlave->vSetUpdateTime(Time(0, 0, 5));
  pSlave->vSetUpdateMode(2);
  pSlave->vLayoutFrames(3);
  pSlave->PopupMenu->OnPopup(pSlave->PopupMenu);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pSlave->PortConnectionTypeMenuItems[i]->Checked(), i == 2) << i;
  EXPECT_TRUE(pSlave->TimeUpdateMenuItem->Checked());
  EXPECT_FALSE(pSlave->ManualUpdateMenuItem->Checked());
  EXPECT_TRUE(pSlave->LayoutTypeInputMenuItem->Checked());
  EXPECT_FALSE(pSlave->LayoutTypeNormalMenuItem->Checked());
  EXPECT_TRUE(pSlave->UpdateTimeMenuItem->Enabled());
  EXPECT_TRUE(pSlave->NameMenuItem->Enabled());

  // Update Time is offered in Time mode and greyed in Manual, and the ticks move only once the
  // popup handler runs again.
  pSlave->vSetUpdateMode(1);
  pSlave->vLayoutFrames(2);
  pSlave->PopupMenu->OnPopup(pSlave->PopupMenu);
  EXPECT_TRUE(pSlave->ManualUpdateMenuItem->Checked());
  EXPECT_TRUE(pSlave->LayoutTypeOutputMenuItem->Checked());
  EXPECT_FALSE(pSlave->UpdateTimeMenuItem->Enabled());

  // For a remote slave the layout stays available, while the commands that change or query the
  // slave are greyed.
  pSlave->vSetRemote(1);
  pSlave->PopupMenu->OnPopup(pSlave->PopupMenu);
  for (TMenuItem* pItem : {pSlave->NameMenuItem, pSlave->AddressMenuItem, pSlave->SafeModeSettingsMenuItem,
                           pSlave->UpdateModeMenuItem, pSlave->UpdateTimeMenuItem, pSlave->UnitConversionMenuItem,
                           pSlave->ConnectionTypeMenuItem, pSlave->ShowSlaveVersionMenuItem, pSlave->CloseMenuItem}) {
    EXPECT_FALSE(pItem->Enabled()) << pItem->Name;
  }
  EXPECT_TRUE(pSlave->LayoutTypeMenuItem->Enabled());
  // A disabled item does nothing when chosen.
  pSlave->NameMenuItem->Click();
  // An empty record shows that not even the name prompt appeared.
  EXPECT_TRUE(recorder.GetRecords().empty());
}

// A name may have 24 characters. A longer one is cut to its first 22 and given two dots, which
// makes 24 again: both the 25 and the 30 character names end as "Pumping station north-..". An
// empty name, angle brackets or a line break is refused and the old name stays.
TEST_F(SlaveCommandsTest, NameIsCheckedAndShortened) {
  const String str30 = "Pumping station north-east 123";  // 30 characters
  const String str24 = "Pumping station north-ea";
  const String str25 = str24 + "s";
  struct TCase {
    std::optional<String> answer;  // nullopt: cancelled
    String expected;
    bool bRefused;
  };
  const TCase cases[] = {
      {String("Well 7"), "Well 7", false},
      {str30, "Pumping station north-..", false},
      {str25, "Pumping station north-..", false},
      {str24, str24, false},
      {String(""), "Vexon 100 1", true},
      {String("Tank <3>"), "Vexon 100 1", true},
      {String("Line\r\nbreak"), "Vexon 100 1", true},
      {std::nullopt, "Vexon 100 1", false},
  };
  for (const TCase& c : cases) {
    recorder.vReset();
    TMDIChild* pSlave = pNewSlave();
    if (c.answer) {
      // The answer is queued before the command is chosen, because the prompt is answered at the
      // moment it appears.
      recorder.vQueueInput(*c.answer);
    } else {
      recorder.vQueueInputCancel();
    }
    vChoose(pSlave, "NameMenuItem");
    const std::vector<TRecordedBox> records = recorder.GetRecords();
    // Guards the access to the first record, which must be the input prompt. GetTexts lists the
    // message boxes without that prompt, so an accepted or cancelled name leaves it empty.
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(records[0].bIsInput);
    EXPECT_EQ(records[0].Input.Caption, "Set slave name");
    EXPECT_EQ(records[0].Input.Prompt, "Insert new name");
    EXPECT_EQ(records[0].Input.Value, "Vexon 100 1");
    EXPECT_EQ(recorder.GetTexts(), c.bRefused ? std::vector<String>{"Illegal name for slave!"} : std::vector<String>{})
        << c.expected;
    EXPECT_EQ(pSlave->strGetName(), c.expected);
    EXPECT_EQ(pSlave->Caption(), c.expected);
    // Each case has a window of its own, so the next one starts again from "Vexon 100 1" and not
    // from the name just given.
    pSlave->vSetClosedByMainWindow(1);
    delete pSlave;
  }
}

// The slave holds 1 and two others hold 2 and 3, so the first free address is 4. Typing the
// slave's own address is no conflict. For a taken one, No keeps 1, while Yes moves to 4 and a
// second box, answered with OK, reports it.
TEST_F(SlaveCommandsTest, AddressIsCheckedAndAFreeOneOfferedWhenTaken) {
  struct TCase {
    std::optional<String> answer;
    std::vector<int> answers;  // to the boxes
    std::uint32_t u32Expected;
    std::vector<String> boxes;
  };
  const TCase cases[] = {
      {String("9"), {}, 9, {}},
      {String("1"), {}, 1, {}},
      {String("128"), {}, 1, {"Address must be 0 - 127!"}},
      {String("-1"), {}, 1, {"Address must be 0 - 127!"}},
      {String("2"), {mrNo}, 1, {"Address 2 is already in use!\n\nAutomatically get next free address?"}},
      {String("2"),
       {mrYes, mrOk},
       4,
       {"Address 2 is already in use!\n\nAutomatically get next free address?", "Address is set to 4."}},
      // 0 takes the first free address too, and gives up the old one.
      {String("0"), {}, 4, {}},
      {std::nullopt, {}, 1, {}},
  };
  for (const TCase& c : cases) {
    recorder.vReset();
    // Assigning a fresh list empties it in place, so the pointer given to slaves stays the same
    // and no address is carried over from the case before.
    addresses = TSIDList();
    addresses.vAddSID(2);
    addresses.vAddSID(3);
    TMDIChild* pSlave = pNewSlave();
    if (c.answer) {
      recorder.vQueueInput(*c.answer);
    } else {
      recorder.vQueueInputCancel();
    }
    // Answers are used in the order queued: first the reply to the question, then the one to the
    // note about the new address.
    for (int iAnswer : c.answers) recorder.vQueueAnswer(iAnswer);
    vChoose(pSlave, "AddressMenuItem");
    const String strCase = c.answer.value_or("cancel");
    ASSERT_TRUE(recorder.GetRecords().at(0).bIsInput);
    EXPECT_EQ(recorder.GetRecords()[0].Input.Caption, "Set Slave address");
    EXPECT_EQ(recorder.GetRecords()[0].Input.Prompt, "Insert new address");
    EXPECT_EQ(recorder.GetRecords()[0].Input.Value, "1");
    EXPECT_EQ(recorder.GetTexts(), c.boxes) << strCase;
    EXPECT_EQ(pSlave->u32GetAddress(), c.u32Expected) << strCase;
    // The third status panel must follow the address, also where a refused or cancelled input
    // leaves it at 1.
    EXPECT_EQ(pSlave->StatusBar->Panels()->Items(2)->Text(), IntToStr(static_cast<int>(c.u32Expected)));
    // The slave's address and the other slaves' are the ones in use, once each.
    for (std::uint32_t u32Address : {1u, 2u, 3u, 4u, 9u}) {
      // For the answer "9", address 1 must have left the list and 9 must be in it; for a refused
      // answer 1 must still be there. A slave that took a new address without releasing the old
      // one would fail here.
      const bool bUsed = u32Address == 2 || u32Address == 3 || u32Address == c.u32Expected;
      EXPECT_EQ(addresses.bContainsSID(u32Address), bUsed) << strCase << " " << u32Address;
    }
    pSlave->vSetClosedByMainWindow(1);
    delete pSlave;
  }
}

// The conversion error passes out through the menu click to the caller, and it is raised before
// the address is touched.
TEST_F(SlaveCommandsTest, AnAddressThatIsNoNumberRaisesTheConversionError) {
  TMDIChild* pSlave = pNewSlave();
  recorder.vQueueInput("twelve");
  EXPECT_THROW(vChoose(pSlave, "AddressMenuItem"), EConvertError);
  EXPECT_EQ(pSlave->u32GetAddress(), 1u);
}

// Two conditions stand before Auto: the operator's Yes and a connected port. Failing either one
// leaves the mode at 1, Manual.
TEST_F(SlaveCommandsTest, AutoAsksAboutTheDutyCycleAndNeedsTheSlot) {
  TMDIChild* pSlave = pNewSlave();
  recorder.vQueueAnswer(mrNo);
  vChoose(pSlave, "AutoUpdateMenuItem");
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{AUTO_QUESTION});
  EXPECT_EQ(recorder.GetRecords()[0].Box.Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 1);

  // Without a COM-port layer there is no setup dialog to offer.
  recorder.vReset();
  recorder.vQueueAnswer(mrYes);
  vChoose(pSlave, "AutoUpdateMenuItem");
  // The port is checked only after the Yes, so the question comes first. The slave still has its
  // initial connection type, which the message names as ComPort1.
  EXPECT_EQ(recorder.GetTexts(), (std::vector<String>{AUTO_QUESTION, "ComPort1 is not connected!"}));
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 1);

  // Manual from Auto asks nothing.
  recorder.vReset();
  // Set directly, which skips the question and the port check that the menu command would go
  // through.
  pSlave->vSetUpdateMode(0);
  vChoose(pSlave, "ManualUpdateMenuItem");
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 1);
  EXPECT_TRUE(recorder.GetRecords().empty());
}

TEST_F(SlaveCommandsTest, TheUpdateTimeWarningAsksAgainUntilAnswered) {
  TMDIChild* pSlave = pNewSlave();
  // With a safe mode time of one minute, the answers of five and two minutes are both too long, so
  // each brings the warning. The first Yes reopens the dialog; the No then accepts two minutes.
  pSlave->vSetSafeModeTime(Time(0, 1, 0));
  pSlave->vSetUpdateTime(Time(0, 0, 10));
  pSlave->vSetUpdateMode(2);

  // Yes asks again from the time in force, No takes the time with a note.
  TTimeDialogScript script(pSlave, {Time(0, 5, 0), Time(0, 2, 0)});
  recorder.vQueueAnswer(mrYes);
  recorder.vQueueAnswer(mrNo);
  vChoose(pSlave, "UpdateTimeMenuItem");
  EXPECT_EQ(script.iShown, 2);
  EXPECT_EQ(recorder.GetTexts(),
            (std::vector<String>{TIME_WARNING, TIME_WARNING, "Update Time set to 00:02:00."}));
  EXPECT_EQ(pSlave->GetUpdateTime().strGetTime(), "00:02:00");
  // The timer runs in milliseconds: 2 minutes are 120 seconds, or 120000.
  EXPECT_EQ(pSlave->UpdateTimer->Interval(), 120000u);
  EXPECT_EQ(pSlave->StatusBar->Panels()->Items(1)->Text(), "00:02:00");
  EXPECT_EQ(pSlave->SelectTimeDialog->Caption, "Select time");
  EXPECT_EQ(pSlave->SelectTimeDialog->u32GetMinSecs(), 1u);

  // Yes and then Cancel leaves the time as it was: the refused time is not
  // taken afterwards.
  recorder.vReset();
  // One hour is over the limit, Yes reopens the dialog and Cancel ends it. The two minutes set
  // above must survive; one hour here would mean that the refused time had been stored before the
  // question.
  TTimeDialogScript again(pSlave, {Time(1, 0, 0), std::nullopt});
  recorder.vQueueAnswer(mrYes);
  vChoose(pSlave, "UpdateTimeMenuItem");
  EXPECT_EQ(again.iShown, 2);
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{TIME_WARNING});
  EXPECT_EQ(pSlave->GetUpdateTime().strGetTime(), "00:02:00");

  // A time equal to the safe mode time is taken silently; the buttons follow it.
  recorder.vReset();
  // The warning needs a time greater than the safe mode time: 60 seconds against 60 is accepted.
  TTimeDialogScript equal(pSlave, {Time(0, 1, 0)});
  vChoose(pSlave, "UpdateTimeMenuItem");
  EXPECT_TRUE(recorder.GetTexts().empty());
  EXPECT_EQ(pSlave->GetUpdateTime().strGetTime(), "00:01:00");
  EXPECT_TRUE(pSlave->ManualUpdateButton->Enabled());
  // At two seconds the manual update button is greyed, while at one minute it was usable, so the
  // button state has to be worked out again whenever the time changes.
  TTimeDialogScript fast(pSlave, {Time(0, 0, 2)});
  vChoose(pSlave, "UpdateTimeMenuItem");
  EXPECT_FALSE(pSlave->ManualUpdateButton->Enabled());
  EXPECT_EQ(pSlave->UpdateTimer->Interval(), 2000u);
}

TEST_F(SlaveCommandsTest, LayoutConnectionAndUnitConversionItems) {
  TMDIChild* pSlave = pNewSlave();
  pSlave->vSetExtensions("1FF");
  // The items are chosen out of menu order, so that each click changes the style: 2, then 3, then
  // back to 1. Normal is the widest of the two widths checked, 666 against 337.
  vChoose(pSlave, "LayoutTypeOutputMenuItem");
  EXPECT_EQ(pSlave->u8GetLayoutStyle(), 2);
  EXPECT_EQ(pSlave->Width(), 337);
  vChoose(pSlave, "LayoutTypeInputMenuItem");
  EXPECT_EQ(pSlave->u8GetLayoutStyle(), 3);
  vChoose(pSlave, "LayoutTypeNormalMenuItem");
  EXPECT_EQ(pSlave->u8GetLayoutStyle(), 1);
  EXPECT_EQ(pSlave->Width(), 666);

  // The stored type is one less than the port number: Port 5 gives 4, and the name shown adds the
  // one back.
  vChoose(pSlave, "Port5ConnectionTypeMenuItem");
  EXPECT_EQ(pSlave->u8GetConnectionType(), 4);
  EXPECT_EQ(pSlave->strGetConnectionName(), "ComPort5");
  EXPECT_EQ(pSlave->StatusBar->Panels()->Items(3)->Text(), "ComPort5");

  TUnitConversion window(nullptr);
  // Slaves reach the unit conversion window through this global, so it has to be set before the
  // second slave is made; that slave then becomes the window's current one without a menu command.
  UnitConversion = &window;
  TMDIChild* pOther = pNewSlave();
  EXPECT_EQ(window.pGetSlave(), pOther);
  // One window serves both slaves: the command switches it to the slave it was chosen on, modules
  // included, and a second command while it is open switches it again.
  vChoose(pSlave, "UnitConversionMenuItem");
  EXPECT_EQ(window.pGetSlave(), pSlave);
  EXPECT_EQ(window.pGetModule(1), pSlave->Ext1);
  EXPECT_TRUE(window.Visible());
  vChoose(pOther, "UnitConversionMenuItem");
  EXPECT_EQ(window.pGetSlave(), pOther);
  EXPECT_TRUE(window.Visible());
  pOther->vSetClosedByMainWindow(1);
  delete pOther;
  // Cleared because the window ends with this test body, while the main form in the fixture lives
  // on; the global would otherwise point at a destroyed window.
  UnitConversion = nullptr;

  recorder.vQueueAnswer(mrNo);
  vChoose(pSlave, "CloseMenuItem");
  // Lets a close that was merely posted take effect, since the visibility check could otherwise
  // pass too early.
  Application->ProcessMessages();
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"Are you sure you want to close slave?"});
  EXPECT_TRUE(pSlave->Visible());
}

// The slave's COM slot "ComPort3" on a pseudo-terminal, closed at first.
class SlaveCommandsSlotTest : public SlaveCommandsTest {
 protected:
  // The port value counts from zero, so COM 23 is passed as 22. The slot's name has nothing to do
  // with that number: the slave looks for "ComPort3", and the slot leads to the pseudo-terminal.
  SlaveCommandsSlotTest() {
    comPort.vAddConnection("ComPort3");
    slot()->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
  }
  TComPortConnection* slot() const { return comPort.pGetConnection("ComPort3"); }
  TMDIChild* pNewSlotSlave() {
    TMDIChild* pSlave = pNewSlave();
    pSlave->vSetComPort(&comPort);
    // Type 2 selects the slot named ComPort3, the only one this fixture adds.
    pSlave->vSetConnectionType(2);
    return pSlave;
  }
  // Answers the port's setup dialog once: OK or Cancel.
  std::unique_ptr<TTimer> pAnswerSetup(bool bOk) {
    // The handler keeps a raw pointer because the unique_ptr is moved out on return; the timer
    // itself stays where it is. The caller must hold the result until the command is over, or no
    // one answers the dialog.
    auto pTimer = std::make_unique<TTimer>(nullptr);
    pTimer->SetInterval(5);
    pTimer->OnTimer = [this, bOk, pRaw = pTimer.get()](TObject*) {
      TCommPortSetupDialogForm* pForm = slot()->pGetCommPort()->SetupDialog->pGetActiveForm();
      if (pForm == nullptr) return;
      // Switched off before the click, so the dialog is answered once. The tests also read this
      // state afterwards: a timer still enabled means that the setup dialog never appeared.
      pRaw->SetEnabled(false);
      (bOk ? pForm->OkButton : pForm->CancelButton)->Click();
    };
    return pTimer;
  }

  // Declared before comPort, so the pseudo-terminal is there first and goes last, outliving the
  // port that may have it open.
  TPtyPeer peer{COM_NUMBER};
  TComPort comPort;
};

// The dialog is cancelled in each case, so the slot stays closed and the command stops there with
// the mode still Manual. Safe mode settings add a message of their own, and Auto puts its question
// before the port check.
TEST_F(SlaveCommandsSlotTest, ACommandNeedingTheSlotOffersItsSetupDialog) {
  const String NOT_CONNECTED = "ComPort3 is not connected!";
  struct TCase {
    const char* pszItem;
    std::vector<int> answers;
    std::vector<String> boxes;
  };
  const TCase cases[] = {
      {"SafeModeSettingsMenuItem",
       {},
       {NOT_CONNECTED, "You need to be connected to read or set safe mode settings!"}},
      {"AutoUpdateMenuItem", {mrYes}, {AUTO_QUESTION, NOT_CONNECTED}},
      {"ShowSlaveVersionMenuItem", {}, {NOT_CONNECTED}},
  };
  for (const TCase& c : cases) {
    recorder.vReset();
    TMDIChild* pSlave = pNewSlotSlave();
    for (int iAnswer : c.answers) recorder.vQueueAnswer(iAnswer);
    const auto pSetup = pAnswerSetup(false);
    vChoose(pSlave, c.pszItem);
    EXPECT_FALSE(pSetup->Enabled()) << c.pszItem << ": the setup dialog was not offered";
    EXPECT_EQ(recorder.GetTexts(), c.boxes) << c.pszItem;
    EXPECT_EQ(pSlave->u8GetUpdateMode(), 1) << c.pszItem;
    EXPECT_FALSE(slot()->bGetConnected());
    pSlave->vSetClosedByMainWindow(1);
    delete pSlave;
  }
}

TEST_F(SlaveCommandsSlotTest, OneOfferOfAClosedSlotAtATime) {
  TMDIChild* pSlave = pNewSlotSlave();
  TMDIChild* pOther = pNewSlotSlave();
  // While the first window's setup dialog is open, the other window's poll
  // ticks inside its loop and finds the slot closed too.
  std::optional<bool> otherConnected;
  TTimer answer(nullptr);
  answer.SetInterval(5);
  answer.OnTimer = [&](TObject*) {
    TCommPortSetupDialogForm* pForm = slot()->pGetCommPort()->SetupDialog->pGetActiveForm();
    if (pForm == nullptr) return;
    answer.SetEnabled(false);
    // Called from within the first window's modal loop. It must return false at once, without a
    // box or a second dialog, as nothing here would answer another one.
    otherConnected = pOther->bIsPortConnected();
    pForm->CancelButton->Click();
  };
  vChoose(pSlave, "ShowSlaveVersionMenuItem");
  // Stops the test if the setup dialog never came up, since the value read next would then not
  // exist.
  ASSERT_TRUE(otherConnected.has_value());
  EXPECT_FALSE(*otherConnected);
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"ComPort3 is not connected!"}) << "one box, not one per window";
  // Once the first offer is over, the slot is offered again.
  const auto pSetup = pAnswerSetup(false);
  EXPECT_FALSE(pOther->bIsPortConnected());
  EXPECT_FALSE(pSetup->Enabled());
  // The recorder was not reset, so the two texts are one from the first offer and one from this
  // new one.
  EXPECT_EQ(recorder.GetTexts().size(), 2u);
}

// The time is stored even though the mode change fails: 30 seconds are kept, and the mode stays at
// 1 once the setup dialog is cancelled. The safe mode time of one hour keeps the warning out of
// the way.
TEST_F(SlaveCommandsSlotTest, TimeOnAClosedSlotKeepsTheTimeInManual) {
  TMDIChild* pSlave = pNewSlotSlave();
  pSlave->vSetSafeModeTime(Time(1, 0, 0));
  TTimeDialogScript script(pSlave, {Time(0, 0, 30)});
  const auto pSetup = pAnswerSetup(false);
  vChoose(pSlave, "TimeUpdateMenuItem");
  EXPECT_EQ(script.iShown, 1);
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"ComPort3 is not connected!"});
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 1);
  EXPECT_EQ(pSlave->GetUpdateTime().strGetTime(), "00:00:30");
}

TEST_F(SlaveCommandsSlotTest, TheSetupDialogOpensTheSlotAndTheCommandGoesOn) {
  TMDIChild* pSlave = pNewSlotSlave();
  recorder.vQueueAnswer(mrYes);
  // Pressing OK opens the slot on the pseudo-terminal, and the same command then finishes: the
  // mode becomes 0 without the item being chosen again. The timer is spent after that, so the Time
  // command below depends on the slot still being open.
  const auto pSetup = pAnswerSetup(true);
  vChoose(pSlave, "AutoUpdateMenuItem");
  EXPECT_TRUE(slot()->bGetConnected());
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 0);
  EXPECT_EQ(recorder.GetTexts(), (std::vector<String>{AUTO_QUESTION, "ComPort3 is not connected!"}));

  // Open now: Time asks no more than the time.
  recorder.vReset();
  pSlave->vSetSafeModeTime(Time(1, 0, 0));
  TTimeDialogScript script(pSlave, {Time(0, 0, 4)});
  vChoose(pSlave, "TimeUpdateMenuItem");
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 2);
  // Four seconds, well below the one hour of safe mode time, so no warning comes up either.
  EXPECT_EQ(pSlave->UpdateTimer->Interval(), 4000u);
  EXPECT_TRUE(recorder.GetTexts().empty());
  comPort.vCloseAll();
}

TEST_F(SlaveCommandsSlotTest, SafeModeSettingsOpenInManualModeOnly) {
  TSafeModeSettingsForm form(nullptr);
  SafeModeSettingsForm = &form;
  // Opened beforehand, so that the command gets past the port check and the only question left is
  // the one about the mode.
  comPort.vOpenConnection("ComPort3");
  TMDIChild* pSlave = pNewSlotSlave();
  pSlave->vSetUpdateMode(0);
  TMDIChild* pShownFor = nullptr;
  TTimer closer(nullptr);
  closer.SetInterval(5);
  // Runs while the form is shown, notes which slave it was opened for and closes it so that the
  // command can return. It stays enabled, since the form is shown twice in this test.
  closer.OnTimer = [&](TObject*) {
    if (!form.Visible()) return;
    pShownFor = form.pGetSlave();
    form.Close();
  };

  // No leaves Auto in force and the form unopened, which the null pShownFor shows. Yes changes the
  // mode to 1 first and then opens the form for this slave.
  recorder.vQueueAnswer(mrNo);
  vChoose(pSlave, "SafeModeSettingsMenuItem");
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{SAFE_MODE_QUESTION});
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 0);
  EXPECT_EQ(pShownFor, nullptr);

  recorder.vReset();
  recorder.vQueueAnswer(mrYes);
  vChoose(pSlave, "SafeModeSettingsMenuItem");
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{SAFE_MODE_QUESTION});
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 1);
  EXPECT_EQ(pShownFor, pSlave);

  // In Manual it opens without a question.
  recorder.vReset();
  // Cleared so that the last check cannot be met by the slave noted in the run before.
  pShownFor = nullptr;
  vChoose(pSlave, "SafeModeSettingsMenuItem");
  EXPECT_TRUE(recorder.GetTexts().empty());
  EXPECT_EQ(pShownFor, pSlave);
  // The form is a local of this test, so the global must not keep pointing at it afterwards.
  SafeModeSettingsForm = nullptr;
  comPort.vCloseAll();
}

}  // namespace
