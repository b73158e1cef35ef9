// The settings readers over arbitrary tree text: applying any settings tree
// must neither crash nor throw, and what the settings window then writes must
// read back to the same text. Every node goes through the whole-node
// check as a SLAVE node, and a node that passes must read into a slave
// window without an exception.
#include <cstdint>
#include <cstdlib>

#include "automation/Form_actionlog.h"
#include "automation/Form_sendemail.h"
#include "foundation/Txmlfile.h"
#include "fuzz/FuzzApplication.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"
#include "shell/Form_datatracker.h"
#include "shell/Form_mapview.h"
#include "shell/Form_pronetworkview.h"
#include "shell/Form_settings.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"

namespace {

TMDIChild* pSlave = nullptr;
// Questions get no answer, and no box waits for one.
TMessageBoxRecorder* pBoxes = nullptr;

void vVisitSlaveNodes(TXMLNode* pNode, std::uint32_t u32Depth) {
  // The tree caps its own depth; this only bounds the walk's stack.
  if (u32Depth > 64) return;
  // Any node, whatever its name, as a SLAVE node.
  String strError;
  if (TMDIChild::bCheckSlaveNode(pNode, &strError)) {
    try {
      pSlave->vReadSettings(pNode, 0, 0);
    } catch (...) {
      std::abort();
    }
  }
  for (std::uint32_t i = 0; i < pNode->u32GetNodeCount(); ++i) vVisitSlaveNodes(pNode->pGetNode(i), u32Depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  pBoxes = new TMessageBoxRecorder;
  vInstallMessageBoxSeam(pBoxes);
  MainForm = new TMainForm(pApplication);
  SettingsForm = new TSettingsForm(pApplication);
  DataTracker = new TDataTracker(pApplication);
  ActionLogForm = new TActionLogForm(pApplication);
  ProNetworkView = new TProNetworkView(pApplication);
  MapViewForm = new TMapViewForm(pApplication);
  SendEMailForm = new TSendEMailForm(pApplication);
  SettingsForm->vSetSettingsTree(MainForm->pGetSettingsTree());
  ProNetworkView->vSetSettingsTree(MainForm->pGetSettingsTree());
  SendEMailForm->vSetSettingsNode(MainForm->pGetSettingsTree());
  // Only what a read touches: no change reaches the tool windows.
  pSlave = new TMDIChild(pApplication, 0, 0, 0);
  pSlave->vSetComPort(MainForm->pGetComPort());
  pSlave->vSetUsedAddressList(MainForm->pGetUsedAddresses());
  pSlave->vSetIdList(MainForm->pGetIdList());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  pBoxes->vReset();
  TXMLFile* pTree = MainForm->pGetSettingsTree();
  pTree->vSetAsText(String(reinterpret_cast<const char*>(pu8Data), nSize));
  for (std::uint32_t i = 0; i < pTree->u32GetNodeCount(); ++i) vVisitSlaveNodes(pTree->pGetNode(i), 0);
  // A workspace named in the tree is never opened here.
  if (TXMLNode* pAutoBoot = pTree->GetNode("AUTO_BOOT")) {
    if (TXMLAttribute* pFile = pAutoBoot->GetAttribute("WP_FILE_NAME")) pFile->strValue.clear();
  }
  try {
    MainForm->vApplySettings();
    pTree->Clear();
    SettingsForm->vWriteSettings();
    const String strWritten = pTree->strGetAsText();
    MainForm->vApplySettings();
    pTree->Clear();
    SettingsForm->vWriteSettings();
    if (pTree->strGetAsText() != strWritten) std::abort();
  } catch (...) {
    std::abort();
  }
  return 0;
}
