/*
 * Checks the date and time functions of SysUtils, where a TDateTime is a double: whole days
 * counted from 1899-12-30 plus a fraction of a day. Values go out through the encoders and come
 * back through Decode or the text formatters, so both directions are held to one convention. The
 * last test replaces the process's clock and must give it back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/SysUtils.h"

namespace {

struct TDateParts {
  std::uint16_t year, month, day, hour, minute, second, msec;
};

TDateParts Decode(TDateTime value) {
  TDateParts parts{};
  DecodeDate(value, parts.year, parts.month, parts.day);
  DecodeTime(value, parts.hour, parts.minute, parts.second, parts.msec);
  return parts;
}

TEST(DateTime, DayNumbersMatchTheLibraryEpoch) {
  // Day zero is 1899-12-30, so 1900-01-01 is day 2 and the day before the epoch is -1. Six hours
  // are 6/24 = 0.25.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
}

TEST(DateTime, EncodeAndDecodeRoundTrip) {
  const TDateParts cases[] = {{2024, 2, 29, 23, 59, 59, 999}, {1, 1, 1, 0, 0, 0, 0},
                              {9999, 12, 31, 12, 30, 15, 500}, {1899, 12, 29, 6, 0, 0, 0},
                              {1600, 3, 1, 1, 2, 3, 4}};
  for (const TDateParts& c : cases) {
    // Before day zero the time is subtracted, because the fraction's size still counts forward
    // from midnight. 1899-12-29 06:00 is -1 - 0.25 = -1.25; adding would give -0.75, which reads
    // as 18:00 on day zero.
    const TDateTime value = EncodeDate(c.year, c.month, c.day) +
                            (EncodeDate(c.year, c.month, c.day) < 0 ? -1 : 1) *
                                EncodeTime(c.hour, c.minute, c.second, c.msec);
    const TDateParts back = Decode(value);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(back.hour, c.hour);
    EXPECT_EQ(back.minute, c.minute);
    EXPECT_EQ(back.second, c.second);
    EXPECT_EQ(back.msec, c.msec) << c.year;
  }
}

TEST(DateTime, NegativeValuesCountTheTimeForwardFromTheirDay) {
  // -1.25: the day 1899-12-29, a quarter day into it.
  const TDateParts parts = Decode(-1.25);
  EXPECT_EQ(parts.day, 29);
  EXPECT_EQ(parts.hour, 6);
}

TEST(DateTime, RoundingToTheMillisecondCarriesIntoTheNextDay) {
  // The fraction is 1e-10 of a day, about 8.6 microseconds, short of midnight. That is under half
  // a millisecond, so the time rounds up to 24:00 and date and time must both move on to the next
  // day.
  const TDateParts parts = Decode(EncodeDate(2023, 12, 31) + 0.9999999999);
  EXPECT_EQ(parts.year, 2024);
  EXPECT_EQ(parts.month, 1);
  EXPECT_EQ(parts.day, 1);
  EXPECT_EQ(parts.hour, 0);
}

TEST(DateTime, BadArgumentsAreRefused) {
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 4, 31), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  // Values no date can hold decode to the nearest end instead of overflowing.
  EXPECT_EQ(Decode(1e300).year, 9999);
  EXPECT_EQ(Decode(-1e300).year, 1);
  // Not-a-number decodes to day zero, hence the year 1899.
  EXPECT_EQ(Decode(std::nan("")).year, 1899);
}

TEST(DateTime, FixedFormats) {
  const TDateTime value = EncodeDate(2024, 3, 9) + EncodeTime(7, 5, 3, 45);
  EXPECT_EQ(DateToStr(value), "09.03.2024");
  EXPECT_EQ(TimeToStr(value), "07:05:03");
  // Minutes are nn, since mm is the month; zzz pads 45 milliseconds to 045.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value), "2024-03-09 07:05:03.045");
  EXPECT_EQ(FormatDateTime("DD.MM.YYYY", value), "09.03.2024");
  // Text in either kind of quotes is copied as it is, so the d of "day" is not read as a day
  // field.
  EXPECT_EQ(FormatDateTime("\"day\" dd 'at' hh", value), "day 09 at 07");
  EXPECT_EQ(FormatDateTime("[hh]x", value), "[07]x");
}

TEST(DateTime, NowSplitsIntoDateAndTime) {
  const TDateTime before = Now();
  const TDateTime date = Date();
  const TDateTime time = Time();
  EXPECT_EQ(date, std::trunc(date));
  EXPECT_GE(time, 0);
  EXPECT_LT(time, 1);
  // The day may turn between the calls; allow for that.
  EXPECT_LE(std::fabs(date - std::trunc(before)), 1);
  EXPECT_GT(date, EncodeDate(2000, 1, 1));
}

TEST(DateTime, TheClockSeamHoldsNowUntilCleared) {
  const TDateTime noon = EncodeDate(2024, 3, 9) + EncodeTime(12, 0, 5, 0);
  vSetNow(noon);
  EXPECT_EQ(Now(), noon);
  EXPECT_EQ(Date(), EncodeDate(2024, 3, 9));
  EXPECT_EQ(TimeToStr(Time()), "12:00:05");
  // The replaced clock outlives the test body, so it is cleared here for the tests that follow.
  vClearNow();
  EXPECT_GT(Date(), EncodeDate(2024, 3, 9));
}

}  // namespace
