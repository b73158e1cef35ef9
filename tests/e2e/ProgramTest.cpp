// The program as an operator meets it, judged from outside the process: the
// settings file it writes, and the requests its slave windows put on the
// serial lines (the simulated modems' logs).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

#include "automation/Tvexonrouteobjectlist.h"
#include "foundation/Protector.h"
#include "slaves/Tslaveframe.h"
#include "tests/e2e/LineFrames.h"
#include "tests/e2e/ProgramRun.h"
#include "tools/DemoDesk.h"

namespace {

// The settings tree in the file; false while the file does not open (not yet
// written, or not a settings file). Read with the main window's own loader,
// of a main window that is never shown (so it touches no file itself).
bool bReadSettings(const String& strFile, TXMLFile& tree) {
  const std::unique_ptr<TMainForm> pReader(new TMainForm(Application));
  TProtector* pLoader = pReader->SettingsLoader;
  pLoader->LoadFromFile(strFile);
  const bool bValid = pLoader->bGetValidKeyFile();
  if (bValid) tree.vSetAsText(pLoader->strGetData());
  pLoader->Clear();
  return bValid;
}

String strGoodShutdown(const TXMLFile& tree) {
  const TXMLNode* pAutoBoot = tree["AUTO_BOOT"];
  return pAutoBoot == nullptr ? "(no AUTO_BOOT)" : pAutoBoot->strGetAttributeValue("GOOD_SHUTDOWN", "(none)");
}

// The tree's text without the save's own date and time.
String strWithoutDate(TXMLFile& tree) {
  if (TXMLNode* pFileId = tree["FILE_ID"]) pFileId->GetAttribute("DATE_TIME", true)->strValue = "";
  return tree.strGetAsText();
}

// A read request as the wire carries it: the slave's address, the master's,
// the length of the command and "GET", then the CRC-16/X-25 of that text,
// worked out here on its own so that the program's CRC is put to the test.
std::string strReadRequest(int iSlave, int iMaster) {
  char szHead[16];
  std::snprintf(szHead, sizeof szHead, "%02X%02X03GET", iSlave, iMaster);
  std::uint16_t u16Crc = 0xFFFF;
  for (const char* p = szHead; *p != '\0'; ++p) {
    u16Crc ^= static_cast<unsigned char>(*p);
    for (int iBit = 0; iBit < 8; ++iBit) u16Crc = (u16Crc & 1) ? (u16Crc >> 1) ^ 0x8408 : u16Crc >> 1;
  }
  u16Crc ^= 0xFFFF;
  char szCrc[8];
  std::snprintf(szCrc, sizeof szCrc, "%04X", u16Crc);
  return std::string(szHead) + szCrc;
}

TEST(ProgramTest, TheCrcOfTheTestsOwnRequestsIsTheWiresOne) { EXPECT_EQ(strReadRequest(1, 0), "010003GETDF05"); }

TEST(ProgramTest, AFirstStartWritesTheDefaultsAndACloseByTheSessionEndsCleanly) {
  TXMLFile started;
  {
    TProgramRun run;
    const String strSettings = run.strPath() + "Settings.dat";
    run.vStart();
    ASSERT_TRUE(run.bRunning());
    ASSERT_TRUE(bWaitFor([&] { return bReadSettings(strSettings, started); })) << run.strOutput();
    EXPECT_EQ(strGoodShutdown(started), "0");

    run.vTerminate();
    const int iStatus = run.iWaitForExit();
    EXPECT_TRUE(bExitedCleanly(iStatus)) << iStatus << "\n" << run.strOutput();
    TXMLFile closed;
    ASSERT_TRUE(bReadSettings(strSettings, closed));
    EXPECT_EQ(strGoodShutdown(closed), "1");
  }
  // The defaults are the ones the main window writes on a first start here.
  TTestProgramDir dir;
  {
    TDemoDesk firstRun;
  }
  TXMLFile expected;
  ASSERT_TRUE(bReadSettings(dir.strPath() + "Settings.dat", expected));
  expected["AUTO_BOOT"]->GetAttribute("GOOD_SHUTDOWN")->strValue = "0";
  EXPECT_EQ(strWithoutDate(started), strWithoutDate(expected));
}

TEST(ProgramTest, ADamagedSettingsFileIsKeptBesideAndTheDefaultsAreWritten) {
  TProgramRun run;
  const std::filesystem::path settings = run.strPath() + "Settings.dat";
  const std::string damaged = "Not a settings file at all\r\n";
  std::ofstream(settings, std::ios::binary) << damaged;
  auto Kept = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(run.strPath())) {
      if (entry.is_regular_file() && strFileText(entry.path()) == damaged) names.push_back(entry.path().filename());
    }
    return names;
  };
  run.vStart();
  // Moved aside before the program says so in its (modal) error box.
  ASSERT_TRUE(bWaitFor([&] { return !std::filesystem::exists(settings) && Kept().size() == 1; })) << run.strOutput();
  const std::vector<std::string> kept = Kept();
  run.vKill();

  // Killed at the box, the next start is a first one; the kept file stays.
  run.vStart();
  TXMLFile tree;
  ASSERT_TRUE(bWaitFor([&] { return bReadSettings(settings.string(), tree); })) << run.strOutput();
  EXPECT_EQ(strGoodShutdown(tree), "0");
  run.vTerminate();
  EXPECT_TRUE(bExitedCleanly(run.iWaitForExit())) << run.strOutput();
  EXPECT_EQ(Kept(), kept);
}

