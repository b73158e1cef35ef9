// The command dialogue with the master modem, against the simulated modem on
// a pseudo-terminal.
#include "shell/Radiomodem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/EventDispatch.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/ModemRig.h"

namespace {

// Sends modem commands through TRadioModem to a simulated modem and checks, as the case needs, the
// result, the logged lines, the progress text and the message boxes. The first test feeds fixed
// replies straight to the static parsers; the others use the fixture, which builds a new rig for
// every test, so the current frequency and the scripted replies start afresh. A scripted reply is
// handed over with bControl before the command it is meant for, and strStatus reads back what the
// simulator itself has set.
constexpr int COM_NUMBER = 57;  // this binary's port; other binaries use others

TEST(RadiomodemReplyTest, ClassesAndParsers) {
  struct TCase {
    const char* pszReply;
    std::uint8_t u8Class;
    std::uint32_t u32Rssi;
    std::uint32_t u32Frequency;
    bool bReading = false;  // a signal strength, 0 included
  };
  // Every text passes through all three functions, so a row also states what the other two parsers
  // make of it. A frequency needs three digits, a point and four decimals right after "SL:":
  // 869.4625 gives 869462500, while 86.4625 and 869.46250 give 0. The class asks less, as the
  // "xSL:" row shows: it is still a frequency reply, but without a value.
  const std::vector<TCase> cases = {
      {"SL:OK", REPLY_OK, 0, 0},
      {"SL:-87 dBm", REPLY_RSSI, 87, 0, true},
      {"SL:-095 dBm", REPLY_RSSI, 95, 0, true},
      {"SL:-000 dBm", REPLY_RSSI, 0, 0, true},
      {"SL:869.4625 MHz", REPLY_FREQUENCY, 0, 869462500},
      {"SL:ERROR", REPLY_ERROR, 0, 0},
      {"OK", REPLY_NOT_MODEM, 0, 0},
      {"SL:", REPLY_NONE, 0, 0},
      // Classes are tested dBm, MHz, OK, ERROR: the first marker decides.
      {"SL:OK dBm", REPLY_RSSI, 0, 0},
      {"SL:ERROR OK", REPLY_OK, 0, 0},
      // Forms that do not convert are no reading, not an exception.
      {"SL:-x5 dBm", REPLY_RSSI, 0, 0},
      {"SL: dBm", REPLY_RSSI, 0, 0},
      {"SL:-99999999999 dBm", REPLY_RSSI, 0, 0},
      {"SL:86.4625 MHz", REPLY_FREQUENCY, 0, 0},
      {"SL:869.46250 MHz", REPLY_FREQUENCY, 0, 0},
      {"xSL:869.4625 MHz", REPLY_FREQUENCY, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszReply);
    EXPECT_EQ(TRadioModem::u8GetReplyType(c.pszReply), c.u8Class);
    // Starts at 1, which no row expects, so the rows with 0 prove that the parser writes its
    // output even when it returns false.
    std::uint32_t u32Rssi = 1;
    EXPECT_EQ(TRadioModem::bParseRssi(c.pszReply, u32Rssi), c.bReading);
    EXPECT_EQ(u32Rssi, c.u32Rssi);
    EXPECT_EQ(TRadioModem::u32ParseFrequency(c.pszReply), c.u32Frequency);
  }
}

class RadiomodemTest : public ::testing::Test {
 protected:
  // The readings 99 and 102 for 869.4625 MHz are the figures the scan test averages.
  RadiomodemTest() : m_Rig(COM_NUMBER, {"--slave", "5", "--rssi", "869.4625=99,102"}) {}
  // Checked here and not in the constructor, because a fatal failure in SetUp makes the test
  // framework skip the test body.
  void SetUp() override { ASSERT_TRUE(m_Rig.bReady()); }

