// The Vod Odavovi server opened at start-up when the settings ask for it
// (PRO_NETWORK AUTO_OPEN_SERVER), on the port they name, and not otherwise.
#include <gtest/gtest.h>

#include "tests/comm/NetTestPeer.h"
#include "tests/shell/MainWindowRig.h"

namespace {

TEST(AutoOpenServerTest, TheServerListensFromTheStartOnlyWhenTheSettingsSaySo) {
  for (const String strOpen : {"1", "0"}) {
    SCOPED_TRACE(strOpen);
    TTestProgramDir dir;
    const int iPort = iFreeServerPort();
    TXMLFile tree;
    TXMLNode* pNetwork = tree.AddNode("PRO_NETWORK");
    pNetwork->AddAttribute("AUTO_OPEN_SERVER", strOpen);
    pNetwork->AddAttribute("NETWORK_PORT", IntToStr(iPort));
    pNetwork->AddAttribute("ADMIN_PASSWORD", "SunMeadows");
    TMainWindowRun run;
    vWriteTree(run.pForm->SettingsLoader, dir.strPath() + "Settings.dat", tree);
    run.vStart();
    TRawPeer peer(iPort);
    EXPECT_EQ(peer.bConnected(), strOpen == "1");
    EXPECT_TRUE(RecordedBoxes().empty());
  }
}

}  // namespace
