// Opens arbitrary files as protected containers. The first input byte picks
// the loader's flags and how the rest becomes a file:
//   bit 0 UseFileID, bit 1 PassiveFileID,
//   bit 2 the rest is a whole file whose last two bytes get the right CRC,
//   bit 3 the rest is a payload sealed into a well-formed container (so the
//         input reaches decompression and the identifier checks),
//   bit 4 with bit 3: mark the payload compressed.
// A load must never crash, hang or read past a buffer; it may only succeed
// or report ValidKeyFile false.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/Crc16ccitt.h"
#include "foundation/Protector.h"

namespace {

const String kKey = "fuzz-key\xE5";

// Overwrites the last two bytes with the container CRC of those before them.
void vSetTrailerCrc(String& strFile) {
  const std::uint16_t u16Crc = u16CountCRC16(reinterpret_cast<const std::uint8_t*>(strFile.data()),
                                             strFile.size() - 2, 0x1234, 0x1021, true, true, 0xEEEE);
  strFile[strFile.size() - 2] = static_cast<char>(u16Crc >> 8);
  strFile[strFile.size() - 1] = static_cast<char>(u16Crc);
}

String strSeal(const String& strPayload, bool bCompressed, std::uint32_t u32FileIdLength) {
  String strFile;
  const auto vPut = [&](std::uint32_t u32Value) {
    for (int i = 0; i < 4; ++i) strFile += static_cast<char>(u32Value >> (8 * i));
  };
  vPut(705);
  vPut(256);
  vPut(static_cast<std::uint32_t>(strPayload.size()));
  vPut(bCompressed ? 1 : 0);
  vPut(u32FileIdLength);
  strFile.append(28, '\0');
  for (std::size_t i = 0; i < strPayload.size(); ++i) {
    strFile += '\x5A';
    strFile += static_cast<char>(strPayload[i] ^ kKey[i % kKey.size()] ^ '\x5A');
  }
  strFile.append(2, '\0');
  vSetTrailerCrc(strFile);
  return strFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  const std::uint8_t u8Mode = pu8Data[0];
  String strRest(reinterpret_cast<const char*>(pu8Data + 1), nSize - 1);

  String strFile;
  if (u8Mode & 0x08) {
    // The identifier length comes from the payload's first byte.
    const std::uint32_t u32IdLength = strRest.empty() ? 0 : static_cast<std::uint8_t>(strRest[0]);
    strFile = strSeal(strRest, (u8Mode & 0x10) != 0, u32IdLength);
  } else {
    strFile = strRest;
    if ((u8Mode & 0x04) && strFile.size() >= 2) vSetTrailerCrc(strFile);
  }

  static const String strPath = [] {
    std::atexit([] { std::remove(("/tmp/fuzz_protector_open." + std::to_string(getpid())).c_str()); });
    return "/tmp/fuzz_protector_open." + std::to_string(getpid());
  }();
  {
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file.write(strFile.data(), static_cast<std::streamsize>(strFile.size()));
  }
  TProtector protector;
  protector.vSetKey(kKey);
  protector.vSetFileID("Fuzz File");
  protector.vSetUseFileID((u8Mode & 0x01) != 0);
  protector.vSetPassiveFileID((u8Mode & 0x02) != 0);
  protector.LoadFromFile(strPath);
  if (protector.bGetValidKeyFile() && protector.strGetData().size() > TProtector::MAX_PAYLOAD_SIZE) {
    std::abort();
  }
  return 0;
}
