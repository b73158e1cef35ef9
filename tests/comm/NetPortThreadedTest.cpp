// The Vod Odavovi port and its connections on loopback: accepting and
// opening connections, framed packets both ways, counters, callbacks on the
// GUI thread, closing, socket errors, a raw peer that sends malformed,
// split, byte-by-byte and oversized frames, many peers that drop together,
// and strangers that never authenticate.
#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "comm/Tcommstackpacket.h"
#include "comm/Tnetport.h"
#include "comm/Tnetportframe.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/ClockSeam.h"
#include "tests/ProcEntries.h"
#include "tests/comm/NetTestPeer.h"

namespace {

const String LOOPBACK = "127.0.0.1";

// A listening port and what it has heard.
struct TListeningPort {
  TNetPort port;
  std::vector<TCommStackPacketRef> received;
  std::vector<TNetPortConnection*> opened;
  std::vector<String> closed;  // names of the connections that closed
  bool bOffGuiThread = false;
  std::thread::id guiThread = std::this_thread::get_id();

  TListeningPort() {
    // Raw peers never authenticate: the tests close strangers themselves,
    // however slowly a busy machine runs them.
    port.u32HandshakeSeconds = 3600;
    port.vSetProgramId("AAAA");
    port.vSetBindAddress(LOOPBACK);
    port.OnPacketReceived = [this](const TCommStackPacketRef& pPacket, TNetPortConnection*) {
      bOffGuiThread |= std::this_thread::get_id() != guiThread;
      received.push_back(pPacket);
    };
    port.OnConnectionOpened = [this](TNetPortConnection* pConnection) {
      bOffGuiThread |= std::this_thread::get_id() != guiThread;
      opened.push_back(pConnection);
    };
    port.OnConnectionClosed = [this](TNetPortConnection* pConnection) {
      bOffGuiThread |= std::this_thread::get_id() != guiThread;
      closed.push_back(pConnection->strGetName());
    };
  }
  void vListen() { port.vOpen("0"); }
  int iPort() const { return port.iGetListenerPort(); }
};

TCommStackPacketRef pMakePacket(const String& strType, const String& strKey, const String& strData,
                                const String& strAddress = LOOPBACK) {
  auto pPacket = std::make_shared<TCommStackPacket>();
  pPacket->strTypeName = strType;
  pPacket->strKey = strKey;
  pPacket->strData = strData;
  pPacket->strAddress = strAddress;
  return pPacket;
}

class NetPortTest : public ::testing::Test {
 protected:
  // B connects to A; both ends connected.
  void vConnectPair() {
    a.vListen();
    b.port.vSetPortNumber(static_cast<std::uint32_t>(a.iPort()));
    b.port.vConnectTo(LOOPBACK);
    ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1 && b.opened.size() == 1; }));
  }
  // As the comm stack marks a pair whose handshake has completed: past it,
  // each message type may carry what it is made for.
  void vConnectAuthenticatedPair() {
    vConnectPair();
    a.port.pGetConnection(0)->vSetAuthenticated(true);
    b.port.pGetConnection(0)->vSetAuthenticated(true);
  }
  // Sends a sentinel from B to A, queued after what B sent before, and waits
  // until A has it and B has counted it written: B's connection reports a
  // written packet on the GUI thread before it writes the next, so whatever
  // it did for the earlier packets is done.
  void vSentinelFromB(const String& strKey) {
    auto pSentinel = pMakePacket("ServerAck", strKey, "");
    b.port.vQueuePacket(pSentinel);
    ASSERT_TRUE(bPumpUntil([&] {
      return pSentinel->bGetSent() && !a.received.empty() && a.received.back()->strKey == strKey;
    }));
  }
  // A peer on the address dials A and authenticates: the address is known
  // from then on. Its connection stays while the peer is kept.
  void vAuthenticateFrom(const char* pszAddress, std::unique_ptr<TRawPeer>& pPeer) {
    const std::size_t szOpened = a.opened.size();
    pPeer = pPeerFrom(pszAddress, a.iPort());
    ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == szOpened + 1; }));
    ASSERT_TRUE(a.port.bAdmitPassword(*a.opened.back(), "secret", "secret"));
    a.opened.back()->vSetAuthenticated(true);
  }
  TListeningPort a;
  TListeningPort b;
};

TEST_F(NetPortTest, AcceptsAndOpensConnections) {
  vConnectPair();
  TNetPortConnection* pAccepted = a.port.pGetConnection(0);
  TNetPortConnection* pOpened = b.port.pGetConnection(0);
  EXPECT_EQ(pAccepted->u8GetType(), TNetPortConnection::TYPE_ACCEPTED);
  EXPECT_EQ(pOpened->u8GetType(), TNetPortConnection::TYPE_OPENED);
  EXPECT_TRUE(pAccepted->bGetConnected());
  EXPECT_TRUE(pOpened->bGetConnected());
  EXPECT_EQ(pAccepted->strGetName(), "AAAA0000");
  EXPECT_EQ(pOpened->strGetRemoteAddress(), LOOPBACK);
  EXPECT_EQ(pOpened->strGetRemotePort(), IntToStr(a.iPort()));
  EXPECT_EQ(pAccepted->strGetLocalPort(), IntToStr(a.iPort()));
  EXPECT_EQ(pAccepted->strGetRemotePort(), pOpened->strGetLocalPort());
  EXPECT_TRUE(b.port.bIsConnectedTo(LOOPBACK));
  EXPECT_EQ(a.port.u8GetListenerFlag(), 1);
  EXPECT_FALSE(a.bOffGuiThread || b.bOffGuiThread);
}