  TModemRig m_Rig;
  // Refers into m_Rig, so it must stay declared after it: members are initialised in order of
  // declaration.
  TRadioModem& m_Modem = m_Rig.Modem;
};

TEST_F(RadiomodemTest, CheckReadsTheMasterWithABareCommand) {
  int iPainted = 0;
  m_Modem.OnCurrentChannelChecked = [&] { ++iPainted; };
  // Cleared first, so the true expected below can only come from the check itself.
  m_Rig.Port.vSetPacketSentData(false);
  ASSERT_TRUE(m_Modem.bCheckCurrentChannel());
  EXPECT_EQ(m_Modem.u32GetCurrentFrequency(), 869462500u);
  EXPECT_EQ(iPainted, 1);
  EXPECT_TRUE(m_Rig.Port.bGetPacketSentData());
  // The exact bytes on the line: no framing, CR LF.
  EXPECT_EQ(m_Rig.Sim.strWaitLine("CMD "), strHex("SL&F?\r\n"));
  // The log shows the command in parentheses although the line carried none.
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), std::vector<String>{"(SL&F?)"});
  EXPECT_EQ(m_Rig.Progress.strGetText(), "Check current channel finished...");
  EXPECT_TRUE(m_Rig.Boxes().empty());
}

// The pauses between polls serve the events that come meanwhile (timers,
// hand-overs, an action tick): a channel scan holds nothing up.
TEST_F(RadiomodemTest, ThePausesServeEvents) {
  bool bServed = false;
  // Queued before the pause and run by nothing else here, so the flag turns true only if Pause
  // dispatches events itself.
  vPostEvent([&] { bServed = true; });
  m_Modem.Pause(1);
  EXPECT_TRUE(bServed);
}

TEST_F(RadiomodemTest, OnlyAFramedSlReplyCounts) {
  // A stray device packet already waiting is logged and passed over.
  ASSERT_TRUE(m_Rig.bControl("stray 00076"));
  // Waits until the port has counted the stray packet, so that it surely lies ahead of the reply;
  // otherwise the command could succeed without having had to pass anything over.
  ASSERT_TRUE(bPumpUntil([&] { return m_Rig.Port.u32GetPacketCount() > 0; }));
  EXPECT_EQ(m_Modem.strSendModemCommand("SL&F?", false), "SL:869.4625 MHz");
  std::vector<String> received;
  for (const auto& [text, kind] : m_Rig.Lines) {
    if (kind == DATA_TRACKER_RX) received.push_back(text);
  }
  EXPECT_EQ(received, (std::vector<String>{"(00076)", "(SL:869.4625 MHz)"}));
  // An unframed reply is never cut as a packet: no reply, after 30 polls.
  ASSERT_TRUE(m_Rig.bControl("reply SL&F? 1 raw:SL:869.4625 MHz"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m_Modem.strSendModemCommand("SL&F?", true), "");
  // Only a lower bound: the full wait must have been spent, and a slow machine can but lengthen
  // it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
  EXPECT_TRUE(m_Rig.Port.bGetPacketSentData());
}

TEST_F(RadiomodemTest, CheckFailuresKeepTheCurrentFrequency) {
  // A good check first gives the failures a value to lose; from the initial 0, keeping and
  // clearing would look the same.
  ASSERT_TRUE(m_Modem.bCheckCurrentChannel());
  struct TCase {
    const char* pszScript;
    const char* pszBox;
  };
  const std::vector<TCase> cases = {
      {"reply SL&F? 1 SL:OK", "Check current channel Error (Unexpected response from modem)! [SL:OK]"},
      {"reply SL&F? 1 SL:86.4625 MHz", "Check current channel Error (Unexpected response from modem)! [SL:86.4625 MHz]"},
      {"reply SL&F? 1 none", "Check current channel error (No response from modem)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszScript);
    TMessageBoxRecorder::pGetInstalled()->vReset();
    ASSERT_TRUE(m_Rig.bControl(c.pszScript));
    EXPECT_FALSE(m_Modem.bCheckCurrentChannel());
    EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{c.pszBox});
    EXPECT_EQ(m_Modem.u32GetCurrentFrequency(), 869462500u);
  }
}

TEST_F(RadiomodemTest, SetMasterChannelAndStore) {
  ASSERT_TRUE(m_Modem.bSetMasterChannel(869412500, false));
  // Each pair is the frequency in use and the stored one. Without the store only the first figure
  // of the master moves; with it, below, both become 869512500.
  EXPECT_EQ(m_Rig.strStatus(), "master=869412500/869462500 5=869462500/869462500");
  ASSERT_TRUE(m_Modem.bSetMasterChannel(869512500, true));
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), (std::vector<String>{"(SL&F=869.4125)", "(SL&F=869.5125)", "(SL**>)"}));
  EXPECT_EQ(m_Rig.strStatus(), "master=869512500/869512500 5=869462500/869462500");
  // The current frequency is only ever read from the modem.
  EXPECT_EQ(m_Modem.u32GetCurrentFrequency(), 0u);

  // Refused: no store follows.
  ASSERT_TRUE(m_Rig.bControl("reply SL&F= 1 SL:ERROR"));
  EXPECT_FALSE(m_Modem.bSetMasterChannel(869462500, true));
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), std::vector<String>{"(SL&F=869.4625)"});
  // The store refused is reported apart.
  ASSERT_TRUE(m_Rig.bControl("reply SL**> 1 SL:ERROR"));
  EXPECT_FALSE(m_Modem.bSetMasterChannel(869462500, true));
  EXPECT_EQ(m_Rig.Boxes(), (std::vector<String>{"Change Master Channel Error (Unexpected response from modem)! [SL:ERROR]",
                                                "Cannot save current channel to master!"}));
  // The last change was accepted and only its store refused, so the master runs on 869462500 while
  // 869512500 from the earlier store remains.
  EXPECT_EQ(m_Rig.strStatus(), "master=869462500/869512500 5=869462500/869462500");
}

