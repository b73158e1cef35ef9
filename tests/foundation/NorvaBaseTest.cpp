/*
 * Exercises the base helpers in groups: text replacement and splitting, number and hex conversion,
 * escaping, walks over a control tree, and message boxes. Most groups run a table of inputs and
 * expected results, so a new edge case is usually one more row. Two pieces of global state are
 * involved, the decimal separator and the installed message box seam, and tests that change either
 * have to put it back for those that follow.
 */
#include "foundation/NorvaBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <thread>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"

using namespace NorvaBase;

namespace {

// Restores the default separator after each test that changes it.
class SeparatorTest : public ::testing::Test {
 protected:
  // DecimalSeparator is global, so a test that leaves the comma behind would change number texts
  // in later tests. Resetting it here also works after a failed check.
  void TearDown() override { DecimalSeparator = '.'; }
};

TEST(ExceptionText, HasTheSystemsLayout) {
  EXPECT_EQ(strExceptionText("Bad", "TX::vY"), "Exception Error => Bad => [TX::vY]");
}

// The search runs from left to right and continues behind each match: in "aaa" the first two
// letters become "b" and the third is left, giving "ba". An empty search text leaves the input as
// it is, and matching respects case.
TEST(ReplaceAll, ReplacesEveryOccurrenceInOnePass) {
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"$A and $A", "$A", "x", "x and x"},
      {"abc", "", "x", "abc"},
      {"abc", "b", "", "ac"},
      {"aaa", "aa", "b", "ba"},
      {"Abc", "a", "x", "Abc"},
      // A replacement that holds the search text ends, and is not searched again.
      {"a-a", "a", "aa", "aa-aa"},
      {"$Date", "$Date", "$Date$Date", "$Date$Date"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strReplaceAll(c.text, c.search, c.replacement), c.expected) << c.text << " / " << c.search;
  }
}

