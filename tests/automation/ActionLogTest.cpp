/*
 * Exercises the action log window through its own controls and handlers, against real files in a
 * temporary folder. The fixture wires each slave's port events to the log, so setting a port's
 * value is enough to make an entry. An entry is kept in memory, from where one timer handler fills
 * the grid, and while streaming is ticked it also waits in a queue that another timer handler
 * appends to the file. Both timers are switched off, so a test has to call the handler before it
 * looks at the result. Answers for file dialogs and message boxes must be queued before the action
 * that asks for them.
 */
#include "automation/Form_actionlog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "foundation/Tsidlist.h"
#include "foundation/Txmlattribute.h"
#include "foundation/Txmlnode.h"
#include "platform/FileDialogRecorder.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "tests/components/PinnedFont.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the route list that each slave window is given. It forwards nothing and never
// forces route data to be sent, so only the values set by a test cause port events.
class TNoRoutes : public TRouteListInterface {
 public:
  void vRemoveRoutesOfPorts(TStrings*) override {}
  bool bGetForceSendRouteData() const override { return false; }
  void vForwardPorts(TVexonPortList*) override {}
};

// Binary mode keeps CR LF as it is in the file. A file that cannot be opened gives an empty
// string, so comparing with "" does not by itself prove that the file exists.
String strReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Replaces whatever the file held. The stream closes on return, so the bytes can be read back at
// once.
void vWriteFile(const fs::path& path, const String& strBytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << strBytes;
}

