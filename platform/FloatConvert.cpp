// Float to text and back, independent of the process locale: std::to_chars
// and std::from_chars never consult it.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/SysUtils.h"

std::atomic<char> DecimalSeparator{'.'};

namespace {

String strToChars(double value, std::chars_format format, int precision) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return String(buffer, result.ptr);
}

// Decimal exponent of the value once rounded to precision significant digits.
int iRoundedExponent(double value, int precision) {
  const String strScientific = strToChars(value, std::chars_format::scientific, precision - 1);
  return std::stoi(strScientific.substr(strScientific.find('e') + 1));
}

// "-1.2300E+010" style text trimmed to the general form "-1.23E10".
String strScientific(double value, int precision) {
  String strText = strToChars(value, std::chars_format::scientific, precision - 1);
  const std::size_t e = strText.find('e');
  String strMantissa = strText.substr(0, e);
  const int iExponent = std::stoi(strText.substr(e + 1));
  if (strMantissa.find('.') != String::npos) {
    while (strMantissa.back() == '0') strMantissa.pop_back();
    if (strMantissa.back() == '.') strMantissa.pop_back();
  }
  std::replace(strMantissa.begin(), strMantissa.end(), '.', DecimalSeparator.load());
  return strMantissa + "E" + std::to_string(iExponent);
}

bool bAllZeroDigits(const String& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

}  // namespace

String FloatToStrF(double value, TFloatFormat, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  precision = std::clamp(precision, 1, 17);
  digits = std::clamp(digits, 0, 18);

  const int iIntegerDigits = iRoundedExponent(value, precision) + 1;
  if (iIntegerDigits > precision) return strScientific(value, precision);

  // Round once, to whichever limit binds first: the decimals asked for or
  // the significant digits left after the integer part; pad with zeros.
  const int iDecimals = std::min(digits, precision - iIntegerDigits);
  String strText = strToChars(value, std::chars_format::fixed, iDecimals);
  if (digits > iDecimals) {
    if (iDecimals == 0) strText += '.';
    strText.append(static_cast<std::size_t>(digits - iDecimals), '0');
  }
  if (strText[0] == '-' && bAllZeroDigits(strText)) strText.erase(0, 1);
  std::replace(strText.begin(), strText.end(), '.', DecimalSeparator.load());
  return strText;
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
