// The slave channel operations, against the simulated modem with slaves on
// radio channels, on a pseudo-terminal.
#include "shell/Slavechannels.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/Channelscan.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/ModemRig.h"

namespace {

constexpr int COM_NUMBER = 59;  // this binary's port; other binaries use others

// The address and the last field go into the frames sent. Slave 5 with "FFF" and master 0 gives
// "0500FFF" at the start of a command, and slave 7 gives "0700FFF".
const TChannelSlave SLAVE_5{"Vexon 100 5", 5, "FFF"};
const TChannelSlave SLAVE_7{"Vexon 100 7", 7, "FFF"};
const TChannelSlave SLAVE_9{"Vexon 100 9", 9, "FFF"};  // nobody holds it

class SlavechannelsTest : public ::testing::Test {
 protected:
  // The master and slave 5 on 869.4125 (sub band 6, channel 1), slave 7 on
  // channel 2.
  SlavechannelsTest()
      : m_Rig(COM_NUMBER, {"--freq", "869.4125", "--slave", "5", "--slave", "7@869.4375"}),
        m_Scanner(m_Rig.Modem),
        m_Slaves(m_Rig.Modem, m_Scanner) {
    // The list is fetched through this callback at the time of use, so a test may fill or empty
    // m_SlaveList after the fixture is built.
    m_Slaves.GetSlaves = [this] { return m_SlaveList; };
    m_Slaves.GetMasterAddress = [] { return 0u; };
    m_Slaves.OnPingSlavesCommand = [this] { ++m_iPingCommands; };
    m_Scanner.vFillChannelList(6);
  }
  void SetUp() override {
    ASSERT_TRUE(m_Rig.bReady());
    // Lets the modem object learn the channel the master is on, which later operations return to.
    // The traffic this causes is cleared next, so TakeLines gives only what the test itself sends.
    ASSERT_TRUE(m_Rig.Modem.bCheckCurrentChannel());
    m_Rig.Lines.clear();
  }

  // Must stay first: the scanner and the slave operations are built on the rig's modem, and being
  // declared later they are also destroyed before it.
  TModemRig m_Rig;
  TChannelScanner m_Scanner;
  TSlaveChannels m_Slaves;
  std::vector<TChannelSlave> m_SlaveList;
  int m_iPingCommands = 0;
};

TEST_F(SlavechannelsTest, PingAndChangeRequests) {
  m_SlaveList = {SLAVE_5};
  EXPECT_TRUE(m_Slaves.bPingAllSlaves(false, true));
  // The frame carries "CHC118": sub band 1, then channel 24 as hexadecimal 18. The last four
  // digits, 342C, are the checksum.
  EXPECT_TRUE(m_Slaves.bChangeSlaveChannel(SLAVE_5, 868587500, true));  // sub band 1, channel 24
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX),
            (std::vector<String>{"PNG (050003PNG06F9)", "(SL@R?)", "CHC (0500FFF06CHC118342C)"}));
  EXPECT_TRUE(m_Rig.Boxes().empty());
  // Gone from the master's channel: no answer now.
  EXPECT_FALSE(m_Slaves.bChangeSlaveChannel(SLAVE_5, 869412500, true));
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"No response from slave 'Vexon 100 5'!"});
}

TEST_F(SlavechannelsTest, ChangeAndStoreTexts) {
  m_Slaves.bChangeSlaveChannel(SLAVE_5, 869462500, true);
  m_Slaves.bStoreSlaveChannel(SLAVE_5);  // not heard: the slave has gone to 869.4625
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), (std::vector<String>{"CHC (0500FFF06CHC6031F22)", "SLC (0500FFF08SLC05SL**>001580)"}));
  // Each pair is the channel in use and the stored one. The change moved slave 5 to 869.4625 at
  // once, but its stored channel is still 869.4125, because the store command went out on the
  // master's channel where it no longer listens.
  EXPECT_EQ(m_Rig.strStatus(), "master=869412500/869412500 5=869462500/869412500 7=869437500/869437500");
}