// The date-time field as the log writes it.
const std::regex kTimeField(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");

// Lines of a file with the leading date-time field cut off (checked here).
std::vector<String> StripTimes(const String& strBytes, const String& strFieldGap) {
  std::vector<String> lines;
  std::size_t szStart = 0;
  while (szStart < strBytes.size()) {
    const std::size_t szEnd = strBytes.find("\r\n", szStart);
    EXPECT_NE(szEnd, String::npos) << "line without CR LF";
    // A failed EXPECT does not end the function, so the loop has to be left by hand. Without the
    // break, npos + 2 would wrap round to 1 and the loop would start over near the beginning.
    if (szEnd == String::npos) break;
    const String strLine = strBytes.substr(szStart, szEnd - szStart);
    // Only the first gap is cut. With two tabs as the gap, a time followed by "\t\tPump\t\tDigital
    // Input 2" leaves "Pump\t\tDigital Input 2", so the later separators can still be checked.
    const std::size_t szGap = strLine.find(strFieldGap);
    EXPECT_TRUE(std::regex_match(strLine.substr(0, szGap), kTimeField)) << strLine;
    lines.push_back(strLine.substr(szGap + strFieldGap.size()));
    szStart = szEnd + 2;
  }
  return lines;
}

// The folder's name is built from the process ID and the test's name, so tests that run side by
// side do not share files. The two recorders are installed elsewhere and shared by the tests,
// which is why they are reset both before and after each one.
class ActionLogTest : public ::testing::Test {
 protected:
  ActionLogTest()
      : boxes(*TMessageBoxRecorder::pGetInstalled()),
        files(*TFileDialogRecorder::pGetInstalled()),
        folder(fs::temp_directory_path() / ("actionlog-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    vPinTestFont();
    boxes.vReset();
    files.vReset();
    // Leftovers of an earlier run under the same name are removed first, since an existing file
    // would bring up questions that the tests do not expect.
    fs::remove_all(folder);
    fs::create_directories(folder);
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1200, 800);
    // The list only refers to the slave windows. They are created with mainForm as their owner, so
    // the list must not delete them as well.
    slaves.vSetOwnsObjects(0);
    log.vSetSlaveList(&slaves);
    // Ticks come from the test, not from the clock.
    log.LogSaveTimer->SetEnabled(false);
    log.LogGridUpdate->SetEnabled(false);
  }
  ~ActionLogTest() override {
    boxes.vReset();
    files.vReset();
    fs::remove_all(folder);
  }

  // A shown slave window wired as the main window wires it: analog
  // extension 1, its ports under fresh IDs, its port events to the log.
  TMDIChild* pNewSlave(const String& strName) {
    auto* pSlave = new TMDIChild(&mainForm, 10, 20, 1);
    pSlave->vSetRouteList(&routes);
    pSlave->vSetUsedAddressList(&addresses);
    // The ID list has to be set before the IDs are generated, and these before the window is filed
    // in the slave list under its own ID.
    pSlave->vSetIdList(&ids);
    pSlave->vSetExtensions("1FF");
    pSlave->vGenerateIds();
    pSlave->vSetName(strName);
    // The handler is attached after the window has been set up, so the log hears only of what the
    // tests do to the ports.
    pSlave->OnPortEvent = [this](TMDIChild* pWindow, TVexonPort* pPort) { log.vAddLogEntry(pWindow, pPort); };
    slaves.strAddItem(pSlave, pSlave->strGetSlaveId());
    return pSlave;
  }

  void vClickLed(TLed* pLed) { vSimulateClick(pLed, mbLeft, 3, 3); }
  void vChooseFilter(int iIndex) {
    log.SlaveListCombo->SetItemIndex(iIndex);
    log.SlaveListCombo->OnClick(log.SlaveListCombo);
  }
  // The grid's rows below the header, each as its five cells joined by '|'.
  std::vector<String> GridRows() {
    // An empty log still has one blank row below the header, so the result is then the single
    // string "||||" and not an empty vector.
    std::vector<String> rows;
    for (int r = 1; r < log.LogListGrid->RowCount(); ++r) {
      String strRow;
      for (int c = 0; c < 5; ++c) strRow += (c ? "|" : "") + log.LogListGrid->Cells(c, r);
      rows.push_back(strRow);
    }
    return rows;
  }
  String strStatus() { return log.LogStatusBar->Panels()->Items(0)->Text(); }
  String strPath(const String& strName) { return (folder / strName).string(); }
  // Ticks streaming on for a new file chosen in the dialog.
  String strStreamToNewFile(const String& strName) {
    // The file name is queued first because ticking the box opens the dialog at once. If the log
    // already had a file name, no dialog would come and the queued name would be left over.
    files.vQueueFile(strPath(strName));
    log.StreamToFileCheck->SetChecked(true);
    return strPath(strName);
  }

  TMessageBoxRecorder& boxes;
  TFileDialogRecorder& files;
  fs::path folder;
  TForm mainForm{nullptr};
  TNoRoutes routes;
  TSIDList addresses;
  TStringList ids;
  TDynamicList<TMDIChild> slaves;
  // Declared last so that it is destroyed first, while the slave list it points to still exists.
  TActionLogForm log{nullptr};
};

TEST_F(ActionLogTest, StartsLoggingWithItsControls) {
  log.Show();
  EXPECT_EQ(log.Caption(), "Action Log");
  EXPECT_EQ(log.FormStyle(), fsStayOnTop);
  EXPECT_EQ(log.Constraints()->MinHeight(), 400);
  // All switches start on, except the one that forces an entry for every update.
  EXPECT_TRUE(log.LogChangesLed->bGetLedState());
  EXPECT_EQ(log.LogChangesLed->strGetLedText(), "Loggin [ON]");
  EXPECT_EQ(log.ForceLogButton->strGetLedText(), "Force loggin on every update [OFF]");
  EXPECT_EQ(log.LogDigitalButton->strGetLedText(), "Log Digital [ON]");
  EXPECT_EQ(log.LogAnalogButton->strGetLedText(), "Log Analog [ON]");
  EXPECT_EQ(log.LogCounterButton->strGetLedText(), "Log Counter [ON]");
  const std::vector<String> headers = {"Time", "Slave", "Port", "Value [mA]", "Value [Converted]"};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(log.LogListGrid->Cells(c, 0), headers[c]);
    // The five columns share the width equally in whole pixels, so up to 4 pixels may be left
    // over.
    EXPECT_EQ(log.LogListGrid->ColWidths(c), log.LogListGrid->Width() / 5);
  }
  EXPECT_EQ(log.SlaveListCombo->Items()->Count(), 1);
  EXPECT_EQ(log.SlaveListCombo->Text(), "[All Slaves]");
  EXPECT_EQ(strStatus(), "[No file] [View: 0 lines]");
  EXPECT_EQ(log.SaveLogDialog->DefaultExt, ".log");
  EXPECT_EQ(log.SaveLogDialog->Filter, "Vexon PC Log [*,log]|*.log");
  EXPECT_EQ(log.LogSaveTimer->Interval(), 5000u);
  EXPECT_EQ(log.LogGridUpdate->Interval(), 1000u);
}

