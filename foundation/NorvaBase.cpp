/*
 * Converts between text, numbers, hex digits and escaped bytes, and drives window controls and
 * modal boxes, through free functions that keep nothing between calls. The hex and escape routines
 * share one digit table for writing and one digit decoder for reading. For the control routines a
 * name pattern is parsed once into a kind and a bare text, and a recursive walk over the children
 * then compares names against it. Failures take two routes: the text-to-number converters throw,
 * while the boxes and the enabling walk swallow exceptions.
 */
#include "foundation/NorvaBase.h"

#include <algorithm>
#include <cmath>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/StringList.h"

namespace NorvaBase {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The -1 result doubles as the hex test, so a caller must rule it out before doing arithmetic with
// the value.
int iHexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The parameter has to be unsigned: a negative char would give a negative table index after the
// shift. Byte 0x0A becomes "\0A", so the result is three characters long whatever the byte.
String strHexByte(unsigned char u8Byte) {
  return String{'\\', kHexDigits[u8Byte >> 4], kHexDigits[u8Byte & 0x0F]};
}

bool bIsAsciiAlphaNumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Modes 2 and 4 write the backslash itself as "\5C", so strUnescapeHex turns their output back
// into exactly the original text.
bool bStaysUnescaped(unsigned char c, std::uint8_t u8Mode, const String& strAllowed) {
  switch (u8Mode) {
    case 0: return c < 128;
    case 1: return c >= 32 && c <= 127;
    case 2: return bIsAsciiAlphaNumeric(c);
    case 3: return strAllowed.find(static_cast<char>(c)) != String::npos;
    default: return false;
  }
}

// "-1.2345E11" as "-123450000000": the mantissa's digits, then zeros up to
// the exponent's place.
String strExpandExponent(const String& strScientific) {
  const std::size_t szE = strScientific.find('E');
  const int iExponent = std::stoi(strScientific.substr(szE + 1));
  String strResult;
  String strDigits;
  for (char c : strScientific.substr(0, szE)) {
    if (c == '-') strResult += c;
    if (bIsDigit(c)) strDigits += c;
  }
  // A number with exponent 11 has 12 integer digits, so "12345" gets seven zeros. The resize would
  // cut digits if the mantissa had more than exponent + 1 of them.
  strDigits.resize(static_cast<std::size_t>(iExponent) + 1, '0');
  return strResult + strDigits;
}

// Name patterns of the control routines.
enum class TPatternKind { All, Contains, BeginsOrEnds, Exact };

struct TNamePattern {
  TPatternKind Kind = TPatternKind::Exact;
  String strText;  // without its '*'
};

// The lone "*" is handled first because it would otherwise count as a leading star with an empty
// text. The size test before back() keeps an empty pattern from being read. A star only in the
// middle, as in "a*b", is an ordinary character, and the pattern stays Exact.
TNamePattern patternOf(const String& strPattern) {
  if (strPattern == "*") return {TPatternKind::All, String()};
  const bool bLeading = !strPattern.empty() && strPattern.front() == '*';
  const bool bTrailing = strPattern.size() > 1 && strPattern.back() == '*';
  if (bLeading && bTrailing) return {TPatternKind::Contains, strReplaceAll(strPattern, "*", "")};
  if (bLeading || bTrailing) {
    String strText = strPattern;
    strText.erase(strText.find('*'), 1);
    return {TPatternKind::BeginsOrEnds, strText};
  }
  return {TPatternKind::Exact, strPattern};
}

bool bNameMatches(const String& strName, const TNamePattern& pattern) {
  switch (pattern.Kind) {
    case TPatternKind::All: return true;
    case TPatternKind::Contains: return strName.find(pattern.strText) != String::npos;
    // The side the star stood on is not kept: "Edit*" matches "EditName" and "NameEdit" alike.
    case TPatternKind::BeginsOrEnds: return strName.starts_with(pattern.strText) ||
                                            strName.ends_with(pattern.strText);
    case TPatternKind::Exact: return strName == pattern.strText;
  }
  return false;
}

// A container worth descending into: a lone child is part of a compound
// control (a spin edit's button), not a control of the window.
TWinControl* pAsContainer(TControl* pControl) {
  // The cast gives null for a null control as well as for one that cannot hold children, so
  // callers need no test of their own.
  auto* pContainer = dynamic_cast<TWinControl*>(pControl);
  return pContainer != nullptr && pContainer->ControlCount() >= 2 ? pContainer : nullptr;
}

void vSetControlsEnabled(TWinControl* pParent, const TNamePattern& pattern, bool bEnabled) {
  if (pParent == nullptr) return;
  // Exact and Contains stop at the first match, but only on their own level: a nested container
  // met before it has already been walked and may have switched a control of its own. All and
  // BeginsOrEnds go through every child.
  const bool bFirstOnly = pattern.Kind == TPatternKind::Exact || pattern.Kind == TPatternKind::Contains;
  for (int i = 0; i < pParent->ControlCount(); ++i) {
    try {
      TControl* pChild = pParent->Controls(i);
      if (pChild == nullptr) continue;
      // Nested containers are matched by the same pattern as the top level.
      if (TWinControl* pContainer = pAsContainer(pChild)) vSetControlsEnabled(pContainer, pattern, bEnabled);
      if (bNameMatches(pChild->Name, pattern)) {
        pChild->SetEnabled(bEnabled);
        if (bFirstOnly) return;
      }
    } catch (...) {
      // One faulty child must not keep the others in their old state.
    }
  }
}

// Needs a non-null parent, which pFindControlByName checks and pAsContainer ensures for the nested
// calls.
TControl* pFindControl(TWinControl* pParent, const TNamePattern& pattern, bool bRecursive) {
  TControl* pFound = nullptr;
  for (int i = 0; pFound == nullptr && i < pParent->ControlCount(); ++i) {
    TControl* pChild = pParent->Controls(i);
    if (pChild == nullptr) continue;
    TWinControl* pContainer = bRecursive ? pAsContainer(pChild) : nullptr;
    if (pContainer != nullptr) pFound = pFindControl(pContainer, pattern, bRecursive);
    // Tested after the descent on purpose: a container whose own name matches replaces a match
    // found inside it.
    if (bNameMatches(pChild->Name, pattern)) pFound = pChild;
  }
  return pFound;
}

void vShowMessage(const String& strText, TMsgDlgType tdType) {
  try {
    MessageDlg(strText, tdType, {mbOK});
  } catch (...) {
    // A box that cannot be shown must not take its caller down with it.
  }
}

}  // namespace

