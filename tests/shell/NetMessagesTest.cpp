// The application's Vod Odavovi messages between PCs on loopback: the real
// main window A (offscreen; its local slave behind the simulated modem on
// COM1) on 127.0.0.2, a second comm stack B on 127.0.0.1 playing another PC,
// and a third one, C on 127.0.0.3, where a stranger is needed. Server
// information, slave lists, remote slave windows, broadcasts, remote reads
// and writes both ways, and what a peer must not reach.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tnetport.h"
#include "comm/Tnetportframe.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Tbasiclogitem.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/Bars.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StdCtrls.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"
#include "slaves/Tslaveframe.h"
#include "tests/ClockSeam.h"
#include "tests/comm/NetTestPeer.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/ProgramDir.h"
#include "tests/shell/ToolWindows.h"

namespace {

const String PASSWORD = "SunMeadows";
const String ADDRESS_A = "127.0.0.2";
const String ADDRESS_B = "127.0.0.1";
const String ADDRESS_C = "127.0.0.3";

TMessageBoxRecorder& boxes() { return *TMessageBoxRecorder::pGetInstalled(); }

// A message as another PC received it.
struct TReceived {
  String strType;
  String strData;
};

// Another PC: a bare comm stack on its own loopback address that records
// what reaches it from A and answers ServerGetServerInfo with its own SERVER
// node.
struct TOtherPc {
  TXMLFile settings;
  TBasicLog log{"CommStackLog", 1000};
  TCommStack stack;
  String strId;
  std::vector<TReceived> received;
  // The server infos A owes: one for the handshake's request, one per copy of
  // each sync's request.
  std::size_t szInfoAnswers = 1;

  TOtherPc(const String& strAddress, const String& strIdIn, int iPort) : strId(strIdIn) {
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
      // Only A's messages: the PCs also meet each other through A's server list.
      if (pPacket->strSourceAddress == ADDRESS_A) received.push_back({pPacket->strTypeName, pPacket->strData});
      if (pPacket->strTypeName != "ServerGetServerInfo") return;
      TCommStackPacket* pInfo = stack.pNewPacket();
      pInfo->strTypeName = "ServerServerInfo";
      pInfo->strAddress = pPacket->strSourceAddress;
      pInfo->strData = "<SERVER>\r\n\t<SOFTWARE_VERSION>v1.21.1</SOFTWARE_VERSION>\r\n\t<SERVER_ID>" + strId +
                       "</SERVER_ID>\r\n</SERVER>\r\n";
      stack.vSendReply(pInfo, pPacket);
    };
  }
  TNetPort& net() { return *stack.pGetNetPort(); }

  void vSend(const String& strType, const String& strData) {
    TCommStackPacket* pPacket = stack.pNewPacket();
    pPacket->strTypeName = strType;
    pPacket->strAddress = ADDRESS_A;
    pPacket->strData = strData;
    pPacket->vSend();
  }
  // Sends, then waits until A has handled it: A answers a later
  // ServerGetServerInfo only after everything sent before on the connection.
  bool bSendAndSync(const String& strType, const String& strData) {
    vSend(strType, strData);
    return bSync();
  }
  // A message by address goes out on every authenticated connection to A, and
  // A answers each copy: counting one answer per sync, an answer still on its
  // way would pass the next sync before A handled what that one followed.
  bool bSync(std::chrono::milliseconds bound = WAIT_BOUND) {
    szInfoAnswers += u32ConnectionsToA();
    vSend("ServerGetServerInfo", "");
    return bPumpUntil([&] { return u32Count("ServerServerInfo") >= szInfoAnswers; }, bound);
  }
  std::size_t u32Count(const String& strType) const {
    std::size_t szCount = 0;
    for (const TReceived& message : received) szCount += message.strType == strType ? 1 : 0;
    return szCount;
  }
  // The data of the last message of that type; "" when none came.
  String strLast(const String& strType) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
      if (it->strType == strType) return it->strData;
    }
    return String();
  }
  bool bAuthenticated() {
    for (std::uint32_t i = 0; i < net().u32GetConnectionCount(); ++i) {
      if (net().pGetConnection(i)->bGetAuthenticated()) return true;
    }
    return false;
  }
  std::uint32_t u32ConnectionsToA() {
    std::uint32_t u32Count = 0;
    for (std::uint32_t i = 0; i < net().u32GetConnectionCount(); ++i) {
      const TNetPortConnection* pConnection = net().pGetConnection(i);
      if (pConnection->bGetAuthenticated() && pConnection->strGetRemoteAddress() == ADDRESS_A) ++u32Count;
    }
    return u32Count;
  }
};

// The SLAVE node text with one attribute of the SLAVE node set.
String strWithAttribute(const String& strText, const String& strKey, const String& strValue) {
  TXMLFile tree;
  tree.vSetAsText(strText);
  tree.GetNode("SLAVE")->GetAttribute(strKey, true)->vSetValue(strValue);
  return tree.strGetAsText();
}

