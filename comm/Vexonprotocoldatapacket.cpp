/*
 * Turns the fields of one device packet into its text and reads a received text back into the same
 * fields. Building puts the addresses first, then port type characters where the type has them,
 * the length field, the command letters, the payload and a CRC over all of it. Parsing clears the
 * record, strips the framing, checks the CRC and then matches the command by its position. The
 * port codes are the state both directions share: they fix how long each value text is, so they
 * have to be set before values are cut or joined. A rejected text may leave addresses or other
 * fields filled, so readers must test the packet type first.
 */
#include "comm/Vexonprotocoldatapacket.h"

#include "foundation/Crc16ccitt.h"
#include "foundation/NorvaBase.h"

namespace {

// Every cut of a received text goes through here: out-of-range starts give
// the empty text, over-long counts stop at the end.
String strPart(const String& strText, std::size_t szStart, std::size_t szCount = String::npos) {
  // substr throws when the start lies beyond the end, so short packets are answered here before
  // that can happen.
  if (szStart >= strText.size()) return String();
  return strText.substr(szStart, szCount);
}

String strLast(const String& strText, std::size_t szCount) {
  return szCount >= strText.size() ? strText : strText.substr(strText.size() - szCount);
}

// A hex text of at most 8 digits as its value; anything else gives 0.
std::uint32_t u32HexOrZero(const String& strHex) {
  if (strHex.size() > 8 || !NorvaBase::bIsHexString(strHex)) return 0;
  return static_cast<std::uint32_t>(NorvaBase::StringHexToInt(strHex));
}

String strHex(std::uint32_t u32Value, std::uint16_t u16Digits) {
  return NorvaBase::strIntToHexPadded(static_cast<std::int32_t>(u32Value), u16Digits);
}

// The types whose text carries the three port type characters.
bool bHasPortTypeChars(std::uint8_t u8Type) {
  // These three characters push the command letters back: they start at index 5 instead of index
  // 2, which is the difference bParseCommand uses to tell the layouts apart.
  switch (u8Type) {
    case vptSET:
    case vptSLC:
    case vptSLR:
    case vptCHC:
    case vptCFS:
    case vptSCD:
    case vptICD:
      return true;
    default:
      return false;
  }
}

// The types whose text is the two addresses and nothing more.
bool bIsAddressOnly(std::uint8_t u8Type) {
  // The builder returns before adding a length field, a command or a CRC for these types.
  switch (u8Type) {
    case vptVRS:
    case vptP2P_SET:
    case vptP2P_ACK:
    case vptP2P_NACK:
    case vptSAM:
    case vptSDV:
      return true;
    default:
      return false;
  }
}

}  // namespace

TVexonProtocolDataPacket::TVexonProtocolDataPacket() { vClearData(); }

void TVexonProtocolDataPacket::vClearData() {
  m_u8PacketType = vptNONE;
  m_u32SlaveAddress = 0;
  m_u32MasterAddress = 0;
  m_u32Length = 0;
  m_au8PortTypes.fill(0);
  for (String& strValue : m_astrPortValues) strValue.clear();
  m_strCrcText.clear();
  m_strDataArea.clear();
  m_strVersion.clear();
  m_strChcSubBand.clear();
  m_strChcChannel.clear();
  m_strSlcText.clear();
  m_strSlcTail.clear();
  m_strSlrLength.clear();
  m_strSlrText.clear();
  ModeValue = TModeValue{1, 0};
  // A reused record must not carry the values of an earlier packet.
  u32IcdFirst = 0;
  u32IcdSecond = 0;
  u32ImcValue = 0;
  vSetPortTypesFromText("FFF");
  m_bCrcOk = false;
}

void TVexonProtocolDataPacket::vSetPacketType(std::uint8_t u8PacketType) {
  // The type is used as an index into VEXON_PACKET_TYPES by the builder, so an out-of-range value
  // must not be stored.
  if (u8PacketType < VEXON_PACKET_TYPE_COUNT) m_u8PacketType = u8PacketType;
}

void TVexonProtocolDataPacket::vSetSlaveAddressFromHex(const String& strHex) {
  m_u32SlaveAddress = u32HexOrZero(strHex);
}

void TVexonProtocolDataPacket::vSetMasterAddressFromHex(const String& strHex) {
  m_u32MasterAddress = u32HexOrZero(strHex);
}

String TVexonProtocolDataPacket::strGetSlaveAddressHex() const { return strHex(m_u32SlaveAddress, 2); }

