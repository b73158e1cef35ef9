/*
 * Checks the window that shows the stack's packets as rows of a grid. The first tests call the
 * plain functions that turn a packet's flags into a progress value, its fields into cell texts,
 * and a wide text into a shortened one. The later ones bind a window to a live stack: a change of
 * the packet list reaches the window through the stack's single OnPacketListChanged callback and
 * sets the row count, while a row's colour is read from the packet at the next paint. Real traffic
 * comes from a simulated modem on a serial port and from a second stack connected over the
 * loopback network.
 */
#include "shell/Form_commstackview.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>
#include <string>

#include "comm/Commport.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/QtHost.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"

namespace {

constexpr int COM_NUMBER = 61;  // this binary's port; other binaries use others

TMessageBoxRecorder& boxes() { return *TMessageBoxRecorder::pGetInstalled(); }

// ------------------------------------------------------------ the rules alone

TEST(CommStackViewRulesTest, ProgressFollowsTheFlagsInTwoSteps) {
  struct TCase {
    bool sent, acknowledged, remote;
    std::uint8_t status;
    TPacketProgress progress;
  };
  // For a local packet the sent flag is looked at first, then acknowledged, then the status: 1 is
  // success and a higher one an error. A remote packet skips the first two steps, so it starts at
  // ppDelivered with none of those flags set.
  const TCase cases[] = {
      {false, false, false, 0, ppPending},
      {false, true, false, 1, ppPending},  // not sent: the rest does not count
      {true, false, false, 0, ppSent},
      {true, false, false, 1, ppSent},  // sent, not delivered: Sent whatever the status
      {true, false, false, 2, ppSent},
      {true, true, false, 0, ppDelivered},
      {true, true, false, 1, ppHandledOk},
      {true, true, false, 2, ppHandledError},
      {true, true, false, 3, ppHandledError},
      {true, true, false, 6, ppHandledError},
      {false, false, true, 0, ppDelivered},  // received from the network
      {false, false, true, 1, ppHandledOk},
      {false, false, true, 3, ppHandledError},
  };
  for (const TCase& c : cases) {
    // A fresh packet for each case keeps flags of the previous one from carrying over.
    TCommStackPacket packet;
    packet.vSetSent(c.sent);
    packet.vSetAcknowledged(c.acknowledged);
    packet.vSetRemote(c.remote);
    packet.vSetStatus(c.status);
    EXPECT_EQ(GetPacketProgress(packet), c.progress)
        << c.sent << c.acknowledged << c.remote << int(c.status);
  }
}

TEST(CommStackViewRulesTest, CellTexts) {
  TCommStackPacket packet;
  packet.strDescription = "GET message to 05";
  packet.strTypeName = "GET";
  packet.strKey = "1A2B";
  packet.u32Alarm = 17;
  packet.u32Linger = 3;
  packet.vSetSent(true);
  // The texts stand in column order. Column 3 is "Yes" because of the sent flag, and the last two
  // are the numbers from u32Alarm and u32Linger.
  const char* const local[] = {"GET message to 05", "GET", "1A2B", "Yes", "No", "No", "17", "3"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(strGetPacketCellText(packet, i), local[i]) << i;
  packet.vSetRemote(true);
  packet.vSetHandled(true);
  // Being remote outweighs the sent flag, which is still set from above.
  EXPECT_EQ(strGetPacketCellText(packet, 3), "---");
  EXPECT_EQ(strGetPacketCellText(packet, 4), "---");
  EXPECT_EQ(strGetPacketCellText(packet, 5), "Yes");
  // The columns are 0 to 7; an index past them gives an empty text.
  EXPECT_EQ(strGetPacketCellText(packet, 8), "");
}

TEST(CommStackViewRulesTest, TextsTooWideAreCutWithDots) {
  // Every character 10 pixels wide: "XXXX" and "...." are both 40.
  const auto width = [](const String& s) { return static_cast<int>(s.size()) * 10; };
  // The room for text is the cell's width less the 40 pixels of "XXXX", not the full width.
  EXPECT_EQ(strFitCellText("abcdef", 100, width), "abcdef");       // 60 <= 100 - 40
  // The limit of 60 applies to the letters before the dots, so the whole result is 90 wide and
  // still fits the cell of 100.
  EXPECT_EQ(strFitCellText("abcdefg", 100, width), "abcdef...");   // 70 > 60: cut to 60
  EXPECT_EQ(strFitCellText("abcdefghijkl", 60, width), "ab...");
  // Here the room is 20 - 40, below zero: every letter goes and the dots alone remain.
  EXPECT_EQ(strFitCellText("abc", 20, width), "...");
}

// ------------------------------------------------------------ on a real stack

class CommStackViewTest : public ::testing::Test {
 protected:
  CommStackViewTest() {
    settings.AddNode("ALARM")->AddAttribute("ALARM_TIME", "300");
    // The settings tree must be filled and handed over before vLoadSettings, which reads from it.
    stack.vSetSettingsTree(&settings);
    stack.vSetLog(&log);
    stack.vSetProgramId("AAAA");
    stack.vLoadSettings();
    // The stack's timer is stopped so that packets do not change or age between the steps of a
    // test.
    stack.pGetTimer()->SetEnabled(false);
    view.vSetCommStack(&stack);
    view.SetClientHeight(346);
    // Shown here because a hidden window does not follow the packet list, and most tests count
    // rows.
    view.Show();
  }

  TDrawGrid& grid() { return *view.CommStackViewFrame->PacketListGrid; }
  // The colour inside a row's first cell, as painted now.
  TColor rowColor(int row) {
    // The canvas holds what was painted last, so without a repaint a change of the packet's state
    // would not show in the pixel.
    grid().Repaint();
    const TRect rect = grid().CellRect(2, row);
    return grid().Canvas()->Pixels(rect.left + 1, rect.bottom - 2);
  }
  TColor color(TPacketProgress progress) { return view.CommStackViewFrame->tdGetProgressColor(progress); }
  // What a reader hears the colour say, on any cell of the row.
  std::string rowHeard(int row) {
    // Goes through Qt's accessibility interface, as a screen reader does. Note that cellAt takes
    // the row first, while CellRect above takes the column first.
    QAccessibleInterface* pGrid = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&grid()));
    return pGrid->tableInterface()->cellAt(row, 3)->text(QAccessible::Description).toStdString();
  }

