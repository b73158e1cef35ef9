// Loads arbitrary workspaces into the main window, as the File menu and the
// auto-boot do: PROGRAM, NET_PORT, COM_PORT, SLAVE_LIST, ROUTE_LIST_EDITOR,
// MAP_VIEW, PRO_NETWORK, ACTION_EDITOR and ACTION_LOG. The first byte picks
// the way (bit 0: auto-boot, which also opens the stored COM connections)
// and whether the rest is a tree text sealed as a workspace container (bit
// 1, so that it reaches the readers; uncompressed, which the file's flag
// allows) or the raw file. Nothing may crash or escape, and at most the
// slave limit of windows is ever open.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/Protector.h"
#include "fuzz/FuzzApplication.h"
#include "fuzz/FuzzScratch.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"
#include "shell/Main.h"

namespace {

TMainForm* pForm = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  static TMessageBoxRecorder boxes;
  vInstallMessageBoxSeam(&boxes);
  // No devices/COM<n> links in its program directory: stored connections
  // fail to open.
  pForm = pShowFuzzMainForm(pApplication, "fuzz-workspace-load");
  return 0;
}

// A slave window takes a good part of a second to build under the
// sanitizers: inputs naming more slaves than this are passed over (the
// window limit of a load has a test of its own).
constexpr std::size_t MAX_SLAVE_NODES = 3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(pu8Data), nSize);
  std::size_t nSlaves = 0;
  for (std::size_t at = text.find("<SLAVE>"); at != text.npos; at = text.find("<SLAVE>", at + 1)) {
    if (++nSlaves > MAX_SLAVE_NODES) return 0;
  }
  TMessageBoxRecorder::pGetInstalled()->vReset();
  const std::string& strPath = strScratchPath("fuzz_workspace_load");
  String strFile(reinterpret_cast<const char*>(pu8Data + 1), nSize - 1);
  if (pu8Data[0] & 2) {
    TProtector sealer;
    sealer.vSetUseFileID(pForm->WPLoader->bGetUseFileID());
    sealer.vSetFileID(pForm->WPLoader->strGetFileID());
    sealer.vSetKey(pForm->WPLoader->strGetKey());
    sealer.vSetCompressData(false);
    strFile = sealer.strSeal(strFile);
  }
  vWriteScratch(strPath, strFile);
  const std::uint8_t u8AutoBoot = pu8Data[0] & 1;
  if (u8AutoBoot != 0) pForm->WPLoader->LoadFromFile(strPath);
  pForm->vLoadWorkspace(strPath, u8AutoBoot);
  if (pForm->MDIChildCount() > TMainForm::MAX_SLAVES) std::abort();
  // The next input starts from an empty desk.
  pForm->vCloseAllSlaves();
  Application->ProcessMessages();
  return 0;
}