TEST_F(NetPortTest, CarriesPacketsBothWaysWithCountersAndBodies) {
  vConnectAuthenticatedPair();
  bool bSentOnGui = false;
  int iSent = 0;
  auto pUpdate = pMakePacket("ServerSlaveUpdate", "K001", "<SLAVE>\r\n\t<ADDRESS>7</ADDRESS>\r\n</SLAVE>\r\n");
  pUpdate->OnSent = [&](TCommStackPacket* pPacket) {
    bSentOnGui = std::this_thread::get_id() == a.guiThread;
    ++iSent;
    EXPECT_TRUE(pPacket->bGetSent());
  };
  b.port.vQueuePacket(pUpdate);
  auto pPing = pMakePacket("ServerPing", "K002", "");
  a.port.vQueuePacket(pPing);
  // The receiver may have the bytes before the sender's thread has counted
  // them; a packet is marked sent after its bytes are counted.
  ASSERT_TRUE(bPumpUntil([&] {
    return a.received.size() == 1 && b.received.size() == 1 && iSent == 1 && pPing->bGetSent();
  }));
  EXPECT_TRUE(bSentOnGui);
  EXPECT_EQ(pUpdate->u8GetState(), TCommStackPacket::STATE_SENT);

  const TCommStackPacketRef& pIn = a.received[0];
  EXPECT_EQ(pIn->strTypeName, "ServerSlaveUpdate");
  EXPECT_EQ(pIn->strKey, "K001");
  EXPECT_EQ(pIn->strData, pUpdate->strData);
  EXPECT_EQ(pIn->strDestination, "AAAA0000");
  EXPECT_EQ(pIn->strSourceAddress, LOOPBACK);
  EXPECT_EQ(pIn->strDescription, "Remote packet from " + LOOPBACK);
  EXPECT_TRUE(pIn->bGetRemote());
  EXPECT_EQ(pIn->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  EXPECT_EQ(pIn->u8GetState(), TCommStackPacket::STATE_DONE);
  ASSERT_NE(pIn->pGetBody(), nullptr);
  EXPECT_EQ(pIn->pGetBody()->GetNode("SLAVE")->strGetAttributeValue("ADDRESS", ""), "7");
  EXPECT_EQ(b.received[0]->strTypeName, "ServerPing");
  EXPECT_EQ(b.received[0]->pGetBody(), nullptr);
  EXPECT_FALSE(pUpdate->bGetRemote());

  TNetPortConnection* pAccepted = a.port.pGetConnection(0);
  TNetPortConnection* pOpened = b.port.pGetConnection(0);
  EXPECT_EQ(pOpened->u32GetPacketsSent(), 1u);
  EXPECT_EQ(pAccepted->u32GetPacketsReceived(), 1u);
  EXPECT_EQ(pOpened->u32GetBytesSent(), pAccepted->u32GetBytesReceived());
  EXPECT_EQ(pAccepted->u32GetBytesSent(), pOpened->u32GetBytesReceived());
  EXPECT_FALSE(a.bOffGuiThread || b.bOffGuiThread);
}

TEST_F(NetPortTest, AcknowledgeIsCompleteWhenWritten) {
  vConnectAuthenticatedPair();
  struct TCase {
    const char* pszType;
    bool bExpectsData;
    std::uint8_t u8State;
    bool bAnswered;
  } cases[] = {
      {"ServerAck", false, TCommStackPacket::STATE_DONE, true},
      {"ServerNack", false, TCommStackPacket::STATE_DONE, true},
      {"ServerAuthenticationRequest", true, TCommStackPacket::STATE_WAITING, false},
      {"ServerPing", false, TCommStackPacket::STATE_SENT, false},
  };
  for (const TCase& c : cases) {
    int iAnswers = 0;
    bool bAnswerOnGui = false;
    auto pPacket = pMakePacket(c.pszType, "", "K");
    pPacket->vSetExpectsData(c.bExpectsData);
    pPacket->OnAnswer = [&](TCommStackPacket*) {
      ++iAnswers;
      bAnswerOnGui = std::this_thread::get_id() == a.guiThread;
    };
    const std::size_t szBefore = a.received.size();
    b.port.vQueuePacket(pPacket);
    EXPECT_EQ(pPacket->strKey.size(), 4u) << "a packet without key gets one";
    ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == szBefore + 1; }));
    ASSERT_TRUE(bPumpUntil([&] { return pPacket->u8GetState() == c.u8State; })) << c.pszType;
    ASSERT_TRUE(bPumpUntil([&] { return iAnswers == (c.bAnswered ? 1 : 0); })) << c.pszType;
    ASSERT_NO_FATAL_FAILURE(vSentinelFromB("S" + IntToHex(static_cast<int>(szBefore), 3)));
    EXPECT_TRUE(pPacket->bGetSent());
    EXPECT_EQ(pPacket->bGetAnswered(), c.bAnswered) << c.pszType;
    EXPECT_EQ(iAnswers, c.bAnswered ? 1 : 0) << c.pszType;
    if (c.bAnswered) {
      EXPECT_TRUE(bAnswerOnGui);
      EXPECT_TRUE(pPacket->bGetHandled());
      EXPECT_EQ(pPacket->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
    }
  }
}

TEST_F(NetPortTest, QueuesOnlyOnConnectionsToTheAddress) {
  vConnectPair();
  auto pPacket = pMakePacket("ServerPing", "K003", "", "127.0.0.9");
  b.port.vQueuePacket(pPacket);
  EXPECT_EQ(b.port.pGetConnection(0)->u32GetQueueCount(), 0u);
  TNetPortConnection* pOpened = b.port.pGetConnection(0);
  EXPECT_FALSE(b.port.bQueuePacketOn(pOpened->u32GetId() + 1000, pPacket));
}

TEST_F(NetPortTest, ARemovedPacketIsNeverSent) {
  a.vListen();
  b.port.vSetPortNumber(static_cast<std::uint32_t>(a.iPort()));
  b.port.vConnectTo(LOOPBACK);  // nothing is written before the loop reports the connect
  // Acknowledges, which the stranger that B is to A may send.
  const auto pGone = pMakePacket("ServerAck", "GONE", "");
  b.port.vQueuePacket(pGone);
  b.port.vQueuePacket(pMakePacket("ServerAck", "KEEP", ""));
  b.port.vQueuePacket(pGone);  // queued already: no second copy
  EXPECT_EQ(b.port.pGetConnection(0)->u32GetQueueCount(), 2u);
  b.port.vRemovePackets(b.port.pGetConnection(0)->u32GetId(), {pGone.get()});
  ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == 1; }));
  // The second acknowledge a stranger may send.
  ASSERT_NO_FATAL_FAILURE(vSentinelFromB("LAST"));
  ASSERT_EQ(a.received.size(), 2u);
  EXPECT_EQ(a.received[0]->strKey, "KEEP");
}

TEST_F(NetPortTest, ClosingEitherEndRemovesBothConnections) {
  vConnectPair();
  b.port.vCloseAllConnections();
  EXPECT_EQ(b.port.u32GetConnectionCount(), 0u);
  EXPECT_EQ(b.closed, std::vector<String>{"AAAA0000"});
  ASSERT_TRUE(bPumpUntil([&] { return a.port.u32GetConnectionCount() == 0; }));
  EXPECT_EQ(a.closed, std::vector<String>{"AAAA0000"});
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
  bool bListenerClosed = false;
  a.port.OnListenerClosed = [&] { bListenerClosed = true; };
  a.port.vClose();
  EXPECT_TRUE(bListenerClosed);
  EXPECT_EQ(a.port.u8GetListenerFlag(), 0);
}

TEST_F(NetPortTest, ClosesTheConnectionItIsGivenAmongNamesakes) {
  a.vListen();
  b.port.vSetPortNumber(static_cast<std::uint32_t>(a.iPort()));
  TRawPeer first(a.iPort()), second(a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2; }));
  ASSERT_EQ(a.port.pGetConnection(0)->strGetName(), a.port.pGetConnection(1)->strGetName());
  TNetPortConnection* pSecond = a.port.pGetConnection(1);
  const std::uint32_t u32FirstId = a.port.pGetConnection(0)->u32GetId();
  a.port.vCloseConnection(pSecond);
  ASSERT_EQ(a.port.u32GetConnectionCount(), 1u);
  EXPECT_EQ(a.port.pGetConnection(0)->u32GetId(), u32FirstId);
}

TEST_F(NetPortTest, AConnectionClosedWhileConnectingMakesWayForANewOne) {
  a.vListen();
  b.port.vSetPortNumber(static_cast<std::uint32_t>(a.iPort()));
  b.port.vConnectTo(LOOPBACK);  // its connect is reported only when the loop runs
  b.port.vCloseConnection(LOOPBACK);
  EXPECT_EQ(b.port.u32GetConnectionCount(), 0u);
  b.port.vConnectTo(LOOPBACK);
  ASSERT_TRUE(bPumpUntil([&] { return b.port.bIsConnectedTo(LOOPBACK); }));
  EXPECT_EQ(b.port.u32GetConnectionCount(), 1u);
  EXPECT_TRUE(b.closed.empty());
}

TEST_F(NetPortTest, ConnectingAgainReusesTheConnectionToThatAddress) {
  a.vListen();
  b.port.vSetPortNumber(static_cast<std::uint32_t>(a.iPort()));
  b.port.vConnectTo(LOOPBACK);
  TNetPortConnection* pConnection = b.port.pGetConnection(0);
  b.port.vConnectTo(LOOPBACK);  // not connected yet: the same connection connects afresh
  ASSERT_EQ(b.port.u32GetConnectionCount(), 1u);
  EXPECT_EQ(b.port.pGetConnection(0), pConnection);
  ASSERT_TRUE(bPumpUntil([&] { return b.port.bIsConnectedTo(LOOPBACK); }));
  b.port.vConnectTo(LOOPBACK);  // connected: left alone
  ASSERT_NO_FATAL_FAILURE(vSentinelFromB("S001"));
  EXPECT_EQ(b.port.u32GetConnectionCount(), 1u);
  EXPECT_TRUE(pConnection->bGetConnected());
  EXPECT_EQ(b.opened.size(), 1u);
  EXPECT_TRUE(b.closed.empty());
}

