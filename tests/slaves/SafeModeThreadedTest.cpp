// The safe-mode settings window against the simulated modem: the exact CFS
// and CFG frames, round trips for every base type while another slave on the
// same slot polls, refusals, silence and replies the slave cannot hold, and
// what the window loads and stores.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "comm/Commport.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "components/Led.h"
#include "components/Selecttimedialog.h"
#include "components/Valuebar.h"
#include "foundation/Txmlfile.h"
#include "platform/ExtCtrls.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StdCtrls.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Frame_digitaloutputport.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/ModalDriver.h"
#include "tests/components/PinnedFont.h"
#include "tests/platform/EventPump.h"

using namespace std::chrono_literals;

namespace {

constexpr int COM_NUMBER = 27;  // this binary's port; other binaries use others
const String SUCCESS = "Safe Mode successfully set to slave!";
// Set reports its failures with the same two texts as Get, so the tests use them for both buttons.
const String NO_RESPONSE = "Error during get! No response from slave!";
const String UNEXPECTED = "Error during get! Unexpected response from slave!";

// The slave windows need a route list to talk to; this one holds nothing and ignores what it is
// told.
class TNoRoutes : public TRouteListInterface {
 public:
  void vRemoveRoutesOfPorts(TStrings*) override {}
  bool bGetForceSendRouteData() const override { return false; }
  void vForwardPorts(TVexonPortList*) override {}
};

// Seconds stay 0, because the safe mode time travels in whole minutes.
TTimeOfDay Time(std::uint32_t u32Hour, std::uint32_t u32Minute) {
  TTimeOfDay time;
  time.vSetTime(u32Hour, u32Minute, 0);
  return time;
}

// Builds a simulated modem, a real comm stack on its port, an MDI frame for slave windows and the
// settings window under test. In the arguments "3:4" means address 3 with base type 4; an address
// alone has base type 1. The usual path is vStore(), vOpen(), a click, vExpectFinished() and
// vClose().
class SafeModeTest : public ::testing::Test {
 protected:
  // Slave 2 is the neighbour; 1, 3 and 4 have the three base types.
  explicit SafeModeTest(const std::vector<std::string>& args = {"--slave", "1", "--slave", "2", "--slave", "3:4",
                                                                "--slave", "4:5"})
      : sim(COM_NUMBER, args), recorder(*TMessageBoxRecorder::pGetInstalled()) {
    vPinTestFont();
    // The slave windows are MDI children, so the form has to be an MDI frame before SetUp()
    // creates the first of them.
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1600, 900);
    // The port enumeration counts from 0, so COM27 is the value 26.
    slot()->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
    stack.pGetComPort()->vSetAlarmTime(ANSWER_ALARM_MS);
    // Keeps every value the bar passes through, so that a test can check the steps of a wait and
    // not just its end.
    form.ValueBar->OnChanged = [this](TObject*) { progress.push_back(form.ValueBar->i32GetValue()); };
  }

  void SetUp() override {
    // Checked here and not in the constructor, since ASSERT macros need a function that returns
    // void. If one fails the test body is skipped, but TearDown() still runs.
    ASSERT_TRUE(sim.bStarted());
    stack.pGetComPort()->vOpenConnection("ComPort1");
    ASSERT_TRUE(slot()->bGetConnected());
    pSlave = pNewSlave(1);
  }

  void TearDown() override {
    // Closing writes the window's settings into its slave, so it has to happen while the slave
    // window still exists.
    if (form.Visible()) form.Close();
  }

  // The main form is handed over as owner, so callers keep a plain pointer and need not delete the
  // window. Stack, settings and routes are passed by address and must outlive it.
  TMDIChild* pNewSlave(std::uint32_t u32Address) {
    auto* pWindow = new TMDIChild(&mainForm, 0, 0, 1);
    pWindow->vSetCommStack(&stack);
    pWindow->vSetComPort(stack.pGetComPort());
    pWindow->vSetRouteList(&routes);
    pWindow->vSetSettings(&settings);
    pWindow->vSetAddress(u32Address);
    return pWindow;
  }