  TXMLFile settings;
  TBasicLog log{"CommStackLog", 1000};
  TCommStack stack;
  // Declared last and so destroyed first: the view takes its callback off the stack while the
  // stack still exists.
  TCommStackView view{nullptr};
};

TEST_F(CommStackViewTest, RowsFollowThePacketList) {
  EXPECT_EQ(view.Caption(), "Communications Stack View");
  // An empty list still gives two rows, the heading and one blank row. The first packet fills the
  // blank one, so the count grows only from the second packet on: three packets make four rows.
  EXPECT_EQ(grid().RowCount(), 2);
  EXPECT_EQ(grid().ColCount(), 8);
  TCommStackPacket* pFirst = stack.pNewPacket();
  EXPECT_EQ(grid().RowCount(), 2);
  stack.pNewPacket();
  stack.pNewPacket();
  EXPECT_EQ(grid().RowCount(), 4);
  stack.bDeletePacketByKey(pFirst->strKey);
  EXPECT_EQ(grid().RowCount(), 3);
  EXPECT_EQ(grid().ColWidths(1), 200);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(grid().ColWidths(i), 60);
  // Column 0 takes what the others leave: the grid's width less six columns of 60, one of 200, and
  // 4 pixels.
  EXPECT_EQ(grid().ColWidths(0), grid().Width() - 6 * 60 - 200 - 4);
}

// Hidden, the view lets the list's changes pass and catches up when shown.
TEST_F(CommStackViewTest, AHiddenViewLaysItselfOutWhenShown) {
  view.Hide();
  stack.pNewPacket();
  stack.pNewPacket();
  // Two packets would need three rows; the hidden window still has the two it started with.
  EXPECT_EQ(grid().RowCount(), 2);
  view.Show();
  EXPECT_EQ(grid().RowCount(), 3);
}

TEST_F(CommStackViewTest, TheWidthIsFixedAndTheHeightFree) {
  const int width = view.Width();
  view.SetWidth(width - 100);
  EXPECT_EQ(view.Width(), width);
  const int rows = grid().Height();
  view.SetHeight(view.Height() + 200);
  EXPECT_GT(grid().Height(), rows);
}