TEST_F(NetPortTest, RemovesOnlyTheConnectionsThatAreNotConnected) {
  vConnectPair();
  TNetPortConnection* pConnected = b.port.pGetConnection(0);
  std::vector<String> log;
  b.port.OnLog = [&](const String& strLine) { log.push_back(strLine); };
  b.port.vConnectTo("127.0.0.2");  // nobody listens there; not connected while the loop waits
  ASSERT_EQ(b.port.u32GetConnectionCount(), 2u);
  b.port.vRemoveClosedConnections();
  ASSERT_EQ(b.port.u32GetConnectionCount(), 1u);
  EXPECT_EQ(b.port.pGetConnection(0), pConnected);
  // A failing connect started after it reports, and is forgotten: the
  // removed one reports nothing, and the connected one still carries.
  b.port.vConnectTo("127.0.0.3");
  ASSERT_TRUE(bPumpUntil([&] { return !log.empty() && b.port.u32GetConnectionCount() == 1; }));
  EXPECT_EQ(log, std::vector<String>{"Connection to 127.0.0.3: Socket Error: 'Cannot open socket connection'!"});
  ASSERT_NO_FATAL_FAILURE(vSentinelFromB("S001"));
  EXPECT_TRUE(pConnected->bGetConnected());
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
}

TEST_F(NetPortTest, ANameIsLookedUpOffTheGuiThreadWhichRunsOnMeanwhile) {
  a.vListen();
  // A slow resolver: it answers once the test lets it, and notes its thread.
  std::atomic<bool> bAsked{false}, bRelease{false};
  std::atomic<std::thread::id> lookupThread;
  struct TResolverInPlace {
    THostResolver previous;
    ~TResolverInPlace() { SetHostResolver(previous); }
  } inPlace{SetHostResolver([&](const String& strHost, in_addr& address) {
    lookupThread = std::this_thread::get_id();
    bAsked = true;
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (!bRelease && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (strHost != "peer.example") return EAI_NONAME;
    return inet_pton(AF_INET, "127.0.0.1", &address) == 1 ? 0 : EAI_FAIL;
  })};
  b.port.vSetPortNumber(static_cast<std::uint32_t>(a.iPort()));
  b.port.vConnectTo("peer.example");
  ASSERT_TRUE(bPumpUntil([&] { return bAsked.load(); }));
  EXPECT_NE(lookupThread.load(), b.guiThread);
  EXPECT_TRUE(b.opened.empty());
  bRelease = true;
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1 && b.opened.size() == 1; }));
  EXPECT_EQ(b.opened[0]->strGetRemoteAddress(), LOOPBACK);
}

// A failed connect is shown in a box only when the operator asked for the
// connection; one the program opened on its own is logged.
TEST_F(NetPortTest, ReportsAFailedConnectAndForgetsTheConnection) {
  // A port that nobody listens on: take a free one and let it go.
  a.vListen();
  const int iPort = a.iPort();
  a.port.vClose();
  const String strError = "Socket Error: 'Cannot open socket connection'!";
  for (const bool bAskedByOperator : {true, false}) {
    SCOPED_TRACE(bAskedByOperator);
    TMessageBoxRecorder::pGetInstalled()->vReset();
    TListeningPort dialler;
    std::vector<String> log;
    dialler.port.OnLog = [&](const String& strLine) { log.push_back(strLine); };
    std::vector<TNetPortConnection*> errors;
    dialler.port.OnSocketError = [&](TNetPortConnection* pConnection) { errors.push_back(pConnection); };
    dialler.port.vSetPortNumber(static_cast<std::uint32_t>(iPort));
    if (bAskedByOperator) {
      dialler.port.vOpenNewConnection(LOOPBACK, IntToStr(iPort));
    } else {
      dialler.port.vConnectTo(LOOPBACK);
    }
    ASSERT_TRUE(bPumpUntil([&] { return dialler.port.u32GetConnectionCount() == 0; }));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(TMessageBoxRecorder::pGetInstalled()->GetTexts(),
              bAskedByOperator ? std::vector<String>{strError} : std::vector<String>{});
    EXPECT_EQ(log, bAskedByOperator ? std::vector<String>{} : std::vector<String>{"Connection to 127.0.0.1: " + strError});
    EXPECT_TRUE(dialler.opened.empty());
  }
}

TEST_F(NetPortTest, ListeningOnABusyPortThrows) {
  a.vListen();
  TNetPort other;
  other.vSetBindAddress(LOOPBACK);
  EXPECT_THROW(other.vOpen(IntToStr(a.iPort())), Exception);
  EXPECT_EQ(other.u8GetListenerFlag(), 0);
}

TEST_F(NetPortTest, OpeningAgainRestartsTheServerOnTheNewPortAndKeepsItsConnections) {
  vConnectPair();
  // A port number that is free now: listened on once and let go.
  TNetPort probe;
  probe.vSetBindAddress(LOOPBACK);
  probe.vOpen("0");
  const int iNewPort = probe.iGetListenerPort();
  probe.vClose();

  a.port.vSetPortNumber(static_cast<std::uint32_t>(iNewPort));
  a.port.vOpen("");
  EXPECT_EQ(a.port.iGetListenerPort(), iNewPort);
  EXPECT_EQ(a.port.u8GetListenerFlag(), 1);
  EXPECT_TRUE(a.port.pGetConnection(0)->bGetConnected());

  TListeningPort c;
  c.port.vSetPortNumber(static_cast<std::uint32_t>(iNewPort));
  c.port.vConnectTo(LOOPBACK);
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2 && c.opened.size() == 1; }));
  EXPECT_THROW(a.port.vOpen("no port"), EConvertError);
  EXPECT_EQ(a.port.u8GetListenerFlag(), 1) << "a bad port text leaves the server running";
}

TEST_F(NetPortTest, OpensANewOutgoingConnectionBesideAnExistingOne) {
  vConnectPair();
  b.port.vOpenNewConnection(LOOPBACK, IntToStr(a.iPort()));
  ASSERT_EQ(b.port.u32GetConnectionCount(), 2u) << "listed before it connects";
  EXPECT_EQ(b.port.pGetConnection(1)->u8GetType(), TNetPortConnection::TYPE_OPENED);
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2 && b.opened.size() == 2; }));
  EXPECT_TRUE(b.port.pGetConnection(1)->bGetConnected());
}

TEST_F(NetPortTest, AReceivedFrameMakesTheConnectionActiveForThreeSteps) {
  vConnectAuthenticatedPair();
  TNetPortConnection* pAccepted = a.port.pGetConnection(0);
  EXPECT_EQ(pAccepted->u8GetActivityCount(), 0);
  b.port.vQueuePacket(pMakePacket("ServerPing", "K010", ""));
  ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == 1; }));
  EXPECT_EQ(pAccepted->u8GetActivityCount(), TNetPortConnection::ACTIVITY_FRAMES);
  EXPECT_EQ(b.port.pGetConnection(0)->u8GetActivityCount(), 0) << "sending is no activity";
  for (int i = TNetPortConnection::ACTIVITY_FRAMES - 1; i >= 0; --i) {
    pAccepted->vDecreaseActivityCount();
    EXPECT_EQ(pAccepted->u8GetActivityCount(), i);
  }
  pAccepted->vDecreaseActivityCount();
  EXPECT_EQ(pAccepted->u8GetActivityCount(), 0);
}

TEST_F(NetPortTest, RekeysConnectionsByIdentity) {
  vConnectPair();
  TRawPeer extra(a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2; }));
  TNetPortConnection* pSecond = a.port.pGetConnection(1);
  a.port.vSetConnectionRemoteId(pSecond, "BBBB");
  EXPECT_EQ(a.port.pGetConnection(1), pSecond);
  EXPECT_EQ(pSecond->strGetName(), "AAAABBBB");
  a.port.vSetProgramId("CCCC");
  EXPECT_EQ(a.port.pGetConnection(0)->strGetName(), "CCCC0000");
  EXPECT_EQ(a.port.pFindConnectionByName("CCCCBBBB"), pSecond);
  EXPECT_EQ(a.port.strRenameConnection("CCCCBBBB", "CCCC0000"), "CCCCBBBB");
  EXPECT_EQ(a.port.strRenameConnection("NONE", "X"), "NONE");
  // Empty program ids on both PCs give an empty name, still its key.
  a.port.vSetProgramId("");
  a.port.vSetConnectionRemoteId(pSecond, "");
  EXPECT_EQ(pSecond->strGetName(), "");
  EXPECT_EQ(a.port.pFindConnectionByName(""), pSecond);
}

