// A time of day as hours, minutes and seconds.
#pragma once

#include <cstdint>

#include "platform/SysUtils.h"

// A plain value, copied freely; use it from one thread at a time.
// Only the single-field setters clamp (to 23, 59, 59); vSetTime, the seconds
// and the text setter store what they get, so hours of 24 and more or
// minutes and seconds above 59 can be held and are written as they stand.
// Bad text: an hour or minute field that is no number, or a negative one,
// throws EConvertError (fields read before it keep their new values); a bad
// seconds field reads as 0.
class TTimeOfDay {
 public:
  TTimeOfDay() = default;

  std::uint32_t u32GetHour() const { return hour_; }
  std::uint32_t u32GetMinute() const { return minute_; }
  std::uint32_t u32GetSecond() const { return second_; }

  // hour * 3600 + minute * 60 + second, modulo 2^32.
  std::uint32_t u32GetSeconds() const;
  // "HH:MM:SS": each field in decimal, one leading "0" below 10.
  String strGetTime() const;

  // Hours are not wrapped at 24: 90061 gives 25:01:01.
  void vSetFromSeconds(std::uint32_t u32Seconds);
  // Reads "H:M:S" with one or two characters for the hour and minute (two
  // only when a ':' follows them) and at most two for the second. "" and
  // "0" leave the time as it is.
  void vSetFromText(const String& strText);
  // The time part of the value in whole seconds, taken from its fields.
  void vSetFromDateTime(TDateTime dtValue);

  void vSetHour(std::uint32_t u32Hour);
  void vSetMinute(std::uint32_t u32Minute);
  void vSetSecond(std::uint32_t u32Second);
  void vSetTime(std::uint32_t u32Hour, std::uint32_t u32Minute, std::uint32_t u32Second);

  // By u32GetSeconds.
  bool operator>(TTimeOfDay other) const;
  bool operator<(TTimeOfDay other) const;
  bool operator<=(TTimeOfDay other) const;

 private:
  std::uint32_t hour_ = 0;
  std::uint32_t minute_ = 0;
  std::uint32_t second_ = 0;
};
