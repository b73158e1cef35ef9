/*
 * Drives the settings window through its real controls and compares what it reads from and writes
 * to an XML tree. A fixture gives each test a temporary program folder, an empty tree, a workspace
 * loader and a file dialog, then wires them to the form. Tests push values in through the tree or
 * by simulated input, and take them out by having the form write the tree afresh. Message boxes,
 * password prompts and file choices go through installed recorders, so answers must be queued
 * before the call that asks. Times, passwords, workspace checks and the save and close paths are
 * all covered this way.
 */
#include "shell/Form_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "foundation/Protector.h"
#include "foundation/Txmlfile.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogRecorder.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"

namespace {

using TKeys = std::vector<std::pair<String, String>>;
using TSections = std::vector<std::pair<String, TKeys>>;

// Shown in the file name edit when no workspace is chosen. It is display text only: the form
// writes WP_FILE_NAME as an empty string in that state, as the first entry of FIRST_RUN shows.
const String NO_FILE("<No file selected>");
// The box for a chosen file that exists but does not open as a workspace. It appears only on
// browsing; a bad file name read from the tree is dropped without a box.
const String BAD_WORKSPACE("Workspace file is corrupted or not compatible with current version of Norva Vexon RO Rev!");

// The sections and keys of the settings window as a fresh window writes them.
const TSections FIRST_RUN = {
    {"AUTO_BOOT", {{"ENABLED", "0"}, {"WP_FILE_NAME", ""}, {"ENABLED_NORMAL", "0"}, {"SHOW_DIALOG", "0"}}},
    {"ALARM",
     {{"RESEND_ENABLED", "0"},
      {"RESEND_COUNT", "1"},
      {"ALARM_TIME", "2000"},
      {"REPEATER_COUNT", "0"},
      {"LOST_CONNECTION_ENABLED", "0"},
      {"LOST_CONNECTION_COUNT", "1"},
      {"LOST_CONNECTION_TIME", "10"}}},
    {"EMAIL",
     {{"SMTP_SERVER_ADDR", "smtp.example.com"},
      {"USER_ID", "user_id_to_smtp_server"},
      {"SENDER_ADDRESS", "parvolane@example.com"}}},
    {"LAYOUT",
     {{"SHOW_PORT_TOOLBAR", "1"},
      {"START_PROGRAM_MINIMIZED", "0"},
      {"SHOW_EMAIL_CONSOLE", "0"},
      {"AUTO_HIDE_EMAIL_CONSOLE", "0"}}},
    {"PRO_NETWORK",
     {{"ADMIN_PASSWORD", "SunMeadows"},
      {"NETWORK_PORT", "3200"},
      {"READ_ONLY_PASSWORD", "SunMeadows"},
      {"ALLOW_READ_ONLY_CONNECTIONS", "0"},
      {"AUTO_OPEN_SERVER", "0"},
      {"AUTO_SHOW_PRO_NETWORK_WIEW", "0"},
      {"OPEN_SLAVES_TO_REMOTE_POSITION", "0"}}},
    {"ROUTE", {{"FORCE_SEND_ROUTE_DATA", "0"}}},
    {"SECURITY", {{"SETTINGS_PASSWORD", ""}, {"ALLOW_READ_ONLY_SETTINGS", "0"}}},
};

// A fresh temporary folder as the program directory while it lives; the
// current directory is restored afterwards.
class TProgramFolder {
 public:
  // mkdtemp replaces the X's in place, so the template has to be a writable array and not a string
  // literal. The slash is added because callers append bare file names to strPath().
  TProgramFolder() {
    char szTemplate[] = "/tmp/parvolane-settings-XXXXXX";
    m_strPath = String(mkdtemp(szTemplate)) + "/";
    vSetExecutableDir(m_strPath);
  }
  // The working directory is put back before the folder is removed, since browsing moves it into
  // this folder. remove_all gets an error_code so that a failed removal does not throw out of the
  // destructor.
  ~TProgramFolder() {
    vSetExecutableDir(String());
    SetCurrentDir(m_strPrevious);
    std::error_code error;
    std::filesystem::remove_all(m_strPath, error);
  }
  const String& strPath() const { return m_strPath; }