TEST_F(NetPortTest, WritesConnectionData) {
  vConnectPair();
  TXMLFile tree;
  TXMLNode* pRoot = tree.AddNode("ROOT");
  b.port.vWriteConnections(pRoot);
  TXMLNode* pConnection = pRoot->GetNode("CONNECTION");
  ASSERT_NE(pConnection, nullptr);
  std::vector<String> names;
  for (std::uint32_t i = 0; i < pConnection->u32GetAttributeCount(); ++i) {
    names.push_back(pConnection->pGetAttribute(i)->strGetName());
  }
  EXPECT_EQ(names, (std::vector<String>{"SOFTWARE_VERSION", "SOFTWARE_VERSION_NUMBER", "REMOTE_ADDRESS",
                                        "REMOTE_PORT", "PACKETS_RECEIVED", "PACKETS_SENT",
                                        "BYTES_RECEIVED", "BYTES_SENT", "LOCAL_ID", "REMOTE_ID",
                                        "LOCAL_ADDRESS", "LOCAL_PORT", "REMOTE_ADDRESS", "REMOTE_PORT",
                                        "CONNECTED", "CONNECTION_TYPE"}));
  EXPECT_EQ(pConnection->strGetAttributeValue("CONNECTED", ""), "1");
  EXPECT_EQ(pConnection->strGetAttributeValue("CONNECTION_TYPE", ""), "2");
  EXPECT_EQ(pConnection->strGetAttributeValue("SOFTWARE_VERSION", ""), "v?.??");

  TXMLNode* pServer = tree.AddNode("SERVER");
  pServer->AddAttribute("SOFTWARE_VERSION", "v1.21.1");
  pServer->AddAttribute("SOFTWARE_VERSION_NUMBER", "121010");
  int iLoaded = 0;
  b.port.OnServerInfoLoaded = [&](TNetPortConnection*) { ++iLoaded; };
  b.port.pGetConnection(0)->vLoadServerInfo(pServer);
  EXPECT_EQ(iLoaded, 1);
  EXPECT_EQ(b.port.pGetConnection(0)->strGetSoftwareVersion(), "v1.21.1");
  EXPECT_EQ(b.port.pGetConnection(0)->u32GetSoftwareVersionNumber(), 121010u);
  TXMLNode* pSaved = tree.AddNode("SAVED");
  b.port.vSaveConnections(pSaved);
  EXPECT_EQ(pSaved->GetNode("CONNECTION_LIST")->GetNode("NET_PORT_CONNECTION")->strGetAttributeValue(
                "SOFTWARE_VERSION", ""),
            "v1.21.1");
}

TEST_F(NetPortTest, RawPeerFramesInAnyShape) {
  a.vListen();
  TRawPeer peer(a.iPort());
  ASSERT_TRUE(peer.bConnected());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1; }));
  a.opened[0]->vSetAuthenticated(true);
  TCompressor compressor;
  const String strGood1 = strWire("ServerPing", "P001", "");
  const String strGood2 = strWire("ServerSlaveUpdate", "P002", "<A>\r\n</A>\r\n");
  // Bad frames, each followed at once by a good one that must survive.
  peer.vSend(String("garbage") + strFrameHeader(0) + strGood1);
  peer.vSend(strFrameHeader(1000000) + strGood1);
  peer.vSend(strFrameHeader(4) + "abcd" + strGood1);                              // does not inflate
  peer.vSend(strFrameHeader(3) + compressor.strCompress("00").substr(0, 3) + strGood1);  // cut short
  const String strShort = compressor.strCompress("0002ABC");
  peer.vSend(strRawFrame(strShort) + strGood1);
  const String strNonHex = compressor.strCompress("XY02ABCDdata");
  peer.vSend(strRawFrame(strNonHex) + strGood1);
  peer.vSendInPieces(strGood2, 1);
  peer.vSendInPieces(strGood1 + strGood2, 3);
  ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == 9; }));
  std::vector<String> keys;
  for (const auto& pPacket : a.received) keys.push_back(pPacket->strKey);
  EXPECT_EQ(keys, (std::vector<String>{"P001", "P001", "P001", "P001", "P001", "P001", "P002", "P001",
                                       "P002"}));
  TNetPortConnection* pConnection = a.port.pGetConnection(0);
  EXPECT_EQ(pConnection->u32GetFramesDropped(), 4u);
  EXPECT_TRUE(pConnection->bGetConnected());
  // A frame whose inflated payload passes its type's bound is dropped too,
  // whatever the bound of another type.
  for (const auto& [strHead, u32Bound] : {std::pair{String("000DBOMB"), NetFrame::SMALL_PAYLOAD_LENGTH},
                                          std::pair{String("0006BOMB"), NetFrame::SLAVE_NODE_PAYLOAD_LENGTH},
                                          std::pair{String("0005BOMB"), NetFrame::SLAVE_LIST_PAYLOAD_LENGTH}}) {
    const String strBomb = compressor.strCompress(strHead + String(u32Bound, ' '));
    peer.vSend(strRawFrame(strBomb) + strGood1);
  }
  ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == 12; }));
  EXPECT_EQ(pConnection->u32GetFramesDropped(), 7u);
  EXPECT_TRUE(pConnection->bGetConnected());
}

TEST_F(NetPortTest, AStrangerIsHeardOnlyAsFarAsTheHandshakeNeeds) {
  auto now = std::chrono::steady_clock::now();
  const TScopedMonotonicClock clock([&] { return now; });
  std::vector<String> log;
  a.port.OnLog = [&](const String& strLine) { log.push_back(strLine); };
  a.vListen();
  TRawPeer peer(a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1; }));
  TNetPortConnection* pConnection = a.opened[0];
  TCompressor compressor;
  const String strNode = "<SLAVE>\r\n\t<ADDRESS>7</ADDRESS>\r\n</SLAVE>\r\n";
  // A small message of a type that is no part of the handshake is dropped
  // from its head, never handed over.
  peer.vSend(strWire("ServerSlaveUpdate", "UPD1", strNode));
  // One that inflates past what any handshake message holds is dropped
  // uninflated, and the connection stays.
  peer.vSend(strRawFrame(compressor.strCompress("000FPASS" + String(NetFrame::HANDSHAKE_PAYLOAD_LENGTH, 'x'))));
  peer.vSend(strWire("ServerAuthenticationRequestResponse", "PASS", "secret"));
  ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == 1; }));
  EXPECT_EQ(a.received[0]->strKey, "PASS");
  EXPECT_EQ(a.received[0]->strData, "secret");
  EXPECT_EQ(pConnection->u32GetFramesDropped(), 2u);
  EXPECT_TRUE(pConnection->bGetConnected());

  // A frame longer than the handshake needs closes the connection before
  // its bytes are taken; what follows it is never heard.
  String strNoise(NetFrame::HANDSHAKE_FRAME_LENGTH, '\0');
  std::uint32_t u32Seed = 5;
  for (char& c : strNoise) {
    u32Seed = u32Seed * 1103515245u + 12345u;
    c = static_cast<char>(u32Seed >> 16);
  }
  peer.vSend(strRawFrame(compressor.strCompress("0006LONG" + strNoise)) + strWire("ServerPing", "LATE", ""));
  EXPECT_TRUE(peer.bWaitEnded());
  ASSERT_TRUE(bPumpUntil([&] { return a.port.u32GetConnectionCount() == 0; }));
  EXPECT_EQ(a.received.size(), 1u);
  EXPECT_EQ(a.closed.size(), 1u);
  // And its address is refused for a while, as after a wrong password.
  EXPECT_EQ(log, std::vector<String>{"Refusing connections from 127.0.0.1 for 1 s after a frame too long for the "
                                     "handshake (refused 1 time)"});
  TRawPeer again(a.iPort());
  EXPECT_TRUE(again.bWaitEnded());
  now += std::chrono::seconds(1);
  TRawPeer later(a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2; }));
}

