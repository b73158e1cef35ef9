#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <set>

TEST(StrToInt, AcceptsDecimalAndHexadecimalForms) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"0", 0},           {"42", 42},          {"-17", -17},
               {"+8", 8},          {"  12", 12},        {"$FF", 255},
               {"0x1a", 26},       {"-$10", -16},       {"2147483647", 2147483647},
               {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1}};
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesNonNumbersWithTheLibraryText) {
  for (const char* text : {"", " ", "12 ", "1.5", "abc", "-", "$", "2147483648", "-2147483649",
                           "$100000000", "0x"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.Message, "'" + String(text) + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(StrToIntDef("x1", -5), -5);
  EXPECT_EQ(StrToIntDef("31", -5), 31);
}

TEST(IntToStr, WritesEveryIntegerWidth) {
  EXPECT_EQ(IntToStr(-12), "-12");
  EXPECT_EQ(IntToStr(std::int64_t{-9000000000}), "-9000000000");
  EXPECT_EQ(IntToStr(std::uint32_t{4000000000u}), "4000000000");
}

TEST(IntToHex, PadsAndUsesTheValuesOwnWidthForNegatives) {
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1234, 2), "1234");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t{-2}, 1), "FFFFFFFFFFFFFFFE");
  EXPECT_EQ(IntToHex(std::uint8_t{0xAB}, 4), "00AB");
}

TEST(TextCase, ChangesAsciiLettersOnly) {
  EXPECT_EQ(UpperCase("abc-Xyz\xe9"), "ABC-XYZ\xe9");
  EXPECT_EQ(LowerCase("ABC-xYz\xc9"), "abc-xyz\xc9");
  EXPECT_EQ(Trim("\t \r\n a b \x01"), "a b");
  EXPECT_EQ(Trim("   "), "");
}

TEST(Random, StaysInRangeAndVaries) {
  std::set<std::int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::int32_t value = Random(16);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 16);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 16u);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-3), 0);
  Randomize();
  EXPECT_LT(Random(0x7FFFFFFF), 0x7FFFFFFF);
}
