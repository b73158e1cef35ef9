// The program as one PC of the Vod Odavovi, judged from outside: another PC
// (a bare comm stack on 127.0.0.2) dials it, passes the handshake with the
// administrator password, lists its slaves, hears their updates and writes
// their outputs on the serial line, while a stranger that skips the
// handshake learns and changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "comm/Tcommstack.h"
#include "comm/Tnetport.h"
#include "foundation/Tbasiclog.h"
#include "tests/comm/NetTestPeer.h"
#include "tests/comm/SerialPeers.h"
#include "tests/e2e/LineFrames.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/platform/EventPump.h"
#include "tools/DemoDesk.h"

namespace {

const String PROGRAM_ADDRESS = "127.0.0.1";
const String PEER_ADDRESS = "127.0.0.2";
const String PASSWORD = "SunMeadows";

// Another PC: a comm stack that dials the program and keeps what it sends.
struct TOtherPc {
  TXMLFile settings;
  TBasicLog log{"CommStackLog", 1000};
  TCommStack stack;
  std::vector<std::pair<String, String>> received;

  explicit TOtherPc(int iPort) {
    TXMLNode* pNetwork = settings.AddNode("PRO_NETWORK");
    pNetwork->AddAttribute("ADMIN_PASSWORD", PASSWORD);
    pNetwork->AddAttribute("NETWORK_PORT", IntToStr(iPort));
    stack.vSetSettingsTree(&settings);
    stack.vSetLog(&log);
    stack.vSetProgramId("BBBB");
    stack.vLoadSettings();
    stack.pGetNetPort()->vSetBindAddress(PEER_ADDRESS);
    stack.OnMessageReceived = [this](TCommStackPacket* pPacket) {
      pPacket->vSetHandled(true);
      received.emplace_back(pPacket->strTypeName, pPacket->strData);
    };
  }
  bool bAuthenticated() {
    TNetPort* pNet = stack.pGetNetPort();
    for (std::uint32_t i = 0; i < pNet->u32GetConnectionCount(); ++i) {
      if (pNet->pGetConnection(i)->bGetAuthenticated()) return true;
    }
    return false;
  }
  void vSend(const String& strType, const String& strData = "") {
    TCommStackPacket* pPacket = stack.pNewPacket();
    pPacket->strTypeName = strType;
    pPacket->strAddress = PROGRAM_ADDRESS;
    pPacket->strData = strData;
    pPacket->vSend();
  }
  void vDial() { stack.pGetNetPort()->vConnectTo(PROGRAM_ADDRESS); }
  // The data of the last message of that type about the slave; "" for none.
  String strLast(const String& strType, const String& strSlaveId) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
      if (it->first == strType && it->second.find(strSlaveId) != String::npos) return it->second;
    }
    return String();
  }
  std::size_t szCount(const String& strType, const String& strPart) const {
    std::size_t szCount = 0;
    for (const auto& [type, data] : received) szCount += type == strType && data.find(strPart) != String::npos ? 1 : 0;
    return szCount;
  }
};

// A desk of one slave (address 1 on COM1) whose server opens at start-up on
// the port; the slave's ID.
String strWriteServingDesk(const TProgramRun& run, int iPort) {
  TDemoDesk desk;
  desk.vWrite({{1, 1, 1, "Shared"}}, run.strPath() + "Desk.vwp");
  desk.vSetServerPort(iPort, true);
  return MainForm->pGetSlaveList()->pGetItem(0)->strGetSlaveId();
}

// The slave's state as received, with one digital output of its base module
// switched on: what a remote window sends to write it.
String strWithOutputOn(const String& strSlaveXml, const char* pszOutput) {
  TXMLFile tree;
  tree.vSetAsText(strSlaveXml);
  TXMLNode* pSlave = tree["SLAVE"];
  TXMLNode* pOutput = pSlave != nullptr ? pSlave->GetNode("EXTENSION_0") : nullptr;
  pOutput = pOutput != nullptr ? pOutput->GetNode(pszOutput) : nullptr;
  if (pOutput == nullptr) return String();
  pOutput->GetAttribute("VALUE", true)->strValue = "1";
  return tree.strGetAsText();
}

