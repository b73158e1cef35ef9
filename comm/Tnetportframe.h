// The frames of the Vod Odavovi: how a message goes on the wire and how the
// byte stream of a connection is cut back into messages. Kept apart from the
// socket so that any byte stream can drive the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/Tcompressor.h"
#include "platform/SysUtils.h"

// Frame: the byte 0x02, the payload length L as 4 bytes big-endian, then L
// bytes of payload, with 0 < L < MAX_FRAME_LENGTH. Payload (compressed as a
// whole when compression is on): the message type number as 4 upper-case
// hex digits, the 4-character packet key, the data text.
namespace NetFrame {

inline constexpr std::uint8_t FRAME_START = 0x02;
inline constexpr std::uint32_t HEADER_LENGTH = 5;
inline constexpr std::uint32_t MAX_FRAME_LENGTH = 1000000;  // lengths below it only
// Bound of an inflated payload: far above any message the system sends, low
// enough that a small hostile frame cannot make the receiver allocate
// without end.
inline constexpr std::uint32_t MAX_PAYLOAD_LENGTH = 16u * 1024u * 1024u;
inline constexpr std::uint32_t KEY_LENGTH = 4;

// One message as it travels: its type number, key and data text.
struct TMessage {
  std::uint16_t u16Type = 0;
  String strKey;
  String strData;
};

// Why a received payload gave no message.
enum class TDecodeResult { drOk, drInflateFailed, drTooShort, drBadType };

// The whole frame of a message; a type name that is not in the message type
// table goes as "0000", a key is cut or padded with '0' to 4 characters.
// Empty when compression fails or the payload would reach the maximum
// frame length (the peer would drop it).
String strEncodeFrame(const String& strTypeName, const String& strKey, const String& strData,
                      bool bCompressed, TCompressor& compressor);

// The message of one frame payload.
TDecodeResult drDecodePayload(const String& strPayload, bool bCompressed, TCompressor& compressor,
                              TMessage& message);

}  // namespace NetFrame

// Cuts frames out of a byte stream fed in pieces of any size. Bytes before a
// frame start are dropped. A length of 0 or of MAX_FRAME_LENGTH and more
// drops only the start byte, and the search for the next start goes on from
// the byte after it, so a frame that follows a bad header is still found. A
// frame's bytes are collected only as they arrive: a header that announces a
// large frame costs nothing until the bytes come.
// One thread at a time (the connection thread).
class TNetFrameReader {
 public:
  using TOnFrame = std::function<void(const String& strPayload)>;

  // Cuts every frame that the bytes complete and hands its payload to
  // onFrame, in stream order.
  void vFeed(const std::uint8_t* pu8Bytes, std::size_t szCount, const TOnFrame& onFrame);
  void vReset();

 private:
  enum class TStep { tsSearch, tsLength, tsPayload };

  TStep m_Step = TStep::tsSearch;
  std::uint8_t m_au8Length[4] = {};
  std::uint32_t m_u32LengthBytes = 0;
  std::uint32_t m_u32FrameLength = 0;
  String m_strFrame;
};
