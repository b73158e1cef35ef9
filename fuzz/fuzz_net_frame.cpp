// The Vod Odavovi frame reader and payload decoder on arbitrary byte streams,
// fed in pieces whose sizes the first input byte chooses, as after the
// handshake or (the byte's top bit) before it, with its tighter bounds,
// those of a stranger (and the next bit) narrower still.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "comm/Tnetportframe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t szSize) {
  if (szSize == 0) return 0;
  const std::size_t szPiece = pu8Data[0] % 17 + 1;
  const bool bStranger = (pu8Data[0] & 0x80) != 0;
  const std::uint8_t u8Mode = pu8Data[0];
  ++pu8Data;
  --szSize;
  const std::uint32_t u32LengthLimit = bStranger ? NetFrame::HANDSHAKE_FRAME_LENGTH : NetFrame::MAX_FRAME_LENGTH;
  const NetFrame::TPayloadLimit limitOf = !bStranger                ? NetFrame::u32PayloadLimit
                                          : (u8Mode & 0x40) != 0 ? NetFrame::u32StrangerPayloadLimit
                                                                     : NetFrame::u32HandshakePayloadLimit;
  TCompressor compressor;
  TNetFrameReader reader;
  String strPayload;
  for (std::size_t szAt = 0; szAt < szSize; szAt += szPiece) {
    const std::uint8_t* pu8Piece = pu8Data + szAt;
    std::size_t szLeft = std::min(szPiece, szSize - szAt);
    for (;;) {
      const auto cut = reader.tcCutFrame(pu8Piece, szLeft, strPayload, u32LengthLimit);
      if (cut == TNetFrameReader::TCut::tcNeedMore) break;
      if (cut == TNetFrameReader::TCut::tcTooLong) return 0;  // the connection would close
      if (strPayload.empty() || strPayload.size() >= u32LengthLimit) __builtin_trap();
      NetFrame::TMessage message;
      // Compressed as on the wire, and plain, so that the field checks are
      // reached without a valid zlib stream.
      if (NetFrame::drDecodePayload(strPayload, true, compressor, message, limitOf) == NetFrame::TDecodeResult::drOk &&
          message.strData.size() + NetFrame::PAYLOAD_HEAD_LENGTH > limitOf(message.u16Type)) {
        __builtin_trap();
      }
      if (NetFrame::drDecodePayload(strPayload, false, compressor, message, limitOf) == NetFrame::TDecodeResult::drOk &&
          message.strKey.size() != NetFrame::KEY_LENGTH) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