String strExceptionText(const String& strMessage, const String& strWhere) {
  return "Exception Error => " + strMessage + " => [" + strWhere + "]";
}

String strReplaceAll(const String& strText, const String& strSearch, const String& strReplacement) {
  // An empty search would be found at szFrom again and again without moving it, and the loop would
  // never end.
  if (strSearch.empty()) return strText;
  String strResult;
  std::size_t szFrom = 0;
  for (std::size_t szAt = strText.find(strSearch); szAt != String::npos;
       szAt = strText.find(strSearch, szFrom)) {
    strResult.append(strText, szFrom, szAt - szFrom);
    strResult += strReplacement;
    szFrom = szAt + strSearch.size();
  }
  strResult.append(strText, szFrom, String::npos);
  return strResult;
}

// With ";" as delimiter "a;;b" gives "a", "" and "b". The loop also stops once the rest equals the
// delimiter, so ";" alone gives no line and "a;;" gives just "a".
void vSplitText(const String& strText, const String& strDelimiter, TStrings* pLines) {
  if (pLines == nullptr) return;
  pLines->Clear();
  std::size_t szFrom = 0;
  // A delimiter that ends the text closes the last line; it opens no empty one.
  while (szFrom < strText.size() && strText.compare(szFrom, String::npos, strDelimiter) != 0) {
    // An empty delimiter counts as not found, which makes the whole text one line; find would
    // return szFrom each time and the loop would not advance.
    const std::size_t szAt = strDelimiter.empty() ? String::npos : strText.find(strDelimiter, szFrom);
    if (szAt == String::npos) {
      pLines->Add(strText.substr(szFrom));
      return;
    }
    pLines->Add(strText.substr(szFrom, szAt - szFrom));
    szFrom = szAt + strDelimiter.size();
  }
}

