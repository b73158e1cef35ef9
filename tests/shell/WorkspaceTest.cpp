// Workspaces "*.vwp" through the main window: saved and loaded from the File
// menu, loaded at start-up by auto-boot, and what a damaged one does.
#include <gtest/gtest.h>

#include <fstream>

#include "automation/Form_VexonRouteList.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_actionlog.h"
#include "comm/Commport.h"
#include "comm/Tcomport.h"
#include "platform/ExtCtrls.h"
#include "platform/FileDialogRecorder.h"
#include "platform/Menus.h"
#include "platform/Screen.h"
#include "shell/Form_mapview.h"
#include "shell/Form_visualdelay.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/MainWindowRig.h"

namespace {

// The same box is expected for a file that is no workspace at all and for one where only a single
// slave node is bad.
const String CORRUPTED("Workspace file is corrupted or is not compatible with current version of Norva Vexon RO Rev!");

// What a slave window shows of its slave, to compare before and after.
struct TSlaveFace {
  String strSlaveId;
  String strName;
  std::uint32_t u32Address;
  String strExtensions;
  std::uint8_t u8ConnectionType;
  int iLeft;
  int iTop;
  // Compares every field, so two lists of faces are equal only when the same windows stand in the
  // same order.
  bool operator==(const TSlaveFace&) const = default;
};

// The values fill the struct by position, so their order must follow the order of its fields.
TSlaveFace Face(const TMDIChild* pWindow) {
  return {pWindow->strGetSlaveId(), pWindow->strGetName(),         pWindow->u32GetAddress(), pWindow->strGetExtensions(),
          pWindow->u8GetConnectionType(), pWindow->Left(), pWindow->Top()};
}

// GoogleTest finds this overload by the argument's type and uses it to print faces when a
// comparison fails. The connection type is cast to int because a std::uint8_t would be streamed as
// a character.
void PrintTo(const TSlaveFace& face, std::ostream* pOut) {
  *pOut << face.strSlaveId << " '" << face.strName << "' @" << face.u32Address << " " << face.strExtensions << " slot "
        << int{face.u8ConnectionType} << " at " << face.iLeft << "," << face.iTop;
}

// Copies attributes and, by recursion, all child nodes. It adds to the target without clearing it
// and leaves the target's own name alone, so the caller passes a fresh node already created under
// the right name.
void vCopyNode(const TXMLNode& from, TXMLNode& to) {
  for (std::uint32_t i = 0; i < from.u32GetAttributeCount(); ++i) {
    to.AddAttribute(from.pGetAttribute(i)->strName, from.pGetAttribute(i)->strValue);
  }
  for (std::uint32_t i = 0; i < from.u32GetNodeCount(); ++i) vCopyNode(*from.pGetNode(i), *to.AddNode(from.pGetNode(i)->strName));
}

class WorkspaceTest : public ::testing::Test {
 protected:
  WorkspaceTest() {
    // This run exists while the two loaders are given their keys and ends with the constructor,
    // before a test starts a run of its own.
    TMainWindowRun keys;
    // Workspace and settings files differ in file ID and key, so each kind has its own protector.
    vSetUpLoader(workspaces, WORKSPACE_FILE_ID, thWorkspaceKey);
    vSetUpLoader(settings, SETTINGS_FILE_ID, thSettingsKey);
  }

