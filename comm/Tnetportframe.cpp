/*
 * Turns a message into the bytes of one frame and back: a start byte, a four-byte length with the
 * high byte first, then a payload of type, key and data, compressed or plain. Coming in,
 * tcCutFrame gathers a payload over as many reads as it takes, and drDecodePayload then inflates
 * it and splits it into a message. A limit function, asked by type, bounds how far a payload may
 * inflate. The reader keeps its step and partial bytes between calls, so one reader serves one
 * stream, fed in order of arrival.
 */
#include "comm/Tnetportframe.h"

#include <algorithm>
#include <utility>

#include "comm/Netmessagetypes.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"

namespace NetFrame {

String strEncodeFrame(const String& strTypeName, const String& strKey, const String& strData,
                      bool bCompressed, TCompressor& compressor) {
  // The decoder cuts the key out by position, so it must fill its width exactly: "7F" is padded on
  // the right with '0' characters, and a longer key loses its tail, so keys that differ only there
  // look alike to the peer.
  String strKeyField = strKey.substr(0, KEY_LENGTH);
  strKeyField.resize(KEY_LENGTH, '0');
  const String strHead = NorvaBase::strIntToHexPadded(u16GetPacketTypeIdByName(strTypeName), 4) + strKeyField;
  // Compressed, the data is not copied behind its head first: a large reply
  // would be held twice.
  String strPayload = bCompressed ? compressor.strCompress(strHead, strData) : strHead + strData;
  if (strPayload.empty()) return String();
  // The same bound as in tcCutFrame, which takes a length this large for a bad one. An empty
  // result means that no frame was made.
  if (strPayload.size() >= MAX_FRAME_LENGTH) return String();
  const auto u32Length = static_cast<std::uint32_t>(strPayload.size());
  String strFrame;
  strFrame.reserve(HEADER_LENGTH + u32Length);
  strFrame.push_back(static_cast<char>(FRAME_START));
  // High byte first, whatever the machine's own order: a length of 300 (0x12C) goes out as 00 00
  // 01 2C.
  for (int iShift = 24; iShift >= 0; iShift -= 8) {
    strFrame.push_back(static_cast<char>((u32Length >> iShift) & 0xFF));
  }
  strFrame += strPayload;
  return strFrame;
}

std::uint32_t u32PayloadLimit(std::uint16_t u16Type) {
  switch (u16Type) {
    case MT_SERVER_SLAVE_LIST:
      return SLAVE_LIST_PAYLOAD_LENGTH;
    case MT_SERVER_SLAVE_UPDATE:
    case MT_SERVER_SLAVE_CREATE:
    case MT_SLAVE_REMOTE_SET:
      return SLAVE_NODE_PAYLOAD_LENGTH;
    case MT_SERVER_SERVER_INFO:
      return SERVER_INFO_PAYLOAD_LENGTH;
    case MT_SERVER_LIST:
      return SERVER_LIST_PAYLOAD_LENGTH;
    // A type not listed gets the small bound, so one with larger bodies needs its own case, or its
    // messages end as drTooLarge.
    default:
      return SMALL_PAYLOAD_LENGTH;
  }
}

std::uint32_t u32HandshakePayloadLimit(std::uint16_t) { return HANDSHAKE_PAYLOAD_LENGTH; }

TStrangersFrame sfStrangersFrame(std::uint16_t u16Type) {
  switch (u16Type) {
    case MT_AUTH_RESPONSE:
      return TStrangersFrame::sfPassword;
    case MT_SERVER_ACK:
    case MT_SERVER_NACK:
      return TStrangersFrame::sfAcknowledge;
    default:
      return TStrangersFrame::sfOther;
  }
}

std::uint32_t u32StrangerPayloadLimit(std::uint16_t u16Type) {
  // A limit of 0 makes drDecodePayload answer drTypeRefused, which keeps an unwanted type apart
  // from a payload that is too large.
  return sfStrangersFrame(u16Type) == TStrangersFrame::sfOther ? 0 : HANDSHAKE_PAYLOAD_LENGTH;
}

namespace {

// The type of a head whose first 4 characters are hex digits.
bool bReadType(std::string_view strHead, std::uint16_t& u16Type) {
  const String strType(strHead.substr(0, 4));
  // On failure u16Type keeps its earlier value; "00FF" gives 255.
  if (!NorvaBase::bIsHexString(strType)) return false;
  u16Type = static_cast<std::uint16_t>(NorvaBase::StringHexToInt(strType));
  return true;
}

}  // namespace

TDecodeResult drDecodePayload(const String& strPayload, bool bCompressed, TCompressor& compressor,
                              TMessage& message, TPayloadLimit limitOf) {
  String strPlain;
  if (bCompressed) {
    bool bBadType = false;
    const std::int32_t i32Result = compressor.i32DecompressByHead(
        strPayload, PAYLOAD_HEAD_LENGTH,
        [&](std::string_view strHead) -> std::uint32_t {
          bBadType = !bReadType(strHead, message.u16Type);
          return bBadType ? 0 : limitOf(message.u16Type);
        },
        strPlain);
    // Comes before the result is looked at: the limit of 0 given for a bad type could otherwise
    // pass for a refused type, judged by a type that was never read.
    if (bBadType) return TDecodeResult::drBadType;
    if (i32Result == TCompressor::COMPRESSOR_OUTPUT_LIMIT) {
      return limitOf(message.u16Type) == 0 ? TDecodeResult::drTypeRefused : TDecodeResult::drTooLarge;
    }
    if (i32Result != TCompressor::COMPRESSOR_OK) return TDecodeResult::drInflateFailed;
  } else {
    strPlain = strPayload;
  }
  // Read (again) here for a plain payload, and for a stream that ended at
  // its head or within it.
  if (strPlain.size() < PAYLOAD_HEAD_LENGTH) return TDecodeResult::drTooShort;
  if (!bReadType(strPlain, message.u16Type)) return TDecodeResult::drBadType;
  const std::uint32_t u32Limit = limitOf(message.u16Type);
  if (u32Limit == 0) return TDecodeResult::drTypeRefused;
  // The limit counts the head as well as the data, and a payload of exactly that size still
  // passes.
  if (strPlain.size() > u32Limit) return TDecodeResult::drTooLarge;
  message.strKey = strPlain.substr(4, KEY_LENGTH);
  strPlain.erase(0, PAYLOAD_HEAD_LENGTH);
  message.strData = std::move(strPlain);
  return TDecodeResult::drOk;
}

}  // namespace NetFrame

