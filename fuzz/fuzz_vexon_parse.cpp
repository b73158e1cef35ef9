// Parses arbitrary bytes as a received device packet: any input must leave a
// record whose type is a row of the command table and whose every field stays
// within its bound, never a crash or a read past the text.
#include <cstdint>
#include <cstdlib>

#include "comm/Vexonprotocoldatapacket.h"

namespace {

void vCheckParse(const String& strText) {
  using TPacket = TVexonProtocolDataPacket;
  TPacket packet;
  packet.vParsePacketText(strText);

  if (packet.u8GetPacketType() >= VEXON_PACKET_TYPE_COUNT) std::abort();
  if (packet.strGetRawText() != strText.substr(0, TPacket::RAW_TEXT_MAX)) std::abort();
  if (strText.size() > TPacket::RAW_TEXT_MAX && packet.u8GetPacketType() != vptNONE) std::abort();
  for (std::uint32_t u32Port = 0; u32Port < TPacket::PORT_COUNT; ++u32Port) {
    if (packet.strGetPortValueText(u32Port).size() > TPacket::PORT_VALUE_LENGTH) std::abort();
  }
  if (packet.strGetRecordText().size() > TPacket::RECORD_TEXT_MAX) std::abort();
  if (packet.strGetRecordTail().size() > 2) std::abort();
  if (packet.strGetSlrText().size() > TPacket::RECORD_TEXT_MAX) std::abort();
  if (packet.strGetChcRecordText().size() > 3) std::abort();
  if (packet.strGetVersion().size() > TPacket::VERSION_LENGTH) std::abort();
  if (packet.strGetDataArea().size() > TPacket::DATA_AREA_LENGTH) std::abort();
  if (packet.strGetCrcText().size() > 4) std::abort();

  // Whatever was read builds again without fault.
  packet.strBuildPacketText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  const String strText(reinterpret_cast<const char*>(pu8Data), nSize);
  vCheckParse(strText);
  // With its CRC appended the text passes the checksum gate, so the command
  // rules behind it are reached too.
  vCheckParse(strText + TVexonProtocolDataPacket::strGetPacketCRC(strText));
  return 0;
}