// The SLAVE node text (network form) of a slave hosted by the PC strHostId,
// as that PC's window writes it.
String strHostedSlaveText(const String& strHostId, const String& strName, String* pstrSlaveId = nullptr) {
  std::unique_ptr<TMDIChild> pWindow(new TMDIChild(Application, 0, 0, 0));
  pWindow->vSetHostProgramId(strHostId);
  pWindow->vGenerateIds();
  pWindow->vSetName(strName);
  pWindow->vSetAddress(7);
  if (pstrSlaveId != nullptr) *pstrSlaveId = pWindow->strGetSlaveId();
  // Connected at its host, so that its remote window takes commands.
  return strWithAttribute(pWindow->strBuildSlaveXml(), "CONNECTION_STATE", "1");
}

// The text with every occurrence of one text replaced.
String strReplaced(String strText, const String& strFrom, const String& strTo) {
  for (std::size_t at = strText.find(strFrom); at != String::npos; at = strText.find(strFrom, at + strTo.size())) {
    strText.replace(at, strFrom.size(), strTo);
  }
  return strText;
}

class NetMessagesTest : public ::testing::Test {
 protected:
  NetMessagesTest() : port(iFreeServerPort()), b(ADDRESS_B, "BBBB", port) {
    pForm = new TMainForm(Application);
    pTools = std::make_unique<TToolWindows>();
    pForm->Show();
    pForm->vSetProgramId("AAAA");
    pForm->pGetCommStack()->strAdminPassword = PASSWORD;
    pForm->pGetNetPort()->vSetBindAddress(ADDRESS_A);
    pForm->pGetNetPort()->vSetPortNumber(static_cast<std::uint32_t>(port));
    b.net().vOpen();
  }
  ~NetMessagesTest() override {
    if (!pForm->bGetShuttingDown()) pForm->Close();
    pTools.reset();
    delete pForm;
  }

  TSlaveList& slaves() const { return *pForm->pGetSlaveList(); }
  TMDIChild* pSlave(const String& strSlaveId) const { return slaves().pGetItemByKey(strSlaveId); }
  TMDIChild* pLocal() const { return slaves().pGetItem(0); }
  TNetPort& netA() const { return *pForm->pGetNetPort(); }

  // B dials A and both pass the handshake.
  void vConnectB() {
    netA().vOpen();
    b.net().vConnectTo(ADDRESS_A);
    ASSERT_TRUE(bPumpUntil([&] { return b.bAuthenticated() && netA().u32GetConnectionCount() == 1; }));
    ASSERT_TRUE(b.bSync());
  }
  bool bLogHas(const String& strPart) const {
    const TBasicLog* pLog = pForm->pGetCommStack()->pGetLog();
    for (std::uint32_t i = 0; i < pLog->u32GetCount(); ++i) {
      if (pLog->pGetItem(i)->strText.find(strPart) != String::npos) return true;
    }
    return false;
  }
  bool bPacketDescribed(const String& strDescription) const {
    const TCommStack& stack = *pForm->pGetCommStack();
    for (std::uint32_t i = 0; i < stack.u32GetPacketCount(); ++i) {
      if (stack.pGetPacket(i)->strDescription == strDescription) return true;
    }
    return false;
  }
  // A remote slave window of B's, made by B's ServerSlaveCreate.
  TMDIChild* pCreateRemote(const String& strName) {
    String strSlaveId;
    const String strText = strHostedSlaveText("BBBB", strName, &strSlaveId);
    EXPECT_TRUE(b.bSendAndSync("ServerSlaveCreate", strText));
    return pSlave(strSlaveId);
  }
  // The modem received a frame holding the text (the event loop runs meanwhile).
  static bool bModemReceived(TSimModem& modem, const String& strText,
                             std::chrono::milliseconds bound = WAIT_BOUND) {
    const String strHexText = strHex(strText);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      Application->ProcessMessages();
      const std::string strLine = modem.strWaitLine("RX ", std::chrono::milliseconds(5));
      if (!strLine.empty() && strLine.find(strHexText) != std::string::npos) return true;
    }
    return false;
  }
  // A's local slave on COM1, behind the modem, its port open.
  void vOpenLocalSlave() {
    pForm->vCreateSlaveWindow(1);
    pForm->pGetComPort()->vOpenConnection("ComPort1");
    ASSERT_TRUE(pLocal()->bIsConnected());
  }

  TTestProgramDir programDir;
  int port;
  TOtherPc b;
  TMainForm* pForm = nullptr;
  std::unique_ptr<TToolWindows> pTools;
};

// ------------------------------------------------------------ server side

