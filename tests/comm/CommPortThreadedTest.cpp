// The serial port component and its packet thread against a pseudo-terminal
// whose far end the test plays.
#include "comm/Commport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "comm/Commportpacketthread.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"

namespace {

using namespace std::chrono_literals;

// COM numbers of this binary; other test binaries use others.
constexpr int COM_MAIN = 11;
// Used where a second port is needed beside COM_MAIN; the tests that use it create its peer
// themselves.
constexpr int COM_OTHER = 12;
// Linked to a device path that does not exist, so that opening it has to fail.
constexpr int COM_MISSING = 13;

// Gives each test a closed port already set to the COM number of its peer. The peer is declared
// first, so it is built before the port and destroyed after it. The enum counts from zero: COM11
// is value 10.
class CommPortTest : public ::testing::Test {
 protected:
  CommPortTest() : m_Peer(COM_MAIN), m_Port(nullptr) { m_Port.vSetComPort(static_cast<TdComPort>(COM_MAIN - 1)); }

  // Every packet listed until the sentinel packet (removed, not returned).
  std::vector<String> Packets(const String& strSentinel) {
    // Packets arrive from another thread, so an empty list could just mean they are not there yet.
    // Once the sentinel, sent last, is listed, everything before it has been processed as well.
    // Looking with false leaves the packets in the list.
    EXPECT_TRUE(bPumpUntil([&] {
      for (std::uint32_t i = 0; i < m_Port.u32GetPacketCount(); ++i) {
        if (m_Port.GetPacket(i, false) == strSentinel) return true;
      }
      return false;
    }));
    std::vector<String> packets;
    // Takes packets from the front, oldest first, and stops at the sentinel; packets behind it
    // would stay listed. If the wait above failed, this still ends when the list is empty.
    while (m_Port.u32GetPacketCount() > 0) {
      const String packet = m_Port.GetPacket(0, true);
      if (packet == strSentinel) break;
      packets.push_back(packet);
    }
    return packets;
  }

  TPtyPeer m_Peer;
  TCommPort m_Port;
};

TEST_F(CommPortTest, FramesEachWriteAsItsSettingsSay) {
  struct TCase {
    const char* pszName;
    bool bPacketMode;
    bool bPacketSentData;
    bool bUseCRC;
    TdPacketModeType tdType;
    std::string strData;
    std::string strExpected;
  };
  // Normal framing needs both packet mode and sent-data framing; with either off the text goes out
  // bare. The CRC text is added regardless of framing. Length framing carries its own CRC even
  // with bUseCRC off, as two raw bytes: 906E with the final inversion undone is 906E XOR FFFF =
  // 6F91. The literals are split after \x02 because a hex escape would swallow a following A, B, C
  // or digit, and the length 3 keeps the zero byte in the string.
  const std::vector<TCase> cases = {
      {"packet", true, true, false, pmtNORMAL, "ABC", "\x02" "ABC\x03"},
      {"bare write", true, false, false, pmtNORMAL, "ABC", "ABC"},
      {"no packet mode", false, true, false, pmtNORMAL, "ABC", "ABC"},
      // CRC-16/X-25 of "123456789" is 906E.
      {"crc text", false, true, true, pmtNORMAL, "123456789", "123456789906E"},
      {"crc text framed", true, true, true, pmtNORMAL, "123456789", "\x02" "123456789906E\x03"},
      // Length framing: CRC with final XOR 0 (6F91 for "123456789"), high byte first.
      {"length framing", true, true, false, pmtNORVA_NMS, "123456789", std::string("\x02\x00\x09", 3) + "123456789\x6F\x91"},
  };
  std::vector<String> notified;
  // The handler is given the complete frame, with start, end and CRC, rather than the text passed
  // to WriteString.
  m_Port.OnBeforeSend = [&](const String& strFrame) { notified.push_back(strFrame); };
  m_Port.Open();
  ASSERT_TRUE(m_Port.bGetConnected());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    // The port stays open across all rows, so each setting has to take effect on the next write
    // without reopening.
    m_Port.vSetPacketMode(c.bPacketMode);
    m_Port.vSetPacketSentData(c.bPacketSentData);
    m_Port.vSetUseCRC(c.bUseCRC);
    m_Port.vSetPacketModeType(c.tdType);
    m_Port.WriteString(c.strData);
    EXPECT_EQ(m_Peer.strReceive(c.strExpected.size()), c.strExpected);
    ASSERT_FALSE(notified.empty());
    EXPECT_EQ(notified.back(), c.strExpected);
  }
  TStringList log;
  m_Port.vCopyCommunicationBuffer(&log);
  // Each write gives one log line, with its bytes in hex behind a backslash: the first frame is
  // 02, then 41 42 43 for ABC, then 03.
  ASSERT_EQ(log.Count(), static_cast<int>(cases.size()));
  EXPECT_EQ(log[0], "TX: \\02\\41\\42\\43\\03");
}

