// The Vod Odavovi view: byte count texts, settings, and the window driven
// through its controls against a second PC on loopback: Connect To (the
// server opened first), the refused second connection, pings, the grid's
// rows and activity colours, the network map and the pop-up.
#include "shell/Form_pronetworkview.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "comm/Tcommstack.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Tbasiclogitem.h"
#include "foundation/Thelpfilehandler.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/Accessibility.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/comm/NetTestPeer.h"
#include "tests/platform/EventPump.h"

namespace {

const String PASSWORD = "SunMeadows";
const String ADDRESS_A = "127.0.0.2";  // the PC whose view is shown
const String ADDRESS_B = "127.0.0.1";  // the other PC

TMessageBoxRecorder& boxes() { return *TMessageBoxRecorder::pGetInstalled(); }

// ------------------------------------------------------------ the rules alone

TEST(ProNetworkViewRulesTest, ByteCountsInUnitsCutToSixCharacters) {
  struct TCase {
    std::uint32_t count;
    const char* text;
  };
  const TCase cases[] = {
      {0, "0"},
      {1, "1"},
      {2048, "2048"},
      {2049, "2.0009 K"},
      {100000, "97.656 K"},
      {2097152, "2048 K"},
      {2097153, "2.0000 M"},
      {2147483648U, "2048 M"},
      {2147483649U, "2.0000 G"},
      {4293918720U, "3.9990 G"},
      {4293918721U, ">3.9990 G"},
      {4294967295U, ">3.9990 G"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TProNetworkConnectionListView::strFormatByteCount(c.count), c.text) << c.count;
  }
  DecimalSeparator = ',';
  EXPECT_EQ(TProNetworkConnectionListView::strFormatByteCount(2049), "2,0009 K");
  DecimalSeparator = '.';
}

TEST(ProNetworkViewRulesTest, SettingsReadAndWritten) {
  TXMLFile tree;
  TProNetworkView view(nullptr);
  view.vSetSettingsTree(&tree);
  view.vLoadSettings();  // the node is made when missing; the defaults hold
  ASSERT_NE(tree.GetNode("PRO_NETWORK"), nullptr);
  EXPECT_TRUE(view.bGetAutoPopup());
  EXPECT_EQ(view.strGetLastRemoteAddress(), "");

  struct TCase {
    const char* popup;
    bool on;
  };
  for (const TCase& c : {TCase{"0", false}, TCase{"1", true}, TCase{"7", true}, TCase{"x", false}}) {
    tree.Clear();
    TXMLNode* pNode = tree.AddNode("PRO_NETWORK");
    pNode->AddAttribute("AUTO_POPUP", c.popup);
    pNode->AddAttribute("LAST_REMOTE_ADDRESS", "127.0.0.9");
    view.vLoadSettings();
    EXPECT_EQ(view.bGetAutoPopup(), c.on) << c.popup;
    EXPECT_EQ(view.strGetLastRemoteAddress(), "127.0.0.9");
  }
  TXMLNode workspace("PRO_NETWORK");
  view.vSaveSettings(&workspace);
  EXPECT_EQ(workspace.u32GetAttributeCount(), 1u);
  EXPECT_EQ(workspace.strGetAttributeValue("LAST_REMOTE_ADDRESS", "-"), "127.0.0.9");
  view.vUpdate(&workspace);  // reads nothing
  EXPECT_EQ(view.strGetLastRemoteAddress(), "127.0.0.9");
}

// ------------------------------------------------------------ two PCs

// One PC on its own loopback address; as the main window does, it answers
// ServerGetServerInfo only when told to, and takes a peer's server info into
// the connection it came on.
struct TPc {
  TXMLFile settings;
  TBasicLog log{"CommStackLog", 1000};
  TCommStack stack;
  String strId;
  bool bAnswerServerInfo = true;
  int iPings = 0;