  // A second slave on the slot, polling in Auto; its answers are counted.
  void vStartPollingNeighbour() {
    pNeighbour = pNewSlave(2);
    // Set before polling starts, so that no answer goes uncounted. The rfind at position 0 tests
    // for a prefix.
    pNeighbour->OnDataTrackerLine = [this](const String& strText, std::uint8_t) {
      if (strText.rfind("SET from 02", 0) == 0) ++szNeighbourAnswers;
    };
    pNeighbour->vSetUpdateMode(0);
    // Two answers prove that polling repeats, so a test begins with traffic already running on the
    // slot.
    ASSERT_TRUE(bPumpUntil([&] { return szNeighbourAnswers >= 2; }));
  }
  void vExpectNeighbourPollsGoOn() {
    // Does nothing in tests that started no neighbour.
    if (pNeighbour == nullptr) return;
    const std::size_t szBefore = szNeighbourAnswers;
    // Asks for two further answers, because the first may belong to a poll that was already on its
    // way.
    EXPECT_TRUE(bPumpUntil([&] { return szNeighbourAnswers >= szBefore + 2; }));
    EXPECT_EQ(pNeighbour->u8GetErrorState(), 0);
  }

  TComPortConnection* slot() const { return stack.pGetComPort()->pGetConnection("ComPort1"); }

  // The slave's stored safe mode, as the window loads it.
  void vStore(std::uint8_t u8Mode, const TTimeOfDay& time, const std::vector<String>& states) {
    pSlave->vSetSafeModeType(u8Mode);
    pSlave->vSetSafeModeTime(time);
    // State n goes to module n, with 0 as the base. Modules beyond the end of the list keep what
    // they had.
    for (std::uint32_t n = 0; n < states.size(); ++n) pSlave->pGetModule(n)->vSetSafeModeSettings(states[n]);
  }
  void vOpen() {
    // The slave is set before the window shows, as its stored values are what the window loads.
    form.vSetSlave(pSlave);
    form.Show();
  }
  void vClose() { form.Close(); }

  // The modem received this frame (frames before it are passed over).
  bool bModemReceived(const std::string& strText) {
    // Start and end bytes are put around the text, and the whole is turned to hex because the
    // modem logs what it receives that way.
    const std::string expected = strHex("\x02" + strText + "\x03");
    return bPumpUntil([&] {
      // Reads the log until it is empty, then lets the outer loop pump events. Lines passed over
      // are gone, so frames have to be asked for in the order they were sent.
      for (std::string line = sim.strWaitLine("RX ", 5ms); !line.empty(); line = sim.strWaitLine("RX ", 5ms)) {
        if (line == expected) return true;
      }
      return false;
    });
  }
  // The slave's record in the modem: "PPP MVVVV VALUES".
  std::string strModemRecord(std::uint32_t u32Address) {
    return sim.strQuery("safe " + std::to_string(u32Address), "SAFE ");
  }

  // Can be called straight after the click, because the exchange runs inside the click handler.
  // Besides the boxes it checks that the window can be used again and that the port's events,
  // which the shared slot depends on, are back on.
  void vExpectFinished(const std::vector<String>& boxes) {
    EXPECT_EQ(recorder.GetTexts(), boxes);
    EXPECT_EQ(form.ValueBar->strGetText(), "Finished...");
    EXPECT_EQ(form.ValueBar->i32GetValue(), 100);
    for (TButton* pButton : {form.SetButton, form.GetButton, form.CloseButton}) EXPECT_TRUE(pButton->Enabled());
    EXPECT_TRUE(slot()->pGetCommPort()->bGetEventsEnabled());
  }

  // Members are destroyed in reverse order. The modem comes first and so outlasts the stack that
  // talks to it, while stack, settings and routes outlast the main form and the slave windows it
  // owns.
  TSimModem sim;
  TCommStack stack;
  TXMLFile settings;
  TNoRoutes routes;
  TForm mainForm{nullptr};
  TSafeModeSettingsForm form{nullptr};
  TMessageBoxRecorder& recorder;
  TMDIChild* pSlave = nullptr;
  // Stays null unless vStartPollingNeighbour() is called.
  TMDIChild* pNeighbour = nullptr;
  std::size_t szNeighbourAnswers = 0;
  std::vector<std::int32_t> progress;
};

