// The Vexon packet record: the fields of one device packet, the builder that
// turns them into the packet text and the parser that reads a received text
// back into them.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/Definitions.h"
#include "platform/SysUtils.h"

// The packet types: rows of the device command table (VEXON_PACKET_TYPES).
enum TdVexonPacketType : std::uint8_t {
  vptNONE = 0,
  vptACK = 1,
  vptNACK = 2,
  vptPNG = 3,
  vptOLD_SET = 4,
  vptSET = 5,
  vptGET = 6,
  vptSLC = 7,
  vptSLR = 8,
  vptCHC = 9,
  vptCFS = 10,
  vptCFG = 11,
  vptVER = 12,
  vptVRS = 13,
  vptP2P_SET = 14,
  vptP2P_ACK = 15,
  vptP2P_NACK = 16,
  vptGCD = 17,
  vptSCD = 18,
  vptICD = 19,
  vptSAM = 20,
  vptSDV = 21,
  vptGMD = 22,
  vptSMD = 23,
  vptIMC = 24,
  vptRST = 25,
};
inline constexpr std::uint8_t VEXON_PACKET_TYPE_COUNT = 26;

// One device packet. Port 0 is the slave's base module, ports 1-3 its
// extension modules; each port's type code (0-5) fixes the length of its
// value text (MODULE_DATA_LENGTHS) and its wire character (PORT_TYPE_CHARS).
//
// Ownership: a plain value; the windows fill its fields and read them after
// parsing. Threads: no shared state; each thread parses into records of its
// own. Bad input: the parser never fails. A text that breaks any rule (bad
// CRC, non-hex address, unknown command, too short, longer than
// RAW_TEXT_MAX) leaves type vptNONE; every field is bounded, so no text can
// overrun one. Out-of-range ports, codes and types are ignored by the
// setters; an address above 255 makes the builder give the empty text.
class TVexonProtocolDataPacket {
 public:
  static constexpr std::uint32_t PORT_COUNT = 4;
  static constexpr std::uint8_t PORT_CODE_COUNT = 6;
  static constexpr std::uint32_t PORT_VALUE_LENGTH = 18;
  static constexpr std::uint32_t RAW_TEXT_MAX = 127;
  static constexpr std::uint32_t DATA_AREA_LENGTH = 244;
  static constexpr std::uint32_t RECORD_TEXT_MAX = 50;
  static constexpr std::uint32_t VERSION_LENGTH = 5;
  static constexpr std::uint32_t ADDRESS_MAX = 255;

  TVexonProtocolDataPacket();

  // Everything but the raw text back to the state of a new record: type 0,
  // addresses 0, no port codes or values, mode 1 value 0.
  void vClearData();

  std::uint8_t u8GetPacketType() const { return m_u8PacketType; }
  // Types of VEXON_PACKET_TYPE_COUNT and above are ignored.
  void vSetPacketType(std::uint8_t u8PacketType);

  // First address: in requests the destination slave, in answers the master.
  std::uint32_t u32GetSlaveAddress() const { return m_u32SlaveAddress; }
  void vSetSlaveAddress(std::uint32_t u32Address) { m_u32SlaveAddress = u32Address; }
  // Second address: in requests the master, in answers the answering slave.
  std::uint32_t u32GetMasterAddress() const { return m_u32MasterAddress; }
  void vSetMasterAddress(std::uint32_t u32Address) { m_u32MasterAddress = u32Address; }
  // A text that is not hex sets the address to 0.
  void vSetSlaveAddressFromHex(const String& strHex);
  void vSetMasterAddressFromHex(const String& strHex);
  String strGetSlaveAddressHex() const;
  String strGetMasterAddressHex() const;

  std::uint8_t u8GetPortType(std::uint32_t u32Port) const;
  void vSetPortType(std::uint32_t u32Port, std::uint8_t u8Code);
  // '0' and 'F' give code 0, '1' code 2, '2' code 3; any other character
  // leaves the code as it is.
  void vSetPortTypeFromChar(std::uint32_t u32Port, char cType);
  // A 4-character text sets ports 0-3, any other text ports 1-3 from its
  // first characters.
  void vSetPortTypesFromText(const String& strTypes);
  // The wire characters of ports 1-3.
  String strGetPortTypeChars() const;
  // Whether the port carries a value text (its code is not 0).
  bool bHasPortValue(std::uint32_t u32Port) const;

