/*
 * Fixes how a TTimeOfDay takes its hour, minute and second from text, a count of seconds, separate
 * numbers or a date-time, and how it gives them back. Only the single-field setters limit their
 * value, so an hour of 99 or 100 can be held. Comparisons use the total in seconds, not the fields
 * one by one. Tables feed most cases to vExpectTime, whose label identifies the failing row.
 */
#include "foundation/TimeOfDay.h"

#include <gtest/gtest.h>

namespace {

struct THms {
  std::uint32_t hour, minute, second;
};

void vExpectTime(const TTimeOfDay& time, THms expected, const String& strWhat) {
  EXPECT_EQ(time.u32GetHour(), expected.hour) << strWhat;
  EXPECT_EQ(time.u32GetMinute(), expected.minute) << strWhat;
  EXPECT_EQ(time.u32GetSecond(), expected.second) << strWhat;
}

TEST(TimeOfDay, ParsesOneOrTwoCharacterFieldsWithoutClamping) {
  // The text is not simply split at colons: "12:34" gives 12, 3 and 34, and "1" fills all three
  // fields. Seconds that are no number, as in "ab" or "-5", become 0, whereas a bad hour or minute
  // throws.
  const struct {
    const char* text;
    THms time;
  } cases[] = {
      {"07:05:09", {7, 5, 9}},  {"7:05:09", {7, 5, 9}},   {"7:5:9", {7, 5, 9}},
      {"12:34:567", {12, 34, 56}}, {"12:34:5", {12, 34, 5}}, {"24:00:00", {24, 0, 0}},
      {"99:99:99", {99, 99, 99}}, {"123:45:06", {1, 45, 6}}, {"12:34", {12, 3, 34}},
      {"12:34:ab", {12, 34, 0}}, {"12:34:", {12, 34, 0}},   {"1", {1, 1, 1}},
      {"12:34:-5", {12, 34, 0}},
  };
  for (const auto& c : cases) {
    TTimeOfDay time;
    time.vSetFromText(c.text);
    vExpectTime(time, c.time, c.text);
  }
}

TEST(TimeOfDay, EmptyOrZeroTextLeavesTheTime) {
  for (const char* text : {"", "0"}) {
    TTimeOfDay time;
    // Nonzero fields make an untouched time distinguishable from one reset to midnight; "0" does
    // not mean 00:00:00 here.
    time.vSetTime(1, 2, 3);
    time.vSetFromText(text);
    vExpectTime(time, {1, 2, 3}, text);
  }
}

// A bad hour changes nothing; a bad minute keeps the new hour only.
TEST(TimeOfDay, BadHourOrMinuteThrowsAndKeepsTheLaterFields) {
  const struct {
    const char* text;
    THms after;
  } cases[] = {{"ab:10:10", {1, 2, 3}},
               {"x", {1, 2, 3}},
               {"-1:00:00", {1, 2, 3}},
               {"12:cd:10", {12, 2, 3}},
               {":", {1, 2, 3}}};
  for (const auto& c : cases) {
    TTimeOfDay time;
    // Three different starting values show which fields were stored before the throw.
    time.vSetTime(1, 2, 3);
    EXPECT_THROW(time.vSetFromText(c.text), EConvertError) << c.text;
    vExpectTime(time, c.after, c.text);
  }
}

TEST(TimeOfDay, SecondsOfTheDayBothWays) {
  // Hours do not wrap at 24: 90061 is 25 * 3600 + 60 + 1, so it becomes 25:01:01 and converts back
  // to the same count.
  const struct {
    std::uint32_t seconds;
    THms time;
    const char* text;
  } cases[] = {{0, {0, 0, 0}, "00:00:00"},
               {86399, {23, 59, 59}, "23:59:59"},
               {86400, {24, 0, 0}, "24:00:00"},
               {90061, {25, 1, 1}, "25:01:01"},
               {25500, {7, 5, 0}, "07:05:00"},
               {360000, {100, 0, 0}, "100:00:00"}};
  for (const auto& c : cases) {
    TTimeOfDay time;
    time.vSetFromSeconds(c.seconds);
    vExpectTime(time, c.time, c.text);
    EXPECT_EQ(time.strGetTime(), c.text);
    EXPECT_EQ(time.u32GetSeconds(), c.seconds);
  }
}

TEST(TimeOfDay, OnlyTheSingleFieldSettersClamp) {
  TTimeOfDay time;
  // 24 is lowered to 23 and 60 to 59, while 59 is already the highest second and stays.
  time.vSetHour(24);
  time.vSetMinute(60);
  time.vSetSecond(59);
  vExpectTime(time, {23, 59, 59}, "clamped");
  time.vSetHour(5);
  EXPECT_EQ(time.u32GetHour(), 5u);
  time.vSetTime(30, 70, 80);
  vExpectTime(time, {30, 70, 80}, "unclamped");
  EXPECT_EQ(time.strGetTime(), "30:70:80");
}

TEST(TimeOfDay, ComparesBySecondsOfTheDay) {
  TTimeOfDay early;
  TTimeOfDay late;
  TTimeOfDay same;
  early.vSetTime(7, 0, 0);
  late.vSetTime(6, 61, 0);  // 07:01 as seconds
  // 420 minutes are 25200 seconds, the same as 7 hours, so the two compare equal although their
  // fields differ.
  same.vSetTime(0, 420, 0);
  EXPECT_TRUE(early < late);
  EXPECT_TRUE(late > early);
  EXPECT_TRUE(early <= late);
  EXPECT_FALSE(late <= early);
  EXPECT_TRUE(early <= same);
  EXPECT_FALSE(early < same);
  EXPECT_FALSE(early > same);
}

TEST(TimeOfDay, DateTimeGivesItsClockFields) {
  TTimeOfDay time;
  // The 999 milliseconds are dropped; rounding them up would give 13:05:00.
  time.vSetFromDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 4, 59, 999));
  vExpectTime(time, {13, 4, 59}, "afternoon");
  // A date without a time part stands for the start of its day.
  time.vSetFromDateTime(EncodeDate(1999, 12, 31));
  vExpectTime(time, {0, 0, 0}, "midnight");
}

}  // namespace