TEST_F(SafeModeTest, SetWritesTheSafeModeAsCfsAndReportsTheAcknowledge) {
  struct TCase {
    const char* pszExtensions;
    const char* pszExtensionState;
    const char* pszFrame;
    const char* pszRecord;
  };
  // The first frame reads 01 for the address, 00, FFF for the extensions, 0F for the length, then
  // CFS and its data. Length 0F is 15: 3 for CFS, 5 for 4005A and 7 for the state; a second
  // module's 7 digits make it 16 hex, or 22. In 4005A the 4 is the mode and 05A hex is 90 minutes,
  // hence 01:30.
  const TCase cases[] = {
      {"FFF", "0000000", "0100FFF0FCFS4005A5294CE4DB3B", "FFF 4005A 5294CE4"},
      {"1FF", "0294294", "01001FF16CFS4005A5294CE402942940DDE", "1FF 4005A 5294CE40294294"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.pszExtensions);
    recorder.vReset();
    // The simulated slave is given the same extensions as the window's slave, so that both agree
    // on which modules the state covers.
    ASSERT_TRUE(sim.bControl(std::string("inputs 1 0 ") + test.pszExtensions));
    pSlave->vSetExtensions(test.pszExtensions);
    // Both cases store a second state, but with FFF there is no module to send it for, and the
    // frame ends after the base.
    vStore(4, Time(1, 30), {"5294CE4", test.pszExtensionState});
    vOpen();
    EXPECT_EQ(form.Caption(), pSlave->Caption() + " - Safe Mode Settings");
    EXPECT_EQ(form.SafeModeSelect->Text(), "Defined Ports");
    EXPECT_EQ(form.SafeModeTimePanel->Caption(), "01:30:00");
    vSimulateClick(form.SetButton, mbLeft, 5, 5);
    EXPECT_TRUE(bModemReceived(test.pszFrame));
    vExpectFinished({SUCCESS});
    EXPECT_EQ(strModemRecord(1), test.pszRecord);
    vClose();
  }
}

TEST_F(SafeModeTest, GetAsksWithCfgAndTakesTheReply) {
  struct TCase {
    const char* pszRecord;  // mode/time, values
    std::uint8_t u8Mode;
    const char* pszTime;
    const char* pszState;
  };
  // The minutes are hex behind the mode digit: 01E is 30 and 59F is 1439, the last minute of the
  // day. A stored 0 is raised to one minute.
  const TCase cases[] = {
      {"2001E 9294CE4", 2, "00:30:00", "9294CE4"},
      // No minutes: the shortest safe mode time.
      {"00000 0294294", 0, "00:01:00", "0294294"},
      {"4059F 37D0CE4", 4, "23:59:00", "37D0CE4"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.pszRecord);
    recorder.vReset();
    ASSERT_TRUE(sim.bControl(std::string("safe 1 ") + test.pszRecord));
    // Mode, time and state differ from every reply below, so a match can only come from the reply.
    vStore(1, Time(2, 0), {"12943E8"});
    vOpen();
    vSimulateClick(form.GetButton, mbLeft, 5, 5);
    // The request carries no data: its length is 03, for the letters CFG alone.
    EXPECT_TRUE(bModemReceived("010003CFGB416"));
    vExpectFinished({});
    EXPECT_EQ(form.u8GetSafeMode(), test.u8Mode);
    EXPECT_EQ(form.SafeModeSelect->ItemIndex(), test.u8Mode);
    EXPECT_EQ(form.SafeModeTimePanel->Caption(), test.pszTime);
    EXPECT_EQ(form.Ext0->strGetSafeModeText(), test.pszState);
    vClose();
    // The reply goes to the window first; the slave itself is checked only after closing, which
    // stores it.
    EXPECT_EQ(pSlave->u8GetSafeModeType(), test.u8Mode);
    EXPECT_EQ(pSlave->GetSafeModeTime().strGetTime(), test.pszTime);
    EXPECT_EQ(pSlave->Ext0->strGetSafeModeSettings(), test.pszState);
  }
}