// Copies the list into a vector so that a whole result can be compared, and printed, at once.
std::vector<String> Lines(const TStrings& lines) {
  std::vector<String> result;
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

TEST(SplitAndJoin, SplitFollowsTheDelimitersAndJoinPutsThemBack) {
  // A delimiter at the end does not open another line, so "a;" gives one line, while empty pieces
  // at the start or in the middle are kept. A text of one delimiter gives no lines and a text of
  // two gives a single empty one. Without a delimiter the whole text is one line.
  const struct {
    const char* text;
    const char* delimiter;
    std::vector<String> lines;
  } cases[] = {
      {"a;b", ";", {"a", "b"}},
      {"a;", ";", {"a"}},
      {";a", ";", {"", "a"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";", ";", {}},
      {";;", ";", {""}},
      {"", ";", {}},
      {"abc", ";", {"abc"}},
      {"a<>b<>", "<>", {"a", "b"}},
      {"abc", "", {"abc"}},
  };
  TStringList lines;
  for (const auto& c : cases) {
    // This extra line has to be gone after the split, which shows that the list is emptied first
    // and not appended to.
    lines.Add("left over");
    vSplitText(c.text, c.delimiter, &lines);
    EXPECT_EQ(Lines(lines), c.lines) << c.text;
  }
  vSplitText("a;;b", ";", &lines);
  EXPECT_EQ(strJoinStrings(";", &lines), "a;;b");
  lines.Clear();
  EXPECT_EQ(strJoinStrings(";", &lines), "");
  lines.Add("one");
  EXPECT_EQ(strJoinStrings(", ", &lines), "one");
}

TEST_F(SeparatorTest, FloatToTextHasExactlyTheDecimalsAndNoExponent) {
  // With zero decimals the text still ends in a separator, and that one is a comma whatever
  // DecimalSeparator says. Halves round away from zero, as 0.125 to 0.13, and a negative value
  // that rounds to zero loses its sign. In 1234567891.26 the digits after the ninth come out as
  // zeros. Values that are not finite give a name with a comma and zeros.
  const struct {
    double value;
    std::uint8_t decimals;
    const char* point;  // with DecimalSeparator '.'
  } cases[] = {
      {3.14159, 2, "3.14"},
      {2, 3, "2.000"},
      {12, 0, "12,"},
      {-0.5, 1, "-0.5"},
      {-0.001, 2, "0.00"},
      {0.125, 2, "0.13"},
      {123456.789, 5, "123456.78900"},
      {1234567891.26, 2, "1234567890.00"},
      {1e20, 1, "100000000000000000000.0"},
      {-2.5e12, 0, "-2500000000000,"},
      {1e-300, 3, "0.000"},
      {std::nan(""), 2, "NAN,00"},
      {-std::numeric_limits<double>::infinity(), 1, "-INF,0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strFloatToText(c.value, c.decimals), c.point) << c.value;
  }
  // With a comma set, the separator before the decimals changes, while the text for zero decimals
  // stays the same.
  DecimalSeparator = ',';
  EXPECT_EQ(strFloatToText(3.14159, 2), "3,14");
  EXPECT_EQ(strFloatToText(12, 0), "12,");
}

TEST_F(SeparatorTest, TextToFloatTakesEitherSeparator) {
  // Both separators are read under either setting, so a text written under one setting can be read
  // under the other.
  for (char separator : {'.', ','}) {
    DecimalSeparator = separator;
    EXPECT_DOUBLE_EQ(dTextToFloat("1.5"), 1.5) << separator;
    EXPECT_DOUBLE_EQ(dTextToFloat("1,5"), 1.5) << separator;
    EXPECT_DOUBLE_EQ(dTextToFloat("-20"), -20) << separator;
    // A capital E makes the result 0 without an exception, even where the rest is no number. A
    // lower-case e does not do this: 1e999 below throws.
    EXPECT_EQ(dTextToFloat("1E5"), 0) << separator;
    EXPECT_EQ(dTextToFloat("xE"), 0) << separator;
    for (const char* bad : {"", "abc", "1.5.5", "1,5,5", "1e999"}) {
      EXPECT_THROW(dTextToFloat(bad), EConvertError) << bad;
    }
  }
}

TEST(NumberTexts, DecimalBoolAndPaddedHex) {
  EXPECT_EQ(strIntToText(-42), "-42");
  EXPECT_EQ(strBoolToText(true), "1");
  EXPECT_EQ(strBoolToText(0), "0");
  // The argument is a byte and not reduced to 0 or 1, so 200 is written out in full.
  EXPECT_EQ(strBoolToText(200), "200");
  // When the value has more digits than asked for, the leading ones are kept: 0x1234 at two digits
  // gives "12", not "34". Shorter values are filled with zeros on the left, negative ones show
  // their two's complement, and zero digits give an empty text.
  const struct {
    std::int32_t value;
    std::uint16_t digits;
    const char* text;
  } cases[] = {{255, 4, "00FF"}, {0x1234, 2, "12"}, {0, 1, "0"},   {0xAB, 1, "A"},
               {-1, 4, "FFFF"},  {-1, 8, "FFFFFFFF"}, {5, 0, ""}, {0x7, 10, "0000000007"}};
  for (const auto& c : cases) EXPECT_EQ(strIntToHexPadded(c.value, c.digits), c.text) << c.value;
}

TEST(HexText, ReadsUpToEightDigits) {
  // Eight digits fill all 32 bits, so from 80000000 on the result is negative. Backslashes are
  // dropped before reading, which turns \1\2 into 12 hex, and a text with nothing left gives 0.
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"ff", 255},         {"FF", 255},        {"\\FF", 255}, {"", 0},
               {"\\", 0},           {"7FFFFFFF", INT32_MAX}, {"80000000", INT32_MIN},
               {"FFFFFFFF", -1},    {"0000000A", 10},   {"\\1\\2", 0x12}};
  for (const auto& c : cases) EXPECT_EQ(StringHexToInt(c.text), c.value) << c.text;
}

TEST(HexText, RefusesNonHexAndMoreThanEightDigits) {
  // The message quotes the text after its backslashes are removed and its letters raised, so \x1
  // is reported as X1.
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {{"G1", "G1"}, {"g1", "G1"}, {"1 2", "1 2"}, {"\\x1", "X1"}, {"123456789", "123456789"}};
  for (const auto& c : cases) {
    try {
      StringHexToInt(c.text);
      // Without this line a text that is wrongly accepted would pass unnoticed, because the check
      // of the message sits in the catch block.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message, "Exception Error => Invalid HexString '" + String(c.quoted) +
                                   "' => [NorvaBase::StringHexToInt]");
    }
  }
  // An empty text counts as hex, in line with the conversion, which reads it as 0.
  EXPECT_TRUE(bIsHexString(""));
  EXPECT_TRUE(bIsHexString("09afAF"));
  EXPECT_FALSE(bIsHexString("0x"));
  EXPECT_TRUE(bIsDigit('0'));
  EXPECT_TRUE(bIsDigit('9'));
  EXPECT_FALSE(bIsDigit('a'));
}

