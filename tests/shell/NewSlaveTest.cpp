// New Slave asks for the slave type; the window made for a Lumo reads its
// slave, the simulated modem's type 5 slave on COM1, with GMD.
#include <gtest/gtest.h>

#include <memory>

#include "comm/Commport.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/Txmlattribute.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StdCtrls.h"
#include "shell/Main.h"
#include "slaves/Form_SelectSlaveTypeDialog.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/ModalDriver.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/ProgramDir.h"
#include "tests/shell/ToolWindows.h"

namespace {

// Runs the main window's New Slave command from its button to the slave window it makes. Each test
// gets its own main window and tool windows, and answers the modal type dialog through vNewSlave,
// which returns once the dialog has been left. The results are then read from the main window's
// slave list. The last test opens the port on a simulated modem first, so that the new window can
// poll a slave.
class NewSlaveTest : public ::testing::Test {
 protected:
  NewSlaveTest() {
    pForm = new TMainForm(Application);
    pTools = std::make_unique<TToolWindows>();
    pForm->Show();
  }
  ~NewSlaveTest() override {
    if (!pForm->bGetShuttingDown()) pForm->Close();
    // The tool windows go before the main window, the reverse of the order they were made in.
    pTools.reset();
    delete pForm;
  }

  // Clicks New Slave and does act in the slave type dialog.
  void vNewSlave(const std::function<void(TSelectSlaveTypeDialogForm*)>& act) {
    // The driver must exist before the click: the dialog is modal, so act has to close it for
    // Click to return.
    TModalDriver driver([] { return SelectSlaveTypeDialogForm->Visible(); },
                        [act] { act(SelectSlaveTypeDialogForm); });
    pForm->NewButton->Click();
  }
  TSlaveList* pSlaves() const { return pForm->pGetSlaveList(); }

  // Declared first, so it is set up before the constructor body makes the form and outlives the
  // form's deletion.
  TTestProgramDir programDir;
  TMainForm* pForm;
  std::unique_ptr<TToolWindows> pTools;
};

TEST_F(NewSlaveTest, CancelMakesNoWindow) {
  vNewSlave([](auto* p) {
    p->Lumo100Button->Click();
    p->Button5->Click();
  });
  EXPECT_EQ(pSlaves()->u32GetCount(), 0u);
  EXPECT_EQ(pForm->MDIChildCount(), 0);
  EXPECT_TRUE(TMessageBoxRecorder::pGetInstalled()->GetTexts().empty());
}

TEST_F(NewSlaveTest, TheNewWindowFollowsTheLostConnectionSettings) {
  // Written before the window is made; the three values differ, so one landing in the wrong field
  // shows.
  TXMLNode* pAlarm = pForm->pGetSettingsTree()->GetNode("ALARM", true);
  pAlarm->GetAttribute("LOST_CONNECTION_ENABLED", true)->vSetValue("1");
  pAlarm->GetAttribute("LOST_CONNECTION_COUNT", true)->vSetValue("3");
  pAlarm->GetAttribute("LOST_CONNECTION_TIME", true)->vSetValue("30");
  vNewSlave([](auto* p) { p->Button4->Click(); });
  ASSERT_EQ(pSlaves()->u32GetCount(), 1u);
  const TMDIChild* pSlave = pSlaves()->pGetItem(0);
  EXPECT_EQ(pSlave->u8GetLostConnectionEnabled(), 1);
  EXPECT_EQ(pSlave->u32GetLostConnectionLimit(), 3u);
  EXPECT_EQ(pSlave->u32GetLostConnectionTime(), 30u);
}

TEST_F(NewSlaveTest, ALumoReadsItsSlaveWithGmd) {
  TSimModem modem{1, {"--slave", "1:5"}};
  ASSERT_TRUE(modem.bStarted());
  ASSERT_TRUE(modem.bControl("inputs 1 3000000FF"));
  TComPortConnection* pSlot = pForm->pGetComPort()->pGetConnection("ComPort1");
  pSlot->pGetCommPort()->vSetComPort(static_cast<TdComPort>(0));
  pForm->pGetComPort()->vOpenConnection("ComPort1");
  ASSERT_TRUE(pSlot->bGetConnected());

  vNewSlave([](auto* p) {
    p->Lumo100Button->Click();
    p->Button4->Click();
  });
  ASSERT_EQ(pSlaves()->u32GetCount(), 1u);
  TMDIChild* pSlave = pSlaves()->pGetItem(0);
  EXPECT_EQ(pSlave->Ext0->u8GetDeviceType(), 5);
  EXPECT_EQ(pSlave->strGetName(), "Lumo 1");
  ASSERT_EQ(pSlave->u32GetAddress(), 1u);

  pSlave->ManualUpdateButton->Click();
  // The first literal is split because a hex escape would take the digits after it as its own. The
  // CRC covers the text between the two control bytes, not the bytes themselves.
  const std::string expected = strHex("\x02" "010003GMD" + strCountCRC16("010003GMD") + "\x03");
  EXPECT_TRUE(bPumpUntil([&] {
    // Reads off the lines that have come and skips other traffic; an empty line hands control back
    // to the event pump.
    for (std::string line = modem.strWaitLine("RX ", std::chrono::milliseconds(5)); !line.empty();
         line = modem.strWaitLine("RX ", std::chrono::milliseconds(5))) {
      if (line == expected) return true;
    }
    return false;
  }));
  // The inputs 3000000FF end in FF, which is 255 in CI1; the leading 3 is binary 11, so DI1 and
  // DI2 are both on.
  ASSERT_TRUE(bPumpUntil([&] { return pSlave->Ext0->pGetPort("CI1")->u32GetPortValue() == 255; }));
  EXPECT_EQ(pSlave->Ext0->pGetPort("DI1")->u32GetPortValue(), 1u);
  EXPECT_EQ(pSlave->Ext0->pGetPort("DI2")->u32GetPortValue(), 1u);
  EXPECT_EQ(pSlave->u8GetErrorState(), 0);
}

}  // namespace