// Set, forget, get: every base type, with extensions, on a slot that another
// slave keeps polling.
TEST_F(SafeModeTest, RoundTripsOnASharedSlot) {
  // A record joins the states without separators, and their widths differ: 7 and 2 digits in the
  // first case, 18 and 9 for base types 4 and 5. The reply can only be split by knowing each
  // module's type. An F in the extensions marks an empty place.
  struct TCase {
    std::uint32_t u32Address;
    std::uint8_t u8BaseType;
    const char* pszExtensions;
    std::vector<String> states;
    const char* pszRecord;
  };
  const TCase cases[] = {
      {1, 1, "12F", {"A294CE4", "33E87D0", "21"}, "12F 4005A A294CE433E87D021"},
      {3, 4, "1FF", {"500000000300000123", "33E87D0"}, "1FF 4005A 50000000030000012333E87D0"},
      {4, 5, "FFF", {"300000005"}, "FFF 4005A 300000005"},
  };
  vStartPollingNeighbour();
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.u32Address);
    recorder.vReset();
    ASSERT_TRUE(sim.bControl("inputs " + std::to_string(test.u32Address) + " 0 " + test.pszExtensions));
    pSlave = pNewSlave(test.u32Address);
    // The base type is set before the states are stored and the window opens, as it decides how
    // the state is read.
    pSlave->Ext0->vSetDeviceType(test.u8BaseType);
    pSlave->vSetExtensions(test.pszExtensions);
    vStore(4, Time(1, 30), test.states);
    vOpen();
    vSimulateClick(form.SetButton, mbLeft, 5, 5);
    vExpectFinished({SUCCESS});
    EXPECT_EQ(strModemRecord(test.u32Address), test.pszRecord);
    vClose();

    // Forgotten here, extensions included; the slave still holds it.
    pSlave->vSetExtensions("FFF");
    // Four zero states overwrite each module, so nothing left from before can pass for a value
    // that was read back.
    vStore(0, Time(0, 1), {"0", "0", "0", "0"});
    vOpen();
    recorder.vReset();
    vSimulateClick(form.GetButton, mbLeft, 5, 5);
    vExpectFinished({});
    EXPECT_EQ(form.u8GetSafeMode(), 4);
    EXPECT_EQ(form.SafeModeTimePanel->Caption(), "01:30:00");
    vClose();
    // The extensions come back as well, although they were reset to FFF before the Get.
    EXPECT_EQ(pSlave->strGetExtensions(), test.pszExtensions);
    EXPECT_EQ(pSlave->u8GetSafeModeType(), 4);
    EXPECT_EQ(pSlave->GetSafeModeTime().strGetTime(), "01:30:00");
    for (std::uint32_t n = 0; n < test.states.size(); ++n) {
      EXPECT_EQ(pSlave->pGetModule(n)->strGetSafeModeSettings(), test.states[n]) << n;
    }
    vExpectNeighbourPollsGoOn();
  }
}

TEST_F(SafeModeTest, RefusalsAndSilenceAreReportedAndTheSlotServesOnAfterwards) {
  vStartPollingNeighbour();
  vStore(4, Time(1, 30), {"5294CE4"});
  vOpen();
  // Slave 1 now refuses its commands, while the neighbour at address 2 is still answered; -1
  // further down lifts the refusal.
  ASSERT_TRUE(sim.bSet("refuse", "1"));
  for (TButton* pButton : {form.SetButton, form.GetButton}) {
    recorder.vReset();
    vSimulateClick(pButton, mbLeft, 5, 5);
    vExpectFinished({UNEXPECTED});
    vExpectNeighbourPollsGoOn();
  }
  // This is the record the modem started with, so the refused Set changed nothing there.
  EXPECT_EQ(strModemRecord(1), "FFF 10000 0000000");
  EXPECT_EQ(form.u8GetSafeMode(), 4);
  ASSERT_TRUE(sim.bSet("refuse", "-1"));
  vClose();

  // Nobody answers at address 9: the whole wait of 50 passes runs.
  pSlave = pNewSlave(9);
  vOpen();
  for (TButton* pButton : {form.SetButton, form.GetButton}) {
    recorder.vReset();
    progress.clear();
    vSimulateClick(pButton, mbLeft, 5, 5);
    vExpectFinished({NO_RESPONSE});
    // Makes sure that three values exist before end() - 3 is used. Each pass adds 100 / 50 = 2, so
    // a complete wait finishes with 96, 98, 100.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(std::vector<std::int32_t>(progress.end() - 3, progress.end()), (std::vector<std::int32_t>{96, 98, 100}));
    vExpectNeighbourPollsGoOn();
  }
}