String strJoinStrings(const String& strDelimiter, TStrings* pLines) {
  String strResult;
  if (pLines == nullptr) return strResult;
  for (int i = 0; i < pLines->Count(); ++i) {
    // The index is tested rather than strResult being empty, so empty lines at the start keep
    // their delimiters.
    if (i > 0) strResult += strDelimiter;
    strResult += pLines->Strings(i);
  }
  return strResult;
}

String strFloatToText(double dValue, std::uint8_t u8Decimals) {
  String strText = FloatToStrF(dValue, ffFixed, 9, u8Decimals);
  if (strText.find('E') != String::npos && std::isfinite(dValue)) {
    // The runtime's exponent form for more than 9 integer digits: the
    // integer part is written out in full instead.
    strText = strExpandExponent(strText);
    // Gives the search below a separator to find, so that the resize pads zeros behind it.
    if (u8Decimals > 0) strText += DecimalSeparator.load();
  }
  // Without a separator (0 decimals, NAN, INF) a ',' is appended; then the
  // decimals are cut or padded to their number.
  std::size_t szSeparator = strText.find('.');
  if (szSeparator == String::npos) szSeparator = strText.find(',');
  if (szSeparator == String::npos) {
    // With 0 decimals "12" becomes "12,00", the separator is at index 2, and the resize to 3
    // characters leaves "12,".
    strText += ",00";
    szSeparator = strText.size() - 3;
  }
  strText.resize(szSeparator + 1 + u8Decimals, '0');
  return strText;
}

// The text is tried as it stands, then once more with its first ',' turned into '.', or, if it has
// no comma, its first '.' into ','. Where the separator is ',', "1.5" fails at first and is then
// read as "1,5". The second attempt uses the throwing call, so a text that fails both ways raises
// the error.
double dTextToFloat(const String& strText) {
  if (strText.find('E') != String::npos) return 0.0;
  double dValue = 0.0;
  if (TryStrToFloat(strText, dValue)) return dValue;
  String strOther = strText;
  const std::size_t szComma = strOther.find(',');
  if (szComma != String::npos) {
    strOther[szComma] = '.';
  } else if (const std::size_t szPoint = strOther.find('.'); szPoint != String::npos) {
    strOther[szPoint] = ',';
  }
  return StrToFloat(strOther);
}

String strIntToText(std::int64_t i64Value) { return IntToStr(i64Value); }

String strBoolToText(std::uint8_t u8Value) { return IntToStr(static_cast<unsigned>(u8Value)); }

String strIntToHexPadded(std::int32_t i32Value, std::uint16_t u16Digits) {
  return IntToHex(i32Value, u16Digits).substr(0, u16Digits);
}

std::int32_t StringHexToInt(const String& strText) {
  // Backslashes go before the length test, so "\12\34" counts as four digits and gives 0x1234.
  const String strDigits = strReplaceAll(UpperCase(strText), "\\", "");
  // More than eight digits would not fit in 32 bits.
  if (strDigits.size() > 8 || !bIsHexString(strDigits)) {
    throw Exception(strExceptionText("Invalid HexString '" + strDigits + "'", "NorvaBase::StringHexToInt"));
  }
  std::uint32_t u32Value = 0;
  // "1F" runs 1, then 1 * 16 + 15 = 31. The sum is unsigned because eight digits can exceed the
  // signed range.
  for (char c : strDigits) u32Value = u32Value * 16 + static_cast<std::uint32_t>(iHexDigitValue(c));
  // Eight digits from 80000000 on stand for the negative values, two's complement.
  return static_cast<std::int32_t>(u32Value);
}

// True for an empty text as well, which is what lets StringHexToInt read "" as 0.
bool bIsHexString(const String& strText) {
  for (char c : strText) {
    if (iHexDigitValue(c) < 0) return false;
  }
  return true;
}