  TPc(const String& strAddress, const String& strIdIn, int iPort) : strId(strIdIn) {
    TXMLNode* pNetwork = settings.AddNode("PRO_NETWORK");
    pNetwork->AddAttribute("ADMIN_PASSWORD", PASSWORD);
    pNetwork->AddAttribute("NETWORK_PORT", IntToStr(iPort));
    stack.vSetSettingsTree(&settings);
    stack.vSetLog(&log);
    stack.vSetProgramId(strId);
    stack.vLoadSettings();
    net().vSetBindAddress(strAddress);
    stack.OnMessageReceived = [this](TCommStackPacket* pPacket) {
      pPacket->vSetHandled(true);
      if (pPacket->strTypeName == "ServerGetServerInfo" && bAnswerServerInfo) {
        vSendServerInfo(pPacket->strSourceAddress);
      } else if (pPacket->strTypeName == "ServerServerInfo") {
        TNetPortConnection* pConnection = stack.pGetConnectionOf(pPacket);
        TXMLNode* pServer = pPacket->pGetBody()->GetNode("SERVER");
        if (pConnection == nullptr || pServer == nullptr) return;
        pConnection->vLoadServerInfo(pServer);
        net().vSetConnectionRemoteId(pConnection, pServer->strGetAttributeValue("SERVER_ID", "0000"));
      }
    };
    stack.pGetPacketList()->OnChange = nullptr;
  }
  TNetPort& net() { return *stack.pGetNetPort(); }
  void vSendServerInfo(const String& strAddress) {
    TCommStackPacket* pInfo = stack.pNewPacket();
    pInfo->strTypeName = "ServerServerInfo";
    pInfo->strAddress = strAddress;
    pInfo->strData = "<SERVER>\r\n\t<SERVER_ID>" + strId +
                     "</SERVER_ID>\r\n\t<SOFTWARE_VERSION>v1.21.1</SOFTWARE_VERSION>\r\n</SERVER>\r\n";
    pInfo->vSend();
  }
  bool bLogHas(const String& strLine) const {
    for (std::uint32_t i = 0; i < log.u32GetCount(); ++i) {
      if (log.pGetItem(i)->strText == strLine) return true;
    }
    return false;
  }
  bool bReceived(const String& strType) const {
    for (std::uint32_t i = 0; i < stack.u32GetPacketCount(); ++i) {
      const TCommStackPacket* pPacket = stack.pGetPacket(i);
      if (pPacket->strTypeName == strType && pPacket->bGetRemote()) return true;
    }
    return false;
  }
  bool bAuthenticated() {
    return net().u32GetConnectionCount() == 1 && net().pGetConnection(0)->bGetConnected() &&
           net().pGetConnection(0)->bGetAuthenticated();
  }
};

class ProNetworkViewTest : public ::testing::Test {
 protected:
  ProNetworkViewTest() : port(iFreeServerPort()), a(ADDRESS_A, "AAAA", port), b(ADDRESS_B, "BBBB", port) {
    b.bAnswerServerInfo = false;
    b.net().vOpen();
    view.vSetSettingsTree(&a.settings);
    view.vSetCommStack(&a.stack);
    view.vSetHelpFileHandler(&help);
    view.vSetNetPort(&a.net());
    view.vLoadSettings();
  }
  ~ProNetworkViewTest() override { view.vSetNetPort(nullptr); }

  TDrawGrid& grid() { return *view.ConnectionListView->ConnectionListGrid; }
  // The colour inside a row's first cell, as painted now.
  TColor rowColor(int row) {
    grid().Repaint();
    const TRect rect = grid().CellRect(0, row);
    return grid().Canvas()->Pixels(rect.left + 1, rect.bottom - 2);
  }
  // "Connect To" with the typed address.
  void vConnectTo(const String& strAddress) {
    boxes().vQueueInput(strAddress);
    view.ConnectButton->Click();
  }
  void vConnectToB() {
    vConnectTo(ADDRESS_B);
    ASSERT_TRUE(bPumpUntil([&] { return a.bAuthenticated() && b.bAuthenticated(); }));
  }
  void vTick() { view.LayoutUpdate->OnTimer(view.LayoutUpdate); }
  String strIconLabel(const String& strName) {
    const TDPIconObject* pIcon = view.MapView->GetIconObject(strName);
    return pIcon != nullptr ? pIcon->strLabel : "<none>";
  }

