// A slave window fed SLAVE nodes from arbitrary tree text, as a workspace,
// a slave file or a Vod Odavovi message may bring them. A node the check
// refuses must be refused by both readers with a conversion error; a node
// it passes must read to its end in both forms, and what the window then
// writes must pass the check again.
#include <cstdint>
#include <cstdlib>

#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "fuzz/FuzzApplication.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"

namespace {

TMDIChild* pSlave = nullptr;

template <typename F>
bool bReads(F read) {
  try {
    read();
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

void vExpectWritesPass() {
  TXMLNode file("SLAVE");
  pSlave->vWriteSettings(&file, 1);
  TXMLNode network("SLAVE");
  pSlave->vWriteNetworkSettings(&network);
  if (!TMDIChild::bCheckSlaveNode(&file, nullptr) || !TMDIChild::bCheckSlaveNode(&network, nullptr)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  // A panel may refuse a value it is given with an error box; no one is
  // there to close it.
  static TMessageBoxRecorder boxes;
  vInstallMessageBoxSeam(&boxes);
  static TForm* pMainForm = new TForm(pApplication);
  pMainForm->SetFormStyle(fsMDIForm);
  static TSIDList addresses;
  static TStringList ids;
  pSlave = new TMDIChild(pMainForm, 0, 0, 1);
  pSlave->vSetUsedAddressList(&addresses);
  pSlave->vSetIdList(&ids);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  TMessageBoxRecorder::pGetInstalled()->vReset();
  TXMLFile file;
  file.vSetAsText(String(reinterpret_cast<const char*>(pu8Data), nSize));
  for (std::uint32_t i = 0; i < file.u32GetNodeCount(); ++i) {
    TXMLNode* pNode = file[i];
    const bool bValid = TMDIChild::bCheckSlaveNode(pNode, nullptr);
    // IDs stay unread: the shared ID list would only grow.
    if (bReads([&] { pSlave->vReadSettings(pNode, 1, 0); }) != bValid) std::abort();
    if (bReads([&] { pSlave->vReadNetworkSettings(pNode); }) != bValid) std::abort();
    if (bValid) vExpectWritesPass();
  }
  return 0;
}