TEST(RandomHex, HasTheLengthAndCoversEveryDigit) {
  for (std::uint32_t n : {0u, 1u, 4u, 6u, 33u}) {
    const String strKey = strRandomHex(n);
    EXPECT_EQ(strKey.size(), n);
    EXPECT_TRUE(bIsHexString(strKey) && UpperCase(strKey) == strKey) << strKey;
  }
  // Every digit shows up in every place: no digit is favoured or left out
  // (a bias as strong as 1 in 16 missing would fail with near certainty).
  std::map<char, int> counts[4];
  // Each of the 16 digits is expected 4000 / 16 = 250 times per place. The limit of 150 lies more
  // than six standard deviations below that, so an even generator practically cannot fail by
  // chance.
  for (int i = 0; i < 4000; ++i) {
    const String strKey = strRandomHex(4);
    for (int place = 0; place < 4; ++place) ++counts[place][strKey[place]];
  }
  for (const auto& place : counts) {
    // The map holds just the digits that were seen, so its size exposes a missing digit that the
    // loop over the counts would not visit.
    EXPECT_EQ(place.size(), 16u);
    for (const auto& [digit, count] : place) EXPECT_GT(count, 150) << digit;
  }
}

// Generators that start from the same state in each thread would give both threads the same key.
// The worker is joined before its result is read, so the comparison is free of a race.
TEST(RandomHex, ThreadsDrawDifferentKeys) {
  String strOther;
  std::thread worker([&] { strOther = strRandomHex(32); });
  worker.join();
  EXPECT_NE(strOther, strRandomHex(32));
}

TEST(Escape, ModesChooseWhichBytesAreWrittenAsHex) {
  // The literal is split because a hex escape takes in all hex digits that follow, so the A would
  // otherwise become part of it.
  const String strText("\x02" "A\x03", 3);
  // Mode 0 leaves control bytes alone but escapes C8, and mode 1 escapes below 20 hex and from 80
  // hex on. Mode 2 keeps letters and digits, mode 3 keeps the bytes listed in the third argument,
  // and mode 4 escapes everything, as the unknown mode 9 does with its one letter.
  const struct {
    String text;
    std::uint8_t mode;
    const char* allowed;
    String expected;
  } cases[] = {
      {strText, 4, "", "\\02\\41\\03"},
      {strText, 1, "", "\\02A\\03"},
      {strText, 0, "", strText},
      {"\xC8", 0, "", "\\C8"},
      {"\x7F ~", 1, "", "\x7F ~"},
      {"\x1F\x80", 1, "", "\\1F\\80"},
      {"aZ9-_", 2, "", "aZ9\\2D\\5F"},
      {"\xE9", 2, "", "\\E9"},
      {"ab-c", 3, "a-", "a\\62-\\63"},
      {"\\", 1, "", "\\"},
      {"\\", 2, "", "\\5C"},
      {"x", 9, "", "\\78"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strEscapeText(c.text, c.mode, c.allowed), c.expected) << "mode " << int(c.mode);
  }
}

