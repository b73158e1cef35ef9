#include "comm/Tnetportframe.h"

#include <algorithm>
#include <utility>

#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"

namespace NetFrame {

String strEncodeFrame(const String& strTypeName, const String& strKey, const String& strData,
                      bool bCompressed, TCompressor& compressor) {
  String strKeyField = strKey.substr(0, KEY_LENGTH);
  strKeyField.resize(KEY_LENGTH, '0');
  String strPayload = NorvaBase::strIntToHexPadded(u16GetPacketTypeIdByName(strTypeName), 4) +
                      strKeyField + strData;
  if (bCompressed) {
    strPayload = compressor.strCompress(strPayload);
    if (strPayload.empty()) return String();
  }
  if (strPayload.size() >= MAX_FRAME_LENGTH) return String();
  const auto u32Length = static_cast<std::uint32_t>(strPayload.size());
  String strFrame;
  strFrame.reserve(HEADER_LENGTH + u32Length);
  strFrame.push_back(static_cast<char>(FRAME_START));
  for (int iShift = 24; iShift >= 0; iShift -= 8) {
    strFrame.push_back(static_cast<char>((u32Length >> iShift) & 0xFF));
  }
  strFrame += strPayload;
  return strFrame;
}

TDecodeResult drDecodePayload(const String& strPayload, bool bCompressed, TCompressor& compressor,
                              TMessage& message) {
  String strPlain;
  if (bCompressed) {
    if (compressor.i32DecompressString(strPayload, strPlain, MAX_PAYLOAD_LENGTH) != TCompressor::COMPRESSOR_OK) {
      return TDecodeResult::drInflateFailed;
    }
  } else {
    strPlain = strPayload;
  }
  if (strPlain.size() < 4 + KEY_LENGTH) return TDecodeResult::drTooShort;
  const String strType = strPlain.substr(0, 4);
  if (!NorvaBase::bIsHexString(strType)) return TDecodeResult::drBadType;
  message.u16Type = static_cast<std::uint16_t>(NorvaBase::StringHexToInt(strType));
  message.strKey = strPlain.substr(4, KEY_LENGTH);
  strPlain.erase(0, 4 + KEY_LENGTH);
  message.strData = std::move(strPlain);
  return TDecodeResult::drOk;
}

}  // namespace NetFrame

void TNetFrameReader::vReset() {
  m_Step = TStep::tsSearch;
  m_u32LengthBytes = 0;
  m_u32FrameLength = 0;
  m_strFrame.clear();
}

void TNetFrameReader::vFeed(const std::uint8_t* pu8Bytes, std::size_t szCount,
                            const TOnFrame& onFrame) {
  std::size_t i = 0;
  while (i < szCount) {
    switch (m_Step) {
      case TStep::tsSearch: {
        const std::uint8_t* pu8Start = std::find(pu8Bytes + i, pu8Bytes + szCount, NetFrame::FRAME_START);
        i = static_cast<std::size_t>(pu8Start - pu8Bytes);
        if (i == szCount) break;
        ++i;
        m_Step = TStep::tsLength;
        m_u32LengthBytes = 0;
        break;
      }
      case TStep::tsLength: {
        m_au8Length[m_u32LengthBytes++] = pu8Bytes[i++];
        if (m_u32LengthBytes < 4) break;
        const std::uint32_t u32Length = (std::uint32_t{m_au8Length[0]} << 24) |
                                        (std::uint32_t{m_au8Length[1]} << 16) |
                                        (std::uint32_t{m_au8Length[2]} << 8) | m_au8Length[3];
        if (u32Length == 0 || u32Length >= NetFrame::MAX_FRAME_LENGTH) {
          // Only the start byte is dropped: the next frame may begin inside
          // what was taken for a length, so those bytes are searched again.
          m_Step = TStep::tsSearch;
          const std::uint8_t au8Replay[4] = {m_au8Length[0], m_au8Length[1], m_au8Length[2],
                                             m_au8Length[3]};
          vFeed(au8Replay, sizeof au8Replay, onFrame);
          break;
        }
        m_u32FrameLength = u32Length;
        m_strFrame.clear();
        m_Step = TStep::tsPayload;
        break;
      }
      case TStep::tsPayload: {
        const std::size_t szTake =
            std::min<std::size_t>(szCount - i, m_u32FrameLength - m_strFrame.size());
        m_strFrame.append(reinterpret_cast<const char*>(pu8Bytes + i), szTake);
        i += szTake;
        if (m_strFrame.size() < m_u32FrameLength) break;
        m_Step = TStep::tsSearch;
        String strPayload;
        strPayload.swap(m_strFrame);
        onFrame(strPayload);
        break;
      }
    }
  }
}
