// The COM-port slots end to end: packets queued on "ComPort1" go over a
// pseudo-terminal to the simulated master radio modem and its slaves, and
// their outcome comes back to the packet's callbacks on the GUI thread.
#include "comm/Tcomport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "comm/Commport.h"
#include "comm/Tcommstackpacket.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"

namespace {

using namespace std::chrono_literals;

constexpr int COM_NUMBER = 21;  // this binary's port; other binaries use others
// The slot's alarm time where a request must time out: short, so the test is.
constexpr std::uint32_t ALARM_MS = 150;
// Where one attempt times out and the next is answered: both must fit.
constexpr std::uint32_t RESEND_ALARM_MS = 5000;

// The checksum covers the text before it, without the 0x02 and 0x03 that frame it on the line.
String strWithCrc(const String& strText) { return strText + strCountCRC16(strText); }

// Requests from master 00, as the slave windows build them.
const String GET_5 = strWithCrc("050003GET");
// The first two digits address the receiver and the next two name the sender: requests to slave 05
// start with 0500, its answers with 0005.
const String SET_5 = strWithCrc("0500FFF0ASET0000001");
const String CFG_5 = strWithCrc("050003CFG");
const String VER_5 = strWithCrc("050003VER");
const String GET_9 = strWithCrc("090003GET");  // nobody answers for 09
// Slave 05's answers to master 00.
const String ACK_5 = "00056";
// Acknowledge and refusal carry no checksum, unlike the data answers.
const String REFUSAL_5 = "0005F";
const String DATA_5 = strWithCrc("0005FFF0ASET0000000");

// One request and what became of it.
struct TRequest {
  // The key is what vRemovePacket finds a packet by, so tests with two requests alive at once give
  // them different keys.
  explicit TRequest(const String& strData, bool bExpectsData, const String& strKey = "K001") {
    packet.strKey = strKey;
    packet.strDestination = "ComPort1";
    packet.strData = strData;
    // With true, an acknowledge alone does not finish the request and the slot goes on waiting for
    // data; with false, the acknowledge is the final answer.
    packet.vSetExpectsData(bExpectsData);
    // The thread that builds the request stands for the GUI thread, and both callbacks compare
    // themselves with it.
    const auto gui = std::this_thread::get_id();
    // The callbacks capture this, so a request must stay at its address while the slot may still
    // call them.
    packet.OnSent = [this, gui](TCommStackPacket*) {
      ++iSent;
      // Or-ing keeps a single call from a wrong thread on record, even when later calls come from
      // the right one.
      bOffGui |= std::this_thread::get_id() != gui;
    };
    packet.OnAnswer = [this, gui](TCommStackPacket*) {
      ++iAnswers;
      bOffGui |= std::this_thread::get_id() != gui;
    };
  }
  // The slot is given a pointer to this packet, so the request must live until the slot is idle
  // again or the packet has been removed.
  TCommStackPacket packet;
  // Counts attempts, not requests: a packet that is resent twice ends with 3.
  int iSent = 0;
  int iAnswers = 0;
  bool bOffGui = false;
};

// Joins one slot to a simulated modem on the same COM number. The alarm time is generous by
// default, and tests that expect a time-out shorten it themselves.
class ComPortTest : public ::testing::Test {
 protected:
  explicit ComPortTest(std::vector<std::string> args = {"--slave", "5"}) : m_Modem(COM_NUMBER, args) {
    m_ComPort.vAddConnection("ComPort1");
    m_ComPort.vSetAlarmTime(ANSWER_ALARM_MS);
    // The port enumeration counts from zero, so COM21 is the value 20.
    pConnection()->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
  }
  // The port is opened here and not in the constructor because the ASSERT macros cannot be used in
  // a constructor.
  void SetUp() override {
    ASSERT_TRUE(m_Modem.bStarted());
    m_ComPort.vOpenConnection("ComPort1");
    ASSERT_TRUE(pConnection()->bGetConnected());
  }