TEST_F(CommStackViewTest, AGetToTheModemGoesFromPendingToHandledOk) {
  TSimModem modem(COM_NUMBER, {"--slave", "5"}, true);
  ASSERT_TRUE(modem.bStarted());
  TComPortConnection* pSlot = stack.pGetComPort()->pGetConnection("ComPort1");
  pSlot->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
  stack.pGetComPort()->vOpenConnection("ComPort1");
  ASSERT_TRUE(pSlot->bGetConnected());

  // Despite its name this only builds the request with its checksum. The caller sets OnAnswer and
  // calls vSend, which leaves a moment to see the row as pending.
  const auto send = [&](const String& strText) {
    TCommStackPacket* pRequest = stack.pNewPacket();
    pRequest->strTypeName = "GET";
    pRequest->strDescription = "GET message to 05";
    pRequest->strDestination = "ComPort1";
    pRequest->strData = strText + strCountCRC16(strText);
    pRequest->vSetExpectsData(true);
    return pRequest;
  };
  TCommStackPacket* pRequest = send("050003GET");
  EXPECT_EQ(rowColor(1), color(ppPending));
  EXPECT_EQ(rowHeard(1), "Pending");
  bool bAnswered = false;
  // Set before vSend so that the answer cannot arrive without a handler.
  pRequest->OnAnswer = [&](TCommStackPacket*) { bAnswered = true; };
  pRequest->vSend();
  ASSERT_TRUE(bPumpUntil([&] { return bAnswered; }));
  EXPECT_EQ(rowColor(1), color(ppHandledOk));
  EXPECT_EQ(rowHeard(1), "Handled OK");
  EXPECT_EQ(grid().RowCount(), 2);

  // From here the modem refuses requests to slave 5, so the same request ends with an error
  // status, in the second row.
  ASSERT_TRUE(modem.bSet("refuse", "5"));
  TCommStackPacket* pRefused = send("050003GET");
  bool bRefused = false;
  pRefused->OnAnswer = [&](TCommStackPacket*) { bRefused = true; };
  pRefused->vSend();
  ASSERT_TRUE(bPumpUntil([&] { return bRefused; }));
  EXPECT_EQ(pRefused->u8GetStatus(), TCommStackPacket::STATUS_REFUSED);
  EXPECT_EQ(rowColor(2), color(ppHandledError));
  EXPECT_EQ(rowHeard(2), "Handled ERROR");
  // The modem is local to this test and goes before the fixture's stack, so the port is closed
  // while its peer is still there.
  stack.pGetComPort()->vCloseAll();
}

TEST_F(CommStackViewTest, NothingIsDrawnBeforeAListIsBound) {
  TCommStackView unbound(nullptr);
  unbound.Show();
  TDrawGrid& g = *unbound.CommStackViewFrame->PacketListGrid;
  // Painting with no stack bound must not reach for a packet; the cell then has some colour other
  // than that of a pending one.
  g.Repaint();
  const TRect rect = g.CellRect(2, 1);
  EXPECT_NE(g.Canvas()->Pixels(rect.left + 1, rect.top + 1), color(ppPending));
}

TEST_F(CommStackViewTest, SetTtlRefusesNonNumbersAndNegatives) {
  boxes().vQueueInput("abc");
  view.SetTTLMenuItemClick(nullptr);
  boxes().vQueueInput("-1");
  view.SetTTLMenuItemClick(nullptr);
  boxes().vQueueInputCancel();
  view.SetTTLMenuItemClick(nullptr);
  EXPECT_EQ(stack.u32TimeToLive, 3600u);
  boxes().vQueueInput("10");
  // The third input was cancelled, which changes nothing and shows no box. This fourth one is
  // valid.
  view.SetTTLMenuItemClick(nullptr);
  EXPECT_EQ(stack.u32TimeToLive, 10u);
  const auto records = boxes().GetRecords();
  ASSERT_EQ(records.size(), 7u);
  // Four inputs and three boxes make the seven records. The two refused inputs and the accepted
  // one are each followed by a box, the cancelled one by none, so records 4 and 5 are both inputs.
  for (int i : {0, 2, 4, 5}) ASSERT_TRUE(records[i].bIsInput) << i;
  EXPECT_EQ(records[0].Input.Caption, "Insert new TTL value");
  EXPECT_EQ(records[0].Input.Prompt, "Input");
  // The input proposes the value in force, still 3600 after two refusals and a cancel.
  EXPECT_EQ(records[5].Input.Value, "3600");
  EXPECT_EQ(records[1].Box.Text, "Invalid input!");
  EXPECT_EQ(records[1].Box.Type, mtError);
  EXPECT_EQ(records[3].Box.Text, "Invalid input!");
  EXPECT_EQ(records[6].Box.Text, "TTL changed to 10");
  EXPECT_EQ(records[6].Box.Type, mtInformation);
}