TEST_F(SlavechannelsTest, StoreNeedsAnAcknowledgeAndAnOkReport) {
  EXPECT_TRUE(m_Slaves.bStoreSlaveChannel(SLAVE_5));
  // Two answers are needed: the acknowledge, and then the SLR report with OK. With "store-fail"
  // the slave still acknowledges but reports ERROR, so an acknowledge alone must not count as
  // success.
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_RX), (std::vector<String>{"(00056)", "(0005FFF00SLR02OKDDBC)"}));
  ASSERT_TRUE(m_Rig.Sim.bSet("store-fail", "5"));
  EXPECT_FALSE(m_Slaves.bStoreSlaveChannel(SLAVE_5));
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_RX), (std::vector<String>{"(00056)", "(0005FFF00SLR05ERROREEB7)"}));
  ASSERT_TRUE(m_Rig.Sim.bSet("refuse", "5"));
  EXPECT_FALSE(m_Slaves.bStoreSlaveChannel(SLAVE_5));
  EXPECT_TRUE(m_Rig.Boxes().empty());  // a failed store has no box of its own
}

TEST_F(SlavechannelsTest, AnswersCountOnlyFromTheAddressedSlave) {
  // Before each answer of slave 7 comes the same answer as from slave 5:
  // slave 5 is not on 869.4375, so its ping must fail.
  ASSERT_TRUE(m_Rig.Sim.bSet("late-other", "5"));
  TSlaveChannelEntry entry5;
  entry5.Slave = SLAVE_5;
  TSlaveChannelEntry entry7;
  entry7.Slave = SLAVE_7;
  ASSERT_TRUE(m_Rig.Modem.bSetMasterChannel(869437500, false));
  ASSERT_TRUE(m_Rig.bControl("stray 00056"));  // a late acknowledge of slave 5, waiting
  // Waits until the stray packet has really arrived. Otherwise the ping might start first, and the
  // test would not show that old packets are ignored.
  ASSERT_TRUE(bPumpUntil([&] { return m_Rig.Port.u32GetPacketCount() > 0; }));
  m_Slaves.vPingSlave(869437500, entry7);
  EXPECT_EQ(entry7.u8Found, 1);
  EXPECT_EQ(entry7.u32Frequency, 869437500u);
  // "-1" ends the extra answers, which leaves the stray acknowledge as the only thing that could
  // be mistaken for slave 5.
  ASSERT_TRUE(m_Rig.Sim.bSet("late-other", "-1"));
  ASSERT_TRUE(m_Rig.bControl("stray 00056"));
  ASSERT_TRUE(bPumpUntil([&] { return m_Rig.Port.u32GetPacketCount() > 0; }));
  m_Slaves.vPingSlave(869437500, entry5);
  EXPECT_EQ(entry5.u8Found, 0);
  // The master went back to the current channel after each ping.
  EXPECT_EQ(m_Rig.strStatus(), "master=869412500/869412500 5=869412500/869412500 7=869437500/869437500");
}

TEST_F(SlavechannelsTest, PingAllListsEverySlave) {
  EXPECT_TRUE(m_Slaves.bPingAllSlaves(true, false));  // no slaves: nothing sent
  EXPECT_TRUE(m_Rig.TakeLines(DATA_TRACKER_TX).empty());
  TMessageBoxRecorder::pGetInstalled()->vReset();
  m_SlaveList = {SLAVE_5, SLAVE_9};
  // One missing slave makes the whole result false, but the check goes on to the end and the box
  // lists both slaves.
  EXPECT_FALSE(m_Slaves.bPingAllSlaves(true, false));
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"Vexon 100 5:                    <OK><-95 dBm>\r\n"
                                               "Vexon 100 9:                    <FAILED>    "});
  EXPECT_EQ(m_Rig.Progress.strGetText(), "Slave Check finished...");
  TMessageBoxRecorder::pGetInstalled()->vReset();
  ASSERT_TRUE(m_Rig.Sim.bSet("refuse", "5"));
  EXPECT_FALSE(m_Slaves.bPingAllSlaves(false, true));
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"Unexpected response from slave 'Vexon 100 5'!"});
}