  TComPortConnection* pConnection() const { return m_ComPort.pGetConnection("ComPort1"); }

  // Queues the request and serves the GUI thread until it is answered.
  void vRun(TRequest& request) {
    // The callbacks need this thread to be served, so blocking here instead of pumping would keep
    // the answer from being seen.
    m_ComPort.vQueuePacket(&request.packet);
    ASSERT_TRUE(bPumpUntil([&] { return request.iAnswers > 0; }));
    // The slot lets go of a packet after its last word on it.
    ASSERT_TRUE(bPumpUntil([&] { return pConnection()->bGetIdle(); }));
    // Checked once the slot is idle, so that a second answer to the same packet would be counted
    // too.
    EXPECT_EQ(request.iAnswers, 1);
    EXPECT_FALSE(request.bOffGui);
    EXPECT_EQ(request.packet.u8GetState(), TCommStackPacket::STATE_DONE);
  }

  // How many frames the modem received, each checked to be intact.
  int iFramesReceived(const String& strText, int iExpected) {
    // Takes the modem's "RX " log lines one at a time, in the order received. A missing or damaged
    // frame fails the comparison in the loop.
    int iCount = 0;
    for (int i = 0; i < iExpected; ++i) {
      EXPECT_EQ(m_Modem.strWaitLine("RX "), strHex("\x02" + strText + "\x03"));
      ++iCount;
    }
    return iCount;
  }