TEST_F(ActionLogTest, RecordsChangedValuesByKindWithTheirFields) {
  TMDIChild* pSlave = pNewSlave("Pump");
  log.Show();
  TVexonPort* pDigital = pSlave->Ext0->pGetPort("DI1");
  TVexonPort* pAnalog = pSlave->Ext1->pGetPort("AI1");
  TVexonPort* pCounter = pSlave->Ext0->pGetPort("CI1");
  pDigital->vSetValue(1);
  pDigital->vSetValue(1);  // unchanged: no line
  pAnalog->vSetValue(1234);
  // The counter's reading depends on its initial value and its way of counting, so the expected
  // text below is taken from u32GetValue and not written as a fixed number.
  pCounter->vSetInitialValue(100);
  pCounter->vSetValue(5);
  // Entries do not reach the grid by themselves. This tick copies them there.
  log.LogGridUpdate->OnTimer(log.LogGridUpdate);

  const std::vector<String> rows = GridRows();
  ASSERT_EQ(rows.size(), 3u);
  // The expected texts come from the port's own conversions, rounded to two places. The pattern
  // further down checks separately that they look like a number with two decimals.
  const String strMilliAmps = NorvaBase::strFloatToText(pAnalog->dGetValueMilliAmps(), 2);
  const String strConverted = NorvaBase::strFloatToText(pAnalog->dGetConvertedValue(), 2);
  // The time differs from run to run, so each row is compared from its first '|' on. Only the
  // analog port fills the mA field; for the others it stays empty and shows as "||".
  EXPECT_EQ(rows[0].substr(rows[0].find('|')), "|Pump|Digital Input 1||1");
  EXPECT_EQ(rows[1].substr(rows[1].find('|')),
            "|Pump|Extension 1->Analog Input 1|" + strMilliAmps + "|" + strConverted);
  EXPECT_TRUE(std::regex_match(strMilliAmps, std::regex(R"(\d+\.\d\d)")));
  EXPECT_EQ(rows[2].substr(rows[2].find('|')), "|Pump|Counter Input 1||" + NorvaBase::strIntToText(pCounter->u32GetValue()));
  EXPECT_TRUE(std::regex_match(log.LogListGrid->Cells(0, 1), kTimeField));
  EXPECT_EQ(strStatus(), "[No file] [View: 3 lines]");
}

TEST_F(ActionLogTest, SwitchesGateEntries) {
  TMDIChild* pSlave = pNewSlave("Pump");
  log.Show();
  TVexonPort* pDigital = pSlave->Ext0->pGetPort("DI1");
  TVexonPort* pAnalog = pSlave->Ext1->pGetPort("AI1");
  TVexonPort* pCounter = pSlave->Ext0->pGetPort("CI1");
  // With additive counting off, the counter follows the values it is given, so going from 1 back
  // to 0 is a change for it too.
  pCounter->u8AdditiveCount = 0;
  std::uint32_t u32Value = 0;
  auto changeAll = [&] {
    ++u32Value;
    // The value alternates between 1 and 0, so each call changes all three ports. With every
    // switch on, one call therefore adds three lines.
    for (TVexonPort* pPort : {pDigital, pAnalog, pCounter}) pPort->vSetValue(u32Value % 2);
  };
  struct Case {
    TLed* pSwitch;
    String strOff;
    std::uint32_t u32LinesWhileOff;
  };
  // The main switch stops all three lines. Switching off one kind leaves the 3 - 1 = 2 lines of
  // the other kinds.
  const std::vector<Case> cases = {{log.LogChangesLed, "Loggin [OFF]", 0},
                                   {log.LogDigitalButton, "Log Digital [OFF]", 2},
                                   {log.LogAnalogButton, "Log Analog [OFF]", 2},
                                   {log.LogCounterButton, "Log Counter [OFF]", 2}};
  for (const Case& c : cases) {
    const std::uint32_t u32Before = log.u32GetLineCount();
    vClickLed(c.pSwitch);
    EXPECT_FALSE(c.pSwitch->bGetLedState());
    EXPECT_EQ(c.pSwitch->strGetLedText(), c.strOff);
    changeAll();
    EXPECT_EQ(log.u32GetLineCount() - u32Before, c.u32LinesWhileOff) << c.strOff;
    // Each switch is turned back on before the next case, so that the count there depends on one
    // switch alone.
    vClickLed(c.pSwitch);
    EXPECT_TRUE(c.pSwitch->bGetLedState());
  }
  // Forced: an unchanged value is logged too.
  const std::uint32_t u32Before = log.u32GetLineCount();
  pDigital->vSetValue(pDigital->u32GetValue());
  EXPECT_EQ(log.u32GetLineCount(), u32Before);
  vClickLed(log.ForceLogButton);
  EXPECT_EQ(log.ForceLogButton->strGetLedText(), "Force loggin on every update [ON]");
  pDigital->vSetValue(pDigital->u32GetValue());
  EXPECT_EQ(log.u32GetLineCount(), u32Before + 1);
}