TEST_F(CommPortTest, WritesToAClosedPortAreDropped) {
  int iNotified = 0;
  m_Port.OnBeforeSend = [&](const String&) { ++iNotified; };
  m_Port.WriteString("ABC");
  EXPECT_EQ(iNotified, 0);
  // Waits a short time for a byte that must not come; the event count above shows the write was
  // dropped before the handler was told.
  EXPECT_EQ(m_Peer.strReceive(1, 50ms), "");
}

TEST_F(CommPortTest, CutsFramesOutOfTheByteStream) {
  struct TCase {
    const char* pszName;
    TdPacketModeType tdType;
    std::vector<std::string> chunks;  // written with a pause between them
    std::vector<String> expected;
  };
  // Ten characters more than a frame may hold, followed by a normal end character, which must not
  // turn the overlong run into a packet.
  const std::string unended = "\x02" + std::string(TPacketCutter::FRAME_MAX + 10, 'x') + "\x03";
  // A length-framed packet keeps the two bytes that follow its data, so 02 00 02 A B C1 C2 gives
  // AB C1 C2. A length of 00 65 is 101 and is refused; had it been accepted, the good frame sent
  // next would have been swallowed as its data. An empty frame still counts as a packet, with
  // empty text.
  const std::vector<TCase> cases = {
      {"leading byte dropped", pmtNORMAL, {"\x78\x02" "AB\x03"}, {"AB"}},
      {"second start restarts", pmtNORMAL, {"\x02" "A\x02" "B\x03"}, {"B"}},
      {"no start character", pmtNORMAL, {"AB\x03"}, {}},
      {"frame across reads", pmtNORMAL, {"\x02" "A", "B\x03"}, {"AB"}},
      {"empty frame", pmtNORMAL, {"\x02\x03"}, {""}},
      {"two frames in one read", pmtNORMAL, {"\x02" "A\x03zz\x02" "B\x03"}, {"A", "B"}},
      {"endless frame dropped", pmtNORMAL, {unended, "\x02" "OK\x03"}, {"OK"}},
      {"length framing", pmtNORVA_NMS, {std::string("\x02\x00\x02" "AB\xC1\xC2", 7)},
       {std::string("AB\xC1\xC2")}},
      {"length over the limit", pmtNORVA_NMS, {std::string("\x02\x00\x65", 3) + "abc",
                                                std::string("\x02\x00\x01" "Z\x00\x00", 6)},
       {std::string("Z\x00\x00", 3)}},
  };
  m_Port.vSetPacketMode(true);
  m_Port.Open();
  ASSERT_TRUE(m_Port.bGetConnected());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    m_Port.vSetPacketModeType(c.tdType);
    // Empties the list so that nothing left by the row before is counted in this one.
    m_Port.ClearPacketBuffers();
    for (const auto& chunk : c.chunks) {
      m_Peer.vSend(chunk);
      // The pause lets the packet thread read each chunk on its own, so a frame split over two
      // chunks really has to be joined across reads.
      vPumpFor(20ms);
    }
    const bool bLength = c.tdType == pmtNORVA_NMS;
    // The sentinel has to be framed in the mode under test or it would never be listed. In length
    // mode its two trailing bytes are part of the packet, hence the five-byte text to look for.
    m_Peer.vSend(bLength ? std::string("\x02\x00\x03" "END\x00\x00", 8) : std::string("\x02" "END\x03"));
    EXPECT_EQ(Packets(bLength ? String("END\x00\x00", 5) : String("END")), c.expected);
  }
}