  // Members are destroyed in reverse order, so the slot is gone before the modem at the other end
  // of its line.
  TSimModem m_Modem;
  TComPort m_ComPort;
};

TEST_F(ComPortTest, ReadIsAcknowledgedThenAnsweredWithItsData) {
  TRequest request(GET_5, true);
  vRun(request);
  EXPECT_EQ(m_Modem.strWaitLine("RX "), strHex("\x02" + GET_5 + "\x03"));  // the exact bytes on the line
  EXPECT_EQ(request.packet.u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  // The acknowledge leaves just a flag on the packet; the stored answer is the data that came
  // after it.
  EXPECT_EQ(request.packet.strGetAnswer(), DATA_5);
  EXPECT_TRUE(request.packet.bGetAcknowledged());
  EXPECT_TRUE(request.packet.bGetSent());
  EXPECT_EQ(request.iSent, 1);
  EXPECT_EQ(pConnection()->strGetLastWritten(), "\x02" + GET_5 + "\x03");
}

TEST_F(ComPortTest, AHeldSlotSendsNothingUntilReleased) {
  TComPortConnection* pSlot = pConnection();
  pSlot->vSetHeld(true);
  // A held slot counts as idle as long as no packet is in flight.
  EXPECT_TRUE(pSlot->bGetIdle());
  TRequest request(GET_5, true);
  m_ComPort.vQueuePacket(&request.packet);
  // Long enough for a slot that ignored the hold to have sent the packet; the queue count then
  // shows that it is kept and not lost.
  vPumpFor(300ms);
  EXPECT_EQ(request.iSent, 0);
  EXPECT_EQ(pSlot->u32GetQueueCount(), 1u);
  pSlot->vSetHeld(false);
  ASSERT_TRUE(bPumpUntil([&] { return request.iAnswers > 0; }));
  EXPECT_EQ(request.packet.u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  EXPECT_TRUE(pSlot->bGetIdle());
}

TEST_F(ComPortTest, WritesAreAcknowledgedAndRefusalsReported) {
  TRequest write(SET_5, false, "K001");
  vRun(write);
  EXPECT_EQ(write.packet.u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  // No data is expected, so the acknowledge itself becomes the stored answer.
  EXPECT_EQ(write.packet.strGetAnswer(), ACK_5);

  // The switch stays set in the modem, which is why the accepted write comes first.
  ASSERT_TRUE(m_Modem.bSet("refuse", "5"));
  TRequest refused(GET_5, true, "K002");
  vRun(refused);
  EXPECT_EQ(refused.packet.u8GetStatus(), TCommStackPacket::STATUS_REFUSED);
  EXPECT_EQ(refused.packet.strGetAnswer(), REFUSAL_5);
}

TEST_F(ComPortTest, ReadsOfEveryKindCompleteWithTheirOwnData) {
  struct TCase {
    String strRequest;
    String strAnswerCommand;
  };
  const std::vector<TCase> cases = {{GET_5, "SET"}, {CFG_5, "CFS"}, {VER_5, "VRS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strAnswerCommand);
    TRequest request(c.strRequest, true);
    vRun(request);
    EXPECT_EQ(request.packet.u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
    // In "0005FFF0ASET0000000" the addresses take positions 0 to 3, the next five characters
    // positions 4 to 8, and the command starts at 9. A GET is thus answered by a SET, not by an
    // echo of the request.
    EXPECT_EQ(request.packet.strGetAnswer().substr(9, 3), c.strAnswerCommand);
  }
}

TEST_F(ComPortTest, SilenceTimesOutAfterEveryAttempt) {
  struct TCase {
    std::uint8_t u8ResendEnabled;
    std::uint32_t u32ResendCount;
    int iWrites;
  };
  m_ComPort.vSetAlarmTime(ALARM_MS);
  // With resending off, the count of 3 is ignored and one frame goes out. With it on, a count of 2
  // means two more after the first, so three writes.
  for (const TCase& c : {TCase{0, 3, 1}, TCase{1, 2, 3}}) {
    SCOPED_TRACE(c.iWrites);
    m_ComPort.vSetResendEnabled(c.u8ResendEnabled);
    m_ComPort.vSetResendCount(c.u32ResendCount);
    TRequest request(GET_9, true);
    const auto start = std::chrono::steady_clock::now();
    vRun(request);
    // Each attempt waits its full alarm time, so three attempts take at least 450 ms. There is no
    // upper bound, as a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ALARM_MS * c.iWrites));
    EXPECT_EQ(request.packet.u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
    EXPECT_EQ(request.iSent, c.iWrites);
    EXPECT_EQ(iFramesReceived(GET_9, c.iWrites), c.iWrites);
  }
}

TEST_F(ComPortTest, AlarmTimeZeroTimesOutAtOnce) {
  // Zero means no wait at all, not an endless one. The frame is still written, as the modem's log
  // shows below.
  m_ComPort.vSetAlarmTime(0);
  TRequest request(GET_5, true);
  vRun(request);
  EXPECT_EQ(request.packet.u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
  EXPECT_EQ(iFramesReceived(GET_5, 1), 1);
}

TEST_F(ComPortTest, HandlesEveryInjectedFault) {
  struct TCase {
    const char* pszSwitch;
    const char* pszValue;
    std::uint8_t u8Status;
  };
  const std::vector<TCase> cases = {
      {"delay", "40", TCommStackPacket::STATUS_DELIVERED},
      {"split", "1", TCommStackPacket::STATUS_DELIVERED},
      {"garbage", "1", TCommStackPacket::STATUS_DELIVERED},
      // A late answer of slave 07 (its acknowledge and data) arrives first
      // and must not complete the request to 05.
      {"late-other", "7", TCommStackPacket::STATUS_DELIVERED},
      // Data without the acknowledge first never completes a read.
      {"drop-ack", "1", TCommStackPacket::STATUS_TIMEOUT},
      {"bad-crc", "1", TCommStackPacket::STATUS_TIMEOUT},
      {"data-first", "1", TCommStackPacket::STATUS_TIMEOUT},
  };
  // Switches keep their value in the modem, so each round first turns all of them off and then
  // sets its own. For late-other the value is a slave number, and -1 turns it off.
  const std::vector<std::pair<const char*, const char*>> off = {
      {"delay", "0"}, {"split", "0"}, {"garbage", "0"}, {"late-other", "-1"},
      {"drop-ack", "0"}, {"bad-crc", "0"}, {"data-first", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSwitch);
    for (const auto& [name, value] : off) ASSERT_TRUE(m_Modem.bSet(name, value));
    ASSERT_TRUE(m_Modem.bSet(c.pszSwitch, c.pszValue));
    // A case that must time out waits the whole alarm time, so it gets the short one; a case that
    // must be answered gets room for a slow machine.
    m_ComPort.vSetAlarmTime(c.u8Status == TCommStackPacket::STATUS_TIMEOUT ? ALARM_MS : ANSWER_ALARM_MS);
    TRequest request(GET_5, true);
    vRun(request);
    EXPECT_EQ(request.packet.u8GetStatus(), c.u8Status);
    if (c.u8Status == TCommStackPacket::STATUS_DELIVERED) {
      EXPECT_EQ(request.packet.strGetAnswer(), DATA_5);
    }
  }
}

TEST_F(ComPortTest, AnAcknowledgeSurvivesIntoTheResend) {
  // The data comes before the acknowledge each time: the first attempt takes
  // the acknowledge only, the resend then takes the data.
  ASSERT_TRUE(m_Modem.bSet("data-first", "1"));
  m_ComPort.vSetResendEnabled(1);
  m_ComPort.vSetResendCount(1);
  // The resend starts when this wait has run out, so the test takes at least five seconds. Without
  // a resend the same fault ends in a time-out, as the data-first case above shows.
  m_ComPort.vSetAlarmTime(RESEND_ALARM_MS);
  TRequest request(GET_5, true);
  vRun(request);
  EXPECT_EQ(request.packet.u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  EXPECT_EQ(request.packet.strGetAnswer(), DATA_5);
  EXPECT_EQ(request.iSent, 2);
}

TEST_F(ComPortTest, ARemovedPacketIsNeverTouchedAgain) {
  // Held by pointer so that both can be freed while the slot is still running; a later access by
  // the slot would then touch freed memory.
  auto pInFlight = std::make_unique<TRequest>(GET_9, true, "K001");
  auto pQueued = std::make_unique<TRequest>(GET_5, true, "K002");
  int iInFlightAnswers = 0;
  // Counts in a local variable because the request's own counter is gone by the time it is
  // checked.
  pInFlight->packet.OnAnswer = [&](TCommStackPacket*) { ++iInFlightAnswers; };
  m_ComPort.vQueuePacket(&pInFlight->packet);
  m_ComPort.vQueuePacket(&pQueued->packet);
  // Once K001 has been sent it occupies the slot, so K002 is certain to be still in the queue.
  ASSERT_TRUE(bPumpUntil([&] { return pInFlight->iSent == 1; }));
  // The stack removes both and frees them at once.
  m_ComPort.vRemovePacket("K002");
  // The packet in flight goes last: removing it frees the slot, which could otherwise pick up K002
  // before that is removed.
  m_ComPort.vRemovePacket("K001");
  pInFlight.reset();
  pQueued.reset();
  EXPECT_EQ(pConnection()->u32GetQueueCount(), 0u);

  // The slot is free again at once, not after the in-flight packet's wait.
  TRequest next(GET_5, true, "K003");
  vRun(next);
  EXPECT_EQ(next.packet.u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  EXPECT_EQ(iInFlightAnswers, 0);
  EXPECT_EQ(iFramesReceived(GET_9, 1), 1);
  EXPECT_EQ(iFramesReceived(GET_5, 1), 1);  // K002 was never written, K003 was
}

TEST_F(ComPortTest, ACloseRequestEndsTheWaitAndIsNotLost) {
  std::vector<String> events;
  m_ComPort.OnConnectionClosed = [&](TComPortConnection* p) { events.push_back("closed " + p->strGetName()); };
  TRequest request(GET_9, true);
  m_ComPort.vQueuePacket(&request.packet);
  ASSERT_TRUE(bPumpUntil([&] { return request.iSent == 1; }));
  m_ComPort.vCloseConnection("ComPort1");
  // The close is carried out after the call returns, so both the end of the packet and the closed
  // state have to be waited for.
  ASSERT_TRUE(bPumpUntil([&] { return request.iAnswers == 1 && !pConnection()->bGetConnected(); }));
  // A packet cut off by a close reports the same status as one that got no answer.
  EXPECT_EQ(request.packet.u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
  EXPECT_TRUE(bPumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<String>{"closed ComPort1"});
}

TEST_F(ComPortTest, PortEventsReachTheLayersHandlers) {
  std::vector<String> events;
  m_ComPort.OnConnectionOpened = [&](TComPortConnection*) { events.push_back("opened"); };
  m_ComPort.OnConnectionClosed = [&](TComPortConnection*) { events.push_back("closed"); };
  m_ComPort.OnDataWritten = [&](TComPortConnection* p) { events.push_back("written " + p->strGetLastWritten()); };
  m_ComPort.vCloseAll();
  // Waiting for the event as well as the state puts "closed" in the list before the port is opened
  // again.
  ASSERT_TRUE(bPumpUntil([&] { return !pConnection()->bGetConnected() && !events.empty(); }));
  m_ComPort.vOpenConnection("ComPort1");
  TRequest request(SET_5, false);
  vRun(request);
  m_ComPort.bEventsEnabled = false;
  m_ComPort.vCloseConnection("ComPort1");
  // The close must be complete before events are turned back on, or its event could still get
  // through.
  ASSERT_TRUE(bPumpUntil([&] { return !pConnection()->bGetConnected(); }));
  // Opened again with events on: nothing came of the close before it.
  m_ComPort.bEventsEnabled = true;
  m_ComPort.vOpenConnection("ComPort1");
  ASSERT_TRUE(bPumpUntil([&] { return events.size() >= 4; }));
  // Had the muted close been reported after all, a second "closed" would stand before the last
  // "opened" and the lists would differ.
  EXPECT_EQ(events, (std::vector<String>{"closed", "opened", "written \x02" + SET_5 + "\x03", "opened"}));
}

TEST_F(ComPortTest, APacketForNoConnectionStaysUntouched) {
  TRequest request(GET_5, true);
  // Replaces the destination set by the constructor with a slot that was not added.
  request.packet.strDestination = "ComPort9";
  m_ComPort.vQueuePacket(&request.packet);
  // A packet for ComPort1 queued after it goes its whole way meanwhile.
  TRequest sentinel(GET_5, true, "K002");
  // That nothing happens cannot be waited for, so a second packet marks the moment when the first
  // would have had its turn.
  vRun(sentinel);
  EXPECT_EQ(request.packet.u8GetState(), TCommStackPacket::STATE_NONE);
  EXPECT_EQ(request.iSent, 0);
}

TEST(ComPortOpenTest, APortThatCannotBeOpenedRaisesAndReportsTheClose) {
  // A number apart from the fixture's 21 and the scripted test's 22, so the link made here does
  // not disturb theirs.
  constexpr int COM_MISSING = 23;
  strLinkComPort(COM_MISSING, "/nonexistent/serial-device");
  TComPort comPort;
  comPort.vAddConnection("ComPort1");
  comPort.pGetConnection("ComPort1")->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_MISSING - 1));
  int iClosed = 0;
  comPort.OnConnectionClosed = [&](TComPortConnection*) { ++iClosed; };
  try {
    comPort.vOpenConnection("ComPort1");
    // Reached when opening succeeds; without it the test would pass this point without checking
    // any message.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(String(e.what()), "ComPort [COM23] doesn't exist on this machine or is already in use by another software!");
  }
  EXPECT_FALSE(comPort.pGetConnection("ComPort1")->bGetConnected());
  // Nothing is pumped between the open and this check, so the handler must already have run when
  // the exception arrives here.
  EXPECT_EQ(iClosed, 1);
  vUnlinkComPort(COM_MISSING);
}

// Answer sequences that the modem does not make, played by the test itself.
TEST(ComPortScriptedTest, OnlyTheAddressedSlavesOwnAnswersCount) {
  constexpr int COM_SCRIPTED = 22;
  struct TCase {
    const char* pszName;
    std::vector<String> answers;
    std::uint8_t u8Status;
    String strAnswer;
  };
  // In the first row the acknowledge is taken but is not stored as the answer, hence the empty
  // text after the time-out. In the third, the VRS data comes from the right slave with a valid
  // checksum, yet does not belong to a GET.
  const std::vector<TCase> cases = {
      {"a refusal after the acknowledge is dropped", {ACK_5, REFUSAL_5}, TCommStackPacket::STATUS_TIMEOUT, ""},
      {"another slave's refusal is dropped", {"0007F", ACK_5, DATA_5}, TCommStackPacket::STATUS_DELIVERED, DATA_5},
      {"data of another read is dropped", {ACK_5, strWithCrc("0005FFF08VRSV1.21"), DATA_5},
       TCommStackPacket::STATUS_DELIVERED, DATA_5},
  };
  TPtyPeer peer(COM_SCRIPTED);
  // The requests outlive the slot, which may still hold one after a failure.
  std::vector<std::unique_ptr<TRequest>> requests;
  TComPort comPort;
  comPort.vAddConnection("ComPort1");
  TComPortConnection* pConnection = comPort.pGetConnection("ComPort1");
  pConnection->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_SCRIPTED - 1));
  comPort.vOpenConnection("ComPort1");
  ASSERT_TRUE(pConnection->bGetConnected());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    comPort.vSetAlarmTime(c.u8Status == TCommStackPacket::STATUS_TIMEOUT ? ALARM_MS : ANSWER_ALARM_MS);
    // Each request is allocated on its own, so its address stays the same when the vector grows
    // while the slot and the callbacks still point to it.
    TRequest& request = *requests.emplace_back(std::make_unique<TRequest>(GET_5, true));
    comPort.vQueuePacket(&request.packet);
    // The slot hands its data-written event to this thread before it writes.
    const String strFrame = "\x02" + GET_5 + "\x03";
    String strReceived;
    ASSERT_TRUE(bPumpUntil([&] {
      // Asks just for the bytes still missing, in slices of 5 ms, so that the pump keeps serving
      // this thread in between.
      strReceived += peer.strReceive(strFrame.size() - strReceived.size(), 5ms);
      return strReceived.size() >= strFrame.size();
    }));
    EXPECT_EQ(strReceived, strFrame);
    // Sent after the whole frame has arrived, so no answer can come before its request is on the
    // line.
    for (const String& strAnswer : c.answers) peer.vSend("\x02" + strAnswer + "\x03");
    ASSERT_TRUE(bPumpUntil([&] { return request.iAnswers > 0; }));
    EXPECT_EQ(request.packet.u8GetStatus(), c.u8Status);
    EXPECT_EQ(request.packet.strGetAnswer(), c.strAnswer);
  }
}

// Settings need no modem, but the fixture's port is handy.
TEST_F(ComPortTest, AlarmSettingsOutOfRangeFallBackToSoundValues) {
  struct TCase {
    const char* pszAlarmTime;
    const char* pszResendCount;
    const char* pszResendEnabled;
    std::uint32_t u32AlarmTime;
    std::uint32_t u32ResendCount;
    bool bResendEnabled;
  };
  // Negative numbers and text fall back to 2000 ms, one resend and resending off. Zero is a valid
  // alarm time and a valid count, so it is kept.
  const std::vector<TCase> cases = {
      {"500", "3", "1", 500, 3, true},
      {"-5", "-1", "0", 2000, 1, false},
      {"abc", "x", "y", 2000, 1, false},
      {"0", "0", "5", 0, 0, true},      // any non-zero value turns resending on
      {"100", "2", "256", 100, 2, true},  // also one that a byte would cut to 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszAlarmTime);
    TXMLFile settings;
    TXMLNode* pAlarm = settings.AddNode("ALARM");
    pAlarm->AddAttribute("ALARM_TIME", c.pszAlarmTime);
    pAlarm->AddAttribute("RESEND_COUNT", c.pszResendCount);
    pAlarm->AddAttribute("RESEND_ENABLED", c.pszResendEnabled);
    m_ComPort.vSetSettings(&settings);
    m_ComPort.vLoadSettings();
    // Read from the connection and not from the layer, which shows that loading passes the values
    // on to slots that already exist.
    EXPECT_EQ(pConnection()->u32GetAlarmTime(), c.u32AlarmTime);
    EXPECT_EQ(pConnection()->u32GetResendCount(), c.u32ResendCount);
    EXPECT_EQ(pConnection()->bGetResendEnabled(), c.bResendEnabled);
    // The tree dies at the end of this round, so the layer must let go of its pointer first.
    m_ComPort.vSetSettings(nullptr);
  }
  // Without an ALARM section the defaults apply; the connection list is made.
  TXMLFile empty;
  m_ComPort.vSetSettings(&empty);
  m_ComPort.vLoadSettings();
  EXPECT_EQ(pConnection()->u32GetAlarmTime(), TComPort::DEFAULT_ALARM_TIME);
  EXPECT_EQ(pConnection()->u32GetResendCount(), 1u);
  EXPECT_FALSE(pConnection()->bGetResendEnabled());
  // Loading adds the missing section to the tree it was given, so even an empty one is changed by
  // it.
  ASSERT_NE(empty.GetNode("COM_PORT"), nullptr);
  EXPECT_NE(empty.GetNode("COM_PORT")->GetNode("CONNECTION_LIST"), nullptr);
  m_ComPort.vSetSettings(nullptr);
}

TEST_F(ComPortTest, ConnectionsSaveAndLoadTheirPorts) {
  // Added but not opened, so the saved list holds one connected and one unconnected entry.
  m_ComPort.vAddConnection("ComPort2");
  TXMLFile tree;
  TXMLNode* pSection = tree.AddNode("COM_PORT");
  m_ComPort.vSaveConnections(pSection);
  TXMLNode* pList = pSection->GetNode("CONNECTION_LIST");
  ASSERT_NE(pList, nullptr);
  ASSERT_EQ(pList->u32GetNodeCount(), 2u);
  EXPECT_EQ(pList->pGetNode(0)->strGetAttributeValue("CONNECTED", ""), "1");
  // The file holds the enumeration value, so COM21 is saved as 20.
  EXPECT_EQ(pList->pGetNode(0)->strGetAttributeValue("PORT", ""), std::to_string(COM_NUMBER - 1));
  EXPECT_EQ(pList->pGetNode(0)->strGetAttributeValue("BAUD_RATE", ""), std::to_string(br9600));
  EXPECT_EQ(pList->pGetNode(1)->strGetAttributeValue("CONNECTED", ""), "0");

  TXMLFile loaded;
  TXMLNode* pLoadedList = loaded.AddNode("COM_PORT")->AddNode("CONNECTION_LIST");
  for (const char* pszPort : {"3", "4", "5"}) {  // one more than there are connections
    TXMLNode* pConnectionNode = pLoadedList->AddNode("CONNECTION");
    pConnectionNode->AddAttribute("PORT", pszPort);
    pConnectionNode->AddAttribute("BAUD_RATE", std::to_string(br19200));
  }
  // Entries are matched to connections by position, not by name: the first goes to ComPort1, the
  // second to ComPort2, and the third has no connection to go to.
  m_ComPort.vLoadConnections(loaded.GetNode("COM_PORT"));
  TCommPort* pSecond = m_ComPort.pGetConnection("ComPort2")->pGetCommPort();
  // The second entry's 4 means COM5, as the stored number counts from zero.
  EXPECT_EQ(pSecond->tdGetComPort(), cpCOM05);
  EXPECT_EQ(pSecond->tdGetBaudRate(), br19200);
}

}  // namespace
