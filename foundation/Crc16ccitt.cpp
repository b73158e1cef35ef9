/*
 * Computes 16-bit CRCs over bytes or text, with the start value, polynomial, bit reversals and
 * final XOR chosen by the caller. One routine does the arithmetic, working from tables built at
 * compile time for polynomial 1021 and bit by bit for others; the text functions wrap it and
 * format the result as hex. The component adds a stored parameter set, filled from a preset or
 * through checked hex setters, and passes it down to the same routine.
 */
#include "foundation/Crc16ccitt.h"

#include <array>

#include "foundation/NorvaBase.h"

namespace {

// The register after eight left shifts, the polynomial XORed in after each
// shift that pushes out a set top bit.
constexpr std::uint16_t u16ShiftByte(std::uint16_t u16Register, std::uint16_t u16Polynomial) {
  for (int bit = 0; bit < 8; ++bit) {
    // The top bit is read before the shift, since the cast back to 16 bits drops it.
    const bool bTopSet = (u16Register & 0x8000u) != 0;
    u16Register = static_cast<std::uint16_t>(u16Register << 1);
    if (bTopSet) u16Register ^= u16Polynomial;
  }
  return u16Register;
}

constexpr std::uint16_t kPoly1021 = 0x1021;

// Entry i is what eight shifts make of i placed in the register's high byte. For i = 1 the
// register 0100 reaches 8000 after seven shifts, and the eighth pushes the bit out and leaves
// 1021.
constexpr std::array<std::uint16_t, 256> kTable1021 = [] {
  std::array<std::uint16_t, 256> table{};
  for (std::uint16_t i = 0; i < 256; ++i) table[i] = u16ShiftByte(static_cast<std::uint16_t>(i << 8), kPoly1021);
  return table;
}();

// Each byte with its bit order turned round, so 01 gives 80 and 31 gives 8C.
constexpr std::array<std::uint8_t, 256> kReflectedBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    std::uint8_t u8Reflected = 0;
    for (int bit = 0; bit < 8; ++bit) u8Reflected |= static_cast<std::uint8_t>(((i >> bit) & 1) << (7 - bit));
    table[static_cast<std::size_t>(i)] = u8Reflected;
  }
  return table;
}();

// The 32-bit reversal leaves the 16 reversed bits in the upper half, hence the shift: 0001 becomes
// 80000000 and then 8000.
std::uint16_t u16ReflectWord(std::uint16_t u16Value) {
  return static_cast<std::uint16_t>(u32ReverseBits(u16Value) >> 16);
}

struct TPresetParameters {
  std::uint16_t u16InitialValue;
  std::uint16_t u16Poly;
  std::uint16_t u16FinalXor;
  bool bReverseDatabits;
  bool bReverseResult;
};

// Rows are indexed by the TdPreset value, so their order must follow the enum.
constexpr std::array<TPresetParameters, 4> kPresets = {{
    {0xFFFF, 0x1021, 0x0000, false, false},  // pCCITT
    {0x0000, 0x8005, 0x0000, true, true},    // pCRC16
    {0xFFFF, 0x1021, 0x0000, true, true},    // pRADIO_MODEM
    {0xFFFF, 0x1021, 0xFFFF, true, true},    // pNORVA
}};

}  // namespace

std::uint32_t u32ReverseBits(std::uint32_t u32Value) {
  std::uint32_t u32Result = 0;
  for (int i = 0; i < 32; ++i) {
    // Each pass takes the lowest bit off the value and pushes it in at the low end of the result,
    // so the bit taken first ends at the top.
    u32Result = (u32Result << 1) | (u32Value & 1u);
    u32Value >>= 1;
  }
  return u32Result;
}

// The register shifts left throughout; reflected variants are had by reversing each data byte on
// the way in and the register on the way out. With length 0 no data is read and only the closing
// steps apply: initial FFFF, reflected, with final XOR FFFF gives 0000.
std::uint16_t u16CountCRC16(const std::uint8_t* pu8Data, std::size_t nLength,
                            std::uint16_t u16InitialValue, std::uint16_t u16Polynomial,
                            bool bReflectResult, bool bReflectData, std::uint16_t u16FinalXor) {
  std::uint16_t u16Register = u16InitialValue;
  if (u16Polynomial == kPoly1021) {
    // Every checksum of the system uses this polynomial: a byte per step.
    for (std::size_t i = 0; i < nLength; ++i) {
      const std::uint8_t u8Byte = bReflectData ? kReflectedBytes[pu8Data[i]] : pu8Data[i];
      // The high byte of the register, XORed with the data byte, picks the table entry, and the
      // low byte moves up. For a first byte 31, reflected to 8C, with the register at FFFF, the
      // index is FF ^ 8C = 73 and the new register is FF00 ^ kTable1021[73].
      u16Register = static_cast<std::uint16_t>((u16Register << 8) ^
                                               kTable1021[((u16Register >> 8) ^ u8Byte) & 0xFF]);
    }
  } else {
    for (std::size_t i = 0; i < nLength; ++i) {
      const std::uint8_t u8Byte = bReflectData ? kReflectedBytes[pu8Data[i]] : pu8Data[i];
      // The same step without a table: the byte goes into the high half before the eight shifts.
      u16Register = u16ShiftByte(static_cast<std::uint16_t>(u16Register ^ (u8Byte << 8)), u16Polynomial);
    }
  }
  // The reversal must come before the final XOR. Register 0001 with XOR 00FF gives 80FF this way,
  // but 7F00 the other way round.
  if (bReflectResult) u16Register = u16ReflectWord(u16Register);
  return u16Register ^ u16FinalXor;
}

