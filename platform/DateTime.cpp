// Dates and times as days since 1899-12-30, in the fixed formats the system
// writes; the local clock comes from the C library, never the locale.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/SysUtils.h"

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Days from 1970-01-01 to 1899-12-30.
constexpr std::int64_t kUnixEpochDay = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
std::int64_t i64DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, which puts a leap day at the very end
  // of the year.
  y -= m <= 2;
  // Rounds down for negative years as well: year -1 gives era -1, where plain division would give
  // 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day within a year that starts on March 1: that day is 0, April 1 is 31 and January 1 is
  // 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the year is 1969, era 4, yoe 369 and doe 135080; 4 * 146097 + 135080 - 719468
  // gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of i64DaysFromCivil, through the same March-based year. Day 0 gives era 4, doe
// 135080, yoe 369, doy 306 and mp 10, hence January 1, and the year goes up by one to 1970.
void vCivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Days of 0001-01-01 and 9999-12-31.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;

// Splits a value into its day number and the milliseconds into that day. A
// value outside the years 1 to 9999 (or no number) is held to that range.
void vSplit(TDateTime value, std::int64_t& day, std::int64_t& msec) {
  // NaN becomes 0, which is 1899-12-30 at midnight. The fraction on the upper bound comes to
  // 86399999 ms after rounding, so the last day does not carry into the year 10000.
  value = std::isnan(value) ? 0 : std::clamp(value, kFirstDay, kLastDay + 0.99999999);
  // The whole part is cut towards zero and the fraction counts forwards even in a negative value:
  // -1.25 is day -1, 1899-12-29, at 06:00.
  const double dDay = std::trunc(value);
  day = static_cast<std::int64_t>(dDay);
  msec = std::llround(std::fabs(value - dDay) * static_cast<double>(kMSecsPerDay));
  // Rounding can fill the day: 1.999999999 comes to 86400000 ms and turns into day 2 at 0 ms, so
  // the hour cannot become 24.
  if (msec >= kMSecsPerDay) {
    msec -= kMSecsPerDay;
    ++day;
  }
}

// Pads but does not cut: 5 in width 2 gives 05, while a longer number keeps all its digits.
String strPadded(unsigned value, std::size_t width) {
  String strText = std::to_string(value);
  return strText.size() < width ? String(width - strText.size(), '0') + strText : strText;
}

bool bIsLeapYear(unsigned year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The seam's value; NaN while the local clock is read.
std::atomic<double> g_dFixedNow{std::numeric_limits<double>::quiet_NaN()};

}  // namespace

// Holds Date and Time as well, since both go through Now.
void vSetNow(TDateTime value) { g_dFixedNow = value; }

void vClearNow() { g_dFixedNow = std::numeric_limits<double>::quiet_NaN(); }

TDateTime Now() {
  // Loaded once, so that the value tested is the value returned even if another thread sets or
  // clears it in between.
  if (const double dFixed = g_dFixedNow; !std::isnan(dFixed)) return dFixed;
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto msec = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0. A leap second may be reported as 60, which
  // EncodeTime would refuse with an exception, so it is held to 59.
  return EncodeDate(static_cast<std::uint16_t>(local.tm_year + 1900),
                    static_cast<std::uint16_t>(local.tm_mon + 1),
                    static_cast<std::uint16_t>(local.tm_mday)) +
         EncodeTime(static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                    static_cast<std::uint16_t>(std::min(local.tm_sec, 59)),
                    static_cast<std::uint16_t>(msec));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  // One reading for both parts; with two, midnight could fall between them.
  const TDateTime now = Now();
  return now - std::trunc(now);
}