TEST_F(NetMessagesTest, AnotherPcGetsTheServerInfoAndTheLocalSlavesOnly) {
  vConnectB();
  // No local slave: the ServerGetSlaveList is acknowledged, nothing more.
  const String strInfo = b.strLast("ServerServerInfo");
  EXPECT_EQ(b.u32Count("ServerSlaveList"), 0u);
  EXPECT_TRUE(bPacketDescribed("Server ServerInfo to 127.0.0.1 [ServerGetServerInfo]"));
  TXMLFile info;
  info.vSetAsText(strInfo);
  TXMLNode* pServer = info.GetNode("SERVER");
  ASSERT_NE(pServer, nullptr);
  // The keys in their order, then the connection list.
  ASSERT_GE(pServer->u32GetAttributeCount(), 3u);
  const char* const keys[][2] = {
      {"SOFTWARE_VERSION", "v1.21.1"}, {"SOFTWARE_VERSION_NUMBER", "121010"}, {"SERVER_ID", "AAAA"}};
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pServer->pGetAttribute(i)->strName, keys[i][0]);
    EXPECT_EQ(pServer->pGetAttribute(i)->strValue, keys[i][1]);
  }
  ASSERT_EQ(pServer->u32GetNodeCount(), 1u);
  EXPECT_EQ(pServer->pGetNode(0)->strName, "CONNECTION_LIST");
  EXPECT_EQ(pServer->pGetNode(0)->u32GetNodeCount(), 1u);

  // With a local slave and a remote one: the list holds the local one alone,
  // as a top-level SLAVE node.
  pForm->vCreateSlaveWindow(1);
  pCreateRemote("Pump");
  ASSERT_EQ(slaves().u32GetCount(), 2u);
  ASSERT_TRUE(b.bSendAndSync("ServerGetSlaveList", ""));
  ASSERT_EQ(b.u32Count("ServerSlaveList"), 1u);
  TXMLFile list;
  list.vSetAsText(b.strLast("ServerSlaveList"));
  ASSERT_EQ(list.u32GetNodeCount(), 1u);
  EXPECT_EQ(list.pGetNode(0)->strName, "SLAVE");
  EXPECT_EQ(list.pGetNode(0)->strGetAttributeValue("SLAVE_ID", ""), pLocal()->strGetSlaveId());
  EXPECT_EQ(list.pGetNode(0)->strGetAttributeValue("PROGRAM_ID", ""), "AAAA");
  EXPECT_TRUE(bPacketDescribed("Server SlaveList to 127.0.0.1 [ServerGetSlaveList]"));

  // A new program ID goes to every connected PC.
  pForm->vSetProgramId("A2A2");
  ASSERT_TRUE(bPumpUntil([&] { return b.strLast("ServerServerInfo").find("A2A2") != String::npos; }));
  EXPECT_TRUE(boxes().GetTexts().empty());
}

TEST_F(NetMessagesTest, TheSlaveListHoldsEveryChangePeersAreToldOf) {
  pForm->vCreateSlaveWindow(1);
  vConnectB();
  TMDIChild* pWindow = pLocal();
  auto now = std::chrono::steady_clock::now();
  const TScopedMonotonicClock clock([&] { return now; });
  const auto listed = [&](const String& strKey) {
    const std::size_t szLists = b.u32Count("ServerSlaveList");
    EXPECT_TRUE(b.bSendAndSync("ServerGetSlaveList", ""));
    EXPECT_EQ(b.u32Count("ServerSlaveList"), szLists + 1);
    TXMLFile list;
    list.vSetAsText(b.strLast("ServerSlaveList"));
    return list.u32GetNodeCount() == 1 ? list.pGetNode(0)->strGetAttributeValue(strKey, "") : String("no one slave");
  };
  EXPECT_EQ(listed("NAME"), pWindow->strGetName());
  // A change told to peers is in the next list at once, however soon.
  pWindow->vSetName("Reservoir");
  pWindow->vBroadcastSlaveUpdate();
  EXPECT_EQ(listed("NAME"), "Reservoir");
  // One told to none (the window moved) is in a list asked for a little later.
  pWindow->SetLeft(pWindow->Left() + 40);
  now += TMDIChild::SLAVE_XML_SHARED_FOR;
  EXPECT_EQ(listed("LEFT"), IntToStr(pWindow->Left()));
  EXPECT_EQ(b.strLast("ServerSlaveList"), pWindow->strBuildSlaveXml());
}

TEST_F(NetMessagesTest, ConnectToBothWaysSharesTheLocalSlave) {
  pForm->vCreateSlaveWindow(1);
  const String strLocalId = pLocal()->strGetSlaveId();
  // A dials through its view; then, all closed, B dials A.
  for (const bool bADials : {true, false}) {
    SCOPED_TRACE(bADials ? "A dials" : "B dials");
    b.received.clear();
    if (bADials) {
      boxes().vQueueInput(ADDRESS_B);
      ProNetworkView->ConnectButton->Click();
    } else {
      netA().vOpen();
      b.net().vConnectTo(ADDRESS_A);
    }
    ASSERT_TRUE(bPumpUntil([&] { return b.u32Count("ServerSlaveList") == 1; }));
    EXPECT_NE(b.strLast("ServerSlaveList").find(strLocalId), String::npos);
    ASSERT_EQ(netA().u32GetConnectionCount(), 1u);
    EXPECT_EQ(netA().pGetConnection(0)->u8GetType(),
              bADials ? TNetPortConnection::TYPE_OPENED : TNetPortConnection::TYPE_ACCEPTED);
    // A learnt B's identity from its answer, on that connection.
    ASSERT_TRUE(bPumpUntil([&] { return netA().pGetConnection(0)->strGetRemoteId() == "BBBB"; }));
    netA().vClose();
    netA().vRemoveClosedConnections();
    ASSERT_TRUE(bPumpUntil([&] {
      for (std::uint32_t i = 0; i < b.net().u32GetConnectionCount(); ++i) {
        if (b.net().pGetConnection(i)->bGetConnected()) return false;
      }
      return true;
    }));
    b.net().vRemoveClosedConnections();
  }
  EXPECT_TRUE(boxes().GetTexts().empty());
}