String TVexonProtocolDataPacket::strGetMasterAddressHex() const {
  return strHex(m_u32MasterAddress, 2);
}

std::uint8_t TVexonProtocolDataPacket::u8GetPortType(std::uint32_t u32Port) const {
  return u32Port < PORT_COUNT ? m_au8PortTypes[u32Port] : 0;
}

void TVexonProtocolDataPacket::vSetPortType(std::uint32_t u32Port, std::uint8_t u8Code) {
  // Apart from the reset to 0, this is the one place that writes a port code. Its check keeps the
  // unchecked lookups in MODULE_DATA_LENGTHS and PORT_TYPE_CHARS within their six entries.
  if (u32Port < PORT_COUNT && u8Code < PORT_CODE_COUNT) m_au8PortTypes[u32Port] = u8Code;
}

void TVexonProtocolDataPacket::vSetPortTypeFromChar(std::uint32_t u32Port, char cType) {
  // Codes 1, 4 and 5 have no character here; the parser gives them to port 0 directly, according
  // to the command.
  switch (cType) {
    case '0':
    case 'F':
      vSetPortType(u32Port, 0);
      break;
    case '1':
      vSetPortType(u32Port, 2);
      break;
    case '2':
      vSetPortType(u32Port, 3);
      break;
    default:
      break;
  }
}

void TVexonProtocolDataPacket::vSetPortTypesFromText(const String& strTypes) {
  // For example "12F" sets port 1 to code 2, port 2 to code 3 and port 3 to code 0, and leaves
  // port 0 alone. A text shorter than three characters leaves the remaining ports unchanged.
  const std::uint32_t u32FirstPort = strTypes.size() == PORT_COUNT ? 0 : 1;
  for (std::uint32_t u32Port = u32FirstPort; u32Port < PORT_COUNT; ++u32Port) {
    const std::size_t szIndex = u32Port - u32FirstPort;
    if (szIndex >= strTypes.size()) break;
    vSetPortTypeFromChar(u32Port, strTypes[szIndex]);
  }
}

String TVexonProtocolDataPacket::strGetPortTypeChars() const {
  String strChars;
  // Port 0 is left out because its type is not sent; the receiver derives it from the command.
  for (std::uint32_t u32Port = 1; u32Port < PORT_COUNT; ++u32Port) {
    strChars += PORT_TYPE_CHARS[m_au8PortTypes[u32Port]];
  }
  return strChars;
}

bool TVexonProtocolDataPacket::bHasPortValue(std::uint32_t u32Port) const {
  return u8GetPortType(u32Port) != 0;
}

void TVexonProtocolDataPacket::vSetPortValueText(std::uint32_t u32Port, const String& strValue) {
  if (u32Port < PORT_COUNT) m_astrPortValues[u32Port] = strValue.substr(0, PORT_VALUE_LENGTH);
}

String TVexonProtocolDataPacket::strGetPortValueText(std::uint32_t u32Port) const {
  if (u32Port >= PORT_COUNT) return String();
  // The cut happens on reading, so a code set after the text still decides how much of it is sent.
  // A text shorter than the code's length is returned unpadded.
  return m_astrPortValues[u32Port].substr(0, MODULE_DATA_LENGTHS[m_au8PortTypes[u32Port]]);
}

String TVexonProtocolDataPacket::strGetPortValuesText() const {
  String strValues;
  for (std::uint32_t u32Port = 0; u32Port < PORT_COUNT; ++u32Port) {
    strValues += strGetPortValueText(u32Port);
  }
  return strValues;
}

std::uint32_t TVexonProtocolDataPacket::u32GetPortValuesLength() const {
  std::uint32_t u32Length = 0;
  // This sums the lengths the codes call for, not the characters stored. Values have to be filled
  // to their full length for the length field to agree with the payload.
  for (std::uint8_t u8Code : m_au8PortTypes) u32Length += MODULE_DATA_LENGTHS[u8Code];
  return u32Length;
}

void TVexonProtocolDataPacket::vParsePortValues(String strValues) {
  for (std::uint32_t u32Port = 0; u32Port < PORT_COUNT && !strValues.empty(); ++u32Port) {
    const std::size_t szLength = MODULE_DATA_LENGTHS[m_au8PortTypes[u32Port]];
    // A port without a value takes nothing from the text, so the next port with a code starts at
    // the same character.
    if (szLength == 0) continue;
    vSetPortValueText(u32Port, strValues.substr(0, szLength));
    // erase stops at the end of the text, so a short last value empties it and ends the loop.
    // Characters left after port 3 are dropped.
    strValues.erase(0, szLength);
  }
}

