// The slave settings file (.vxk) through the window's save and load
// commands, with real files in a temporary folder and the file dialogs
// answered by the recorder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "foundation/Protector.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/FileDialogRecorder.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "tests/components/PinnedFont.h"

namespace {

// Lets slaves call a route list without any routing behind it: ports are accepted and dropped, and
// forced sending is answered with false.
class TNoRoutes : public TRouteListInterface {
 public:
  void vRemoveRoutesOfPorts(TStrings*) override {}
  bool bGetForceSendRouteData() const override { return false; }
  void vForwardPorts(TVexonPortList*) override {}
};

// Members are shared by pointer or reference: pNewSlave hands routes, addresses and ids to each
// slave, so slaves made in one test compete for the same addresses. Each test gets its own folder,
// and the destructor removes it with its files.
class SlaveFileTest : public ::testing::Test {
 protected:
  SlaveFileTest()
      : recorder(*TMessageBoxRecorder::pGetInstalled()), files(*TFileDialogRecorder::pGetInstalled()) {
    vPinTestFont();
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1600, 900);
    // mkdtemp writes the unique part over the six X's in place, so the template has to be a
    // writable array and not a string literal.
    char szTemplate[] = "/tmp/slavefile-XXXXXX";
    folder = mkdtemp(szTemplate);
  }
  ~SlaveFileTest() override {
    // The overload with an error code does not throw for file system failures; an exception
    // leaving a destructor would end the whole test run.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }

  // The order matters. The lists go in before the calls that enter something in them, and the host
  // program ID comes before vGenerateIds because the slave's ID starts with it.
  TMDIChild* pNewSlave(std::uint32_t u32Address) {
    auto* pSlave = new TMDIChild(&mainForm, 10, 20, 1);
    pSlave->vSetRouteList(&routes);
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetIdList(&ids);
    pSlave->vSetHostProgramId("AB12");
    pSlave->vGenerateIds();
    pSlave->vSetAddress(u32Address);
    return pSlave;
  }

  String strFile(const char* pszName) const { return (folder / pszName).string(); }

  void vSave(TMDIChild* pSlave, const String& strName) {
    files.vQueueFile(strName);
    pSlave->SaveSettingsMenuItemClick(nullptr);
  }
  void vLoad(TMDIChild* pSlave, const String& strName) {
    files.vQueueFile(strName);
    pSlave->LoadSettingsMenuItemClick(nullptr);
  }

  // How often the used-address list holds the address.
  int iHeld(std::uint32_t u32Address) {
    // Counting takes entries out one at a time, so it works on a copy and leaves the shared list
    // as it was. An address entered twice gives 2, one that is absent gives 0.
    TSIDList copy = addresses;
    int iCount = 0;
    while (copy.bContainsSID(u32Address)) {
      copy.vRemoveSID(u32Address);
      ++iCount;
    }
    return iCount;
  }

  // Writes a sealed file with the same key and switches the tests use for reading, while the file
  // ID and the text are free. A case can thus go wrong in the seal alone or in the tree alone.
  static void vSeal(const String& strFileName, const String& strFileId, const String& strText) {
    TProtector loader;
    loader.vSetUseFileID(true);
    loader.vSetCompressData(true);
    loader.vSetFileID(strFileId);
    loader.vSetKey(TMDIChild::strGetSlaveFileKey());
    loader.SaveToFile(strFileName, strText);
  }

  TMessageBoxRecorder& recorder;
  TFileDialogRecorder& files;
  TForm mainForm{nullptr};
  TNoRoutes routes;
  TSIDList addresses;
  TStringList ids;
  std::filesystem::path folder;
};

TEST_F(SlaveFileTest, SavedFileHoldsFileIdThenSettingsWithoutPortIds) {
  TMDIChild* pSlave = pNewSlave(4);
  pSlave->vSetName("Well 2");
  vSave(pSlave, strFile("well"));
  ASSERT_EQ(files.GetRequests().size(), 1u);
  EXPECT_TRUE(files.GetRequests()[0].bSave);
  EXPECT_EQ(files.GetRequests()[0].Filter, "Vexon 100 Settings [*.vxk]|*.vxk");
  EXPECT_TRUE(recorder.GetTexts().empty());

  TProtector loader;
  loader.vSetUseFileID(true);
  loader.vSetCompressData(true);
  loader.vSetFileID("Norva_Vexon_PC_Slave_File");
  loader.vSetKey(TMDIChild::strGetSlaveFileKey());
  // The save was given "well" without an extension and the file is read back as "well.VXK", so the
  // command itself adds the extension, in upper case.
  loader.LoadFromFile(strFile("well.VXK"));
  ASSERT_TRUE(loader.bGetValidKeyFile());
  TXMLFile tree;
  tree.vSetAsText(loader.strGetData());
  ASSERT_EQ(tree.u32GetNodeCount(), 2u);
  EXPECT_EQ(tree[0u]->strName, "FILE_ID");
  EXPECT_EQ(tree[0u]->pGetAttribute(0)->strName, "DATE");
  EXPECT_EQ(tree[0u]->pGetAttribute(1)->strName, "NAME");
  EXPECT_EQ(tree[0u]->strGetAttributeValue("NAME", ""), "Norva_Vexon_PC_Slave_File 0");
  EXPECT_EQ(tree[1u]->strName, "SETTINGS");
  EXPECT_EQ(tree[1u]->strGetAttributeValue("NAME", ""), "Well 2");
  EXPECT_EQ(tree[1u]->u32GetNodeCount(), 4u);
  EXPECT_EQ(tree.strGetAsText().find("PORT_ID_LIST"), String::npos);
}

TEST_F(SlaveFileTest, LoadRestoresSettingsAndKeepsPortIds) {
  TMDIChild* pSource = pNewSlave(4);
  pSource->vSetName("Well 2");
  // The first character is for Ext1 and gives its device type less one, so 2 makes type 3.
  pSource->vSetExtensions("2FF");
  pSource->Ext1->pGetPort("DO3")->vSetLabel("Valve");
  pSource->Ext0->pGetPort("AI2")->vSetUnit("bar");
  vSave(pSource, strFile("well.vxk"));

  TMDIChild* pTarget = pNewSlave(5);
  // Taken before the load, so that the last two checks show the target's own IDs survive and are
  // not replaced by those of pSource.
  const String strOwnId = pTarget->strGetSlaveId();
  const String strOwnPortId = pTarget->Ext1->pGetPort("DO3")->strId;
  vLoad(pTarget, strFile("well.vxk"));
  ASSERT_EQ(files.GetRequests().size(), 2u);
  EXPECT_FALSE(files.GetRequests()[1].bSave);
  EXPECT_EQ(pTarget->strGetName(), "Well 2");
  EXPECT_EQ(pTarget->strGetExtensions(), "2FF");
  EXPECT_EQ(pTarget->Ext1->u8GetDeviceType(), 3);
  EXPECT_EQ(pTarget->Ext1->pGetPort("DO3")->strGetLabel(), "Valve");
  EXPECT_EQ(pTarget->Ext0->pGetPort("AI2")->strGetUnit(), "bar");
  EXPECT_EQ(pTarget->strGetSlaveId(), strOwnId);
  EXPECT_EQ(pTarget->Ext1->pGetPort("DO3")->strId, strOwnPortId);
}

TEST_F(SlaveFileTest, CancelledDialogsDoNothing) {
  TMDIChild* pSlave = pNewSlave(4);
  files.vQueueCancel();
  pSlave->SaveSettingsMenuItemClick(nullptr);
  files.vQueueCancel();
  pSlave->LoadSettingsMenuItemClick(nullptr);
  // Two requests prove that both dialogs were opened and cancelled, so the silence and the empty
  // folder are not due to commands that never ran.
  EXPECT_EQ(files.GetRequests().size(), 2u);
  EXPECT_TRUE(recorder.GetTexts().empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(SlaveFileTest, FailedSaveSaysSo) {
  TMDIChild* pSlave = pNewSlave(4);
  // The parent folders do not exist, so the file cannot be created, and the failure has to come
  // out as a message rather than an exception.
  vSave(pSlave, strFile("missing/folder/well.vxk"));
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"Failed to save slave settings!"});
}

// Each refused file leaves the slave as it was.
TEST_F(SlaveFileTest, FilesOfOtherKindsAreRefused) {
  TMDIChild* pSource = pNewSlave(4);
  // A slave file's tree: FILE_ID with the name, then the settings unless
  // bad is null; a bad SAFE_MODE_TYPE when bad is true.
  auto strTree = [pSource](const char* pszName, const bool* pbBad) {
    TXMLFile tree;
    tree.AddNode("FILE_ID")->AddAttribute("NAME", pszName);
    if (pbBad != nullptr) {
      TXMLNode* pSettings = tree.AddNode("SETTINGS");
      pSource->vWriteSettings(pSettings, 0);
      // The value 9 lies beyond the highest accepted type, 4, while everything else in the node
      // stays valid.
      if (*pbBad) pSettings->GetAttribute("SAFE_MODE_TYPE")->vSetValue("9");
    }
    return tree.strGetAsText();
  };
  const bool bGood = false;
  const bool bBad = true;
  vSeal(strFile("desk.vwp"), "Parvolane RO Rev Workspace File", strTree("Norva_Vexon_PC_Slave_File 0", &bGood));
  vSeal(strFile("other.vxk"), "Norva_Vexon_PC_Slave_File", strTree("Norva_Vexon_PC_Slave_File 1", &bGood));
  vSeal(strFile("bad.vxk"), "Norva_Vexon_PC_Slave_File", strTree("Norva_Vexon_PC_Slave_File 0", &bBad));
  vSeal(strFile("empty.vxk"), "Norva_Vexon_PC_Slave_File", strTree("Norva_Vexon_PC_Slave_File 0", nullptr));

  TMDIChild* pTarget = pNewSlave(5);
  pTarget->vSetName("Target");
  TXMLNode before("SLAVE");
  pTarget->vWriteSettings(&before, 1);
  // The wording shows how far a file got. A foreign file ID and a file that does not exist end in
  // the message with the path; the other three open properly and are refused for their tree: the 1
  // at the end of the name, the bad type or the absent SETTINGS.
  const std::vector<std::pair<String, String>> cases = {
      {strFile("desk.vwp"), "File " + strFile("desk.vwp") + " is not valid Vexon Settings File!"},
      {strFile("nothing.vxk"), "File " + strFile("nothing.vxk") + " is not valid Vexon Settings File!"},
      {strFile("other.vxk"), "File is not a valid settings file for this unit!"},
      {strFile("bad.vxk"), "File is not a valid settings file for this unit!"},
      {strFile("empty.vxk"), "File is not a valid settings file for this unit!"},
  };
  for (const auto& [strName, strText] : cases) {
    SCOPED_TRACE(strName);
    recorder.vReset();
    vLoad(pTarget, strName);
    EXPECT_EQ(recorder.GetTexts(), std::vector<String>{strText});
    TXMLNode after("SLAVE");
    pTarget->vWriteSettings(&after, 1);
    EXPECT_EQ(after.strGetAsText(), before.strGetAsText());
  }
  // Five refused loads have neither released the target's address nor entered it again.
  EXPECT_EQ(iHeld(5), 1);
}

// The file's address against the loading slave's own and the others'.
TEST_F(SlaveFileTest, LoadedAddressOwnFreeOrTaken) {
  struct TCase {
    const char* pszName;
    std::uint32_t u32FileAddress;
    std::uint32_t u32Expected;
    std::vector<String> texts;
  };
  // The target starts at 5 and the other slave holds 7. A file with 5 or 9 is taken as it is; with
  // 7 the target falls back to 1, the first free address, and reports both steps.
  const std::vector<TCase> cases = {
      {"own", 5, 5, {}},
      {"free", 9, 9, {}},
      {"taken", 7, 1, {"Slave's address 7 is already in use!", "Slave's address changed to 1!"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    addresses = TSIDList();
    recorder.vReset();
    TMDIChild* pSource = pNewSlave(c.u32FileAddress);
    vSave(pSource, strFile("slave.vxk"));
    pSource->vSetClosedByMainWindow(1);
    pSource->Close();
    Application->ProcessMessages();
    // The source held the file's address too. With the list empty again, 9 is free and 7 is held
    // by pOther alone.
    addresses = TSIDList();
    TMDIChild* pOther = pNewSlave(7);
    TMDIChild* pTarget = pNewSlave(5);
    vLoad(pTarget, strFile("slave.vxk"));
    EXPECT_EQ(recorder.GetTexts(), c.texts);
    EXPECT_EQ(pTarget->u32GetAddress(), c.u32Expected);
    EXPECT_EQ(pOther->u32GetAddress(), 7u);
    // Each slave's address is held once, the old one no more.
    EXPECT_EQ(iHeld(7), 1);
    EXPECT_EQ(iHeld(c.u32Expected), 1);
    if (c.u32Expected != 5) {
      EXPECT_EQ(iHeld(5), 0);
    }
    for (TMDIChild* pSlave : {pOther, pTarget}) {
      pSlave->vSetClosedByMainWindow(1);
      pSlave->Close();
    }
    Application->ProcessMessages();
  }
}

}  // namespace