TEST_F(RadiomodemTest, ScanAveragesReadingsAndStopsAtAFailure) {
  EXPECT_EQ(m_Modem.u32ScanChannel(869462500, 2), 100u);  // 99 and 102, truncated
  EXPECT_EQ(m_Rig.Progress.strGetText(), "Channel Scan finished...");
  ASSERT_TRUE(m_Rig.bControl("reply SL@F? 2 SL:OK"));
  // A bad reply voids the whole scan: the result is 0, not a partial average, and the remaining
  // readings are not requested. A full run of 5 after the first 2 would have logged 7 lines.
  EXPECT_EQ(m_Modem.u32ScanChannel(869462500, 5), 0u);
  EXPECT_EQ(m_Rig.Progress.strGetText(), "Scanning Channel 3 (869.4625 MHz)...");
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX).size(), 4u);  // 2, then the failed scan stopped at its second
  ASSERT_TRUE(m_Rig.Sim.bSet("modem-silent", "1"));
  EXPECT_EQ(m_Modem.u32ScanChannel(869462500, 5), 0u);
  EXPECT_EQ(m_Rig.Boxes(), (std::vector<String>{"Channel Scan Error 'Unexpected response from modem!' [SL:OK]",
                                                "Channel Scan Error (No response from modem)!"}));
}

TEST_F(RadiomodemTest, LastRssi) {
  ASSERT_TRUE(m_Rig.bControl("reply SL@R? 1 SL:-000 dBm"));
  EXPECT_EQ(m_Modem.u32RequestLastRssi(), 0u);
  EXPECT_TRUE(m_Rig.Boxes().empty()) << "-000 dBm is a reading";
  ASSERT_TRUE(m_Rig.bControl("reply SL@R? 1 SL:ERROR"));
  // A failure also returns 0, the same as the valid reading above, so only the message box tells
  // the two apart.
  EXPECT_EQ(m_Modem.u32RequestLastRssi(), 0u);
  ASSERT_TRUE(m_Rig.bControl("reply SL@R? 1 none"));
  EXPECT_EQ(m_Modem.u32RequestLastRssi(), 0u);
  EXPECT_EQ(m_Rig.Boxes(), (std::vector<String>{"Rquest RSSI Error 'Unexpected response from modem!' [SL:ERROR]",
                                                "Request RSSI Error (No response from modem)!"}));
  EXPECT_EQ(m_Rig.Progress.strGetText(), "Request RSSI finished...");
}

}  // namespace