TEST_F(SafeModeTest, TheSlaveWindowGoingDuringAnExchangeEndsItAndClosesTheWindow) {
  // The slave window reaches the settings window through this global, so it has to point to the
  // test's form while the slave is deleted.
  SafeModeSettingsForm = &form;
  pSlave = pNewSlave(9);  // silent: the exchange waits
  vOpen();
  TTimer closer(nullptr);
  closer.SetInterval(300);
  // Fires inside the exchange, which keeps handling messages while it waits. It switches itself
  // off first, so the delete runs once.
  closer.OnTimer = [&](TObject*) {
    closer.SetEnabled(false);
    delete pSlave;
    pSlave = nullptr;
  };
  vSimulateClick(form.SetButton, mbLeft, 5, 5);
  // Cleared before the fixture goes, or the global would point to a destroyed form.
  SafeModeSettingsForm = nullptr;
  // Shows that the timer really fired during the click and that the checks below describe an
  // interrupted exchange.
  EXPECT_EQ(pSlave, nullptr);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.pGetSlave(), nullptr);
  EXPECT_TRUE(recorder.GetTexts().empty());
  EXPECT_TRUE(slot()->pGetCommPort()->bGetEventsEnabled());
}

// Answers slower than the slot's alarm time: the neighbour's polls give up
// before their answers come, which then land among this slave's replies.
TEST_F(SafeModeTest, LateAnswersOfAnotherSlaveAreNotTakenForReplies) {
  vStartPollingNeighbour();
  // Shortened only once the neighbour has been answered. With a limit of 300 ms and answers after
  // 500 ms, each of its polls gives up 200 ms too early.
  stack.pGetComPort()->vSetAlarmTime(300);
  ASSERT_TRUE(sim.bSet("delay", "500"));
  ASSERT_TRUE(sim.bControl("safe 1 2001E 9294CE4"));
  vStore(1, Time(2, 0), {"12943E8"});
  vOpen();
  // Where a late answer lands depends on timing, so the exchange is repeated to give it several
  // chances.
  for (int i = 0; i < 3; ++i) {
    recorder.vReset();
    vSimulateClick(form.GetButton, mbLeft, 5, 5);
    vExpectFinished({});
    EXPECT_EQ(form.Ext0->strGetSafeModeText(), "9294CE4");
  }
}

TEST_F(SafeModeTest, StoredStatesThatAreNoHexStartFromOff) {
  vStore(4, Time(0, 10), {"5Z94CE4"});
  vOpen();
  // The 5 alone would switch DO1 on. That it is off shows that one bad digit discards the whole
  // state.
  EXPECT_FALSE(form.Ext0->pGetPort("DO1")->u32GetValue());
  EXPECT_TRUE(recorder.GetTexts().empty());
}

TEST_F(SafeModeTest, RepliesTheSlaveCannotHoldChangeNothing) {
  struct TCase {
    const char* pszRecord;
    String strBox;
  };
  // In 405A0 the minutes are 5A0 hex, or 1440, one more than a day can hold.
  const TCase cases[] = {
      {"5005A 5294CE4 1FF", UNEXPECTED},           // no such mode
      {"405A0 5294CE4 1FF", UNEXPECTED},           // 24:00
      {"4005A 5294CE4FF 1FF", UNEXPECTED},         // longer than its modules
      {"4005A 5294CEX0294294 1FF", UNEXPECTED},    // no hex
      {"4005A 12 1FF", "Error during get! Received: None from slave!"},  // no CFS at all
  };
  // The replies carry 1FF, so an unchanged FFF at the end proves that the extensions are not taken
  // over before the rest has been checked.
  pSlave->vSetExtensions("FFF");
  vStore(1, Time(2, 0), {"12943E8"});
  // Opened once for all cases, so a change left behind by one reply would also show in the next.
  vOpen();
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.pszRecord);
    recorder.vReset();
    ASSERT_TRUE(sim.bControl(std::string("safe 1 ") + test.pszRecord));
    vSimulateClick(form.GetButton, mbLeft, 5, 5);
    vExpectFinished({test.strBox});
    EXPECT_EQ(form.u8GetSafeMode(), 1);
    EXPECT_EQ(form.SafeModeTimePanel->Caption(), "02:00:00");
    EXPECT_EQ(form.Ext0->strGetSafeModeText(), "12943E8");
    EXPECT_EQ(pSlave->strGetExtensions(), "FFF");
  }
}