TEST(Escape, UnescapeReadsOnlyCompleteHexPairs) {
  // A backslash without two hex digits behind it stays as it is, and reading goes on with the next
  // character. In \\41 the first backslash is therefore kept and the second starts the pair for A.
  // Pairs may use either case, and \00 gives a real zero byte.
  const struct {
    const char* text;
    String expected;
  } cases[] = {{"\\41\\42", "AB"},   {"\\4", "\\4"},     {"\\4G", "\\4G"},  {"x\\", "x\\"},
               {"\\0d\\0A", "\r\n"}, {"\\\\41", "\\A"}, {"\\00", String(1, '\0')}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(strUnescapeHex(c.text), c.expected) << c.text;
  // Every byte survives the round trip in the mode that escapes them all.
  String strAll;
  for (int i = 0; i < 256; ++i) strAll.push_back(static_cast<char>(i));
  EXPECT_EQ(strUnescapeHex(strEscapeText(strAll, 4)), strAll);
}

// ---------------------------------------------------------------- controls

class ControlPatternTest : public ::testing::Test {
 protected:
  // The tree is laid out for the walks: Panel has two children and is searched, Solo has one and
  // is not. Several names hold "Edit" at the start, in the middle or at the end. The order of
  // creation matters where a walk stops at its first match.
  ControlPatternTest() : form(nullptr) {
    // form: EditName, NameLabel, Panel{PanelEditA, ButtonX}, MidEditMid, Solo{Inner}
    pEditName = pMake<TWinControl>(&form, "EditName");
    pNameLabel = pMake<TWinControl>(&form, "NameLabel");
    pPanel = pMake<TWinControl>(&form, "Panel");
    pPanelEdit = pMake<TWinControl>(pPanel, "PanelEditA");
    pButton = pMake<TWinControl>(pPanel, "ButtonX");
    pMiddle = pMake<TWinControl>(&form, "MidEditMid");
    pSolo = pMake<TWinControl>(&form, "Solo");
    pInner = pMake<TWinControl>(pSolo, "InnerEdit");
  }

  // The form is passed to every constructor, whatever the parent, and the parent alone decides
  // where in the tree a walk meets the control.
  template <class TKind>
  TKind* pMake(TWinControl* pParent, const char* name) {
    auto* pControl = new TKind(&form);
    pControl->Name = name;
    pControl->SetParent(pParent);
    return pControl;
  }

  std::map<String, bool> Enabled() {
    std::map<String, bool> states;
    for (TControl* p : {static_cast<TControl*>(pEditName), static_cast<TControl*>(pNameLabel),
                        static_cast<TControl*>(pPanel), static_cast<TControl*>(pPanelEdit),
                        static_cast<TControl*>(pButton), static_cast<TControl*>(pMiddle),
                        static_cast<TControl*>(pSolo), static_cast<TControl*>(pInner)}) {
      states[p->Name] = p->Enabled();
    }
    return states;
  }

  // The map sorts by name, so the expected lists in the tests have to be in alphabetical order,
  // not in tree order.
  std::vector<String> Disabled() {
    std::vector<String> names;
    for (const auto& [name, bEnabled] : Enabled()) {
      if (!bEnabled) names.push_back(name);
    }
    return names;
  }

  TForm form;
  TWinControl* pEditName;
  TWinControl* pNameLabel;
  TWinControl* pPanel;
  TWinControl* pPanelEdit;
  TWinControl* pButton;
  TWinControl* pMiddle;
  TWinControl* pSolo;
  TWinControl* pInner;
};

TEST_F(ControlPatternTest, DisablePatternsSelectByNameAndDescendIntoContainers) {
  // InnerEdit is missing even for "*", since Solo's lone child is not visited. A star on one side,
  // whichever side, matches both the start and the end of a name, so "Name*" also takes EditName.
  // With stars on both sides EditName is found first and the other names containing "Edit" stay
  // enabled.
  const struct {
    const char* pattern;
    std::vector<String> disabled;
  } cases[] = {
      {"*", {"ButtonX", "EditName", "MidEditMid", "NameLabel", "Panel", "PanelEditA", "Solo"}},
      // Begins or ends with "Name"; "MidEditMid" only contains "Edit".
      {"Name*", {"EditName", "NameLabel"}},
      {"*Edit", {"EditName"}},
      // Contains and exact: the walk ends at the first match.
      {"*Edit*", {"EditName"}},
      {"*EditA*", {"PanelEditA"}},
      {"NameLabel", {"NameLabel"}},
      {"Nothing", {}},
  };
  for (const auto& c : cases) {
    // Everything is enabled first, otherwise controls disabled by the previous row would count for
    // this one.
    vEnableControls(&form, "*");
    vDisableControls(&form, c.pattern);
    EXPECT_EQ(Disabled(), c.disabled) << c.pattern;
  }
  vEnableControls(&form, "*");
  EXPECT_TRUE(Disabled().empty());
}

TEST_F(ControlPatternTest, FindPrefersTheChildItselfAndSearchesContainersFirst) {
  // The last argument decides whether containers are entered: ButtonX lies inside Panel and is
  // found with true but not with false.
  EXPECT_EQ(pFindControlByName(&form, "ButtonX", true), pButton);
  EXPECT_EQ(pFindControlByName(&form, "ButtonX", false), nullptr);
  EXPECT_EQ(pFindControlByName(&form, "*Edit*", true), pEditName);
  // PanelEditA matches as well, but Panel itself is tested before its children.
  EXPECT_EQ(pFindControlByName(&form, "Panel*", true), pPanel);
  // A lone child is part of its control, not searched.
  EXPECT_EQ(pFindControlByName(&form, "InnerEdit", true), nullptr);
  EXPECT_EQ(pFindControlByName(nullptr, "*", true), nullptr);
}

// ------------------------------------------------------------ message boxes

class MessageBoxTest : public ::testing::Test {
 protected:
  // The recorder stands in for the user: answers are queued before the call that consumes them,
  // and the boxes are read back afterwards.
  TMessageBoxRecorder& recorder = *TMessageBoxRecorder::pGetInstalled();
};

// The second argument of bAskQuestion picks a warning instead of a plain confirmation, which is
// also the kind used when it is left out. Without a queued answer the result is false, so a closed
// box counts as No. The check for five records relies on the recorder being empty at the start.
TEST_F(MessageBoxTest, EachHelperShowsItsKindOfBox) {
  vShowErrorMessage("Port closed!");
  vShowInfoMessage("Done.");
  recorder.vQueueAnswer(mrYes);
  recorder.vQueueAnswer(mrNo);
  EXPECT_TRUE(bAskQuestion("Delete?", true));
  EXPECT_FALSE(bAskQuestion("Save?", false));
  EXPECT_FALSE(bAskQuestion("Closed without an answer?"));

  const auto records = recorder.GetRecords();
  ASSERT_EQ(records.size(), 5u);
  const struct {
    const char* text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
  } expected[] = {{"Port closed!", mtError, {mbOK}},
                  {"Done.", mtInformation, {mbOK}},
                  {"Delete?", mtWarning, {mbYes, mbNo}},
                  {"Save?", mtConfirmation, {mbYes, mbNo}},
                  {"Closed without an answer?", mtConfirmation, {mbYes, mbNo}}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(records[i].Box.Text, expected[i].text);
    EXPECT_EQ(records[i].Box.Type, expected[i].type) << i;
    EXPECT_EQ(records[i].Box.Buttons, expected[i].buttons) << i;
  }
}

// The variable serves as both the initial text and the result. A cancelled box returns false and
// leaves it alone, so "new" from the first box is still there after the second. The caller
// supplies the caption, while the prompt is the fixed word "Input".
TEST_F(MessageBoxTest, InputQueryPrefillsAndReturnsTheEnteredText) {
  String strValue = "old";
  recorder.vQueueInput("new");
  EXPECT_TRUE(bInputQuery("Slave name", strValue));
  EXPECT_EQ(strValue, "new");
  recorder.vQueueInputCancel();
  EXPECT_FALSE(bInputQuery("Slave name", strValue));
  EXPECT_EQ(strValue, "new");

  const auto records = recorder.GetRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].bIsInput);
  EXPECT_EQ(records[0].Input.Caption, "Slave name");
  EXPECT_EQ(records[0].Input.Prompt, "Input");
  EXPECT_EQ(records[0].Input.Value, "old");
}