TEST(ProgramTest, AnAutoBootedDeskPollsEverySlaveOnBothLinesAndASilentSlaveHoldsNobodyUp) {
  TProgramRun run;
  TSimModem line1(1, {"--slave", "1", "--slave", "2:3"});
  TSimModem line2(2, {"--slave", "5:2"});
  ASSERT_TRUE(line1.bStarted() && line2.bStarted());
  {
    TDemoDesk desk;
    // Address 9 on the second line is held by nobody.
    desk.vWrite({{1, 1, 1, "One"}, {2, 3, 1, "Two"}, {5, 2, 2, "Five"}, {9, 1, 2, "Silent"}},
                run.strPath() + "Desk.vwp");
  }
  // What the desk's own run put on the lines is passed over.
  line1.strStatus();
  line2.strStatus();

  run.vStart();
  ASSERT_TRUE(run.bRunning());
  // Both lines are read in turns until every slave was asked often enough.
  std::map<std::string, int> counts1;
  std::map<std::string, int> counts2;
  auto bEnough = [&] {
    return counts1[strReadRequest(1, 0)] >= 5 && counts1[strReadRequest(2, 0)] >= 5 &&
           counts2[strReadRequest(5, 0)] >= 5 && counts2[strReadRequest(9, 0)] >= 1;
  };
  auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
  bool bPolling = false;
  while (!bEnough() && std::chrono::steady_clock::now() < deadline) {
    for (const auto& [text, count] : CountRequests(line1, std::chrono::milliseconds(500))) counts1[text] += count;
    for (const auto& [text, count] : CountRequests(line2, std::chrono::milliseconds(500))) counts2[text] += count;
    // The program's start-up is a wait of its own: the bound starts again at its first request.
    if (!bPolling && (!counts1.empty() || !counts2.empty())) {
      bPolling = true;
      deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    }
  }
  run.vTerminate();
  const int iStatus = run.iWaitForExit();
  line1.strStatus();
  line2.strStatus();

  EXPECT_GE(counts1[strReadRequest(1, 0)], 5) << run.strOutput();
  EXPECT_GE(counts1[strReadRequest(2, 0)], 5);
  EXPECT_GE(counts2[strReadRequest(5, 0)], 5);
  EXPECT_GE(counts2[strReadRequest(9, 0)], 1);
  // Nothing but the desk's slaves' requests went out.
  for (const auto& [text, count] : counts1) {
    EXPECT_TRUE(text == strReadRequest(1, 0) || text == strReadRequest(2, 0)) << text;
  }
  for (const auto& [text, count] : counts2) {
    EXPECT_TRUE(text == strReadRequest(5, 0) || text == strReadRequest(9, 0)) << text;
  }
  EXPECT_TRUE(bExitedCleanly(iStatus)) << iStatus << "\n" << run.strOutput();
}

TEST(ProgramTest, ACloseByTheSessionWhileTheAutoBootedPortSaysConnectingEndsCleanly) {
  TProgramRun run;
  TSimModem line(1, {"--slave", "1"});
  ASSERT_TRUE(line.bStarted());
  {
    TDemoDesk desk;
    desk.vWrite({{1, 1, 1, "One"}}, run.strPath() + "Desk.vwp");
  }
  line.strStatus();

  run.vStart();
  ASSERT_TRUE(run.bRunning());
  // The delay shows as soon as the port has opened, before the slave windows load.
  ASSERT_TRUE(bWaitFor([&] { return run.bHoldsOpen(ComPortLink(1)); })) << run.strOutput();
  run.vTerminate();
  const int iStatus = run.iWaitForExit();
  line.strStatus();
  EXPECT_TRUE(bExitedCleanly(iStatus)) << iStatus << "\n" << run.strOutput();
}

TEST(ProgramTest, ARouteOfTheWorkspaceWritesEveryNewInputValueToItsTargetSlave) {
  TProgramRun run;
  // Analog inputs move on every read.
  TSimModem line(1, {"--slave", "1", "--slave", "2", "--vary"});
  ASSERT_TRUE(line.bStarted());
  {
    TDemoDesk desk;
    desk.vWrite({{1, 1, 1, "Source"}, {2, 1, 1, "Target"}}, run.strPath() + "Desk.vwp",
                [](const std::vector<TMDIChild*>& windows) {
                  MainForm->pGetRouteList()->vAddRoute(windows[0]->pGetModule(0)->pGetPort("AI1"),
                                                       windows[1]->pGetModule(0)->pGetPort("AO1"));
                });
  }
  line.strStatus();

  run.vStart();
  ASSERT_TRUE(run.bRunning());
  // Writes to the target, each with the value of its time: more than one.
  auto writesOf = [](const TRequestCounts& counts) {
    TRequestCounts writes;
    for (const auto& [text, count] : counts) {
      if (text.compare(0, 2, "02") == 0 && text.find("SET") != std::string::npos) writes[text] += count;
    }
    return writes;
  };
  const TRequestCounts counts = CountRequests(line, WAIT_BOUND, [&](const TRequestCounts& sofar) {
    const auto read = sofar.find(strReadRequest(1, 0));
    return writesOf(sofar).size() >= 2 && read != sofar.end() && read->second >= 5;
  });
  run.vTerminate();
  const int iStatus = run.iWaitForExit();
  line.strStatus();

  EXPECT_GE(writesOf(counts).size(), 2u) << run.strOutput();
  EXPECT_GE(counts.at(strReadRequest(1, 0)), 5);
  EXPECT_TRUE(bExitedCleanly(iStatus)) << iStatus << "\n" << run.strOutput();
}

}  // namespace