// ------------------------------------------------------------ remote windows

TEST_F(NetMessagesTest, RemoteWindowsFollowTheirHostAndLeaveWithItsConnection) {
  pForm->vCreateSlaveWindow(1);
  vConnectB();
  TMDIChild* pRemote = pCreateRemote("Pump");
  ASSERT_NE(pRemote, nullptr);
  EXPECT_EQ(pRemote->u8GetRemote(), 1);
  EXPECT_EQ(pRemote->Caption(), "Pump [remote on BBBB]");
  EXPECT_EQ(pRemote->strGetHostAddress(), ADDRESS_B);
  EXPECT_EQ(pRemote->StatusBar->Panels()->Items(3)->Text(), ADDRESS_B);
  const String strRemoteId = pRemote->strGetSlaveId();

  // A second connection from the same address, A dialling B this time:
  // closing it leaves the windows of the first alone.
  netA().vOpenNewConnection(ADDRESS_B, IntToStr(port));
  ASSERT_TRUE(bPumpUntil([&] {
    return netA().u32GetConnectionCount() == 2 && netA().pGetConnection(1)->bGetAuthenticated() &&
           netA().pGetConnection(1)->strGetRemoteId() == "BBBB";
  }));
  ASSERT_EQ(netA().pGetConnection(1)->strGetRemoteAddress(), ADDRESS_B);
  ++b.szInfoAnswers;  // the second handshake's
  ASSERT_TRUE(b.bSync());
  netA().vCloseConnection(netA().pGetConnection(1));
  ASSERT_TRUE(bPumpUntil([&] { return netA().u32GetConnectionCount() == 1 && b.u32ConnectionsToA() == 1; }));
  ASSERT_TRUE(b.bSync());
  ASSERT_EQ(pSlave(strRemoteId), pRemote);

  // An update with CONNECTION_STATE 0: disconnected. A second create of the
  // same ID opens no second window.
  const String strUpdate = strWithAttribute(
      strWithAttribute(strWithAttribute(strHostedSlaveText("BBBB", "Pump"), "SLAVE_ID", strRemoteId), "NAME", "Pump 2"),
      "CONNECTION_STATE", "0");
  ASSERT_TRUE(b.bSendAndSync("ServerSlaveUpdate", strUpdate));
  EXPECT_EQ(pRemote->Caption(), "Pump 2 [remote on BBBB]");
  EXPECT_EQ(pRemote->StatusBar->Panels()->Items(4)->Text(), "Disconnected");
  ASSERT_TRUE(b.bSendAndSync("ServerSlaveCreate", strUpdate));
  EXPECT_EQ(slaves().u32GetCount(), 2u);

  // The host's close closes it without a box.
  ASSERT_TRUE(b.bSendAndSync("ServerSlaveClose", strRemoteId));
  ASSERT_TRUE(bPumpUntil([&] { return pSlave(strRemoteId) == nullptr && pForm->MDIChildCount() == 1; }));

  // B's disconnect takes B's windows; C's window and the local one stay.
  TOtherPc c(ADDRESS_C, "CCCC", port);
  c.net().vConnectTo(ADDRESS_A);
  ASSERT_TRUE(bPumpUntil([&] { return c.bAuthenticated(); }));
  ASSERT_TRUE(c.bSync());
  String strOfC;
  ASSERT_TRUE(c.bSendAndSync("ServerSlaveCreate", strHostedSlaveText("CCCC", "Fan", &strOfC)));
  ASSERT_NE(pSlave(strOfC), nullptr);
  EXPECT_EQ(pSlave(strOfC)->Caption(), "Fan [remote on CCCC]");
  pCreateRemote("Valve");
  ASSERT_EQ(slaves().u32GetCount(), 3u);
  b.net().vCloseAllConnections();
  ASSERT_TRUE(bPumpUntil([&] { return slaves().u32GetCount() == 2; }));
  EXPECT_NE(pSlave(strOfC), nullptr);
  EXPECT_EQ(pLocal()->u8GetRemote(), 0);
  EXPECT_TRUE(boxes().GetTexts().empty());
}

