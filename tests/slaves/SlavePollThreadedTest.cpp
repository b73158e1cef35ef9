// The slave window's main road against the simulated modem: polls, answers
// into the panels, output writes, refusals and time-outs, lost-connection
// polling, and the window going while a request is outstanding.
#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <vector>

#include "comm/Commport.h"
#include "comm/Tcommstack.h"
#include "comm/Tcommstackpacket.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/QtHost.h"
#include "platform/Sliders.h"
#include "slaves/Frame_analoginputport.h"
#include "slaves/Frame_analogoutputport.h"
#include "slaves/Frame_digitalinputport.h"
#include "slaves/Frame_digitaloutputport.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/PinnedFont.h"
#include "tests/platform/EventPump.h"

using namespace std::chrono_literals;

namespace {

constexpr int COM_NUMBER = 1;

// Records the port IDs of every hand-over.
class TRecordingRouteList : public TRouteListInterface {
 public:
  void vRemoveRoutesOfPorts(TStrings*) override {}
  bool bGetForceSendRouteData() const override { return bForce; }
  void vForwardPorts(TVexonPortList* pPorts) override {
    std::vector<String> ids;
    for (std::uint32_t i = 0; i < pPorts->u32GetCount(); ++i) ids.push_back(pPorts->pGetPort(i)->strId);
    forwards.push_back(ids);
  }
  // While true, a read hands over every routed input, even those whose value has not changed.
  bool bForce = false;
  std::vector<std::vector<String>> forwards;
};

// Joins a window under test to the simulated modem through a real communication stack. The window
// starts with address 1, and each test picks the update mode, so polling starts only when the test
// asks for it. Members are destroyed in reverse order: mainForm goes before the routes, the
// settings and the stack that the window was given.
class SlavePollTest : public ::testing::Test {
 protected:
  explicit SlavePollTest(const std::vector<std::string>& args = {"--slave", "1"})
      : sim(COM_NUMBER, args), recorder(*TMessageBoxRecorder::pGetInstalled()) {
    vPinTestFont();
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1600, 900);
    // TdComPort counts from 0, so COM1 is value 0.
    slot()->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
    // A long answer time by default; tests that want time-outs shorten it through vSilenceModem().
    stack.pGetComPort()->vSetAlarmTime(ANSWER_ALARM_MS);
  }

  // The fatal checks stand here and not in the constructor because ASSERT_ macros return from a
  // void function; when one fails here, the test body is skipped.
  void SetUp() override {
    ASSERT_TRUE(sim.bStarted());
    stack.pGetComPort()->vOpenConnection("ComPort1");
    ASSERT_TRUE(slot()->bGetConnected());
    pSlave = new TMDIChild(&mainForm, 0, 0, 1);
    pSlave->vSetCommStack(&stack);
    pSlave->vSetComPort(stack.pGetComPort());
    pSlave->vSetRouteList(&routes);
    pSlave->vSetSettings(&settings);
    pSlave->vSetAddress(1);
    // u8Kind is the index into the tags: 0 received, 1 sent, 2 error. Tests compare whole lines,
    // tag included.
    pSlave->OnDataTrackerLine = [this](const String& strText, std::uint8_t u8Kind) {
      static const char* const kTags[] = {"RX: ", "TX: ", "ERR: "};
      lines.push_back(kTags[u8Kind] + strText);
    };
  }

  TComPortConnection* slot() const { return stack.pGetComPort()->pGetConnection("ComPort1"); }
  // Nobody answers from now on, and requests give up after a short alarm time.
  void vSilenceModem() {
    // A failed ASSERT in this helper leaves only the helper; the calling test runs on.
    ASSERT_TRUE(sim.bSet("drop-ack", "1"));
    stack.pGetComPort()->vSetAlarmTime(300);
  }
  // Nothing queued and nothing in flight, so nothing can end late. Queue
  // first: only this (the GUI) thread queues, so it stays empty meanwhile.
  bool bSlotDrained() const { return slot()->u32GetQueueCount() == 0 && slot()->bGetIdle(); }

