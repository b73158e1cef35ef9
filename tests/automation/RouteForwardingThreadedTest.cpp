// Routes end to end against the simulated modem: slave 1 (Auto) reports its
// inputs, the routes copy them into slave 2 (Manual, so no read of it ever
// overlaps a write) and slave 2 is written. Frames are checked as the modem
// received them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "comm/Commport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Txmlattribute.h"
#include "foundation/Txmlnode.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/automation/RouteRig.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/PinnedFont.h"
#include "tests/platform/EventPump.h"

using namespace std::chrono_literals;

namespace {

constexpr int COM_NUMBER = 1;
const std::string POLL_1 = "010003GETDF05";
const std::string WRITE_2 = "0200FFF0ASET";
// Slave 2's writes with DO1 off and on; its analog outputs stay at their
// lowest raw value 660 ("294"), where an analog output panel starts.
const std::string SET_DO1_OFF = "0200FFF0ASET02942949EC2";
const std::string SET_DO1_ON = "0200FFF0ASET12942940117";

class RouteForwardingTest : public ::testing::Test {
 protected:
  RouteForwardingTest()
      : sim(COM_NUMBER, {"--slave", "1", "--slave", "2"}), boxes(*TMessageBoxRecorder::pGetInstalled()) {
    vPinTestFont();
    slot()->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
    rig.stack.pGetComPort()->vSetAlarmTime(ANSWER_ALARM_MS);
    rig.settings.GetNode("ROUTE", true)->AddAttribute("FORCE_SEND_ROUTE_DATA", "0");
    rig.routes.vSetSettingsTree(&rig.settings);
  }

  void SetUp() override {
    ASSERT_TRUE(sim.bStarted());
    ASSERT_TRUE(sim.bControl("inputs 1 0000000"));
    rig.stack.pGetComPort()->vOpenConnection("ComPort1");
    ASSERT_TRUE(slot()->bGetConnected());
    pSlave1 = rig.pAddSlave("Slave 1", 1);
    pSlave2 = rig.pAddSlave("Slave 2", 2);
  }

  TComPortConnection* slot() { return rig.stack.pGetComPort()->pGetConnection("ComPort1"); }
  TVexonPort* pIn(const char* pszPort) const { return TRouteRig::pPort(pSlave1, pszPort); }
  TVexonPort* pOut(const char* pszPort) const { return TRouteRig::pPort(pSlave2, pszPort); }

  // Every frame the modem received so far, STX and ETX taken off.
  void vDrainFrames() {
    for (std::string line = sim.strWaitLine("RX ", 5ms); !line.empty(); line = sim.strWaitLine("RX ", 5ms)) {
      std::string frame;
      for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
        frame += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
      }
      if (frame.size() >= 2 && frame.front() == '\x02' && frame.back() == '\x03')
        frame = frame.substr(1, frame.size() - 2);
      frames.push_back(frame);
    }
  }
  std::size_t szCount(const std::function<bool(const std::string&)>& match) const {
    return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), match));
  }
  std::size_t szCount(const std::string& strFrame) const {
    return szCount([&](const std::string& frame) { return frame == strFrame; });
  }
  std::size_t szWrites() const {
    return szCount([](const std::string& frame) { return frame.rfind(WRITE_2, 0) == 0; });
  }
  // Pumps the GUI thread until the modem received szCount such frames in all.
  bool bWaitFrames(const std::function<bool(const std::string&)>& match, std::size_t szWanted) {
    return bPumpUntil([&] {
      vDrainFrames();
      return szCount(match) >= szWanted;
    });
  }
  bool bWaitFrame(const std::string& strFrame, std::size_t szWanted = 1) {
    return bWaitFrames([&](const std::string& frame) { return frame == strFrame; }, szWanted);
  }
  // Slave 1 polled n more times, each answer handled.
  void vWaitPolls(std::size_t szMore) { ASSERT_TRUE(bWaitFrame(POLL_1, szCount(POLL_1) + szMore + 1)); }
  void vWaitSlave2Idle() {
    ASSERT_TRUE(bPumpUntil([&] { return pSlave2->u8GetSending() == 0 && pSlave2->u8GetOperationActive() == 0; }));
  }
  // Routes entered through the editor's controls; each writes slave 2 once.
  void vEnterRoute(const char* pszSource, const char* pszTarget) {
    const std::size_t szBefore = szWrites();
    rig.vEnterRoute(pIn(pszSource), pOut(pszTarget));
    ASSERT_EQ(rig.routes.u32GetRouteCount() > 0, true);
    ASSERT_TRUE(bWaitFrames([](const std::string& frame) { return frame.rfind(WRITE_2, 0) == 0; }, szBefore + 1));
    vWaitSlave2Idle();
  }
  void vStartPolling() {
    pSlave1->vSetUpdateMode(0);
    vWaitPolls(1);
  }

  TSimModem sim;
  TRouteRig rig;
  TMessageBoxRecorder& boxes;
  TMDIChild* pSlave1 = nullptr;
  TMDIChild* pSlave2 = nullptr;
  std::vector<std::string> frames;
};