TEST_F(CommStackViewTest, ANewVttlAppliesToPacketsMadeAfterwards) {
  TCommStackPacket* pOld = stack.pNewPacket();
  boxes().vQueueInput("7");
  view.SetVTTLMenuItemClick(nullptr);
  EXPECT_EQ(boxes().GetRecords()[0].Input.Caption, "Insert new VTTL value");
  EXPECT_EQ(boxes().GetRecords()[0].Input.Value, "3");
  EXPECT_EQ(boxes().GetTexts().back(), "VTTL changed to 7");
  TCommStackPacket* pNew = stack.pNewPacket();
  // The value is taken over when a packet is made, so the older packet keeps 3.
  EXPECT_EQ(strGetPacketCellText(*pOld, 7), "3");
  EXPECT_EQ(strGetPacketCellText(*pNew, 7), "7");
}

TEST_F(CommStackViewTest, APacketFromTheNetworkShowsDashes) {
  // Empty passwords on both PCs: the handshake grants, and the other PC then
  // asks for this one's server info and lists.
  TXMLNode* pNetwork = settings.AddNode("PRO_NETWORK");
  pNetwork->AddAttribute("ADMIN_PASSWORD", "");
  // Port 0 lets the system choose a free port, so parallel runs do not collide. The real number is
  // known once the listener is open, which is why the other stack's settings are written after
  // vOpen.
  pNetwork->AddAttribute("NETWORK_PORT", "0");
  stack.vLoadSettings();
  stack.pGetNetPort()->vSetBindAddress("127.0.0.1");
  stack.pGetNetPort()->vOpen("0");
  TXMLFile otherSettings;
  TXMLNode* pOtherNetwork = otherSettings.AddNode("PRO_NETWORK");
  pOtherNetwork->AddAttribute("ADMIN_PASSWORD", "");
  pOtherNetwork->AddAttribute("NETWORK_PORT", IntToStr(stack.pGetNetPort()->iGetListenerPort()));
  TCommStack other;
  other.vSetSettingsTree(&otherSettings);
  other.vSetProgramId("BBBB");
  other.vLoadSettings();
  other.pGetNetPort()->vSetBindAddress("127.0.0.1");
  std::vector<TCommStackPacket*> received;
  stack.OnMessageReceived = [&](TCommStackPacket* p) { received.push_back(p); };
  other.pGetNetPort()->vConnectTo("127.0.0.1");
  ASSERT_TRUE(bPumpUntil([&] { return !received.empty(); }));
  TCommStackPacket* pIn = received.back();
  EXPECT_EQ(strGetPacketCellText(*pIn, 3), "---");
  EXPECT_EQ(strGetPacketCellText(*pIn, 4), "---");
  std::uint32_t u32Row = 0;
  // Packet i is drawn in row i + 1, below the heading, so 0 can stand for "not found".
  for (std::uint32_t i = 0; i < stack.u32GetPacketCount(); ++i) {
    if (stack.pGetPacket(i) == pIn) u32Row = i + 1;
  }
  ASSERT_GT(u32Row, 0u);
  // A received packet counts as delivered from the start. Whether it is already handled depends on
  // timing, so just the two earlier colours are ruled out.
  EXPECT_NE(rowColor(static_cast<int>(u32Row)), color(ppPending));
  EXPECT_NE(rowColor(static_cast<int>(u32Row)), color(ppSent));
  // The handler refers to the local vector, which goes before the stack does.
  stack.OnMessageReceived = nullptr;
  stack.pGetNetPort()->vClose();
}

TEST_F(CommStackViewTest, DestroyingTheViewUnbindsTheStack) {
  {
    TCommStackView other(nullptr);
    // The callback has room for one view, so this replaces the fixture's view. Once the inner one
    // is gone, nobody is bound.
    other.vSetCommStack(&stack);
    EXPECT_TRUE(static_cast<bool>(stack.OnPacketListChanged));
  }
  EXPECT_FALSE(static_cast<bool>(stack.OnPacketListChanged));
  stack.pNewPacket();  // no call into a gone view
}

}  // namespace
