// "Settings.dat" through the main window: what a first run writes, how the
// next start reads it, what happens to a damaged or unreadable file and to a
// program directory that cannot be written, and the settings window and the
// about box reached from the menus.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "comm/Tcomport.h"
#include "platform/Bars.h"
#include "platform/Menus.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/ModalDriver.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/MainWindowRig.h"

namespace fs = std::filesystem;

namespace {

using TKeys = std::vector<String>;

// Tests the settings file through whole runs of the main window: a test prepares a file or leaves
// none, starts a TMainWindowRun, then reads the file back or looks at the window, the settings
// form and the recorded boxes. The fixture supplies a temporary program directory and two
// protectors, with which the tests read and write the protected files themselves. A file must be
// in place before vStart, which reads it. Destroying a run saves the settings again, so the scope
// of the run decides what a later read finds. The box recorder outlives a run, so loops reset it
// for each row.
class SettingsFileTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the temporary folder is already the program
  // directory when the throwaway window is made. The loaders must be set up after that window,
  // since it supplies their keys.
  SettingsFileTest() {
    // The key holders are filled by the main window's constructor.
    TMainWindowRun keys;
    // Each protector has its own file id and key, so a workspace put in place of the settings is
    // rejected although it is intact.
    vSetUpLoader(settings, SETTINGS_FILE_ID, thSettingsKey);
    vSetUpLoader(workspaces, WORKSPACE_FILE_ID, thWorkspaceKey);
  }

  // In the program directory of the moment.
  static String strFile() { return strExecutableDir() + "Settings.dat"; }
  bool bRead(TXMLFile& tree) { return bReadTree(&settings, strFile(), tree); }
  String strReadKey(const String& strSection, const String& strKey) {
    TXMLFile tree;
    if (!bRead(tree) || tree.GetNode(strSection) == nullptr) return "<none>";
    return tree.GetNode(strSection)->strGetAttributeValue(strKey, "<none>");
  }
  // A settings file of the given sections and keys, as an older or edited
  // file would hold them.
  void vWriteSettings(const std::vector<std::pair<String, TKeys>>& sections) {
    // Starts from an empty tree: sections and keys that are not listed are absent from the file,
    // and the run that reads it has to supply their defaults.
    TXMLFile tree;
    for (const auto& [strSection, keys] : sections) {
      TXMLNode* pNode = tree.AddNode(strSection);
      for (const String& strPair : keys) {
        // Splits at the first '=', so a value may contain more of them. Each pair needs at least
        // one: without it npos + 1 wraps to 0 and the whole text would become both name and value.
        const std::size_t nEquals = strPair.find('=');
        pNode->AddAttribute(strPair.substr(0, nEquals), strPair.substr(nEquals + 1));
      }
    }
    vWriteTree(&settings, strFile(), tree);
  }
  String strBytes(const String& strPath) {
    // Reads the raw bytes, past the protector, so that damaged files can be compared too. A
    // missing file gives an empty result.
    std::ifstream file(strPath, std::ios::binary);
    return String(std::istreambuf_iterator<char>(file), {});
  }
  // A workspace with one local slave window.
  String strMakeWorkspace() {
    const String strWorkspace = strExecutableDir() + "desk.vwp";
    // This run leaves a Settings.dat of its own behind when it ends, so a test that needs
    // particular settings writes them after calling this.
    TMainWindowRun run;
    run.vStart();
    run.pForm->vCreateSlaveWindow(1);
    run.pForm->vSaveWorkspace(strWorkspace);
    return strWorkspace;
  }

  TTestProgramDir dir;
  TProtector settings;
  TProtector workspaces;
};