TEST_F(CommPortTest, KeepsTheNewestPacketsAndLogLines) {
  m_Port.vSetPacketMode(true);
  m_Port.Open();
  std::string frames;
  for (int i = 0; i < 150; ++i) frames += "\x02" "P" + std::to_string(1000 + i) + "\x03";
  m_Peer.vSend(frames);
  // Waits for the last slot to hold the newest packet, P1149. Until the list is that long, the
  // index is out of range and gives an empty text, which does not match.
  ASSERT_TRUE(bPumpUntil([&] { return m_Port.GetPacket(TPacketThread::PACKET_LIST_MAX - 1, false) == "P1149"; }));
  EXPECT_EQ(m_Port.u32GetPacketCount(), TPacketThread::PACKET_LIST_MAX);
  // The oldest packets are the ones dropped: of P1000 to P1149, P1050 to P1149 remain, which is
  // 100.
  EXPECT_EQ(m_Port.GetPacket(0, false), "P1050");
  // An index past the end gives an empty text and removes nothing, even when removal is asked for.
  EXPECT_EQ(m_Port.GetPacket(150, true), "");
  EXPECT_EQ(m_Port.u32GetPacketCount(), TPacketThread::PACKET_LIST_MAX);

  TStringList log;
  m_Port.vCopyCommunicationBuffer(&log);
  EXPECT_EQ(log.Count(), TPacketThread::COMMUNICATION_LOG_MAX);
  EXPECT_EQ(log[log.Count() - 1], "RX: \\02\\50\\31\\31\\34\\39\\03");

  m_Port.ClearPacketBuffers();
  EXPECT_EQ(m_Port.u32GetPacketCount(), 0u);
}

TEST_F(CommPortTest, DebugBuffersKeepTheirTail) {
  m_Port.Open();
  m_Port.vSetPacketMode(false);
  const std::string strOld(1001, 'o');
  m_Port.WriteString(strOld);
  m_Port.WriteString("0123456789");
  // All 1011 bytes reach the peer; shortening applies to the debug copy and not to what is sent.
  EXPECT_EQ(m_Peer.strReceive(1011).size(), 1011u);
  // The 1001 old characters are cut to the last DEBUG_BUFFER_KEEP, and the ten new ones follow
  // uncut, so the buffer may be longer than the kept tail.
  EXPECT_EQ(m_Port.GetDebugWriteBuffer(), std::string(TPacketThread::DEBUG_BUFFER_KEEP, 'o') + "0123456789");
  EXPECT_EQ(m_Port.GetDebugWriteBuffer(), "");  // taking empties it
}

TEST_F(CommPortTest, RawModeCollectsEverythingAndTellsTheGuiThread) {
  int iReceived = 0;
  m_Port.vSetOnDataReceived([&](TObject*) { ++iReceived; });
  m_Port.vSetPacketMode(false);
  m_Port.Open();
  m_Peer.vSend("SL:+12 dBm\r\n");
  ASSERT_TRUE(bPumpUntil([&] { return m_Port.strGetReadBuffer() == "SL:+12 dBm\r\n"; }));
  // Waited for separately, because the text can be in the buffer before the notification has been
  // handled on the GUI thread.
  EXPECT_TRUE(bPumpUntil([&] { return iReceived > 0; }));
  EXPECT_EQ(m_Port.GetDebugReadBuffer(), "SL:+12 dBm\r\n");
  EXPECT_EQ(m_Port.u32GetPacketCount(), 0u);
  // Clearing covers the raw text as well as the packet list.
  m_Port.ClearPacketBuffers();
  EXPECT_EQ(m_Port.strGetReadBuffer(), "");
}

