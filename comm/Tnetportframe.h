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
inline constexpr std::uint32_t KEY_LENGTH = 4;
// The type number and the key that start every payload.
inline constexpr std::uint32_t PAYLOAD_HEAD_LENGTH = 4 + KEY_LENGTH;

// Until a connection's handshake has completed its peer may send only what
// the handshake needs: acknowledges and the authentication messages, a few
// dozen bytes. A longer frame is not even collected (the connection closes),
// and no payload inflates past the handshake's bound.
inline constexpr std::uint32_t HANDSHAKE_FRAME_LENGTH = 4 * 1024;
inline constexpr std::uint32_t HANDSHAKE_PAYLOAD_LENGTH = 1024;

// Bounds of an inflated payload (head included) by message type, each well
// above the largest that this system writes, so that a peer cannot make the
// receiver allocate more than what the type carries: the largest slave node
// is about 60 KB (four modules of the most ports), a slave list holds at
// most 126 of them; a server's information lists its connections (about
// 400 bytes each), a server list their addresses; everything else carries a
// key, a slave ID, a password or nothing.
inline constexpr std::uint32_t SMALL_PAYLOAD_LENGTH = 1024;
inline constexpr std::uint32_t SLAVE_NODE_PAYLOAD_LENGTH = 128 * 1024;
inline constexpr std::uint32_t SLAVE_LIST_PAYLOAD_LENGTH = 10 * 1024 * 1024;
inline constexpr std::uint32_t SERVER_INFO_PAYLOAD_LENGTH = 256 * 1024;
inline constexpr std::uint32_t SERVER_LIST_PAYLOAD_LENGTH = 64 * 1024;
// The bound for a message type once the handshake has completed.
std::uint32_t u32PayloadLimit(std::uint16_t u16Type);
// The bound for any message before it has.
std::uint32_t u32HandshakePayloadLimit(std::uint16_t u16Type);
// What a stranger (an accepted connection's peer, before its handshake has
// completed) may send: its password, once, and the acknowledges of the
// program's request and of a denial, STRANGERS_ACKNOWLEDGES at most.
// Anything else is no part of the handshake.
enum class TStrangersFrame { sfPassword, sfAcknowledge, sfOther };
TStrangersFrame sfStrangersFrame(std::uint16_t u16Type);
inline constexpr std::uint32_t STRANGERS_ACKNOWLEDGES = 2;
// The bound for what a stranger sends: the handshake's for its password and
// its acknowledges, 0 (the type is not taken at all) for any other.
std::uint32_t u32StrangerPayloadLimit(std::uint16_t u16Type);
using TPayloadLimit = std::uint32_t (*)(std::uint16_t u16Type);

// One message as it travels: its type number, key and data text.
struct TMessage {
  std::uint16_t u16Type = 0;
  String strKey;
  String strData;
};

// Why a received payload gave no message.
enum class TDecodeResult { drOk, drInflateFailed, drTooShort, drBadType, drTooLarge, drTypeRefused };

// The whole frame of a message; a type name that is not in the message type
// table goes as "0000", a key is cut or padded with '0' to 4 characters.
// Empty when compression fails or the payload would reach the maximum
// frame length (the peer would drop it).
String strEncodeFrame(const String& strTypeName, const String& strKey, const String& strData,
                      bool bCompressed, TCompressor& compressor);

// The message of one frame payload, inflated once, as one stream: the type
// is read from the head as soon as it is inflated, and the rest only up to
// the type's limit; one that would pass it gives drTooLarge, a type whose
// limit is 0 drTypeRefused, with nothing inflated past the head.
TDecodeResult drDecodePayload(const String& strPayload, bool bCompressed, TCompressor& compressor,
                              TMessage& message, TPayloadLimit limitOf = u32PayloadLimit);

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
  enum class TCut { tcNeedMore, tcFrame, tcTooLong };

  // Cuts every frame that the bytes complete and hands its payload to
  // onFrame, in stream order.
  void vFeed(const std::uint8_t* pu8Bytes, std::size_t szCount, const TOnFrame& onFrame);
  // Takes bytes from the front of the range until one frame is complete
  // (tcFrame, its payload in strPayload) or all are taken (tcNeedMore); the
  // range then starts at the first byte not taken. A header that announces
  // a frame of u32LengthLimit bytes or more (below MAX_FRAME_LENGTH) gives
  // tcTooLong at once, before its bytes are collected.
  TCut tcCutFrame(const std::uint8_t*& pu8Bytes, std::size_t& szCount, String& strPayload,
                  std::uint32_t u32LengthLimit = NetFrame::MAX_FRAME_LENGTH);
  void vReset();

 private:
  enum class TStep { tsSearch, tsLength, tsPayload };

  TStep m_Step = TStep::tsSearch;
  std::uint8_t m_au8Length[4] = {};
  std::uint32_t m_u32LengthBytes = 0;
  std::uint32_t m_u32FrameLength = 0;
  String m_strFrame;
};
