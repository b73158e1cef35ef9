// Loads arbitrary bytes as a map background would be loaded: as a JPEG from
// memory and as a bitmap file. A damaged or hostile picture may only raise
// EInvalidGraphic; anything else (a crash, another exception, a huge
// allocation past the picture cap) is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Graphics.h"
#include "platform/Jpeg.h"

namespace {

std::string strScratchFile() {
  return "/tmp/fuzz_picture_load_" + std::to_string(getpid()) + ".bmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  try {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(pu8Data, nSize);
  } catch (const EInvalidGraphic&) {
  }

  static const std::string strFile = strScratchFile();
  if (FILE* pFile = std::fopen(strFile.c_str(), "wb")) {
    std::fwrite(pu8Data, 1, nSize, pFile);
    std::fclose(pFile);
    try {
      TBitmap bitmap;
      bitmap.LoadFromFile(strFile);
    } catch (const EInvalidGraphic&) {
    }
  }
  return 0;
}
