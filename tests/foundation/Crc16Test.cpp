/*
 * Checks the 16-bit CRC as free functions and as a component that stores its parameters as hex
 * text. Both are run over the same nine digits, so results can be compared between the two and
 * with known models. The component starts from a preset, can be changed field by field, and can
 * also take explicit parameters for one call without losing its own.
 */
#include "foundation/Crc16ccitt.h"

#include <gtest/gtest.h>

namespace {

const String kCheck = "123456789";

// One flag drives both reflections, which fits the models tested with it. The mixed cases call the
// function directly.
std::uint16_t u16Crc(const String& strText, std::uint16_t u16Init, std::uint16_t u16Poly,
                     bool bReflect, std::uint16_t u16Xor) {
  return u16CountCRC16(reinterpret_cast<const std::uint8_t*>(strText.data()), strText.size(),
                       u16Init, u16Poly, bReflect, bReflect, u16Xor);
}

// The published check values of the parametrised model.
TEST(CountCRC16, PublishedCheckValues) {
  EXPECT_EQ(strCountCRC16(kCheck), "906E");  // CRC-16/X-25
  EXPECT_EQ(u16Crc(kCheck, 0xFFFF, 0x1021, false, 0x0000), 0x29B1);  // CCITT-FALSE
  EXPECT_EQ(u16Crc(kCheck, 0x0000, 0x8005, true, 0x0000), 0xBB3D);   // ARC
  // This differs from the default model in the final XOR alone: 0x6F91 ^ 0xFFFF is 0x906E, the
  // value in the first check.
  EXPECT_EQ(u16Crc(kCheck, 0xFFFF, 0x1021, true, 0x0000), 0x6F91);   // MCRF4XX
  EXPECT_EQ(u16Crc(kCheck, 0x0000, 0x1021, false, 0x0000), 0x31C3);  // XMODEM
  EXPECT_EQ(u16Crc(kCheck, 0x0000, 0x1021, true, 0x0000), 0x2189);   // KERMIT
  // The protected file container's parameters.
  EXPECT_EQ(u16Crc(kCheck, 0x1234, 0x1021, true, 0xEEEE), 0xDB5C);
}

TEST(CountCRC16, MixedReflectionsAndEmptyInput) {
  // Reflecting data only or result only are distinct models.
  EXPECT_NE(u16CountCRC16(reinterpret_cast<const std::uint8_t*>(kCheck.data()), 9, 0xFFFF,
                          0x1021, true, false, 0),
            u16CountCRC16(reinterpret_cast<const std::uint8_t*>(kCheck.data()), 9, 0xFFFF,
                          0x1021, false, true, 0));
  // The default start value FFFF is the same when reflected, and XOR with FFFF turns it into 0000.
  EXPECT_EQ(strCountCRC16(""), "0000");
  // Empty input: the initial value, reflected when the result is, then XORed.
  EXPECT_EQ(u16CountCRC16(nullptr, 0, 0x1234, 0x1021, true, true, 0xEEEE), 0x2C48 ^ 0xEEEE);
  // With no reflection and no XOR the start value comes back unchanged. A null pointer is accepted
  // because the length is 0.
  EXPECT_EQ(u16CountCRC16(nullptr, 0, 0x1234, 0x1021, false, false, 0), 0x1234);
}

TEST(CountCRC16, HexTextIsFourUpperCaseDigitsAndBinarySafe) {
  // A CRC below 0x1000 keeps its leading zeros.
  const String strText("\0\x01", 2);
  // From a start value of 0 a leading NUL leaves the register at 0, so the result equals that of
  // the single byte 01 below.
  const String strHex = strCountCRC16Ex(strText, 0, 0x1021, false, false, 0);
  EXPECT_EQ(strHex, "1021");
  EXPECT_EQ(strCountCRC16Ex(String(1, '\0'), 0, 0x1021, false, false, 0), "0000");
  EXPECT_EQ(strCountCRC16Ex(String(1, '\x01'), 0, 0x1021, false, false, 0), "1021");
  // A byte above 7F must enter as 128 and not as a negative char. From 8000 the eight shifts give
  // 1021, 2042, 4084, 8108, 1231, 2462, 48C4 and 9188.
  EXPECT_EQ(strCountCRC16Ex("\x80", 0, 0x1021, false, false, 0), "9188");
  // Bytes after a NUL count.
  EXPECT_NE(strCountCRC16(String("A\0B", 3)), strCountCRC16("A"));
}

TEST(ReverseBits, ReversesAllThirtyTwoBits) {
  EXPECT_EQ(u32ReverseBits(1), 0x80000000u);
  EXPECT_EQ(u32ReverseBits(0x80000000u), 1u);
  // All 32 bits are turned round, so the 16-bit value 1234 ends up as 2C48 in the upper half.
  EXPECT_EQ(u32ReverseBits(0x1234), 0x2C480000u);
  EXPECT_EQ(u32ReverseBits(0x12345678u), 0x1E6A2C48u);
}

TEST(CRC16CCITTComponent, PresetsGiveTheirCheckValues) {
  TCRC16CCITT crc;
  EXPECT_EQ(crc.GetPreset(), pNORVA);
  EXPECT_EQ(crc.CountCRC(kCheck), "906E");
  const struct {
    TdPreset tdPreset;
    const char* pszInit;
    const char* pszPoly;
    const char* pszXor;
    bool bReflect;
    const char* pszCheck;
  } kPresets[] = {
      {pCCITT, "FFFF", "1021", "0000", false, "29B1"},
      {pCRC16, "0000", "8005", "0000", true, "BB3D"},
      {pRADIO_MODEM, "FFFF", "1021", "0000", true, "6F91"},
      {pNORVA, "FFFF", "1021", "FFFF", true, "906E"},
  };
  // The same component goes through all presets, so a preset that failed to set one of its five
  // parameters would show the value left by the one before.
  for (const auto& p : kPresets) {
    crc.vSetPreset(p.tdPreset);
    EXPECT_EQ(crc.GetPreset(), p.tdPreset);
    EXPECT_EQ(crc.strGetInitialValue(), p.pszInit);
    EXPECT_EQ(crc.strGetPoly(), p.pszPoly);
    EXPECT_EQ(crc.strGetFinalXor(), p.pszXor);
    EXPECT_EQ(crc.GetReverseDatabits(), p.bReflect);
    EXPECT_EQ(crc.GetReverseResult(), p.bReflect);
    EXPECT_EQ(crc.CountCRC(kCheck), p.pszCheck) << int(p.tdPreset);
  }
  // An unknown preset changes nothing.
  crc.vSetPreset(static_cast<TdPreset>(7));
  EXPECT_EQ(crc.GetPreset(), pNORVA);
  EXPECT_EQ(crc.CountCRC(kCheck), "906E");
}

TEST(CRC16CCITTComponent, HexPropertiesKeepLastFourUpperCaseDigits) {
  TCRC16CCITT crc;
  // Longer input loses its leading digits, shorter input is padded with zeros, and empty input
  // counts as zero.
  crc.vSetPoly("11021");
  EXPECT_EQ(crc.strGetPoly(), "1021");
  crc.vSetInitialValue("0");
  EXPECT_EQ(crc.strGetInitialValue(), "0000");
  crc.vSetFinalXor("");
  EXPECT_EQ(crc.strGetFinalXor(), "0000");
  crc.SetReverseDatabits(false);
  crc.SetReverseResult(false);
  EXPECT_EQ(crc.CountCRC(kCheck), "31C3");  // XMODEM from hand-set parameters

  // The bad texts all have four characters, so it is their content that is refused: lower case, a
  // letter past F, a backslash and a space. The value is checked before it is stored, so the
  // polynomial keeps its old text.
  for (const char* pszBad : {"1a2b", "12G4", "\\123", " 123"}) {
    try {
      crc.vSetPoly(pszBad);
      ADD_FAILURE() << "accepted " << pszBad;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message.find("Invalid HexString"), String::npos) << e.Message;
    }
    EXPECT_EQ(crc.strGetPoly(), "1021") << pszBad;
  }
}

TEST(CRC16CCITTComponent, ExplicitParametersIgnoreTheComponentsOwn) {
  TCRC16CCITT crc;
  // A preset with different parameters makes it visible if a call with explicit ones falls back on
  // the stored ones.
  crc.vSetPreset(pCCITT);
  // Argument order: reverse data bits before reverse result.
  EXPECT_EQ(crc.CountCRC(kCheck, 0x1234, 0x1021, true, true, 0xEEEE), "DB5C");
  // The free function takes its two flags in the opposite order, result first, so true, false here
  // matches false, true there. Equal flags would hide a mix-up.
  EXPECT_EQ(crc.strCountCRC(kCheck, 0xFFFF, 0x1021, true, false, 0),
            strCountCRC16Ex(kCheck, 0xFFFF, 0x1021, false, true, 0));
  // The explicit calls have left the stored preset as it was.
  EXPECT_EQ(crc.CountCRC(kCheck), "29B1");
}

}  // namespace