TEST_F(SafeModeTest, AClosedPortIsReportedAndNothingIsWritten) {
  stack.pGetComPort()->vCloseConnection("ComPort1");
  // Closing finishes in the background, so the test waits until the connection reports it.
  ASSERT_TRUE(bPumpUntil([&] { return !slot()->bGetConnected(); }));
  vOpen();
  vSimulateClick(form.SetButton, mbLeft, 5, 5);
  vExpectFinished({"ComPort1 must be connect!"});
  // No neighbour polls in this test, so a single received line would have come from the Set.
  EXPECT_EQ(sim.strWaitLine("RX ", 200ms), "");
}

TEST_F(SafeModeTest, FramesFollowTheModeAndKeepTheirStates) {
  pSlave->vSetExtensions("1FF");
  vStore(4, Time(0, 10), {"5294CE4", "33E87D0"});
  vOpen();
  // Takes what is expected of the base and the first extension; the other two places are empty in
  // 1FF and stay disabled. The outputs of a disabled frame must also count as unconfirmed.
  const auto expectFrames = [&](bool bBase, bool bFirst) {
    const bool enabled[4] = {bBase, bFirst, false, false};
    for (std::uint32_t n = 0; n < 4; ++n) {
      TSlaveFrame* pFrame = std::array<TSlaveFrame*, 4>{form.Ext0, form.Ext1, form.Ext2, form.Ext3}[n];
      EXPECT_EQ(pFrame->Enabled(), enabled[n]) << n;
      EXPECT_EQ(pFrame->pGetPort("DO1")->bGetConfirmed(), enabled[n]) << n;
    }
    EXPECT_EQ(form.Ext1Label->Enabled(), bFirst);
  };
  expectFrames(true, true);
  EXPECT_EQ(form.Ext0->strGetSafeModeText(), "5294CE4");
  EXPECT_EQ(form.Ext1->strGetSafeModeText(), "33E87D0");

  form.SafeModeSelect->SetItemIndex(0);
  // Choosing an item from code does not raise the change event, so the handler is called by hand.
  form.SafeModeSelectChange(form.SafeModeSelect);
  expectFrames(false, false);
  form.SafeModeSelect->SetItemIndex(4);
  form.SafeModeSelectChange(form.SafeModeSelect);
  expectFrames(true, true);
  // Switching to another mode and back only disables the frame; its state is still there.
  EXPECT_EQ(form.Ext1->strGetSafeModeText(), "33E87D0");

  // An output click toggles its state; closing stores, nothing sent.
  vSimulateClick(form.Ext0->DigitalOutputPortFrames[1]->Led, mbLeft, 5, 5);
  // The second output has the weight 2 in the first digit, so 5, binary 0101, becomes 7, binary
  // 0111.
  EXPECT_EQ(form.Ext0->strGetSafeModeText(), "7294CE4");
  form.SafeModeSelect->SetItemIndex(3);
  form.SafeModeSelectChange(form.SafeModeSelect);
  vClose();
  EXPECT_EQ(pSlave->u8GetSafeModeType(), 3);
  EXPECT_EQ(pSlave->GetSafeModeTime().strGetTime(), "00:10:00");
  // The states are stored even though the mode chosen last is no longer 4.
  EXPECT_EQ(pSlave->Ext0->strGetSafeModeSettings(), "7294CE4");
  EXPECT_EQ(pSlave->Ext1->strGetSafeModeSettings(), "33E87D0");
  EXPECT_EQ(sim.strWaitLine("RX ", 200ms), "");
  // Only the extensions the slave has show their ports.
  EXPECT_TRUE(form.Ext1->Visible());
  EXPECT_FALSE(form.Ext2->Visible());
  pSlave->vSetExtensions("FFF");
  vOpen();
  EXPECT_TRUE(form.Ext0->Visible());
  EXPECT_FALSE(form.Ext1->Visible());
}