TEST_F(NetMessagesTest, ARemoteWindowClosedWhileItsRequestWaitsIsNeverCalledBack) {
  // The host is the raw frame peer, which acknowledges only when told to.
  const int iPortA = iFreeServerPort();
  netA().vSetBindAddress(ADDRESS_B);
  netA().vOpen(IntToStr(iPortA));
  TRawPeer host(iPortA);
  ASSERT_TRUE(host.bConnected());
  ASSERT_EQ(host.strReadType(), "ServerAuthenticationRequest");
  host.vSendMessage("ServerAuthenticationRequestResponse", "0001", PASSWORD);
  String strSlaveId;
  host.vSendMessage("ServerServerInfo", "0002", "<SERVER>\r\n\t<SERVER_ID>RRRR</SERVER_ID>\r\n</SERVER>\r\n");
  host.vSendMessage("ServerSlaveCreate", "0003", strHostedSlaveText("RRRR", "Pump", &strSlaveId));
  ASSERT_TRUE(bPumpUntil([&] { return pSlave(strSlaveId) != nullptr; }));
  TMDIChild* pRemote = pSlave(strSlaveId);
  EXPECT_EQ(pRemote->Caption(), "Pump [remote on RRRR]");

  // Manual update: the host receives the read with the slave's ID.
  pRemote->ManualUpdateButton->Click();
  EXPECT_EQ(pRemote->u8GetBusy(), 1);
  NetFrame::TMessage request;
  do {
    ASSERT_TRUE(host.bRead(request));
  } while (strGetNetPacketTypeName(request.u16Type) != "SlaveRemoteGet");
  EXPECT_EQ(request.strData, strSlaveId);
  TCommStackEntry* pEntry = pForm->pGetCommStack()->pGetPacketList()->pGetItemByKey(request.strKey);
  ASSERT_NE(pEntry, nullptr);
  const TCommStackPacketRef pRequest = pEntry->pPacket;
  EXPECT_EQ(pRequest->strDescription, "Remote Slave GET message to 127.0.0.1");
  EXPECT_TRUE(pRequest->bGetExpectsData());

  // Closed and gone before the acknowledgement: the answer finds nobody.
  pRemote->vSetClosedByMainWindow(1);
  pRemote->Close();
  ASSERT_TRUE(bPumpUntil([&] { return pForm->MDIChildCount() == 0; }));
  host.vSendMessage("ServerAck", "0004", request.strKey);
  ASSERT_TRUE(bPumpUntil([&] { return pRequest->bGetAnswered(); }));
  EXPECT_EQ(pRequest->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);

  // An open remote window's wait ends with the acknowledgement.
  String strOtherId;
  host.vSendMessage("ServerSlaveCreate", "0005", strHostedSlaveText("RRRR", "Valve", &strOtherId));
  ASSERT_TRUE(bPumpUntil([&] { return pSlave(strOtherId) != nullptr; }));
  TMDIChild* pOther = pSlave(strOtherId);
  pOther->ManualUpdateButton->Click();
  do {
    ASSERT_TRUE(host.bRead(request));
  } while (strGetNetPacketTypeName(request.u16Type) != "SlaveRemoteGet");
  EXPECT_EQ(pOther->u8GetBusy(), 1);
  host.vSendMessage("ServerAck", "0006", request.strKey);
  ASSERT_TRUE(bPumpUntil([&] { return pOther->u8GetBusy() == 0; }));
  EXPECT_TRUE(pOther->ManualUpdateButton->Enabled());

  // An output click writes through the host; the host's update ends the
  // write before any acknowledgement.
  TVexonPort* pDo1 = pOther->Ext0->pGetPort("DO1");
  pOther->vOnOutputPortClick(pOther->Ext0, pDo1);
  do {
    ASSERT_TRUE(host.bRead(request));
  } while (strGetNetPacketTypeName(request.u16Type) != "SlaveRemoteSet");
  EXPECT_EQ(pOther->u8GetSending(), 1);
  EXPECT_FALSE(pDo1->bGetConfirmed());
  TXMLFile written;
  written.vSetAsText(request.strData);
  ASSERT_NE(written.GetNode("SLAVE"), nullptr);
  EXPECT_EQ(written.GetNode("SLAVE")->GetNode("EXTENSION_0")->GetNode("DO1")->strGetAttributeValue("VALUE", ""), "1");
  host.vSendMessage("ServerSlaveUpdate", "0007", written.strGetAsText());
  ASSERT_TRUE(bPumpUntil([&] { return pOther->u8GetSending() == 0; }));
  EXPECT_TRUE(pDo1->bGetConfirmed());
  EXPECT_EQ(pDo1->u32GetPortValue(), 1u);
  EXPECT_TRUE(boxes().GetTexts().empty());
}

// ------------------------------------------------------------ with the modem

