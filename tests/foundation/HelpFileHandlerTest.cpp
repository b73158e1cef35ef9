/*
 * Checks THelpFileHandler against real sealed files. Each test writes a tag tree through strSeal,
 * which runs it through a TProtector into a temporary directory, then loads that file into the
 * fixture's handler and asks for topics, languages and texts. Message boxes do not appear on
 * screen but are read back from the installed recorder. The two tree constants cover the two
 * layouts the handler accepts, and tests for odd input either alter one of them or seal it under
 * another key. Each test gets a new handler and an emptied directory, so nothing carries over
 * between tests except what the recorder holds.
 */
#include "foundation/Thelpfilehandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/MessageBoxRecorder.h"

namespace fs = std::filesystem;

namespace {

// The key the shipped help file is sealed with: 35 Latin-1 bytes.
const String kHelpKey = "qzu4hr7x0mwpl+b\xF6nv\xE5tc3ke+da81rs\xE4" "fij";

// Every line gets a CR LF, the last one included, so a tree built here ends with a line break.
String strLines(std::initializer_list<String> lines) {
  String strText;
  for (const String& strLine : lines) strText += strLine + "\r\n";
  return strText;
}

// The three topics differ in their texts on purpose: UnitConversion has both languages,
// SafeModeSettings lacks the default language, and Empty has an English text without content. ENG
// is the second language in the list, so a lookup that just took the first entry would be noticed.
// The doubled backslashes put a single backslash in the file, as in \0D.
const String kCurrentFormat = strLines({
    "<FILE_INFO>", "<VERSION>1</VERSION>", "</FILE_INFO>",
    "<LANGUAGE_ITEM_LIST>",
    "<LANGUAGE_ITEM>", "<LANG_NAME>SLO</LANG_NAME>", "<LANG_DESCRIPTION>Slovensko</LANG_DESCRIPTION>", "</LANGUAGE_ITEM>",
    "<LANGUAGE_ITEM>", "<LANG_NAME>ENG</LANG_NAME>", "<LANG_DESCRIPTION>English</LANG_DESCRIPTION>", "</LANGUAGE_ITEM>",
    "</LANGUAGE_ITEM_LIST>",
    "<SETTINGS>", "<DEFAULT_LANGUAGE>ENG</DEFAULT_LANGUAGE>", "</SETTINGS>",
    "<HELP_ITEM_LIST>",
    "<HELP_ITEM>", "<ITEM_NAME>UnitConversion</ITEM_NAME>", "<TEXT_ITEM_LIST>",
    "<TEXT_ITEM>", "<ITEM_LANG>SLO</ITEM_LANG>", "<ITEM_TEXT>Pretvorba</ITEM_TEXT>", "</TEXT_ITEM>",
    "<TEXT_ITEM>", "<ITEM_LANG>ENG</ITEM_LANG>", "<ITEM_TEXT>Line one\\0D\\0Aline two \\3Cok\\3E</ITEM_TEXT>", "</TEXT_ITEM>",
    "</TEXT_ITEM_LIST>", "</HELP_ITEM>",
    "<HELP_ITEM>", "<ITEM_NAME>SafeModeSettings</ITEM_NAME>", "<TEXT_ITEM_LIST>",
    "<TEXT_ITEM>", "<ITEM_LANG>SLO</ITEM_LANG>", "<ITEM_TEXT>Varni</ITEM_TEXT>", "</TEXT_ITEM>",
    "</TEXT_ITEM_LIST>", "</HELP_ITEM>",
    "<HELP_ITEM>", "<ITEM_NAME>Empty</ITEM_NAME>", "<TEXT_ITEM_LIST>",
    "<TEXT_ITEM>", "<ITEM_LANG>ENG</ITEM_LANG>", "<ITEM_TEXT></ITEM_TEXT>", "</TEXT_ITEM>",
    "</TEXT_ITEM_LIST>", "</HELP_ITEM>",
    "</HELP_ITEM_LIST>",
});

// Here the tag itself is the topic name and its content the text, with no language list and no
// settings. The tree also holds a repeated topic and a child that contains further tags, to pin
// down what the reader does with both.
const String kOlderFormat = strLines({
    "<HELP_ITEM_LIST>",
    "<SafeModeSettings>Safe\\20mode</SafeModeSettings>",
    "<Twice>first</Twice>",
    "<Twice>second</Twice>",
    "<IGNORED_CHILD>", "<ITEM_NAME>x</ITEM_NAME>", "</IGNORED_CHILD>",
    "</HELP_ITEM_LIST>",
});

class HelpFileHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same seed and test name lead to the same path again, so remains of an interrupted run
    // are removed before the directory is created.
    m_dir = fs::temp_directory_path() /
            ("help-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Sealed as the help file editor seals: compressed, no identifier line.
  String strSeal(const String& strTree, const String& strKey = kHelpKey) {
    // The name is fixed, so a second call within one test overwrites the file of the first and
    // returns the same path.
    const String strFile = (m_dir / "Parvolane_RO_Rev.help").string();
    TProtector protector;
    protector.vSetKey(strKey);
    protector.vSetCompressData(true);
    protector.SaveToFile(strFile, strTree);
    return strFile;
  }

  fs::path m_dir;
  THelpFileHandler m_handler;
};

// A new handler already has one language, ENG with the description English, but no topics. The
// second argument of strGetHelpText picks the answer for a topic without help: false gives the
// notice text, true an empty string.
TEST_F(HelpFileHandlerTest, BeforeAnyLoadEveryTopicHasNoHelp) {
  EXPECT_EQ(m_handler.strGetHelpText("UnitConversion", false), "No Help Available...");
  EXPECT_EQ(m_handler.strGetHelpText("UnitConversion", true), "");
  ASSERT_EQ(m_handler.GetLanguages().u32GetCount(), 1u);
  EXPECT_EQ(m_handler.pGetCurrentLanguage()->strName, "ENG");
  EXPECT_EQ(m_handler.pGetDefaultLanguage()->strDescription, "English");

  // Showing help for an unknown topic still opens a box, with the same notice as its text.
  m_handler.vShowHelp("UnitConversion");
  EXPECT_EQ(TMessageBoxRecorder::pGetInstalled()->GetTexts(), std::vector<String>{"No Help Available..."});
}

TEST_F(HelpFileHandlerTest, ReadsTheCurrentFormat) {
  int iLanguageEvents = 0;
  int iItemEvents = 0;
  // Counting the calls shows that a load reports each change once, not once per language or topic
  // read.
  m_handler.OnLanguagesChanged = [&] { ++iLanguageEvents; };
  m_handler.OnHelpItemsChanged = [&] { ++iItemEvents; };
  const String strFile = strSeal(kCurrentFormat);
  EXPECT_TRUE(m_handler.bLoadFromFile(strFile));
  EXPECT_EQ(iLanguageEvents, 1);
  EXPECT_EQ(iItemEvents, 1);
  EXPECT_EQ(m_handler.strGetFileName(), strFile);
  ASSERT_EQ(m_handler.GetLanguages().u32GetCount(), 2u);
  // Pointers are compared, not names: the default language has to be the list's own entry, here
  // index 1 for ENG.
  EXPECT_EQ(m_handler.pGetDefaultLanguage(), m_handler.GetLanguages().pGetItem(1));
  EXPECT_EQ(m_handler.GetHelpItems().u32GetCount(), 3u);

  // The stored \0D\0A becomes a line break, and \3C and \3E become the angle brackets, which could
  // not stand plainly inside a tag's content.
  EXPECT_EQ(m_handler.strGetHelpText("UnitConversion", false), "Line one\r\nline two <ok>");
  // Topic names are matched with their case, so the lower-case spelling finds nothing.
  EXPECT_EQ(m_handler.pFindHelpItem("unitconversion"), nullptr);
  EXPECT_EQ(m_handler.strGetHelpText("unitconversion", false), "No Help Available...");

  // No English text: the first text answers, and asking appended an empty
  // English text, which later lookups pass over.
  THelpFileHelpItem* pSafe = m_handler.pFindHelpItem("SafeModeSettings");
  ASSERT_NE(pSafe, nullptr);
  EXPECT_EQ(m_handler.strGetHelpText("SafeModeSettings", false), "Varni");
  ASSERT_EQ(pSafe->Texts.u32GetCount(), 2u);
  EXPECT_EQ(pSafe->Texts.pGetItem(1)->strLanguage, "ENG");
  EXPECT_EQ(pSafe->Texts.pGetItem(1)->strText, "");
  EXPECT_EQ(m_handler.strGetHelpText("SafeModeSettings", false), "Varni");
  // The count went from one to two with the first question and stays at two after the second, so
  // repeated lookups do not make the topic grow.
  EXPECT_EQ(pSafe->Texts.u32GetCount(), 2u);

  // A topic that exists but has an empty text is answered like an unknown one, in both variants of
  // the call.
  EXPECT_EQ(m_handler.strGetHelpText("Empty", false), "No Help Available...");
  EXPECT_EQ(m_handler.strGetHelpText("Empty", true), "");
}

// Without a language list the handler is left with the single language ENG, and the topics' texts
// are found under it.
TEST_F(HelpFileHandlerTest, ReadsTheOlderFormat) {
  ASSERT_TRUE(m_handler.bLoadFromFile(strSeal(kOlderFormat)));
  ASSERT_EQ(m_handler.GetLanguages().u32GetCount(), 1u);
  EXPECT_EQ(m_handler.pGetCurrentLanguage()->strName, "ENG");
  ASSERT_EQ(m_handler.GetHelpItems().u32GetCount(), 2u);
  EXPECT_EQ(m_handler.strGetHelpText("SafeModeSettings", false), "Safe mode");
  // A repeated tag replaces the text of the existing topic. That leaves two topics in total, each
  // name once, and a single text for Twice.
  EXPECT_EQ(m_handler.strGetHelpText("Twice", false), "second");
  EXPECT_EQ(m_handler.pFindHelpItem("Twice")->Texts.u32GetCount(), 1u);
  // The child with nested tags is skipped whole: neither its own tag nor the ITEM_NAME inside it
  // becomes a topic.
  EXPECT_EQ(m_handler.pFindHelpItem("x"), nullptr);
}

TEST_F(HelpFileHandlerTest, DefaultLanguageNotInTheFile) {
  String strTree = kCurrentFormat;
  // The replaced part is 21 characters long, 18 for the tag and 3 for the code, so the rest of the
  // tree keeps its place.
  strTree.replace(strTree.find("<DEFAULT_LANGUAGE>ENG"), 21, "<DEFAULT_LANGUAGE>XYZ");
  ASSERT_TRUE(m_handler.bLoadFromFile(strSeal(strTree)));
  // An unknown default gives a null pointer, which callers have to expect. Lookups then fall back
  // to the topic's first text, the SLO one, although an English text exists.
  EXPECT_EQ(m_handler.pGetDefaultLanguage(), nullptr);
  EXPECT_EQ(m_handler.strGetHelpText("UnitConversion", false), "Pretvorba");
}

TEST_F(HelpFileHandlerTest, FilesThatDoNotLoadChangeNothing) {
  ASSERT_TRUE(m_handler.bLoadFromFile(strSeal(kCurrentFormat)));
  const String strLoaded = m_handler.strGetFileName();
  TMessageBoxRecorder* pRecorder = TMessageBoxRecorder::pGetInstalled();

  const String strMissing = (m_dir / "missing.help").string();
  EXPECT_FALSE(m_handler.bLoadFromFile(strMissing));
  EXPECT_EQ(pRecorder->GetTexts(), std::vector<String>{"File '" + strMissing + "' cannot be loaded!"});
  EXPECT_EQ(m_handler.strGetFileName(), strLoaded);

  // The tree sealed here has two topics and the loaded one three, so the count checked below would
  // show it if any of this file had been taken over.
  const String strWrongKey = strSeal(kOlderFormat, "another key");
  EXPECT_FALSE(m_handler.bLoadFromFile(strWrongKey));
  EXPECT_EQ(m_handler.strGetFileName(), strWrongKey);  // remembered all the same
  EXPECT_EQ(pRecorder->GetTexts().size(), 1u);         // refused silently
  EXPECT_EQ(m_handler.strGetHelpText("UnitConversion", false), "Line one\r\nline two <ok>");
  EXPECT_EQ(m_handler.GetHelpItems().u32GetCount(), 3u);

  // Clearing also removes the languages, so the handler ends up with none, unlike a new one, which
  // starts with ENG. The current language is then a null pointer.
  m_handler.vClear();
  EXPECT_EQ(m_handler.GetLanguages().u32GetCount(), 0u);
  EXPECT_EQ(m_handler.pGetCurrentLanguage(), nullptr);
  EXPECT_EQ(m_handler.strGetFileName(), "");
  EXPECT_EQ(m_handler.strGetHelpText("UnitConversion", false), "No Help Available...");
}

}  // namespace