 private:
  // Initialised before the constructor body runs, so it holds the directory that was current
  // before the test touched anything.
  String m_strPrevious = GetCurrentDir();
  String m_strPath;
};

class SettingsFormTest : public ::testing::Test {
 protected:
  // The key and file ID set here decide which files count as workspaces; strMakeWorkspace copies
  // both from the loader. The form gets plain pointers to the tree, dialog and loader, so it must
  // be wired before a test reads, writes or browses.
  void SetUp() override {
    loader.vSetKey("workspace key");
    loader.vSetFileID("Workspace");
    loader.vSetUseFileID(true);
    form.vSetSettingsTree(&tree);
    form.vSetWorkspaceFiles(&dialog, &loader);
  }

  TMessageBoxRecorder* boxes() { return TMessageBoxRecorder::pGetInstalled(); }
  TFileDialogRecorder* files() { return TFileDialogRecorder::pGetInstalled(); }

  // A workspace the loader opens, in the program directory.
  String strMakeWorkspace(const String& strName) {
    // A second protector writes the file, which leaves the loader's own data untouched. Tests can
    // then check that the loader holds no text after the form has tried a workspace.
    TProtector writer(nullptr);
    writer.vSetKey(loader.strGetKey());
    writer.vSetFileID(loader.strGetFileID());
    writer.vSetUseFileID(true);
    writer.SaveToFile(dir.strPath() + strName, "<PROGRAM>\r\n</PROGRAM>\r\n");
    return dir.strPath() + strName;
  }

  // Gives a file that exists but lacks the protected format, to tell "not a workspace" from "not
  // there". The temporary stream closes at the end of its statement, so the text is on disk before
  // the path is returned.
  String strMakePlainFile(const String& strName) {
    std::ofstream(dir.strPath() + strName) << "not a workspace";
    return dir.strPath() + strName;
  }

  // Replaces the whole tree and has the form read it. Because of the Clear, a key left out of the
  // sections is really missing and takes the form's default; vLoadTree({}) therefore tests the
  // defaults of all keys at once.
  void vLoadTree(const TSections& sections) {
    tree.Clear();
    for (const auto& [strSection, keys] : sections) {
      TXMLNode* pNode = tree.AddNode(strSection);
      for (const auto& [strKey, strValue] : keys) pNode->AddAttribute(strKey, strValue);
    }
    form.vReadSettings();
  }

  // Empties the tree, lets the form write into it and copies the result out in tree order.
  // Comparing two TSections thus checks the order of sections and keys as well as the values.
  // Whatever vLoadTree put in the tree is gone afterwards.
  TSections written() {
    tree.Clear();
    form.vWriteSettings();
    TSections sections;
    for (std::uint32_t i = 0; i < tree.u32GetNodeCount(); ++i) {
      TXMLNode* pNode = tree.pGetNode(i);
      TKeys keys;
      for (std::uint32_t k = 0; k < pNode->u32GetAttributeCount(); ++k)
        keys.emplace_back(pNode->pGetAttribute(k)->strGetName(), pNode->pGetAttribute(k)->strGetValue());
      sections.emplace_back(pNode->strGetName(), keys);
    }
    return sections;
  }

  // Runs a complete write for each call, so it also changes what the form last wrote. A missing
  // key is reported as a failure and gives an empty string, which lets the rest of the test go on.
  String strWritten(const String& strSection, const String& strKey) {
    for (const auto& [strName, keys] : written())
      for (const auto& [strKeyName, strValue] : keys)
        if (strName == strSection && strKeyName == strKey) return strValue;
    ADD_FAILURE() << strSection << " " << strKey << " not written";
    return "";
  }

