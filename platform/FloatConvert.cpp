// Float to text and back, independent of the process locale: std::to_chars
// and std::from_chars never consult it.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/SysUtils.h"

std::atomic<char> DecimalSeparator{'.'};

namespace {

// The exact decimal expansion of |value| (every double has a finite one of
// at most 1074 fraction digits): its integer digits ("0" when below 1) and
// its fraction digits.
struct TExactDecimal {
  String strInteger;
  String strFraction;
};

TExactDecimal exactOf(double value) {
  static thread_local char buffer[1500];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 1100);
  const String strText(buffer, result.ptr);
  const std::size_t point = strText.find('.');
  return {strText.substr(0, point), strText.substr(point + 1)};
}

// Keeps the first count digits of digits and rounds at the next one, half
// away from zero (a tie is decided on the exact expansion, so 0.125 rounds
// up to 0.13). May come back one digit longer, on a carry out of the front.
String strRoundDigits(const String& digits, std::size_t count) {
  String strKept = digits.substr(0, count);
  strKept.resize(count, '0');
  if (count < digits.size() && digits[count] >= '5') {
    std::size_t i = strKept.size();
    while (i > 0 && strKept[i - 1] == '9') strKept[--i] = '0';
    if (i == 0) {
      strKept.insert(strKept.begin(), '1');
    } else {
      ++strKept[i - 1];
    }
  }
  return strKept;
}

}  // namespace

String FloatToStr(double value) {
  if (std::isnan(value) || std::isinf(value)) return FloatToStrF(value, ffFixed, 15, 0);
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  String strText(buffer, result.ptr);
  std::replace(strText.begin(), strText.end(), '.', DecimalSeparator.load());
  const std::size_t exponent = strText.find('e');
  if (exponent == String::npos) return strText;
  // "1e+20" and "1e-05" are written "1E20" and "1E-5".
  const bool bNegative = strText[exponent + 1] == '-';
  std::size_t digits = exponent + 2;
  while (digits + 1 < strText.size() && strText[digits] == '0') ++digits;
  return strText.substr(0, exponent) + (bNegative ? "E-" : "E") + strText.substr(digits);
}

String FloatToStrF(double value, TFloatFormat, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  precision = std::clamp(precision, 1, 17);
  digits = std::clamp(digits, 0, 18);
  const String strSign = value < 0 ? "-" : "";
  const TExactDecimal exact = exactOf(value);

  // The significant digits and the decimal exponent of the first of them,
  // once rounded to precision digits.
  const String strAll = exact.strInteger + exact.strFraction;
  const std::size_t first = strAll.find_first_not_of('0');
  int iExponent = 0;
  if (first != String::npos) {
    iExponent = static_cast<int>(exact.strInteger.size()) - 1 - static_cast<int>(first);
    const String strSignificant = strAll.substr(first);
    String strRounded = strRoundDigits(strSignificant, static_cast<std::size_t>(precision));
    if (strRounded.size() > static_cast<std::size_t>(precision)) {
      ++iExponent;
      strRounded.pop_back();
    }
    if (iExponent + 1 > precision) {
      // More integer digits than precision: the general scientific form.
      while (strRounded.size() > 1 && strRounded.back() == '0') strRounded.pop_back();
      String strMantissa = strRounded.substr(0, 1);
      if (strRounded.size() > 1) strMantissa += DecimalSeparator.load() + strRounded.substr(1);
      return strSign + strMantissa + "E" + std::to_string(iExponent);
    }
  }

  // Round once, at whichever limit binds first: the decimals asked for or
  // the significant digits left after the integer part; pad with zeros.
  const int iDecimals = std::min(digits, precision - (iExponent + 1));
  const String strRounded =
      strRoundDigits(strAll, exact.strInteger.size() + static_cast<std::size_t>(iDecimals));
  const std::size_t integerDigits = strRounded.size() - static_cast<std::size_t>(iDecimals);
  String strText = strRounded.substr(0, integerDigits);
  String strFraction = strRounded.substr(integerDigits);
  strFraction.resize(static_cast<std::size_t>(digits), '0');
  if (digits > 0) strText += DecimalSeparator.load() + strFraction;
  const bool bZero = strText.find_first_of("123456789") == String::npos;
  return (bZero ? "" : strSign) + strText;
}

bool TryStrToFloat(const String& text, double& value) {
  const char cSeparator = DecimalSeparator.load();
  String strNormal;
  std::size_t i = 0;
  auto bBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < text.size() && bBlank(text[i])) ++i;
  std::size_t end = text.size();
  while (end > i && bBlank(text[end - 1])) --end;

  if (i < end && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') strNormal += '-';
    ++i;
  }
  bool bDigits = false;
  bool bSeparator = false;
  for (; i < end && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      bDigits = true;
      strNormal += c;
    } else if (c == cSeparator && !bSeparator) {
      bSeparator = true;
      strNormal += '.';
    } else {
      return false;
    }
  }
  if (!bDigits) return false;
  if (i < end) {
    strNormal += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) strNormal += text[i++];
    if (i == end) return false;
    for (; i < end; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      strNormal += text[i];
    }
  }
  double dResult = 0;
  const char* pEnd = strNormal.data() + strNormal.size();
  const auto result = std::from_chars(strNormal.data(), pEnd, dResult);
  if (result.ec != std::errc() || result.ptr != pEnd) return false;
  value = dResult;
  return true;
}

double StrToFloat(const String& text) {
  double dValue = 0;
  if (!TryStrToFloat(text, dValue)) {
    throw EConvertError("'" + text + "' is not a valid floating point value");
  }
  return dValue;
}
