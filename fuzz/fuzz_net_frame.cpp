// The Vod Odavovi frame reader and payload decoder on arbitrary byte streams,
// fed in pieces whose sizes the first input byte chooses.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "comm/Tnetportframe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t szSize) {
  if (szSize == 0) return 0;
  const std::size_t szPiece = pu8Data[0] % 17 + 1;
  ++pu8Data;
  --szSize;
  TCompressor compressor;
  TNetFrameReader reader;
  auto onFrame = [&](const String& strPayload) {
    if (strPayload.empty() || strPayload.size() >= NetFrame::MAX_FRAME_LENGTH) __builtin_trap();
    NetFrame::TMessage message;
    // Compressed as on the wire, and plain, so that the field checks are
    // reached without a valid zlib stream.
    NetFrame::drDecodePayload(strPayload, true, compressor, message);
    if (NetFrame::drDecodePayload(strPayload, false, compressor, message) == NetFrame::TDecodeResult::drOk &&
        message.strKey.size() != NetFrame::KEY_LENGTH) {
      __builtin_trap();
    }
  };
  for (std::size_t szAt = 0; szAt < szSize; szAt += szPiece) {
    reader.vFeed(pu8Data + szAt, std::min(szPiece, szSize - szAt), onFrame);
  }
  return 0;
}
