// Loads arbitrary tree texts as help files, sealed into a sound container so
// that the input reaches the help reader; the first byte picks whether the
// input is sealed or written as the raw file. Sealed without compression
// (the file's flag tells the load), since deflating costs more than the load
// under test; the raw form brings compressed files. Loading and asking for
// help must never crash or hang.
#include <cstdint>
#include <string>

#include "foundation/Definitions.h"
#include "foundation/Thelpfilehandler.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  const std::string& strPath = strScratchPath("fuzz_help_load");
  String strFile(reinterpret_cast<const char*>(pu8Data + 1), nSize - 1);
  if (pu8Data[0] & 1) {
    TProtector protector;
    protector.vSetKey(HELP_FILE_KEY);
    protector.vSetCompressData(false);
    strFile = protector.strSeal(strFile);
  }
  vWriteScratch(strPath, strFile);
  THelpFileHandler handler;
  handler.bLoadFromFile(strPath);
  for (std::uint32_t i = 0; i < handler.GetHelpItems().u32GetCount(); ++i) {
    handler.strGetHelpText(handler.GetHelpItems().pGetItem(i)->strName, (i & 1) != 0);
  }
  handler.strGetHelpText("UnitConversion", false);
  return 0;
}