  // The modem received this frame (frames before it are passed over). The
  // GUI thread keeps serving the slot meanwhile.
  bool bModemReceived(const std::string& strText) {
    // The modem reports its frames as hex, so the expected text is framed with STX (02) and ETX
    // (03) and converted the same way.
    const std::string expected = strHex("\x02" + strText + "\x03");
    return bPumpUntil([&] {
      // Reads every line waiting, then returns to the pump after 5 ms without one. Lines read here
      // are used up, so successive calls must name the frames in the order they were sent, and a
      // second call for the same text needs a second frame.
      for (std::string line = sim.strWaitLine("RX ", 5ms); !line.empty(); line = sim.strWaitLine("RX ", 5ms)) {
        if (line == expected) return true;
      }
      return false;
    });
  }
  // Counts exact matches since the start of the test. The list is not cleared between steps, so a
  // wait for a repeated line must ask for the total.
  std::size_t szLineCount(const String& strLine) const { return std::count(lines.begin(), lines.end(), strLine); }
  bool bWaitLine(const String& strLine, std::size_t szCount = 1) {
    return bPumpUntil([&] { return szLineCount(strLine) >= szCount; });
  }
  // The end of a request shows in both flags, sending and busy. Tests wait here before the next
  // click, because a click on an output is ignored while the window is busy.
  void vWaitIdle() {
    ASSERT_TRUE(bPumpUntil([&] { return pSlave->u8GetSending() == 0 && pSlave->u8GetBusy() == 0; }));
  }
  // The count is the number of failures that switches to lost-connection polling, the time its
  // interval in seconds. The settings are read again at once, so call this after SetUp has handed
  // them to the window.
  void vEnableLostConnection(const char* pszCount, const char* pszTime) {
    TXMLNode* pAlarm = settings.GetNode("ALARM", true);
    pAlarm->AddAttribute("LOST_CONNECTION_ENABLED", "1");
    pAlarm->AddAttribute("LOST_CONNECTION_COUNT", pszCount);
    pAlarm->AddAttribute("LOST_CONNECTION_TIME", pszTime);
    pSlave->vReadAlarmSettings();
  }
  // Ports are numbered from 1 in the tests and from 0 in the frame arrays.
  TTDigitalPortFrame* pDigitalOut(int n) const { return pSlave->Ext0->DigitalOutputPortFrames[n - 1]; }
  TTDigitalPortFrame* pDigitalIn(int n) const { return pSlave->Ext0->DigitalInputPortFrames[n - 1]; }
  String strAnalogIn(int n) const { return pSlave->Ext0->AnalogInputPortFrames[n - 1]->Edit->Text(); }
  static void vClick(TControl* pControl) { vSimulateClick(pControl, mbLeft, 5, 5); }

  TSimModem sim;
  TCommStack stack;
  TXMLFile settings;
  TRecordingRouteList routes;
  TForm mainForm{nullptr};
  TMessageBoxRecorder& recorder;
  TMDIChild* pSlave = nullptr;
  std::vector<String> lines;
};

TEST_F(SlavePollTest, AutoPollsAndAnswersReachThePanels) {
  // The input text is one hex digit for the digital inputs, then three for each analog input: 9,
  // 294, CE4.
  ASSERT_TRUE(sim.bControl("inputs 1 9294CE4"));
  pSlave->vSetUpdateMode(0);
  EXPECT_EQ(pSlave->UpdateTimer->Interval(), 250u);
  EXPECT_FALSE(pSlave->SendAnalogDataButton->Enabled());
  EXPECT_TRUE(bModemReceived("010003GETDF05"));
  // The answer turns the addresses round (00 01), then carries port types FFF, length 0A (SET plus
  // seven digits, ten characters), the data and the CRC.
  ASSERT_TRUE(bWaitLine("RX: SET from 01 (0001FFF0ASET9294CE42B54)"));
  // 9 is binary 1001, lowest bit first: inputs 1 and 4 are on. The digit has only four bits, so 5
  // and 6 must stay off.
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(pDigitalIn(n)->Led->bGetLedState(), n == 1 || n == 4) << n;
  // Analog values run from 660 (hex 294), shown as 0, to 3300 (hex CE4), shown as 100.
  EXPECT_EQ(strAnalogIn(1), "0");
  EXPECT_EQ(strAnalogIn(2), "100");
  EXPECT_EQ(pSlave->OperationLed->strGetLedText(), "Operation");
  EXPECT_EQ(pSlave->u8GetErrorState(), 0);

  // 7BC is 1980, halfway between 660 and 3300, so 50. 293 is 659, one below the bottom of the
  // range, and shows as Low instead of a number.
  ASSERT_TRUE(sim.bControl("inputs 1 07BC293"));
  ASSERT_TRUE(bPumpUntil([&] { return strAnalogIn(1) == "50"; }));
  EXPECT_EQ(strAnalogIn(2), "Low");
  EXPECT_FALSE(pDigitalIn(1)->Led->bGetLedState());
  // Polling goes on: more reads keep coming.
  EXPECT_TRUE(bModemReceived("010003GETDF05"));
  EXPECT_TRUE(recorder.GetTexts().empty());
}

