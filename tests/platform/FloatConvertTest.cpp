/*
 * Checks the conversions between double and text: fixed and general output, strict parsing, and
 * independence from the process's locale. DecimalSeparator is shared by the formatter and the
 * parser, so the fixture resets it after each test. The locale fixture builds on that one and also
 * saves, switches and restores the C and C++ locales around its test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>

#include "platform/SysUtils.h"

namespace {

// Restores the default separator after each test.
class FloatConvert : public ::testing::Test {
 protected:
  // Done here and not at the end of a test body, so that a failed assertion cannot leave a comma
  // behind for the next test.
  void TearDown() override { DecimalSeparator = '.'; }
};

TEST_F(FloatConvert, FixedFormatRoundsToPrecisionThenPadsToDigits) {
  const struct {
    double value;
    int precision;
    int digits;
    const char* text;
  } cases[] = {
      {3.14159, 9, 2, "3.14"},      {2, 9, 3, "2.000"},          {12, 9, 0, "12"},
      {-0.5, 9, 1, "-0.5"},         {0.125, 9, 2, "0.13"},       {1.23456789, 3, 5, "1.23000"},
      {99.96, 3, 1, "100.0"},       {0.000123, 2, 6, "0.000120"}, {-0.001, 9, 2, "0.00"},
      {123456.789, 9, 4, "123456.7890"}, {1e9, 9, 2, "1E9"},       {123456789012.0, 4, 2, "1.235E11"},
      {0, 9, 2, "0.00"},
      // Ties round away from zero, on the exact value: 2.675 is stored just below.
      {-0.125, 9, 2, "-0.13"},   {2.5, 9, 0, "3"},           {0.5, 9, 0, "1"},
      {2.675, 9, 2, "2.67"},     {0.995, 9, 2, "0.99"},      {9.996, 3, 2, "10.00"},
      {5e-324, 9, 18, "0.000000000000000000"},
  };
  // Rounding happens to the significant digits first: 1.23456789 at precision 3 becomes 1.23, then
  // is padded to "1.23000". When the whole part needs more digits than the precision, the exponent
  // form is used: 1e9 has ten digits against nine and gives "1E9". A negative value that rounds to
  // zero loses its sign.
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, ffFixed, c.precision, c.digits), c.text)
        << c.value << " p" << c.precision << " d" << c.digits;
  }
  EXPECT_EQ(FloatToStrF(std::nan(""), ffFixed, 9, 2), "NAN");
  EXPECT_EQ(FloatToStrF(-std::numeric_limits<double>::infinity(), ffFixed, 9, 2), "-INF");
}

TEST_F(FloatConvert, GeneralFormIsShortestUpToFifteenDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},           {100, "100"},        {-4.5, "-4.5"},      {99998.5, "99998.5"},
      {0.1, "0.1"},       {1.0 / 3, "0.333333333333333"},           {1e20, "1E20"},
      {1.5e-7, "1.5E-7"}, {123456789012345.0, "123456789012345"},
  };
  // Fifteen digits cut 1/3 to "0.333333333333333" and still write a fifteen-digit whole number in
  // full.
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
  DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(2.25), "2,25");
  EXPECT_EQ(FloatToStr(std::nan("")), "NAN");
}

TEST_F(FloatConvert, StrToFloatAcceptsOnlyTheDecimalSeparator) {
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat(" -2.25e2 "), -225);
  EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloat("7."), 7);
  EXPECT_DOUBLE_EQ(StrToFloat("+3E-1"), 0.3);
  for (const char* text : {"1,5", "", "-", ".", "1.2.3", "1e", "e5", "inf", "nan", "1e999", "0x10",
                           "1 000"}) {
    // The 42 shows that a refused text leaves the output variable alone. Refused are also an inner
    // space, a hexadecimal number and a value too large for a double.
    double value = 42;
    EXPECT_FALSE(TryStrToFloat(text, value)) << text;
    EXPECT_EQ(value, 42) << text;
    EXPECT_THROW(StrToFloat(text), EConvertError) << text;
  }
  // Caught by hand because the message is compared too; ADD_FAILURE reports the case where nothing
  // is thrown.
  try {
    StrToFloat("x");
    ADD_FAILURE();
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message, "'x' is not a valid floating point value");
  }

  DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
  // The separator is swapped, not added: with a comma set, the point is refused.
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
  EXPECT_EQ(FloatToStrF(1.5, ffFixed, 9, 2), "1,50");
  EXPECT_EQ(FloatToStrF(1e12, ffFixed, 4, 2), "1E12");
}

// Switches the C and C++ locales to one that writes a decimal comma; a
// locale compiled into a private directory stands in when none is installed.
class CommaLocale : public FloatConvert {
 protected:
  void SetUp() override {
    // The current name is taken before bTry, since later setlocale calls may overwrite the text
    // this pointer refers to.
    m_strOldC = setlocale(LC_ALL, nullptr);
    if (!bTry()) {
      char dirTemplate[] = "/tmp/platform-locale-XXXXXX";
      m_strPrivateDir = mkdtemp(dirTemplate);
      const String strCommand = "localedef -i de_DE -f UTF-8 " + m_strPrivateDir +
                                "/de_DE.UTF-8 >/dev/null 2>&1";
      if (std::system(strCommand.c_str()) == 0) {
        // The C library looks in LOCPATH for locales, so it must be set before the second attempt.
        setenv("LOCPATH", m_strPrivateDir.c_str(), 1);
        bTry();
      }
    }
    // A skip leaves out the test body, but TearDown still runs and removes the private directory.
    if (m_strName.empty()) GTEST_SKIP() << "no locale with a decimal comma is available";
    ASSERT_EQ(*localeconv()->decimal_point, ',');
  }
  void TearDown() override {
    // Setting a named C++ global locale also sets the C locale, so this must come before the old C
    // locale is restored.
    if (!m_strName.empty()) std::locale::global(std::locale::classic());
    setlocale(LC_ALL, m_strOldC.c_str());
    unsetenv("LOCPATH");
    if (!m_strPrivateDir.empty()) {
      const String strCommand = "rm -rf " + m_strPrivateDir;
      EXPECT_EQ(std::system(strCommand.c_str()), 0);
    }
    FloatConvert::TearDown();
  }

 private:
  bool bTry() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      // A null result leaves the locale as it was, so the next name can be tried. m_strName is
      // filled only on success, and SetUp and TearDown use it to tell whether a switch took place.
      if (setlocale(LC_ALL, name) != nullptr) {
        std::locale::global(std::locale(name));
        m_strName = name;
        return true;
      }
    }
    return false;
  }

  String m_strOldC;
  String m_strName;
  String m_strPrivateDir;
};

TEST_F(CommaLocale, ConversionsIgnoreTheProcessLocale) {
  // The active locale would write a comma here, yet the point stays and no thousands separator
  // appears.
  EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 9, 2), "1234.50");
  EXPECT_DOUBLE_EQ(StrToFloat("1234.5"), 1234.5);
  EXPECT_THROW(StrToFloat("1234,5"), EConvertError);
  EXPECT_EQ(IntToStr(1234567), "1234567");
  EXPECT_EQ(StrToInt("1234567"), 1234567);
  EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 9) + EncodeTime(7, 5, 3, 0)), "09.03.2024");
  EXPECT_EQ(TimeToStr(EncodeTime(17, 5, 3, 0)), "17:05:03");
}

}  // namespace