  // The order of these members matters: they are destroyed from the bottom up, so the form goes
  // first while the tree, dialog and loader it points to still exist, and the folder is removed
  // last.
  TProgramFolder dir;
  TXMLFile tree;
  TProtector loader{nullptr};
  TOpenDialog dialog{nullptr};
  TSettingsForm form{nullptr};
};

// No vReadSettings call comes first, so these are the values the controls are built with. They
// differ in two places from what an empty tree gives, which the next test covers.
TEST_F(SettingsFormTest, AFreshWindowWritesTheFirstRunValuesInOrder) {
  EXPECT_EQ(form.Caption(), "Settings");
  EXPECT_EQ(form.ClientWidth(), 495);
  EXPECT_EQ(form.ClientHeight(), 467);
  EXPECT_EQ(form.WPFilenameEdit->Text(), NO_FILE);
  EXPECT_FALSE(form.UseAutoBootCheck->Enabled());
  EXPECT_FALSE(form.UseAutoBootNormalModeCheck->Enabled());
  EXPECT_FALSE(form.ShowWPLoadDialogCheck->Enabled());
  EXPECT_FALSE(form.AllowReadOnlyConnectionsCheck->Enabled());
  EXPECT_FALSE(form.ReadOnlyPasswordEdit->Enabled());
  // With no repeaters the alarm time is 2000 ms, and with resending off it counts once, hence 2 s.
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 2 s");
  std::vector<String> pages;
  for (int i = 0; i < form.PageControl->PageCount(); ++i) pages.push_back(form.PageControl->Pages(i)->Caption());
  EXPECT_EQ(pages, (std::vector<String>{"Auto Boot", "Alarm", "Layout", "E-Mail", "Vod Odavovi", "Route",
                                        "Security"}));
  EXPECT_EQ(written(), FIRST_RUN);
}

TEST_F(SettingsFormTest, MissingOrNonNumericKeysReadAsTheWindowsDefaults) {
  vLoadTree({});
  // RESEND_COUNT and LOST_CONNECTION_COUNT default to "0": the spin edits
  // take their lower limit. SHOW_EMAIL_CONSOLE and the Vod Odavovi window
  // switch default to "1".
  TSections expected = FIRST_RUN;
  // Index 3 is LAYOUT and its entry 2 is SHOW_EMAIL_CONSOLE; index 4 below is PRO_NETWORK with
  // entry 5, AUTO_SHOW_PRO_NETWORK_WIEW. Reordering FIRST_RUN would silently change other keys
  // here.
  expected[3].second[2].second = "1";
  expected[4].second[5].second = "1";
  EXPECT_EQ(written(), expected);
  EXPECT_TRUE(form.AutoHideEMailConsoleCheck->Enabled());

  // Each value is wrong in its own way: text where a number belongs, a repeater count beyond the
  // list, a count above the spin edit's limit and an empty string. Text and empty values fall back
  // to the default, 7 repeaters becomes index 0, and 99 is cut to 50.
  vLoadTree({{"ALARM",
              {{"RESEND_ENABLED", "yes"},
               {"RESEND_COUNT", "x"},
               {"ALARM_TIME", "9"},
               {"REPEATER_COUNT", "7"},
               {"LOST_CONNECTION_COUNT", "99"}}},
             {"LAYOUT", {{"SHOW_PORT_TOOLBAR", ""}, {"SHOW_EMAIL_CONSOLE", "0"}}}});
  EXPECT_FALSE(form.ResendCheckBox->Checked());
  EXPECT_EQ(form.ResendCount->Value(), 1);
  EXPECT_EQ(form.RepeaterCountSelect->ItemIndex(), 0);
  EXPECT_EQ(form.LostConnectionCount->Value(), 50);
  EXPECT_TRUE(form.ShowPortToolBarCheck->Checked());
  EXPECT_FALSE(form.AutoHideEMailConsoleCheck->Enabled());
  // The stored 9 is not taken over. The time is worked out from the repeater choice, and index 0
  // gives 2000.
  EXPECT_EQ(strWritten("ALARM", "ALARM_TIME"), "2000");
}

TEST_F(SettingsFormTest, WhatIsReadIsWrittenBack) {
  // The file must really exist and open, because reading the settings checks it and would
  // otherwise switch auto start off, and the comparison at the end would fail.
  const String strWorkspace = strMakeWorkspace("desk.vwp");
  // Nearly every value differs from the defaults, so a key that is not read or not written shows
  // up. ALARM_TIME has to agree with REPEATER_COUNT, since it is derived on writing: 2 repeaters
  // give 4000.
  const TSections stored = {
      {"AUTO_BOOT",
       {{"ENABLED", "1"}, {"WP_FILE_NAME", strWorkspace}, {"ENABLED_NORMAL", "1"}, {"SHOW_DIALOG", "1"}}},
      {"ALARM",
       {{"RESEND_ENABLED", "1"},
        {"RESEND_COUNT", "4"},
        {"ALARM_TIME", "4000"},
        {"REPEATER_COUNT", "2"},
        {"LOST_CONNECTION_ENABLED", "1"},
        {"LOST_CONNECTION_COUNT", "7"},
        {"LOST_CONNECTION_TIME", "120"}}},
      {"EMAIL", {{"SMTP_SERVER_ADDR", "mail.plant"}, {"USER_ID", "op"}, {"SENDER_ADDRESS", "op@plant"}}},
      {"LAYOUT",
       {{"SHOW_PORT_TOOLBAR", "0"},
        {"START_PROGRAM_MINIMIZED", "1"},
        {"SHOW_EMAIL_CONSOLE", "1"},
        {"AUTO_HIDE_EMAIL_CONSOLE", "1"}}},
      {"PRO_NETWORK",
       {{"ADMIN_PASSWORD", "admin"},
        {"NETWORK_PORT", "4100"},
        {"READ_ONLY_PASSWORD", "SunMeadows"},
        {"ALLOW_READ_ONLY_CONNECTIONS", "0"},
        {"AUTO_OPEN_SERVER", "1"},
        {"AUTO_SHOW_PRO_NETWORK_WIEW", "0"},
        {"OPEN_SLAVES_TO_REMOTE_POSITION", "1"}}},
      {"ROUTE", {{"FORCE_SEND_ROUTE_DATA", "1"}}},
      {"SECURITY", {{"SETTINGS_PASSWORD", "boss"}, {"ALLOW_READ_ONLY_SETTINGS", "1"}}},
  };
  vLoadTree(stored);
  EXPECT_EQ(form.WPFilenameEdit->Text(), strWorkspace);
  EXPECT_EQ(loader.strGetData(), "");  // the checked workspace's text is let go
  EXPECT_TRUE(form.UseAutoBootCheck->Enabled());
  EXPECT_TRUE(form.ShowWPLoadDialogCheck->Enabled());
  // Two repeaters make 4000 ms, and four resends multiply that to 16 s.
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 16 s");
  EXPECT_EQ(written(), stored);
}

// Three cases end alike: a path with no file, a file that is no workspace, and an empty name. All
// three auto start switches are stored as on, so each has to be turned off by the read and not
// merely left off.
TEST_F(SettingsFormTest, AStoredWorkspaceThatIsGoneOrNoWorkspaceSwitchesAutoStartOff) {
  const TKeys autoBoot = {{"ENABLED", "1"}, {"ENABLED_NORMAL", "1"}, {"SHOW_DIALOG", "1"}};
  for (const String& strFile : {dir.strPath() + "gone.vwp", strMakePlainFile("plain.vwp"), String()}) {
    TKeys keys = autoBoot;
    keys.emplace_back("WP_FILE_NAME", strFile);
    vLoadTree({{"AUTO_BOOT", keys}});
    EXPECT_EQ(form.WPFilenameEdit->Text(), NO_FILE) << strFile;
    EXPECT_FALSE(form.UseAutoBootCheck->Checked()) << strFile;
    EXPECT_FALSE(form.UseAutoBootCheck->Enabled()) << strFile;
    EXPECT_FALSE(form.UseAutoBootNormalModeCheck->Checked()) << strFile;
    EXPECT_FALSE(form.ShowWPLoadDialogCheck->Checked()) << strFile;
    EXPECT_EQ(written()[0], FIRST_RUN[0]) << strFile;
  }
  // A bad stored path is handled quietly. The same plain file chosen with the browse button does
  // bring up a box.
  EXPECT_TRUE(boxes()->GetTexts().empty());
}

TEST_F(SettingsFormTest, ThreeRepeatersWithThreeResendsGiveFifteenSeconds) {
  // From the tree: the text follows the repeaters read, not the index the
  // combo box had while the other controls were filled.
  vLoadTree({{"ALARM", {{"RESEND_ENABLED", "1"}, {"RESEND_COUNT", "3"}, {"REPEATER_COUNT", "3"}}},
             {"LAYOUT", {{"SHOW_EMAIL_CONSOLE", "0"}}}});
  // Three repeaters give 5000 ms, times three resends is 15 s.
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 15 s");
  // Only the time for a single sending is stored, 5000 and not 15000. The resend count has its own
  // key, and the multiplied value exists only in the caption.
  EXPECT_EQ(strWritten("ALARM", "ALARM_TIME"), "5000");

  // By the operator.
  vLoadTree({});
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 2 s");
  // The empty tree has set the index to 0, so three presses of the down key reach index 3. The
  // time rises from 2 s to 5 s.
  for (int i = 0; i < 3; ++i) vSimulateKey(form.RepeaterCountSelect, VK_DOWN, 0);
  EXPECT_EQ(form.RepeaterCountSelect->Text(), "3 repeaters");
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 5 s");
  form.ResendCheckBox->SetChecked(true);
  // Turning resending on changes nothing yet, because the count is still 1 and 1 x 5 s is 5 s.
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 5 s");
  form.ResendCount->SetValue(3);
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 15 s");
  // The spin edit cuts 80 to its upper limit of 50, and the caption uses the cut value: 50 x 5 s =
  // 250 s.
  form.ResendCount->SetValue(80);
  EXPECT_EQ(form.ResendCount->Value(), 50);
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 250 s");
  // With resending off the count no longer multiplies, although the spin edit was last set to 50.
  form.ResendCheckBox->SetChecked(false);
  EXPECT_EQ(form.CurrentAlarmTimeText->Caption(), "Current alarm time: 5 s");
  EXPECT_EQ(strWritten("ALARM", "ALARM_TIME"), "5000");
  EXPECT_EQ(strWritten("ALARM", "REPEATER_COUNT"), "3");
}

// The result is 2 for full access, 1 for read-only and 0 for none. An empty password gives 2
// without asking. Otherwise the right answer gives 2, while a wrong one or Cancel gives 1 if the
// read-only switch is "1" and 0 if not. Letter case counts, and a switch of "x" reads as off.
TEST_F(SettingsFormTest, AccessFollowsThePasswordAndTheReadOnlySwitch) {
  struct TCase {
    const char* pszPassword;
    const char* pszAllowReadOnly;
    bool bAnswer;  // false: Cancel
    const char* pszAnswer;
    std::uint8_t u8Expected;
  };
  const TCase cases[] = {
      {"", "0", false, "", 2},       {"", "1", false, "", 2},          {"boss", "0", true, "boss", 2},
      {"boss", "1", true, "boss", 2}, {"boss", "0", true, "Boss", 0},   {"boss", "1", true, "Boss", 1},
      {"boss", "0", false, "", 0},   {"boss", "1", false, "", 1},      {"boss", "x", true, "", 0},
  };
  for (const TCase& c : cases) {
    boxes()->vReset();
    vLoadTree({{"SECURITY", {{"SETTINGS_PASSWORD", c.pszPassword}, {"ALLOW_READ_ONLY_SETTINGS", c.pszAllowReadOnly}}}});
    // An answer is queued even for an empty password, where the form must not ask for it. The
    // reset at the top of the loop starts the next case afresh.
    if (c.bAnswer)
      boxes()->vQueueInput(c.pszAnswer);
    else
      boxes()->vQueueInputCancel();
    EXPECT_EQ(form.u8CheckSettingsAccess(), c.u8Expected) << c.pszPassword << " " << c.pszAnswer;
    const auto records = boxes()->GetRecords();
    if (String(c.pszPassword).empty()) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    // This has to be an ASSERT, because the lines below index the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].bIsInput);
    EXPECT_EQ(records[0].Input.Caption, "Input");
    EXPECT_EQ(records[0].Input.Prompt, "Insert administrative password for settings");
  }
}

TEST_F(SettingsFormTest, ReadOnlyMasksThePasswordsButKeepsTheRealOnes) {
  vLoadTree({{"PRO_NETWORK", {{"ADMIN_PASSWORD", "net secret"}}}, {"SECURITY", {{"SETTINGS_PASSWORD", "boss"}}}});
  // The form is told to be read-only before it is shown; the caption, the disabled pages and the
  // masks are checked only after Show. A password character of '\0' means the text is shown
  // plainly.
  form.vSetReadOnly(true);
  form.Show();
  EXPECT_EQ(form.Caption(), "Settings [read-only]");
  for (int i = 0; i < form.PageControl->PageCount(); ++i) EXPECT_FALSE(form.PageControl->Pages(i)->Enabled());
  EXPECT_FALSE(form.SaveSettingsButton->Enabled());
  EXPECT_TRUE(form.CloseSettingsButton->Enabled());
  EXPECT_EQ(form.AdminPasswordEdit->PasswordChar(), '*');
  EXPECT_EQ(form.SettingsPasswordEdit->PasswordChar(), '*');
  EXPECT_EQ(form.NetworkPortEdit->PasswordChar(), '\0');

  bool bSaved = false;
  form.vSetSettingsCallbacks([&] { bSaved = true; }, nullptr);
  // Clicking the disabled button must not reach the save callback. Close stays usable, or the
  // window could not be left by its own buttons.
  form.SaveSettingsButton->Click();
  EXPECT_FALSE(bSaved);
  form.CloseSettingsButton->Click();
  EXPECT_FALSE(form.Visible());

  // A save made later (by the main window) writes the real passwords.
  EXPECT_EQ(strWritten("PRO_NETWORK", "ADMIN_PASSWORD"), "net secret");
  EXPECT_EQ(strWritten("SECURITY", "SETTINGS_PASSWORD"), "boss");

  form.vSetReadOnly(false);
  form.Show();
  EXPECT_EQ(form.Caption(), "Settings");
  EXPECT_EQ(form.AdminPasswordEdit->PasswordChar(), '\0');
  EXPECT_EQ(form.AdminPasswordEdit->Text(), "net secret");
  EXPECT_TRUE(form.SecurityPage->Enabled());
  EXPECT_TRUE(form.SaveSettingsButton->Enabled());
  form.Hide();
}

TEST_F(SettingsFormTest, CloseKeepsTheEditsForTheNextSave) {
  form.Show();
  // Closing is not cancelling: the typed text stays in the control, and the next write picks it
  // up.
  form.UserIdEdit->SetText("changed");
  form.CloseSettingsButton->Click();
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(strWritten("EMAIL", "USER_ID"), "changed");

  // A text no save may write still closes, silently; saves then write what
  // was last written for that field, and the edit keeps the operator's text.
  const struct {
    TEdit* pEdit;
    const char* pszSection;
    const char* pszKey;
    // "a<b" is text the tree cannot hold, and "abc" is no port number. Both go through the same
    // steps, to show that the two kinds of refusal are treated alike.
    String strRefused;
  } refused[] = {{form.UserIdEdit, "EMAIL", "USER_ID", "a<b"},
                 {form.NetworkPortEdit, "PRO_NETWORK", "NETWORK_PORT", "abc"}};
  for (const auto& field : refused) {
    SCOPED_TRACE(field.pszKey);
    // This call also writes the settings, so the value it returns is the one the form must fall
    // back to while the field is unusable. For USER_ID that is "changed", from the step above.
    const String strBefore = strWritten(field.pszSection, field.pszKey);
    form.Show();
    field.pEdit->SetText(field.strRefused);
    form.CloseSettingsButton->Click();
    EXPECT_FALSE(form.Visible());
    EXPECT_TRUE(boxes()->GetTexts().empty());
    EXPECT_EQ(strWritten(field.pszSection, field.pszKey), strBefore);
    EXPECT_EQ(field.pEdit->Text(), field.strRefused);
    // Once the text is valid again, writing follows the edit and the fallback is dropped.
    field.pEdit->SetText("42");
    EXPECT_EQ(strWritten(field.pszSection, field.pszKey), "42");
  }
}

TEST_F(SettingsFormTest, EscapeClosesLikeClose) {
  form.Show();
  form.UserIdEdit->SetText("typed");
  // The key goes to the focused kind of control, an edit, and not to the form itself, so the
  // window has to notice Escape on its way through a child.
  vSimulateKey(form.UserIdEdit, VK_ESCAPE, 0);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(strWritten("EMAIL", "USER_ID"), "typed");
  // Other keys stay with the edit.
  form.Show();
  vSimulateKey(form.UserIdEdit, 'A', 'a');
  EXPECT_TRUE(form.Visible());
  form.Hide();
}

TEST_F(SettingsFormTest, SaveAndCloseSavesThenAppliesThenCloses) {
  std::vector<String> calls;
  // The first callback stores the settings and the second applies them, as two separate steps.
  // Refilling the controls in the second shows that the values survive the way through the stored
  // settings.
  form.vSetSettingsCallbacks(
      [&] {
        calls.push_back("save " + form.NetworkPortEdit->Text());
        tree.Clear();
        form.vWriteSettings();
      },
      [&] {
        calls.push_back("apply");
        form.vFillFromSettings();
      });
  form.Show();
  // Both numbers are the highest ones allowed, 65535 and 4294967, so an off-by-one in either range
  // check would bring a box and keep the window open.
  form.NetworkPortEdit->SetText("65535");
  form.LostConnectionTimeEdit->SetText("4294967");
  form.SaveSettingsButton->Click();
  EXPECT_EQ(calls, (std::vector<String>{"save 65535", "apply"}));
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.NetworkPortEdit->Text(), "65535");
  EXPECT_TRUE(boxes()->GetTexts().empty());
}

