// The text helpers on arbitrary input; the first byte picks the routine:
//  0 StringHexToInt: a value for at most eight hex digits, else its
//    "Invalid HexString" exception;
//  1 escape and unescape: the round trip gives the bytes back in every mode
//    that escapes the backslash; unescaping never grows a text;
//  2 dTextToFloat: a number or the conversion error, 0 for a text with 'E';
//  3 strFloatToText of the next 8 bytes as a double: never an exponent,
//    always exactly the decimals asked for.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/NorvaBase.h"

using namespace NorvaBase;

namespace {

void vHexToInt(const String& strText) {
  String strDigits;
  for (char c : strText) {
    if (c != '\\') strDigits += c;
  }
  const bool bValid = strDigits.size() <= 8 && bIsHexString(strDigits);
  try {
    const std::int32_t i32Value = StringHexToInt(strText);
    if (!bValid) std::abort();
    const auto u32Expected = static_cast<std::uint32_t>(std::strtoul(strDigits.c_str(), nullptr, 16));
    if (!strDigits.empty() && static_cast<std::uint32_t>(i32Value) != u32Expected) std::abort();
    if (strDigits.empty() && i32Value != 0) std::abort();
  } catch (const Exception& error) {
    if (bValid || error.Message.find("Invalid HexString") == String::npos) std::abort();
  }
}

void vEscapeRoundTrip(const String& strText) {
  const std::uint8_t u8Mode = strText.empty() ? 0 : static_cast<std::uint8_t>(strText[0] % 6);
  String strAllowed;
  for (char c : strText.substr(0, 8)) {
    if (c != '\\') strAllowed += c;
  }
  const String strEscaped = strEscapeText(strText, u8Mode, strAllowed);
  if (strEscaped.size() < strText.size()) std::abort();
  // Modes 0 and 1 may leave a backslash as itself, which unescaping then
  // reads with the two bytes after it; the others escape every backslash.
  if (u8Mode >= 2 && strUnescapeHex(strEscaped) != strText) std::abort();
  if (strUnescapeHex(strText).size() > strText.size()) std::abort();
}

void vTextToFloat(const String& strText) {
  try {
    const double dValue = dTextToFloat(strText);
    if (strText.find('E') != String::npos && dValue != 0.0) std::abort();
  } catch (const EConvertError&) {
    if (strText.find('E') != String::npos) std::abort();
  }
}

void vFloatToText(const String& strInput) {
  if (strInput.size() < 9) return;
  double dValue = 0;
  std::memcpy(&dValue, strInput.data(), sizeof dValue);
  const std::uint8_t u8Decimals = static_cast<std::uint8_t>(strInput[8]) % 40;
  const String strText = strFloatToText(dValue, u8Decimals);
  if (std::isfinite(dValue) && strText.find('E') != String::npos) std::abort();
  std::size_t szSeparator = strText.find('.');
  if (szSeparator == String::npos) szSeparator = strText.find(',');
  if (szSeparator == String::npos || strText.size() - szSeparator - 1 != u8Decimals) std::abort();
  if (std::isfinite(dValue) && std::fabs(dValue) < 1e15 && u8Decimals > 0) {
    // Nine significant digits at most, rounded at the last decimal (the
    // runtime writes 18 decimals at most; further ones are zeros).
    const double dBack = dTextToFloat(strText);
    const int iDecimals = std::min<int>(u8Decimals, 18);
    const double dTolerance = std::max(std::fabs(dValue) * 1e-8, std::pow(10.0, -iDecimals) / 2) * 1.001;
    if (std::fabs(dBack - dValue) > dTolerance) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  const String strText(reinterpret_cast<const char*>(pu8Data) + 1, nSize - 1);
  switch (pu8Data[0] % 4) {
    case 0: vHexToInt(strText); break;
    case 1: vEscapeRoundTrip(strText); break;
    case 2: vTextToFloat(strText); break;
    default: vFloatToText(strText); break;
  }
  return 0;
}