// Drops a half-collected frame, so that its missing bytes are not taken from the next stream.
void TNetFrameReader::vReset() {
  m_Step = TStep::tsSearch;
  m_u32LengthBytes = 0;
  m_u32FrameLength = 0;
  m_strFrame.clear();
}

void TNetFrameReader::vFeed(const std::uint8_t* pu8Bytes, std::size_t szCount,
                            const TOnFrame& onFrame) {
  String strPayload;
  while (tcCutFrame(pu8Bytes, szCount, strPayload) == TCut::tcFrame) onFrame(strPayload);
}

TNetFrameReader::TCut TNetFrameReader::tcCutFrame(const std::uint8_t*& pu8Bytes, std::size_t& szCount,
                                                  String& strPayload, std::uint32_t u32LengthLimit) {
  const std::uint8_t* const pu8End = pu8Bytes + szCount;
  // Both arguments are references: on return they describe the bytes not yet used, so the caller
  // can call again with them for the next frame.
  auto taken = [&](TCut cut) {
    szCount = static_cast<std::size_t>(pu8End - pu8Bytes);
    return cut;
  };
  while (pu8Bytes < pu8End) {
    switch (m_Step) {
      case TStep::tsSearch: {
        pu8Bytes = std::find(pu8Bytes, pu8End, NetFrame::FRAME_START);
        if (pu8Bytes == pu8End) break;
        ++pu8Bytes;
        m_Step = TStep::tsLength;
        m_u32LengthBytes = 0;
        break;
      }
      case TStep::tsLength: {
        m_au8Length[m_u32LengthBytes++] = *pu8Bytes++;
        if (m_u32LengthBytes < 4) break;
        const std::uint32_t u32Length = (std::uint32_t{m_au8Length[0]} << 24) |
                                        (std::uint32_t{m_au8Length[1]} << 16) |
                                        (std::uint32_t{m_au8Length[2]} << 8) | m_au8Length[3];
        if (u32Length == 0 || u32Length >= NetFrame::MAX_FRAME_LENGTH) {
          // Only the start byte is dropped: the next frame may begin inside
          // what was taken for a length, so those bytes are searched again.
          // Four bytes cannot complete a frame.
          m_Step = TStep::tsSearch;
          // Copied because the nested call writes m_au8Length itself. It may leave the reader
          // inside a new length: if the third of the four is a start byte, the fourth already
          // counts as the first length byte.
          const std::uint8_t au8Replay[4] = {m_au8Length[0], m_au8Length[1], m_au8Length[2],
                                             m_au8Length[3]};
          const std::uint8_t* pu8Replay = au8Replay;
          std::size_t szReplay = sizeof au8Replay;
          tcCutFrame(pu8Replay, szReplay, strPayload);
          break;
        }
        // Set before the return, so after tcTooLong the reader is searching and does not skip the
        // payload: a caller that went on would have starts looked for inside it.
        m_Step = TStep::tsSearch;
        if (u32Length >= u32LengthLimit) return taken(TCut::tcTooLong);
        m_u32FrameLength = u32Length;
        m_strFrame.clear();
        m_Step = TStep::tsPayload;
        break;
      }
      case TStep::tsPayload: {
        const std::size_t szTake = std::min<std::size_t>(static_cast<std::size_t>(pu8End - pu8Bytes),
                                                         m_u32FrameLength - m_strFrame.size());
        m_strFrame.append(reinterpret_cast<const char*>(pu8Bytes), szTake);
        pu8Bytes += szTake;
        // Too few bytes means that the input is used up, so the loop ends and the next call goes
        // on filling the same frame.
        if (m_strFrame.size() < m_u32FrameLength) break;
        m_Step = TStep::tsSearch;
        strPayload.clear();
        strPayload.swap(m_strFrame);
        return taken(TCut::tcFrame);
      }
    }
  }
  return taken(TCut::tcNeedMore);
}