// A PC this one dialled is no stranger: before its grant it is held to what
// a handshake needs all the same, but going past it only closes the
// connection; its address still comes in.
TEST_F(NetPortTest, ADialledPeerThatSendsTooMuchBeforeItsGrantIsClosedAndItsAddressNotRefused) {
  std::vector<String> log;
  b.port.OnLog = [&](const String& strLine) { log.push_back(strLine); };
  TRawListener listener;
  b.port.vSetPortNumber(static_cast<std::uint32_t>(listener.iPort()));
  b.port.vConnectTo(LOOPBACK);
  TRawPeer peer(TRawPeer::TAccepted{}, listener.iAccept());
  ASSERT_TRUE(bPumpUntil([&] { return b.opened.size() == 1; }));
  peer.vSend(strFrameHeader(NetFrame::HANDSHAKE_FRAME_LENGTH + 1) + String(NetFrame::HANDSHAKE_FRAME_LENGTH + 1, 'x'));
  EXPECT_TRUE(peer.bWaitEnded());
  ASSERT_TRUE(bPumpUntil([&] { return b.port.u32GetConnectionCount() == 0; }));
  EXPECT_FALSE(b.port.bRefuses(LOOPBACK));
  EXPECT_EQ(log, std::vector<String>{"Closed the connection to 127.0.0.1 after a frame too long for the handshake"});
  b.vListen();
  TRawPeer incoming(b.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return b.opened.size() == 2; }));
  EXPECT_FALSE(incoming.bWaitEnded(std::chrono::milliseconds(50)));
}

TEST_F(NetPortTest, WhatFollowsTheGrantInOneReadCountsAsAuthenticated) {
  // The other end accepts, grants and sends its requests straight after the
  // grant, as a real peer does.
  TRawListener listener;
  b.port.vSetPortNumber(static_cast<std::uint32_t>(listener.iPort()));
  b.port.vConnectTo(LOOPBACK);
  TRawPeer server(TRawPeer::TAccepted{}, listener.iAccept());
  ASSERT_TRUE(bPumpUntil([&] { return b.opened.size() == 1; }));
  // As the comm stack does on the grant, while the connection's thread waits.
  b.port.OnPacketReceived = [&](const TCommStackPacketRef& pPacket, TNetPortConnection* pConnection) {
    if (pPacket->strTypeName == "ServerAuthenticationGranted") pConnection->vSetAuthenticated(true);
    b.received.push_back(pPacket);
  };
  const String strNode = "<SLAVE>\r\n\t<ADDRESS>7</ADDRESS>\r\n</SLAVE>\r\n";
  server.vSend(strWire("ServerSlaveUpdate", "EARL", strNode));
  ASSERT_TRUE(bPumpUntil([&] { return b.received.size() == 1; }));
  // A list whose frame is longer than any handshake frame.
  String strName(NetFrame::HANDSHAKE_FRAME_LENGTH * 2, 'a');
  std::uint32_t u32Seed = 3;
  for (char& c : strName) {
    u32Seed = u32Seed * 1103515245u + 12345u;
    c = static_cast<char>('a' + (u32Seed >> 16) % 26);
  }
  const String strList = "<SLAVE>\r\n\t<NAME>" + strName + "</NAME>\r\n</SLAVE>\r\n";
  ASSERT_GT(strWire("ServerSlaveList", "LIST", strList).size(), NetFrame::HANDSHAKE_FRAME_LENGTH);
  server.vSend(strWire("ServerAuthenticationGranted", "GRNT", "") + strWire("ServerSlaveUpdate", "AFTR", strNode) +
               strWire("ServerSlaveList", "LIST", strList));
  ASSERT_TRUE(bPumpUntil([&] { return b.received.size() == 4; }));
  EXPECT_EQ(b.received[0]->pGetBody(), nullptr);  // before the grant: not parsed
  EXPECT_EQ(b.received[2]->strKey, "AFTR");
  ASSERT_NE(b.received[2]->pGetBody(), nullptr);
  EXPECT_EQ(b.received[2]->pGetBody()->GetNode("SLAVE")->strGetAttributeValue("ADDRESS", ""), "7");
  EXPECT_EQ(b.received[3]->strData, strList);
  EXPECT_NE(b.received[3]->pGetBody(), nullptr);
  EXPECT_EQ(b.port.pGetConnection(0)->u32GetFramesDropped(), 0u);
  EXPECT_TRUE(b.port.pGetConnection(0)->bGetConnected());
}

TEST_F(NetPortTest, AHandlerThatThrowsCostsOnlyItsOwnPacket) {
  a.vListen();
  TRawPeer peer(a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1; }));
  a.opened[0]->vSetAuthenticated(true);
  std::vector<String> keys;
  a.port.OnPacketReceived = [&](const TCommStackPacketRef& pPacket, TNetPortConnection*) {
    if (pPacket->strKey == "THRW") throw Exception("handler failed");
    keys.push_back(pPacket->strKey);
  };
  peer.vSend(strWire("ServerPing", "THRW", "") + strWire("ServerPing", "NEXT", ""));
  ASSERT_TRUE(bPumpUntil([&] { return keys.size() == 1; }));
  EXPECT_EQ(keys[0], "NEXT");
  EXPECT_EQ(TMessageBoxRecorder::pGetInstalled()->GetTexts(), std::vector<String>{"handler failed"});
  EXPECT_TRUE(a.port.pGetConnection(0)->bGetConnected());
}

TEST_F(NetPortTest, RepliesGoOutBetweenTheRequestsOfOneRead) {
  a.vListen();
  TRawPeer peer(a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1; }));
  a.opened[0]->vSetAuthenticated(true);
  // As the comm stack does: each ping is answered by an acknowledge queued
  // on its connection while the connection's thread waits.
  std::uint32_t u32MostQueued = 0;
  std::size_t szHandled = 0;
  a.port.OnPacketReceived = [&](const TCommStackPacketRef& pPacket, TNetPortConnection* pConnection) {
    u32MostQueued = std::max(u32MostQueued, pConnection->u32GetQueueCount());
    ++szHandled;
    pConnection->vQueuePacket(pMakePacket("ServerAck", pPacket->strKey, ""));
  };
  // Many requests in one go, far fewer bytes than one read takes, and their
  // answers far fewer than the peer's socket holds unread.
  constexpr int PINGS = 1000;
  String strPings;
  for (int i = 0; i < PINGS; ++i) strPings += strWire("ServerPing", IntToHex(i, 4), "");
  ASSERT_LT(strPings.size(), 32u * 1024u);
  peer.vSend(strPings);
  ASSERT_TRUE(bPumpUntil([&] { return szHandled == PINGS; }));
  // Each answer went out before the next request was handed over, instead
  // of all of them waiting behind the whole read.
  EXPECT_LE(u32MostQueued, 1u);
  for (int i = 0; i < PINGS; ++i) {
    ASSERT_EQ(peer.strReadType(), "ServerAck");
    EXPECT_EQ(peer.LastMessage().strKey, IntToHex(i, 4));
  }
}

TEST_F(NetPortTest, CarriesLargeFramesWhole) {
  vConnectAuthenticatedPair();
  // Incompressible data larger than the socket buffers: partial writes.
  String strData(600000, '\0');
  std::uint32_t u32Seed = 12345;
  for (char& c : strData) {
    u32Seed = u32Seed * 1103515245u + 12345u;
    c = static_cast<char>('!' + (u32Seed >> 16) % 90);
  }
  b.port.vQueuePacket(pMakePacket("ServerSlaveList", "BIG1", strData));
  b.port.vQueuePacket(pMakePacket("ServerPing", "AFTR", ""));
  ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == 2; }));
  EXPECT_EQ(a.received[0]->strData, strData);
  EXPECT_EQ(a.received[1]->strKey, "AFTR");
}

