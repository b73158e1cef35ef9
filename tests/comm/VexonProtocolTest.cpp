/*
 * Checks how a packet record becomes protocol text and how text becomes a record again, first with
 * fixed strings, then with random records sent through both directions, and last through the
 * component that reports parses by callback. A full text holds two hex digits per address,
 * optionally three port-type characters, two hex length digits, a three-letter command, data and a
 * four-character CRC; acknowledges are just the addresses plus 6 or F. Builder tests set the port
 * type before its value, because the type decides how many characters count. Many parser tests
 * reuse one record, so they also rely on a parse leaving nothing behind from the one before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "comm/Vexonprotocol.h"
#include "comm/Vexonprotocoldatapacket.h"

namespace {

using TSetup = std::function<void(TVexonProtocolDataPacket&)>;

// Seven characters, exactly what port type 1 holds; the counter value below has the 18 characters
// of port type 4. Neither is clipped or padded, so both appear unchanged in the expected texts.
const String kBaseValue = "A294CE4";
const String kCounterValue = "310000000A0000000B";

// ------------------------------------------------------------------ builder

struct TBuildCase {
  std::uint8_t u8Type;
  TSetup setup;
  String strExpected;  // CRCs computed independently (CRC-16/X-25)
};

// Builds one packet per type from slave 5 and master 0 and compares the whole text. The length
// field usually counts the command plus its data: SET with port codes 1, 1, none and 2 gives 3 + 7
// + 7 + 0 + 2 = 19, written 13. It is not a plain character count for all types, since SLR and IMC
// write 00 and ICD writes 10. Types with no text of their own stop after the addresses and get no
// CRC.
TEST(VexonPacketBuilder, BuildsEveryCommandByteExact) {
  const std::vector<TBuildCase> cases = {
      {vptNONE, {}, ""},
      {vptACK, {}, "05006"},
      {vptNACK, {}, "0500F"},
      {vptPNG, {}, "050003PNG06F9"},
      {vptOLD_SET,
       [](auto& p) {
         p.vSetPortType(0, 1);
         p.vSetPortValueText(0, "1234567");
       },
       "05000ASET1234567D241"},
      {vptSET,
       [](auto& p) {
         p.vSetPortType(0, 1);
         p.vSetPortTypesFromText("1F2");
         p.vSetPortValueText(0, kBaseValue);
         p.vSetPortValueText(1, "0000000");
         // Port 2 has code F, which holds no characters, so this text must vanish from the output
         // and add nothing to the length.
         p.vSetPortValueText(2, "ignored");
         p.vSetPortValueText(3, "12");
       },
       "05001F213SETA294CE400000001218AB"},
      {vptGET, {}, "050003GETC9DB"},
      {vptSLC,
       [](auto& p) {
         // The builder writes the text's own length, 05, in front of it. The length field is 3 + 5
         // = 08 and leaves out both those two digits and the tail.
         p.vSetRecordText("SL**>");
         p.vSetRecordTail("AB");
       },
       "0500FFF08SLC05SL**>ABAC09"},
      {vptSLR, [](auto& p) { p.vSetSlrRecord("02", "OK"); }, "0500FFF00SLR02OKAE36"},
      {vptCHC, [](auto& p) { p.vSetChcRecord("3", "0A"); }, "0500FFF06CHC30A760A"},
      {vptCFS,
       [](auto& p) {
         p.vSetPortType(0, 1);
         p.vSetPortValueText(0, kBaseValue);
         // Written as one mode digit and four hex digits, 2 and 001F, ahead of the port value.
         // That gives 3 + 1 + 4 + 7 = 15, or 0F, in the length field.
         p.ModeValue = TModeValue{2, 0x1F};
       },
       "0500FFF0FCFS2001FA294CE43621"},
      {vptCFG, {}, "050003CFGA2C8"},
      {vptVER, {}, "050003VER73A4"},
      {vptVRS, {}, "0500"},
      {vptP2P_SET, {}, "0500"},
      {vptP2P_ACK, {}, "0500"},
      {vptP2P_NACK, {}, "0500"},
      {vptGCD, {}, "050003GCD8D8A"},
      {vptSCD,
       [](auto& p) {
         p.vSetPortType(0, 4);
         p.vSetPortValueText(0, kCounterValue);
       },
       "0500FFF15SCD310000000A0000000B48B8"},
      {vptICD,
       [](auto& p) {
         p.vSetPortType(0, 4);
         p.vSetPortValueText(0, kCounterValue);
         p.u32IcdFirst = 0x12345678;
         p.u32IcdSecond = 0x9ABCDEF0;
       },
       "0500FFF10ICD123456789ABCDEF0310000000A0000000B9008"},
      {vptSAM, {}, "0500"},
      {vptSDV, {}, "0500"},
      {vptGMD, {}, "050003GMD179A"},
      {vptSMD,
       [](auto& p) {
         p.vSetPortType(0, 5);
         p.vSetPortValueText(0, "100000000");
       },
       "05000CSMD1000000001583"},
      {vptIMC, [](auto& p) { p.u32ImcValue = 0xDEADBEEF; }, "050000IMCDEADBEEFC19E"},
      {vptRST, {}, "050003RSTB4B2"},
  };
  // Stops the test when a packet type is added without a row here. Only the number of rows is
  // compared, so a duplicated row could hide a missing one.
  ASSERT_EQ(cases.size(), VEXON_PACKET_TYPE_COUNT);
  for (const auto& testCase : cases) {
    // The cast makes the trace print a number; a std::uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(testCase.u8Type));
    TVexonProtocolDataPacket packet;
    packet.vSetSlaveAddress(5);
    packet.vSetMasterAddress(0);
    packet.vSetPacketType(testCase.u8Type);
    // Calling an empty std::function throws, so rows without a setup have to be skipped here.
    if (testCase.setup) testCase.setup(packet);
    EXPECT_EQ(packet.strBuildPacketText(), testCase.strExpected);
  }
}

TEST(VexonPacketBuilder, WritesAddressesAsUpperCaseHex) {
  TVexonProtocolDataPacket packet;
  packet.vSetSlaveAddress(0x1A);
  packet.vSetMasterAddress(0xFE);
  packet.vSetPacketType(vptGET);
  EXPECT_EQ(packet.strBuildPacketText(), "1AFE03GET8286");
  EXPECT_EQ(packet.strGetSlaveAddressHex(), "1A");
  EXPECT_EQ(packet.strGetMasterAddressHex(), "FE");
}

// An address that doesn't fit two hex digits must give an empty text rather than wrap: 0x105 cut
// to one byte would reach unit 05. One bad address of the two is enough. The last part checks that
// 255 is still accepted.
TEST(VexonPacketBuilder, RefusesAddressesOutsideOneByte) {
  for (const auto& [u32Slave, u32Master] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{256, 0}, {5, 0x105}, {0xFFFFFFFF, 1}}) {
    TVexonProtocolDataPacket packet;
    packet.vSetSlaveAddress(u32Slave);
    packet.vSetMasterAddress(u32Master);
    packet.vSetPacketType(vptGET);
    EXPECT_EQ(packet.strBuildPacketText(), "");
  }
  TVexonProtocolDataPacket packet;
  packet.vSetSlaveAddress(255);
  packet.vSetMasterAddress(255);
  packet.vSetPacketType(vptACK);
  EXPECT_EQ(packet.strBuildPacketText(), "FFFF6");
}

// The length is worked out from the current type and port codes, with no value text set. Codes 0,
// 1, 2 and 1 hold 0, 7, 2 and 7 characters, so the ports take 16 and the command brings it to 19,
// hex 13. For SLC the clipped text counts: 50 + 3 = 53, hex 35.
TEST(VexonPacketBuilder, LengthFieldFollowsTypeAndPortCodes) {
  TVexonProtocolDataPacket packet;
  packet.vSetPacketType(vptSET);
  packet.vSetPortTypesFromText("F121");  // 4 characters: ports 0-3
  EXPECT_EQ(packet.u8GetPortType(0), 0);
  EXPECT_EQ(packet.u32GetPortValuesLength(), 7u + 2u + 7u);
  EXPECT_EQ(packet.strGetLengthHex(), "13");
  EXPECT_EQ(packet.u32GetLength(), 19u);
  packet.vSetPacketType(vptSLC);
  packet.vSetRecordText(String(60, 'x'));  // kept to 50 characters
  EXPECT_EQ(packet.strGetRecordText().size(), 50u);
  EXPECT_EQ(packet.strGetLengthHex(), "35");
}

// A value outside its table leaves the old setting in place, so each refusal is preceded by a
// valid setting that must survive. The first refused numbers are 26 for packet types, 6 for port
// codes and 4 for ports; reading a port that doesn't exist gives an empty text.
TEST(VexonPacketRecord, SettersIgnoreValuesOutsideTheirTables) {
  TVexonProtocolDataPacket packet;
  packet.vSetPacketType(vptRST);
  packet.vSetPacketType(26);
  EXPECT_EQ(packet.u8GetPacketType(), vptRST);

  packet.vSetPortType(1, 3);
  packet.vSetPortType(1, 6);
  packet.vSetPortType(4, 2);
  EXPECT_EQ(packet.u8GetPortType(1), 3);
  EXPECT_EQ(packet.u8GetPortType(4), 0);
  EXPECT_EQ(packet.strGetPortValueText(7), "");

  packet.vSetPortTypeFromChar(1, 'X');  // other characters keep the code
  EXPECT_EQ(packet.u8GetPortType(1), 3);
  // Three characters address ports 1 to 3 and leave port 0 alone, while four start at port 0. The
  // character 0 is a valid way to write code 0, which is read back as F, so port 1 loses its code
  // 3 here.
  packet.vSetPortTypesFromText("0F1");
  EXPECT_EQ(packet.strGetPortTypeChars(), "FF1");

  packet.vSetPortType(0, 4);
  packet.vSetPortValueText(0, String(30, '7'));
  EXPECT_EQ(packet.strGetPortValueText(0), String(18, '7'));
  // Changing the code changes how much of the value is visible: type 4 shows 18 characters, type 3
  // only two, without the value being set again.
  packet.vSetPortType(0, 3);
  EXPECT_EQ(packet.strGetPortValueText(0), "77");

  packet.vSetSlaveAddressFromHex("fe");
  packet.vSetMasterAddressFromHex("ZZ");
  EXPECT_EQ(packet.u32GetSlaveAddress(), 0xFEu);
  EXPECT_EQ(packet.u32GetMasterAddress(), 0u);
}

// Parsing must clear the record first, or the second IMC text would still show the first one's
// number. A number that is too short keeps the IMC type with value 0, unlike eight characters that
// aren't hex, which refuse the packet. After clearing, the mode is 1, not 0.
TEST(VexonPacketRecord, ClearDataForgetsEveryEarlierPacket) {
  TVexonProtocolDataPacket packet;
  packet.vParsePacketText("000500IMCDEADBEEFEABF");
  ASSERT_EQ(packet.u32ImcValue, 0xDEADBEEF);
  packet.vParsePacketText("000500IMCDEADBEE16FC");  // 7 digits: no value
  EXPECT_EQ(packet.u8GetPacketType(), vptIMC);
  EXPECT_EQ(packet.u32ImcValue, 0u);

  packet.u32IcdFirst = 1;
  packet.ModeValue = TModeValue{4, 9};
  packet.vClearData();
  EXPECT_EQ(packet.u32IcdFirst, 0u);
  EXPECT_EQ(packet.ModeValue.mode, 1);
  EXPECT_EQ(packet.ModeValue.value, 0u);
  EXPECT_EQ(packet.strGetPortTypeChars(), "FFF");
}

// ------------------------------------------------------------------- parser

TEST(VexonPacketParser, ReadsAcknowledgesAndRefusals) {
  struct TCase {
    String strText;
    std::uint8_t u8Type;
    std::uint32_t u32First;
    std::uint32_t u32Second;
  };
  for (const auto& testCase : std::vector<TCase>{
           {"05006", vptACK, 5, 0},
           {"0500F", vptNACK, 5, 0},
           {"a0b16", vptACK, 0xA0, 0xB1},
           {"6", vptP2P_ACK, 0, 0},
           {"F", vptP2P_NACK, 0, 0},
           {"\x02" "6\x03", vptP2P_ACK, 0, 0},
           {"\x02" "05006\x03", vptACK, 5, 0},
           {"05007", vptNONE, 5, 0},
           {"0G006", vptNONE, 0, 0},
           {"", vptNONE, 0, 0},
           {"0500", vptNONE, 0, 0},
           {"f", vptNONE, 0, 0},
       }) {
    SCOPED_TRACE(testCase.strText);
    TVexonProtocolDataPacket packet;
    packet.vParsePacketText(testCase.strText);
    EXPECT_EQ(packet.u8GetPacketType(), testCase.u8Type);
    EXPECT_EQ(packet.u32GetSlaveAddress(), testCase.u32First);
    EXPECT_EQ(packet.u32GetMasterAddress(), testCase.u32Second);
    // The raw text keeps the framing characters, although the parser skips them when it looks for
    // the content.
    EXPECT_EQ(packet.strGetRawText(), testCase.strText);
  }
}

// The first address pair goes to the slave field and the second to the master field whatever the
// direction, so 0005 reads as slave 0 and master 5. The length field isn't enforced against the
// data: VRS announces 05 yet is accepted with the two characters 12, and SMD is accepted with four
// of its nine.
TEST(VexonPacketParser, ReadsDataAnswers) {
  TVexonProtocolDataPacket packet;

  packet.vParsePacketText("0005FFF0ASET9294CE40336");
  EXPECT_EQ(packet.u8GetPacketType(), vptSET);
  EXPECT_EQ(packet.u32GetSlaveAddress(), 0u);
  EXPECT_EQ(packet.u32GetMasterAddress(), 5u);
  EXPECT_EQ(packet.strGetPortTypeChars(), "FFF");
  EXPECT_EQ(packet.strGetPortValueText(0), "9294CE4");
  EXPECT_TRUE(packet.bHasPortValue(0));
  EXPECT_FALSE(packet.bHasPortValue(1));
  EXPECT_TRUE(packet.bGetCrcOk());
  EXPECT_EQ(packet.strGetCrcText(), "0336");

  // The values are cut apart by the port codes alone: 1, 1, F and 2 take seven, seven, no and two
  // characters.
  packet.vParsePacketText("00051F213SET9294CE41234567347B17");
  EXPECT_EQ(packet.u8GetPacketType(), vptSET);
  EXPECT_EQ(packet.strGetPortTypeChars(), "1F2");
  EXPECT_EQ(packet.strGetPortValueText(1), "1234567");
  EXPECT_EQ(packet.strGetPortValueText(2), "");
  EXPECT_EQ(packet.strGetPortValueText(3), "34");

  packet.vParsePacketText("0005FFF15SCD310000000A0000000B5E07");
  EXPECT_EQ(packet.u8GetPacketType(), vptSCD);
  EXPECT_EQ(packet.u8GetPortType(0), 4);
  EXPECT_EQ(packet.strGetPortValueText(0), kCounterValue);

  packet.vParsePacketText("00050CSMD1000000002523");
  EXPECT_EQ(packet.u8GetPacketType(), vptSMD);
  EXPECT_EQ(packet.strGetPortValueText(0), "100000000");

  packet.vParsePacketText("00050CSMD1000D8B7");  // short value: what is there
  EXPECT_EQ(packet.u8GetPacketType(), vptSMD);
  EXPECT_EQ(packet.strGetPortValueText(0), "1000");

  packet.vParsePacketText("0005FFF0FCFS2001FA294CE46232");
  EXPECT_EQ(packet.u8GetPacketType(), vptCFS);
  EXPECT_EQ(packet.ModeValue.mode, 2);
  EXPECT_EQ(packet.ModeValue.value, 0x1Fu);
  EXPECT_EQ(packet.strGetPortValueText(0), kBaseValue);

  packet.vParsePacketText("0005FFF05VRSV1210A18E");
  EXPECT_EQ(packet.u8GetPacketType(), vptVRS);
  EXPECT_EQ(packet.strGetVersion(), "V1210");
  packet.vParsePacketText("0005FFF05VRS12666F");
  EXPECT_EQ(packet.u8GetPacketType(), vptVRS);
  EXPECT_EQ(packet.strGetVersion(), "12");

  packet.vParsePacketText("0005FFF00SLR02OKDDBC");
  EXPECT_EQ(packet.u8GetPacketType(), vptSLR);
  EXPECT_EQ(packet.strGetSlrLengthChars(), "02");
  EXPECT_EQ(packet.strGetSlrText(), "OK");

  packet.vParsePacketText("0005FFF06CHC30A7B7A");
  EXPECT_EQ(packet.u8GetPacketType(), vptCHC);
  EXPECT_EQ(packet.strGetChcRecordText(), "30A");
  EXPECT_EQ(packet.strGetDataArea(), "30A");

  packet.vParsePacketText("0005FFF08SLC05SL**>AB157C");
  EXPECT_EQ(packet.u8GetPacketType(), vptSLC);
  EXPECT_EQ(packet.strGetRecordText(), "SL**>");
  EXPECT_EQ(packet.strGetRecordTail(), "AB");
  // The data area of SLC includes the two length digits and the tail, which the record text itself
  // leaves out.
  EXPECT_EQ(packet.strGetDataArea(), "05SL**>AB");

  packet.vParsePacketText("000500IMCDEADBEEFEABF");
  EXPECT_EQ(packet.u8GetPacketType(), vptIMC);
  EXPECT_EQ(packet.u32ImcValue, 0xDEADBEEFu);
}

TEST(VexonPacketParser, ReadsRequestsWithoutPayload) {
  for (const auto& [strText, u8Type] : std::vector<std::pair<String, std::uint8_t>>{
           {"000503GET4A3D", vptGET},
           {"000503PNG851F", vptPNG},
           {"000503CFG212E", vptCFG},
           {"000503GCD0E6C", vptGCD},
           {"000503GMD947C", vptGMD},
           {"000503RST3754", vptRST},
           {"00050ASET1234567A1CB", vptOLD_SET},
       }) {
    SCOPED_TRACE(strText);
    TVexonProtocolDataPacket packet;
    packet.vParsePacketText(strText);
    EXPECT_EQ(packet.u8GetPacketType(), u8Type);
    EXPECT_EQ(packet.strGetPortValuesText(), "");  // the old SET carries none
  }
}

// The CRC flag tells the two kinds of refusal apart: the first four texts fail the CRC, the last
// four pass it and fail on their content. The CRC must be upper case, although addresses may be
// lower case.
TEST(VexonPacketParser, RefusesBrokenTexts) {
  struct TCase {
    const char* pszWhy;
    String strText;
    bool bCrcOk;
  };
  for (const auto& testCase : std::vector<TCase>{
           {"CRC of another text", "0005FFF0ASET9294CE40337", false},
           {"lower-case CRC", "000503GET4a3d", false},
           {"lower-case CRC, long", "0005FFF15SCD310000000A0000000B5e07", false},
           {"CRC cut short", "000503GET4A3", false},
           {"no command", "0005FFF03XYZ123456C15A", true},
           {"CFS without values", "0005FFF0FCFS2001FA2948B13", true},
           {"CFS mode not decimal", "0005FFF0FCFSX001FA294CE416B5", true},
           {"IMC value not hex", "000500IMCGGGGGGGGAB34", true},
       }) {
    SCOPED_TRACE(testCase.pszWhy);
    TVexonProtocolDataPacket packet;
    packet.vParsePacketText(testCase.strText);
    EXPECT_EQ(packet.u8GetPacketType(), vptNONE);
    EXPECT_EQ(packet.bGetCrcOk(), testCase.bCrcOk);
  }
}

TEST(VexonPacketParser, LongTextWithBadCrcStopsBeforeTheAddresses) {
  TVexonProtocolDataPacket packet;
  packet.vParsePacketText("0005FFF0ASET9294CE40000");
  EXPECT_EQ(packet.u8GetPacketType(), vptNONE);
  // The master is the telling field: the text carries 05 there, whereas its slave address is 00
  // and would look the same whether it was read or not.
  EXPECT_EQ(packet.u32GetMasterAddress(), 0u);
  EXPECT_EQ(packet.strGetPortValueText(0), "");
}

// A text counts as a peer-to-peer SET when its first address equals its length minus nine, but a
// known command takes precedence. An ordinary unit whose address happens to match the length must
// therefore still be read as SET. The same unknown command from address 00 is refused in
// RefusesBrokenTexts.
TEST(VexonPacketParser, PeerToPeerSetOnlyWhenNoCommandIsRecognised) {
  TVexonProtocolDataPacket packet;
  // Master 14 answering a base-unit poll: 23 characters, 23 - 9 = 14.
  packet.vParsePacketText("0E05FFF0ASET9294CE4D1F1");
  EXPECT_EQ(packet.u8GetPacketType(), vptSET);
  EXPECT_EQ(packet.u32GetSlaveAddress(), 14u);
  EXPECT_EQ(packet.strGetPortValueText(0), "9294CE4");

  // The same rule with an unknown command: 22 characters, first address 0D.
  packet.vParsePacketText("0D05FFF03XYZ123456BBC1");
  EXPECT_EQ(packet.u8GetPacketType(), vptP2P_SET);
  EXPECT_EQ(packet.strGetRawText(), "0D05FFF03XYZ123456BBC1");
}

// The longest text read is 127 characters. The first one has 14 + 200 + 4 = 218 and a correct CRC,
// so length is the only reason to refuse it, and just its first 127 characters are kept as raw
// text. The second has 14 + 109 + 4 = 127 and is read, with its record text cut to 50.
TEST(VexonPacketParser, BoundsOverLongTexts) {
  TVexonProtocolDataPacket packet;
  // A valid SLR whose text alone is far too long for any field.
  const String strBody = "0005FFF00SLR02" + String(200, 'K');
  const String strText = strBody + TVexonProtocolDataPacket::strGetPacketCRC(strBody);
  packet.vParsePacketText(strText);
  EXPECT_EQ(packet.u8GetPacketType(), vptNONE);
  EXPECT_EQ(packet.strGetRawText(), strText.substr(0, 127));
  EXPECT_EQ(packet.strGetSlrText(), "");

  // At the limit the text is read, each record kept to its field.
  const String strFitting = "0005FFF00SLR02" + String(109, 'K');
  packet.vParsePacketText(strFitting + TVexonProtocolDataPacket::strGetPacketCRC(strFitting));
  EXPECT_EQ(packet.u8GetPacketType(), vptSLR);
  EXPECT_EQ(packet.strGetSlrText(), String(50, 'K'));

  // A single 6 is a peer-to-peer acknowledge, so a long run of them must not be taken for one.
  packet.vParsePacketText(String(10000, '6'));
  EXPECT_EQ(packet.u8GetPacketType(), vptNONE);
}

TEST(VexonPacketParser, ReadsFramedPackets) {
  TVexonProtocolDataPacket packet;
  // The CRC is the same as for the unframed text, so it doesn't cover the framing characters.
  packet.vParsePacketText("\x02" "0005FFF0ASET9294CE40336\x03");
  EXPECT_EQ(packet.u8GetPacketType(), vptSET);
  packet.vParsePacketText("\x02" "000503GET4A3D\x03");
  EXPECT_EQ(packet.u8GetPacketType(), vptGET);
}

// --------------------------------------------------------------- round trip

// Fills a record of a type that the parser reads back with random fields.
class VexonPacketRoundTrip : public ::testing::Test {
 protected:
  // The fixed seed repeats the same records on each run with the same standard library; the
  // distribution's results may differ between libraries.
  std::mt19937 random_{12345};

  // Returns a number from 0 to u32Below - 1. The bound must be at least 1, because 0 would wrap
  // around and allow the full 32-bit range.
  std::uint32_t u32Random(std::uint32_t u32Below) {
    return std::uniform_int_distribution<std::uint32_t>(0, u32Below - 1)(random_);
  }
  String strRandomText(std::size_t szLength, const String& strAlphabet) {
    String strText;
    for (std::size_t i = 0; i < szLength; ++i) strText += strAlphabet[u32Random(strAlphabet.size())];
    return strText;
  }
  String strRandomHexText(std::size_t szLength) { return strRandomText(szLength, "0123456789ABCDEF"); }

  // Sets the codes before the values, since each value is made exactly as long as its port's code
  // allows. Without extensions, ports 1 to 3 keep code 0 and get empty texts.
  void vFillPorts(TVexonProtocolDataPacket& packet, std::uint8_t u8BaseCode, bool bExtensions) {
    packet.vSetPortType(0, u8BaseCode);
    if (bExtensions) {
      for (std::uint32_t u32Port = 1; u32Port < 4; ++u32Port) {
        packet.vSetPortType(u32Port, std::vector<std::uint8_t>{0, 2, 3}[u32Random(3)]);
      }
    }
    for (std::uint32_t u32Port = 0; u32Port < 4; ++u32Port) {
      packet.vSetPortValueText(u32Port,
                               strRandomHexText(MODULE_DATA_LENGTHS[packet.u8GetPortType(u32Port)]));
    }
  }

  // Fills only the fields that the given type carries, within the limits its text can express, so
  // that a difference after parsing points to the builder or parser and not to clipped input.
  void vFill(TVexonProtocolDataPacket& packet, std::uint8_t u8Type) {
    packet.vSetPacketType(u8Type);
    packet.vSetSlaveAddress(u32Random(256));
    packet.vSetMasterAddress(u32Random(256));
    const String strPrintable =
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_abcdefghijklmnopqrstuvwxyz";
    switch (u8Type) {
      case vptSET:
        vFillPorts(packet, 1, true);
        break;
      case vptCFS:
        vFillPorts(packet, 1, true);
        // The text has room for one decimal mode digit and four hex digits, hence 0 to 9 and
        // values below 0x10000.
        packet.ModeValue = TModeValue{static_cast<std::uint8_t>(u32Random(10)), u32Random(0x10000)};
        break;
      case vptSCD:
        vFillPorts(packet, 4, true);
        break;
      case vptSMD:
        vFillPorts(packet, 5, false);
        break;
      case vptSLC:
        packet.vSetRecordText(strRandomText(u32Random(51), strPrintable));
        packet.vSetRecordTail(strRandomText(2, strPrintable));
        break;
      case vptSLR:
        // The two length characters are random and unrelated to the real text length, so the
        // parser has to return them as written and not use them to cut the text.
        packet.vSetSlrRecord(strRandomHexText(2), strRandomText(u32Random(51), strPrintable));
        break;
      case vptCHC:
        packet.vSetChcRecord(strRandomHexText(1), strRandomHexText(2));
        break;
      case vptIMC:
        packet.vSetPortType(0, 5);  // as the parser marks it
        packet.u32ImcValue = static_cast<std::uint32_t>(random_());
        break;
      case vptRST:
        packet.vSetPortType(0, 4);  // as the parser marks it
        break;
      case vptGMD:
        // Needed for the same reason as for IMC: the port codes of both records are compared even
        // though this request carries no port value.
        packet.vSetPortType(0, 5);
        break;
      default:
        break;
    }
  }
};

// The 16 types take turns, so each is tried 187 or 188 times. OLD_SET is left out because the
// parser doesn't return its value. Random slave addresses can equal the text length minus nine,
// which also exercises the rule that a known command comes before the peer-to-peer reading.
TEST_F(VexonPacketRoundTrip, ParserReadsBackWhatTheBuilderWrote) {
  const std::vector<std::uint8_t> types = {vptACK, vptNACK, vptPNG, vptSET,  vptGET, vptSLC,
                                           vptSLR, vptCHC,  vptCFS, vptCFG,  vptGCD, vptSCD,
                                           vptGMD, vptSMD,  vptIMC, vptRST};
  for (int i = 0; i < 3000; ++i) {
    TVexonProtocolDataPacket sent;
    vFill(sent, types[i % types.size()]);
    const String strText = sent.strBuildPacketText();
    SCOPED_TRACE(strText);

    TVexonProtocolDataPacket received;
    received.vParsePacketText(strText);
    // A wrong type ends the test at once, as the field comparisons below would only repeat the
    // same failure.
    ASSERT_EQ(received.u8GetPacketType(), sent.u8GetPacketType());
    EXPECT_EQ(received.u32GetSlaveAddress(), sent.u32GetSlaveAddress());
    EXPECT_EQ(received.u32GetMasterAddress(), sent.u32GetMasterAddress());
    for (std::uint32_t u32Port = 0; u32Port < 4; ++u32Port) {
      EXPECT_EQ(received.u8GetPortType(u32Port), sent.u8GetPortType(u32Port));
      EXPECT_EQ(received.strGetPortValueText(u32Port), sent.strGetPortValueText(u32Port));
    }
    // Fields that the type doesn't carry are compared too; they must hold their defaults on both
    // sides, so a parser that fills a foreign field is caught.
    EXPECT_EQ(received.strGetRecordText(), sent.strGetRecordText());
    EXPECT_EQ(received.strGetRecordTail(), sent.strGetRecordTail());
    EXPECT_EQ(received.strGetSlrLengthChars(), sent.strGetSlrLengthChars());
    EXPECT_EQ(received.strGetSlrText(), sent.strGetSlrText());
    EXPECT_EQ(received.strGetChcRecordText(), sent.strGetChcRecordText());
    EXPECT_EQ(received.u32ImcValue, sent.u32ImcValue);
    if (sent.u8GetPacketType() == vptCFS) {
      EXPECT_EQ(received.ModeValue.mode, sent.ModeValue.mode);
      EXPECT_EQ(received.ModeValue.value, sent.ModeValue.value);
    }
  }
}

// ---------------------------------------------------------------- component

TEST(VexonProtocolComponent, ParsesBuildsAndReportsEachPacket) {
  TVexonProtocol protocol(nullptr);
  int iPackets = 0;
  TObject* pSender = nullptr;
  protocol.OnPacket = [&](TObject* pFrom) {
    ++iPackets;
    pSender = pFrom;
  };

  protocol.ParseData("0005FFF0ASET9294CE40336");
  EXPECT_EQ(iPackets, 1);
  EXPECT_EQ(pSender, &protocol);
  EXPECT_EQ(protocol.pGetPacket()->u8GetPacketType(), vptSET);

  protocol.ParseData("garbage");  // every parse is reported, valid or not
  EXPECT_EQ(iPackets, 2);
  EXPECT_EQ(protocol.pGetPacket()->u8GetPacketType(), vptNONE);

  // This is the component's own record, so changes made through the pointer show up in GetData.
  // The master is not set here: the expected 00 depends on the failed parse having cleared the 5
  // left by the first packet.
  TVexonProtocolDataPacket* pPacket = protocol.pGetPacket();
  pPacket->vSetSlaveAddress(5);
  pPacket->vSetPacketType(vptGET);
  EXPECT_EQ(protocol.GetData(), "050003GETC9DB");
  protocol.ClearData();
  // Clearing puts the type back to vptNONE, for which the builder returns an empty text.
  EXPECT_EQ(protocol.GetData(), "");
  EXPECT_EQ(iPackets, 2);
}

}  // namespace