TEST_F(CommPortTest, PacketReceivedReachesTheGuiThreadWhileEventsAreOn) {
  const auto guiThread = std::this_thread::get_id();
  int iReceived = 0;
  bool bOnGuiThread = false;
  // The counter is a plain int, which is sound only because the handler runs on the thread that
  // pumps events here; the thread id check holds the port to that.
  m_Port.vSetOnPacketReceived([&](TObject*) {
    ++iReceived;
    bOnGuiThread = std::this_thread::get_id() == guiThread;
  });
  m_Port.vSetPacketMode(true);
  m_Port.Open();
  // With events off the packets are still listed, only nobody is told.
  m_Port.DisableEvents();
  m_Peer.vSend("\x02" "Q\x03");
  EXPECT_EQ(Packets("Q"), std::vector<String>{});
  EXPECT_EQ(iReceived, 0);
  // Told of each packet in turn: the one after, with events on, is the first.
  m_Port.EnableEvents();
  m_Peer.vSend("\x02" "X\x03");
  EXPECT_TRUE(bPumpUntil([&] { return iReceived > 0; }));
  EXPECT_EQ(Packets("X"), std::vector<String>{});
  // Still one after the packets are drained: Q, listed while events were off, is not reported late
  // once they are on again.
  EXPECT_EQ(iReceived, 1);
  EXPECT_TRUE(bOnGuiThread);
}

TEST_F(CommPortTest, OpensAndClosesWithEvents) {
  std::vector<String> events;
  m_Port.OnAfterOpen = [&](TObject*) { events.push_back("open"); };
  m_Port.OnAfterClose = [&](TObject*) { events.push_back("close"); };
  m_Port.Open();
  EXPECT_TRUE(m_Port.bGetConnected());
  m_Port.Open();
  EXPECT_TRUE(m_Port.bGetConnected());
  // The second Open leaves the connection as it is and puts up a message, which the recorder
  // collects. It must not fire OnAfterOpen again, just as the second Close must not fire
  // OnAfterClose.
  EXPECT_EQ(TMessageBoxRecorder::pGetInstalled()->GetTexts(), std::vector<String>{"ComPort COM11 is already open!"});
  m_Port.Close();
  m_Port.Close();
  EXPECT_FALSE(m_Port.bGetConnected());
  EXPECT_EQ(events, (std::vector<String>{"open", "close"}));
}

TEST_F(CommPortTest, APortThatCannotBeOpenedStaysClosed) {
  strLinkComPort(COM_MISSING, "/nonexistent/serial-device");
  TCommPort missing(nullptr);
  missing.vSetComPort(static_cast<TdComPort>(COM_MISSING - 1));
  int iClosed = 0;
  missing.OnAfterClose = [&](TObject*) { ++iClosed; };
  missing.Open();
  EXPECT_FALSE(missing.bGetConnected());
  // A failed open reports itself through OnAfterClose although the port was never open, so a
  // handler cannot assume an OnAfterOpen came before. By default there is no message box and no
  // exception.
  EXPECT_EQ(iClosed, 1);
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());

  // With this setting on, the same failure is thrown to the caller instead, with the port's name
  // in the text.
  missing.vSetExceptionErrors(true);
  try {
    missing.Open();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(String(e.what()), "ComPort [COM13] doesn't exist on this machine or is already in use by another software!");
  }

  // A port another component holds cannot be opened a second time.
  m_Port.Open();
  TCommPort second(nullptr);
  second.vSetComPort(static_cast<TdComPort>(COM_MAIN - 1));
  second.Open();
  // The second component fails while the first keeps its connection, so a failed attempt does not
  // disturb the holder.
  EXPECT_FALSE(second.bGetConnected());
  EXPECT_TRUE(m_Port.bGetConnected());
  vUnlinkComPort(COM_MISSING);
}