// Compares characters directly, so unlike std::isdigit it takes a negative char without undefined
// behaviour.
bool bIsDigit(char c) { return c >= '0' && c <= '9'; }

String strRandomHex(std::uint32_t u32Count) {
  String strResult;
  strResult.reserve(u32Count);
  for (std::uint32_t i = 0; i < u32Count; ++i) strResult.push_back(kHexDigits[Random(16)]);
  return strResult;
}

String strEscapeText(const String& strText, std::uint8_t u8Mode, const String& strAllowed) {
  String strResult;
  strResult.reserve(strText.size());
  for (char c : strText) {
    // Without the cast, bytes from 128 could be negative as char and would pass the c < 128 test
    // of mode 0.
    const auto u8Byte = static_cast<unsigned char>(c);
    if (bStaysUnescaped(u8Byte, u8Mode, strAllowed)) {
      strResult.push_back(c);
    } else {
      strResult += strHexByte(u8Byte);
    }
  }
  return strResult;
}

String strUnescapeHex(const String& strText) {
  String strResult;
  strResult.reserve(strText.size());
  for (std::size_t i = 0; i < strText.size(); ++i) {
    // Both digits must lie inside the text; a cut-off escape at the end, such as "\4", yields -1
    // and is copied as it is.
    const int iHigh = i + 2 < strText.size() ? iHexDigitValue(strText[i + 1]) : -1;
    const int iLow = i + 2 < strText.size() ? iHexDigitValue(strText[i + 2]) : -1;
    if (strText[i] == '\\' && iHigh >= 0 && iLow >= 0) {
      strResult.push_back(static_cast<char>(iHigh * 16 + iLow));
      // Steps over the two digits, and the decoded byte is not looked at again: "\5C41" becomes
      // "\41", not "A".
      i += 2;
    } else {
      strResult.push_back(strText[i]);
    }
  }
  return strResult;
}

// Does not use patternOf, so stars mean less here: "Edit*" also finds "MyEditBox". A bare "*"
// leaves an empty text, which every name contains, so the first non-null child is returned.
TControl* pFindControlByName(TWinControl* pParent, const String& strPattern, bool bRecursive) {
  if (pParent == nullptr) return nullptr;
  // Any '*' makes it a search for the rest of the pattern inside the name.
  const TNamePattern pattern = strPattern.find('*') == String::npos
                                   ? TNamePattern{TPatternKind::Exact, strPattern}
                                   : TNamePattern{TPatternKind::Contains, strReplaceAll(strPattern, "*", "")};
  return pFindControl(pParent, pattern, bRecursive);
}

// A null parent or a pattern that matches nothing changes no control and is not reported.
void vEnableControls(TWinControl* pParent, const String& strPattern) {
  vSetControlsEnabled(pParent, patternOf(strPattern), true);
}

void vDisableControls(TWinControl* pParent, const String& strPattern) {
  vSetControlsEnabled(pParent, patternOf(strPattern), false);
}

String strGetApplicationDir() { return strExecutableDir(); }

void vShowErrorMessage(const String& strText) { vShowMessage(strText, mtError); }

void vShowExceptionMessage(const String& strMessage, const String& strWhere) {
  vShowErrorMessage(strExceptionText(strMessage, strWhere));
}

void vShowInfoMessage(const String& strText) { vShowMessage(strText, mtInformation); }

bool bAskQuestion(const String& strText, bool bWarning) {
  try {
    // Any result other than mrYes counts as a no.
    return MessageDlg(strText, bWarning ? mtWarning : mtConfirmation, {mbYes, mbNo}) == mrYes;
  } catch (...) {
    return false;
  }
}

// False stands for a cancelled box and for one that failed, and a caller cannot tell them apart.
bool bInputQuery(const String& strCaption, String& strValue) {
  try {
    return InputQuery(strCaption, "Input", strValue);
  } catch (...) {
    return false;
  }
}

}  // namespace NorvaBase