TEST_F(SlavechannelsTest, FindAndGatherSlavesOnTheCurrentChannel) {
  m_SlaveList = {SLAVE_5, SLAVE_7};
  TSlaveChannelEntries entries;
  m_Slaves.vMakeEntries(entries);
  // Slave 7 is found only by leaving the master's channel, so the search steps through the channel
  // list filled for sub band 6.
  ASSERT_TRUE(m_Slaves.bFindSlaves(entries, true));
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"Vexon 100 5                     : Channel 1 (869.4125 MHz)\r\n"
                                               "Vexon 100 7                     : Channel 2 (869.4375 MHz)"});
  EXPECT_EQ(m_Rig.Progress.i32GetMax(), 100);
  m_Rig.Lines.clear();
  TMessageBoxRecorder::pGetInstalled()->vReset();
  TModemRig::vAnswerBoxes({mrNo});  // no ping afterwards
  // Only slave 7 is moved, since slave 5 is already on the current channel. The master goes to
  // 869.4375 to send the change, returns to 869.4125, and sends the store command there because
  // the slave has moved by then.
  m_Slaves.vMoveAllSlaves(entries, false, false);
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX),
            (std::vector<String>{"(SL&F=869.4375)", "CHC (0700FFF06CHC601C1E4)", "(SL&F=869.4125)",
                                 "SLC (0700FFF08SLC05SL**>00A33D)"}));
  EXPECT_EQ(m_Rig.Boxes(), (std::vector<String>{"1 slaves were successfully moved to current channel!",
                                                "Do you want to ping all slaves? (Recommended)"}));
  EXPECT_EQ(m_iPingCommands, 0);
  // A restart puts the slaves back on their stored channels. Slave 7 staying on 869.4125 proves
  // that the move was stored and not just made.
  ASSERT_TRUE(m_Rig.bControl("power-cycle"));
  EXPECT_EQ(m_Rig.strStatus(), "master=869412500/869412500 5=869412500/869412500 7=869412500/869412500");
}

TEST_F(SlavechannelsTest, FindReportsSlavesNotFound) {
  m_SlaveList = {SLAVE_9};
  m_Scanner.vFillChannelList(7);  // two channels, nobody there
  TSlaveChannelEntries entries;
  m_Slaves.vMakeEntries(entries);
  EXPECT_FALSE(m_Slaves.bFindSlaves(entries, true));
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"Vexon 100 9                     : Channel ? (???? MHz)"});
  // With nothing to look for the search succeeds, just as pinging an empty list does.
  TSlaveChannelEntries none;
  EXPECT_TRUE(m_Slaves.bFindSlaves(none, true));
}

TEST_F(SlavechannelsTest, MoveAllSlavesToANewChannelAndStore) {
  m_SlaveList = {SLAVE_5};
  // The change goes out on the old channel, then the master follows to 869.4625 to send the store
  // command, and finally returns to 869.4125. Storing before following would not reach the slave.
  ASSERT_TRUE(m_Slaves.bMoveSlavesToChannel(869462500));
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX),
            (std::vector<String>{"CHC (0500FFF06CHC6031F22)", "(SL&F=869.4625)", "SLC (0500FFF08SLC05SL**>001580)",
                                 "(SL&F=869.4125)"}));
  ASSERT_TRUE(m_Rig.bControl("power-cycle"));
  EXPECT_EQ(m_Rig.strStatus(), "master=869412500/869412500 5=869462500/869462500 7=869437500/869437500");

  // A refusal ends it at once, the master unmoved.
  ASSERT_TRUE(m_Rig.Modem.bSetMasterChannel(869462500, false));
  // Makes 869.4625, where slave 5 now is, the channel the master returns to. The last check
  // depends on it.
  ASSERT_TRUE(m_Rig.Modem.bCheckCurrentChannel());
  ASSERT_TRUE(m_Rig.Sim.bSet("refuse", "5"));
  m_Rig.Lines.clear();
  EXPECT_FALSE(m_Slaves.bMoveSlavesToChannel(869412500));
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), std::vector<String>{"CHC (0500FFF06CHC6013C30)"});
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"Unexpected response from slave 'Vexon 100 5'!"});

  m_SlaveList.clear();
  // Without slaves the master still visits the new channel and comes back, and the result is true.
  EXPECT_TRUE(m_Slaves.bMoveSlavesToChannel(869412500));
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), (std::vector<String>{"(SL&F=869.4125)", "(SL&F=869.4625)"}));
}

}  // namespace