TEST_F(RouteForwardingTest, ARouteWritesOnceAtCreationOncePerChangeAndEveryAnswerWhenForced) {
  rig.vEnterRoute(pIn("DI1"), pOut("DO1"));
  // At once: DO1 takes DI1's 0.
  ASSERT_TRUE(bWaitFrame(SET_DO1_OFF));
  vWaitSlave2Idle();
  EXPECT_TRUE(pIn("DI1")->bGetRouted());
  EXPECT_TRUE(pOut("DO1")->bGetRouted());

  // Unchanged inputs forward nothing.
  vStartPolling();
  vWaitPolls(2);
  EXPECT_EQ(szWrites(), 1u);

  ASSERT_TRUE(sim.bControl("inputs 1 1000000"));
  ASSERT_TRUE(bWaitFrame(SET_DO1_ON));
  vWaitPolls(3);
  EXPECT_EQ(szCount(SET_DO1_ON), 1u);
  EXPECT_EQ(szWrites(), 2u);
  EXPECT_EQ(pOut("DO1")->u32GetPortValue(), 1u);

  // Forced: one write after every answer of slave 1, changed or not.
  rig.settings.GetNode("ROUTE")->GetAttribute("FORCE_SEND_ROUTE_DATA")->vSetValue("1");
  rig.routes.vReadSettings();
  // The inputs stay unchanged, so a write shows the change has taken: every
  // poll after it counts.
  ASSERT_TRUE(bWaitFrame(SET_DO1_ON, 2));
  frames.clear();
  ASSERT_TRUE(bWaitFrame(SET_DO1_ON, 3));
  vWaitSlave2Idle();
  const auto first = std::find(frames.begin(), frames.end(), POLL_1);
  ASSERT_NE(first, frames.end());
  const std::vector<std::string> cycle(first, first + std::min<std::ptrdiff_t>(4, frames.end() - first));
  EXPECT_EQ(cycle, (std::vector<std::string>{POLL_1, SET_DO1_ON, POLL_1, SET_DO1_ON}));
  EXPECT_TRUE(boxes.GetTexts().empty());
}

TEST_F(RouteForwardingTest, AnAnalogRouteWritesTheNewAnalogOutput) {
  vEnterRoute("AI1", "AO1");
  vStartPolling();
  ASSERT_TRUE(sim.bControl("inputs 1 07D0000"));
  // The analog outputs are latched before the write, so it carries 2000.
  ASSERT_TRUE(bWaitFrame("0200FFF0ASET07D0294912E"));
  EXPECT_EQ(pOut("AO1")->u32GetPortValue(), 2000u);
}

TEST_F(RouteForwardingTest, TwoTargetsOnOneSlaveGiveOneWrite) {
  vEnterRoute("DI1", "DO1");
  vEnterRoute("DI1", "DO2");
  vStartPolling();
  const std::size_t szBefore = szWrites();
  ASSERT_TRUE(sim.bControl("inputs 1 1000000"));
  ASSERT_TRUE(bWaitFrames([](const std::string& frame) { return frame.rfind(WRITE_2, 0) == 0; }, szBefore + 1));
  vWaitPolls(3);
  EXPECT_EQ(szWrites(), szBefore + 1);
  EXPECT_EQ(pOut("DO1")->u32GetPortValue(), 1u);
  EXPECT_EQ(pOut("DO2")->u32GetPortValue(), 1u);
  // The one write carries both outputs.
  const auto last = std::find_if(frames.rbegin(), frames.rend(),
                                 [](const std::string& frame) { return frame.rfind(WRITE_2, 0) == 0; });
  EXPECT_EQ(last->substr(WRITE_2.size(), 7), pSlave2->strBuildSetData());
  EXPECT_NE(pSlave2->strBuildSetData().substr(0, 1), "0");
}

TEST_F(RouteForwardingTest, AnAnalogInputInAdModeDrivesADigitalOutputWithZeroAndOne) {
  pIn("AI1")->vSetAdActive(true);
  vEnterRoute("AI1", "DO1");
  vStartPolling();
  ASSERT_TRUE(sim.bControl("inputs 1 0FFF000"));
  ASSERT_TRUE(bWaitFrames([](const std::string& frame) { return frame.rfind(WRITE_2 + "1", 0) == 0; }, 1));
  EXPECT_EQ(pOut("DO1")->u32GetPortValue(), 1u);
  ASSERT_TRUE(sim.bControl("inputs 1 0000000"));
  ASSERT_TRUE(bPumpUntil([&] { return pOut("DO1")->u32GetPortValue() == 0; }));
  const std::size_t szOff = szCount([](const std::string& frame) { return frame.rfind(WRITE_2 + "0", 0) == 0; });
  ASSERT_TRUE(bWaitFrames([](const std::string& frame) { return frame.rfind(WRITE_2 + "0", 0) == 0; }, szOff + 1));
}