void TVexonProtocolDataPacket::vSetRecordText(const String& strText) {
  m_strSlcText = strText.substr(0, RECORD_TEXT_MAX);
}

void TVexonProtocolDataPacket::vSetRecordTail(const String& strTail) {
  m_strSlcTail = strTail.substr(0, 2);
}

void TVexonProtocolDataPacket::vSetSlrRecord(const String& strLengthChars, const String& strText) {
  m_strSlrLength = strLengthChars.substr(0, 2);
  m_strSlrText = strText.substr(0, RECORD_TEXT_MAX);
}

void TVexonProtocolDataPacket::vSetChcRecord(const String& strSubBand, const String& strChannel) {
  m_strChcSubBand = strSubBand.substr(0, 1);
  m_strChcChannel = strChannel.substr(0, 2);
}

std::uint32_t TVexonProtocolDataPacket::u32ComputeLength() const {
  // The 3 in these sums is the command letters. CHC adds one sub band and two channel characters
  // to make 6, and CFS adds the five mode characters to make 8 before its port values.
  switch (m_u8PacketType) {
    case vptPNG:
    case vptGET:
    case vptCFG:
    case vptVER:
    case vptGCD:
    case vptGMD:
    case vptRST:
      return 3;
    case vptOLD_SET:
      return 10;
    case vptSET:
    case vptSCD:
      return 3 + u32GetPortValuesLength();
    case vptSLC:
      // The two length digits before the text and the tail after it are not counted: a text of 10
      // characters gives 13, sent as "0D".
      return 3 + static_cast<std::uint32_t>(m_strSlcText.size());
    case vptCHC:
      return 6;
    case vptCFS:
      return 8 + u32GetPortValuesLength();
    case vptICD:
      return 16;
    case vptSMD:
      return 12;
    default:  // SLR and IMC write "00"; the other types have no length field.
      return 0;
  }
}

String TVexonProtocolDataPacket::strGetLengthHex() {
  // Kept for u32GetLength, which is why this method is not const. Parsing resets it to 0 and does
  // not store the received length field.
  m_u32Length = u32ComputeLength();
  return strHex(m_u32Length, 2);
}

String TVexonProtocolDataPacket::strGetPacketCRC(const String& strText) {
  return strCountCRC16(strText);
}

String TVexonProtocolDataPacket::strBuildPacketText() {
  if (m_u8PacketType == vptNONE) return String();
  // Cutting a wider address to two digits would reach another slave.
  if (m_u32SlaveAddress > ADDRESS_MAX || m_u32MasterAddress > ADDRESS_MAX) return String();

  // A GET to slave 1 from master 0 becomes "0100", then "03", then "GET" and four CRC digits, 13
  // characters in all.
  String strText = strGetSlaveAddressHex() + strGetMasterAddressHex();
  // The two answers are one character after the addresses and carry no CRC; the parser recognises
  // them by that length.
  if (m_u8PacketType == vptACK) return strText + "6";
  if (m_u8PacketType == vptNACK) return strText + "F";
  if (bIsAddressOnly(m_u8PacketType)) return strText;

  if (bHasPortTypeChars(m_u8PacketType)) strText += strGetPortTypeChars();
  strText += strGetLengthHex();
  strText += VEXON_PACKET_TYPES[m_u8PacketType].acMnemonic;
  switch (m_u8PacketType) {
    case vptOLD_SET:
      strText += strGetPortValueText(0);
      break;
    case vptSET:
    case vptSCD:
    case vptSMD:
      strText += strGetPortValuesText();
      break;
    case vptSLC:
      // The text is at most 50 characters, so its length always fits two hex digits; 50 gives
      // "32".
      strText += strHex(static_cast<std::uint32_t>(m_strSlcText.size()), 2) + m_strSlcText +
                 m_strSlcTail;
      break;
    case vptSLR:
      // The length characters go out as they were set; they are not computed from the text.
      strText += m_strSlrLength + m_strSlrText;
      break;
    case vptCHC:
      strText += strGetChcRecordText();
      break;
    case vptCFS:
      strText += strGetModeValueText(ModeValue) + strGetPortValuesText();
      break;
    case vptICD:
      strText += strHex(u32IcdFirst, 8) + strHex(u32IcdSecond, 8) + strGetPortValuesText();
      break;
    case vptIMC:
      strText += strHex(u32ImcValue, 8);
      break;
    default:
      break;
  }
  // The CRC covers everything from the first address digit on, but not STX and ETX, so framing has
  // to be added afterwards.
  return strText + strGetPacketCRC(strText);
}