TEST_F(ActionLogTest, KeepsTheNewest501Lines) {
  TMDIChild* pSlave = pNewSlave("Pump");
  TVexonPort* pCounter = pSlave->Ext0->pGetPort("CI1");
  pCounter->u8AdditiveCount = 0;
  log.Show();
  // One line more than the log can hold: 502 go in, the oldest is dropped, and the values 2 to 502
  // remain. Counting starts at 1 because setting 0 first would be no change and add no line.
  for (std::uint32_t i = 1; i <= 502; ++i) pCounter->vSetValue(i);
  EXPECT_EQ(log.u32GetLineCount(), 501u);
  log.LogGridUpdate->OnTimer(log.LogGridUpdate);
  const std::vector<String> rows = GridRows();
  ASSERT_EQ(rows.size(), 501u);
  EXPECT_EQ(rows.front().substr(rows.front().rfind('|') + 1), "2");
  EXPECT_EQ(rows.back().substr(rows.back().rfind('|') + 1), "502");
}

TEST_F(ActionLogTest, FilterShowsOneSlaveAndKeepsItWhenSlavesChange) {
  TMDIChild* pPump = pNewSlave("Pump");
  TMDIChild* pTank = pNewSlave("Tank");
  log.Show();
  pPump->Ext0->pGetPort("DI1")->vSetValue(1);
  pTank->Ext0->pGetPort("DI2")->vSetValue(1);
  pPump->Ext0->pGetPort("DI3")->vSetValue(1);
  EXPECT_EQ(log.SlaveListCombo->Items()->Count(), 3);
  vChooseFilter(0);
  EXPECT_EQ(GridRows().size(), 3u);
  // Item 0 stands for all slaves and the others follow in the order they were added, so 2 is the
  // Tank.
  vChooseFilter(2);
  ASSERT_EQ(GridRows().size(), 1u);
  EXPECT_NE(GridRows()[0].find("|Tank|Digital Input 2|"), String::npos);

  pNewSlave("Well");
  // The list is rebuilt with one more slave. The choice must stay with the same slave, and the
  // grid must still be filtered by it.
  log.vUpdateSlaveList();
  EXPECT_EQ(log.SlaveListCombo->Items()->Count(), 4);
  EXPECT_EQ(log.SlaveListCombo->Text(), "Tank");
  EXPECT_EQ(GridRows().size(), 1u);

  // The Tank leaves the slave list before its window is deleted, and the filter is refreshed last,
  // so the log never meets a list entry whose window is gone.
  slaves.bDeleteByKey(pTank->strGetSlaveId());
  pTank->vSetClosedByMainWindow(1);
  delete pTank;
  log.vUpdateSlaveList();
  EXPECT_EQ(log.SlaveListCombo->Text(), "[All Slaves]");
  // The Tank's line is still there although its window has been deleted, so the lines do not
  // depend on the slave living on.
  EXPECT_EQ(GridRows().size(), 3u);
}

