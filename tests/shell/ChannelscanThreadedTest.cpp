// The channel lists and the scans, against the simulated modem on a
// pseudo-terminal.
#include "shell/Channelscan.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/shell/ModemRig.h"

namespace {

// Runs the scanner without its window and compares the exact command sequence with the results
// left in the shown items. A scan reads the master's current channel, moves the master to the
// channel under test, takes samples and moves it back. Scripted error replies, a silent modem and
// a closed port break that sequence at different steps. The sub band has to be filled into the
// shown list before a scan, since the scans work on those items.
constexpr int COM_NUMBER = 58;  // this binary's port; other binaries use others

// The rig is declared before the scanner because the scanner is built on the rig's modem. The scan
// time is a fixed text so that it can be compared, and m_iRebuilds counts the change notices.
class ChannelscanTest : public ::testing::Test {
 protected:
  ChannelscanTest()
      : m_Rig(COM_NUMBER, {"--slave", "5", "--rssi", "869.2625=99,102", "--rssi", "869.2875=120"}),
        m_Scanner(m_Rig.Modem) {
    m_Scanner.ScanTimeText = [] { return String("12.12.2026 23:00:00"); };
    m_Scanner.OnShownChanged = [this] { ++m_iRebuilds; };
  }
  void SetUp() override { ASSERT_TRUE(m_Rig.bReady()); }

  TChannelItem* pShown(std::uint32_t u32Index) { return m_Scanner.ShownChannels().pGetItem(u32Index); }

  TModemRig m_Rig;
  TChannelScanner m_Scanner;
  int m_iRebuilds = 0;
};

TEST_F(ChannelscanTest, ListsShowOneSubBandAndKeepResults) {
  EXPECT_EQ(m_Scanner.AllChannels().u32GetCount(), 74u);
  m_Scanner.vFillChannelList(6);
  ASSERT_EQ(m_Scanner.ShownChannels().u32GetCount(), 10u);
  EXPECT_EQ(m_iRebuilds, 10);  // every added item rebuilds (the clear of an empty list fires nothing)
  EXPECT_EQ(pShown(0)->strName, "Channel 1 (869.4125 MHz)");
  EXPECT_EQ(pShown(0)->strLastScanTime, "Not scanned");
  EXPECT_EQ(pShown(9)->u32Frequency, 869637500u);
  // Written through the shown item and read back after two refills: switching sub bands must not
  // lose a result.
  pShown(2)->u32Rssi = 95;
  m_Scanner.vFillChannelList(5);
  EXPECT_EQ(m_Scanner.ShownChannels().u32GetCount(), 0u);
  m_Scanner.vFillChannelList(6);
  EXPECT_EQ(pShown(2)->u32Rssi, 95u);
}

TEST_F(ChannelscanTest, FastScanAllMovesTheMasterOverTheSubBandAndBack) {
  m_Scanner.vFillChannelList(4);
  m_Scanner.vFastScanAll();
  // Sub band 4 has two channels. Each gets one move and two samples, and the last command returns
  // the master to 869.4625, read by the first query.
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX),
            (std::vector<String>{"(SL&F?)", "(SL&F=869.2625)", "(SL@F?)", "(SL@F?)", "(SL&F=869.2875)", "(SL@F?)",
                                 "(SL@F?)", "(SL&F=869.4625)"}));
  // The samples 99 and 102 average 100.5, which is cut to 100. That is still usable; 101 would
  // already be good.
  EXPECT_EQ(pShown(0)->u32Rssi, 100u);
  EXPECT_EQ(pShown(0)->u8ResultClass, CHANNEL_USABLE);
  EXPECT_EQ(pShown(1)->u32Rssi, 120u);
  EXPECT_EQ(pShown(1)->u8ResultClass, CHANNEL_GOOD);
  EXPECT_EQ(pShown(1)->strLastScanTime, "12.12.2026 23:00:00");
  EXPECT_TRUE(m_Rig.Boxes().empty());
  // Plain moves only: the master's stored channel is untouched.
  EXPECT_EQ(m_Rig.strStatus(), "master=869462500/869462500 5=869462500/869462500");
}