TEST_F(NetPortTest, APacketTooLargeForAnyReceiverIsRefusedAndTheNextGoes) {
  vConnectAuthenticatedPair();
  String strData(NetFrame::MAX_FRAME_LENGTH, '\0');
  std::uint32_t u32Seed = 99;
  for (char& c : strData) {
    u32Seed = u32Seed * 1103515245u + 12345u;
    c = static_cast<char>(u32Seed >> 16);
  }
  auto pHuge = pMakePacket("ServerSlaveList", "HUGE", strData);
  int iAnswers = 0;
  pHuge->OnAnswer = [&](TCommStackPacket*) { ++iAnswers; };
  b.port.vQueuePacket(pHuge);
  b.port.vQueuePacket(pMakePacket("ServerPing", "NEXT", ""));
  // The sender counts a packet after its write returns, which the receiver
  // may beat: both are waited for.
  ASSERT_TRUE(bPumpUntil([&] {
    return iAnswers == 1 && a.received.size() == 1 && b.port.pGetConnection(0)->u32GetPacketsSent() == 1;
  }));
  EXPECT_EQ(pHuge->u8GetStatus(), TCommStackPacket::STATUS_REFUSED);
  EXPECT_TRUE(pHuge->bGetHandled());
  EXPECT_FALSE(pHuge->bGetSent());
  EXPECT_EQ(a.received[0]->strKey, "NEXT");
  EXPECT_EQ(b.port.pGetConnection(0)->u32GetPacketsSent(), 1u);
}

TEST_F(NetPortTest, PeerThatVanishesMidFrameIsAPlainClose) {
  a.vListen();
  {
    TRawPeer peer(a.iPort());
    ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1; }));
    peer.vSend(strFrameHeader(100) + "partial");
  }
  ASSERT_TRUE(bPumpUntil([&] { return a.port.u32GetConnectionCount() == 0; }));
  EXPECT_EQ(a.closed.size(), 1u);
  EXPECT_TRUE(a.received.empty());
}

TEST_F(NetPortTest, PeersThatDropTogetherAllLeave) {
  // Freeing one connection used to serve another's disconnect, which changed
  // the list of held connections under the walk that was freeing it.
  for (const std::uint32_t u32Count : {5u, 50u}) {
    SCOPED_TRACE(u32Count);
    TListeningPort server;
    server.vListen();
    std::vector<std::unique_ptr<TRawPeer>> peers;
    for (std::uint32_t i = 0; i < u32Count; ++i) peers.push_back(std::make_unique<TRawPeer>(server.iPort()));
    ASSERT_TRUE(bPumpUntil([&] { return server.opened.size() == u32Count; }));
    peers.clear();
    ASSERT_TRUE(bPumpUntil([&] { return server.port.u32GetConnectionCount() == 0; }));
    EXPECT_EQ(server.closed.size(), u32Count);
  }
}

TEST_F(NetPortTest, TenThousandPeersThatComeAndGoLeaveNoThreadOrDescriptor) {
  a.vListen();
  const std::size_t szThreads = szProcEntries("task");
  const std::size_t szDescriptors = szProcEntries("fd");
  // In batches from one address: the first few of each become connections,
  // the rest are closed as they come.
  a.port.u32MaxStrangers = 8;
  const std::uint32_t u32Kept = a.port.u32MaxStrangers;
  for (int iBatch = 0; iBatch < 100; ++iBatch) {
    std::vector<std::unique_ptr<TRawPeer>> peers;
    for (int i = 0; i < 100; ++i) peers.push_back(std::make_unique<TRawPeer>(a.iPort()));
    ASSERT_TRUE(bPumpUntil([&] { return a.port.u32GetConnectionCount() >= u32Kept; }));
    peers.clear();
    ASSERT_TRUE(bPumpUntil([&] { return a.port.u32GetConnectionCount() == 0; }));
  }
  EXPECT_GE(a.opened.size(), 100u * u32Kept);
  EXPECT_EQ(a.closed.size(), a.opened.size());
  EXPECT_TRUE(bPumpUntil(
      [&] { return szProcEntries("task") <= szThreads && szProcEntries("fd") <= szDescriptors; }));
}

TEST_F(NetPortTest, AStrangerWhoseHandshakeIsOverdueIsClosed) {
  a.port.u32HandshakeSeconds = 1;
  a.vListen();
  TRawPeer stranger(a.iPort());
  TRawPeer known(a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2; }));
  TNetPortConnection* pKnown = a.port.pGetConnection(1);
  pKnown->vSetAuthenticated(true);
  ASSERT_TRUE(stranger.bWaitEnded());
  ASSERT_TRUE(bPumpUntil([&] { return a.port.u32GetConnectionCount() == 1; }));
  EXPECT_EQ(a.port.pGetConnection(0), pKnown);
  EXPECT_TRUE(pKnown->bGetConnected());
}

TEST_F(NetPortTest, ANewcomerTakesTheOldestStrangersPlace) {
  a.port.u32MaxStrangers = 3;
  a.vListen();
  const auto first = pPeerFrom("127.0.0.2", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1; }));
  const auto second = pPeerFrom("127.0.0.3", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2; }));
  const auto third = pPeerFrom("127.0.0.4", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 3; }));
  // All places taken: the newcomer gets in, the stranger waiting longest goes.
  const auto newcomer = pPeerFrom("127.0.0.5", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 4; }));
  EXPECT_EQ(a.closed.size(), 1u);
  EXPECT_TRUE(first->bWaitEnded());
  // One that authenticated is no stranger: it makes room, and is never
  // closed to make room.
  TNetPortConnection* pSecond = a.port.pGetConnection(0);
  ASSERT_EQ(pSecond->strGetRemoteAddress(), "127.0.0.3");
  pSecond->vSetAuthenticated(true);
  const auto next = pPeerFrom("127.0.0.6", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 5; }));
  EXPECT_EQ(a.closed.size(), 1u);
  // One whose password has been heard keeps its place until it is judged.
  third->vSendMessage("ServerAuthenticationRequestResponse", "PASS", "guess");
  ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == 1; }));
  const auto last = pPeerFrom("127.0.0.7", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 6; }));
  EXPECT_EQ(a.closed.size(), 2u);
  EXPECT_TRUE(newcomer->bWaitEnded());
  EXPECT_EQ(a.port.u32GetConnectionCount(), 4u);
  EXPECT_TRUE(pSecond->bGetConnected());
}

// A crowd takes its places from itself: with every place taken, a newcomer
// takes one from the address that has come most often lately, and one from
// an address that has come as often gets none (refused as it comes, it
// costs no thread), unless its address is known: a known peer on a crowded
// address still gets in.
TEST_F(NetPortTest, ANewcomerTakesAPlaceFromTheAddressThatCameMostOften) {
  a.port.u32MaxStrangers = 4;
  a.vListen();
  std::vector<std::unique_ptr<TRawPeer>> peers;
  const auto connect = [&](const char* pszAddress) {
    peers.push_back(pPeerFrom(pszAddress, a.iPort()));
    return peers.back().get();
  };
  connect("127.0.0.3");
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 1; }));
  const std::uint32_t u32Lone = a.opened[0]->u32GetId();
  std::vector<TRawPeer*> crowd;
  for (std::size_t i = 0; i < 3; ++i) {
    crowd.push_back(connect("127.0.0.2"));
    ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2 + i; }));
  }
  // 127.0.0.3 has waited longest, but 127.0.0.2 came three times.
  connect("127.0.0.5");
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 5; }));
  EXPECT_EQ(a.closed.size(), 1u);
  EXPECT_TRUE(crowd[0]->bWaitEnded());
  // It came the most: one more from there gets none.
  EXPECT_TRUE(connect("127.0.0.2")->bWaitEnded());
  EXPECT_EQ(a.opened.size(), 5u);
  // Once a peer there has authenticated, one more from there takes the
  // place of its own oldest.
  ASSERT_TRUE(a.port.bAdmitPassword(*a.opened[2], "secret", "secret"));
  TRawPeer* pKnownsNewcomer = connect("127.0.0.2");
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 6; }));
  EXPECT_EQ(a.closed.size(), 2u);
  EXPECT_TRUE(crowd[1]->bWaitEnded());
  // A new address takes the place of 127.0.0.2's oldest, not that of
  // 127.0.0.3, which has waited longest.
  connect("127.0.0.6");
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 7; }));
  EXPECT_EQ(a.closed.size(), 3u);
  EXPECT_TRUE(crowd[2]->bWaitEnded());
  // 127.0.0.2 holds one place as the others do, but came most often.
  connect("127.0.0.7");
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 8; }));
  EXPECT_TRUE(pKnownsNewcomer->bWaitEnded());
  EXPECT_EQ(a.closed.size(), 4u);
  EXPECT_NE(a.port.pFindConnectionById(u32Lone), nullptr);
}

