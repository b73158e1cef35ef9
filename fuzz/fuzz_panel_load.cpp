// Loads diagram panel save data from arbitrary tree text: any input must
// load without a crash or an exception, leave no link without both icons,
// keep every icon on the plane, and draw.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "components/Drawpanel.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "fuzz/FuzzApplication.h"
#include "platform/Forms.h"

namespace {

TDrawPanel* pPanel = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  pPanel = new TDrawPanel(pApplication);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  TXMLFile file;
  file.vSetAsText(String(reinterpret_cast<const char*>(pu8Data), nSize));
  pPanel->Clear();
  for (std::uint32_t i = 0; i < file.u32GetNodeCount(); ++i) pPanel->SetSaveData(file[i]);
  const int r = pPanel->GetMaxRadius();
  for (std::uint32_t i = 0; i < pPanel->u32GetIconCount(); ++i) {
    const TPoint p = pPanel->GetIconObjectByIndex(i)->Pos;
    if (p.x < r || p.y < r || p.x > pPanel->i32GetBackPlaneWidth() - r ||
        p.y > pPanel->i32GetBackPlaneHeight() - r) {
      std::abort();
    }
  }
  for (std::uint32_t i = 0; i < pPanel->u32GetLinkCount(); ++i) {
    const TDPLinkObject* pLink = pPanel->GetLinkObjectByIndex(i);
    const TDPIconObject* pSource = pPanel->GetIconObject(pLink->strSourceName);
    const TDPIconObject* pTarget = pPanel->GetIconObject(pLink->strTargetName);
    if (pSource == nullptr || pTarget == nullptr || pLink->pSourcePos != &pSource->Pos ||
        pLink->pTargetPos != &pTarget->Pos) {
      std::abort();
    }
  }
  pPanel->ReDrawPlane();
  return 0;
}