// The digital outputs (bit n-1 for DOn) of every write to slave 1 the line
// carried within the bound.
std::vector<int> WritesToSlaveOne(TSimModem& line, std::chrono::milliseconds bound) {
  std::vector<int> outputs;
  for (const auto& [text, count] : CountRequests(line, bound)) {
    const std::size_t szSet = text.find("SET");
    if (text.compare(0, 2, "01") == 0 && szSet != std::string::npos && szSet + 3 < text.size()) {
      outputs.push_back(std::stoi(text.substr(szSet + 3, 1), nullptr, 16));
    }
  }
  return outputs;
}

// The program serving that desk, a stranger connected to it without the
// handshake, and another PC that passed the handshake.
class NetworkTest : public ::testing::Test {
 protected:
  // The line comes first: the desk opens its slot while it is written.
  void vStartWithPeers(TSimModem& line) {
    ASSERT_TRUE(line.bStarted());
    strSlaveId = strWriteServingDesk(run, iPort);
    line.strStatus();  // what the desk's own run put on the line is passed over
    run.vStart();
    ASSERT_TRUE(run.bRunning());
    // The stranger connects as soon as the server listens.
    ASSERT_TRUE(bWaitFor([&] {
      pStranger = std::make_unique<TRawPeer>(iPort);
      return pStranger->bConnected();
    })) << run.strOutput();
    pc.vDial();
    ASSERT_TRUE(bPumpUntil([&] { return pc.bAuthenticated(); }, std::chrono::seconds(60))) << run.strOutput();
  }
  void vExpectCleanExit() {
    run.vTerminate();
    const int iStatus = run.iWaitForExit();
    EXPECT_TRUE(bExitedCleanly(iStatus)) << iStatus << "\n" << run.strOutput();
  }

  TProgramRun run;
  const int iPort = iFreeServerPort();
  String strSlaveId;
  std::unique_ptr<TRawPeer> pStranger;
  TOtherPc pc{iPort};
};

TEST_F(NetworkTest, AnotherPcListsTheSlavesAndHearsTheirUpdatesAStrangerLearnsNothing) {
  TSimModem line(1, {"--slave", "1", "--vary"}, true);
  ASSERT_NO_FATAL_FAILURE(vStartWithPeers(line));
  pStranger->vSendMessage("ServerGetSlaveList", "0001", "");
  pc.vSend("ServerGetSlaveList");
  EXPECT_TRUE(bPumpUntil([&] { return pc.szCount("ServerSlaveList", strSlaveId) >= 1; }, std::chrono::seconds(60)));
  // The slave is polled in Auto: its state follows every answer.
  EXPECT_TRUE(bPumpUntil([&] { return pc.szCount("ServerSlaveUpdate", strSlaveId) >= 3; }, std::chrono::seconds(60)));

  std::vector<String> strangerGot;
  for (String strType; strangerGot.size() < 100 && !(strType = pStranger->strReadType(std::chrono::seconds(2))).empty();) {
    strangerGot.push_back(strType);
  }
  for (const String& strType : strangerGot) {
    EXPECT_TRUE(strType != "ServerSlaveList" && strType != "ServerSlaveUpdate") << strType;
  }
  vExpectCleanExit();
}

TEST_F(NetworkTest, AnotherPcsWriteReachesTheLineAStrangersDoesNot) {
  TSimModem line(1, {"--slave", "1"});
  ASSERT_NO_FATAL_FAILURE(vStartWithPeers(line));
  ASSERT_TRUE(bPumpUntil([&] { return !pc.strLast("ServerSlaveUpdate", strSlaveId).empty(); },
                         std::chrono::seconds(60)));
  const String strState = pc.strLast("ServerSlaveUpdate", strSlaveId);

  // The stranger's write, without the handshake, is dropped.
  pStranger->vSendMessage("SlaveRemoteSet", "0001", strWithOutputOn(strState, "DO2"));
  EXPECT_TRUE(WritesToSlaveOne(line, std::chrono::seconds(3)).empty());

  // The other PC's write goes out on the line with its output on.
  const String strWrite = strWithOutputOn(strState, "DO1");
  ASSERT_FALSE(strWrite.empty()) << strState;
  pc.vSend("SlaveRemoteSet", strWrite);
  std::vector<int> writes;
  EXPECT_TRUE(bPumpUntil([&] {
    for (int iOutputs : WritesToSlaveOne(line, std::chrono::milliseconds(20))) writes.push_back(iOutputs);
    return !writes.empty();
  })) << run.strOutput();
  for (int iOutputs : writes) EXPECT_EQ(iOutputs, 1);
  vExpectCleanExit();
}

}  // namespace