// A storm from more addresses than places, each coming again and again: a
// peer that comes once gets in and keeps its place while the storm goes
// on, the storm's newcomers being refused as they come; what an address
// came long ago counts for less and less.
TEST_F(NetPortTest, APeerThatComesOnceKeepsItsPlaceThroughAStormFromMoreAddressesThanPlaces) {
  auto now = std::chrono::steady_clock::now();
  const TScopedMonotonicClock clock([&] { return now; });
  a.port.u32MaxStrangers = 4;
  a.vListen();
  std::vector<std::unique_ptr<TRawPeer>> storm;
  // A round of the storm: each of its 8 addresses dials, and is let in or
  // refused at once.
  const auto round = [&] {
    for (int i = 1; i <= 8; ++i) {
      const std::size_t szOpened = a.opened.size();
      storm.push_back(pPeerFrom(("127.0.1." + std::to_string(i)).c_str(), a.iPort()));
      TRawPeer& peer = *storm.back();
      ASSERT_TRUE(bPumpUntil(
          [&] { return a.opened.size() > szOpened || peer.bWaitEnded(std::chrono::milliseconds(1)); }));
    }
  };
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(round());
  const std::size_t szOpened = a.opened.size();
  const auto peer = pPeerFrom("127.0.0.9", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == szOpened + 1; }));
  const std::uint32_t u32Peer = a.opened.back()->u32GetId();
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(round());
  EXPECT_NE(a.port.pFindConnectionById(u32Peer), nullptr);
  EXPECT_EQ(a.opened.size(), szOpened + 1);
  // Long after, the storm's comings have halved to nothing: one of its
  // addresses that comes again comes as if for the first time.
  now += 8 * TNetPort::ARRIVALS_HALVED_EVERY;
  const auto again = pPeerFrom("127.0.1.1", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == szOpened + 2; }));
}

// Strangers on a known address are strangers all the same: they share the
// places of all and give theirs up as any other does. Only connections that
// have authenticated, and those this program dialled, are never closed to
// make room.
TEST_F(NetPortTest, StrangersOnAKnownAddressShareThePlacesOfAll) {
  a.port.u32MaxStrangers = 2;
  a.vListen();
  // 127.0.0.7 authenticates once.
  std::unique_ptr<TRawPeer> once;
  ASSERT_NO_FATAL_FAILURE(vAuthenticateFrom("127.0.0.7", once));
  // The operator connects to 127.0.0.8, on the port this one listens on.
  TRawListener operatorsChoice("127.0.0.8", a.iPort());
  a.port.vOpenNewConnection("127.0.0.8", IntToStr(a.iPort()));
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2; }));

  std::vector<std::unique_ptr<TRawPeer>> strangers;
  for (const char* pszAddress : {"127.0.0.7", "127.0.0.8", "127.0.0.3"}) {
    strangers.push_back(pPeerFrom(pszAddress, a.iPort()));
    ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2 + strangers.size(); })) << pszAddress;
  }
  // The newcomer from 127.0.0.3 took the place of the stranger on 127.0.0.7,
  // whose address came most often.
  EXPECT_EQ(a.closed.size(), 1u);
  EXPECT_EQ(a.port.u32GetConnectionCount(), 4u);
  EXPECT_TRUE(strangers[0]->bWaitEnded());
  EXPECT_NE(a.port.pFindConnectionById(a.opened[0]->u32GetId()), nullptr);
  EXPECT_NE(a.port.pFindConnectionById(a.opened[1]->u32GetId()), nullptr);
}

// A storm from the known peer's own address (its stale sockets after a
// network fault, or others behind its NAT): each newcomer gets in, and the
// places it takes are those of the strangers that have said nothing, not
// that of the one that has answered, whose password may be waiting behind
// its acknowledge while the desk is busy.
TEST_F(NetPortTest, OneThatHasAnsweredKeepsItsPlaceThroughAStormFromItsOwnAddress) {
  a.port.u32MaxStrangers = 3;
  a.vListen();
  std::unique_ptr<TRawPeer> known;
  ASSERT_NO_FATAL_FAILURE(vAuthenticateFrom("127.0.0.2", known));
  const auto answering = pPeerFrom("127.0.0.2", a.iPort());
  ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 2; }));
  const std::uint32_t u32Answering = a.opened[1]->u32GetId();
  answering->vSendMessage("ServerAck", "REQ1", "");
  ASSERT_TRUE(bPumpUntil([&] { return a.received.size() == 1; }));
  std::vector<std::unique_ptr<TRawPeer>> storm;
  for (std::size_t i = 0; i < 6; ++i) {
    storm.push_back(pPeerFrom("127.0.0.2", a.iPort()));
    ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == 3 + i; })) << i;
  }
  EXPECT_EQ(a.closed.size(), 4u);
  EXPECT_NE(a.port.pFindConnectionById(u32Answering), nullptr);
}

// A known peer may share its address with others (a NAT, or its own stale
// sockets after a network fault): whatever they do there, its right
// password gets it in, on a connection it had open already and on a new one.
TEST(KnownPeerTest, ItsRightPasswordGetsItInWhateverStrangersOnItsAddressDo) {
  const char* const pszKnown = "127.0.0.2";
  // A new connection from the known address; false when it was refused.
  const auto connect = [&](TListeningPort& a, std::vector<std::unique_ptr<TRawPeer>>& peers) {
    const std::size_t szOpened = a.opened.size();
    peers.push_back(pPeerFrom(pszKnown, a.iPort()));
    TRawPeer& peer = *peers.back();
    return bPumpUntil([&] { return a.opened.size() > szOpened || peer.bWaitEnded(std::chrono::milliseconds(1)); }) &&
           a.opened.size() > szOpened;
  };
  using TAct = std::function<void(TListeningPort&, std::vector<std::unique_ptr<TRawPeer>>&)>;
  const std::pair<const char*, TAct> cases[] = {
      // More than every place, so that they also come on with all taken.
      {"idle sockets",
       [&](TListeningPort& a, std::vector<std::unique_ptr<TRawPeer>>& peers) {
         for (int i = 0; i < 8; ++i) ASSERT_TRUE(connect(a, peers)) << i;
       }},
      {"a wrong password",
       [&](TListeningPort& a, std::vector<std::unique_ptr<TRawPeer>>& peers) {
         ASSERT_TRUE(connect(a, peers));
         EXPECT_FALSE(a.port.bAdmitPassword(*a.opened.back(), "guess", "secret"));
       }},
      {"frames outside the handshake",
       [&](TListeningPort& a, std::vector<std::unique_ptr<TRawPeer>>& peers) {
         ASSERT_TRUE(connect(a, peers));
         for (std::uint32_t i = 0; i < TNetPortConnection::STRAY_FRAMES_BREACH; ++i) {
           peers.back()->vSendMessage("ServerPing", "PING", "");
         }
         EXPECT_TRUE(peers.back()->bWaitEnded());
       }},
  };
  // Each case on a fresh port; a failed one ends there, the next still runs.
  const auto run = [&](const TAct& act) {
    TListeningPort a;
    a.port.u32MaxStrangers = 4;
    a.vListen();
    std::vector<std::unique_ptr<TRawPeer>> peers;
    // The peer authenticated once: its address is known.
    ASSERT_TRUE(connect(a, peers));
    ASSERT_TRUE(a.port.bAdmitPassword(*a.opened.back(), "secret", "secret"));
    a.opened.back()->vSetAuthenticated(true);
    // Its next connection has sent its password when the strangers come.
    ASSERT_TRUE(connect(a, peers));
    const std::uint32_t u32Before = a.opened.back()->u32GetId();
    peers.back()->vSendMessage("ServerAuthenticationRequestResponse", "PASS", "secret");
    ASSERT_TRUE(bPumpUntil([&] { return !a.received.empty(); }));
    act(a, peers);
    // Whatever closes a connection to make room or after a refusal does so
    // on the GUI thread, before the act above has seen its last effect.
    TNetPortConnection* pBefore = a.port.pFindConnectionById(u32Before);
    ASSERT_NE(pBefore, nullptr);
    EXPECT_TRUE(a.port.bAdmitPassword(*pBefore, "secret", "secret"));
    ASSERT_TRUE(connect(a, peers));
    EXPECT_TRUE(a.port.bAdmitPassword(*a.opened.back(), "secret", "secret"));
  };
  for (const auto& [pszCase, act] : cases) {
    SCOPED_TRACE(pszCase);
    run(act);
  }
}