String strCountCRC16Ex(const String& strText, std::uint16_t u16InitialValue,
                       std::uint16_t u16Polynomial, bool bReflectResult, bool bReflectData,
                       std::uint16_t u16FinalXor) {
  const std::uint16_t u16Crc =
      u16CountCRC16(reinterpret_cast<const std::uint8_t*>(strText.data()), strText.size(),
                    u16InitialValue, u16Polynomial, bReflectResult, bReflectData, u16FinalXor);
  return NorvaBase::strIntToHexPadded(u16Crc, 4);
}

// The values repeat the pNORVA row of kPresets, so a component on that preset gives the same
// digits; the two have to be changed together.
String strCountCRC16(const String& strText) {
  return strCountCRC16Ex(strText, 0xFFFF, 0x1021, true, true, 0xFFFF);
}

TCRC16CCITT::TCRC16CCITT(TComponent* pOwner) : TComponent(pOwner) { vSetPreset(pNORVA); }

// The bound check comes before the table access because the enum's byte can hold values beyond the
// four rows. Later changes to single parameters leave m_tdPreset as it is, so it names the preset
// last loaded.
void TCRC16CCITT::vSetPreset(TdPreset tdPreset) {
  if (tdPreset >= kPresets.size()) return;
  const TPresetParameters& preset = kPresets[tdPreset];
  m_tdPreset = tdPreset;
  m_u16InitialValue = preset.u16InitialValue;
  m_u16Poly = preset.u16Poly;
  m_u16FinalXor = preset.u16FinalXor;
  m_bReverseDatabits = preset.bReverseDatabits;
  m_bReverseResult = preset.bReverseResult;
}

// Shared by the three hex setters; pszSetter serves only to name the caller in the exception. At
// most four digits reach the conversion, so the result fits 16 bits.
std::uint16_t TCRC16CCITT::u16HexProperty(const String& strValue, const char* pszSetter) {
  // Only the last 4 characters count, so "11021" keeps "1021".
  const String strDigits = strValue.size() > 4 ? strValue.substr(strValue.size() - 4) : strValue;
  // The properties are upper-case hex; the shared conversion would also take
  // lower case and backslashes.
  for (char c : strDigits) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      throw Exception(NorvaBase::strExceptionText("Invalid HexString '" + strDigits + "'",
                                                  String("TCRC16CCITT::") + pszSetter));
    }
  }
  return static_cast<std::uint16_t>(NorvaBase::StringHexToInt(strDigits));
}

String TCRC16CCITT::strGetInitialValue() const {
  return NorvaBase::strIntToHexPadded(m_u16InitialValue, 4);
}

void TCRC16CCITT::vSetInitialValue(const String& strValue) {
  // The helper throws before the assignment takes place, so a rejected text leaves the old value.
  m_u16InitialValue = u16HexProperty(strValue, "vSetInitialValue");
}

String TCRC16CCITT::strGetPoly() const { return NorvaBase::strIntToHexPadded(m_u16Poly, 4); }

void TCRC16CCITT::vSetPoly(const String& strValue) {
  m_u16Poly = u16HexProperty(strValue, "vSetPoly");
}

String TCRC16CCITT::strGetFinalXor() const {
  return NorvaBase::strIntToHexPadded(m_u16FinalXor, 4);
}

void TCRC16CCITT::vSetFinalXor(const String& strValue) {
  m_u16FinalXor = u16HexProperty(strValue, "vSetFinalXor");
}

String TCRC16CCITT::CountCRC(const String& strText) const {
  return strCountCRC(strText, m_u16InitialValue, m_u16Poly, m_bReverseDatabits, m_bReverseResult,
                     m_u16FinalXor);
}

// Uses only the arguments; the component's own parameters are neither read nor changed.
String TCRC16CCITT::CountCRC(const String& strText, std::uint16_t u16InitialValue,
                             std::uint16_t u16Polynomial, bool bReverseDatabits,
                             bool bReverseResult, std::uint16_t u16FinalXor) const {
  return strCountCRC(strText, u16InitialValue, u16Polynomial, bReverseDatabits, bReverseResult,
                     u16FinalXor);
}

String TCRC16CCITT::strCountCRC(const String& strText, std::uint16_t u16InitialValue,
                                std::uint16_t u16Polynomial, bool bReverseDatabits,
                                bool bReverseResult, std::uint16_t u16FinalXor) const {
  // The two flags change places here: the component's methods take data before result, the free
  // functions result before data. Both are bool, so the compiler would not notice a mix-up.
  return strCountCRC16Ex(strText, u16InitialValue, u16Polynomial, bReverseResult,
                         bReverseDatabits, u16FinalXor);
}