  int port;
  TPc a;
  TPc b;
  THelpFileHandler help;
  TProNetworkView view{nullptr};
};

TEST_F(ProNetworkViewTest, BuiltAsTheOperatorSeesIt) {
  EXPECT_EQ(view.Caption(), "Vod Odavovi View");
  EXPECT_EQ(view.FormStyle(), fsStayOnTop);
  EXPECT_EQ(view.ClientWidth(), 902);
  EXPECT_EQ(view.ClientHeight(), 455);
  EXPECT_EQ(view.OpenServerButton->Hint(), "Open port to listen inbound connections");
  EXPECT_EQ(view.CloseServerButton->Hint(), "Close all inbound and outbound connections");
  EXPECT_EQ(view.ConnectButton->Hint(), "Open outbound connection to specified address");
  EXPECT_FALSE(view.ClearClosedButton->Visible());
  EXPECT_EQ(view.PingButton->Caption(), "Ping Servers");
  ASSERT_EQ(view.PageControl->PageCount(), 3);
  EXPECT_EQ(view.PageControl->Pages(0)->Caption(), "Connection List");
  EXPECT_EQ(view.PageControl->Pages(1)->Caption(), "Connection Log");
  EXPECT_EQ(view.PageControl->Pages(2)->Caption(), "Network Map");
  EXPECT_FALSE(view.LayoutUpdate->Enabled());
  EXPECT_FALSE(view.ConnectionListView->LayoutUpdate->Enabled());
  view.vStartUpdate();
  EXPECT_TRUE(view.LayoutUpdate->Enabled());
  EXPECT_TRUE(view.ConnectionListView->LayoutUpdate->Enabled());
  EXPECT_EQ(view.LayoutUpdate->Interval(), 500u);
  view.vStopUpdate();
  EXPECT_FALSE(view.LayoutUpdate->Enabled());
  EXPECT_FALSE(view.ConnectionListView->LayoutUpdate->Enabled());

  view.Show();
  // No connection: the header and one empty row; the columns share the width.
  EXPECT_EQ(grid().RowCount(), 2);
  EXPECT_EQ(grid().ColCount(), 7);
  const int width = grid().Width() / 7;
  for (int i = 1; i < 7; ++i) EXPECT_EQ(grid().ColWidths(i), width);
  EXPECT_EQ(grid().ColWidths(0), grid().Width() - 6 * width - 4);
  // The map has this PC alone, its server closed.
  EXPECT_EQ(view.MapView->u32GetIconCount(), 1u);
  EXPECT_EQ(strIconLabel("AAAA"), "Local[v1.21.1]@Server closed...");

  // The server opened: the LED lit in yellow while no PC is connected.
  view.OpenServerButton->Click();
  vTick();
  EXPECT_TRUE(view.ConnectionLed->bGetLedState());
  EXPECT_EQ(view.ConnectionLed->tdGetONColor(), clYellow);
  EXPECT_FALSE(view.OpenServerButton->Enabled());
  EXPECT_TRUE(view.CloseServerButton->Enabled());
  EXPECT_EQ(strIconLabel("AAAA"), "Local[v1.21.1]@Server open...");
  EXPECT_EQ(view.NetworkLogGrid->RowCount(), static_cast<int>(std::max(a.log.u32GetCount(), 1u)));
  view.CloseServerButton->Click();
  vTick();
  EXPECT_FALSE(view.ConnectionLed->bGetLedState());
  EXPECT_TRUE(view.OpenServerButton->Enabled());
  EXPECT_FALSE(view.CloseServerButton->Enabled());
  EXPECT_EQ(strIconLabel("AAAA"), "Local[v1.21.1]@Server closed...");

  // The help LED shows this window's help item.
  vSimulateMouse(view.HelpLed, smPress, mbLeft, TShiftState(), 5, 5);
  vSimulateMouse(view.HelpLed, smRelease, mbLeft, TShiftState(), 5, 5);
  EXPECT_EQ(boxes().GetTexts(), std::vector<String>{THelpFileHandler::NO_HELP_TEXT});
}

TEST_F(ProNetworkViewTest, ConnectToOpensTheServerFirstAndRefusesASecondConnection) {
  ASSERT_EQ(a.net().u8GetListenerFlag(), 0);
  EXPECT_FALSE(view.Visible());
  vConnectToB();
  const String strPort = IntToStr(port);
  EXPECT_EQ(a.net().u8GetListenerFlag(), 1);  // opened first, and stays open
  EXPECT_TRUE(a.bLogHas("Trying to connect to 127.0.0.1:" + strPort));
  EXPECT_EQ(view.strGetLastRemoteAddress(), ADDRESS_B);
  // The input box offered the last address.
  ASSERT_EQ(boxes().GetRecords().size(), 1u);
  EXPECT_EQ(boxes().GetRecords()[0].Input.Caption, "Remote Address Input");
  EXPECT_EQ(boxes().GetRecords()[0].Input.Prompt, "Input");
  // The new connection brings the window up.
  ASSERT_TRUE(bPumpUntil([&] { return view.Visible() && strAccessibleValue(&grid()) == "1"; }));
  EXPECT_EQ(grid().RowCount(), 2);
  EXPECT_EQ(strAccessibleName(&grid()), "Connections");
  EXPECT_EQ(TProNetworkConnectionListView::strGetCellText(*a.net().pGetConnection(0), 1), ADDRESS_B);
  EXPECT_EQ(TProNetworkConnectionListView::strGetCellText(*a.net().pGetConnection(0), 3), strPort);

  vConnectTo(ADDRESS_B);
  EXPECT_EQ(boxes().GetTexts(), std::vector<String>{"Cannot open another connection to '127.0.0.1'!"});
  EXPECT_TRUE(a.bLogHas("Failed to connect to 127.0.0.1:" + strPort));
  EXPECT_EQ(a.net().u32GetConnectionCount(), 1u);

  // Ping Servers: the other PC receives a ServerPing.
  view.PingButton->Click();
  ASSERT_TRUE(bPumpUntil([&] { return b.bReceived("ServerPing"); }));
  ASSERT_GE(a.stack.u32GetPacketCount(), 1u);
  bool bDescribed = false;
  for (std::uint32_t i = 0; i < a.stack.u32GetPacketCount(); ++i) {
    bDescribed = bDescribed || a.stack.pGetPacket(i)->strDescription == "Ping to 127.0.0.1";
  }
  EXPECT_TRUE(bDescribed);
}

TEST_F(ProNetworkViewTest, CancelledOrUnstorableAddressesChangeNothing) {
  boxes().vQueueInputCancel();
  view.ConnectButton->Click();
  for (const char* address : {"127.0.0.1<x>", "127.0.0.1\n", "127.0.0.1>"}) vConnectTo(address);
  EXPECT_EQ(view.strGetLastRemoteAddress(), "");
  EXPECT_EQ(a.net().u8GetListenerFlag(), 0);
  EXPECT_EQ(a.net().u32GetConnectionCount(), 0u);
  EXPECT_EQ(boxes().GetTexts().size(), 3u);
  for (const String& text : boxes().GetTexts()) {
    EXPECT_EQ(text, "\"Remote Address\" cannot hold line breaks, NUL characters, \"<\" or \">\"!");
  }
}

TEST_F(ProNetworkViewTest, RowsAreActiveAfterTrafficAndIdleThreeStepsLater) {
  view.Show();
  vConnectToB();
  auto& frame = *view.ConnectionListView;
  TNetPortConnection& connection = *a.net().pGetConnection(0);
  // Frames arrived during the handshake.
  ASSERT_NE(connection.u8GetActivityCount(), 0);
  EXPECT_EQ(rowColor(1), frame.OpenActiveLed->tdGetOFFColor());
  // Three steps with no frame in between leave the row idle; a late frame
  // of the handshake starts the count again, and the steps are taken again.
  const auto packets = [&] { return connection.u32GetPacketsReceived() + connection.u32GetPacketsSent(); };
  EXPECT_TRUE(bPumpUntil([&] {
    const std::uint32_t u32Before = packets();
    for (int step = 0; step < 3; ++step) frame.LayoutUpdateTimer(frame.LayoutUpdate);
    const bool bIdle = connection.u8GetActivityCount() == 0 && rowColor(1) == frame.OpenIdleLed->tdGetOFFColor();
    return bIdle && packets() == u32Before;
  }));
  EXPECT_EQ(frame.OpenIdleLed->tdGetOFFColor(), RGB(200, 255, 200));
  EXPECT_EQ(frame.OpenActiveLed->tdGetOFFColor(), RGB(200, 180, 255));
  EXPECT_EQ(frame.ClosedLed->tdGetOFFColor(), RGB(255, 200, 200));
  // The header row.
  EXPECT_EQ(rowColor(0), ColorToRGB(clBtnFace));

  // A connection that is not connected (nobody listens there) is Closed.
  a.net().vOpenNewConnection("127.0.0.3", IntToStr(port));
  frame.ChangeDelayTimer(frame.ChangeDelay);
  EXPECT_EQ(grid().RowCount(), 3);
  EXPECT_EQ(frame.tdGetRowColor(*a.net().pGetConnection(1)), frame.ClosedLed->tdGetOFFColor());
  // The hidden "Clear Closed" drops it (unless its failed connect did first).
  view.ClearClosedButton->Click();
  EXPECT_EQ(a.net().u32GetConnectionCount(), 1u);
  ASSERT_TRUE(bPumpUntil([&] { return grid().RowCount() == 2; }));
}

TEST_F(ProNetworkViewTest, ABurstOfStrangersIsDrawnOnceAsTheListStandsAfterIt) {
  view.Show();
  vConnectToB();
  a.net().u32HandshakeSeconds = 600;  // the strangers that stay, stay
  auto& frame = *view.ConnectionListView;
  // Strangers from twenty addresses, fifteen of them leaving at once.
  std::vector<int> strangers;
  for (int i = 0; i < 20; ++i) {
    const String strFrom = "127.0.0." + IntToStr(10 + i);
    sockaddr_in local = TRawPeer::Address(0);
    inet_pton(AF_INET, strFrom.c_str(), &local.sin_addr);
    sockaddr_in remote = TRawPeer::Address(port);
    inet_pton(AF_INET, ADDRESS_A.c_str(), &remote.sin_addr);
    const int iFd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(bind(iFd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(connect(iFd, reinterpret_cast<sockaddr*>(&remote), sizeof remote), 0);
    strangers.push_back(iFd);
  }
  for (int i = 0; i < 15; ++i) close(strangers[static_cast<std::size_t>(i)]);
  // One row for each connection that stayed, the peer's among them.
  const auto bShown = [&](const String& strAddress) {
    for (int row = 1; row < grid().RowCount(); ++row) {
      if (frame.strCellText(1, row) == strAddress) return true;
    }
    return false;
  };
  EXPECT_TRUE(bPumpUntil([&] {
    return a.net().u32GetConnectionCount() == 6 && grid().RowCount() == 7 && strAccessibleValue(&grid()) == "6" &&
           bShown(ADDRESS_B) && bShown("127.0.0.29");
  }));
  for (int i = 15; i < 20; ++i) close(strangers[static_cast<std::size_t>(i)]);

  // Changes one after the other, with no turn of the event loop between
  // them, are one refresh.
  int iRefreshes = 0;
  const auto onChange = frame.OnChange;
  frame.OnChange = [&] {
    ++iRefreshes;
    onChange();
  };
  for (int i = 0; i < 100; ++i) frame.vOnConnectionListChanged();
  ASSERT_TRUE(bPumpUntil([&] { return iRefreshes > 0; }));
  EXPECT_EQ(iRefreshes, 1);
  frame.OnChange = onChange;
}

TEST_F(ProNetworkViewTest, AServerThatCannotListenFailsTheConnectWithABox) {
  // Another program holds this PC's address and port.
  TPc squatter(ADDRESS_A, "CCCC", port);
  squatter.net().vOpen();
  vConnectTo(ADDRESS_B);
  EXPECT_EQ(boxes().GetTexts(), std::vector<String>{"Failed to open connection to '127.0.0.1'!"});
  EXPECT_TRUE(a.bLogHas("Failed to connect to 127.0.0.1:" + IntToStr(port)));
  EXPECT_EQ(a.net().u8GetListenerFlag(), 0);
  EXPECT_EQ(a.net().u32GetConnectionCount(), 0u);
  EXPECT_EQ(view.strGetLastRemoteAddress(), ADDRESS_B);
}

TEST_F(ProNetworkViewTest, TheMapShowsAPeerOnlyOnceItsServerInfoArrived) {
  view.Show();
  vConnectToB();
  vTick();
  // The remote ID is still "0000": no icon for it.
  EXPECT_EQ(a.net().pGetConnection(0)->strGetRemoteId(), "0000");
  EXPECT_EQ(view.MapView->u32GetIconCount(), 1u);
  const TNetPortConnection& connection = *a.net().pGetConnection(0);
  EXPECT_EQ(strIconLabel("AAAA"),
            "Local[v1.21.1]@" + connection.strGetLocalAddress() + ":" + connection.strGetLocalPort());
  EXPECT_EQ(connection.strGetLocalAddress(), ADDRESS_A);

  b.vSendServerInfo(ADDRESS_A);
  ASSERT_TRUE(bPumpUntil([&] { return view.MapView->IconExists("BBBB"); }));
  EXPECT_EQ(strIconLabel("BBBB"), "Remote[v1.21.1]@127.0.0.1:" + IntToStr(port));
  // This PC dialled: the link goes from here to there.
  EXPECT_TRUE(view.MapView->LinkExists("AAAA", "BBBB"));
  EXPECT_FALSE(view.MapView->LinkExists("BBBB", "AAAA"));
  EXPECT_EQ(view.MapView->GetLinkObject("AAAA", "BBBB")->strLabel, "AAAA->BBBB");

  // The server closed: the connection goes, and its icon at the next update.
  view.CloseServerButton->Click();
  ASSERT_TRUE(bPumpUntil([&] { return a.net().u32GetConnectionCount() == 0; }));
  vTick();
  EXPECT_FALSE(view.MapView->IconExists("BBBB"));
  EXPECT_EQ(strIconLabel("AAAA"), "Local[v1.21.1]@Server closed...");
  EXPECT_EQ(grid().RowCount(), 2);
  EXPECT_TRUE(boxes().GetTexts().empty());
}

TEST_F(ProNetworkViewTest, AnAcceptedConnectionLinksFromThePeerAndPanelsTooSmallPlaceAtZero) {
  view.Show();
  // A map smaller than 50 pixels: the bounds less 50 are negative.
  view.MapView->SetAlign(alNone);
  view.MapView->SetBounds(0, 0, 40, 30);
  a.net().vOpen();
  // B dials A this time; A learns B's ID from its server info.
  b.net().vConnectTo(ADDRESS_A);
  ASSERT_TRUE(bPumpUntil([&] { return a.bAuthenticated() && b.bAuthenticated(); }));
  b.vSendServerInfo(ADDRESS_A);
  ASSERT_TRUE(bPumpUntil([&] { return view.MapView->IconExists("BBBB"); }));
  EXPECT_TRUE(view.MapView->LinkExists("BBBB", "AAAA"));
  EXPECT_EQ(view.MapView->GetLinkObject("BBBB", "AAAA")->strLabel, "BBBB->AAAA");
  ASSERT_LT(view.MapView->Width(), 50);
  // Placed as at (0, 0), not where the panel puts icons of negative coordinates.
  view.MapView->CreateIcon("ZERO", "", 0, 0, 0);
  EXPECT_EQ(view.MapView->GetIconObject("BBBB")->Pos, view.MapView->GetIconObject("ZERO")->Pos);
  EXPECT_TRUE(boxes().GetTexts().empty());
}

TEST_F(ProNetworkViewTest, WithoutPopUpANewConnectionLeavesTheWindowHidden) {
  a.settings.GetNode("PRO_NETWORK")->AddAttribute("AUTO_POPUP", "0");
  view.vLoadSettings();
  vConnectToB();
  ASSERT_TRUE(bPumpUntil([&] { return strAccessibleValue(&grid()) == "1"; }));
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(grid().RowCount(), 2);
  EXPECT_EQ(view.MapView->u32GetIconCount(), 1u);  // the map follows all the same
}

TEST(ProNetworkViewLifetimeTest, ClosesAnAttachedPortAndLeavesADetachedOneAlone) {
  auto pPort = std::make_unique<TNetPort>();
  pPort->vSetBindAddress(ADDRESS_B);
  pPort->vOpen("0");
  {
    TProNetworkView view(nullptr);
    view.vSetNetPort(pPort.get());
    ASSERT_TRUE(pPort->OnConnectionListChanged);
  }
  EXPECT_EQ(pPort->u8GetListenerFlag(), 0);
  EXPECT_FALSE(pPort->OnConnectionListChanged);
  EXPECT_FALSE(pPort->OnServerInfoLoaded);

  // Shut-down: the port is detached and freed before the view goes.
  auto pView = std::make_unique<TProNetworkView>(nullptr);
  pView->vSetNetPort(pPort.get());
  pView->vStartUpdate();
  pView->vStopUpdate();
  pView->vSetNetPort(nullptr);
  pPort.reset();
  pView->LayoutUpdate->OnTimer(pView->LayoutUpdate);
  pView->vUpdateMapView();
  pView.reset();
}

}  // namespace