TEST_F(NetPortTest, AnAddressIsRefusedForADoublingTimeAfterEachWrongPassword) {
  // The port's own clock, moved by the test: no waiting, however busy the machine.
  auto now = std::chrono::steady_clock::now();
  const TScopedMonotonicClock clock([&] { return now; });
  std::vector<String> log;
  a.port.OnLog = [&](const String& strLine) { log.push_back(strLine); };
  a.vListen();
  // A new connection from the address, or null when it is refused.
  std::vector<std::unique_ptr<TRawPeer>> peers;
  auto pConnectFrom = [&](const char* pszAddress) -> TNetPortConnection* {
    const std::size_t szOpened = a.opened.size();
    peers.push_back(pPeerFrom(pszAddress, a.iPort()));
    TRawPeer& peer = *peers.back();
    if (!bPumpUntil([&] { return a.opened.size() > szOpened || peer.bWaitEnded(std::chrono::milliseconds(1)); })) {
      return nullptr;
    }
    return a.opened.size() > szOpened ? a.opened.back() : nullptr;
  };
  TNetPortConnection* pGuesser = pConnectFrom("127.0.0.2");
  ASSERT_NE(pGuesser, nullptr);
  ASSERT_NE(pConnectFrom("127.0.0.2"), nullptr);
  EXPECT_FALSE(a.port.bAdmitPassword(*pGuesser, "wrong", "secret"));
  // The address's other stranger would guess on: it goes at once.
  EXPECT_TRUE(peers[1]->bWaitEnded());
  ASSERT_TRUE(bPumpUntil([&] { return a.closed.size() == 1; }));
  EXPECT_EQ(pConnectFrom("127.0.0.2"), nullptr);
  // Another address is never slowed.
  TNetPortConnection* pReal = pConnectFrom("127.0.0.3");
  ASSERT_NE(pReal, nullptr);
  EXPECT_TRUE(a.port.bAdmitPassword(*pReal, "secret", "secret"));
  // Still refused: even the right password from a connection that came
  // before is denied unheard, and costs no doubling.
  EXPECT_FALSE(a.port.bAdmitPassword(*pGuesser, "secret", "secret"));

  // Each wrong password doubles the time, up to the longest.
  const auto line = [](std::uint32_t u32Seconds, std::uint32_t u32Times) {
    return "Refusing connections from 127.0.0.2 for " + IntToStr(static_cast<std::int32_t>(u32Seconds)) +
           " s after a wrong password (refused " + IntToStr(static_cast<std::int32_t>(u32Times)) +
           (u32Times == 1 ? " time)" : " times)");
  };
  std::vector<String> expected{line(1, 1)};
  std::uint32_t u32Seconds = 1;
  for (std::uint32_t u32Count = 2; u32Count <= 11; ++u32Count) {
    now += std::chrono::seconds(u32Seconds) - std::chrono::milliseconds(1);
    EXPECT_TRUE(a.port.bRefuses("127.0.0.2")) << u32Count;
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(a.port.bRefuses("127.0.0.2")) << u32Count;
    EXPECT_FALSE(a.port.bAdmitPassword(*pGuesser, "guess" + IntToStr(static_cast<std::int32_t>(u32Count)), "secret"));
    u32Seconds = std::min(u32Seconds * 2, a.port.u32RefusalMaxSeconds);
    expected.push_back(line(u32Seconds, u32Count));
  }
  EXPECT_EQ(u32Seconds, 256u);
  EXPECT_EQ(log, expected);

  // An hour without a wrong password forgives the address.
  now += TNetPort::FORGIVEN_AFTER;
  EXPECT_FALSE(a.port.bAdmitPassword(*pGuesser, "wrong", "secret"));
  EXPECT_EQ(log.back(), line(1, 1));
  // So does a grant, which makes the address known: a known peer connects
  // from there, and its address is never refused again.
  now += std::chrono::seconds(1);
  ASSERT_NE(pConnectFrom("127.0.0.2"), nullptr);
  EXPECT_TRUE(a.port.bAdmitPassword(*pGuesser, "secret", "secret"));
  EXPECT_FALSE(a.port.bAdmitPassword(*pGuesser, "wrong", "secret"));
  EXPECT_FALSE(a.port.bRefuses("127.0.0.2"));
  EXPECT_EQ(log.back(), "Not refusing 127.0.0.2 after a wrong password: a known peer connects from there");
}

TEST_F(NetPortTest, AFullTableOfRefusalsMakesRoomFromOtherAddressesThanTheOneItCounts) {
  auto now = std::chrono::steady_clock::now();
  const TScopedMonotonicClock clock([&] { return now; });
  std::vector<String> log;
  a.port.OnLog = [&](const String& strLine) { log.push_back(strLine); };
  a.port.u32MaxDenialRecords = 2;
  a.vListen();
  std::vector<std::unique_ptr<TRawPeer>> peers;
  for (const char* pszAddress : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
    peers.push_back(pPeerFrom(pszAddress, a.iPort()));
    ASSERT_TRUE(bPumpUntil([&] { return a.opened.size() == peers.size(); })) << pszAddress;
  }
  const auto deny = [&](std::size_t szConnection) {
    EXPECT_FALSE(a.port.bAdmitPassword(*a.opened[szConnection], "wrong", "secret"));
    now += std::chrono::seconds(a.port.u32RefusalMaxSeconds);  // past any refusal, long before forgiving
    return log.back().substr(log.back().find(" after "));
  };
  EXPECT_EQ(deny(0), " after a wrong password (refused 1 time)");
  EXPECT_EQ(deny(1), " after a wrong password (refused 1 time)");
  // The table is full and 127.0.0.2's record the oldest: it is the one
  // counted, so it stays, and its refusal doubles.
  EXPECT_EQ(deny(0), " after a wrong password (refused 2 times)");
  // A new address makes room from the oldest other record, 127.0.0.3's.
  EXPECT_EQ(deny(2), " after a wrong password (refused 1 time)");
  EXPECT_EQ(deny(0), " after a wrong password (refused 3 times)");
}

TEST(PasswordTest, ComparesWholeTextsOnly) {
  TNetPortConnection connection;
  const std::pair<const char*, const char*> cases[] = {
      {"secret", "secret"}, {"", ""}, {"secre", "secret"}, {"secrets", "secret"}, {"", "secret"},
      {"secret", ""},       {"Secret", "secret"}, {"secres", "secret"}, {"secretsecret", "secret"},
  };
  for (const auto& [pszGiven, pszExpected] : cases) {
    // Each on a fresh port: a denial would refuse the next comparison.
    TNetPort fresh;
    EXPECT_EQ(fresh.bAdmitPassword(connection, pszGiven, pszExpected), String(pszGiven) == pszExpected)
        << pszGiven << " / " << pszExpected;
  }
}

}  // namespace