TEST_F(ActionLogTest, SaveLogWritesOneTabPerFieldAndAsksBeforeOverwriting) {
  TMDIChild* pSlave = pNewSlave("Pump");
  pSlave->Ext0->pGetPort("DI1")->vSetValue(1);
  pSlave->Ext0->pGetPort("DI2")->vSetValue(1);
  const String strFile = strPath("saved.log");
  files.vQueueFile(strFile);
  // No grid tick has run and the window was never shown, so the file is written from the lines in
  // memory and not from the grid.
  log.SaveLogButton->Click();
  EXPECT_EQ(StripTimes(strReadFile(strFile), "\t"),
            (std::vector<String>{"Pump\tDigital Input 1\t\t1", "Pump\tDigital Input 2\t\t1"}));
  EXPECT_EQ(files.GetRequests().at(0).bSave, true);
  EXPECT_EQ(log.strGetLogFileName(), strFile);
  EXPECT_EQ(strStatus(), strFile + " (" + std::to_string(fs::file_size(strFile)) + " bytes)] [View: 2 lines]");
  EXPECT_TRUE(boxes.GetTexts().empty());

  // An existing file: No keeps it.
  const String strOther = strPath("other.log");
  vWriteFile(strOther, "keep");
  files.vQueueFile(strOther);
  boxes.vQueueAnswer(mrNo);
  log.SaveLogButton->Click();
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"File already exists. Do you want to overwrite selected log file?"});
  EXPECT_EQ(strReadFile(strOther), "keep");
  // Answering No leaves the log with the file it had before, not with the one just refused.
  EXPECT_EQ(log.strGetLogFileName(), strFile);
  files.vQueueFile(strOther);
  boxes.vQueueAnswer(mrYes);
  log.SaveLogButton->Click();
  // Both files were written from the same two lines, so equal contents show that the old text was
  // replaced and not added to.
  EXPECT_EQ(strReadFile(strOther), strReadFile(strFile));

  // A folder in the file's place: the error, no file, nothing half-written.
  const String strFolder = strPath("taken.log");
  // A folder counts as existing, so the overwrite question comes first and is answered with Yes.
  // Only then does the writing fail, which is why the error is looked for as the last box.
  fs::create_directory(strFolder);
  files.vQueueFile(strFolder);
  boxes.vReset();
  boxes.vQueueAnswer(mrYes);
  log.SaveLogButton->Click();
  EXPECT_EQ(boxes.GetTexts().back(), "Error while trying to access log file!");
  EXPECT_EQ(log.strGetLogFileName(), "");
  EXPECT_EQ(strStatus(), "[No file] [View: 2 lines]");
  // The three entries are saved.log, other.log and the folder taken.log. A temporary file left
  // behind by the failed save would make a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST_F(ActionLogTest, StreamAppendsTwoTabsAndCrLfEveryTick) {
  TMDIChild* pSlave = pNewSlave("Pump");
  pSlave->Ext0->pGetPort("DI1")->vSetValue(1);  // before streaming: never streamed
  const String strFile = strStreamToNewFile("stream.log");
  EXPECT_TRUE(log.StreamToFileCheck->Checked());
  EXPECT_TRUE(fs::exists(strFile));
  EXPECT_EQ(fs::file_size(strFile), 0u);
  pSlave->Ext0->pGetPort("DI2")->vSetValue(1);
  pSlave->Ext1->pGetPort("AI1")->vSetValue(0);  // unchanged
  pSlave->Ext0->pGetPort("DI2")->vSetValue(0);
  // The two changes are only queued so far. Nothing is written until the save timer ticks.
  EXPECT_EQ(fs::file_size(strFile), 0u);
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  // Streamed fields are parted by two tabs. A digital port leaves the mA field empty, so two
  // separators meet and give four tabs before the value.
  EXPECT_EQ(StripTimes(strReadFile(strFile), "\t\t"),
            (std::vector<String>{"Pump\t\tDigital Input 2\t\t\t\t1", "Pump\t\tDigital Input 2\t\t\t\t0"}));
  EXPECT_EQ(log.u32GetLastFileSize(), fs::file_size(strFile));
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);  // nothing new
  pSlave->Ext0->pGetPort("DI3")->vSetValue(1);
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  // Two lines from the first tick and one from the third. The tick in between had an empty queue
  // and must not write the old lines again.
  EXPECT_EQ(StripTimes(strReadFile(strFile), "\t\t").size(), 3u);

  // Unticked: lines are no longer queued; ticked again, the file is kept.
  log.StreamToFileCheck->SetChecked(false);
  pSlave->Ext0->pGetPort("DI4")->vSetValue(1);
  log.StreamToFileCheck->SetChecked(true);
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  EXPECT_EQ(StripTimes(strReadFile(strFile), "\t\t").size(), 3u);
  // Only the first ticking opened a dialog, because unticking does not forget the file.
  EXPECT_TRUE(files.GetRequests().size() == 1u);
  EXPECT_TRUE(boxes.GetTexts().empty());
}