TEST_F(SettingsFormTest, SaveAndCloseRefusesAFieldTheTreeCannotHoldOrANumberOutOfRange) {
  struct TCase {
    // Pointers to members let the table name an edit and its page without a form; form.*c.pEdit
    // picks the actual control in the loop.
    TEdit* TSettingsForm::*pEdit;
    String strText;
    TTabSheet* TSettingsForm::*pPage;
    String strBox;
  };
  // Begins with the closing quote of the field name: "\"User ID" plus this text gives "User ID" in
  // quotes followed by the message.
  const String strCannotHold = "\" cannot hold line breaks, NUL characters, \"<\" or \">\"!";
  // The numbers lie just outside their ranges: 0 and 65536 for the port, 4294968 for the time,
  // with an empty text counting as no number. The string with the NUL is built with an explicit
  // length of 3, because it would otherwise end after its first letter.
  const TCase cases[] = {
      {&TSettingsForm::SMTPServerAddrEdit, "mail\r\nRCPT", &TSettingsForm::EMailPage, "\"SMTP Server" + strCannotHold},
      {&TSettingsForm::UserIdEdit, "a<b", &TSettingsForm::EMailPage, "\"User ID" + strCannotHold},
      {&TSettingsForm::SenderAddressEdit, "x>", &TSettingsForm::EMailPage, "\"Sender Address" + strCannotHold},
      {&TSettingsForm::AdminPasswordEdit, String("a\0b", 3), &TSettingsForm::ProNetworkPage,
       "\"Administrative Password for network connections" + strCannotHold},
      {&TSettingsForm::SettingsPasswordEdit, "</SECURITY>", &TSettingsForm::SecurityPage,
       "\"Administrative Password for settings" + strCannotHold},
      {&TSettingsForm::NetworkPortEdit, "0", &TSettingsForm::ProNetworkPage,
       "\"Network Port\" must be a whole number from 1 to 65535!"},
      {&TSettingsForm::NetworkPortEdit, "65536", &TSettingsForm::ProNetworkPage,
       "\"Network Port\" must be a whole number from 1 to 65535!"},
      {&TSettingsForm::NetworkPortEdit, "port", &TSettingsForm::ProNetworkPage,
       "\"Network Port\" must be a whole number from 1 to 65535!"},
      {&TSettingsForm::LostConnectionTimeEdit, "4294968", &TSettingsForm::AlarmPage,
       "\"Lost connection update time (s)\" must be a whole number from 1 to 4294967!"},
      {&TSettingsForm::LostConnectionTimeEdit, "", &TSettingsForm::AlarmPage,
       "\"Lost connection update time (s)\" must be a whole number from 1 to 4294967!"},
  };
  int iSaves = 0;
  // Both callbacks raise the same counter, so zero at the end proves that neither saving nor
  // applying ran for a refused field.
  form.vSetSettingsCallbacks([&] { ++iSaves; }, [&] { ++iSaves; });
  form.Show();
  for (const TCase& c : cases) {
    boxes()->vReset();
    // No case expects the Auto Boot page, so starting from it shows that the refusal itself
    // brought the field's page to the front.
    form.PageControl->SetActivePage(form.AutoBootPage);
    TEdit* pEdit = form.*c.pEdit;
    const String strBefore = pEdit->Text();
    pEdit->SetText(c.strText);
    form.SaveSettingsButton->Click();
    EXPECT_EQ(boxes()->GetTexts(), std::vector<String>{c.strBox});
    EXPECT_EQ(form.PageControl->ActivePage(), form.*c.pPage) << c.strBox;
    EXPECT_TRUE(form.Visible());
    // The good text must come back, or the next case could be stopped by this field and report the
    // wrong box.
    pEdit->SetText(strBefore);
  }
  EXPECT_EQ(iSaves, 0);
  // Only the first refused field is named.
  boxes()->vReset();
  // The port is spoilt first and the user ID second, yet the user ID is named. The fields are
  // checked in a fixed order, not in the order of editing.
  form.NetworkPortEdit->SetText("0");
  form.UserIdEdit->SetText("\n");
  form.SaveSettingsButton->Click();
  EXPECT_EQ(boxes()->GetTexts(), std::vector<String>{"\"User ID" + strCannotHold});
  form.Hide();
}

