// Shut-down with everything running: ComPort1 open on the simulated modem
// with a request in flight, another PC connected over the Vod Odavovi on
// loopback, local and remote slave windows.
#include <gtest/gtest.h>

#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tnetport.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Txmlfile.h"
#include "platform/MessageBoxRecorder.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/ProgramDir.h"
#include "tests/shell/ToolWindows.h"

namespace {

// The other PC: a comm stack of its own that connects to ours.
struct TOtherPc {
  TXMLFile settings;
  TBasicLog log{"CommStackLog", 1000};
  TCommStack stack;

  explicit TOtherPc(int iPort) {
    settings.AddNode("PRO_NETWORK")->AddAttribute("NETWORK_PORT", IntToStr(iPort));
    stack.vSetSettingsTree(&settings);
    stack.vSetLog(&log);
    stack.vSetProgramId("BBBB");
    stack.vLoadSettings();
    stack.pGetNetPort()->vSetBindAddress("127.0.0.1");
    stack.OnMessageReceived = [](TCommStackPacket* pPacket) { pPacket->vSetHandled(true); };
    stack.pGetNetPort()->vConnectTo("127.0.0.1");
  }
  std::uint32_t u32Connections() { return stack.pGetNetPort()->u32GetConnectionCount(); }
};

class ShutdownTest : public ::testing::Test {
 protected:
  ShutdownTest() {
    pForm = new TMainForm(Application);
    pTools = std::make_unique<TToolWindows>();
    pForm->Show();
  }
  // The tool windows go before the main window, as at the program's end.
  ~ShutdownTest() override { vDeleteForm(); }

  void vDeleteForm() {
    pTools.reset();
    delete pForm;
    pForm = nullptr;
  }

  // Opens ComPort1 on the modem and sends it a read that is still waiting
  // for its answer when the test goes on.
  void vOpenComPort1WithARequestInFlight() {
    ASSERT_TRUE(modem.bStarted());
    ASSERT_TRUE(modem.bSet("delay", "3000"));
    pForm->pGetComPort()->vOpenConnection("ComPort1");
    ASSERT_TRUE(pForm->pGetComPort()->pGetConnection("ComPort1")->bGetConnected());
    TCommStackPacket* pRequest = pForm->pGetCommStack()->pNewPacket();
    pRequest->strTypeName = "GET";
    pRequest->strDestination = "ComPort1";
    pRequest->strData = "050003GET" + strCountCRC16("050003GET");
    pRequest->vSetExpectsData(true);
    pRequest->vSend();
    ASSERT_TRUE(bPumpUntil([&] { return pRequest->bGetSent(); }));
  }

  // Our server on loopback, with the other PC connected to it.
  void vConnectOtherPc() {
    TNetPort* pNet = pForm->pGetNetPort();
    pNet->vSetBindAddress("127.0.0.1");
    pNet->vOpen("0");
    pOther = std::make_unique<TOtherPc>(pNet->iGetListenerPort());
    ASSERT_TRUE(bPumpUntil([&] {
      return pNet->u32GetConnectionCount() == 1 && pNet->pGetConnection(0)->bGetConnected();
    }));
  }

  // A window mirroring a slave that another PC hosts, announced on the
  // connection of that id.
  TMDIChild* pAddRemoteWindow(const String& strHostAddress, const String& strSlaveId,
                              std::uint32_t u32ConnectionId = 0) {
    auto* pWindow = new TMDIChild(Application, 0, 0, 0);
    pForm->vWireSlaveWindow(pWindow);
    pWindow->vSetRemote(1);
    pWindow->vSetHostAddress(strHostAddress);
    pWindow->vSetHostConnectionId(u32ConnectionId);
    pWindow->vSetSlaveId(strSlaveId);
    pForm->pGetSlaveList()->strAddItem(pWindow, strSlaveId);
    return pWindow;
  }

  std::vector<String> SlaveIds() const {
    std::vector<String> ids;
    for (std::uint32_t i = 0; i < pForm->pGetSlaveList()->u32GetCount(); ++i) {
      ids.push_back(pForm->pGetSlaveList()->pGetItem(i)->strGetSlaveId());
    }
    return ids;
  }

  TTestProgramDir programDir;
  TSimModem modem{1, {"--slave", "5"}};
  TMainForm* pForm;
  std::unique_ptr<TToolWindows> pTools;
  std::unique_ptr<TOtherPc> pOther;
};

TEST_F(ShutdownTest, ClosesPortsConnectionsAndEveryWindowWithoutAQuestion) {
  vOpenComPort1WithARequestInFlight();
  vConnectOtherPc();
  pForm->vCreateSlaveWindow(1);
  pForm->vCreateSlaveWindow(2);
  pAddRemoteWindow("127.0.0.1", "BBBB0001");
  pAddRemoteWindow("10.0.0.7", "CCCC0001");

  pForm->Close();
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
  EXPECT_EQ(pForm->pGetSlaveList()->u32GetCount(), 0u);
  EXPECT_FALSE(pForm->pGetComPort()->pGetConnection("ComPort1")->bGetConnected());

  vDeleteForm();
  EXPECT_TRUE(bPumpUntil([&] { return pOther->u32Connections() == 0; }));
}

TEST_F(ShutdownTest, DestroyedWhileConnectedWithoutClosingFirst) {
  vOpenComPort1WithARequestInFlight();
  vConnectOtherPc();
  pForm->vCreateSlaveWindow(1);
  pAddRemoteWindow("127.0.0.1", "BBBB0001");
  vDeleteForm();
  EXPECT_TRUE(bPumpUntil([&] { return pOther->u32Connections() == 0; }));
}

TEST_F(ShutdownTest, AClosedConnectionClosesOnlyTheRemoteWindowsAnnouncedOnIt) {
  vConnectOtherPc();
  TNetPort* pNet = pForm->pGetNetPort();
  TNetPortConnection* pConnection = pNet->pGetConnection(0);
  pNet->vSetConnectionRemoteId(pConnection, "BBBB");
  pForm->vCreateSlaveWindow(1);
  const String strLocalId = SlaveIds()[0];
  pAddRemoteWindow("127.0.0.1", "BBBB0001", pConnection->u32GetId());  // announced on it
  pAddRemoteWindow("127.0.0.1", "DDDD0002");  // at the PC's address, announced on another connection
  pAddRemoteWindow("10.0.0.7", "BBBB0003");   // named after the PC's program ID, another PC's

  pOther.reset();
  ASSERT_TRUE(bPumpUntil([&] { return SlaveIds().size() == 3; }));
  // A new connection from the PC, reported after all that its old one's
  // close brought, closes nothing more.
  pOther = std::make_unique<TOtherPc>(pNet->iGetListenerPort());
  ASSERT_TRUE(bPumpUntil([&] {
    return pNet->u32GetConnectionCount() == 1 && pNet->pGetConnection(0)->bGetConnected();
  }));
  EXPECT_EQ(SlaveIds(), (std::vector<String>{strLocalId, "DDDD0002", "BBBB0003"}));
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
}

TEST_F(ShutdownTest, ClosingTheServerClosesEveryRemoteWindow) {
  vConnectOtherPc();
  pForm->vCreateSlaveWindow(1);
  const String strLocalId = SlaveIds()[0];
  pAddRemoteWindow("127.0.0.1", "BBBB0001");
  pAddRemoteWindow("10.0.0.7", "CCCC0001");
  pForm->pGetNetPort()->vClose();
  EXPECT_EQ(SlaveIds(), (std::vector<String>{strLocalId}));
}

}  // namespace