TEST_F(ActionLogTest, StreamingToAnExistingFileAsksWhetherToClearIt) {
  for (const int iAnswer : {mrNo, mrYes}) {
    const String strFile = strPath("old.log");
    vWriteFile(strFile, "old\r\n");
    boxes.vReset();
    boxes.vQueueAnswer(iAnswer);
    // The name is cleared at the start of each round, as otherwise ticking the box would go on
    // with the known file and ask nothing.
    log.vSetLogFileName("");
    strStreamToNewFile("old.log");
    EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"File already exists. Do you want to clear current log file?"});
    EXPECT_TRUE(log.StreamToFileCheck->Checked());
    // No keeps the old text, and streaming then goes on behind it. Yes empties the file but does
    // not delete it.
    EXPECT_EQ(strReadFile(strFile), iAnswer == mrYes ? "" : "old\r\n");
    log.StreamToFileCheck->SetChecked(false);
  }
  // The dialog cancelled: the box does not stay ticked.
  log.vSetLogFileName("");
  files.vQueueCancel();
  log.StreamToFileCheck->SetChecked(true);
  EXPECT_FALSE(log.StreamToFileCheck->Checked());
}

TEST_F(ActionLogTest, FailedAppendLeavesTheFileAndKeepsTheLinesInOrder) {
  TMDIChild* pSlave = pNewSlave("Pump");
  TVexonPort* pCounter = pSlave->Ext0->pGetPort("CI1");
  pCounter->u8AdditiveCount = 0;
  const String strFile = strStreamToNewFile("stream.log");
  pCounter->vSetValue(1);
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  const String strFirst = strReadFile(strFile);

  // A size limit cuts the batch short: the file is cut back to its old end.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the size limit returns an error to the log. By default the
  // signal would end the test process.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights.
  rlimit limited = old;
  // One of these lines takes 49 bytes: 19 for the time, 4 for "Pump", 15 for the port, 1 for the
  // value, 8 for the tabs and 2 for CR LF. The 40 bytes to spare end inside the first of the three
  // waiting lines, so the log has to take part of a line back.
  limited.rlim_cur = strFirst.size() + 40;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  for (std::uint32_t i = 2; i <= 4; ++i) pCounter->vSetValue(i);
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  // The limit is lifted before anything else is checked, so that a failing check cannot leave the
  // process unable to write larger files.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(strReadFile(strFile), strFirst);
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Error during streamed log! Setting stream to off."});
  EXPECT_FALSE(log.StreamToFileCheck->Checked());

  // Ticked again for the same file: the waiting lines arrive once, in order.
  log.StreamToFileCheck->SetChecked(true);
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  std::vector<String> lines = StripTimes(strReadFile(strFile), "\t\t");
  // One line from before the failure and the three that waited. A fifth would mean that part of
  // the failed batch had been kept and then written again.
  ASSERT_EQ(lines.size(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i].substr(lines[i].rfind('\t') + 1), std::to_string(i + 1));

  // A folder in the file's place: refused, the lines wait for the next file.
  fs::remove(strFile);
  fs::create_directory(strFile);
  pCounter->vSetValue(5);
  boxes.vReset();
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Error during streamed log! Setting stream to off."});
  EXPECT_TRUE(fs::is_directory(strFile));
  const String strNext = strStreamToNewFile("next.log");
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  lines = StripTimes(strReadFile(strNext), "\t\t");
  // Only 5 was still waiting. The first four had already been written and went with the removed
  // file.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].rfind('\t') + 1), "5");
}