TEST_F(SettingsFormTest, BrowseTakesAValidWorkspaceAndRefusesAnyOtherFile) {
  const String strWorkspace = strMakeWorkspace("desk.vwp");
  // Moves away from the program folder so that the check after the click can tell that browsing
  // set the current directory. GetCurrentDir has no trailing slash, hence the one added there.
  SetCurrentDir("/");
  files()->vQueueFile(strWorkspace);
  form.BrowseWPFileButton->Click();
  EXPECT_EQ(GetCurrentDir() + "/", dir.strPath());
  EXPECT_EQ(form.WPFilenameEdit->Text(), strWorkspace);
  EXPECT_EQ(loader.strGetData(), "");
  EXPECT_TRUE(form.UseAutoBootCheck->Enabled());
  vSimulateClick(form.UseAutoBootCheck, mbLeft, 4, 8);
  ASSERT_TRUE(form.UseAutoBootCheck->Checked());
  EXPECT_TRUE(form.UseAutoBootNormalModeCheck->Enabled());
  EXPECT_EQ(written()[0].second,
            (TKeys{{"ENABLED", "1"}, {"WP_FILE_NAME", strWorkspace}, {"ENABLED_NORMAL", "0"}, {"SHOW_DIALOG", "0"}}));

  // Cancel changes nothing.
  form.BrowseWPFileButton->Click();
  EXPECT_EQ(form.WPFilenameEdit->Text(), strWorkspace);

  // A path the tree cannot hold is refused before it is opened, and the
  // workspace chosen before stays.
  files()->vQueueFile(dir.strPath() + "a\nb.vwp");
  form.BrowseWPFileButton->Click();
  EXPECT_EQ(boxes()->GetTexts(),
            std::vector<String>{"\"Workspace File\" cannot hold line breaks, NUL characters, \"<\" or \">\"!"});
  EXPECT_EQ(form.WPFilenameEdit->Text(), strWorkspace);
  EXPECT_TRUE(form.UseAutoBootCheck->Checked());

  boxes()->vReset();
  // Unlike a path the tree cannot hold, a file that fails to open also discards the workspace
  // chosen before, and auto start goes off with it.
  files()->vQueueFile(strMakePlainFile("plain.vwp"));
  form.BrowseWPFileButton->Click();
  EXPECT_EQ(boxes()->GetTexts(), std::vector<String>{BAD_WORKSPACE});
  EXPECT_EQ(form.WPFilenameEdit->Text(), NO_FILE);
  EXPECT_FALSE(form.UseAutoBootCheck->Checked());
  EXPECT_FALSE(form.UseAutoBootCheck->Enabled());
  EXPECT_EQ(written()[0], FIRST_RUN[0]);
}

