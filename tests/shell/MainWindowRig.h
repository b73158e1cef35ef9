// Test helper: the main window started and ended as the program does, in a
// temporary program directory that outlives it, so one test can run the
// program several times over the same files; and the protected files read
// and written as trees.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/Definitions.h"
#include "foundation/Protector.h"
#include "foundation/Txmlfile.h"
#include "platform/MessageBoxRecorder.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"
#include "tests/shell/ProgramDir.h"
#include "tests/shell/ToolWindows.h"

// One run of the program: constructed, then started with vStart (the first
// showing), ended by the destructor (closed as by the operator, then freed).
class TMainWindowRun {
 public:
  TMainWindowRun() : pForm(new TMainForm(Application)), m_pTools(std::make_unique<TToolWindows>()) {}
  ~TMainWindowRun() {
    if (m_bStarted && !pForm->bGetShuttingDown()) pForm->Close();
    m_pTools.reset();
    delete pForm;
  }
  TMainWindowRun(const TMainWindowRun&) = delete;
  TMainWindowRun& operator=(const TMainWindowRun&) = delete;

  void vStart() {
    m_bStarted = true;
    pForm->Show();
  }
  TMDIChild* pWindow(std::uint32_t u32Index) const { return pForm->pGetSlaveList()->pGetItem(u32Index); }
  std::uint32_t u32WindowCount() const { return pForm->pGetSlaveList()->u32GetCount(); }

  TMainForm* pForm;

 private:
  std::unique_ptr<TToolWindows> m_pTools;
  bool m_bStarted = false;
};

// A loader of the program's settings or workspace files, as the main window
// sets its own up (the key holders are filled by its constructor).
inline void vSetUpLoader(TProtector& loader, const String& strFileId, std::uint32_t u32KeyHolder) {
  loader.vSetFileID(strFileId);
  loader.vSetUseFileID(true);
  loader.vSetCompressData(true);
  loader.vSetKey(strGetTextHolder(u32KeyHolder));
}

// The container's tree; false when it does not open with the loader.
inline bool bReadTree(TProtector* pLoader, const String& strFile, TXMLFile& tree) {
  pLoader->LoadFromFile(strFile);
  if (!pLoader->bGetValidKeyFile()) return false;
  tree.vSetAsText(pLoader->strGetData());
  pLoader->Clear();
  return true;
}

inline void vWriteTree(TProtector* pLoader, const String& strFile, TXMLFile& tree) {
  pLoader->SaveToFile(strFile, tree.strGetAsText());
}

inline std::vector<String> RecordedBoxes() { return TMessageBoxRecorder::pGetInstalled()->GetTexts(); }

// Every attribute of a node as "NAME=value", in order.
inline std::vector<String> Attributes(const TXMLNode* pNode) {
  std::vector<String> pairs;
  for (std::uint32_t i = 0; i < pNode->u32GetAttributeCount(); ++i) {
    const TXMLAttribute* pAttribute = pNode->pGetAttribute(i);
    pairs.push_back(pAttribute->strGetName() + "=" + pAttribute->strGetValue());
  }
  return pairs;
}
