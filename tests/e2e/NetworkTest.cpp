// The program as one PC of the Vod Odavovi, judged from outside: another PC
// (a bare comm stack on 127.0.0.2) dials it, passes the handshake with the
// administrator password, lists its slaves and hears their updates, while a
// stranger that skips the handshake learns nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <memory>
#include <vector>

#include "comm/Tcommstack.h"
#include "comm/Tnetport.h"
#include "foundation/Tbasiclog.h"
#include "tests/comm/NetTestPeer.h"
#include "tests/comm/SerialPeers.h"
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
  void vSend(const String& strType) {
    TCommStackPacket* pPacket = stack.pNewPacket();
    pPacket->strTypeName = strType;
    pPacket->strAddress = PROGRAM_ADDRESS;
    pPacket->vSend();
  }
  std::size_t szCount(const String& strType, const String& strPart) const {
    std::size_t szCount = 0;
    for (const auto& [type, data] : received) szCount += type == strType && data.find(strPart) != String::npos ? 1 : 0;
    return szCount;
  }
};

TEST(NetworkTest, AnotherPcAuthenticatesListsTheSlavesAndHearsTheirUpdatesAStrangerLearnsNothing) {
  TProgramRun run;
  TSimModem line(1, {"--slave", "1", "--vary"}, true);
  ASSERT_TRUE(line.bStarted());
  const int iPort = [] {
    TRawListener probe;
    return probe.iPort();
  }();
  String strSlaveId;
  {
    TDemoDesk desk;
    desk.vWrite({{1, 1, 1, "Shared"}}, run.strPath() + "Desk.vwp");
    strSlaveId = MainForm->pGetSlaveList()->pGetItem(0)->strGetSlaveId();
    TXMLNode* pNetwork = (*MainForm->pGetSettingsTree())["PRO_NETWORK"];
    pNetwork->GetAttribute("AUTO_OPEN_SERVER", true)->strValue = "1";
    pNetwork->GetAttribute("NETWORK_PORT", true)->strValue = IntToStr(iPort);
    MainForm->vApplySettings();
    MainForm->vSaveSettings();
  }
  run.vStart();
  ASSERT_TRUE(run.bRunning());

  // A stranger that asks without the handshake, as soon as the server listens.
  std::unique_ptr<TRawPeer> pStranger;
  ASSERT_TRUE(bWaitFor([&] {
    pStranger = std::make_unique<TRawPeer>(iPort);
    return pStranger->bConnected();
  })) << run.strOutput();
  pStranger->vSendMessage("ServerGetSlaveList", "0001", "");

  TOtherPc pc(iPort);
  pc.stack.pGetNetPort()->vConnectTo(PROGRAM_ADDRESS);
  ASSERT_TRUE(bPumpUntil([&] { return pc.bAuthenticated(); }, std::chrono::seconds(60))) << run.strOutput();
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

  run.vTerminate();
  const int iStatus = run.iWaitForExit();
  EXPECT_TRUE(iStatus != -1 && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << iStatus << "\n" << run.strOutput();
}

}  // namespace
