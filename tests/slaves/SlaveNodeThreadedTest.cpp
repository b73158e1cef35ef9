// The file-form reader applies the stored update mode only with apply mode
// 1 and only when the slot that the node's own CONNECTION_TYPE names is
// open: the connection type is read first. ComPort1 is open on the simulated
// modem; ComPort2 stays closed.
#include <gtest/gtest.h>

#include "comm/Commport.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlnode.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/PinnedFont.h"

namespace {

constexpr int COM_NUMBER = 24;  // this binary's port; other binaries use others

class SlaveNodeThreadedTest : public ::testing::Test {
 protected:
  SlaveNodeThreadedTest() : sim(COM_NUMBER, {"--slave", "1"}) {
    vPinTestFont();
    mainForm.SetFormStyle(fsMDIForm);
    stack.pGetComPort()->pGetConnection("ComPort1")->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
  }

  TSimModem sim;
  TCommStack stack;
  TForm mainForm{nullptr};
  TSIDList addresses;
};

TEST_F(SlaveNodeThreadedTest, TheStoredModeNeedsApplyModeAndTheNodesOwnSlotOpen) {
  ASSERT_TRUE(sim.bStarted());
  stack.pGetComPort()->vOpenConnection("ComPort1");
  ASSERT_TRUE(stack.pGetComPort()->pGetConnection("ComPort1")->bGetConnected());
  struct TCase {
    const char* pszName;
    const char* pszConnectionType;
    std::uint8_t u8StartType;
    std::uint8_t u8ApplyMode;
    std::uint8_t u8Expected;
  };
  const TCase cases[] = {
      {"open slot, apply mode 1", "0", 0, 1, 2},
      {"open slot, apply mode 0", "0", 0, 0, 1},
      {"closed slot named by the node", "1", 0, 1, 1},
      {"open slot named by the node, window on a closed one", "0", 1, 1, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    auto* pSlave = new TMDIChild(&mainForm, 0, 0, 1);
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetComPort(stack.pGetComPort());
    pSlave->vSetConnectionType(c.u8StartType);
    TXMLNode node("SLAVE");
    pSlave->vWriteSettings(&node, 0);
    node.GetAttribute("SLAVE_UPDATE_MODE")->vSetValue("2");
    node.GetAttribute("UPDATE_TIME")->vSetValue("00:00:30");
    node.GetAttribute("CONNECTION_TYPE")->vSetValue(c.pszConnectionType);
    pSlave->vReadSettings(&node, c.u8ApplyMode, 0);
    EXPECT_EQ(pSlave->u8GetUpdateMode(), c.u8Expected);
    EXPECT_EQ(pSlave->UpdateTimer->Enabled(), c.u8Expected == 2);
    EXPECT_EQ(pSlave->UpdateTimer->Interval(), 30000u);
    pSlave->vSetUpdateMode(1);
    delete pSlave;
  }
}

}  // namespace