  String strPath(const String& strName) const { return dir.strPath() + strName; }
  // Keeps the window order and leaves out remote windows, so a list taken before a save can be
  // compared directly with one taken after a load.
  std::vector<TSlaveFace> LocalFaces(const TMainWindowRun& run) const {
    std::vector<TSlaveFace> faces;
    for (std::uint32_t i = 0; i < run.u32WindowCount(); ++i) {
      if (run.pWindow(i)->u8GetRemote() == 0) faces.push_back(Face(run.pWindow(i)));
    }
    return faces;
  }
  // A remote window as the Vod Odavovi would open it: listed, never saved.
  static TMDIChild* pAddRemoteWindow(TMainWindowRun& run) {
    auto* pWindow = new TMDIChild(Application, 300, 300, 0);
    run.pForm->vWireSlaveWindow(pWindow);
    // LocalFaces filters on this mark, so a window without it would count as a local slave.
    pWindow->vSetRemote(1);
    pWindow->vSetSlaveId("BEEF0001");
    run.pForm->pGetSlaveList()->strAddItem(pWindow, pWindow->strGetSlaveId());
    return pWindow;
  }
  // Must be called before vStart, as the start-up is what acts on these settings.
  void vWriteAutoBootSettings(const String& strWorkspace) {
    TXMLFile tree;
    TXMLNode* pAutoBoot = tree.AddNode("AUTO_BOOT");
    pAutoBoot->AddAttribute("ENABLED", "1");
    pAutoBoot->AddAttribute("WP_FILE_NAME", strWorkspace);
    pAutoBoot->AddAttribute("GOOD_SHUTDOWN", "0");
    vWriteTree(&settings, strPath("Settings.dat"), tree);
  }

  // One slave on a desk saved with COM1 and COM2 open (their peers linked).
  static void vSaveDeskWithTwoOpenPorts(const String& strWorkspace) {
    // The run ends with this function, so the caller's next run starts on a new desk and has only
    // the file to go by. The caller must hold the peers for both ports before calling.
    TMainWindowRun run;
    run.vStart();
    run.pForm->pGetComPort()->pGetConnection("ComPort2")->pGetCommPort()->SetComPort(cpCOM02);
    run.pForm->pGetComPort()->vOpenConnection("ComPort1");
    run.pForm->pGetComPort()->vOpenConnection("ComPort2");
    run.pForm->vCreateSlaveWindow(1);
    // Saved while both connections are open, so that the open state goes into the file.
    run.pForm->vSaveWorkspace(strWorkspace);
  }