void DecodeDate(TDateTime value, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
  std::int64_t i64Day = 0;
  std::int64_t i64MSec = 0;
  // DecodeTime splits the value the same way, so a time that rounds up to midnight shows the next
  // day here and 00:00 there. The range vSplit keeps also lets the year fit 16 bits.
  vSplit(value, i64Day, i64MSec);
  std::int64_t i64Year = 0;
  unsigned uMonth = 0;
  unsigned uDay = 0;
  vCivilFromDays(i64Day - kUnixEpochDay, i64Year, uMonth, uDay);
  year = static_cast<std::uint16_t>(i64Year);
  month = static_cast<std::uint16_t>(uMonth);
  day = static_cast<std::uint16_t>(uDay);
}

void DecodeTime(TDateTime value, std::uint16_t& hour, std::uint16_t& minute,
                std::uint16_t& second, std::uint16_t& msec) {
  std::int64_t i64Day = 0;
  std::int64_t i64MSec = 0;
  vSplit(value, i64Day, i64MSec);
  // For 0.75 the split gives 64800000 ms, hence 18:00:00.000.
  hour = static_cast<std::uint16_t>(i64MSec / 3600000);
  minute = static_cast<std::uint16_t>(i64MSec / 60000 % 60);
  second = static_cast<std::uint16_t>(i64MSec / 1000 % 60);
  msec = static_cast<std::uint16_t>(i64MSec % 1000);
}

TDateTime EncodeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  static const unsigned kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it serves as an index into kDaysInMonth. February 29 passes in
  // 2000 but not in 1900.
  const bool bValid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                      day <= kDaysInMonth[month - 1] + (month == 2 && bIsLeapYear(year) ? 1 : 0);
  if (!bValid) throw EConvertError("Invalid argument to date encode");
  return static_cast<double>(i64DaysFromCivil(year, month, day) + kUnixEpochDay);
}

TDateTime EncodeTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                     std::uint16_t msec) {
  if (hour >= 24 || minute >= 60 || second >= 60 || msec >= 1000) {
    throw EConvertError("Invalid argument to time encode");
  }
  // Noon is 43200000 ms and gives 0.5; the largest time allowed, 86399999 ms, stays below 1.
  const std::int64_t i64MSec = ((hour * 60 + minute) * 60 + second) * 1000LL + msec;
  return static_cast<double>(i64MSec) / static_cast<double>(kMSecsPerDay);
}

String DateToStr(TDateTime value) { return FormatDateTime("dd.mm.yyyy", value); }

String TimeToStr(TDateTime value) { return FormatDateTime("hh:nn:ss", value); }

String FormatDateTime(const String& format, TDateTime value) {
  std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);

  // No token is the beginning of another, so their order does not matter. Minutes are nn, as mm is
  // the month.
  const struct {
    String strToken;
    unsigned value;
  } kTokens[] = {{"yyyy", year}, {"mm", month},  {"dd", day},  {"hh", hour},
                 {"nn", minute}, {"ss", second}, {"zzz", msec}};

  const String strLower = LowerCase(format);
  String strResult;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '"' || c == '\'') {
      // Quoted text is copied without its quotes and without looking for tokens; a quote left open
      // runs to the end of the format.
      const std::size_t close = format.find(c, i + 1);
      const std::size_t stop = close == String::npos ? format.size() : close;
      strResult += format.substr(i + 1, stop - i - 1);
      i = close == String::npos ? format.size() : close + 1;
      continue;
    }
    // Matches in the lower-cased copy, so DD works like dd, while other characters are copied from
    // the format itself. Near the end compare sees a shorter piece, which equals no token.
    const auto pToken = std::find_if(std::begin(kTokens), std::end(kTokens), [&](const auto& entry) {
      return strLower.compare(i, entry.strToken.size(), entry.strToken) == 0;
    });
    if (pToken == std::end(kTokens)) {
      strResult += c;
      ++i;
    } else {
      // The token's length is the width: on the 5th, dd gives 05, and the 7th millisecond under
      // zzz gives 007.
      strResult += strPadded(pToken->value, pToken->strToken.size());
      i += pToken->strToken.size();
    }
  }
  return strResult;
}
