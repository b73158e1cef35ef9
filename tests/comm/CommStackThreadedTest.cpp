// The comm stack: keys, routing to the COM-port slots and to the Vod
// Odavovi, ageing; and the Vod Odavovi session between PCs on loopback: the
// handshake frame by frame (granted and denied), pings, server info, slave
// and server lists, the mesh of three PCs, and peers that skip the handshake.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "comm/Commport.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Tbasiclogitem.h"
#include "foundation/Txmlattribute.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/ExtCtrls.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/ClockSeam.h"
#include "tests/HeapInUse.h"
#include "tests/comm/NetTestPeer.h"
#include "tests/comm/SerialPeers.h"

namespace {

const String PASSWORD = "SunMeadows";

// One PC: its settings, its log and its comm stack, listening on its own
// loopback address when asked.
struct TPc {
  TXMLFile settings;
  TBasicLog log{"CommStackLog", 1000};
  TCommStack stack;
  String strAddress;
  std::vector<String> messages;  // type names that reached the main window's handler
  std::vector<bool> bodies;

  TPc(const String& strAddressIn, const String& strId, int iPort, const String& strPassword = PASSWORD)
      : strAddress(strAddressIn) {
    TXMLNode* pNetwork = settings.AddNode("PRO_NETWORK");
    pNetwork->AddAttribute("ADMIN_PASSWORD", strPassword);
    pNetwork->AddAttribute("NETWORK_PORT", IntToStr(iPort));
    TXMLNode* pAlarm = settings.AddNode("ALARM");
    pAlarm->AddAttribute("ALARM_TIME", "50");
    stack.vSetSettingsTree(&settings);
    stack.vSetLog(&log);
    stack.vSetProgramId(strId);
    stack.vLoadSettings();
    stack.pGetNetPort()->vSetBindAddress(strAddress);
    // As the main window does: server info is answered on the connection
    // the request came on, and a received one names its connection.
    stack.OnMessageReceived = [this, strId](TCommStackPacket* pPacket) {
      messages.push_back(pPacket->strTypeName);
      bodies.push_back(pPacket->pGetBody() != nullptr);
      pPacket->vSetHandled(true);
      if (pPacket->strTypeName == "ServerGetServerInfo") {
        TCommStackPacket* pInfo = stack.pNewPacket();
        pInfo->strTypeName = "ServerServerInfo";
        pInfo->strAddress = pPacket->strSourceAddress;
        pInfo->strData = "<SERVER>\r\n\t<SERVER_ID>" + strId +
                         "</SERVER_ID>\r\n\t<SOFTWARE_VERSION>v1.21.1</SOFTWARE_VERSION>\r\n</SERVER>\r\n";
        stack.vSendReply(pInfo, pPacket);
      } else if (pPacket->strTypeName == "ServerServerInfo") {
        TNetPortConnection* pConnection = stack.pGetConnectionOf(pPacket);
        TXMLNode* pServer = pPacket->pGetBody()->GetNode("SERVER");
        if (pConnection == nullptr || pServer == nullptr) return;
        pConnection->vLoadServerInfo(pServer);
        net().vSetConnectionRemoteId(pConnection, pServer->strGetAttributeValue("SERVER_ID", "0000"));
      }
    };
  }
  TNetPort& net() { return *stack.pGetNetPort(); }
  void vListen() { net().vOpen(); }
  bool bLogHas(const String& strLine) const {
    for (std::uint32_t i = 0; i < log.u32GetCount(); ++i) {
      if (log.pGetItem(i)->strText == strLine) return true;
    }
    return false;
  }
  bool bLogHasPrefix(const String& strPrefix) const {
    for (std::uint32_t i = 0; i < log.u32GetCount(); ++i) {
      if (log.pGetItem(i)->strText.rfind(strPrefix, 0) == 0) return true;
    }
    return false;
  }
  std::uint32_t u32Authenticated() {
    std::uint32_t u32Count = 0;
    for (std::uint32_t i = 0; i < net().u32GetConnectionCount(); ++i) {
      TNetPortConnection* pConnection = net().pGetConnection(i);
      if (pConnection->bGetConnected() && pConnection->bGetAuthenticated()) ++u32Count;
    }
    return u32Count;
  }
  bool bGot(const String& strType) const {
    return std::find(messages.begin(), messages.end(), strType) != messages.end();
  }
  // A packet of this type still waits for its acknowledge.
  bool bAwaits(const String& strType) const {
    for (std::uint32_t i = 0; i < stack.u32GetPacketCount(); ++i) {
      const TCommStackPacket* pPacket = stack.pGetPacket(i);
      if (pPacket->strTypeName == strType && !pPacket->bGetHandled()) return true;
    }
    return false;
  }
  TCommStackPacket* pFindByKey(const String& strKey) {
    for (std::uint32_t i = 0; i < stack.u32GetPacketCount(); ++i) {
      if (stack.pGetPacket(i)->strKey == strKey) return stack.pGetPacket(i);
    }
    return nullptr;
  }
};

// ------------------------------------------------------------ the stack alone

TEST(CommStackTest, MakesPacketsUnderFreshKeys) {
  TPc pc("127.0.0.1", "AAAA", 0);
  TCommStackPacket* pFirst = pc.stack.pNewPacket();
  TCommStackPacket* pSecond = pc.stack.pNewPacket();
  EXPECT_NE(pFirst->strKey, pSecond->strKey);
  EXPECT_EQ(pFirst->strKey.size(), 4u);
  EXPECT_EQ(pc.stack.pGetPacketList()->strGetKey(0), pFirst->strKey);
  EXPECT_EQ(pFirst->u8GetState(), TCommStackPacket::STATE_CREATED);
  EXPECT_EQ(pFirst->u32Alarm, 0u);
  EXPECT_EQ(pFirst->u32Linger, 3u);
  EXPECT_EQ(pFirst->u32TimeToLive, 3600u);

  pFirst->strTypeName = "SlaveRemoteGet";
  pFirst->strData = "data";
  pFirst->vSetExpectsData(true);
  pc.stack.u32TimeToLive = 7;
  pc.stack.u32Linger = 1;
  TCommStackPacket* pCopy = pc.stack.pNewPacket(pFirst);
  EXPECT_NE(pCopy->strKey, pFirst->strKey);
  EXPECT_EQ(pCopy->strTypeName, "SlaveRemoteGet");
  EXPECT_EQ(pCopy->strData, "data");
  EXPECT_TRUE(pCopy->bGetExpectsData());
  EXPECT_EQ(pCopy->u32TimeToLive, 7u);
  EXPECT_EQ(pCopy->u32Linger, 1u);
  EXPECT_EQ(pFirst->u32TimeToLive, 3600u);  // only packets made afterwards

  const String strKey = pSecond->strKey;
  EXPECT_TRUE(pc.stack.bDeletePacketByKey(strKey));
  EXPECT_FALSE(pc.stack.bDeletePacketByKey(strKey));
  EXPECT_FALSE(pc.stack.bDeletePacket(99));
  EXPECT_EQ(pc.stack.u32GetPacketCount(), 2u);
}

TEST(CommStackTest, LoadsItsSettings) {
  TPc pc("127.0.0.1", "AAAA", 3201, "secret");
  EXPECT_EQ(pc.stack.strAdminPassword, "secret");
  EXPECT_EQ(pc.net().u32GetPortNumber(), 3201u);
  EXPECT_EQ(pc.stack.pGetComPort()->u32GetAlarmTime(), 50u);
  EXPECT_EQ(pc.stack.pGetComPort()->u32GetResendCount(), 3u);
  EXPECT_EQ(pc.stack.pGetComPort()->u8GetResendEnabled(), 0);
  TXMLFile empty;
  pc.stack.vSetSettingsTree(&empty);
  pc.stack.vLoadSettings();
  EXPECT_EQ(pc.stack.strAdminPassword, "SunMeadows");
  EXPECT_EQ(pc.net().u32GetPortNumber(), 0u);
}

TEST(CommStackTest, AlarmSettingsThatAreNoCountGiveTheDefaults) {
  struct TCase {
    const char* pszAlarmTime;
    const char* pszResendCount;
    const char* pszResendEnabled;
    std::uint32_t u32AlarmTime;
    std::uint32_t u32ResendCount;
    std::uint8_t u8ResendEnabled;
  } cases[] = {
      {"-1", "-5", "-1", 2000, 3, 1},  // a negative time would wrap to a wait without end
      {"soon", "many", "yes", 2000, 3, 0},
      {"0", "0", "0", 0, 0, 0},
      {"750", "2", "1", 750, 2, 1},
  };
  for (const TCase& c : cases) {
    TPc pc("127.0.0.1", "AAAA", 0);
    TXMLNode* pAlarm = pc.settings.GetNode("ALARM");
    pAlarm->AddAttribute("RESEND_COUNT", c.pszResendCount);
    pAlarm->AddAttribute("RESEND_ENABLED", c.pszResendEnabled);
    pAlarm->GetAttribute("ALARM_TIME")->vSetValue(c.pszAlarmTime);
    pc.stack.vLoadSettings();
    TComPort* pComPort = pc.stack.pGetComPort();
    EXPECT_EQ(pComPort->u32GetAlarmTime(), c.u32AlarmTime) << c.pszAlarmTime;
    EXPECT_EQ(pComPort->u32GetResendCount(), c.u32ResendCount) << c.pszResendCount;
    EXPECT_EQ(pComPort->u8GetResendEnabled(), c.u8ResendEnabled) << c.pszResendEnabled;
  }
}

TEST(CommStackTest, RoutesToTheNamedComPortSlot) {
  TPc pc("127.0.0.1", "AAAA", 0);
  ASSERT_EQ(pc.stack.pGetComPort()->u32GetConnectionCount(), 8u);
  std::vector<int> answers(10, 0);
  std::vector<TCommStackPacket*> packets;
  for (int i = 1; i <= 9; ++i) {
    TCommStackPacket* pPacket = pc.stack.pNewPacket();
    pPacket->strTypeName = "GET";
    pPacket->strDestination = "ComPort" + IntToStr(i);
    pPacket->strData = "0501";
    pPacket->OnAnswer = [&answers, i](TCommStackPacket*) { ++answers[i]; };
    pPacket->vSend();
    EXPECT_EQ(pPacket->u32Alarm, 1800u);
    packets.push_back(pPacket);
  }
  // Closed slots write nothing and end each request by their own alarm time.
  ASSERT_TRUE(bPumpUntil([&] {
    for (int i = 1; i <= 8; ++i) {
      if (answers[i] == 0) return false;
    }
    return true;
  }));
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(packets[i - 1]->u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
  // No slot has that name: the request stays untouched until its time-to-live.
  EXPECT_EQ(answers[9], 0);
  EXPECT_EQ(packets[8]->u8GetStatus(), TCommStackPacket::STATUS_PENDING);
  EXPECT_FALSE(packets[8]->bGetSent());
}

TEST(CommStackTest, RequestsReachTheSimulatedModemThroughTheirSlot) {
  constexpr int COM_NUMBER = 41;  // this binary's port; other binaries use others
  TSimModem modem(COM_NUMBER, {"--slave", "5"});
  ASSERT_TRUE(modem.bStarted());
  TPc pc("127.0.0.1", "AAAA", 0);
  pc.stack.pGetTimer()->SetEnabled(false);
  pc.stack.pGetComPort()->vSetAlarmTime(ANSWER_ALARM_MS);
  TComPortConnection* pSlot = pc.stack.pGetComPort()->pGetConnection("ComPort3");
  pSlot->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
  pc.stack.pGetComPort()->vOpenConnection("ComPort3");
  ASSERT_TRUE(pSlot->bGetConnected());

  const String strGet = "050003GET" + strCountCRC16("050003GET");
  int iAnswers = 0;
  TCommStackPacket* pRequest = pc.stack.pNewPacket();
  pRequest->strTypeName = "GET";
  pRequest->strDestination = "ComPort3";
  pRequest->strData = strGet;
  pRequest->vSetExpectsData(true);
  pRequest->OnAnswer = [&](TCommStackPacket* p) {
    ++iAnswers;
    p->vSetHandled(true);
  };
  const String strKey = pRequest->strKey;
  pRequest->vSend();
  ASSERT_TRUE(bPumpUntil([&] { return iAnswers == 1; }));
  EXPECT_EQ(modem.strWaitLine("RX "), strHex("\x02" + strGet + "\x03"));
  EXPECT_EQ(pRequest->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  EXPECT_EQ(pRequest->strGetAnswer().substr(0, 4), "0005");
  // Handled by its owner: gone after its linger, and no slot refers to it.
  for (int i = 0; i < 4; ++i) pc.stack.vOnTimer();
  EXPECT_EQ(pc.pFindByKey(strKey), nullptr);
  EXPECT_EQ(pSlot->u32GetQueueCount(), 0u);
}

TEST(CommStackTest, AgesPackets) {
  TPc pc("127.0.0.1", "AAAA", 0);
  pc.stack.pGetTimer()->SetEnabled(false);
  int iAnswers = 0;
  auto make = [&](std::uint32_t u32Ttl) {
    TCommStackPacket* pPacket = pc.stack.pNewPacket();
    pPacket->u32TimeToLive = u32Ttl;
    pPacket->OnAnswer = [&iAnswers](TCommStackPacket*) { ++iAnswers; };
    return pPacket->strKey;
  };
  auto tick = [&](int iCount) {
    for (int i = 0; i < iCount; ++i) pc.stack.vOnTimer();
  };

  // Time-to-live: status 6 and one report, then listed but never counting past 0.
  const String strTtl = make(2);
  tick(2);
  TCommStackPacket* pTtl = pc.pFindByKey(strTtl);
  ASSERT_NE(pTtl, nullptr);
  EXPECT_EQ(pTtl->u8GetStatus(), TCommStackPacket::STATUS_TTL_OVER);
  EXPECT_EQ(iAnswers, 1);
  EXPECT_FALSE(pTtl->bGetHandled());
  tick(3);
  EXPECT_EQ(pTtl->u32TimeToLive, 0u);
  EXPECT_EQ(iAnswers, 1);
  EXPECT_TRUE(pc.stack.bDeletePacketByKey(strTtl));

  // Alarm: a sent packet times out on the tick after its alarm reached 0.
  iAnswers = 0;
  const String strSent = make(100);
  TCommStackPacket* pSent = pc.pFindByKey(strSent);
  pSent->u32Alarm = 2;
  pSent->vSetSent(true);
  tick(2);
  EXPECT_EQ(pSent->u8GetStatus(), TCommStackPacket::STATUS_PENDING);
  tick(1);
  EXPECT_EQ(pSent->u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
  EXPECT_TRUE(pSent->bGetHandled());
  EXPECT_EQ(iAnswers, 1);
  // Handled with linger 3: removed on the fourth tick after.
  tick(3);
  EXPECT_NE(pc.pFindByKey(strSent), nullptr);
  tick(1);
  EXPECT_EQ(pc.pFindByKey(strSent), nullptr);

  // A delivered packet keeps its outcome when its alarm later runs out.
  iAnswers = 0;
  const String strDelivered = make(100);
  TCommStackPacket* pDelivered = pc.pFindByKey(strDelivered);
  pDelivered->vSetSent(true);
  ASSERT_TRUE(pDelivered->bComplete(TCommStackPacket::STATUS_DELIVERED));
  tick(1);
  EXPECT_EQ(pDelivered->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  EXPECT_EQ(iAnswers, 0);
  EXPECT_TRUE(pDelivered->bGetHandled());
}

TEST(CommStackTest, AFailingListHandlerEndsNoTimerPass) {
  TPc pc("127.0.0.1", "AAAA", 0);
  TCommStackPacket* pDone = pc.stack.pNewPacket();
  pDone->u32Linger = 0;
  pDone->vSetHandled(true);
  TCommStackPacket* pNext = pc.stack.pNewPacket();
  pNext->u32TimeToLive = 1;
  pc.stack.OnPacketListChanged = [] { throw Exception("view failed"); };
  EXPECT_NO_THROW(pc.stack.vOnTimer());
  EXPECT_EQ(pc.stack.u32GetPacketCount(), 1u);
  EXPECT_EQ(pNext->u8GetStatus(), TCommStackPacket::STATUS_TTL_OVER);  // the pass went on
  EXPECT_TRUE(pc.stack.pGetTimer()->Enabled());
}

TEST(CommStackTest, AnAnswerCallbackMayDeleteItsPacket) {
  TPc pc("127.0.0.1", "AAAA", 0);
  pc.stack.pGetTimer()->SetEnabled(false);
  std::vector<String> reported;
  for (int i = 0; i < 3; ++i) {
    TCommStackPacket* pPacket = pc.stack.pNewPacket();
    pPacket->u32TimeToLive = 1;
    pPacket->OnAnswer = [&](TCommStackPacket* p) {
      reported.push_back(p->strKey);
      pc.stack.bDeletePacketByKey(p->strKey);
    };
  }
  pc.stack.vOnTimer();
  EXPECT_EQ(reported.size(), 3u);
  EXPECT_EQ(pc.stack.u32GetPacketCount(), 0u);
}

// A flood lists a packet for every message and every acknowledge, and keys
// have 4 hex digits on the wire: the list fills. Making a packet then never
// fails; the oldest handled packets, which only linger to be seen, go first.
TEST(CommStackTest, AFullListMakesRoomOldestHandledFirst) {
  constexpr std::uint32_t KEYS = TCommStackEntryList::KEY_COUNT;
  TPc pc("127.0.0.1", "AAAA", 0);
  pc.stack.pGetTimer()->SetEnabled(false);
  int iAnswers = 0;
  TCommStackPacket* pWaiting = pc.stack.pNewPacket();
  pWaiting->OnAnswer = [&](TCommStackPacket*) { ++iAnswers; };
  const String strWaiting = pWaiting->strKey;
  for (std::uint32_t i = 0; i < KEYS + 100; ++i) {
    TCommStackPacket* pPacket = nullptr;
    ASSERT_NO_THROW(pPacket = pc.stack.pNewPacket()) << i;
    pPacket->vSetHandled(true);
  }
  TCommStackEntryList& list = *pc.stack.pGetPacketList();
  EXPECT_LE(list.u32GetCount(), KEYS);
  EXPECT_EQ(list.pGetItem(0)->pPacket.get(), pWaiting);
  EXPECT_EQ(iAnswers, 0);
  EXPECT_TRUE(pc.bLogHas("Comm stack full: 8192 packets removed early, 8192 of them handled"));
  // Every listed packet is found under its own key, which it alone holds.
  std::uint32_t u32Misplaced = 0;
  std::set<String> keys;
  for (std::uint32_t i = 0; i < list.u32GetCount(); ++i) {
    const TCommStackEntry* pEntry = list.pGetItem(i);
    if (list.pGetItemByKey(pEntry->strGetKey()) != pEntry || pEntry->pPacket->strKey != pEntry->strGetKey() ||
        list.u32IndexOf(pEntry) != i) {
      ++u32Misplaced;
    }
    keys.insert(pEntry->strGetKey());
  }
  EXPECT_EQ(u32Misplaced, 0u);
  EXPECT_EQ(keys.size(), list.u32GetCount());
  EXPECT_EQ(list.pGetItemByKey(strWaiting)->pPacket.get(), pWaiting);
}

// With nothing handled, the oldest waiting packets end as timed out, each
// reported once, and a packet's key is free again once it has left.
TEST(CommStackTest, AFullListOfWaitingPacketsEndsTheOldest) {
  constexpr std::uint32_t KEYS = TCommStackEntryList::KEY_COUNT;
  TPc pc("127.0.0.1", "AAAA", 0);
  pc.stack.pGetTimer()->SetEnabled(false);
  std::uint32_t u32Ended = 0;
  const TCommStackPacketEvent count = [&](TCommStackPacket* pPacket) {
    EXPECT_EQ(pPacket->u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
    ++u32Ended;
  };
  for (std::uint32_t i = 0; i < KEYS; ++i) pc.stack.pNewPacket()->OnAnswer = count;
  EXPECT_EQ(pc.stack.pGetPacketList()->u32GetFreeKeyCount(), 0u);
  const TCommStackPacketRef pOldest = pc.stack.pGetPacketList()->pGetItem(0)->pPacket;
  TCommStackPacket* pNewest = pc.stack.pNewPacket();
  EXPECT_EQ(u32Ended, KEYS / 8);
  EXPECT_TRUE(pOldest->bGetHandled());
  EXPECT_EQ(pc.stack.u32GetPacketCount(), KEYS - KEYS / 8 + 1);
  EXPECT_EQ(pc.stack.pGetPacket(pc.stack.u32GetPacketCount() - 1), pNewest);
  EXPECT_TRUE(pc.bLogHas("Comm stack full: 8192 packets removed early, 0 of them handled"));
}

// ------------------------------------------------------------ two PCs

// A raw peer passes the handshake with the password: it reads the request,
// answers it, and reads the acknowledge and the grant.
void vPassHandshake(TRawPeer& peer) {
  ASSERT_EQ(peer.strReadType(), "ServerAuthenticationRequest");
  peer.vSendMessage("ServerAuthenticationRequestResponse", "PR01", PASSWORD);
  ASSERT_EQ(peer.strReadType(), "ServerAck");
  ASSERT_EQ(peer.strReadType(), "ServerAuthenticationGranted");
}

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() : a("127.0.0.1", "AAAA", 0) { a.net().vOpen("0"); }
  // A PC that connects to a.
  std::unique_ptr<TPc> pConnectingPc(const String& strPassword = PASSWORD) {
    auto pPc = std::make_unique<TPc>("127.0.0.1", "BBBB", a.net().iGetListenerPort(), strPassword);
    pPc->net().vConnectTo("127.0.0.1");
    return pPc;
  }
  TPc a;
};

TEST_F(SessionTest, TwoPcsHandshakeAndExchangeRequests) {
  auto pB = pConnectingPc();
  TPc& b = *pB;
  ASSERT_TRUE(bPumpUntil([&] { return a.u32Authenticated() == 1 && b.u32Authenticated() == 1; }));
  // Each side asks the other for its server info and slave list; those reach
  // the main window's handler, once the handshake is done.
  ASSERT_TRUE(bPumpUntil([&] {
    return a.bGot("ServerGetServerInfo") && a.bGot("ServerGetSlaveList") && b.bGot("ServerGetServerInfo") &&
           b.bGot("ServerGetSlaveList");
  }));
  EXPECT_TRUE(a.bLogHas("Incoming connection from 127.0.0.1"));
  EXPECT_TRUE(a.bLogHas("Requesting authentication from 127.0.0.1"));
  EXPECT_TRUE(a.bLogHas("Authentication granted to connection #AAAA0000 from 127.0.0.1"));
  EXPECT_TRUE(b.bLogHas("Opened connection to 127.0.0.1"));
  EXPECT_TRUE(b.bLogHas("Authentication request from 127.0.0.1"));
  EXPECT_TRUE(b.bLogHas("Authentication granted to 127.0.0.1"));
  EXPECT_FALSE(a.bLogHasPrefix("Dropped"));
  EXPECT_FALSE(b.bLogHasPrefix("Dropped"));
  // Each side's answer renamed the other's connection.
  ASSERT_TRUE(bPumpUntil([&] {
    return a.net().pGetConnection(0)->strGetName() == "AAAABBBB" &&
           b.net().pGetConnection(0)->strGetName() == "BBBBAAAA";
  }));
  EXPECT_EQ(a.net().pGetConnection(0)->strGetSoftwareVersion(), "v1.21.1");

  // A ping is acknowledged, and the acknowledge completes it.
  int iAnswers = 0;
  TCommStackPacket* pPing = b.stack.pNewPacket();
  pPing->strTypeName = "ServerPing";
  pPing->strAddress = "127.0.0.1";
  pPing->OnAnswer = [&](TCommStackPacket* p) {
    ++iAnswers;
    EXPECT_EQ(p->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  };
  const String strPingKey = pPing->strKey;
  pPing->vSend();
  ASSERT_TRUE(bPumpUntil([&] { return iAnswers == 1; }));
  EXPECT_TRUE(b.pFindByKey(strPingKey)->bGetHandled());

  // Server info and slave lists travel with their tree bodies.
  for (const char* pszType : {"ServerServerInfo", "ServerSlaveList"}) {
    TCommStackPacket* pInfo = a.stack.pNewPacket();
    pInfo->strTypeName = pszType;
    pInfo->strAddress = "127.0.0.1";
    pInfo->strData = "<SERVER>\r\n\t<SERVER_ID>AAAA</SERVER_ID>\r\n</SERVER>\r\n";
    pInfo->vSend();
    ASSERT_TRUE(bPumpUntil([&] { return b.bGot(pszType); })) << pszType;
    EXPECT_TRUE(b.bodies[b.messages.size() - 1]) << pszType;
  }
  EXPECT_EQ(a.net().u32GetConnectionCount(), 1u);

  // The connection closes on both sides when one side closes it.
  std::vector<String> closed;
  a.stack.OnConnectionClosed = [&](TNetPortConnection* pC) { closed.push_back(pC->strGetName()); };
  b.net().vCloseAllConnections();
  ASSERT_TRUE(bPumpUntil([&] { return a.net().u32GetConnectionCount() == 0; }));
  EXPECT_EQ(closed, std::vector<String>{"AAAABBBB"});
  EXPECT_TRUE(a.bLogHas("Connection #AAAABBBB closed to 127.0.0.1"));
}

TEST_F(SessionTest, AWrongPasswordIsDeniedAndTheConnectionClosed) {
  auto pB = pConnectingPc("wrong");
  TPc& b = *pB;
  ASSERT_TRUE(bPumpUntil([&] { return b.bLogHas("Authentication denied to 127.0.0.1"); }));
  ASSERT_TRUE(bPumpUntil([&] { return a.net().u32GetConnectionCount() == 0 && b.net().u32GetConnectionCount() == 0; }));
  EXPECT_TRUE(a.bLogHas("Authentication denied to connection #AAAA0000 from 127.0.0.1"));
  EXPECT_TRUE(a.messages.empty());
  EXPECT_TRUE(b.messages.empty());
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
}

TEST_F(SessionTest, EmptyPasswordsOnBothSidesGrant) {
  TPc open("127.0.0.1", "CCCC", 0, "");
  open.vListen();
  TPc client("127.0.0.1", "DDDD", open.net().iGetListenerPort(), "");
  client.net().vConnectTo("127.0.0.1");
  ASSERT_TRUE(bPumpUntil([&] { return open.u32Authenticated() == 1 && client.u32Authenticated() == 1; }));
}

TEST_F(SessionTest, BroadcastsOneCopyPerAuthenticatedPc) {
  auto pB = pConnectingPc();
  ASSERT_TRUE(bPumpUntil([&] { return a.u32Authenticated() == 1 && pB->u32Authenticated() == 1; }));
  TRawPeer intruder(a.net().iGetListenerPort());  // connected, never authenticated
  ASSERT_TRUE(bPumpUntil([&] { return a.net().u32GetConnectionCount() == 2; }));
  NetFrame::TMessage message;
  ASSERT_TRUE(intruder.bRead(message));  // its authentication request

  const std::uint32_t u32Before = a.stack.u32GetPacketCount();
  TCommStackPacket* pUpdate = a.stack.pNewPacket();
  pUpdate->strTypeName = "ServerSlaveUpdate";
  pUpdate->strDescription = "Update";
  pUpdate->strData = "<SLAVE>\r\n</SLAVE>\r\n";
  const String strBroadcastKey = pUpdate->strKey;
  pUpdate->vSend();
  EXPECT_EQ(a.pFindByKey(strBroadcastKey), nullptr);
  ASSERT_EQ(a.stack.u32GetPacketCount(), u32Before + 1);
  TCommStackPacket* pCopy = a.stack.pGetPacket(u32Before);
  EXPECT_EQ(pCopy->strDescription, "Update to 127.0.0.1");
  EXPECT_EQ(pCopy->strAddress, "127.0.0.1");
  ASSERT_TRUE(bPumpUntil([&] { return pB->bGot("ServerSlaveUpdate"); }));
  ASSERT_TRUE(bPumpUntil([&] { return pCopy->bGetAnswered(); }));  // B acknowledged it

  // Sent to the address that both share: only the authenticated PC gets it.
  TCommStackPacket* pDirect = a.stack.pNewPacket();
  pDirect->strTypeName = "ServerSlaveCreate";
  pDirect->strAddress = "127.0.0.1";
  pDirect->vSend();
  ASSERT_TRUE(bPumpUntil([&] { return pB->bGot("ServerSlaveCreate"); }));
  // Its password is heard after both were sent: neither came before its
  // acknowledge.
  EXPECT_EQ(intruder.ArrivedBeforeAcknowledge("ServerAuthenticationRequestResponse", "PR01", PASSWORD),
            std::vector<String>{});
}

// ------------------------------------------------------------ raw peers

// The accepting side, frame by frame, against a scripted connecting peer.
TEST_F(SessionTest, AcceptingSideHandshakeFrameByFrame) {
  struct TCase {
    const char* pszPassword;
    std::vector<String> after;  // what A sends after its acknowledge of the response
  } cases[] = {
      {"SunMeadows",
       {"ServerAuthenticationGranted", "ServerGetServerInfo", "ServerGetSlaveList", "ServerGetServerList"}},
      {"sunmeadows", {"ServerAuthenticationDenied"}},
  };
  for (const TCase& c : cases) {
    TRawPeer peer(a.net().iGetListenerPort());
    ASSERT_EQ(peer.strReadType(), "ServerAuthenticationRequest") << c.pszPassword;
    const String strRequestKey = peer.LastMessage().strKey;
    peer.vSendMessage("ServerAck", "PA01", strRequestKey);
    peer.vSendMessage("ServerAuthenticationRequestResponse", "PR01", c.pszPassword);
    ASSERT_EQ(peer.strReadType(), "ServerAck");
    EXPECT_EQ(peer.LastMessage().strData, "PR01");
    std::vector<String> keys;
    for (const String& strExpected : c.after) {
      EXPECT_EQ(peer.strReadType(), strExpected) << c.pszPassword;
      keys.push_back(peer.LastMessage().strKey);
    }
    // The acknowledge of the request completed it.
    TCommStackPacket* pRequest = a.pFindByKey(strRequestKey);
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(pRequest->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
    if (c.after.size() == 1) {
      // Denied: closed once the denial is acknowledged, with nothing more.
      EXPECT_EQ(a.net().u32GetConnectionCount(), 1u);
      peer.vSendMessage("ServerAck", "PA02", keys[0]);
      EXPECT_EQ(peer.ArrivedBeforeEnd(), std::vector<String>{});
      ASSERT_TRUE(bPumpUntil([&] { return a.net().u32GetConnectionCount() == 0; }));
    } else {
      EXPECT_EQ(a.u32Authenticated(), 1u);
      // With one connection, a server list request gets its acknowledge only.
      peer.vSendMessage("ServerGetServerList", "L001", "");
      EXPECT_EQ(peer.strReadType(), "ServerAck");
      EXPECT_EQ(peer.LastMessage().strData, "L001");
      EXPECT_EQ(peer.ArrivedBeforeAcknowledge("ServerPing", "P001"), std::vector<String>{});
      a.net().vCloseAllConnections();
    }
  }
}

TEST_F(SessionTest, DeniedConnectionClosesAfterItsAlarmWithoutAcknowledge) {
  a.stack.pGetTimer()->SetEnabled(false);
  // A namesake that must stay: authenticated (a stranger from a denied
  // address goes with the denial).
  TRawPeer other(a.net().iGetListenerPort());
  ASSERT_NO_FATAL_FAILURE(vPassHandshake(other));
  TRawPeer peer(a.net().iGetListenerPort());
  ASSERT_EQ(peer.strReadType(), "ServerAuthenticationRequest");
  peer.vSendMessage("ServerAuthenticationRequestResponse", "PR01", "wrong");
  ASSERT_EQ(peer.strReadType(), "ServerAck");
  ASSERT_EQ(peer.strReadType(), "ServerAuthenticationDenied");
  // One try per connection: the right password after a wrong one is not
  // heard, nor logged.
  peer.vSendMessage("ServerAuthenticationRequestResponse", "PR02", PASSWORD);
  ASSERT_TRUE(bPumpUntil([&] { return a.net().pGetConnection(1)->u32GetFramesDropped() == 1; }));
  EXPECT_FALSE(a.bLogHasPrefix("Dropped"));
  EXPECT_EQ(a.u32Authenticated(), 1u);  // the namesake only
  for (int i = 0; i < 10; ++i) a.stack.vOnTimer();  // the alarm counts 10 down to 0
  EXPECT_EQ(a.net().u32GetConnectionCount(), 2u);
  a.stack.vOnTimer();  // the alarm was 0 already: time-out, and the close
  EXPECT_EQ(peer.ArrivedBeforeEnd(), std::vector<String>{});  // nothing for the second password
  EXPECT_EQ(a.net().u32GetConnectionCount(), 1u);
}

// Before the handshake a stranger may send its acknowledges and its
// password: anything else is dropped on its connection's thread, never
// handed to the GUI thread, listed or logged.
TEST_F(SessionTest, AStrangersFramesOutsideTheHandshakeAreDroppedUnheard) {
  a.stack.pGetTimer()->SetEnabled(false);
  std::vector<String> handed;
  const TNetPacketEvent stackHandler = a.net().OnPacketReceived;
  a.net().OnPacketReceived = [&](const TCommStackPacketRef& pPacket, TNetPortConnection* pConnection) {
    handed.push_back(pPacket->strTypeName);
    stackHandler(pPacket, pConnection);
  };
  TRawPeer peer(a.net().iGetListenerPort());
  ASSERT_EQ(peer.strReadType(), "ServerAuthenticationRequest");
  const String strRequestKey = peer.LastMessage().strKey;
  const std::uint32_t u32Before = a.stack.u32GetPacketCount();
  const String strList = "<CONNECTION>\r\n\t<ADDRESS>127.0.0.5</ADDRESS>\r\n\t<PORT>1</PORT>\r\n</CONNECTION>\r\n";
  // The two acknowledges the handshake needs, then one frame short of a breach.
  peer.vSendMessage("ServerAck", "ACK1", strRequestKey);
  peer.vSendMessage("ServerAck", "ACK2", "ZZZZ");
  peer.vSendMessage("ServerAck", "ACK3", "ZZZZ");  // one too many
  for (const char* pszType : {"SlaveRemoteSet", "ServerServerList", "ServerPing", "SET", "NoSuchType",
                              "ServerAuthenticationRequest"}) {
    peer.vSendMessage(pszType, "EVIL", strList);
  }
  ASSERT_EQ(TNetPortConnection::STRAY_FRAMES_BREACH, 8u);
  TNetPortConnection* pConnection = a.net().pGetConnection(0);
  ASSERT_TRUE(bPumpUntil([&] { return pConnection->u32GetFramesDropped() == 7; }));
  EXPECT_EQ(handed, (std::vector<String>{"ServerAck", "ServerAck"}));
  EXPECT_TRUE(a.messages.empty());
  EXPECT_EQ(a.stack.u32GetPacketCount(), u32Before + 2);
  EXPECT_EQ(a.net().u32GetConnectionCount(), 1u);  // no connection made for the list
  EXPECT_FALSE(a.bLogHasPrefix("Dropped"));
  EXPECT_FALSE(a.bLogHasPrefix("Refusing"));

  // Once authenticated, the same peer is served. Nothing answered the
  // dropped frames (no acknowledge, no password) before its own password.
  ASSERT_EQ(peer.ArrivedBeforeAcknowledge("ServerAuthenticationRequestResponse", "PR01", PASSWORD),
            std::vector<String>{});
  EXPECT_EQ(handed, (std::vector<String>{"ServerAck", "ServerAck", "ServerAuthenticationRequestResponse"}));
  ASSERT_EQ(peer.strReadType(), "ServerAuthenticationGranted");
  peer.vSendMessage("SlaveRemoteGet", "GOOD", "05");
  ASSERT_TRUE(bPumpUntil([&] { return a.bGot("SlaveRemoteGet"); }));
}

// Strangers that keep sending frames outside the handshake have their
// address refused as after a wrong password: one line a refusal, however
// many frames and connections.
TEST_F(SessionTest, AnAddressThatKeepsSendingFramesOutsideTheHandshakeIsRefusedWithOneLine) {
  auto now = std::chrono::steady_clock::now();
  const TScopedMonotonicClock clock([&] { return now; });
  std::uint32_t u32Handed = 0;
  a.net().OnPacketReceived = [&](const TCommStackPacketRef&, TNetPortConnection*) { ++u32Handed; };
  TRawPeer first(a.net().iGetListenerPort());
  TRawPeer second(a.net().iGetListenerPort());
  ASSERT_EQ(first.strReadType(), "ServerAuthenticationRequest");
  ASSERT_EQ(second.strReadType(), "ServerAuthenticationRequest");
  String strFlood;
  for (int i = 0; i < 100; ++i) {
    strFlood += i % 2 == 0 ? strWire("ServerPing", "P000", "") : strRawFrame("0006JUNK not a zlib stream");
  }
  first.vSend(strFlood);
  second.vSend(strFlood);
  EXPECT_TRUE(first.bWaitEnded());
  EXPECT_TRUE(second.bWaitEnded());
  ASSERT_TRUE(bPumpUntil([&] { return a.net().u32GetConnectionCount() == 0; }));
  EXPECT_EQ(u32Handed, 0u);
  std::vector<String> refusals;
  for (std::uint32_t i = 0; i < a.log.u32GetCount(); ++i) {
    const String& strText = a.log.pGetItem(i)->strText;
    if (strText.rfind("Refusing", 0) == 0 || strText.rfind("Dropped", 0) == 0) refusals.push_back(strText);
  }
  EXPECT_EQ(refusals, std::vector<String>{"Refusing connections from 127.0.0.1 for 1 s after frames outside the "
                                          "handshake (refused 1 time)"});
  EXPECT_TRUE(a.net().bRefuses("127.0.0.1"));
}

TEST_F(SessionTest, ForwardsWhatItDoesNotConsumeAndAcknowledgesAllButSerialMessages) {
  TRawPeer peer(a.net().iGetListenerPort());
  ASSERT_NO_FATAL_FAILURE(vPassHandshake(peer));
  for (const char* pszType : {"ServerGetServerInfo", "ServerGetSlaveList", "ServerGetServerList"}) {
    ASSERT_EQ(peer.strReadType(), pszType);
  }
  struct TCase {
    const char* pszType;
    const char* pszForwardedAs;  // null: consumed by the stack
    bool bAcknowledged;
  } cases[] = {
      {"ServerSlaveUpdate", "ServerSlaveUpdate", true},
      {"ServerGetSlaveList", "ServerGetSlaveList", true},
      {"ServerSlaveClose", "ServerSlaveClose", true},
      {"SlaveRemoteGet", "SlaveRemoteGet", true},
      {"CommEmptyPacket", "CommEmptyPacket", true},
      {"NoSuchType", "Error", true},
      {"SET", "SET", false},
      {"RST", "RST", false},
      {"ServerPing", nullptr, true},
  };
  // Each row under keys of its own, so that a late acknowledge is not read
  // as the next row's; a sentinel, acknowledged and forwarded, ends each row.
  int iRow = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszType);
    ++iRow;
    const String strKey = "M" + IntToHex(iRow, 3);
    const std::size_t szBefore = a.messages.size();
    peer.vSendMessage(c.pszType, strKey, "");
    EXPECT_EQ(peer.ArrivedBeforeAcknowledge("SlaveRemoteGet", "S" + IntToHex(iRow, 3)),
              c.bAcknowledged ? std::vector<String>{"ServerAck to " + strKey} : std::vector<String>{});
    ASSERT_TRUE(bPumpUntil([&] { return a.messages.size() > szBefore && a.messages.back() == "SlaveRemoteGet"; }));
    const std::vector<String> forwarded(a.messages.begin() + static_cast<std::ptrdiff_t>(szBefore),
                                        a.messages.end() - 1);
    EXPECT_EQ(forwarded, c.pszForwardedAs != nullptr ? std::vector<String>{c.pszForwardedAs} : std::vector<String>{});
  }
}

TEST_F(SessionTest, ABroadcastReceivedPacketLeavesTheListByIdentity) {
  a.stack.pGetTimer()->SetEnabled(false);
  TRawPeer peer(a.net().iGetListenerPort());
  ASSERT_NO_FATAL_FAILURE(vPassHandshake(peer));
  for (const char* pszType : {"ServerGetServerInfo", "ServerGetSlaveList", "ServerGetServerList"}) {
    ASSERT_EQ(peer.strReadType(), pszType);
  }
  // A packet of this PC listed under the key that the peer's message carries.
  TCommStackPacket* pOwn = a.stack.pNewPacket();
  const String strKey = pOwn->strKey;
  // The main window passes the received update on to every PC.
  a.stack.OnMessageReceived = [&](TCommStackPacket* pPacket) {
    pPacket->strAddress.clear();
    a.stack.vRoutePacket(pPacket);
  };
  peer.vSendMessage("ServerSlaveUpdate", strKey, "<SLAVE>\r\n</SLAVE>\r\n");
  ASSERT_EQ(peer.strReadType(), "ServerAck");
  ASSERT_EQ(peer.strReadType(), "ServerSlaveUpdate");  // the copy
  bool bOwnListed = false;
  std::uint32_t u32WithKey = 0;
  for (std::uint32_t i = 0; i < a.stack.u32GetPacketCount(); ++i) {
    bOwnListed |= a.stack.pGetPacket(i) == pOwn;
    if (a.stack.pGetPacket(i)->strKey == strKey) ++u32WithKey;
  }
  EXPECT_TRUE(bOwnListed);
  EXPECT_EQ(u32WithKey, 1u);  // the received packet itself is gone
}

TEST_F(SessionTest, PacketsOfAClosedConnectionEndAtOnce) {
  a.stack.pGetTimer()->SetEnabled(false);  // no ageing: only the close ends them
  TCommStackPacket* pCopy = nullptr;
  int iAnswers = 0;
  {
    TRawPeer peer(a.net().iGetListenerPort());
    ASSERT_NO_FATAL_FAILURE(vPassHandshake(peer));
    const std::uint32_t u32Before = a.stack.u32GetPacketCount();
    TCommStackPacket* pUpdate = a.stack.pNewPacket();
    pUpdate->strTypeName = "ServerSlaveUpdate";
    pUpdate->OnAnswer = [&](TCommStackPacket*) { ++iAnswers; };
    pUpdate->vSend();
    ASSERT_EQ(a.stack.u32GetPacketCount(), u32Before + 1);
    pCopy = a.stack.pGetPacket(u32Before);
    // Read after the stack's own requests that follow a grant; never acknowledged.
    String strType;
    for (int i = 0; i < 5 && strType != "ServerSlaveUpdate"; ++i) strType = peer.strReadType();
    ASSERT_EQ(strType, "ServerSlaveUpdate");
  }
  ASSERT_TRUE(bPumpUntil([&] { return pCopy->bGetHandled(); }));
  EXPECT_EQ(pCopy->u8GetStatus(), TCommStackPacket::STATUS_TIMEOUT);
  EXPECT_EQ(iAnswers, 1);
}

TEST_F(SessionTest, ASlowPeerGetsTheLatestStateOfEachSlaveAndNoGrowingQueue) {
  TRawPeer peer(a.net().iGetListenerPort());
  ASSERT_NO_FATAL_FAILURE(vPassHandshake(peer));
  // The stack's own requests leave first.
  ASSERT_TRUE(bPumpUntil([&] { return a.net().pGetConnection(0)->u32GetQueueCount() == 0; }));
  auto broadcast = [&](const char* pszType, const String& strSlave, const String& strData) {
    TCommStackPacket* pPacket = a.stack.pNewPacket();
    pPacket->strTypeName = pszType;
    pPacket->strStateOf = strSlave;
    pPacket->strData = strData;
    pPacket->vSend();
  };
  // Far more than the socket takes while the peer reads nothing.
  const String strBulk = NorvaBase::strRandomHex(200000);
  broadcast("ServerSlaveCreate", "0001", "created");
  for (int i = 0; i < 300; ++i) broadcast("ServerSlaveUpdate", "0001", strBulk + IntToStr(i));
  broadcast("ServerSlaveUpdate", "0002", "other");
  broadcast("ServerSlaveClose", "0002", "0002");
  broadcast("ServerSlaveUpdate", "0002", "after the close");
  EXPECT_LE(a.net().pGetConnection(0)->u32GetQueueCount(), 5u);

  // Read up to the last one sent (a pause in the stream ends nothing).
  std::vector<String> got;
  NetFrame::TMessage message;
  while (got.empty() || got.back() != "ServerSlaveUpdate after the close") {
    ASSERT_TRUE(peer.bRead(message)) << got.size();
    const String strType = strGetNetPacketTypeName(message.u16Type);
    if (strType == "ServerSlaveUpdate" && message.strData.size() > strBulk.size()) {
      if (got.empty() || got.back() != "bulk") got.push_back("bulk");
      EXPECT_EQ(message.strData.compare(0, strBulk.size(), strBulk), 0);
      got.push_back(message.strData.substr(strBulk.size()));
    } else if (strType.rfind("ServerSlave", 0) == 0) {
      got.push_back(strType + " " + message.strData);
    }
  }
  // The create first; updates in order, fewer than were made, ending with the
  // latest; the other slave's update, close and later update each in its place.
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got.front(), "ServerSlaveCreate created");
  EXPECT_LT(got.size(), 300u);
  const std::vector<String> tail(got.end() - 4, got.end());
  EXPECT_EQ(tail, (std::vector<String>{"299", "ServerSlaveUpdate other", "ServerSlaveClose 0002",
                                       "ServerSlaveUpdate after the close"}));
}

// A peer that asks and never reads is held back: past the budget of the
// replies held for it the connection reads nothing more, so TCP stops the
// peer.
class HeldBackPeerTest : public SessionTest {
 protected:
  HeldBackPeerTest() {
    a.stack.pGetTimer()->SetEnabled(false);
    // Each request is acknowledged and answered with a reply of the size
    // the test sets, by default of bytes that do not compress.
    a.stack.OnMessageReceived = [this](TCommStackPacket* pPacket) {
      pPacket->vSetHandled(true);
      ++u32Answered;
      TCommStackPacket* pInfo = a.stack.pNewPacket();
      pInfo->strTypeName = "ServerServerInfo";
      pInfo->strAddress = pPacket->strSourceAddress;
      pInfo->strData = strReply;
      a.stack.vSendReply(pInfo, pPacket);
    };
  }
  // An authenticated peer with tiny socket buffers that stops reading and
  // sends requests until the program has stopped taking them.
  void vFloodUntilHeldBack() {
    pPeer = std::make_unique<TRawPeer>(TRawPeer::TAccepted{},
                                       TRawPeer::iConnectWithSmallBuffers(a.net().iGetListenerPort(), 2048));
    ASSERT_NO_FATAL_FAILURE(vPassHandshake(*pPeer));
    ASSERT_TRUE(bPumpUntil([&] { return a.u32Authenticated() == 1; }));
    pConnection = a.net().pGetConnection(a.net().u32GetConnectionCount() - 1);
    strRequests.clear();
    for (int i = 0; i < 4000; ++i) strRequests += strFrame;
    szSent = 0;
    u32MostQueued = 0;
    szMostBytes = 0;
    ASSERT_TRUE(bPumpUntil([&] {
      const std::size_t szTaken = pPeer->szSendSome(strRequests.data() + szSent, strRequests.size() - szSent);
      szSent += szTaken;
      u32MostQueued = std::max(u32MostQueued, pConnection->u32GetQueueCount());
      szMostBytes = std::max(szMostBytes, pConnection->szGetQueuedBytes());
      return szTaken == 0 && pConnection->bGetHoldingBack();
    }));
  }
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  const TScopedMonotonicClock clock{[this] { return now; }};
  String strReply = NorvaBase::strRandomHex(64 * 1024);
  // Requests padded, so that the few the socket buffers hold cost the
  // test little to answer.
  const String strFrame = strWire("ServerGetServerInfo", "INFO", NorvaBase::strRandomHex(900));
  std::unique_ptr<TRawPeer> pPeer;
  TNetPortConnection* pConnection = nullptr;
  String strRequests;
  std::size_t szSent = 0;
  std::uint32_t u32MostQueued = 0;
  std::size_t szMostBytes = 0;
  std::uint32_t u32Answered = 0;

  // An authenticated peer with the system's default socket buffers, and its connection.
  std::pair<std::unique_ptr<TRawPeer>, TNetPortConnection*> peerWithDefaultBuffers() {
    auto pNew = std::make_unique<TRawPeer>(a.net().iGetListenerPort());
    const std::uint32_t u32Before = a.u32Authenticated();
    vPassHandshake(*pNew);
    EXPECT_TRUE(bPumpUntil([&] { return a.u32Authenticated() == u32Before + 1; }));
    return {std::move(pNew), a.net().pGetConnection(a.net().u32GetConnectionCount() - 1)};
  }
  // The data of the replies (or other packets of the type) the desk holds,
  // listed in its comm stack.
  std::size_t szRepliesHeld(const String& strType = "ServerServerInfo") const {
    std::size_t szBytes = 0;
    for (std::uint32_t i = 0; i < a.stack.u32GetPacketCount(); ++i) {
      const TCommStackPacket* pPacket = a.stack.pGetPacket(i);
      if (pPacket->strTypeName == strType) szBytes += pPacket->strData.size();
    }
    return szBytes;
  }
  // Sends the bytes as the program takes them, and reads what comes,
  // acknowledging each reply as a peer does, until it has the replies and
  // the acknowledges of its requests. Whenever the connection holds back
  // with nothing left to send, a second passes (the comm stack's tick): the
  // replies whose acknowledges wait behind requests it has not read age
  // out. False when they do not all come.
  bool bTakeReplies(TRawPeer& peer, TNetPortConnection* pOn, std::size_t szReplies, std::size_t szAcks,
                    String strOut = String()) {
    std::size_t szOut = 0;
    std::size_t szRepliesTaken = 0;
    std::size_t szAcksTaken = 0;
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (szRepliesTaken < szReplies || szAcksTaken < szAcks) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << szRepliesTaken << " of " << szReplies << " replies, " << szAcksTaken << " of " << szAcks
                      << " acknowledges";
        return false;
      }
      szOut += peer.szSendSome(strOut.data() + szOut, strOut.size() - szOut);
      const String strType = peer.strReadType(std::chrono::milliseconds(10));
      if (strType.empty() && pOn->bGetHoldingBack() && pOn->u32GetQueueCount() == 0) a.stack.vOnTimer();
      szAcksTaken += strType == "ServerAck";
      if (strType == "ServerServerInfo") {
        ++szRepliesTaken;
        strOut += strWire("ServerAck", "A" + IntToHex(szRepliesTaken % 0x1000, 3), peer.LastMessage().strKey);
      }
    }
    peer.vSend(strOut.substr(szOut));
    return szAcksTaken == szAcks && peer.ArrivedBeforeAcknowledge("ServerPing", "P001").empty();
  }
};

TEST_F(HeldBackPeerTest, ItsRepliesStayWithinTheBudgetAndAllGoOutOnceItReads) {
  // Small replies reach the budget's count first, large ones its bytes.
  for (const std::size_t szReply : {std::size_t{8 * 1024}, std::size_t{64 * 1024}}) {
    SCOPED_TRACE(szReply);
    strReply = NorvaBase::strRandomHex(szReply);
    ASSERT_NO_FATAL_FAILURE(vFloodUntilHeldBack());
    // The answers to one request may pass the budget, no more.
    EXPECT_LE(u32MostQueued, TNetPortConnection::MAX_UNSENT_PACKETS + 2);
    EXPECT_LE(szMostBytes, TNetPortConnection::MAX_HELD_BYTES + 2 * (szReply + TNetPortConnection::HELD_PACKET_OVERHEAD));
    ASSERT_LT(szSent, strRequests.size());  // the peer could not send them all
    // Once it reads and acknowledges, the program reads on: every request it
    // sent is answered, those kept from a read while it was held back too.
    const std::size_t szRequests = (szSent + strFrame.size() - 1) / strFrame.size();
    // The rest of the frame begun, as the program takes it.
    EXPECT_TRUE(bTakeReplies(*pPeer, pConnection, szRequests, szRequests,
                             strRequests.substr(szSent, szRequests * strFrame.size() - szSent)));
    EXPECT_FALSE(pConnection->bGetHoldingBack());
  }
}

// Replies the peer's socket buffers have taken count in the budget until
// the peer acknowledges them. The system's default buffers take thousands
// of replies that compress well, each many times its size on the wire,
// without the queue filling. A large one lets go of its data once written,
// yet still counts: else the desk would build one after another for a peer
// that takes none, as fast as the buffers swallow them.
TEST_F(HeldBackPeerTest, RepliesWrittenAndNotAcknowledgedCountInTheBudgetAndNoneIsLost) {
  // Each case on a peer of its own, kept to the end: one leaving meanwhile
  // would change the count of those authenticated.
  std::vector<std::pair<std::unique_ptr<TRawPeer>, TNetPortConnection*>> peers;
  for (const std::size_t szReply : {std::size_t{32 * 1024}, std::size_t{512 * 1024}}) {
    SCOPED_TRACE(szReply);
    strReply = String(szReply, 'r');
    // Four times the replies the budget holds.
    const std::size_t szRequests = 4 * TNetPortConnection::MAX_HELD_BYTES / strReply.size();
    peers.push_back(peerWithDefaultBuffers());
    TRawPeer* pDeaf = peers.back().first.get();
    TNetPortConnection* pDeafConnection = peers.back().second;
    strRequests.clear();
    for (std::size_t i = 0; i < szRequests; ++i) strRequests += strFrame;
    szSent = 0;
    const std::uint32_t u32AnsweredBefore = u32Answered;
    ASSERT_TRUE(bPumpUntil([&] {
      szSent += pDeaf->szSendSome(strRequests.data() + szSent, strRequests.size() - szSent);
      return pDeafConnection->bGetHoldingBack() || u32Answered - u32AnsweredBefore == szRequests;
    }));
    // The answers to one request may pass the budget, no more.
    EXPECT_LE(szRepliesHeld(), TNetPortConnection::MAX_HELD_BYTES + 2 * strReply.size());
    EXPECT_LE(u32Answered - u32AnsweredBefore, TNetPortConnection::MAX_HELD_BYTES / strReply.size() + 2);
    EXPECT_TRUE(pDeafConnection->bGetHoldingBack());
    // Held, not lost: once it reads and acknowledges, every request is answered.
    EXPECT_TRUE(bTakeReplies(*pDeaf, pDeafConnection, szRequests, szRequests, strRequests.substr(szSent)));
    EXPECT_EQ(u32Answered - u32AnsweredBefore, szRequests);
  }
}

// All peers together have a budget: past it, each that holds more than its
// share holds back, so peers that never read cannot add up their budgets,
// and one that reads and acknowledges is still answered. What they held
// goes once they have left.
TEST_F(HeldBackPeerTest, PeersThatNeverReadShareOneBudgetAndLetGoOfItWhenTheyLeave) {
  TPeersBudget& all = a.net().AllPeersBudget();
  all.szMaxBytes = 2 * 1024 * 1024;
  strReply = String(32 * 1024, 'r');
  // Each asks for half its own budget, far past a share of all.
  const std::size_t szRequests = TNetPortConnection::MAX_HELD_BYTES / 2 / strReply.size();
  for (std::size_t i = 0; i < szRequests; ++i) strRequests += strFrame;
  std::vector<std::pair<std::unique_ptr<TRawPeer>, TNetPortConnection*>> deaf;
  for (int i = 0; i < 3; ++i) {
    deaf.push_back(peerWithDefaultBuffers());
    TRawPeer* pPeer = deaf.back().first.get();
    TNetPortConnection* pConnection = deaf.back().second;
    std::size_t szPeerSent = 0;
    const std::uint32_t u32AnsweredBefore = u32Answered;
    ASSERT_TRUE(bPumpUntil([&] {
      szPeerSent += pPeer->szSendSome(strRequests.data() + szPeerSent, strRequests.size() - szPeerSent);
      return pConnection->bGetHoldingBack() || u32Answered - u32AnsweredBefore == szRequests;
    }));
  }
  EXPECT_TRUE(std::all_of(deaf.begin(), deaf.end(), [](const auto& peer) { return peer.second->bGetHoldingBack(); }));
  const std::size_t szShare = TNetPortConnection::MAX_HELD_BYTES / 16;
  EXPECT_LE(szRepliesHeld(), all.szMaxBytes + deaf.size() * (szShare + 2 * strReply.size()));
  // A peer that reads and acknowledges is answered all the same.
  const auto reader = peerWithDefaultBuffers();
  EXPECT_TRUE(bTakeReplies(*reader.first, reader.second, 1, 1, strFrame));
  // They leave: what they held goes with their packets' linger.
  deaf.clear();
  ASSERT_TRUE(bPumpUntil([&] { return a.net().u32GetConnectionCount() == 1; }));
  for (std::uint32_t i = 0; i <= a.stack.u32Linger + 1; ++i) a.stack.vOnTimer();
  EXPECT_TRUE(bPumpUntil([&] { return szRepliesHeld() == 0; })) << szRepliesHeld();
  // Each connection's thread lets go of what was written on it as it ends.
  EXPECT_TRUE(bPumpUntil([&] { return all.szHeldBytes.load() <= szShare; })) << all.szHeldBytes.load();
}

// A slave's state goes to each peer as the slave answers, however the peer
// reads, and the socket buffers take thousands of them compressed. Nothing
// reads its data once written: kept until its acknowledge, the desk would
// hold every state sent to a peer that never reads within the alarm's time.
TEST_F(HeldBackPeerTest, ASlavesStateWrittenLetsGoOfItsData) {
  const auto deafPeer = peerWithDefaultBuffers();
  const String strState(16 * 1024, 's');
  for (int i = 0; i < 200; ++i) {
    TCommStackPacket* pPacket = a.stack.pNewPacket();
    pPacket->strTypeName = "ServerSlaveUpdate";
    pPacket->strStateOf = "0001";
    pPacket->strData = strState + IntToStr(i);
    pPacket->vSend();
    // Taken from the queue, not refreshed there by the next one.
    ASSERT_TRUE(bPumpUntil([&] { return deafPeer.second->u32GetQueueCount() == 0; }));
  }
  EXPECT_TRUE(bPumpUntil([&] { return szRepliesHeld("ServerSlaveUpdate") == 0; }))
      << szRepliesHeld("ServerSlaveUpdate");
}

TEST_F(HeldBackPeerTest, APeerThatTakesNothingIsClosedAfterTheStallTimeWithOneLine) {
  ASSERT_NO_FATAL_FAILURE(vFloodUntilHeldBack());
  std::uint32_t u32Seconds = 0;
  ASSERT_TRUE(bPumpUntil([&] {
    a.stack.vOnTimer();
    now += std::chrono::seconds(1);
    ++u32Seconds;
    return a.net().u32GetConnectionCount() == 0;
  }));
  // Counted from the first look that found it stalled.
  EXPECT_GT(u32Seconds, a.net().u32StallSeconds);
  std::uint32_t u32Lines = 0;
  for (std::uint32_t i = 0; i < a.log.u32GetCount(); ++i) {
    const String& strText = a.log.pGetItem(i)->strText;
    if (strText.rfind("Closing connection #AAAA0000 to 127.0.0.1: its peer took none of ", 0) == 0) {
      ++u32Lines;
      EXPECT_NE(strText.find(" waiting packets for 30 s"), String::npos) << strText;
    }
  }
  EXPECT_EQ(u32Lines, 1u);
  // Its packets leave the list as the ageing goes on.
  for (int i = 0; i < 20; ++i) a.stack.vOnTimer();
  EXPECT_LT(a.stack.u32GetPacketCount(), 16u);
}

// A handled packet keeps its row for the comm stack view and lets go of
// its data and body at once: a peer's large messages must not linger.
TEST_F(SessionTest, AHandledPacketKeepsOnlyItsRow) {
  a.stack.pGetTimer()->SetEnabled(false);
  TRawPeer peer(a.net().iGetListenerPort());
  ASSERT_NO_FATAL_FAILURE(vPassHandshake(peer));
  for (const char* pszType : {"ServerGetServerInfo", "ServerGetSlaveList", "ServerGetServerList"}) {
    ASSERT_EQ(peer.strReadType(), pszType);
  }
  const String strSlave = "<SLAVE>\r\n\t<SLAVE_ID>BBBB0001</SLAVE_ID>\r\n</SLAVE>\r\n";
  TCommStackPacketRef pReceived;
  a.stack.OnMessageReceived = [&](TCommStackPacket* pPacket) {
    EXPECT_EQ(pPacket->strData, strSlave);
    EXPECT_NE(pPacket->pGetBody(), nullptr);
    pReceived = a.stack.pGetPacketList()->pFindEntry(pPacket)->pPacket;
    pPacket->vSetHandled(true);
  };
  peer.vSendMessage("ServerSlaveList", "L001", strSlave);
  ASSERT_EQ(peer.strReadType(), "ServerAck");
  ASSERT_TRUE(bPumpUntil([&] { return pReceived != nullptr; }));
  EXPECT_NE(a.stack.pGetPacketList()->pFindEntry(pReceived.get()), nullptr);
  EXPECT_EQ(pReceived->strDescription, "Remote packet from 127.0.0.1");
  EXPECT_EQ(pReceived->strTypeName, "ServerSlaveList");
  EXPECT_EQ(pReceived->strKey, "L001");
  EXPECT_TRUE(pReceived->strData.empty());
  EXPECT_EQ(pReceived->pGetBody(), nullptr);

  // One made here lets go once its acknowledge has come, not before.
  TCommStackPacket* pUpdate = a.stack.pNewPacket();
  pUpdate->strTypeName = "ServerSlaveUpdate";
  pUpdate->strAddress = "127.0.0.1";
  pUpdate->strData = strSlave;
  pUpdate->vSend();
  ASSERT_EQ(peer.strReadType(), "ServerSlaveUpdate");
  EXPECT_EQ(peer.LastMessage().strData, strSlave);
  EXPECT_EQ(pUpdate->strData, strSlave);
  peer.vSendMessage("ServerAck", "A001", pUpdate->strKey);
  ASSERT_TRUE(bPumpUntil([&] { return pUpdate->bGetHandled(); }));
  EXPECT_EQ(pUpdate->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  EXPECT_TRUE(pUpdate->strData.empty());
  EXPECT_EQ(a.stack.pGetPacketList()->pFindEntry(pUpdate)->pPacket.get(), pUpdate);

  // A large one lets go of its data as soon as it is written, acknowledged
  // or not: a peer that reads slowly would have many held in the sockets.
  TCommStackPacket* pList = a.stack.pNewPacket();
  pList->strTypeName = "ServerSlaveList";
  pList->strAddress = "127.0.0.1";
  pList->strData = NorvaBase::strRandomHex(TNetPortConnection::WRITTEN_NOTICE_BYTES);
  const String strList = pList->strData;
  pList->vSend();
  ASSERT_EQ(peer.strReadType(), "ServerSlaveList");
  EXPECT_EQ(peer.LastMessage().strData, strList);
  ASSERT_TRUE(bPumpUntil([&] { return pList->strData.empty(); }));
  EXPECT_FALSE(pList->bGetHandled());
}

// The tree text of a server list naming the addresses.
String strServerList(std::initializer_list<const char*> addresses) {
  String strList;
  for (const char* pszAddress : addresses) {
    strList += "<CONNECTION>\r\n\t<ADDRESS>" + String(pszAddress) + "</ADDRESS>\r\n\t<PORT>1</PORT>\r\n</CONNECTION>\r\n";
  }
  return strList;
}

// Counts the connections a PC lists anew (each dial is listed before it
// connects, and a failed one leaves at once).
struct TDialCounter {
  explicit TDialCounter(TNetPort& netIn) : net(netIn), u32Listed(net.u32GetConnectionCount()) {
    net.OnConnectionListChanged = [this] {
      if (net.u32GetConnectionCount() > u32Listed) ++u32Dialled;
      u32Listed = net.u32GetConnectionCount();
    };
  }
  ~TDialCounter() { net.OnConnectionListChanged = nullptr; }
  TNetPort& net;
  std::uint32_t u32Listed;
  std::uint32_t u32Dialled = 0;
};

// A raw peer from the address that has passed the handshake and read the
// program's three requests.
std::unique_ptr<TRawPeer> pAuthenticatedPeer(TPc& pc, const char* pszFrom = "127.0.0.1") {
  auto pPeer = std::make_unique<TRawPeer>(pc.net().iGetListenerPort(), pszFrom);
  vPassHandshake(*pPeer);
  for (const char* pszType : {"ServerGetServerInfo", "ServerGetSlaveList", "ServerGetServerList"}) {
    if (pPeer->strReadType() != pszType) return nullptr;
  }
  return pPeer;
}

// A list is acted on as it is acknowledged: its dials are listed by then.
void vSendServerList(TRawPeer& peer, std::initializer_list<const char*> addresses) {
  static int iSent = 0;
  iSent = (iSent + 1) % 0x1000;
  peer.vSendMessage("ServerServerList", "S" + IntToHex(iSent, 3), strServerList(addresses));
  ASSERT_EQ(peer.strReadType(), "ServerAck");
}

// A peer's server list is dialled entry by entry: numeric addresses only,
// as a peer could set the resolver to work for each name, and no more entries than
// the net port opens from lists in all.
TEST_F(SessionTest, AServerListDialsNumericAddressesOnlyUpToTheCap) {
  auto pPeer = pAuthenticatedPeer(a);
  ASSERT_TRUE(pPeer);
  TDialCounter dials(a.net());
  a.net().u32MaxConnectionsFromLists = 4;
  // The sockets dial IPv4 only: an IPv6 address is no more dialled than a name.
  ASSERT_NO_FATAL_FAILURE(
      vSendServerList(*pPeer, {"no.such.host.invalid", "127.0.0.7", "::1", "localhost", "127.0.0.8"}));
  EXPECT_TRUE(a.bLogHas("Server list from 127.0.0.1 cut to its first 4 entries"));
  for (const char* pszIgnored : {"no.such.host.invalid", "::1", "localhost"}) {
    EXPECT_TRUE(a.bLogHas("Server list from 127.0.0.1: " + String(pszIgnored) + " ignored, not a numeric IPv4 address"))
        << pszIgnored;
  }
  EXPECT_EQ(dials.u32Dialled, 1u);  // 127.0.0.7
}

// What the program dials on its own from peers' lists is capped in all, and
// its failures are logged: a box for each dead address would hold the desk
// for connections the operator never asked for.
TEST_F(SessionTest, PeersListsOfDeadAddressesOpenNoBoxAndAtMostTheCapOfConnectionsInAll) {
  auto pPeer = pAuthenticatedPeer(a);
  ASSERT_TRUE(pPeer);
  // Two PCs that take the connection and never speak, on the port the
  // program dials; nobody listens on 127.0.5.x there.
  const int iPort = iFreeServerPort();
  TRawListener silent1("127.0.6.1", iPort), silent2("127.0.6.2", iPort);
  a.net().vSetPortNumber(static_cast<std::uint32_t>(iPort));
  a.net().u32MaxConnectionsFromLists = 3;
  TDialCounter dials(a.net());
  ASSERT_NO_FATAL_FAILURE(vSendServerList(*pPeer, {"127.0.6.1", "127.0.6.2"}));
  ASSERT_TRUE(bPumpUntil([&] { return a.net().bIsConnectedTo("127.0.6.1") && a.net().bIsConnectedTo("127.0.6.2"); }));
  ASSERT_NO_FATAL_FAILURE(vSendServerList(*pPeer, {"127.0.5.1", "127.0.5.2", "127.0.5.3"}));
  const String strError = "Socket Error: 'Cannot open socket connection'!";
  ASSERT_TRUE(bPumpUntil([&] { return a.bLogHas("Connection to 127.0.5.1: " + strError); }));
  EXPECT_EQ(dials.u32Dialled, 3u);
  EXPECT_TRUE(a.bLogHas(
      "Server list from 127.0.0.1: 127.0.5.2 and the rest not dialled, 3 connections from peers' lists open already"));
  EXPECT_FALSE(a.bLogHasPrefix("Connection to 127.0.5.2"));
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
}

// A program listening on every address is reached on its port at each of
// the host's addresses, the whole loopback range among them: a peer's list
// naming one would have it connect to itself, for ever. Another loopback
// address names the peer's host, never this one, and an address with a
// connection listed (connected or still connecting) is not dialled again.
TEST(ServerListTest, DialsNeitherThisProgramNorAnotherHostsLoopbackNorAnAddressListedAlready) {
  std::unique_ptr<TPc> pX;
  for (int iTry = 0; iTry < 5 && !pX; ++iTry) {
    try {
      pX = std::make_unique<TPc>("", "XXXX", iFreeServerPort());  // every address, as the program listens
      pX->vListen();
    } catch (const Exception&) {
      pX.reset();
    }
  }
  ASSERT_TRUE(pX);
  TPc& x = *pX;
  auto pPeer = pAuthenticatedPeer(x, "127.0.0.2");
  ASSERT_TRUE(pPeer);
  TDialCounter dials(x.net());
  ASSERT_NO_FATAL_FAILURE(vSendServerList(*pPeer, {"127.0.0.1", "127.0.5.1"}));
  EXPECT_EQ(dials.u32Dialled, 0u);
  for (const char* pszOwn : {"127.0.0.1", "127.0.5.1"}) {
    EXPECT_TRUE(x.bLogHas("Server list from 127.0.0.2: " + String(pszOwn) + " ignored, this program's own address"))
        << pszOwn;
  }

  // Dialled on another port, loopback addresses are not this program, but
  // only one the operator dialled is dialled from a list.
  const int iOtherPort = iFreeServerPort();
  x.net().vSetPortNumber(static_cast<std::uint32_t>(iOtherPort));
  TRawListener operatorsPick("127.0.6.2", iOtherPort);
  x.net().vOpenNewConnection("127.0.6.2", IntToStr(iOtherPort));
  ASSERT_TRUE(bPumpUntil([&] { return x.net().bIsConnectedTo("127.0.6.2"); }));
  dials.u32Dialled = 0;
  ASSERT_NO_FATAL_FAILURE(vSendServerList(*pPeer, {"127.0.6.1", "127.0.6.2"}));
  EXPECT_EQ(dials.u32Dialled, 0u);
  EXPECT_TRUE(
      x.bLogHas("Server list from 127.0.0.2: 127.0.6.1 ignored, a loopback address names the peer's own host"));
  x.net().vCloseConnection("127.0.6.2");
  ASSERT_NO_FATAL_FAILURE(vSendServerList(*pPeer, {"127.0.6.1", "127.0.6.2"}));
  EXPECT_EQ(dials.u32Dialled, 1u);
  ASSERT_TRUE(bPumpUntil([&] { return x.net().bIsConnectedTo("127.0.6.2"); }));
  // Listed, connected or not yet, an address is not dialled again.
  ASSERT_NO_FATAL_FAILURE(vSendServerList(*pPeer, {"127.0.6.2"}));
  EXPECT_EQ(dials.u32Dialled, 1u);
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
}

// Dials from lists are paced per peer and for all peers together, and a
// dial that failed counts: a peer's lists of dead addresses, each failing
// at once, must not become a storm of connects.
TEST_F(SessionTest, ServerListDialsArePacedPerPeerAndInAllFailuresIncluded) {
  auto now = std::chrono::steady_clock::now();
  const TScopedMonotonicClock clock([&] { return now; });
  a.net().u32ListDialBurstPerPeer = 2;  // 4 for all peers together
  a.net().u32ListDialsPerSecondPerPeer = 1;
  // Nobody listens on 127.0.5.x: each dial fails at once.
  a.net().vSetPortNumber(static_cast<std::uint32_t>(iFreeServerPort()));
  std::vector<std::unique_ptr<TRawPeer>> peers;
  for (const char* pszFrom : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
    peers.push_back(pAuthenticatedPeer(a, pszFrom));
    ASSERT_TRUE(peers.back()) << pszFrom;
  }
  TDialCounter dials(a.net());
  const auto failures = [&] {
    std::uint32_t u32Failed = 0;
    for (std::uint32_t i = 0; i < a.log.u32GetCount(); ++i) {
      if (a.log.pGetItem(i)->strText.rfind("Connection to 127.0.5.", 0) == 0) ++u32Failed;
    }
    return u32Failed;
  };
  struct TStep {
    std::size_t szPeer;
    std::chrono::milliseconds later;
    std::uint32_t u32Dials;
  };
  const TStep steps[] = {
      {0, {}, 2},                               // the first peer's burst
      {0, {}, 0},                               // spent, though its dials failed
      {1, {}, 2},                               // another peer's own burst
      {2, {}, 0},                               // that of all peers is spent
      {0, std::chrono::milliseconds(1000), 1},  // a second later, one more each
      {2, {}, 1},
      {1, {}, 0},                               // and no more in all
  };
  std::uint32_t u32Step = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE(u32Step++);
    now += step.later;
    const std::uint32_t u32Before = dials.u32Dialled;
    ASSERT_NO_FATAL_FAILURE(vSendServerList(*peers[step.szPeer], {"127.0.5.1", "127.0.5.2", "127.0.5.3"}));
    EXPECT_EQ(dials.u32Dialled - u32Before, step.u32Dials);
    ASSERT_TRUE(bPumpUntil([&] { return failures() == dials.u32Dialled; }));
    const String strFrom = String("127.0.0.") + char('1' + step.szPeer);
    EXPECT_TRUE(a.bLogHas("Server list from " + strFrom + ": 127.0.5." + char('1' + step.u32Dials) +
                          " and the rest not dialled, too many dials from peers' lists lately"));
  }
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
}

// Two authenticated connections to one address (a two-way mesh) both carry
// a packet sent to it: the acknowledge on the first must not take its data
// from the second, which writes it later (or at the same time, on its own
// thread).
TEST_F(SessionTest, APacketOnTwoConnectionsToOneAddressGoesWholeOnBoth) {
  a.stack.pGetTimer()->SetEnabled(false);
  TRawPeer first(a.net().iGetListenerPort());
  TRawPeer second(TRawPeer::TAccepted{}, TRawPeer::iConnectWithSmallBuffers(a.net().iGetListenerPort(), 2048));
  ASSERT_NO_FATAL_FAILURE(vPassHandshake(first));
  ASSERT_NO_FATAL_FAILURE(vPassHandshake(second));
  ASSERT_TRUE(bPumpUntil([&] { return a.u32Authenticated() == 2; }));
  // The second peer reads nothing yet, and its connection has more to
  // write first than the sockets hold.
  const String strBulk = NorvaBase::strRandomHex(1600 * 1024);
  for (int i = 0; i < 8; ++i) {
    auto pBulk = std::make_shared<TCommStackPacket>();
    pBulk->strTypeName = "ServerPing";
    pBulk->strData = strBulk;
    ASSERT_TRUE(a.net().bQueuePacketOn(a.net().pGetConnection(1)->u32GetId(), pBulk));
  }
  const String strSlave = "<SLAVE>\r\n\t<SLAVE_ID>AAAA0001</SLAVE_ID>\r\n</SLAVE>\r\n";
  TCommStackPacket* pUpdate = a.stack.pNewPacket();
  pUpdate->strTypeName = "ServerSlaveUpdate";
  pUpdate->strAddress = "127.0.0.1";
  pUpdate->strData = strSlave;
  pUpdate->vSend();
  String strType;
  while (strType != "ServerSlaveUpdate") ASSERT_FALSE((strType = first.strReadType()).empty());
  EXPECT_EQ(first.LastMessage().strData, strSlave);
  first.vSendMessage("ServerAck", "A001", pUpdate->strKey);
  ASSERT_TRUE(bPumpUntil([&] { return pUpdate->bGetHandled(); }));
  EXPECT_EQ(pUpdate->u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  strType.clear();
  while (strType != "ServerSlaveUpdate") ASSERT_FALSE((strType = second.strReadType()).empty());
  EXPECT_EQ(second.LastMessage().strData, strSlave);
  // Once the second has written it too, the handled packet keeps only its row.
  ASSERT_TRUE(bPumpUntil([&] {
    a.stack.vOnTimer();
    return pUpdate->strData.empty();
  }));
}

TEST_F(SessionTest, AnAcknowledgeCompletesOnlyWhatWasSentToThatPeer) {
  TRawPeer first(a.net().iGetListenerPort());
  TRawPeer second(a.net().iGetListenerPort());
  ASSERT_EQ(first.strReadType(), "ServerAuthenticationRequest");
  const String strFirstKey = first.LastMessage().strKey;
  ASSERT_EQ(second.strReadType(), "ServerAuthenticationRequest");
  second.vSendMessage("ServerAck", "X001", strFirstKey);
  second.vSendMessage("ServerNack", "X002", "ZZZZ");
  second.vSendMessage("ServerAck", "X003", strFirstKey);
  // Its password, heard after its acknowledges, is the sentinel.
  ASSERT_EQ(second.ArrivedBeforeAcknowledge("ServerAuthenticationRequestResponse", "X004", PASSWORD),
            std::vector<String>{});
  TCommStackPacket* pRequest = a.pFindByKey(strFirstKey);
  ASSERT_NE(pRequest, nullptr);
  EXPECT_FALSE(pRequest->bGetAnswered());
  first.vSendMessage("ServerNack", "Y001", strFirstKey);
  ASSERT_TRUE(bPumpUntil([&] { return pRequest->bGetAnswered(); }));
  EXPECT_EQ(pRequest->u8GetStatus(), TCommStackPacket::STATUS_REFUSED);
  // Answered once: a later acknowledge changes nothing.
  first.vSendMessage("ServerAck", "Y002", strFirstKey);
  ASSERT_EQ(first.ArrivedBeforeAcknowledge("ServerAuthenticationRequestResponse", "Y003", PASSWORD),
            std::vector<String>{});
  EXPECT_EQ(pRequest->u8GetStatus(), TCommStackPacket::STATUS_REFUSED);
}

// The connecting side, frame by frame, against a scripted accepting peer.
TEST(SessionConnectingTest, SendsItsPasswordOnceAndOnlyWhenAsked) {
  TRawListener listener;
  TPc b("127.0.0.1", "BBBB", listener.iPort());
  b.net().vConnectTo("127.0.0.1");
  TRawPeer peer(TRawPeer::TAccepted{}, listener.iAccept());
  ASSERT_TRUE(peer.bConnected());
  ASSERT_TRUE(bPumpUntil([&] { return b.bLogHas("Opened connection to 127.0.0.1"); }));
  // Granted before any password was asked for is not believed.
  peer.vSendMessage("ServerAuthenticationGranted", "G000", "");
  peer.vSendMessage("ServerPing", "P000", "");

  // The request is heard after them: nothing answered them before its
  // acknowledge.
  ASSERT_EQ(peer.ArrivedBeforeAcknowledge("ServerAuthenticationRequest", "R001"), std::vector<String>{});
  ASSERT_EQ(peer.strReadType(), "ServerAuthenticationRequestResponse");
  EXPECT_EQ(peer.LastMessage().strData, PASSWORD);
  ASSERT_EQ(peer.ArrivedBeforeAcknowledge("ServerAuthenticationRequest", "R002"), std::vector<String>{});

  // No second password before the grant's acknowledge.
  ASSERT_EQ(peer.ArrivedBeforeAcknowledge("ServerAuthenticationGranted", "G001"), std::vector<String>{});
  for (const char* pszType : {"ServerGetServerInfo", "ServerGetSlaveList", "ServerGetServerList"}) {
    EXPECT_EQ(peer.strReadType(), pszType);
  }
  EXPECT_EQ(b.u32Authenticated(), 1u);
  // Granted once: a second one asks for nothing again.
  peer.vSendMessage("ServerAuthenticationGranted", "G002", "");
  EXPECT_TRUE(bPumpUntil([&] {
    return b.bLogHas(
        "Dropped ServerAuthenticationGranted [G002] from 127.0.0.1: connection #BBBB0000 is authenticated already");
  }));
  // Serial message types reach the main window without an acknowledge; a
  // ping heard after both gets the first.
  peer.vSendMessage("SET", "S001", "0501");
  ASSERT_TRUE(bPumpUntil([&] { return b.bGot("SET"); }));
  EXPECT_EQ(peer.ArrivedBeforeAcknowledge("ServerPing", "P001"), std::vector<String>{});
}

TEST(SessionConnectingTest, ADenialIsAcknowledgedAndLogged) {
  TRawListener listener;
  TPc b("127.0.0.1", "BBBB", listener.iPort());
  b.net().vConnectTo("127.0.0.1");
  TRawPeer peer(TRawPeer::TAccepted{}, listener.iAccept());
  peer.vSendMessage("ServerAuthenticationRequest", "R001", "");
  ASSERT_EQ(peer.strReadType(), "ServerAck");
  ASSERT_EQ(peer.strReadType(), "ServerAuthenticationRequestResponse");
  peer.vSendMessage("ServerAuthenticationDenied", "D001", "");
  ASSERT_EQ(peer.strReadType(), "ServerAck");
  EXPECT_EQ(peer.LastMessage().strData, "D001");
  EXPECT_TRUE(b.bLogHas("Authentication denied to 127.0.0.1"));
  EXPECT_EQ(b.u32Authenticated(), 0u);
}

// ------------------------------------------------------------ a storm

// Strangers from several addresses open connections as fast as they can and
// reset each a few connections later, so every stranger place keeps
// changing hands: a known peer and a new one still get in.
TEST(StormTest, AKnownPeerAndANewOneGetInThroughAReconnectStorm) {
  TPc a("127.0.0.1", "AAAA", 0);
  // The peers' handshakes take as long as a busy machine makes them.
  a.net().u32HandshakeSeconds = 3600;
  a.net().u32MaxStrangers = 8;
  a.vListen();
  const int iPort = a.net().iGetListenerPort();
  {
    const auto pOnce = pPeerFrom("127.0.0.20", iPort);
    ASSERT_NO_FATAL_FAILURE(vPassHandshake(*pOnce));
  }
  std::atomic<bool> bStop{false};
  std::atomic<std::uint32_t> u32Dialled{0}, u32Done{0};
  std::vector<std::thread> storm;
  for (int i = 0; i < 4; ++i) {
    storm.emplace_back([&, strFrom = "127.0.0." + IntToStr(11 + i)] {
      const auto reset = [](int iFd) {
        const linger abort{1, 0};
        setsockopt(iFd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(iFd);
      };
      std::deque<int> open;
      const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
      while (!bStop && std::chrono::steady_clock::now() < deadline) {
        const int iFd = socket(AF_INET, SOCK_STREAM, 0);
        // A connect held up by a full backlog gives way soon.
        const timeval timeout{0, 200000};
        setsockopt(iFd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in local = TRawPeer::Address(0);
        inet_pton(AF_INET, strFrom.c_str(), &local.sin_addr);
        const sockaddr_in remote = TRawPeer::Address(iPort);
        if (bind(iFd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            connect(iFd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) {
          open.push_back(iFd);
          ++u32Dialled;
        } else {
          close(iFd);
        }
        if (open.size() > 4) {
          reset(open.front());
          open.pop_front();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      for (const int iFd : open) reset(iFd);
      ++u32Done;
    });
  }
  EXPECT_TRUE(bPumpUntil([&] { return u32Dialled >= 200; }));
  for (const char* pszPeer : {"127.0.0.20", "127.0.0.21"}) {
    const auto pPeer = pPeerFrom(pszPeer, iPort);
    EXPECT_NO_FATAL_FAILURE(vPassHandshake(*pPeer)) << pszPeer;
  }
  const std::uint32_t u32DuringPeers = u32Dialled;
  bStop = true;
  EXPECT_TRUE(bPumpUntil([&] { return u32Done == storm.size(); }));
  for (std::thread& thread : storm) thread.join();
  EXPECT_GT(u32DuringPeers, 200u);
}

// ------------------------------------------------------------ three PCs

// A peer that connects, authenticates and leaves, again and again, leaves
// nothing behind in the program's heap (the bytes live in it, not what the
// allocator keeps of freed memory for the threads that have ended).
TEST(SessionCyclesTest, ConnectAuthenticateLeaveCyclesHoldNoMemory) {
  TPc a("127.0.0.1", "AAAA", 0);
  a.stack.pGetTimer()->SetEnabled(false);
  a.net().vOpen("0");
  auto cycle = [&] {
    TPc b("127.0.0.1", "BBBB", a.net().iGetListenerPort());
    b.net().vConnectTo("127.0.0.1");
    ASSERT_TRUE(bPumpUntil([&] { return a.bGot("ServerGetSlaveList") && b.bGot("ServerGetSlaveList"); }));
    b.net().vCloseAllConnections();
    ASSERT_TRUE(bPumpUntil([&] { return a.net().u32GetConnectionCount() == 0; }));
    a.messages.clear();
    a.bodies.clear();
  };
  auto settle = [&] {
    // Past every packet's linger, and the connections' threads ended.
    for (int i = 0; i < 10; ++i) a.stack.vOnTimer();
    vPumpFor(std::chrono::milliseconds(100));
  };
  // Until the log is full (a few lines a cycle), its lines are held rightly.
  while (a.log.u32GetCount() + 20 < 1000) ASSERT_NO_FATAL_FAILURE(cycle());
  settle();
  const std::size_t szBefore = szHeapInUse();
  constexpr int CYCLES = 100;
  for (int i = 0; i < CYCLES; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
  settle();
  const std::size_t szAfter = szHeapInUse();
  EXPECT_LT(static_cast<double>(szAfter) - static_cast<double>(szBefore), CYCLES * 1024.0);
  EXPECT_EQ(a.stack.u32GetPacketCount(), 0u);
}

TEST(MeshTest, ThreePcsEndUpConnectedEachToEach) {
  std::unique_ptr<TPc> pA, pB, pC;
  // One port number on three loopback addresses.
  for (int iTry = 0; iTry < 5 && !pC; ++iTry) {
    const int iPort = iFreeServerPort();
    try {
      pA = std::make_unique<TPc>("127.0.0.1", "AAAA", iPort);
      pA->vListen();
      pB = std::make_unique<TPc>("127.0.0.2", "BBBB", iPort);
      pB->vListen();
      pC = std::make_unique<TPc>("127.0.0.3", "CCCC", iPort);
      pC->vListen();
    } catch (const Exception&) {
      pC.reset();
    }
  }
  ASSERT_TRUE(pC);
  TPc& a = *pA;
  TPc& b = *pB;
  TPc& c = *pC;
  b.net().vConnectTo("127.0.0.1");
  ASSERT_TRUE(bPumpUntil([&] { return a.u32Authenticated() == 1 && b.u32Authenticated() == 1; }));
  // A has answered B's server list request before C comes: answered later,
  // it would list C to B while C dials B, and both would dial.
  ASSERT_TRUE(bPumpUntil([&] { return !b.bAwaits("ServerGetServerList"); }));
  c.net().vConnectTo("127.0.0.1");
  // A lists B to C; C connects to B; nobody connects twice.
  ASSERT_TRUE(bPumpUntil([&] {
    return a.u32Authenticated() == 2 && b.u32Authenticated() == 2 && c.u32Authenticated() == 2;
  }));
  // Each PC's requests for server lists answered, and then a ping to each of
  // its peers, heard after the list it sent there: whatever dialling the
  // lists cause has begun.
  auto bNoneAwaits = [&](const String& strType) {
    return !a.bAwaits(strType) && !b.bAwaits(strType) && !c.bAwaits(strType);
  };
  ASSERT_TRUE(bPumpUntil([&] { return bNoneAwaits("ServerGetServerList"); }));
  for (TPc* pPc : {&a, &b, &c}) {
    TCommStackPacket* pPing = pPc->stack.pNewPacket();
    pPing->strTypeName = "ServerPing";
    pPing->vSend();
  }
  ASSERT_TRUE(bPumpUntil([&] { return bNoneAwaits("ServerPing"); }));
  for (TPc* pPc : {&a, &b, &c}) {
    EXPECT_EQ(pPc->net().u32GetConnectionCount(), 2u) << pPc->strAddress;
    EXPECT_FALSE(pPc->bLogHasPrefix("Dropped")) << pPc->strAddress;
  }
  EXPECT_TRUE(c.net().bIsConnectedTo("127.0.0.2"));
  EXPECT_TRUE(b.net().bIsConnectedTo("127.0.0.3"));
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
}

}  // namespace
