// The byte string that carries device payloads, and the one- and two-byte
// holders in which the serial layer lays out framing values.
#pragma once

#include <cstdint>

#include "foundation/DynamicList.h"
#include "platform/SysUtils.h"

// An ordered sequence of bytes of any value, NUL included; a value type whose
// copies never share bytes. Each byte is a heap byte under a keyless item of
// its own list, so it suits short payloads; bulk data goes in TStreamBuffer.
// Positions are 1-based, indexes 0-based. Out-of-range starts and counts give
// an empty result or are clamped at the end, overflow-safe; access past the
// end gives null. Not shared between threads.
class TValueString {
 public:
  TValueString();
  // The bytes up to the terminating NUL; null gives the empty byte string.
  TValueString(const char* pi8_data);
  TValueString(const String& str_data);
  TValueString(const TValueString& vstr_data);

  TValueString& operator=(const String& str_data);
  TValueString& operator=(const char* pi8_data);
  TValueString& operator=(const TValueString& vstr_data);

  void vAppend(const String& str_data);
  // u32Length bytes from pi8_data; 0 means up to the terminating NUL.
  void vAppend(const char* pi8_data, std::uint32_t u32Length);
  void vClear();

  String strGetString() const;
  std::uint32_t u32GetLength() const;
  // The address of the stored byte, for reading and writing in place.
  std::uint8_t* pu8GetByteByIndex(std::uint32_t u32Index) const;
  std::uint8_t* pu8GetByteByPosition(std::uint32_t u32Position) const;

  // At most u32Count bytes from position u32Start.
  TValueString vstrSubString(std::uint32_t u32Start, std::uint32_t u32Count) const;
  // Removes at most u32Count bytes from position u32Start.
  void vDelete(std::uint32_t u32Start, std::uint32_t u32Count);
  // Takes out at most u32Count bytes from u32Start and returns them, then
  // drops u32Extra more bytes at the same position.
  TValueString vstrCut(std::uint32_t u32Start, std::uint32_t u32Count, std::uint32_t u32Extra);

  // Up to four bytes read big-endian; 0 for five bytes or more.
  std::uint32_t u32GetValue() const;

 private:
  // The bytes are appended in place: no key is ever drawn for a byte.
  void vAppendBytes(const std::uint8_t* pu8Data, std::size_t szLength);
  // The count of bytes from 1-based u32Start that exist, at most u32Count;
  // 0 when u32Start is 0 or past the end.
  std::uint32_t u32ClampCount(std::uint32_t u32Start, std::uint32_t u32Count) const;

  TDynamicList<unsigned char> bytes_;
};

// One byte.
struct v8_data {
  v8_data() = default;
  explicit v8_data(std::uint8_t u8Value) : u8Byte(u8Value) {}
  void vSetValue(std::uint8_t u8Value) { u8Byte = u8Value; }

  std::uint8_t u8Byte = 0;
};

// A 16-bit value as two bytes in line order: high byte first.
struct v16_data {
  v16_data() = default;
  explicit v16_data(std::uint16_t u16Value) { vSetValue(u16Value); }
  void vSetValue(std::uint16_t u16Value) {
    au8Bytes[0] = static_cast<std::uint8_t>(u16Value >> 8);
    au8Bytes[1] = static_cast<std::uint8_t>(u16Value & 0xFF);
  }

  std::uint8_t au8Bytes[2] = {0, 0};
};