TEST_F(NetMessagesTest, BroadcastsAndServedRequestsBetweenTheModemAndAnotherPc) {
  TSimModem modem{1, {"--slave", "1"}};
  ASSERT_TRUE(modem.bStarted());
  vOpenLocalSlave();
  vConnectB();
  TMDIChild* pLocalSlave = pLocal();
  const String strLocalId = pLocalSlave->strGetSlaveId();

  // An answer of the slave goes to B as a ServerSlaveUpdate.
  const std::size_t szUpdates = b.u32Count("ServerSlaveUpdate");
  pLocalSlave->ManualUpdateButton->Click();
  ASSERT_TRUE(bPumpUntil([&] { return b.u32Count("ServerSlaveUpdate") > szUpdates; }));
  EXPECT_TRUE(bPacketDescribed("Broadcasted SlaveUpdate message to 127.0.0.1"));
  TXMLFile update;
  update.vSetAsText(b.strLast("ServerSlaveUpdate"));
  ASSERT_NE(update.GetNode("SLAVE"), nullptr);
  EXPECT_EQ(update.GetNode("SLAVE")->strGetAttributeValue("SLAVE_ID", ""), strLocalId);
  EXPECT_EQ(update.GetNode("SLAVE")->strGetAttributeValue("CONNECTION_STATE", ""), "1");
  // So does an answer that comes after the window stopped waiting for it.
  ASSERT_TRUE(bPumpUntil([&] { return pLocalSlave->u8GetSending() == 0 && pLocalSlave->u8GetBusy() == 0; }));
  const std::size_t szBeforeLate = b.u32Count("ServerSlaveUpdate");
  TCommStackPacket late;
  late.vSetStatus(TCommStackPacket::STATUS_DELIVERED);
  pLocalSlave->vOnAnswer(&late, 1);
  EXPECT_TRUE(late.bGetHandled());
  ASSERT_TRUE(bPumpUntil([&] { return b.u32Count("ServerSlaveUpdate") > szBeforeLate; }));

  // B's write with DO1 on (and a forged ID and route on it): the modem
  // gets the SET, the port its value and nothing else.
  TVexonPort* pDo1 = pLocalSlave->Ext0->pGetPort("DO1");
  const String strDo1Id = pDo1->strId;
  ASSERT_EQ(pDo1->u32GetPortValue(), 0u);
  TXMLNode* pDo1Node = update.GetNode("SLAVE")->GetNode("EXTENSION_0")->GetNode("DO1");
  ASSERT_NE(pDo1Node, nullptr);
  pDo1Node->GetAttribute("VALUE", true)->vSetValue("1");
  pDo1Node->GetAttribute("ID", true)->vSetValue("BBBB0000FFFF");
  pDo1Node->GetAttribute("ROUTED", true)->vSetValue("1");
  pDo1Node->GetAttribute("AUTOMATED", true)->vSetValue("1");
  pDo1Node->GetAttribute("LABEL", true)->vSetValue("Forged");
  modem.strWaitLine("nothing", std::chrono::milliseconds(50));  // drops the lines so far
  b.vSend("SlaveRemoteSet", update.strGetAsText());
  ASSERT_TRUE(bModemReceived(modem, "SET"));
  EXPECT_EQ(pDo1->u32GetPortValue(), 1u);
  EXPECT_EQ(pDo1->strId, strDo1Id);
  EXPECT_FALSE(pDo1->bGetRouted());
  EXPECT_FALSE(pDo1->bGetAutomated());
  EXPECT_NE(pDo1->strGetLabel(), "Forged");

  // B's read, a second after the last: the modem gets the GET, B the
  // update after the answer.
  const TScopedMonotonicClock secondOn([] { return std::chrono::steady_clock::now() + TMDIChild::READ_SERVED_FOR; });
  ASSERT_TRUE(bPumpUntil([&] { return pLocalSlave->u8GetSending() == 0 && pLocalSlave->u8GetBusy() == 0; }));
  const std::size_t szBefore = b.u32Count("ServerSlaveUpdate");
  b.vSend("SlaveRemoteGet", strLocalId);
  ASSERT_TRUE(bModemReceived(modem, "GET"));
  ASSERT_TRUE(bPumpUntil([&] { return b.u32Count("ServerSlaveUpdate") > szBefore; }));
  EXPECT_TRUE(boxes().GetTexts().empty());
}

