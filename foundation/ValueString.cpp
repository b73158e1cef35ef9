/*
 * Keeps a byte string as a list of single heap bytes and turns it back into a String on request.
 * The constructors first run the default one, which switches off unique keys, and then append; the
 * assignments clear and then append. Text from outside reaches the list through vAppendBytes,
 * while vstrSubString copies byte by byte from list to list. The range operations pass their
 * 1-based start and count through u32ClampCount and subtract one only to index the list.
 */
#include "foundation/ValueString.h"

#include <cstring>

// Every byte is added under the empty key: no key is drawn for a byte.
TValueString::TValueString() { bytes_.u8UniqueKeys = 0; }

TValueString::TValueString(const char* pi8_data) : TValueString() { vAppend(pi8_data, 0); }

TValueString::TValueString(const String& str_data) : TValueString() { vAppend(str_data); }

TValueString::TValueString(const TValueString& vstr_data) : TValueString() {
  vAppend(vstr_data.strGetString());
}

TValueString& TValueString::operator=(const String& str_data) {
  vClear();
  vAppend(str_data);
  return *this;
}

TValueString& TValueString::operator=(const char* pi8_data) {
  vClear();
  vAppend(pi8_data, 0);
  return *this;
}

TValueString& TValueString::operator=(const TValueString& vstr_data) {
  // Read before clearing, so that assigning a byte string to itself keeps it.
  const String strData = vstr_data.strGetString();
  vClear();
  vAppend(strData);
  return *this;
}

void TValueString::vAppend(const String& str_data) {
  vAppendBytes(reinterpret_cast<const std::uint8_t*>(str_data.data()), str_data.size());
}

// A given length is taken as it stands, so NUL bytes inside it are kept; null appends nothing.
void TValueString::vAppend(const char* pi8_data, std::uint32_t u32Length) {
  if (pi8_data == nullptr) return;
  const std::size_t szLength = u32Length == 0 ? std::strlen(pi8_data) : u32Length;
  vAppendBytes(reinterpret_cast<const std::uint8_t*>(pi8_data), szLength);
}

void TValueString::vAppendBytes(const std::uint8_t* pu8Data, std::size_t szLength) {
  for (std::size_t i = 0; i < szLength; ++i) {
    bytes_.strAddItem(new unsigned char(pu8Data[i]), String());
  }
}

void TValueString::vClear() { bytes_.vClear(); }

String TValueString::strGetString() const {
  String strData;
  strData.reserve(bytes_.u32GetCount());
  for (std::uint32_t i = 0; i < bytes_.u32GetCount(); ++i) {
    strData.push_back(static_cast<char>(*bytes_.pGetItem(i)));
  }
  return strData;
}

std::uint32_t TValueString::u32GetLength() const { return bytes_.u32GetCount(); }

std::uint8_t* TValueString::pu8GetByteByIndex(std::uint32_t u32Index) const {
  return bytes_.pGetItem(u32Index);
}

std::uint8_t* TValueString::pu8GetByteByPosition(std::uint32_t u32Position) const {
  // Position 0 is caught first, because 0 - 1 would wrap to the largest index.
  return u32Position == 0 ? nullptr : bytes_.pGetItem(u32Position - 1);
}

std::uint32_t TValueString::u32ClampCount(std::uint32_t u32Start, std::uint32_t u32Count) const {
  const std::uint32_t u32Length = u32GetLength();
  if (u32Start == 0 || u32Start > u32Length) return 0;
  // Subtracting from the length cannot wrap, as adding start and count could. With 5 bytes, start
  // 4 and count 10, 5 - 3 leaves 2 bytes.
  const std::uint32_t u32Available = u32Length - (u32Start - 1);
  return u32Count < u32Available ? u32Count : u32Available;
}

TValueString TValueString::vstrSubString(std::uint32_t u32Start, std::uint32_t u32Count) const {
  TValueString vstrResult;
  const std::uint32_t u32Taken = u32ClampCount(u32Start, u32Count);
  for (std::uint32_t k = 0; k < u32Taken; ++k) {
    vstrResult.bytes_.strAddItem(new unsigned char(*bytes_.pGetItem(u32Start - 1 + k)), String());
  }
  return vstrResult;
}

void TValueString::vDelete(std::uint32_t u32Start, std::uint32_t u32Count) {
  const std::uint32_t u32Taken = u32ClampCount(u32Start, u32Count);
  // The index stays put because each deletion moves the next byte into it: two bytes from position
  // 2 of "ABCD" leave "AD".
  for (std::uint32_t k = 0; k < u32Taken; ++k) bytes_.bDelete(u32Start - 1);
}

TValueString TValueString::vstrCut(std::uint32_t u32Start, std::uint32_t u32Count,
                                   std::uint32_t u32Extra) {
  // When the range covers nothing, the extra bytes stay too.
  if (u32ClampCount(u32Start, u32Count) == 0) return TValueString();
  TValueString vstrResult = vstrSubString(u32Start, u32Count);
  vDelete(u32Start, u32Count);
  // The extra bytes now begin at u32Start: cutting (2, 2, 1) from "ABCDE" returns "BC" and leaves
  // "AE".
  vDelete(u32Start, u32Extra);
  return vstrResult;
}

std::uint32_t TValueString::u32GetValue() const {
  // Four bytes just fill 32 bits. The bytes 1 and 2 give 1 * 256 + 2 = 258, and an empty string
  // gives 0.
  if (u32GetLength() > 4) return 0;
  std::uint32_t u32Value = 0;
  for (std::uint32_t i = 0; i < u32GetLength(); ++i) u32Value = u32Value * 256 + *bytes_.pGetItem(i);
  return u32Value;
}