  // Lives as long as the test, so several runs within one test find the same settings and
  // workspace files.
  TTestProgramDir dir;
  TProtector workspaces;
  TProtector settings;
};

TEST_F(WorkspaceTest, TheLocalSlavesAreSavedFromTheMenuAndComeBackTheRemoteOneIsNotSaved) {
  const String strWorkspace = strPath("desk.vwp");
  TMainWindowRun run;
  run.vStart();
  run.pForm->vCreateSlaveWindow(1);
  run.pForm->vCreateSlaveWindow(3);
  run.pWindow(0)->vSetName("Pump house");
  run.pWindow(1)->vSetAddress(42);
  run.pWindow(1)->vSetConnectionType(2);
  // The desk now has three windows, but only the two local ones may appear under SLAVE_LIST.
  pAddRemoteWindow(run);
  const std::vector<TSlaveFace> saved = LocalFaces(run);
  const String strProgramId = run.pForm->strGetProgramId();

  // The answer is queued before the click, because the dialog is asked for and answered inside it.
  TFileDialogRecorder::pGetInstalled()->vQueueFile(strWorkspace);
  run.pForm->MenuItem17->Click();
  TXMLFile tree;
  ASSERT_TRUE(bReadTree(&workspaces, strWorkspace, tree));
  std::vector<String> sections;
  for (std::uint32_t i = 0; i < tree.u32GetNodeCount(); ++i) sections.push_back(tree[i]->strGetName());
  // The comparison covers the order as well as the names, so a section that is added, dropped or
  // moved fails here.
  EXPECT_EQ(sections, (std::vector<String>{"FILE_ID", "PROGRAM", "NET_PORT", "COM_PORT", "SLAVE_LIST", "PRO_NETWORK",
                                           "ACTION_LOG", "ROUTE_LIST_EDITOR", "MAP_VIEW", "ACTION_EDITOR"}));
  EXPECT_EQ(tree["FILE_ID"]->strGetAttributeValue("NAME", ""), "Parvolane RO Rev Workspace");
  EXPECT_EQ(tree["PROGRAM"]->strGetAttributeValue("PROGRAM_ID", ""), strProgramId);
  EXPECT_EQ(tree["SLAVE_LIST"]->u32GetNodeCount(), 2u);

  // Loading twice in a row gives the same windows: the menu closes the
  // local ones first, the remote one stays.
  for (int iLoad = 0; iLoad < 2; ++iLoad) {
    TMessageBoxRecorder::pGetInstalled()->vQueueAnswer(mrYes);
    TFileDialogRecorder::pGetInstalled()->vQueueFile(strWorkspace);
    run.pForm->MenuItem16->Click();
    EXPECT_EQ(LocalFaces(run), saved) << iLoad;
    // Two local windows from the file and the remote one that was never closed.
    EXPECT_EQ(run.u32WindowCount(), 3u) << iLoad;
    EXPECT_EQ(RecordedBoxes(), std::vector<String>{"Are you sure you want to close current workspace and load a new one?"});
    // Recorded boxes add up until they are reset; without this the second pass would find two
    // questions instead of one.
    TMessageBoxRecorder::pGetInstalled()->vReset();
    EXPECT_EQ(ActionLogForm->u8GetLogChanges(), 1);
  }
  EXPECT_EQ(run.pForm->strGetProgramId(), strProgramId);
}

TEST_F(WorkspaceTest, ABadSlaveNodeMakesNoWindowTheRestLoadsAndOneBoxFollows) {
  const String strWorkspace = strPath("desk.vwp");
  TMainWindowRun run;
  run.vStart();
  for (int i = 0; i < 3; ++i) run.pForm->vCreateSlaveWindow(1);
  const std::vector<TSlaveFace> saved = LocalFaces(run);
  const String strProgramId = run.pForm->strGetProgramId();
  run.pForm->vSaveWorkspace(strWorkspace);

  TXMLFile tree;
  ASSERT_TRUE(bReadTree(&workspaces, strWorkspace, tree));
  // The middle one of three slaves is spoiled, so the load has to get past it to reach the last.
  tree["SLAVE_LIST"]->pGetNode(1)->GetAttribute("EXTENSIONS")->strValue = "123";
  // A program ID of another length than 4 is no program ID.
  tree["PROGRAM"]->GetAttribute("PROGRAM_ID")->strValue = "XYZ";
  vWriteTree(&workspaces, strWorkspace, tree);
  run.pForm->vCloseAllSlaves();

  run.pForm->vLoadWorkspace(strWorkspace, 0);
  EXPECT_EQ(LocalFaces(run), (std::vector<TSlaveFace>{saved[0], saved[2]}));
  EXPECT_EQ(RecordedBoxes(), std::vector<String>{CORRUPTED});
  // The rejected ID leaves the program with the one it had before the load.
  EXPECT_EQ(run.pForm->strGetProgramId(), strProgramId);
  EXPECT_EQ(ActionLogForm->u8GetLogChanges(), 1);
  // The bad slave took no address and no ID with it.
  run.pForm->vCreateSlaveWindow(1);
  // Windows 0 and 1 came from the file, so the new one is number 2, and it gets the address that
  // the rejected slave would have used.
  EXPECT_EQ(run.pWindow(2)->u32GetAddress(), saved[1].u32Address);
}

// A workspace beyond the window limit loads up to it and says once how many
// slaves stayed out; sizes and places from the file are held to the screen.
TEST_F(WorkspaceTest, ALoadStopsAtTheWindowLimitAndHoldsStoredWindowsToTheScreen) {
  const String strWorkspace = strPath("big.vwp");
  TMainWindowRun run;
  run.vStart();
  run.pForm->vCreateSlaveWindow(1);
  run.pForm->vSaveWorkspace(strWorkspace);
  TXMLFile tree;
  ASSERT_TRUE(bReadTree(&workspaces, strWorkspace, tree));
  TXMLNode* pSlaves = tree["SLAVE_LIST"];
  // LEFT and TOP are the largest and smallest 32-bit integers, so adding even a small width to
  // LEFT would overflow. They are set before the copying, so every copy carries them too.
  pSlaves->pGetNode(0)->GetAttribute("LEFT")->strValue = "2147483647";
  pSlaves->pGetNode(0)->GetAttribute("TOP")->strValue = "-2147483648";
  // One saved slave and 129 copies make 130; with 126 windows allowed, 4 stay out, which is the
  // number the box must name.
  for (int i = 1; i < 130; ++i) {
    TXMLNode* pCopy = pSlaves->AddNode("SLAVE");
    vCopyNode(*pSlaves->pGetNode(0), *pCopy);
    // Each copy needs an ID of its own, or the slaves would be duplicates of the first; i = 1
    // gives 00001001.
    pCopy->GetAttribute("SLAVE_ID")->strValue = NorvaBase::strIntToHexPadded(0x1000 + i, 8);
  }
  for (const char* pSection : {"ACTION_LOG", "ROUTE_LIST_EDITOR", "ACTION_EDITOR", "MAP_VIEW"}) {
    TXMLNode* pNode = tree[pSection];
    for (const char* pKey : {"WIDTH", "HEIGHT", "LEFT", "TOP"}) {
      // A section that lacks one of these keys is left as it is, since only stored values are of
      // interest here.
      if (TXMLAttribute* pAttribute = pNode->GetAttribute(pKey)) pAttribute->strValue = "20000";
    }
    if (TXMLAttribute* pVisible = pNode->GetAttribute("VISIBLE")) pVisible->strValue = "1";
  }
  vWriteTree(&workspaces, strWorkspace, tree);
  run.pForm->vCloseAllSlaves();

  run.pForm->vLoadWorkspace(strWorkspace, 0);
  EXPECT_EQ(run.u32WindowCount(), 126u);
  EXPECT_EQ(RecordedBoxes(),
            std::vector<String>{"Maximum number of slaves exceeded! 4 slaves of the workspace were not loaded."});
  const TRect area = ScreenWorkArea();
  EXPECT_GE(run.pWindow(0)->Left(), 0);
  EXPECT_LE(run.pWindow(0)->Left(), area.Width());
  EXPECT_GE(run.pWindow(0)->Top(), 0);
  for (TForm* pTool : std::initializer_list<TForm*>{ActionLogForm, RouteListEditor, ActionListViewForm, MapViewForm}) {
    EXPECT_LE(pTool->Width(), area.Width()) << pTool->Caption();
    EXPECT_LE(pTool->Height(), area.Height()) << pTool->Caption();
    // Checking the right edge as well catches a window that fits by its size but was placed partly
    // off the screen.
    EXPECT_LE(pTool->Left() + pTool->Width(), area.right) << pTool->Caption();
  }
}

TEST_F(WorkspaceTest, NothingToSaveACancelledLoadAndADamagedFileChangeNothingElse) {
  TMainWindowRun run;
  run.vStart();
  run.pForm->MenuItem17->Click();
  EXPECT_EQ(RecordedBoxes(), std::vector<String>{"There are currently no slaves open and therefor nothing to save!"});
  // With no slaves open the save ends at the message, before any file name is asked for.
  EXPECT_TRUE(TFileDialogRecorder::pGetInstalled()->GetRequests().empty());

  // The local windows stay closed when the dialog is cancelled.
  run.pForm->vCreateSlaveWindow(1);
  TMessageBoxRecorder::pGetInstalled()->vReset();
  TMessageBoxRecorder::pGetInstalled()->vQueueAnswer(mrYes);
  // The question is answered with yes but no file is queued, so the dialog counts as cancelled.
  // The windows are closed before the dialog comes up, which is why none is left.
  run.pForm->MenuItem16->Click();
  EXPECT_EQ(run.u32WindowCount(), 0u);

  const String strPlain = strPath("plain.vwp");
  // The temporary stream is destroyed at the end of this statement, so the text is on disk before
  // the load reads it.
  std::ofstream(strPlain) << "not a workspace";
  run.pForm->vCreateSlaveWindow(1);
  TMessageBoxRecorder::pGetInstalled()->vReset();
  run.pForm->vLoadWorkspace(strPlain, 0);
  EXPECT_EQ(RecordedBoxes(), std::vector<String>{CORRUPTED});
  // vLoadWorkspace does not close the open windows itself; that belongs to the menu path, so the
  // slave created above is still there.
  EXPECT_EQ(run.u32WindowCount(), 1u);
  EXPECT_EQ(ActionLogForm->u8GetLogChanges(), 1);
}

TEST_F(WorkspaceTest, AnAutoBootWorkspaceThatDoesNotOpenSaysSoAndAMissingOneSaysNothing) {
  const String strPlain = strPath("plain.vwp");
  std::ofstream(strPlain) << "not a workspace";
  vWriteAutoBootSettings(strPlain);
  {
    // The inner scope ends this run before the second one starts with other settings.
    TMainWindowRun run;
    run.vStart();
    EXPECT_EQ(RecordedBoxes(), std::vector<String>{CORRUPTED});
  }
  TMessageBoxRecorder::pGetInstalled()->vReset();
  // Nothing ever creates this file; unlike a damaged workspace, a missing one is passed over
  // without a box.
  vWriteAutoBootSettings(strPath("gone.vwp"));
  TMainWindowRun run;
  run.vStart();
  EXPECT_TRUE(RecordedBoxes().empty());
  EXPECT_EQ(run.u32WindowCount(), 0u);
}

TEST_F(WorkspaceTest, StoredOpenPortsReopenOnlyAtAutoBootAndAPortThatFailsDoesNotStopTheLoad) {
  // The peers come first, because saving the desk opens both ports.
  TPtyPeer port1(1);
  TPtyPeer port2(2);
  const String strWorkspace = strPath("desk.vwp");
  vSaveDeskWithTwoOpenPorts(strWorkspace);
  // ComPort2's device is gone by the next start.
  strLinkComPort(2, "/nonexistent/tty");
  // Drops whatever was recorded while saving, so that only the start-up's boxes are compared.
  TMessageBoxRecorder::pGetInstalled()->vReset();

  vWriteAutoBootSettings(strWorkspace);
  {
    TMainWindowRun run;
    run.vStart();
    EXPECT_TRUE(run.pForm->pGetComPort()->pGetConnection("ComPort1")->bGetConnected());
    EXPECT_FALSE(run.pForm->pGetComPort()->pGetConnection("ComPort2")->bGetConnected());
    EXPECT_EQ(RecordedBoxes(), std::vector<String>{"Cannot open port!"});
    // The slave is loaded although ComPort2 failed.
    EXPECT_EQ(run.u32WindowCount(), 1u);
  }

  // From the menu the stored ports stay closed.
  TMainWindowRun run;
  run.vStart();
  run.pForm->vLoadWorkspace(strWorkspace, 0);
  EXPECT_EQ(run.u32WindowCount(), 1u);
  // The peer of ComPort1 is still alive, so a closed port here comes from the way of loading and
  // not from a missing device.
  EXPECT_FALSE(run.pForm->pGetComPort()->pGetConnection("ComPort1")->bGetConnected());
}

// A session that ends while the start-up waits for a port stops the start-up
// there: no port opens and no window loads after the main window closed.
TEST_F(WorkspaceTest, AStartUpClosedDuringAPortsDelayOpensAndLoadsNothingMore) {
  TPtyPeer port1(1);
  TPtyPeer port2(2);
  const String strWorkspace = strPath("desk.vwp");
  vSaveDeskWithTwoOpenPorts(strWorkspace);
  vWriteAutoBootSettings(strWorkspace);

  TMainWindowRun run;
  // Declared after the run that its handler refers to, so it is destroyed first.
  TTimer sessionEnd(nullptr);
  sessionEnd.SetInterval(20);
  sessionEnd.OnTimer = [&](TObject*) {
    // Ticks come every 20 ms, and those before the delay window shows are ignored, so the close
    // falls inside the wait for a port.
    if (!VisualDelay->Visible()) return;
    // Switched off before closing, so that no later tick asks for the close a second time.
    sessionEnd.SetEnabled(false);
    run.pForm->Close();
  };
  // Has to be running before vStart, which does not return until the start-up is over.
  sessionEnd.SetEnabled(true);
  run.vStart();
  EXPECT_TRUE(run.pForm->bGetShuttingDown());
  // The second port and the workspace's one slave both come after the interrupted wait, so neither
  // may turn up.
  EXPECT_FALSE(run.pForm->pGetComPort()->pGetConnection("ComPort2")->bGetConnected());
  EXPECT_EQ(run.u32WindowCount(), 0u);
}

}  // namespace