TEST_F(RouteForwardingTest, DeletingOneRouteOfASourceLeavesTheOtherForwarding) {
  vEnterRoute("DI1", "DO1");
  vEnterRoute("DI1", "DO2");
  rig.pEditor->Show();
  rig.pEditor->SelectedRow = 1;
  rig.pEditor->DeleteRouteButton->Click();
  ASSERT_EQ(rig.routes.u32GetRouteCount(), 1u);
  EXPECT_FALSE(pOut("DO1")->bGetRouted());
  EXPECT_TRUE(pIn("DI1")->bGetRouted());
  vStartPolling();
  const std::size_t szBefore = szWrites();
  ASSERT_TRUE(sim.bControl("inputs 1 1000000"));
  ASSERT_TRUE(bWaitFrames([](const std::string& frame) { return frame.rfind(WRITE_2, 0) == 0; }, szBefore + 1));
  EXPECT_EQ(pOut("DO2")->u32GetPortValue(), 1u);
  EXPECT_EQ(pOut("DO1")->u32GetPortValue(), 0u);
}

TEST_F(RouteForwardingTest, AnEditedRouteWritesAManualTargetOnAnOpenSlotAtOnce) {
  vEnterRoute("DI1", "DO1");
  const std::size_t szBefore = szWrites();
  rig.pEditor->Show();
  rig.pEditor->SelectedRow = 1;
  rig.pEditor->EditRouteButton->Click();
  ASSERT_TRUE(TRouteRig::bPick(rig.pEditor->TargetPortList, rig.pEditor->TargetPorts, pOut("DO2")));
  rig.pEditor->OkButton->Click();
  ASSERT_TRUE(bWaitFrames([](const std::string& frame) { return frame.rfind(WRITE_2, 0) == 0; }, szBefore + 1));
  vWaitSlave2Idle();
  // Acknowledged: the manual slave's buttons are free again.
  EXPECT_TRUE(pSlave2->ManualUpdateButton->Enabled());
  EXPECT_TRUE(pOut("DO2")->bGetRouted());
  EXPECT_FALSE(pOut("DO1")->bGetRouted());
  EXPECT_TRUE(boxes.GetTexts().empty());
}

TEST_F(RouteForwardingTest, ATargetWhoseWindowIsNotListedTakesTheValueButIsNotWritten) {
  vEnterRoute("DI1", "DO1");
  ASSERT_TRUE(rig.slaves.bDelete(1));
  vStartPolling();
  const std::size_t szBefore = szWrites();
  ASSERT_TRUE(sim.bControl("inputs 1 1000000"));
  ASSERT_TRUE(bPumpUntil([&] { return pOut("DO1")->u32GetPortValue() == 1; }));
  vWaitPolls(3);
  EXPECT_EQ(szWrites(), szBefore);
}

TEST_F(RouteForwardingTest, AWorkspaceRestoreWritesNothingAndOpensNoDialog) {
  vEnterRoute("DI1", "DO1");
  vEnterRoute("AI1", "AO2");
  TXMLFile tree;
  TXMLNode* pNode = tree.AddNode("ROUTE_LIST_EDITOR");
  rig.pEditor->vSaveToNode(pNode);
  rig.routes.vClearRoutes();
  ASSERT_FALSE(pOut("DO1")->bGetRouted());
  vDrainFrames();
  const std::size_t szBefore = szWrites();

  rig.pEditor->vLoadFromNode(pNode, 1);
  ASSERT_EQ(rig.routes.u32GetRouteCount(), 2u);
  EXPECT_TRUE(pOut("DO1")->bGetRouted());
  EXPECT_TRUE(pOut("AO2")->bGetRouted());
  // The slot sends in order: whatever the restore queued would reach the
  // modem before these polls, which forward nothing (the inputs are as before).
  vStartPolling();
  EXPECT_EQ(szWrites(), szBefore);
  EXPECT_TRUE(boxes.GetTexts().empty());
  EXPECT_EQ(pSlave2->u8GetSending(), 0);

  // The restored routes forward as before.
  ASSERT_TRUE(sim.bControl("inputs 1 1000000"));
  ASSERT_TRUE(bWaitFrame(SET_DO1_ON));
}

}  // namespace
