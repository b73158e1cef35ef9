// CRC-16 in the parametrised model (width 16; init, poly, refin, refout,
// xorout): the checksum of the device packets, of the serial port's length
// framing and of the protected file container's trailer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Component.h"
#include "platform/SysUtils.h"

// The free routines hold no state and may run on any thread. Any bytes are
// accepted, the empty input included.

// The CRC of nLength bytes at pu8Data. The initial value is loaded
// unreflected; a reflected (right-shifting) variant would start from its
// bit-reversed form.
std::uint16_t u16CountCRC16(const std::uint8_t* pu8Data, std::size_t nLength,
                            std::uint16_t u16InitialValue, std::uint16_t u16Polynomial,
                            bool bReflectResult, bool bReflectData, std::uint16_t u16FinalXor);

// The CRC of the text's bytes as exactly 4 upper-case hex digits.
String strCountCRC16Ex(const String& strText, std::uint16_t u16InitialValue,
                       std::uint16_t u16Polynomial, bool bReflectResult, bool bReflectData,
                       std::uint16_t u16FinalXor);

// CRC-16/X-25 (FFFF, 1021, reflected, final XOR FFFF): the device packets'
// checksum; "123456789" gives "906E".
String strCountCRC16(const String& strText);

// The 32-bit value with its bit order reversed (bit 0 becomes bit 31).
std::uint32_t u32ReverseBits(std::uint32_t u32Value);

enum TdPreset : std::uint8_t {
  pCCITT = 0,        // CRC-16/CCITT-FALSE
  pCRC16 = 1,        // CRC-16/ARC
  pRADIO_MODEM = 2,  // CRC-16/MCRF4XX
  pNORVA = 3,        // CRC-16/X-25
};

// A non-visual component holding one CRC parameter set, pNORVA on
// construction. Owned by its owner component; GUI thread only. The hex
// setters take upper-case hex digits only (the last 4 of a longer text) and
// throw Exception "Invalid HexString" for anything else, keeping the value.
class TCRC16CCITT : public TComponent {
 public:
  explicit TCRC16CCITT(TComponent* pOwner = nullptr);

  TdPreset GetPreset() const { return m_tdPreset; }
  // Loads the preset's five parameters; a value outside the four presets is
  // ignored.
  void vSetPreset(TdPreset tdPreset);

  String strGetInitialValue() const;
  void vSetInitialValue(const String& strValue);
  String strGetPoly() const;
  void vSetPoly(const String& strValue);
  String strGetFinalXor() const;
  void vSetFinalXor(const String& strValue);

  bool GetReverseDatabits() const { return m_bReverseDatabits; }
  void SetReverseDatabits(bool bValue) { m_bReverseDatabits = bValue; }
  bool GetReverseResult() const { return m_bReverseResult; }
  void SetReverseResult(bool bValue) { m_bReverseResult = bValue; }

  // The CRC of the text as 4 hex digits, with this component's parameters.
  String CountCRC(const String& strText) const;
  // The same with explicit parameters; strCountCRC is the same routine.
  String CountCRC(const String& strText, std::uint16_t u16InitialValue,
                  std::uint16_t u16Polynomial, bool bReverseDatabits, bool bReverseResult,
                  std::uint16_t u16FinalXor) const;
  String strCountCRC(const String& strText, std::uint16_t u16InitialValue,
                     std::uint16_t u16Polynomial, bool bReverseDatabits, bool bReverseResult,
                     std::uint16_t u16FinalXor) const;

 private:
  static std::uint16_t u16HexProperty(const String& strValue, const char* pszSetter);

  TdPreset m_tdPreset = pNORVA;
  std::uint16_t m_u16InitialValue = 0;
  std::uint16_t m_u16Poly = 0;
  std::uint16_t m_u16FinalXor = 0;
  bool m_bReverseDatabits = false;
  bool m_bReverseResult = false;
};
