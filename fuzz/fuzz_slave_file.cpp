// Loads arbitrary slave settings files (.vxk) into a slave window through its
// load command, the file chosen in the dialog. The first byte picks whether
// the rest is a tree text sealed as the slave file's container (so that it
// reaches the tree and slave readers; uncompressed, which the file's flag
// allows, as deflating would cost more than the load) or the raw file. Nothing may crash; the
// other slave keeps its address, and the window holds one address of its own.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Protector.h"
#include "foundation/Tsidlist.h"
#include "fuzz/FuzzApplication.h"
#include "fuzz/FuzzScratch.h"
#include "platform/FileDialogRecorder.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"

namespace {

// Held by another slave window of the desk.
constexpr std::uint32_t OTHER_ADDRESS = 7;
constexpr std::uint32_t OWN_ADDRESS = 4;

TMDIChild* pSlave = nullptr;
TSIDList* pAddresses = nullptr;

int iHeld(std::uint32_t u32Address) {
  TSIDList copy = *pAddresses;
  int iCount = 0;
  for (; copy.bContainsSID(u32Address); ++iCount) copy.vRemoveSID(u32Address);
  return iCount;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  static TMessageBoxRecorder boxes;
  vInstallMessageBoxSeam(&boxes);
  static TFileDialogRecorder files;
  vInstallFileDialogSeam(&files);
  static TForm* pMainForm = new TForm(pApplication);
  pMainForm->SetFormStyle(fsMDIForm);
  static TStringList ids;
  pAddresses = new TSIDList;
  pAddresses->vAddSID(OTHER_ADDRESS);
  pSlave = new TMDIChild(pMainForm, 0, 0, 1);
  pSlave->vSetUsedAddressList(pAddresses);
  pSlave->vSetIdList(&ids);
  pSlave->vSetHostProgramId("AB12");
  pSlave->vGenerateIds();
  pSlave->vSetAddress(OWN_ADDRESS);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  String strFile(reinterpret_cast<const char*>(pu8Data + 1), nSize - 1);
  if (pu8Data[0] & 1) {
    TProtector sealer;
    sealer.vSetUseFileID(true);
    sealer.vSetCompressData(false);
    sealer.vSetFileID("Norva_Vexon_PC_Slave_File");
    sealer.vSetKey(TMDIChild::strGetSlaveFileKey());
    strFile = sealer.strSeal(strFile);
  }
  const std::string& strPath = strScratchPath("fuzz_slave_file");
  vWriteScratch(strPath, strFile);
  TMessageBoxRecorder::pGetInstalled()->vReset();
  TFileDialogRecorder::pGetInstalled()->vReset();
  TFileDialogRecorder::pGetInstalled()->vQueueFile(strPath);
  pSlave->LoadSettingsMenuItemClick(nullptr);
  const std::uint32_t u32Address = pSlave->u32GetAddress();
  if (iHeld(OTHER_ADDRESS) != 1 || u32Address == OTHER_ADDRESS || iHeld(u32Address) != 1) std::abort();
  // The next input starts from the same address.
  pSlave->vSetAddress(OWN_ADDRESS);
  return 0;
}