TEST_F(SettingsFormTest, TheAutoStartCheckBoxesFollowEachOther) {
  files()->vQueueFile(strMakeWorkspace("desk.vwp"));
  form.BrowseWPFileButton->Click();
  // The boxes form a chain: a workspace enables auto start, auto start enables normal mode, and
  // normal mode enables the dialog box switch. They are set from the top down for that reason.
  form.UseAutoBootCheck->SetChecked(true);
  form.UseAutoBootNormalModeCheck->SetChecked(true);
  EXPECT_TRUE(form.ShowWPLoadDialogCheck->Enabled());
  form.ShowWPLoadDialogCheck->SetChecked(true);

  // Clearing the top box clears and disables those below it, so no lower switch can stay on unseen
  // and be written as "1".
  vSimulateClick(form.UseAutoBootCheck, mbLeft, 4, 8);
  EXPECT_FALSE(form.UseAutoBootCheck->Checked());
  EXPECT_FALSE(form.UseAutoBootNormalModeCheck->Checked());
  EXPECT_FALSE(form.UseAutoBootNormalModeCheck->Enabled());
  EXPECT_FALSE(form.ShowWPLoadDialogCheck->Checked());
  EXPECT_FALSE(form.ShowWPLoadDialogCheck->Enabled());

  form.UseAutoBootCheck->SetChecked(true);
  form.UseAutoBootNormalModeCheck->SetChecked(true);
  // Removing the workspace takes away the start of the chain, and the written section is again
  // that of a first run.
  form.ClearWPFileButton->Click();
  EXPECT_EQ(form.WPFilenameEdit->Text(), NO_FILE);
  EXPECT_FALSE(form.UseAutoBootCheck->Checked());
  EXPECT_FALSE(form.UseAutoBootCheck->Enabled());
  EXPECT_FALSE(form.UseAutoBootNormalModeCheck->Checked());
  EXPECT_EQ(written()[0], FIRST_RUN[0]);

  form.ShowEMailConsoleCheck->SetChecked(true);
  EXPECT_TRUE(form.AutoHideEMailConsoleCheck->Enabled());
  form.ShowEMailConsoleCheck->SetChecked(false);
  EXPECT_FALSE(form.AutoHideEMailConsoleCheck->Enabled());
}

}  // namespace