TEST_F(ActionLogTest, WaitingLinesGoToTheirOwnFileBeforeItChangesAndAtTheEnd) {
  TMDIChild* pSlave = pNewSlave("Pump");
  const String strFirst = strStreamToNewFile("first.log");
  pSlave->Ext0->pGetPort("DI1")->vSetValue(1);
  const String strSecond = strPath("second.log");
  vWriteFile(strSecond, "");
  // Changing the name writes the waiting line to the old file at once, without a tick. Otherwise
  // it would end up in the new file.
  log.vSetLogFileName(strSecond);
  EXPECT_EQ(StripTimes(strReadFile(strFirst), "\t\t").size(), 1u);
  pSlave->Ext0->pGetPort("DI2")->vSetValue(1);
  {
    // A log of its own, so that it can be deleted inside the test. It is not wired to the slave's
    // events, so its entry is added by hand.
    auto* pLog = new TActionLogForm(nullptr);
    pLog->vSetLogFileName(strSecond);
    pLog->StreamToFileCheck->SetChecked(true);
    pLog->vAddLogEntry(pSlave, pSlave->Ext0->pGetPort("DI2"));
    delete pLog;
  }
  // The one line comes from the log that was just deleted, which writes its queue as it goes. The
  // DI2 entry of the fixture's own log belongs to the same file but is still waiting for a tick.
  EXPECT_EQ(StripTimes(strReadFile(strSecond), "\t\t").size(), 1u);
  EXPECT_TRUE(boxes.GetTexts().empty());
}

TEST_F(ActionLogTest, ClearingTheLogAndTheFile) {
  TMDIChild* pSlave = pNewSlave("Pump");
  const String strFile = strStreamToNewFile("stream.log");
  pSlave->Ext0->pGetPort("DI1")->vSetValue(1);
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  pSlave->Ext0->pGetPort("DI2")->vSetValue(1);  // waiting

  boxes.vQueueAnswer(mrNo);
  log.ClearLogButton->Click();
  // Two lines although only one has been streamed: the log in memory and the queue for the file
  // are separate, and No touches neither.
  EXPECT_EQ(log.u32GetLineCount(), 2u);
  boxes.vQueueAnswer(mrYes);
  log.ClearLogButton->Click();
  EXPECT_EQ(boxes.GetTexts(), (std::vector<String>{"Are you sure you want to clear log?", "Are you sure you want to clear log?"}));
  EXPECT_EQ(log.u32GetLineCount(), 0u);
  EXPECT_EQ(GridRows(), std::vector<String>{"||||"});
  EXPECT_EQ(strReadFile(strFile), "");  // streaming on: the file is emptied too
  log.LogSaveTimer->OnTimer(log.LogSaveTimer);
  EXPECT_EQ(strReadFile(strFile), "");  // the waiting line was dropped

  // Text that the log did not write itself must be cleared just the same.
  vWriteFile(strFile, "text");
  boxes.vReset();
  boxes.vQueueAnswer(mrYes);
  log.ClearLogFileButton->Click();
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Are you sure you want to clear log file?"});
  EXPECT_EQ(strReadFile(strFile), "");
  EXPECT_EQ(strStatus(), strFile + " (0 bytes)] [View: 0 lines]");

  // Without a file the button asks nothing.
  log.vSetLogFileName("");
  boxes.vReset();
  log.ClearLogFileButton->Click();
  EXPECT_TRUE(boxes.GetTexts().empty());
}

