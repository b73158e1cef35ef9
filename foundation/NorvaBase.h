// Shared free routines: text, numbers and hex, random keys, the backslash
// escape form, controls by name pattern, the program directory and the modal
// message boxes through which every window talks to the operator.
#pragma once

#include <cstdint>

#include "platform/SysUtils.h"

class TStrings;
class TControl;
class TWinControl;

// Stateless. The text, number and hex routines may run on any thread (random
// keys come from a per-thread generator); the control routines and the boxes
// run on the GUI thread only. No routine depends on the process locale: the
// decimal separator is the platform's DecimalSeparator.
namespace NorvaBase {

// The text of every exception the system's library classes raise:
// "Exception Error => " message " => [" where "]", where is Class::Routine.
String strExceptionText(const String& strMessage, const String& strWhere);

// One left-to-right pass: replaced text is never searched again, so a
// replacement holding the search text still ends. An empty search changes nothing.
String strReplaceAll(const String& strText, const String& strSearch, const String& strReplacement);
// Clears pLines, then adds the pieces between delimiters; a trailing delimiter
// adds no empty last line ("a;" gives one line), a leading one does.
void vSplitText(const String& strText, const String& strDelimiter, TStrings* pLines);
// The lines with the delimiter between two lines; "" for an empty list.
String strJoinStrings(const String& strDelimiter, TStrings* pLines);

// Fixed-point text of 9 significant digits at most, with exactly u8Decimals
// digits after DecimalSeparator (any past the 18th are zeros), never in
// exponent form (1e20 is written with all its zeros). With 0 decimals the
// text ends in ',' whatever the separator ("12,"); NAN and INF are followed
// by ',' and u8Decimals zeros.
String strFloatToText(double dValue, std::uint8_t u8Decimals);
// Reads a decimal text with '.' or ',' as separator; a text holding an
// upper-case 'E' reads as 0. Throws EConvertError for a text that is no number.
double dTextToFloat(const String& strText);
String strIntToText(std::int64_t i64Value);
// The decimal text of the byte taken without sign: "0"/"1" for a flag.
String strBoolToText(std::uint8_t u8Value);

// Upper-case hex of exactly u16Digits characters: zero-padded, or cut to its
// most significant digits (0x1234 with 2 digits gives "12"). Negative values
// are written as their 32-bit two's complement.
String strIntToHexPadded(std::int32_t i32Value, std::uint16_t u16Digits);
// Hex text (either case, backslashes ignored) as a 32-bit value; "" gives 0.
// Throws Exception "Invalid HexString" for a non-hex character or for more
// than eight digits.
std::int32_t StringHexToInt(const String& strText);
bool bIsHexString(const String& strText);
bool bIsDigit(char c);
// u32Count uniformly random upper-case hex digits.
String strRandomHex(std::uint32_t u32Count);

// Writes the bytes the mode selects as a backslash and two upper-case hex
// digits: mode 0 bytes from 128, mode 1 bytes outside 32..127, mode 2 bytes
// other than ASCII letters and digits, mode 3 bytes not in strAllowed,
// mode 4 (and any other mode) every byte.
String strEscapeText(const String& strText, std::uint8_t u8Mode, const String& strAllowed = "");
// Each backslash followed by two hex digits (either case) becomes that byte;
// anything else is copied unchanged.
String strUnescapeHex(const String& strText);

// Name patterns: "*" matches all; "*text*" names containing text; "text*" or
// "*text" names beginning or ending with text; anything else the exact name.
TControl* pFindControlByName(TWinControl* pParent, const String& strPattern, bool bRecursive);
void vEnableControls(TWinControl* pParent, const String& strPattern);
void vDisableControls(TWinControl* pParent, const String& strPattern);

// The running program's directory, with its trailing separator.
String strGetApplicationDir();

// Modal boxes; an exception raised while one is shown is swallowed, and the
// question and input boxes then answer false.
void vShowErrorMessage(const String& strText);
// The error box with strExceptionText, for classes that show their errors
// instead of raising them.
void vShowExceptionMessage(const String& strMessage, const String& strWhere);
void vShowInfoMessage(const String& strText);
bool bAskQuestion(const String& strText, bool bWarning = false);
bool bInputQuery(const String& strCaption, String& strValue);

}  // namespace NorvaBase