TEST_F(CommPortTest, SettingsFollowTheirRules) {
  m_Port.vSetValidBaudRates({br9600, br19200});
  // 256000 is not in the valid set, so the setter puts br9600 in its place instead of keeping the
  // old rate or failing.
  m_Port.vSetBaudRate(br256000);
  EXPECT_EQ(m_Port.tdGetBaudRate(), br9600);
  m_Port.vSetBaudRate(br19200);
  EXPECT_EQ(m_Port.tdGetBaudRate(), br19200);

  // Flow control drives the RTS and CTS settings along with it. A value outside the enum, such as
  // 7, is taken as fcNone and switches both off again.
  m_Port.vSetFlowControl(fcHardware);
  EXPECT_EQ(m_Port.tdGetRTSControl(), rtsHandshake);
  EXPECT_TRUE(m_Port.bGetOutCTSFlow());
  m_Port.vSetFlowControl(static_cast<TdFlowControl>(7));
  EXPECT_EQ(m_Port.tdGetFlowControl(), fcNone);
  EXPECT_EQ(m_Port.tdGetRTSControl(), rtsDisable);
  EXPECT_FALSE(m_Port.bGetOutCTSFlow());

  m_Port.vSetParityBits(pbMark);
  EXPECT_TRUE(m_Port.bGetParity());
  m_Port.vSetParityBits(pbNoParity);
  EXPECT_FALSE(m_Port.bGetParity());

  // sdiALL stands for the whole set: putting it in makes the single items count as present, and
  // taking it out leaves the set empty.
  m_Port.vSetSetupDialogItems({sdiALL});
  EXPECT_TRUE(m_Port.GetSetupDialogItems().Contains(sdiFLOWCONTROL));
  m_Port.DeactivateSetupDialogItem(sdiALL);
  EXPECT_TRUE(m_Port.GetSetupDialogItems().Empty());
}

TEST_F(CommPortTest, ChangingThePortWhileOpenReopensQuietly) {
  TPtyPeer other(COM_OTHER);
  int iEvents = 0;
  m_Port.OnAfterOpen = [&](TObject*) { ++iEvents; };
  m_Port.OnAfterClose = [&](TObject*) { ++iEvents; };
  m_Port.Open();
  // Forgets the event of the first Open, so that only events caused by the port change are
  // counted.
  iEvents = 0;
  m_Port.vSetComPort(static_cast<TdComPort>(COM_OTHER - 1));
  EXPECT_TRUE(m_Port.bGetConnected());
  EXPECT_EQ(iEvents, 0);
  m_Port.vSetPacketMode(true);
  m_Port.WriteString("Q");
  // No sent-data setting was made, so the framed Q also shows that framing of writes is on by
  // default. Receiving it here, and nothing at the old peer, proves the connection really moved.
  EXPECT_EQ(other.strReceive(3), "\x02Q\x03");
  EXPECT_EQ(m_Peer.strReceive(1, 50ms), "");
}

TEST_F(CommPortTest, AvailabilityCountsOwnOpenPortAndNotOthers) {
  TPtyPeer free(COM_OTHER);
  TCommPort holder(nullptr);
  // The holder is set to COM12 but not open yet, so the first check has to find both ports free.
  holder.vSetComPort(static_cast<TdComPort>(COM_OTHER - 1));
  m_Port.vMakePortAvailabilityCheck();
  EXPECT_TRUE(m_Port.GetAvailablePortSet().Contains(static_cast<TdComPort>(COM_MAIN - 1)));
  EXPECT_TRUE(m_Port.GetAvailablePortSet().Contains(static_cast<TdComPort>(COM_OTHER - 1)));

  m_Port.Open();
  holder.Open();
  ASSERT_TRUE(holder.bGetConnected());
  TStringList names;
  // The listing must probe afresh: COM12 was free in the check above and is held by now, so an old
  // result would still contain it.
  m_Port.GetAvailablePorts(&names);
  EXPECT_NE(names.IndexOf("COM11"), -1);  // its own open port
  EXPECT_EQ(names.IndexOf("COM12"), -1);  // held by the other component
  EXPECT_TRUE(m_Port.bGetConnected());    // probing left it alone
}

}  // namespace