TEST_F(SlavePollTest, ChangedRoutedInputsAreHandedToTheRoutes) {
  ASSERT_TRUE(sim.bControl("inputs 1 9294CE4"));
  TVexonPort* pDi1 = pDigitalIn(1)->pGetPort();
  pDi1->strId = "AAAA0001";
  pDigitalIn(2)->pGetPort()->strId = "AAAA0002";
  pSlave->Ext0->bSetPortRouted("AAAA0002", true, "route");
  // DI1 changes and is not routed: nothing goes to the routes.
  pSlave->vSetUpdateMode(1);
  vClick(pSlave->ManualUpdateButton);
  ASSERT_TRUE(bWaitLine("RX: SET from 01 (0001FFF0ASET9294CE42B54)"));
  // The received line alone does not prove that the answer has been dealt with to the end, so the
  // check that nothing was forwarded waits for idle.
  vWaitIdle();
  EXPECT_TRUE(routes.forwards.empty());
  // DI2 (routed) changes: every changed input goes.
  ASSERT_TRUE(sim.bControl("inputs 1 A294CE4"));
  vClick(pSlave->ManualUpdateButton);
  ASSERT_TRUE(bPumpUntil([&] { return !routes.forwards.empty(); }));
  ASSERT_EQ(routes.forwards.size(), 1u);
  // Only membership is checked, since input 1 changed too and may stand in the same list.
  EXPECT_NE(std::find(routes.forwards[0].begin(), routes.forwards[0].end(), "AAAA0002"), routes.forwards[0].end());
  vWaitIdle();
  // Forced: every routed input, changed or not.
  routes.bForce = true;
  vClick(pSlave->ManualUpdateButton);
  ASSERT_TRUE(bPumpUntil([&] { return routes.forwards.size() == 2; }));
  // The modem still answers A294CE4, so nothing has changed and the list holds exactly the one
  // routed input.
  EXPECT_EQ(routes.forwards[1], std::vector<String>{"AAAA0002"});
}

TEST_F(SlavePollTest, ManualWritesAndTheirAcknowledgements) {
  pSlave->vSetUpdateMode(1);
  EXPECT_FALSE(pSlave->UpdateTimer->Enabled());
  EXPECT_TRUE(pSlave->SendAnalogDataButton->Enabled());
  // 3300 is hex CE4, the second analog value in the frame below; the first stays at 294, which is
  // 660.
  pSlave->Ext0->AnalogOutputPortFrames[1]->TrackBar->SetPosition(3300);
  vClick(pSlave->SendAnalogDataButton);
  EXPECT_TRUE(bModemReceived("0100FFF0ASET0294CE41C9A"));
  vWaitIdle();
  EXPECT_EQ(pSlave->u8GetErrorState(), 0);

  TTDigitalPortFrame* pDo2 = pDigitalOut(2);
  vClick(pDo2->Led);
  EXPECT_FALSE(pDo2->Led->Enabled());  // yellow until acknowledged
  EXPECT_EQ(pSlave->OperationLed->strGetLedText(), "Waiting Delivery");
  // The digital digit is now 2 (binary 0010) for output 2, with the analog values repeated: a
  // write carries the state of all outputs, not just the one clicked.
  EXPECT_TRUE(bModemReceived("0100FFF0ASET2294CE42B21"));
  ASSERT_TRUE(bPumpUntil([&] { return pDo2->Led->Enabled(); }));
  EXPECT_TRUE(pDo2->Led->bGetLedState());
  EXPECT_EQ(pDo2->Led->tdGetONColor(), clLime);
  EXPECT_FALSE(pSlave->OperationLed->bGetLedState());
  vWaitIdle();

  // From here on the modem answers writes with a NACK.
  ASSERT_TRUE(sim.bSet("refuse", "1"));
  TTDigitalPortFrame* pDo4 = pDigitalOut(4);
  vClick(pDo4->Led);
  // A is binary 1010: output 2, already acknowledged, plus the requested output 4. After the
  // refusal only output 4 falls back.
  EXPECT_TRUE(bModemReceived("0100FFF0ASETA294CE49203"));
  ASSERT_TRUE(bWaitLine("ERR: Error: NACK response from Slave 1!"));
  EXPECT_FALSE(pDo4->Led->bGetLedState());
  EXPECT_TRUE(pDo4->Led->Enabled());
  EXPECT_TRUE(pDo2->Led->bGetLedState());
  EXPECT_TRUE(pSlave->OperationLed->bGetLedState());
  EXPECT_EQ(pSlave->OperationLed->tdGetONColor(), clRed);
  // Error states seen in these tests: 0 none, 1 no answer, 2 refused, 3 an answer that does not
  // decode.
  EXPECT_EQ(pSlave->u8GetErrorState(), 2);
  EXPECT_TRUE(recorder.GetTexts().empty());
}