// A peer's reads add nothing to the radio line beyond the slave's own
// polling, and every one is answered: a read on its way, a slave the window
// polls, or one read within the last second is not read again (the peer
// holds its latest answer, broadcast with it).
TEST_F(NetMessagesTest, APeersReadsAddNoSerialTrafficBeyondTheSlavesOwnPolling) {
  TSimModem modem{1, {"--slave", "1"}};
  ASSERT_TRUE(modem.bStarted());
  vOpenLocalSlave();
  vConnectB();
  TMDIChild* pLocalSlave = pLocal();
  const String strLocalId = pLocalSlave->strGetSlaveId();
  // Past any read the set-up made.
  auto now = std::chrono::steady_clock::now() + TMDIChild::READ_SERVED_FOR;
  const TScopedMonotonicClock clock([&] { return now; });
  const String strGet = strHex("GET");
  const String strSet = strHex("SET");
  // B's reads, each one acknowledged and any read it started over before
  // the next; then the reads the modem got meanwhile, up to a write from
  // the window as the sentinel.
  // Held by the callbacks, which a request that failed the test may outlive it with.
  const auto pAcknowledged = std::make_shared<std::uint32_t>(0);
  const auto u32ReadsFor = [&](int iRequests) -> std::uint32_t {
    for (int i = 0; i < iRequests; ++i) {
      const std::uint32_t u32Before = *pAcknowledged;
      TCommStackPacket* pGet = b.stack.pNewPacket();
      pGet->strTypeName = "SlaveRemoteGet";
      pGet->strAddress = ADDRESS_A;
      pGet->strData = strLocalId;
      pGet->OnAnswer = [pAcknowledged](TCommStackPacket* pPacket) {
        if (pPacket->u8GetStatus() == TCommStackPacket::STATUS_DELIVERED) ++*pAcknowledged;
      };
      pGet->vSend();
      if (!bPumpUntil([&] { return *pAcknowledged > u32Before && pLocalSlave->u8GetBusy() == 0; })) return 1000;
    }
    if (!bPumpUntil([&] { return pLocalSlave->u8GetSending() == 0; })) return 1000;
    pLocalSlave->SendAnalogDataButton->Click();
    std::uint32_t u32Reads = 0;
    bool bSentinel = false;
    // The loop runs meanwhile: the port's thread hands its notices over.
    const bool bCame = bPumpUntil([&] {
      const std::string strLine = modem.strWaitLine("RX ", std::chrono::milliseconds(5));
      if (strLine.find(strGet) != std::string::npos) ++u32Reads;
      bSentinel = strLine.find(strSet) != std::string::npos;
      return bSentinel;
    });
    return bCame && bPumpUntil([&] { return pLocalSlave->u8GetSending() == 0; }) ? u32Reads : 1000;
  };
  modem.strWaitLine("nothing", std::chrono::milliseconds(50));  // drops the lines so far
  // Manual: the first read goes to the slave, the rest of that second are
  // served from its answer; a second later a read goes out again.
  EXPECT_EQ(u32ReadsFor(10), 1u);
  now += TMDIChild::READ_SERVED_FOR;
  EXPECT_EQ(u32ReadsFor(1), 1u);
  // Polled by the window (every hour here), the slave is never read for B.
  TTimeOfDay hourly;
  hourly.vSetHour(1);
  pLocalSlave->vSetUpdateTime(hourly);
  pLocalSlave->vSetUpdateMode(TMDIChild::MODE_TIME);
  now += TMDIChild::READ_SERVED_FOR;
  EXPECT_EQ(u32ReadsFor(10), 0u);
  EXPECT_TRUE(boxes().GetTexts().empty());
}

// ------------------------------------------------------------ hostile peers