TEST_F(SafeModeTest, AnotherOpeningStartsWithoutTheLastProgress) {
  vOpen();
  vSimulateClick(form.SetButton, mbLeft, 5, 5);
  vExpectFinished({SUCCESS});
  vClose();
  vOpen();
  EXPECT_EQ(form.ValueBar->strGetText(), "");
  EXPECT_EQ(form.ValueBar->i32GetValue(), 0);
}

TEST_F(SafeModeTest, CounterBasesShowNoCounterOutputs) {
  for (std::uint8_t u8Type : {4, 5}) {
    // Set before each opening, because the window takes the module's type over when it loads the
    // slave.
    pSlave->Ext0->vSetDeviceType(u8Type);
    vOpen();
    EXPECT_FALSE(form.Ext0->pGetPort("CO1")->bGetEnabled()) << int(u8Type);
    EXPECT_FALSE(form.Ext0->pGetPort("CO2")->bGetEnabled()) << int(u8Type);
    EXPECT_TRUE(form.Ext0->pGetPort("DO2")->bGetEnabled()) << int(u8Type);
    vClose();
  }
}

TEST_F(SafeModeTest, ATimeNotAboveTheUpdateTimeInTimeModeIsQuestioned) {
  const String strWarning =
      "Warning! Safe Mode Time is less than Auto Update Time! Safe Mode Reset will occur if Safe Mode Time is "
      "less than Auto Update Time.\r\n\r\nDo you want to set new Safe Mode Time now?";
  // Mode 2 is the timed update, and its five minutes are the limit the safe mode time is compared
  // with.
  pSlave->vSetUpdateTime(Time(0, 5));
  pSlave->vSetUpdateMode(2);
  vStore(0, Time(1, 0), {"0000000"});
  vOpen();
  int iRuns = 0;
  // The iRun-th time dialog chooses 00:MM.
  auto choose = [&](int iRun, int iMinutes) {
    // The run number and the minutes are captured by copy, because both lambdas live on after
    // choose() has returned and its parameters are gone.
    return std::make_unique<TModalDriver>(
        [&, iRun] {
          const TSelectTimeDialogForm* pWindow = form.SelectTimeDialog->pGetWindow();
          // Not yet set: a window already answered may still be up.
          return iRuns == iRun && pWindow != nullptr && !pWindow->bGetResult();
        },
        [&, iMinutes] {
          TSelectTimeDialogForm* pWindow = form.SelectTimeDialog->pGetWindow();
          pWindow->HourArrows->SetPosition(0);
          pWindow->MinArrows->SetPosition(iMinutes);
          // Counted before the answer is given: this driver then no longer matches, and the one
          // for the next run does.
          ++iRuns;
          pWindow->SetButtonClick(pWindow->SetButton);
        });
  };
  // Yes: the dialog again, where a later time is taken.
  recorder.vQueueAnswer(mrYes);
  // Both drivers must exist before the click, which returns only after the last dialog is
  // answered. Five minutes equals the update time and is already questioned; twenty is accepted
  // without another box.
  auto first = choose(0, 5);
  auto second = choose(1, 20);
  form.SafeModeTimePanelClick(form.SafeModeTimePanel);
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{strWarning});
  EXPECT_EQ(form.SafeModeTimePanel->Caption(), "00:20:00");
  // No: the update time itself, and a word that it was taken.
  recorder.vReset();
  recorder.vQueueAnswer(mrNo);
  // Run 2, as the counter goes on from the two dialogs before.
  auto third = choose(2, 5);
  form.SafeModeTimePanelClick(form.SafeModeTimePanel);
  EXPECT_EQ(recorder.GetTexts(), (std::vector<String>{strWarning, "Safe Mode Time set to 00:05:00."}));
  EXPECT_EQ(form.SafeModeTimePanel->Caption(), "00:05:00");
  EXPECT_EQ(form.GetSafeModeTime().strGetTime(), "00:05:00");
}

}  // namespace