  // Stores at most PORT_VALUE_LENGTH characters.
  void vSetPortValueText(std::uint32_t u32Port, const String& strValue);
  // The stored text cut to the length of the port's code.
  String strGetPortValueText(std::uint32_t u32Port) const;
  String strGetPortValuesText() const;
  // The sum of the value lengths of the four codes.
  std::uint32_t u32GetPortValuesLength() const;
  // Hands the front of the text to ports 0-3 in turn, each port with a code
  // taking its value length (or what is left).
  void vParsePortValues(String strValues);

  // The SLC record: a modem command text (at most RECORD_TEXT_MAX
  // characters, sent after its length as 2 hex digits) and a 2-character tail.
  void vSetRecordText(const String& strText);
  void vSetRecordTail(const String& strTail);
  String strGetRecordText() const { return m_strSlcText; }
  String strGetRecordTail() const { return m_strSlcTail; }

  // The SLR record: 2 length characters and a text of at most RECORD_TEXT_MAX.
  void vSetSlrRecord(const String& strLengthChars, const String& strText);
  String strGetSlrLengthChars() const { return m_strSlrLength; }
  String strGetSlrText() const { return m_strSlrText; }

  // The CHC record: the sub band digit, then the two channel digits.
  void vSetChcRecord(const String& strSubBand, const String& strChannel);
  String strGetChcRecordText() const { return m_strChcSubBand + m_strChcChannel; }

  // The slave's version text from a VRS answer, at most VERSION_LENGTH characters.
  String strGetVersion() const { return m_strVersion; }
  // The payload of a received SLC or CHC packet.
  String strGetDataArea() const { return m_strDataArea; }
  // The CRC received with the last parsed packet, and whether it matched.
  String strGetCrcText() const { return m_strCrcText; }
  bool bGetCrcOk() const { return m_bCrcOk; }
  // The length field as last computed by the builder.
  std::uint32_t u32GetLength() const { return m_u32Length; }
  // The text last handed to the parser (at most RAW_TEXT_MAX characters).
  String strGetRawText() const { return m_strRawText; }

  // The safe-mode setting of CFS; the ICD values; the IMC value.
  TModeValue ModeValue{1, 0};
  std::uint32_t u32IcdFirst = 0;
  std::uint32_t u32IcdSecond = 0;
  std::uint32_t u32ImcValue = 0;

  // The length field as 2 hex digits, recomputed from the type and the
  // current port codes.
  String strGetLengthHex();
  // The packet text without STX/ETX framing, with its CRC; empty for type 0
  // and for an address above ADDRESS_MAX.
  String strBuildPacketText();
  // Clears the record and reads the text into it.
  void vParsePacketText(const String& strText);
  // CRC-16/X-25 of the text as 4 upper-case hex digits.
  static String strGetPacketCRC(const String& strText);

 private:
  std::uint32_t u32ComputeLength() const;
  // The addressed packet after its addresses: false when no command rule
  // applies to it.
  bool bParseAddressed(const String& strText);
  bool bParseCommand(String strRest);

  std::uint8_t m_u8PacketType = vptNONE;
  std::uint32_t m_u32SlaveAddress = 0;
  std::uint32_t m_u32MasterAddress = 0;
  std::uint32_t m_u32Length = 0;
  std::array<std::uint8_t, PORT_COUNT> m_au8PortTypes{};
  std::array<String, PORT_COUNT> m_astrPortValues;
  String m_strVersion;
  String m_strChcSubBand;
  String m_strChcChannel;
  String m_strSlcText;
  String m_strSlcTail;
  String m_strSlrLength;
  String m_strSlrText;
  String m_strRawText;
  String m_strCrcText;
  String m_strDataArea;
  bool m_bCrcOk = false;
};