// The first case meets three reasons at once (routed, automated, AUTO) and must name only the
// first. Each later case drops the reason just tested, so the next one shows.
TEST_F(SlavePollTest, TheGuardRefusesInOrderThenIgnoresSilently) {
  TVexonPort* pPort = pDigitalOut(1)->pGetPort();
  struct TCase {
    bool bRouted;
    bool bAutomated;
    std::uint8_t u8Mode;
    std::uint32_t u32Seconds;
    const char* pszBox;
  } const cases[] = {
      {true, true, 0, 0, "Routed ports cannot be changed!"},
      {false, true, 0, 0, "Automated ports cannot be changed!"},
      {false, false, 0, 0, "Output ports cannot be changed when slave update mode is set to AUTO!"},
      {false, false, 2, 2, "Output ports cannot be changed when slave update mode time is less than 3 seconds!"},
  };
  for (const TCase& c : cases) {
    pPort->vSetRouted(c.bRouted);
    pPort->vSetAutomated(c.bAutomated);
    TTimeOfDay time;
    time.vSetFromSeconds(c.u32Seconds);
    pSlave->vSetUpdateTime(time);
    pSlave->vSetUpdateMode(c.u8Mode);
    // Stops the timer that modes 0 and 2 start, so that no poll makes the window busy before the
    // click.
    pSlave->UpdateTimer->SetEnabled(false);
    recorder.vReset();
    pSlave->vOnOutputPortClick(pSlave->Ext0, pPort);
    EXPECT_EQ(recorder.GetTexts(), std::vector<String>{c.pszBox}) << c.pszBox;
    EXPECT_EQ(pSlave->u8GetSending(), 0);
  }
  // Busy: ignored without a word.
  pPort->vSetRouted(false);
  pPort->vSetAutomated(false);
  pSlave->vSetUpdateMode(1);
  // Manual mode with an unrouted, unautomated port passes every refusal above, so only the busy
  // flag can stop this click.
  pSlave->vSetBusy(1);
  recorder.vReset();
  pSlave->vOnOutputPortClick(pSlave->Ext0, pPort);
  EXPECT_TRUE(recorder.GetTexts().empty());
  EXPECT_EQ(pPort->u32GetPortValue(), 0u);
  EXPECT_EQ(pSlave->u8GetSending(), 0);
}

TEST_F(SlavePollTest, FailuresCountTowardsLostConnectionAndPollingGoesOn) {
  vEnableLostConnection("3", "1");
  vSilenceModem();
  pSlave->vSetUpdateMode(0);
  const String strFailed = "ERR: Error: Slave 1 failed response!";
  // Tests for exactly two failures, because the third already changes the interval. Idle is
  // awaited as well, so the second request has ended when the state is read.
  ASSERT_TRUE(bPumpUntil([&] { return szLineCount(strFailed) == 2 && pSlave->u8GetBusy() == 0; }));
  EXPECT_EQ(pSlave->UpdateTimer->Interval(), 250u);
  EXPECT_EQ(pSlave->u8GetErrorState(), 1);
  EXPECT_TRUE(pSlave->OperationLed->bGetLedState());
  // The third failure reaches the count of 3: polling does not stop but slows from 250 ms to the
  // configured 1 second.
  ASSERT_TRUE(bPumpUntil([&] { return szLineCount(strFailed) == 3 && pSlave->u8GetBusy() == 0; }));
  EXPECT_EQ(pSlave->u8GetLostConnectionMode(), 1);
  EXPECT_EQ(pSlave->UpdateTimer->Interval(), 1000u);
  EXPECT_TRUE(pSlave->UpdateTimer->Enabled());

  ASSERT_TRUE(sim.bSet("drop-ack", "0"));
  // The long answer time comes back together with the acknowledgements, so that a slow answer is
  // not taken for another failure. One good answer then restores the 250 ms interval.
  stack.pGetComPort()->vSetAlarmTime(ANSWER_ALARM_MS);
  ASSERT_TRUE(bPumpUntil([&] { return pSlave->u8GetErrorState() == 0 && pSlave->u8GetBusy() == 0; }));
  EXPECT_EQ(pSlave->u8GetLostConnectionMode(), 0);
  EXPECT_EQ(pSlave->UpdateTimer->Interval(), 250u);
}