TEST_F(ActionLogTest, AVanishedFileIsReportedOnTheNextRefreshNotInTheEntry) {
  TMDIChild* pSlave = pNewSlave("Pump");
  const String strFile = strStreamToNewFile("stream.log");
  fs::remove(strFile);
  // The entry is taken while the file is already missing. Adding it must not bring up a box, since
  // it runs inside the slave's port event.
  pSlave->Ext0->pGetPort("DI1")->vSetValue(1);
  EXPECT_TRUE(boxes.GetTexts().empty());
  log.LogGridUpdate->OnTimer(log.LogGridUpdate);
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Error while trying to access log file!"});
  EXPECT_EQ(log.strGetLogFileName(), "");
  EXPECT_FALSE(log.StreamToFileCheck->Checked());
  // The log gives up the name and stops streaming, and does not quietly create the file again.
  EXPECT_FALSE(fs::exists(strFile));
}

TEST_F(ActionLogTest, WorkspaceSectionRoundTrip) {
  const String strFile = strStreamToNewFile("stream.log");
  log.Show();
  log.SetBounds(30, 40, 700, 450);
  // Forced and analog logging are both moved off their defaults, so the values read back below
  // must come from the saved section.
  vClickLed(log.ForceLogButton);
  vClickLed(log.LogAnalogButton);
  TXMLNode saved("ACTION_LOG");
  log.vSaveToNode(&saved);
  // The attributes are compared with their order, since the loop joins them as they are stored.
  // SetBounds takes left before top, so LEFT is 30 and TOP is 40.
  const String strExpected = "TOP=40 LEFT=30 WIDTH=700 HEIGHT=450 VISIBLE=1 LOG_FILENAME=" + strFile +
                             " STREAM_TO_FILE=1 LOG_CHANGES=1 FORCE_LOG=1 LOG_DIGITAL=1 LOG_ANALOG=0 LOG_COUNTER=1";
  String strWritten;
  for (std::uint32_t i = 0; i < saved.u32GetAttributeCount(); ++i) {
    strWritten += (i ? " " : "") + saved.pGetAttribute(i)->strGetName() + "=" + saved.pGetAttribute(i)->strGetValue();
  }
  EXPECT_EQ(strWritten, strExpected);

  // Read back by another log, as a workspace load does.
  TActionLogForm other(nullptr);
  other.vSetLogFileName("");
  other.vResetLog();
  // Change logging is switched off first, so that finding it on later shows that the section
  // restored it.
  other.vSetLogChanges(0);
  other.vLoadFromNode(&saved);
  EXPECT_EQ(other.Left(), 30);
  EXPECT_EQ(other.Top(), 40);
  EXPECT_EQ(other.Width(), 700);
  EXPECT_TRUE(other.Visible());
  EXPECT_EQ(other.strGetLogFileName(), strFile);
  EXPECT_TRUE(other.StreamToFileCheck->Checked());
  EXPECT_EQ(other.u8GetLogChanges(), 1);
  EXPECT_EQ(other.u8GetForceLog(), 1);
  EXPECT_EQ(other.u8GetLogAnalog(), 0);
  EXPECT_EQ(other.LogAnalogButton->strGetLedText(), "Log Analog [OFF]");
  // The one request is from the start of the test. Restoring a file with streaming on must not
  // open another dialog.
  EXPECT_EQ(files.GetRequests().size(), 1u);  // no dialog for the workspace

  // A missing file: no file, not streaming, no dialog; missing keys take
  // their defaults, and a missing position keeps the window's own.
  TXMLNode sparse("ACTION_LOG");
  sparse.AddAttribute("LOG_FILENAME", strPath("gone.log"));
  sparse.AddAttribute("STREAM_TO_FILE", "1");
  sparse.AddAttribute("LEFT", "x");
  other.vLoadFromNode(&sparse);
  EXPECT_EQ(other.strGetLogFileName(), "");
  EXPECT_FALSE(other.StreamToFileCheck->Checked());
  EXPECT_EQ(other.Left(), 30);
  // A missing LOG_CHANGES counts as off, although a new window starts with it on. The kinds
  // without a key, such as analog here, count as on.
  EXPECT_EQ(other.u8GetLogChanges(), 0);
  EXPECT_EQ(other.u8GetForceLog(), 0);
  EXPECT_EQ(other.u8GetLogAnalog(), 1);
  EXPECT_EQ(files.GetRequests().size(), 1u);
  EXPECT_FALSE(fs::exists(strPath("gone.log")));
  EXPECT_TRUE(boxes.GetTexts().empty());
}

}  // namespace