TEST_F(ChannelscanTest, ScanAllStopsEarlyAndStillMovesTheMasterBack) {
  m_Scanner.vFillChannelList(4);
  // The second SL&F= command gets the error, so channel 1 is scanned and the move to channel 2
  // fails. The move back is the third and is answered normally.
  ASSERT_TRUE(m_Rig.bControl("reply SL&F= 2 SL:ERROR"));
  m_Scanner.vFastScanAll();
  EXPECT_EQ(m_Rig.Boxes(), (std::vector<String>{"Change Master Channel Error (Unexpected response from modem)! [SL:ERROR]",
                                                "Fast scan aborted!"}));
  EXPECT_EQ(pShown(0)->u8ResultClass, CHANNEL_USABLE);
  EXPECT_EQ(pShown(1)->strLastScanTime, "Not scanned");
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX).back(), "(SL&F=869.4625)");
  EXPECT_EQ(m_Rig.strStatus(), "master=869462500/869462500 5=869462500/869462500");

  // Sub band 5 has no channel: the check and the move back only.
  m_Scanner.vFillChannelList(5);
  m_Scanner.vFastScanAll();
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), (std::vector<String>{"(SL&F?)", "(SL&F=869.4625)"}));
}

TEST_F(ChannelscanTest, ScanAllNeedsThePortAndTheCurrentChannel) {
  m_Scanner.vFillChannelList(4);
  ASSERT_TRUE(m_Rig.Sim.bSet("modem-silent", "1"));
  m_Scanner.vDeepScanAll();
  EXPECT_EQ(m_Rig.Boxes(), (std::vector<String>{"Check current channel error (No response from modem)!",
                                                "Fast scan aborted (Failed to Check current channel)!"}));
  // Without a known current channel there would be nothing to return to, so the master is not
  // moved at all.
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), std::vector<String>{"(SL&F?)"});
  // Recorded boxes add up until they are reset; without this the list below would also hold the
  // two from above.
  TMessageBoxRecorder::pGetInstalled()->vReset();
  m_Rig.Port.Close();
  m_Scanner.vFastScanAll();
  m_Scanner.vDeepScanAll();
  EXPECT_EQ(m_Rig.Boxes(), (std::vector<String>{"Fast scan aborted (Port 1 must be connected)!",
                                                "Deep scan aborted (Port 1 must be connected)!"}));
  EXPECT_TRUE(m_Rig.TakeLines(DATA_TRACKER_TX).empty());
}

TEST_F(ChannelscanTest, SingleChannelScanStopsAtItsFirstFailedStep) {
  m_Scanner.vFillChannelList(4);
  TChannelItem* pItem = pShown(0);
  // An old result is planted to show that a failed scan clears it instead of leaving it to pass
  // for a new one.
  pItem->u32Rssi = 90;
  pItem->u8ResultClass = CHANNEL_USABLE;
  ASSERT_TRUE(m_Rig.bControl("reply SL&F? 1 SL:ERROR"));
  m_Scanner.vFastScanSingleChannel(pItem);
  EXPECT_EQ(pItem->u32Rssi, 0u);
  EXPECT_EQ(pItem->u8ResultClass, CHANNEL_NO_RESULT);
  ASSERT_TRUE(m_Rig.bControl("reply SL&F= 1 SL:ERROR"));
  m_Scanner.vFastScanSingleChannel(pItem);
  EXPECT_EQ(m_Rig.Boxes(),
            (std::vector<String>{"Check current channel Error (Unexpected response from modem)! [SL:ERROR]",
                                 "Fast scan aborted (Cannot store master's channel)!",
                                 "Change Master Channel Error (Unexpected response from modem)! [SL:ERROR]",
                                 "Fast scan aborted (Cannot change master's channel)!"}));
  // The first scan ends after its query, the second after the refused move. Neither sends a move
  // back, as the master never left its channel.
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), (std::vector<String>{"(SL&F?)", "(SL&F?)", "(SL&F=869.2625)"}));

  // Both scripted errors applied to one command each and are used up, so the same item now scans
  // normally.
  m_Scanner.vFastScanSingleChannel(pItem);
  EXPECT_EQ(pItem->u32Rssi, 100u);
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX),
            (std::vector<String>{"(SL&F?)", "(SL&F=869.2625)", "(SL@F?)", "(SL@F?)", "(SL&F=869.4625)"}));
  m_Scanner.vDeepScanSingleChannel(pShown(1));
  EXPECT_EQ(pShown(1)->u32Rssi, 120u);
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX).size(), 23u);  // check, move, 20 samples, back
  EXPECT_EQ(m_Rig.strStatus(), "master=869462500/869462500 5=869462500/869462500");
}

}  // namespace