TEST_F(SlavePollTest, AVersionTimeOutIsReportedAndNotCounted) {
  // With a count of 1, a single counted failure would switch the mode, so mode 0 after the version
  // request proves that it was not counted.
  vEnableLostConnection("1", "0");
  TTimeOfDay time;
  // An hour between timed polls keeps the timer from adding a request of its own before the manual
  // read.
  time.vSetFromSeconds(3600);
  pSlave->vSetUpdateTime(time);
  pSlave->vSetUpdateMode(2);
  vSilenceModem();
  pSlave->vSendRequest(TMDIChild::REQUEST_VERSION);
  ASSERT_TRUE(bPumpUntil([&] { return pSlave->u8GetBusy() == 0; }));
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"Slave doesn't support this feature!"});
  EXPECT_EQ(pSlave->u8GetLostConnectionMode(), 0);
  // A read that times out counts; a lost-connection time of 0 still polls.
  vClick(pSlave->ManualUpdateButton);
  ASSERT_TRUE(bWaitLine("ERR: Error: Slave 1 failed response!", 2));
  ASSERT_TRUE(bPumpUntil([&] { return pSlave->u8GetBusy() == 0; }));
  EXPECT_EQ(pSlave->u8GetLostConnectionMode(), 1);
  // The configured time of 0 is raised to 1 second.
  EXPECT_EQ(pSlave->UpdateTimer->Interval(), 1000u);
}

// Counts the times a widget became enabled.
class TEnablings : public QObject {
 public:
  explicit TEnablings(TControl* pControl) { pWidgetOf<QWidget>(pControl)->installEventFilter(this); }
  int iCount = 0;

 protected:
  // Qt sends EnabledChange for both directions, so the new state is checked as well. Returning
  // false lets the widget handle the event as usual.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pEvent->type() == QEvent::EnabledChange && static_cast<QWidget*>(pWatched)->isEnabled()) ++iCount;
    return false;
  }
};

TEST_F(SlavePollTest, AutoPollsNeverEnableTheButtons) {
  // Each poll answered or failed: a button enabled for a moment is heard
  // by a reader, and after a failure stayed enabled until the next poll.
  for (const bool bAnswered : {true, false}) {
    // The last poll of the answered pass must end before the modem falls silent, or its time-out
    // would mix with the second pass.
    vWaitIdle();
    if (!bAnswered) vSilenceModem();
    const String strEnd = bAnswered ? "RX: SET from 01" : "ERR: Error: Slave 1 failed response!";
    const auto szEnds = [&] {
      return std::count_if(lines.begin(), lines.end(), [&](const String& strLine) { return strLine.starts_with(strEnd); });
    };
    // Lines from earlier passes remain in the list, so only the growth from here counts.
    const auto szBefore = szEnds();
    pSlave->vSetUpdateMode(0);
    // The watchers are set after the mode change, so they hear only what the polls do.
    TEnablings sendEnabled(pSlave->SendAnalogDataButton);
    TEnablings manualEnabled(pSlave->ManualUpdateButton);
    // Two ended polls take in the gap between them, where a button might be enabled for a moment.
    ASSERT_TRUE(bPumpUntil([&] { return szEnds() >= szBefore + 2; }));
    ASSERT_TRUE(bPumpUntil([&] { return pSlave->u8GetBusy() == 0; }));
    EXPECT_EQ(sendEnabled.iCount, 0) << bAnswered;
    EXPECT_EQ(manualEnabled.iCount, 0) << bAnswered;
    EXPECT_FALSE(pSlave->SendAnalogDataButton->Enabled()) << bAnswered;
    // Manual mode enables the buttons again, which is why it comes after the counts have been
    // checked.
    pSlave->vSetUpdateMode(1);
  }
}

