/*
 * Holds a time of day as hour, minute and second, and converts it to and from seconds, text and
 * TDateTime. The setters for a single field clamp to its range, while vSetTime and vSetFromSeconds
 * do not limit the hour. Comparisons go through the total of seconds.
 */
#include "foundation/TimeOfDay.h"

#include "foundation/NorvaBase.h"

namespace {

String strTwoDigits(std::uint32_t u32Value) {
  const String strValue = NorvaBase::strIntToText(u32Value);
  return u32Value < 10 ? "0" + strValue : strValue;
}

// The runtime's integer conversion; a negative field is no time either.
std::uint32_t u32ReadField(const String& strField) {
  const std::int32_t i32Value = StrToInt(strField);
  if (i32Value < 0) throw EConvertError("'" + strField + "' is not a valid time field");
  return static_cast<std::uint32_t>(i32Value);
}

// The hour or minute field at the front of strRest: two characters when the
// first ':' is the third character, else one; then strRest loses everything
// up to and including its first ':'.
std::uint32_t u32TakeLeadingField(String& strRest) {
  // From "7:05:09" the first call takes "7" and leaves "05:09"; the second finds the colon at
  // index 2, takes "05" and leaves "09".
  const std::size_t colon = strRest.find(':');
  const std::uint32_t u32Value = u32ReadField(strRest.substr(0, colon == 2 ? 2 : 1));
  if (colon != String::npos) strRest.erase(0, colon + 1);
  return u32Value;
}

}  // namespace

std::uint32_t TTimeOfDay::u32GetSeconds() const { return hour_ * 3600 + minute_ * 60 + second_; }

String TTimeOfDay::strGetTime() const {
  return strTwoDigits(hour_) + ":" + strTwoDigits(minute_) + ":" + strTwoDigits(second_);
}

// The hour is not wrapped at a day, so u32GetSeconds gives the same number back: 3723 becomes
// 01:02:03, and 90000 becomes 25:00:00.
void TTimeOfDay::vSetFromSeconds(std::uint32_t u32Seconds) {
  hour_ = u32Seconds / 3600;
  minute_ = u32Seconds / 60 % 60;
  second_ = u32Seconds % 60;
}

void TTimeOfDay::vSetFromText(const String& strText) {
  // These two texts leave the present time as it is.
  if (strText.empty() || strText == "0") return;
  String strRest = strText;
  hour_ = u32TakeLeadingField(strRest);
  minute_ = u32TakeLeadingField(strRest);
  // Drops what follows two characters, such as a fraction: "45.5" is read as 45.
  if (strRest.size() > 2) strRest.resize(2);
  try {
    second_ = u32ReadField(strRest);
  } catch (const EConvertError&) {
    // Only the seconds are forgiven: "12:30:" gives 12:30:00, while a bad hour or minute throws to
    // the caller.
    second_ = 0;
  }
}

void TTimeOfDay::vSetFromDateTime(TDateTime dtValue) {
  std::uint16_t u16Hour = 0;
  std::uint16_t u16Minute = 0;
  std::uint16_t u16Second = 0;
  std::uint16_t u16MSec = 0;
  DecodeTime(dtValue, u16Hour, u16Minute, u16Second, u16MSec);
  vSetTime(u16Hour, u16Minute, u16Second);
}

void TTimeOfDay::vSetHour(std::uint32_t u32Hour) { hour_ = u32Hour > 23 ? 23 : u32Hour; }

void TTimeOfDay::vSetMinute(std::uint32_t u32Minute) { minute_ = u32Minute > 59 ? 59 : u32Minute; }

void TTimeOfDay::vSetSecond(std::uint32_t u32Second) { second_ = u32Second > 59 ? 59 : u32Second; }

// Stores the fields unclamped, so callers must pass values in range.
void TTimeOfDay::vSetTime(std::uint32_t u32Hour, std::uint32_t u32Minute, std::uint32_t u32Second) {
  hour_ = u32Hour;
  minute_ = u32Minute;
  second_ = u32Second;
}

// Comparing totals ranks unreduced fields rightly: 0:60:00 equals 1:00:00, as both are 3600.
bool TTimeOfDay::operator>(TTimeOfDay other) const { return u32GetSeconds() > other.u32GetSeconds(); }

bool TTimeOfDay::operator<(TTimeOfDay other) const { return u32GetSeconds() < other.u32GetSeconds(); }

bool TTimeOfDay::operator<=(TTimeOfDay other) const {
  return u32GetSeconds() <= other.u32GetSeconds();
}