// The inner scope is the first run and its end is the clean exit. GOOD_SHUTDOWN is 0 while a run
// lives and becomes 1 only when it ends, so a run that is killed leaves the 0 for the next start
// to find.
TEST_F(SettingsFileTest, AFirstRunWritesEveryKeyInOrderAndOnlyACleanExitMarksTheShutdownGood) {
  {
    TMainWindowRun run;
    run.vStart();
    EXPECT_EQ(run.pForm->WindowState(), wsMaximized);
    EXPECT_TRUE(RecordedBoxes().empty());

    TXMLFile tree;
    ASSERT_TRUE(bRead(tree));
    std::vector<String> sections;
    for (std::uint32_t i = 0; i < tree.u32GetNodeCount(); ++i) sections.push_back(tree[i]->strGetName());
    EXPECT_EQ(sections, (std::vector<String>{"FILE_ID", "AUTO_BOOT", "ALARM", "EMAIL", "LAYOUT", "PRO_NETWORK", "ROUTE",
                                             "SECURITY", "NET_PORT", "COM_PORT"}));
    const TKeys fileId = Attributes(tree["FILE_ID"]);
    ASSERT_EQ(fileId.size(), 2u);
    EXPECT_EQ(fileId[0], "NAME=Norva Vexon RO Rev Settings File");
    // The stamp changes from run to run, so only its form is checked; regex_match must fit the
    // whole text, with nothing before or after it.
    EXPECT_TRUE(std::regex_match(fileId[1], std::regex(R"(DATE_TIME=\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)"))) << fileId[1];
    // Written at once on start-up with the shutdown still to come.
    EXPECT_EQ(Attributes(tree["AUTO_BOOT"]),
              (TKeys{"ENABLED=0", "WP_FILE_NAME=", "ENABLED_NORMAL=0", "SHOW_DIALOG=0", "GOOD_SHUTDOWN=0"}));
    EXPECT_EQ(Attributes(tree["ALARM"]),
              (TKeys{"RESEND_ENABLED=0", "RESEND_COUNT=1", "ALARM_TIME=2000", "REPEATER_COUNT=0",
                     "LOST_CONNECTION_ENABLED=0", "LOST_CONNECTION_COUNT=1", "LOST_CONNECTION_TIME=10"}));
    EXPECT_EQ(Attributes(tree["EMAIL"]), (TKeys{"SMTP_SERVER_ADDR=smtp.example.com", "USER_ID=user_id_to_smtp_server",
                                                "SENDER_ADDRESS=parvolane@example.com"}));
    EXPECT_EQ(Attributes(tree["LAYOUT"]), (TKeys{"SHOW_PORT_TOOLBAR=1", "START_PROGRAM_MINIMIZED=0",
                                                 "SHOW_EMAIL_CONSOLE=0", "AUTO_HIDE_EMAIL_CONSOLE=0"}));
    EXPECT_EQ(Attributes(tree["PRO_NETWORK"]),
              (TKeys{"ADMIN_PASSWORD=SunMeadows", "NETWORK_PORT=3200", "READ_ONLY_PASSWORD=SunMeadows",
                     "ALLOW_READ_ONLY_CONNECTIONS=0", "AUTO_OPEN_SERVER=0", "AUTO_SHOW_PRO_NETWORK_WIEW=0",
                     "OPEN_SLAVES_TO_REMOTE_POSITION=0", "LAST_REMOTE_ADDRESS="}));
    EXPECT_EQ(Attributes(tree["ROUTE"]), TKeys{"FORCE_SEND_ROUTE_DATA=0"});
    EXPECT_EQ(Attributes(tree["SECURITY"]), (TKeys{"SETTINGS_PASSWORD=", "ALLOW_READ_ONLY_SETTINGS=0"}));
    ASSERT_NE(tree["NET_PORT"]->GetNode("CONNECTION_LIST"), nullptr);
    EXPECT_EQ(tree["COM_PORT"]->GetNode("CONNECTION_LIST")->u32GetNodeCount(), 8u);

    // It holds the passwords: its owner's alone.
    EXPECT_EQ(fs::status(strFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(strReadKey("AUTO_BOOT", "GOOD_SHUTDOWN"), "1");

  // The next run marks the file unclean again until its own clean exit.
  TMainWindowRun run;
  run.vStart();
  EXPECT_EQ(strReadKey("AUTO_BOOT", "GOOD_SHUTDOWN"), "0");
}

TEST_F(SettingsFileTest, TheAutoBootMatrixDecidesWhetherTheWorkspaceLoadsAtStart) {
  // Holds exactly one slave window, so a window count of 1 means that the workspace was loaded and
  // 0 that it was not.
  const String strWorkspace = strMakeWorkspace();
  struct TRow {
    const char* pszGoodShutdown;  // nullptr: the key is missing
    const char* pszEnabled;
    const char* pszEnabledNormal;
    const char* pszShowDialog;
    int iAnswer;  // to the question, when asked
    bool bLoads;
    bool bAsks;
  };
  const TRow rows[] = {
      // After a crash ENABLED alone decides, whatever SHOW_DIALOG says.
      {"0", "1", "0", "1", mrNone, true, false},
      {"0", "1", "1", "1", mrNone, true, false},
      {"0", "0", "1", "0", mrNone, false, false},
      // A file without GOOD_SHUTDOWN reads as the first-run "0".
      {nullptr, "1", "0", "0", mrNone, true, false},
      // After a clean exit ENABLED_NORMAL decides, SHOW_DIALOG asks.
      {"1", "1", "0", "0", mrNone, false, false},
      {"1", "1", "1", "0", mrNone, true, false},
      {"1", "1", "1", "1", mrYes, true, true},
      {"1", "1", "1", "1", mrNo, false, true},
      {"1", "0", "0", "1", mrNone, false, false},
  };
  for (const TRow& row : rows) {
    const String strRow = String("GOOD_SHUTDOWN ") + (row.pszGoodShutdown ? row.pszGoodShutdown : "missing") +
                          " ENABLED " + row.pszEnabled + " ENABLED_NORMAL " + row.pszEnabledNormal +
                          " SHOW_DIALOG " + row.pszShowDialog;
    TKeys autoBoot{String("ENABLED=") + row.pszEnabled, "WP_FILE_NAME=" + strWorkspace,
                   String("ENABLED_NORMAL=") + row.pszEnabledNormal, String("SHOW_DIALOG=") + row.pszShowDialog};
    if (row.pszGoodShutdown != nullptr) autoBoot.push_back(String("GOOD_SHUTDOWN=") + row.pszGoodShutdown);
    vWriteSettings({{"AUTO_BOOT", autoBoot}});
    TMessageBoxRecorder::pGetInstalled()->vReset();
    // Queued before vStart, because the question is asked and answered inside it. Rows that expect
    // no question queue mrNone, and a box that appears all the same is caught by the comparison of
    // the recorded boxes.
    TMessageBoxRecorder::pGetInstalled()->vQueueAnswer(row.iAnswer);

    // Ends with the row, and its clean exit rewrites the file with GOOD_SHUTDOWN=1, so every row
    // has to write its own file anew.
    TMainWindowRun run;
    run.vStart();
    // The flag shows the decision and the window count its effect; both are checked, since one
    // could be right without the other.
    EXPECT_EQ(run.pForm->bGetAutoBoot(), row.bLoads) << strRow;
    EXPECT_EQ(run.u32WindowCount(), row.bLoads ? 1u : 0u) << strRow;
    EXPECT_EQ(RecordedBoxes(),
              row.bAsks ? std::vector<String>{"Do you want to load workspace file?"} : std::vector<String>{})
        << strRow;
  }
}

TEST_F(SettingsFileTest, StartMinimisedAndTheCurrentAlarmTimeComeFromTheFile) {
  vWriteSettings({{"LAYOUT", {"START_PROGRAM_MINIMIZED=1", "SHOW_PORT_TOOLBAR=0"}},
                  {"ALARM", {"RESEND_ENABLED=1", "RESEND_COUNT=3", "REPEATER_COUNT=3"}}});
  TMainWindowRun run;
  run.vStart();
  EXPECT_EQ(run.pForm->WindowState(), wsMinimized);
  EXPECT_FALSE(run.pForm->PortToolBar->Visible());
  // The file gives no ALARM_TIME. The run stores 5000 instead of the first-run 2000, and the
  // caption shows three times that: 3 x 5 s = 15 s.
  EXPECT_EQ(SettingsForm->CurrentAlarmTimeText->Caption(), "Current alarm time: 15 s");
  EXPECT_EQ(strReadKey("ALARM", "ALARM_TIME"), "5000");
}

TEST_F(SettingsFileTest, ResendWithoutACountRepeatsAnUnansweredReadOnce) {
  // Nobody holds address 9: every read goes unanswered.
  TSimModem modem{1, {"--slave", "5"}};
  ASSERT_TRUE(modem.bStarted());
  // RESEND_COUNT is left out on purpose of the case: its default of 1 must apply. The alarm time
  // of 500 keeps the wait for the unanswered tries short.
  vWriteSettings({{"ALARM", {"RESEND_ENABLED=1", "ALARM_TIME=500"}}});
  TMainWindowRun run;
  run.vStart();
  run.pForm->vCreateSlaveWindow(1);
  run.pWindow(0)->vSetAddress(9);
  run.pForm->pGetComPort()->vOpenConnection("ComPort1");
  ASSERT_TRUE(run.pForm->pGetComPort()->pGetConnection("ComPort1")->bGetConnected());

  run.pWindow(0)->vSendRequest(TMDIChild::REQUEST_READ);
  ASSERT_TRUE(bPumpUntil([&] { return run.pWindow(0)->u8GetErrorState() != 0; }));
  // The slot sends in order: a third try would reach the modem before a read
  // of slave 5 sent now.
  run.pWindow(0)->vSetAddress(5);
  run.pWindow(0)->vSendRequest(TMDIChild::REQUEST_READ);
  int iGets = 0;
  // Each pass waits at most 5 ms for a line, because the program sends from the events pumped
  // between the passes; a long wait here would hold up the very traffic it waits for.
  ASSERT_TRUE(bPumpUntil([&] {
    const std::string strLine = modem.strWaitLine("RX ", std::chrono::milliseconds(5));
    // Looks for a frame that starts with byte 2 and the address 05. The literal is split because
    // "\x0205" would be read as one long hex escape. This test comes before the count, so the read
    // of slave 5 ends the loop and is not counted.
    if (strLine.rfind(strHex("\x02" "05"), 0) == 0) return true;
    if (strLine.find(strHex("GET")) != std::string::npos) ++iGets;
    return false;
  }));
  // The first try and one repeat: 1 + 1 = 2.
  EXPECT_EQ(iGets, 2);
}

TEST_F(SettingsFileTest, ADamagedFileIsKeptAsideAndAnUnreadableOneLeftAloneEachWithOneBox) {
  struct TRow {
    const char* pszName;
    // Damages the file (or the directory); returns what must not be lost.
    std::function<String()> damage;
    bool bMovedAside;
  };
  // Port 4000 differs from the default 3200, so finding 3200 after the start proves that nothing
  // was taken over from the damaged file. Returns the bytes as they stand on disk.
  const auto writeCustomised = [this] {
    vWriteSettings({{"PRO_NETWORK", {"NETWORK_PORT=4000"}}});
    return strBytes(strFile());
  };
  const TRow rows[] = {
      {"flipped byte",
       [&] {
         String strDamaged = writeCustomised();
         // Changes one bit in the middle of the file and leaves its length alone, so the size
         // gives no hint of the damage.
         strDamaged[strDamaged.size() / 2] ^= 0x20;
         std::ofstream(strFile(), std::ios::binary | std::ios::trunc) << strDamaged;
         return strDamaged;
       },
       true},
      {"truncated",
       [&] {
         // Relies on the file being longer than 70 bytes; a shorter one would come back whole and
         // undamaged.
         const String strDamaged = writeCustomised().substr(0, 70);
         std::ofstream(strFile(), std::ios::binary | std::ios::trunc) << strDamaged;
         return strDamaged;
       },
       true},
      {"a workspace",
       [this] {
         // A file that is valid in itself, but protected as a workspace: it is the kind that is
         // wrong, not the bytes.
         TXMLFile tree;
         tree.AddNode("PROGRAM")->AddAttribute("PROGRAM_ID", "ABCD");
         vWriteTree(&workspaces, strFile(), tree);
         return strBytes(strFile());
       },
       true},
      {"a directory",
       [] {
         // Settings.dat itself becomes a folder. The folder inside it keeps it from being empty,
         // so a plain remove would fail too, and its survival is what the row checks.
         fs::create_directories(strFile() + "/inside");
         return String();
       },
       false},
  };
  for (const TRow& row : rows) {
    // Must exist before damage() is called, since strFile() follows the program directory of the
    // moment. Its destructor does not bring back the fixture's folder, so each row has to make its
    // own.
    TTestProgramDir rowDir;
    const String strKept = row.damage();
    TMessageBoxRecorder::pGetInstalled()->vReset();
    {
      TMainWindowRun run;
      run.vStart();
      const std::vector<String> boxes = RecordedBoxes();
      ASSERT_EQ(boxes.size(), 1u) << row.pszName;
      EXPECT_NE(boxes[0].find("\"" + strFile() + "\""), String::npos) << row.pszName << ": " << boxes[0];
      if (row.bMovedAside) {
        // The match holds iterators into boxes[0], so the boxes must be kept in a local variable
        // for as long as it is used. Without a match its size is 0; with one it is 2, the whole
        // text and the path between the quotes.
        const std::smatch match = [&] {
          std::smatch found;
          std::regex_search(boxes[0], found, std::regex("\"(" + strFile() + R"(\.invalid-\d{8}-\d{6})\")"));
          return found;
        }();
        ASSERT_EQ(match.size(), 2u) << row.pszName << ": " << boxes[0];
        // The file set aside must equal the damaged one byte for byte: it is moved, not repaired
        // or written anew.
        EXPECT_EQ(strBytes(match[1].str()), strKept) << row.pszName;
        // The defaults are written at once.
        EXPECT_EQ(strReadKey("PRO_NETWORK", "NETWORK_PORT"), "3200") << row.pszName;
      } else {
        EXPECT_TRUE(fs::is_directory(strFile() + "/inside")) << row.pszName;
      }
    }
    // The run has ended here, so its save at exit has been tried. Over the directory it fails and
    // adds a second box; in the other rows it succeeds and the count stays at 1.
    if (!row.bMovedAside) {
      // Not even the save at shut-down replaces it; it says so.
      EXPECT_TRUE(fs::is_directory(strFile() + "/inside")) << row.pszName;
      EXPECT_EQ(RecordedBoxes().size(), 2u) << row.pszName;
    } else {
      EXPECT_EQ(RecordedBoxes().size(), 1u) << row.pszName;
    }
  }
}

TEST_F(SettingsFileTest, AProgramDirectoryThatCannotBeWrittenGivesOneBoxAtStartAndTheRunGoesOn) {
  // Removing the folder makes saves fail for root as well, whom missing write permission would not
  // stop. The fixture's destructor copes with a folder that is already gone.
  fs::remove_all(dir.strPath());
  TMainWindowRun run;
  run.vStart();
  const std::vector<String> boxes = RecordedBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\"" + strFile() + "\""), String::npos) << boxes[0];
  run.pForm->vCreateSlaveWindow(1);
  EXPECT_EQ(run.u32WindowCount(), 1u);
  // The settings stay in memory; each later failed save says so.
  EXPECT_EQ(run.pForm->pGetSettingsTree()->GetNode("PRO_NETWORK")->strGetAttributeValue("NETWORK_PORT", ""), "3200");
  run.pForm->vSaveSettings();
  EXPECT_EQ(RecordedBoxes().size(), 2u);
}

// A save killed mid-way leaves its temporary file; the next start removes
// those of the settings and of the workspace it loads, and nothing else.
TEST_F(SettingsFileTest, AStartRemovesTheTemporaryFilesAKilledSaveLeftBesideSettingsAndWorkspace) {
  const String strWorkspace = strMakeWorkspace();
  const String strDir = strExecutableDir();
  // The names are the target file, a point, eight hex digits and ".tmp". The one beside the
  // workspace goes only because this start also loads that workspace.
  const std::vector<String> leftovers = {strFile() + ".0A1B2C3D.tmp", strFile() + ".FFFFFFFF.tmp",
                                         strWorkspace + ".12345678.tmp"};
  // Near misses, one rule broken in each: seven digits, nine digits, a G that is no hex digit, a
  // file the program does not save here, and a further ending after ".tmp".
  const std::vector<String> others = {strFile() + ".0A1B2C3.tmp", strFile() + ".0A1B2C3DE.tmp",
                                      strFile() + ".0A1B2C3G.tmp", strDir + "Other.dat.0A1B2C3D.tmp",
                                      strFile() + ".0A1B2C3D.tmp.keep"};
  // Created after strMakeWorkspace has finished, because the start of its run would already have
  // cleared those beside the settings.
  for (const String& strName : leftovers) std::ofstream(strName) << "half";
  for (const String& strName : others) std::ofstream(strName) << "mine";
  // Killed: the last run never marked its shutdown good.
  vWriteSettings({{"AUTO_BOOT", {"ENABLED=1", "WP_FILE_NAME=" + strWorkspace, "GOOD_SHUTDOWN=0"}}});
  TMainWindowRun run;
  run.vStart();
  // Shows that the workspace was really loaded, without which its leftover would have had no
  // reason to go.
  EXPECT_EQ(run.u32WindowCount(), 1u);
  for (const String& strName : leftovers) EXPECT_FALSE(fs::exists(strName)) << strName;
  for (const String& strName : others) EXPECT_TRUE(fs::exists(strName)) << strName;
}

TEST_F(SettingsFileTest, TheSettingsMenuAsksForThePasswordAndReadOnlyMasksOnlyWhatIsShown) {
  vWriteSettings({{"PRO_NETWORK", {"ADMIN_PASSWORD=Admin7"}},
                  {"SECURITY", {"SETTINGS_PASSWORD=Gate9", "ALLOW_READ_ONLY_SETTINGS=1"}}});
  TMainWindowRun run;
  run.vStart();
  TMessageBoxRecorder* pBoxes = TMessageBoxRecorder::pGetInstalled();

  // A wrong password opens it read-only: the passwords shown as asterisks.
  pBoxes->vQueueInput("gate9");
  char cShown = '\0';
  bool bSaveEnabled = true;
  // Set up before the click, because the click opens the form modally and returns only once it is
  // closed. The driver acts when the form is visible, and its action must end by closing it, or
  // the test would hang.
  TModalDriver readOnly([] { return SettingsForm->Visible(); },
                        [&] {
                          // Only noted here and compared after the click, so the form is closed
                          // whatever the values are.
                          cShown = SettingsForm->AdminPasswordEdit->PasswordChar();
                          bSaveEnabled = SettingsForm->SaveSettingsButton->Enabled();
                          SettingsForm->CloseSettingsButton->Click();
                        });
  run.pForm->MenuItem300->Click();
  EXPECT_EQ(SettingsForm->Caption(), "Settings [read-only]");
  EXPECT_EQ(cShown, '*');
  EXPECT_FALSE(bSaveEnabled);
  // Any later save writes the real passwords.
  run.pForm->vSaveSettings();
  EXPECT_EQ(strReadKey("PRO_NETWORK", "ADMIN_PASSWORD"), "Admin7");
  EXPECT_EQ(strReadKey("SECURITY", "SETTINGS_PASSWORD"), "Gate9");

  // The right one opens it in full; Save and Close saves and applies.
  pBoxes->vQueueInput("Gate9");
  TModalDriver full([] { return SettingsForm->Visible(); },
                    [&] {
                      SettingsForm->NetworkPortEdit->SetText("4100");
                      // No separate close is needed: saving also closes the form, which lets the
                      // click on the menu item below return.
                      SettingsForm->SaveSettingsButton->Click();
                    });
  run.pForm->MenuItem300->Click();
  EXPECT_EQ(SettingsForm->Caption(), "Settings");
  EXPECT_EQ(strReadKey("PRO_NETWORK", "NETWORK_PORT"), "4100");
  EXPECT_TRUE(RecordedBoxes().empty());

  // Without read-only access a wrong password is refused.
  SettingsForm->AllowReadOnlySettingsCheck->SetChecked(false);
  run.pForm->vSaveSettings();
  run.pForm->vApplySettings();
  // Cancelling the prompt counts as a wrong password. No driver is set up, since the form must not
  // open at all.
  pBoxes->vQueueInputCancel();
  run.pForm->MenuItem300->Click();
  EXPECT_EQ(RecordedBoxes(), std::vector<String>{"You are not allowed to view settings!"});
}

TEST_F(SettingsFileTest, TheFactoryPasswordInTheAboutBoxShowsTheFactoryItems) {
  TMainWindowRun run;
  run.vStart();
  // Checked before the password is given, so that the visible items below can be put down to it.
  EXPECT_FALSE(run.pForm->ChangeProgramIdMenuItem->Visible());
  TMessageBoxRecorder::pGetInstalled()->vQueueInput("wprundel");
  // Calls the image's double-click handler directly while the about box is open; the handler asks
  // for the password and receives the input queued above.
  TModalDriver about([] { return AboutBox->Visible(); }, [] { AboutBox->Image->OnDblClick(AboutBox->Image); });
  run.pForm->HelpAbout1->Click();
  EXPECT_EQ(RecordedBoxes(), std::vector<String>{"Factory settings mode activated!"});
  EXPECT_TRUE(run.pForm->bGetFactoryMode());
  EXPECT_TRUE(run.pForm->ChangeProgramIdMenuItem->Visible());
  EXPECT_TRUE(run.pForm->ShowCommStackViewItem->Visible());
  EXPECT_TRUE(run.pForm->ShowProtocolWinItem->Visible());
}

}  // namespace
