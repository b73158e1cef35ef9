// A slave module fed what reaches it from outside: a module node from a tree
// text (workspace, slave file or a Vod Odavovi message) and the port value
// records of device answers. Any input must be taken or refused with an
// exception, without a crash, and leave the module whole: 20 ports, and the
// write data and safe-mode text of its device type at their fixed lengths.
#include <cstdint>
#include <cstdlib>

#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "fuzz/FuzzApplication.h"
#include "platform/Forms.h"
#include "platform/StringList.h"
#include "slaves/Tslaveframe.h"

namespace {

TSlaveFrame* pModule = nullptr;
TStringList* pIds = nullptr;

// The lengths of the write data and the safe-mode text by device type.
constexpr std::size_t kDataLengths[] = {0, 7, 7, 2, 18, 9};

template <typename F>
void vTry(F f) {
  try {
    f();
  } catch (const Exception&) {
    // Refused input: conversion errors and "Invalid HexString".
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  pModule = new TSlaveFrame(pApplication);
  pIds = new TStringList;
  pModule->vSetIdList(pIds);
  return 0;
}

// The input: the first byte picks the device type (byte % 6) and whether the
// module then writes its settings in both forms (byte / 6 odd: the writers
// cost as much as the rest together, so half the inputs skip them); the rest
// is split at its first NUL into a tree text and an answer record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  const String strRest(reinterpret_cast<const char*>(pu8Data) + 1, nSize - 1);
  const std::size_t szSplit = strRest.find('\0');
  const String strTree = strRest.substr(0, szSplit);
  const String strRecord = szSplit == String::npos ? String() : strRest.substr(szSplit + 1);

  pModule->vReleaseIds();
  pModule->vSetDeviceType(pu8Data[0] % 6);
  TXMLFile file;
  file.vSetAsText(strTree);
  for (std::uint32_t i = 0; i < file.u32GetNodeCount(); ++i) {
    vTry([&] { pModule->vReadSettings(file[i], 1); });
    vTry([&] { pModule->vReadNetworkSettings(file[i]); });
    vTry([&] { pModule->vReadOutputPortValues(file[i]); });
  }
  vTry([&] { pModule->vDecodePortData(strRecord); });
  vTry([&] { pModule->vDecodeOutputData(strRecord); });
  vTry([&] { pModule->vRestoreOutputs(); });
  pModule->vLatchOutputs();

  const std::uint8_t u8Type = pModule->u8GetDeviceType();
  if (u8Type > 5 || pModule->pGetPortList()->u32GetCount() != TSlaveFrame::PORT_COUNT ||
      pModule->strGetOutputBits().size() != kDataLengths[u8Type] ||
      pModule->strGetSafeModeText().size() != kDataLengths[u8Type]) {
    std::abort();
  }
  if ((pu8Data[0] / 6) % 2 == 1) {
    TXMLNode node("EXTENSION_0");
    pModule->vWriteSettings(&node, 1);
    pModule->vWriteNetworkSettings(&node);
  }
  return 0;
}