TEST_F(SlavePollTest, UpdateModesSetTheTimerAndTheButtons) {
  struct TCase {
    std::uint8_t u8Mode;
    std::uint32_t u32Seconds;
    bool bTimer;
    std::uint32_t u32Interval;
    bool bButtons;
  } const cases[] = {
      {1, 4, false, 4000, true}, {2, 2, true, 2000, false}, {2, 5, true, 5000, true},
      {2, 0, true, 1000, false},  // never 0, which would stop polling for good
      {0, 5, true, 250, false},
  };
  const char* const kModeNames[] = {"Auto", "Manual", "Time"};
  for (const TCase& c : cases) {
    TTimeOfDay time;
    time.vSetFromSeconds(c.u32Seconds);
    pSlave->vSetUpdateTime(time);
    pSlave->vSetUpdateMode(c.u8Mode);
    const String strCase = IntToStr(c.u8Mode) + "/" + IntToStr(c.u32Seconds);
    EXPECT_EQ(pSlave->UpdateTimer->Enabled(), c.bTimer) << strCase;
    EXPECT_EQ(pSlave->UpdateTimer->Interval(), c.u32Interval) << strCase;
    EXPECT_EQ(pSlave->SendAnalogDataButton->Enabled(), c.bButtons) << strCase;
    EXPECT_EQ(pSlave->StatusBar->Panels()->Items(0)->Text(), kModeNames[c.u8Mode]) << strCase;
    // A timer left running could start a poll in the middle of the next case.
    pSlave->UpdateTimer->SetEnabled(false);
  }
}

TEST_F(SlavePollTest, TheMasterAddressGoesIntoTheRequest) {
  pSlave->vSetMasterAddress(5);
  pSlave->vSetUpdateMode(1);
  vClick(pSlave->ManualUpdateButton);
  // The second pair of digits is the master address, 05 instead of 00, and the CRC changes with it
  // from DF05 to CB82.
  EXPECT_TRUE(bModemReceived("010503GETCB82"));
}

TEST_F(SlavePollTest, AnAnswerThatDoesNotDecodeEndsAsAnError) {
  // XX are not hex digits, so the first analog value, 2XX, cannot be converted.
  ASSERT_TRUE(sim.bControl("inputs 1 92XXCE4"));
  pSlave->vSetUpdateMode(1);
  vClick(pSlave->ManualUpdateButton);
  ASSERT_TRUE(bPumpUntil([&] { return pSlave->u8GetBusy() == 0 && pSlave->u8GetErrorState() != 0; }));
  EXPECT_EQ(pSlave->u8GetErrorState(), 3);
  EXPECT_TRUE(pSlave->ManualUpdateButton->Enabled());
  // The next good answer is taken as usual.
  ASSERT_TRUE(sim.bControl("inputs 1 9294CE4"));
  vClick(pSlave->ManualUpdateButton);
  ASSERT_TRUE(bPumpUntil([&] { return pSlave->u8GetErrorState() == 0; }));
  EXPECT_TRUE(pDigitalIn(1)->Led->bGetLedState());
}

TEST_F(SlavePollTest, AClosedSlotSendsNothingAndKeepsNoPacket) {
  stack.pGetComPort()->vCloseConnection("ComPort1");
  // The slot closes some time after the call, so wait until it reports that it is no longer
  // connected.
  ASSERT_TRUE(bPumpUntil([&] { return !slot()->bGetConnected(); }));
  pSlave->vSetComPort(nullptr);
  pSlave->vSetUpdateMode(0);
  // Calls the timer's handler directly. The failed poll shows one box, puts the window back to
  // manual mode, so the box does not return with every tick, and leaves no packet in the stack.
  pSlave->UpdateTimerTimer(nullptr);
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"ComPort1 is not connected!"});
  EXPECT_EQ(stack.u32GetPacketCount(), 0u);
  EXPECT_EQ(pSlave->u8GetUpdateMode(), 1);
  EXPECT_EQ(pSlave->u8GetBusy(), 0);
}