void TVexonProtocolDataPacket::vParsePacketText(const String& strText) {
  // With the type back at vptNONE, every early return below reports an invalid packet without
  // further work.
  vClearData();
  m_strRawText = strText.substr(0, RAW_TEXT_MAX);
  if (strText.size() > RAW_TEXT_MAX) return;

  // The framing is removed first, so that a framed packet reads, CRC
  // included, like the bare one the serial layer delivers.
  String strPacket = strText;
  if (!strPacket.empty() && strPacket.front() == STX[0]) strPacket.erase(0, 1);
  if (!strPacket.empty() && strPacket.back() == ETX[0]) strPacket.pop_back();

  // These one-character answers have no addresses, so they must be taken out before the length
  // test that would reject them.
  if (strPacket == "6") {
    m_u8PacketType = vptP2P_ACK;
    return;
  }
  if (strPacket == "F") {
    m_u8PacketType = vptP2P_NACK;
    return;
  }

  bool bPeerToPeer = false;
  if (strPacket.size() >= 16) {
    const std::size_t szBody = strPacket.size() - 4;
    // A packet of 16 or more characters with a wrong CRC stops here, before the addressed parse,
    // so its received CRC text is not stored.
    if (strGetPacketCRC(strPacket.substr(0, szBody)) != strPacket.substr(szBody)) return;
    const String strFirst = strPacket.substr(0, 2);
    // The first two digits must equal the packet length less 9: a packet of 20 characters has to
    // start with "0B". In an addressed packet the same digits are the first address.
    bPeerToPeer = NorvaBase::bIsHexString(strFirst) &&
                  static_cast<std::size_t>(NorvaBase::StringHexToInt(strFirst)) ==
                      strPacket.size() - 9;
  }
  // Four address digits and one answer character make the shortest addressed packet.
  if (strPacket.size() < 5) return;

  // A peer-to-peer SET is told only by its length; an addressed packet whose
  // master address happens to fit that rule must still read as itself.
  if (!bParseAddressed(strPacket) && bPeerToPeer) {
    // The failed attempt may already have stored addresses and a CRC text, which have no meaning
    // for this type.
    vClearData();
    m_u8PacketType = vptP2P_SET;
  }
}

bool TVexonProtocolDataPacket::bParseAddressed(const String& strPacket) {
  const String strFirst = strPart(strPacket, 0, 2);
  const String strSecond = strPart(strPacket, 2, 2);
  if (!NorvaBase::bIsHexString(strFirst) || !NorvaBase::bIsHexString(strSecond)) return false;
  vSetSlaveAddressFromHex(strFirst);
  vSetMasterAddressFromHex(strSecond);
  String strRest = strPart(strPacket, 4);

  if (strRest.size() == 1) {
    if (strRest == "6") m_u8PacketType = vptACK;
    if (strRest == "F") m_u8PacketType = vptNACK;
    // Any other single character leaves the type at vptNONE, so the result is false and the
    // addresses stay set.
    return m_u8PacketType != vptNONE;
  }

  m_strCrcText = strLast(strRest, 4);
  if (strRest.size() < 4) return false;
  strRest.erase(strRest.size() - 4);
  // This check serves packets below 16 characters, which the caller passes on untested, and sets
  // the flag for longer ones too.
  m_bCrcOk = strGetPacketCRC(strPacket.substr(0, strPacket.size() - 4)) == m_strCrcText;
  if (!m_bCrcOk) return false;

  try {
    return bParseCommand(std::move(strRest));
  } catch (const Exception&) {
    // A field that should be hex or decimal and is not: no valid packet.
    m_u8PacketType = vptNONE;
    // True although nothing valid was read: the command was recognised, so the caller must not go
    // on to take the text for a peer-to-peer SET.
    return true;
  }
}