TEST_F(NetMessagesTest, PeersReachNothingButTheirOwnRemoteWindows) {
  TSimModem modem{1, {"--slave", "1"}};
  ASSERT_TRUE(modem.bStarted());
  vOpenLocalSlave();
  vConnectB();
  TOtherPc c(ADDRESS_C, "CCCC", port);
  c.net().vConnectTo(ADDRESS_A);
  ASSERT_TRUE(bPumpUntil([&] { return c.bAuthenticated(); }));
  ASSERT_TRUE(c.bSync());
  TMDIChild* pOfB = pCreateRemote("Pump");
  ASSERT_NE(pOfB, nullptr);
  TMDIChild* pLocalSlave = pLocal();
  const String strLocalId = pLocalSlave->strGetSlaveId();
  const String strOfB = pOfB->strGetSlaveId();

  // Bodies naming A's local slave, or B's window, with another name.
  auto strRenamed = [](const TMDIChild* pWindow) {
    return strWithAttribute(pWindow->strBuildSlaveXml(), "NAME", "Hijacked");
  };
  const String strBadExtensions = strWithAttribute(strHostedSlaveText("BBBB", "Bad"), "EXTENSIONS", "XYZ");
  const String strBadLeft = strWithAttribute(strHostedSlaveText("BBBB", "Bad"), "LEFT", "left");
  const String strBadLayout = strWithAttribute(strHostedSlaveText("BBBB", "Bad"), "LAYOUT", "9");
  struct TCase {
    const char* what;
    TOtherPc* pPeer;
    String strType;
    String strData;
  };
  const TCase cases[] = {
      {"B closes A's local slave", &b, "ServerSlaveClose", strLocalId},
      {"B updates A's local slave", &b, "ServerSlaveUpdate", strRenamed(pLocalSlave)},
      {"B lists A's local slave", &b, "ServerSlaveList", strRenamed(pLocalSlave)},
      {"C closes B's window", &c, "ServerSlaveClose", strOfB},
      {"C updates B's window", &c, "ServerSlaveUpdate", strRenamed(pOfB)},
      {"C lists B's window", &c, "ServerSlaveList", strRenamed(pOfB)},
      {"B reads its own remote window", &b, "SlaveRemoteGet", strOfB},
      {"B writes its own remote window", &b, "SlaveRemoteSet", pOfB->strBuildSlaveXml()},
      {"a top-level node that is no SLAVE", &b, "ServerSlaveList", "<THING>\r\n\t<SLAVE_ID>BBBB1234</SLAVE_ID>\r\n</THING>\r\n"},
      {"no SLAVE node", &b, "ServerSlaveCreate", "<THING>\r\n</THING>\r\n"},
      {"bad EXTENSIONS", &b, "ServerSlaveCreate", strBadExtensions},
      {"LEFT no number", &b, "ServerSlaveCreate", strBadLeft},
      {"LAYOUT out of range", &b, "ServerSlaveCreate", strBadLayout},
      {"a list of bad nodes", &b, "ServerSlaveList", strBadExtensions + strBadLeft},
      {"a SERVER_ID of 3 characters", &b, "ServerServerInfo", "<SERVER>\r\n\t<SERVER_ID>XYZ</SERVER_ID>\r\n</SERVER>\r\n"},
      {"no SERVER node", &b, "ServerServerInfo", "garbage"},
      {"an unknown server type", &b, "ServerEmptyPacket", "x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    modem.strWaitLine("nothing", std::chrono::milliseconds(20));
    ASSERT_TRUE(c.pPeer->bSendAndSync(c.strType, c.strData));
    ASSERT_EQ(slaves().u32GetCount(), 2u);
    EXPECT_EQ(pSlave(strLocalId), pLocalSlave);
    EXPECT_EQ(pSlave(strOfB), pOfB);
    EXPECT_EQ(pLocalSlave->Caption(), "Vexon 100 1");
    EXPECT_EQ(pOfB->Caption(), "Pump [remote on BBBB]");
    EXPECT_EQ(netA().pGetConnection(0)->strGetRemoteId(), "BBBB");
    // Nothing went out on the COM port for a remote window.
    EXPECT_FALSE(bModemReceived(modem, "", std::chrono::milliseconds(100)));
  }
  EXPECT_TRUE(bLogHas("is local here"));
  EXPECT_TRUE(bLogHas("is hosted behind another connection"));
  EXPECT_TRUE(bLogHas("is a remote one here"));
  EXPECT_TRUE(bLogHas("not created"));
  EXPECT_TRUE(bLogHas("is not of 4 characters"));
  EXPECT_TRUE(boxes().GetTexts().empty());
}

TEST_F(NetMessagesTest, RemoteWindowsCountTowardsTheSlaveLimit) {
  pForm->vCreateSlaveWindow(1);
  vConnectB();
  String strFirstId;
  const String strText = strHostedSlaveText("BBBB", "Pump", &strFirstId);
  for (int i = 0; i < 130; ++i) {
    char acId[9];
    std::snprintf(acId, sizeof acId, "BBBB%04X", i);
    b.vSend("ServerSlaveCreate", strReplaced(strText, strFirstId, acId));
  }
  // Many windows open meanwhile: a generous bound.
  ASSERT_TRUE(b.bSync(std::chrono::minutes(3)));
  EXPECT_EQ(pForm->MDIChildCount(), TMainForm::MAX_SLAVES);
  EXPECT_EQ(slaves().u32GetCount(), static_cast<std::uint32_t>(TMainForm::MAX_SLAVES));
  EXPECT_NE(pSlave("BBBB007C"), nullptr);
  EXPECT_EQ(pSlave("BBBB007D"), nullptr);
  EXPECT_TRUE(bLogHas("not created: the limit of 126 slave windows is reached"));
  EXPECT_TRUE(boxes().GetTexts().empty());
}

}  // namespace

// The bounds a receiver puts on each message type leave room above the
// largest message of that type that the program writes: a slave of the most
// ports (a base unit of type 1 and three extensions of type 1, each port
// with its own name) alone and as a full slave list.
TEST(NetMessageBoundsTest, TheLargestSlaveTheProgramWritesFitsWithRoom) {
  TForm mainForm(nullptr);
  mainForm.SetFormStyle(fsMDIForm);
  mainForm.Show();
  TMDIChild slave(&mainForm, 0, 0, 1);
  slave.Ext0->vSetDeviceType(1);
  slave.vSetExtensions("111");
  slave.vSetHostProgramId("AB12");
  slave.vGenerateIds();
  slave.vSetName(String(64, 'N'));
  TXMLNode list;
  slave.vWriteNetworkSettings(list.AddNode("SLAVE"));
  const std::size_t szNode = list.strGetAsText().size();
  EXPECT_GT(szNode, 40000u);  // the largest kind indeed
  EXPECT_LT(szNode * 2, NetFrame::SLAVE_NODE_PAYLOAD_LENGTH);
  EXPECT_LT(szNode * TMainForm::MAX_SLAVES * 5 / 4, NetFrame::SLAVE_LIST_PAYLOAD_LENGTH);
}