TEST_F(SlavePollTest, AWindowClosedWithARequestOutstandingIsNotCalledBack) {
  // Only the acknowledgement is dropped here. The long answer time stays, so the request is still
  // outstanding when the window closes; vSilenceModem() would end it after 300 ms.
  ASSERT_TRUE(sim.bSet("drop-ack", "1"));
  pSlave->vSetUpdateMode(1);
  vClick(pSlave->ManualUpdateButton);
  // The request's own callback tells when it has ended; none runs before
  // this thread serves its events again.
  ASSERT_EQ(stack.u32GetPacketCount(), 1u);
  TCommStackPacket* pRead = stack.pGetPacket(0);
  bool bEnded = false;
  // Wraps the callback already set: the old one is captured before the assignment replaces it and
  // still runs first, so the flag goes up only after it has returned.
  pRead->OnAnswer = [&bEnded, previous = pRead->OnAnswer](TCommStackPacket* p) {
    previous(p);
    bEnded = true;
  };
  EXPECT_TRUE(bModemReceived("010003GETDF05"));
  pSlave->vSetClosedByMainWindow(1);
  pSlave->Close();
  // Close() does not remove the window at once; it has gone only when the main form counts no
  // children.
  ASSERT_TRUE(bPumpUntil([&] { return mainForm.MDIChildCount() == 0; }));
  // The request ends (timed out by the slot's close) after the window has gone.
  EXPECT_FALSE(bEnded);
  stack.pGetComPort()->vCloseConnection("ComPort1");
  ASSERT_TRUE(bPumpUntil([&] { return bEnded; }));
  EXPECT_EQ(pRead->u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
  // A call into the closed window would have left a failure line here.
  EXPECT_TRUE(lines.empty());
}

TEST_F(SlavePollTest, AnswerPortTypesSetUpTheExtensionsBeforeTheValues) {
  // Fourteen digits for two modules: 9294CE4 for the first and 07BC293 for the second, followed by
  // the port types 1FF that announce the extension.
  ASSERT_TRUE(sim.bControl("inputs 1 9294CE407BC293 1FF"));
  pSlave->vSetUpdateMode(1);
  vClick(pSlave->ManualUpdateButton);
  ASSERT_TRUE(bPumpUntil([&] { return pSlave->Ext1->Visible(); }));
  EXPECT_EQ(pSlave->strGetPortTypeText(), "1FF");
  // 7BC shows as 50 in the extension's first analog input, while the first module keeps its own
  // value of 100.
  ASSERT_TRUE(bPumpUntil([&] { return pSlave->Ext1->AnalogInputPortFrames[0]->Edit->Text() == "50"; }));
  EXPECT_EQ(strAnalogIn(2), "100");
  vWaitIdle();
  // A write carries both modules now.
  vClick(pSlave->SendAnalogDataButton);
  vWaitIdle();
  EXPECT_EQ(pSlave->u8GetErrorState(), 0);
}

class CounterSlavePollTest : public SlavePollTest {
 protected:
  // Starts the simulated slave 1 with type 5, matching the device type that the test sets on the
  // window.
  CounterSlavePollTest() : SlavePollTest({"--slave", "1:5"}) {}
};

TEST_F(CounterSlavePollTest, ReadsResetAfterTheAnswerAndAnOverlappingWriteCompletes) {
  pSlave->Ext0->vSetDeviceType(5);
  pSlave->vSetUpdateMode(1);
  vClick(pSlave->ManualUpdateButton);
  // A route or an action writes while the read is out.
  pSlave->vSendRequest(TMDIChild::REQUEST_WRITE);
  // For this device type the read is sent as GMD instead of GET. Frames passed over are used up,
  // so the two checks also prove the order: the reset RST follows the read.
  EXPECT_TRUE(bModemReceived("010003GMD" + strCountCRC16("010003GMD")));
  EXPECT_TRUE(bModemReceived("010003RSTA26C"));
  // Each write ends on its own acknowledgement, not held by the reset (which
  // would leave it to time out).
  ASSERT_TRUE(bPumpUntil([&] {
    // All four must hold together: between the read, the write and the reset one flag may already
    // be clear while another frame is still queued or in flight.
    return pSlave->u8GetSending() == 0 && pSlave->u8GetBusy() == 0 && pSlave->u8GetOperationActive() == 0 &&
           bSlotDrained();
  }));
  EXPECT_EQ(pSlave->u8GetSending(), 0);
  // A write held back until it timed out would leave error state 1.
  EXPECT_EQ(pSlave->u8GetErrorState(), 0);
}

}  // namespace