bool TVexonProtocolDataPacket::bParseCommand(String strRest) {
  // Commands are matched at their first occurrence only.
  const auto bAt = [&strRest](const char* pszCommand, std::size_t szPosition) {
    // Positions count from 1. In "03GET" the command is found at index 2 and matches position 3;
    // in "FFF03SET" it is at index 5 and matches position 6.
    return strRest.find(pszCommand) == szPosition - 1;
  };
  // The packets with port type characters: ports 1-3, then the front goes.
  const auto vTakePortTypes = [this, &strRest]() {
    vSetPortTypesFromText(strPart(strRest, 0, 3));
    // Drops three type characters, two length digits and three command letters. The length digits
    // are not compared with what follows. Since this shortens the text that bAt searches, it may
    // run only after the command is known.
    strRest = strPart(strRest, 8);
  };

  if (bAt("GET", 3)) {
    m_u8PacketType = vptGET;
  } else if (bAt("PNG", 3)) {
    m_u8PacketType = vptPNG;
  } else if (bAt("CFG", 3)) {
    m_u8PacketType = vptCFG;
  } else if (bAt("SET", 3)) {
    strRest = strPart(strRest, 5);
    vParsePortValues(strRest);
    m_u8PacketType = vptOLD_SET;
  } else if (bAt("SET", 6)) {
    m_u8PacketType = vptSET;
    // The codes of all four ports have to be in place before vParsePortValues, which cuts the text
    // by them. Port 0 gets its code here because the packet does not carry it.
    vSetPortType(0, 1);
    vTakePortTypes();
    vParsePortValues(strRest);
  } else if (bAt("SLC", 6)) {
    vTakePortTypes();
    m_u8PacketType = vptSLC;
    // Length characters, text, 2 tail characters: as the builder writes it.
    const std::size_t szText = strRest.size() >= 4 ? strRest.size() - 4 : 0;
    // With "05HELLOXX" left, szText is 5, so the text is "HELLO" and the tail "XX". The text
    // length comes from the characters received, not from the two digits in front.
    vSetRecordText(strPart(strRest, 2, szText));
    vSetRecordTail(strLast(strPart(strRest, 2), 2));
    m_strDataArea = strRest.substr(0, DATA_AREA_LENGTH);
  } else if (bAt("SLR", 6)) {
    vTakePortTypes();
    vSetSlrRecord(strPart(strRest, 0, 2), strPart(strRest, 2));
    m_u8PacketType = vptSLR;
  } else if (bAt("CHC", 6)) {
    vTakePortTypes();
    m_u8PacketType = vptCHC;
    vSetChcRecord(strPart(strRest, 0, 1), strPart(strRest, 1, 2));
    m_strDataArea = strRest.substr(0, DATA_AREA_LENGTH);
  } else if (bAt("CFS", 6)) {
    vSetPortType(0, 1);
    vTakePortTypes();
    vSetModeValueFromText(ModeValue, strPart(strRest, 0, 5));
    strRest = strPart(strRest, 5);
    // With fewer than 7 characters after the mode value the type stays vptNONE, though the port
    // codes and ModeValue have been set by then.
    if (strRest.size() >= 7) {
      vParsePortValues(strRest);
      m_u8PacketType = vptCFS;
    }
  } else if (bAt("VRS", 6)) {
    m_u8PacketType = vptVRS;
    vTakePortTypes();
    // A received version answer has a payload, while the builder writes this type as addresses
    // alone.
    m_strVersion = strPart(strRest, 0, VERSION_LENGTH);
  } else if (bAt("GCD", 3)) {
    m_u8PacketType = vptGCD;
  } else if (bAt("SCD", 6)) {
    m_u8PacketType = vptSCD;
    vSetPortType(0, 4);
    vTakePortTypes();
    vParsePortValues(strRest);
  } else if (bAt("SMD", 3)) {
    m_u8PacketType = vptSMD;
    vSetPortType(0, 5);
    vParsePortValues(strPart(strRest, 5));
  } else if (bAt("GMD", 3)) {
    m_u8PacketType = vptGMD;
    vSetPortType(0, 5);
  } else if (bAt("IMC", 3)) {
    m_u8PacketType = vptIMC;
    vSetPortType(0, 5);
    strRest = strPart(strRest, 5);
    // Any other length leaves u32ImcValue at the 0 it was cleared to, with the type still set to
    // vptIMC.
    if (strRest.size() == 8) {
      u32ImcValue = static_cast<std::uint32_t>(NorvaBase::StringHexToInt(strRest));
    }
  } else if (bAt("RST", 3)) {
    m_u8PacketType = vptRST;
    vSetPortType(0, 4);
  } else {
    // No command matched, which lets the caller consider a peer-to-peer SET.
    return false;
  }
  return true;
}