// A box that fails while shown must not take its caller down.
class TThrowingSeam : public TMessageBoxSeam {
 public:
  int iShow(const TMessageBoxRequest&) override { throw Exception("no screen"); }
  bool bInput(const TInputBoxRequest&, String&) override { throw Exception("no screen"); }
};

TEST_F(MessageBoxTest, FailuresWhileShownAreSwallowed) {
  TThrowingSeam seam;
  vInstallMessageBoxSeam(&seam);
  String strValue = "kept";
  EXPECT_NO_THROW(vShowErrorMessage("x"));
  EXPECT_NO_THROW(vShowInfoMessage("x"));
  EXPECT_FALSE(bAskQuestion("x", true));
  EXPECT_FALSE(bInputQuery("x", strValue));
  // The seam is a local object, so the recorder has to be back in place before the test ends, or
  // later boxes would go through a dangling pointer.
  vInstallMessageBoxSeam(&recorder);
  EXPECT_EQ(strValue, "kept");
}

TEST(ApplicationDir, IsTheProgramsDirectoryWithItsSeparator) {
  const String strDir = strGetApplicationDir();
  ASSERT_FALSE(strDir.empty());
  EXPECT_EQ(strDir.back(), '/');
  // Appending the program's own file name directly must give an existing file, which shows both
  // that the directory is the right one and that its separator is there.
  EXPECT_TRUE(FileExists(strDir + ExtractFileName(ParamStr0())));
}

}  // namespace
