// Reads an ACTION node from arbitrary tree text: the reader must never
// crash or throw, and whatever it accepted must survive a write and a
// re-read through the tree text unchanged. An ACTION_EDITOR section goes
// through the action list window the same way: loaded, its actions have
// unique IDs, and what it saves loads and saves again unchanged.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "automation/Form_actioneditor.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_sendemail.h"
#include "automation/Tactionitem.h"
#include "foundation/DynamicList.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "fuzz/FuzzApplication.h"
#include "platform/Forms.h"
#include "slaves/TSlave.h"

namespace {

String strWrittenText(const TActionItem& action) {
  TXMLFile file;
  action.vWriteXml(file.AddNode("ACTION"));
  return file.strGetAsText();
}

void vCheckActionNode(TXMLNode* pNode) {
  TActionItem first;
  first.vReadXml(pNode);
  const String strFirst = strWrittenText(first);

  TXMLFile stored;
  stored.vSetAsText(strFirst);
  TActionItem second;
  second.vReadXml(stored.GetNode("ACTION"));
  if (strWrittenText(second) != strFirst) std::abort();
}

String strSavedSection(const TActionListViewForm* pView) {
  TXMLFile file;
  pView->vSaveToNode(file.AddNode("ACTION_EDITOR"));
  return file.strGetAsText();
}

TActionListViewForm* pView = nullptr;

void vCheckSection(TXMLNode* pSection) {
  // The window's own geometry is the platform's business; a huge size
  // would only cost memory here.
  for (const char* pKey : {"HEIGHT", "WIDTH", "VISIBLE"}) {
    if (TXMLAttribute* pAttribute = pSection->GetAttribute(pKey)) pAttribute->vSetValue("1");
  }
  pView->vLoadFromNode(pSection);
  TActionItemList* pActions = pView->pGetActionList();
  std::set<String> ids;
  for (std::uint32_t i = 0; i < pActions->u32GetCount(); ++i) {
    if (!ids.insert(pActions->pGetItem(i)->strActionItemId).second) std::abort();
  }
  if (!pView->bGetEvaluating()) std::abort();
  const String strFirst = strSavedSection(pView);
  TXMLFile stored;
  stored.vSetAsText(strFirst);
  pView->vLoadFromNode(stored.GetNode("ACTION_EDITOR"));
  if (strSavedSection(pView) != strFirst) std::abort();
  pView->vStopActions();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  static TDynamicList<TMDIChild> slaves;
  slaves.vSetOwnsObjects(false);
  ActionEditorForm = new TActionEditorForm(pApplication);
  SendEMailForm = new TSendEMailForm(pApplication);
  pView = new TActionListViewForm(pApplication);
  pView->vSetSlaveList(&slaves);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t szSize) {
  TXMLFile input;
  input.vSetAsText(std::string_view(reinterpret_cast<const char*>(pData), szSize));
  if (TXMLNode* pSection = input.GetNode("ACTION_EDITOR")) vCheckSection(pSection);
  TXMLNode* pNode = input.GetNode("ACTION");
  if (pNode == nullptr) pNode = input.pGetNode(0);
  if (pNode != nullptr) vCheckActionNode(pNode);
  return 0;
}
