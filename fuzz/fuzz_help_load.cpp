// Loads arbitrary tree texts as help files, sealed into a sound container so
// that the input reaches the help reader; the first byte picks whether the
// input is sealed or written as the raw file. Loading and asking for help
// must never crash or hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/Definitions.h"
#include "foundation/Thelpfilehandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  static const String strPath = [] {
    std::atexit([] { std::remove(("/tmp/fuzz_help_load." + std::to_string(getpid())).c_str()); });
    return "/tmp/fuzz_help_load." + std::to_string(getpid());
  }();
  const String strInput(reinterpret_cast<const char*>(pu8Data + 1), nSize - 1);
  if (pu8Data[0] & 1) {
    TProtector protector;
    protector.vSetKey(HELP_FILE_KEY);
    protector.vSetCompressData(true);
    protector.SaveToFile(strPath, strInput);
  } else {
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file.write(strInput.data(), static_cast<std::streamsize>(strInput.size()));
  }
  THelpFileHandler handler;
  handler.bLoadFromFile(strPath);
  for (std::uint32_t i = 0; i < handler.GetHelpItems().u32GetCount(); ++i) {
    handler.strGetHelpText(handler.GetHelpItems().pGetItem(i)->strName, (i & 1) != 0);
  }
  handler.strGetHelpText("UnitConversion", false);
  return 0;
}
