/*
 * Drives the port log window against a real communication stack. A test opens a slot on a serial
 * peer, writes to it, calls the window's timer handler by hand and reads the text that reached the
 * slot's memo. Both the stack's timer and the window's timer are stopped in the fixture, so a memo
 * changes at a known step. The trimming tests first fill a memo close to its limit and then log
 * one short message. The menu tests need no open port: they press the mouse on a memo and call the
 * menu handlers directly.
 */
#include "shell/Form_commportdatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "comm/Tcommstack.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/NorvaBase.h"
#include "platform/InputSimulation.h"
#include "platform/FileDialogRecorder.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"

namespace {

// This file's ports, within COM1..COM62; the folder's other files use
// others, and a port out of range would leave the slot on COM1, the
// machine's own first serial port.
constexpr int COM_MODEM = 62;
constexpr int COM_PEER = 56;

TMessageBoxRecorder& boxes() { return *TMessageBoxRecorder::pGetInstalled(); }

// Binary mode keeps the CR LF pairs as they are on disk, which the save test compares byte for
// byte.
std::string strReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class CommPortDataLogTest : public ::testing::Test {
 protected:
  CommPortDataLogTest() {
    // With the stack's timer off, its periodic work does not run between the steps of a test.
    stack.pGetTimer()->SetEnabled(false);
    form.vSetPorts(stack.pGetComPort());
    // This has to follow vSetPorts, which switches the timer on; the other way round the window
    // would log by itself.
    form.LogTimer->SetEnabled(false);  // the tests tick by hand
  }
  ~CommPortDataLogTest() override { stack.pGetComPort()->vCloseAll(); }

  // Slots are numbered from 1 here, as on the tabs, while the lists behind them count from 0.
  TCommPort* port(int slot) { return stack.pGetComPort()->pGetConnectionAt(slot - 1)->pGetCommPort(); }
  TMemo* memo(int slot) { return form.pGetLogList()->pGetItem(slot - 1)->pMemo; }
  // Opens the slot on COM<number>.
  void vOpen(int slot, int number) {
    // The enumerator is one less than the COM number, so COM56 is value 55.
    port(slot)->vSetComPort(static_cast<TdComPort>(number - 1));
    ASSERT_EQ(port(slot)->tdGetComPort(), static_cast<TdComPort>(number - 1));
    stack.pGetComPort()->vOpenConnection("ComPort" + IntToStr(slot));
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with a
    // closed slot.
    ASSERT_TRUE(port(slot)->bGetConnected());
  }
  void vTick() { form.LogTimerTimer(nullptr); }
  // The line with its "[hh:mm:ss] " checked and cut off.
  static String strAfterStamp(const String& line) {
    // The stamp is 11 characters: two brackets, eight for the time and a space. A shorter line
    // fails this check, and the size test below keeps substr(11) from throwing on it.
    EXPECT_TRUE(std::regex_match(line.substr(0, 11), std::regex(R"(\[\d\d:\d\d:\d\d\] )"))) << line;
    return line.size() >= 11 ? line.substr(11) : line;
  }

  // Declared before the form, so the port layer handed to the form outlives it.
  TCommStack stack;
  TCommPortDataLogForm form{nullptr};
};

TEST_F(CommPortDataLogTest, OneTabAndMemoPerSlotAndTheTimerRuns) {
  // A second window is needed because the fixture's own one already has its ports and a stopped
  // timer.
  TCommPortDataLogForm fresh(nullptr);
  EXPECT_EQ(fresh.Caption(), "CommPort Data Log");
  EXPECT_FALSE(fresh.LogTimer->Enabled());
  EXPECT_FALSE(fresh.LogCommPortDataCheck->Checked());
  EXPECT_TRUE(fresh.TimeStampModeCheck->Checked());
  EXPECT_TRUE(fresh.AddDirectionTagCheck->Checked());
  EXPECT_FALSE(fresh.LogRxOnlyCheck->Checked());
  fresh.vSetPorts(stack.pGetComPort());
  EXPECT_TRUE(fresh.LogTimer->Enabled());
  ASSERT_EQ(fresh.PageControl->PageCount(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(fresh.PageControl->Pages(i)->Caption(), "ComPort" + IntToStr(i + 1));
    EXPECT_EQ(fresh.pGetLogList()->pGetItem(i)->pMemo->Name, "ComPort" + IntToStr(i + 1) + "LogMemo");
  }
  // Given the layer again: the tabs are made anew, not doubled.
  fresh.vSetPorts(stack.pGetComPort());
  EXPECT_EQ(fresh.PageControl->PageCount(), 8);
  EXPECT_EQ(fresh.pGetLogList()->u32GetCount(), 8u);
}

TEST_F(CommPortDataLogTest, TrafficWithTheModemIsLoggedEscapedAndTagged) {
  TSimModem modem(COM_MODEM, {"--slave", "5"}, true);
  ASSERT_TRUE(modem.bStarted());
  vOpen(1, COM_MODEM);
  form.LogCommPortDataCheck->SetChecked(true);
  const String strGet = "050003GET" + strCountCRC16("050003GET");
  ASSERT_EQ(strGet, "050003GETC9DB");
  // The text goes in without framing; the log shows the 02 and 03 bytes that the port puts around
  // it.
  port(1)->WriteString(strGet);
  // Waiting for the answer puts both directions in the buffers, so a single tick yields both
  // lines.
  ASSERT_TRUE(bPumpUntil([&] { return port(1)->u32GetPacketCount() > 0; }));
  vTick();
  TStrings& lines = *memo(1)->Lines();
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(strAfterStamp(lines[0]), "TX: \\02050003GETC9DB\\03");
  const String rx = strAfterStamp(lines[1]);
  // "RX: " is 4 characters, the escaped start byte 3 and "0005" 4, which makes the 11 compared.
  // The rest of the answer is left open.
  EXPECT_EQ(rx.substr(0, 11), "RX: \\020005");
  EXPECT_EQ(rx.substr(rx.size() - 3), "\\03");
  // A closed slot's tab stays, with nothing in it.
  EXPECT_EQ(memo(2)->Text(), "");
  // Without the direction tag.
  form.AddDirectionTagCheck->SetChecked(false);
  port(1)->WriteString(strGet);
  // The tick follows the write without pumping events, so the request is the third line.
  vTick();
  EXPECT_EQ(strAfterStamp(lines[2]), "\\02050003GETC9DB\\03");
}

TEST_F(CommPortDataLogTest, BuffersWaitWhileLoggingIsOffAndWritesWhileRxOnly) {
  TPtyPeer peer(COM_PEER);
  vOpen(1, COM_PEER);
  // This one message stays in the buffer through the tick with logging off and the tick with Rx
  // only, and comes out at the third tick.
  port(1)->WriteString("ONE");
  vTick();  // logging off: nothing taken
  EXPECT_EQ(memo(1)->Lines()->Count(), 0);
  form.LogCommPortDataCheck->SetChecked(true);
  form.LogRxOnlyCheck->SetChecked(true);
  vTick();
  EXPECT_EQ(memo(1)->Lines()->Count(), 0);
  form.LogRxOnlyCheck->SetChecked(false);
  vTick();
  ASSERT_EQ(memo(1)->Lines()->Count(), 1);
  EXPECT_EQ(strAfterStamp(memo(1)->Lines()->Strings(0)), "TX: \\02ONE\\03");
}

TEST_F(CommPortDataLogTest, StreamModeDropsTheFirst499CharactersOfAnOverlongMemo) {
  TPtyPeer peer(COM_PEER);
  vOpen(1, COM_PEER);
  form.LogCommPortDataCheck->SetChecked(true);
  form.TimeStampModeCheck->SetChecked(false);
  EXPECT_FALSE(form.AddDirectionTagCheck->Enabled());
  // The two lengths sit on either side of the limit. 5001 characters are cut to 4502 before the 10
  // new ones are added; 5000 are left alone and grow to 5010.
  for (const std::size_t length : {std::size_t{5001}, std::size_t{5000}}) {
    String before;
    // The cycling alphabet makes a wrong cut visible: 499 % 26 is 5, so the text kept must begin
    // with 'f'.
    for (std::size_t i = 0; i < length; ++i) before += static_cast<char>('a' + i % 26);
    memo(1)->SetText(before);
    // The hex escape ends at Z because Z is no hex digit; a letter from A to F would have become
    // part of the number.
    port(1)->WriteString("\x01Z");
    vTick();
    const String expected = (length > 5000 ? before.substr(499) : before) + "\\02\\01Z\\03";
    EXPECT_EQ(memo(1)->Text(), expected) << length;
  }
  form.TimeStampModeCheck->SetChecked(true);
  EXPECT_TRUE(form.AddDirectionTagCheck->Enabled());
}

TEST_F(CommPortDataLogTest, TimeStampModeDropsWholeOldLinesUntil500CharactersWent) {
  TPtyPeer peer(COM_PEER);
  vOpen(1, COM_PEER);
  form.LogCommPortDataCheck->SetChecked(true);
  TStrings& lines = *memo(1)->Lines();
  // 52 lines of 100 characters make 5200, above the limit of 5000. The changing letter tells which
  // line is first after the cut.
  for (int i = 0; i < 52; ++i) lines.Add(String(98, static_cast<char>('A' + i % 26)));  // 100 with CR LF
  const std::size_t before = memo(1)->Text().size();
  ASSERT_GT(before, 5000u);
  port(1)->WriteString("X");
  vTick();
  // Five lines of 100 reach the 500 to be dropped, so A to E go, F becomes the first, and 52 - 5 +
  // 1 = 48 lines remain.
  EXPECT_EQ(lines.Count(), 52 - 5 + 1);
  EXPECT_EQ(lines[0], String(98, 'F'));
  EXPECT_EQ(strAfterStamp(lines[lines.Count() - 1]), "TX: \\02X\\03");
}

TEST_F(CommPortDataLogTest, MenuActionsWorkOnTheMemoLastPressed) {
  memo(1)->SetText("first");
  memo(2)->SetText("second");
  // Without a press since the last action: nothing.
  form.ClearLogMenuItemClick(nullptr);
  EXPECT_EQ(memo(1)->Text(), "first");
  vSimulateMouse(memo(2), smPress, mbRight, TShiftState(), 5, 5);
  vSimulateMouse(memo(2), smRelease, mbRight, TShiftState(), 5, 5);
  EXPECT_EQ(form.pGetCurrentMemo(), memo(2));
  form.ClearLogMenuItemClick(nullptr);
  EXPECT_EQ(memo(2)->Text(), "");
  EXPECT_EQ(memo(1)->Text(), "first");
  // An action uses up the press, so a second click on the menu cannot touch the same memo again.
  EXPECT_EQ(form.pGetCurrentMemo(), nullptr);
}

TEST_F(CommPortDataLogTest, SaveWritesTheMemoLinesAndReplacesTheFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "datalog_save";
  // Clears what an interrupted earlier run may have left, since the entries are counted at the
  // end.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path target = dir / "log.txt";
  {
    std::ofstream old(target, std::ios::binary);
    old << "an older and longer content that must go entirely";
  }
  memo(1)->Lines()->Add("line one");
  memo(1)->Lines()->Add("line two");

  // No press since the last action: no dialog at all.
  TFileDialogRecorder& dialogs = *TFileDialogRecorder::pGetInstalled();
  form.SaveLogToFileMenuItemClick(nullptr);
  EXPECT_TRUE(dialogs.GetRequests().empty());

  vSimulateMouse(memo(1), smPress, mbLeft, TShiftState(), 5, 5);
  vSimulateMouse(memo(1), smRelease, mbLeft, TShiftState(), 5, 5);
  // The answer must be queued before the click, because the handler asks for the file name while
  // it runs.
  dialogs.vQueueFile(target.string());
  form.SaveLogToFileMenuItemClick(nullptr);
  ASSERT_EQ(dialogs.GetRequests().size(), 1u);
  EXPECT_TRUE(dialogs.GetRequests()[0].bSave);
  // The proposed name is the memo's component name with ".txt" added.
  EXPECT_EQ(dialogs.GetRequests()[0].FileName, "ComPort1LogMemo.txt");
  EXPECT_EQ(dialogs.GetRequests()[0].InitialDir, NorvaBase::strGetApplicationDir());
  EXPECT_EQ(strReadFile(target), "line one\r\nline two\r\n");
  EXPECT_EQ(form.pGetCurrentMemo(), nullptr);

  // Onto a folder: the error box, nothing left behind, the memo forgotten.
  vSimulateMouse(memo(1), smPress, mbLeft, TShiftState(), 5, 5);
  std::filesystem::create_directory(dir / "folder");
  dialogs.vQueueFile((dir / "folder").string());
  form.SaveLogToFileMenuItemClick(nullptr);
  ASSERT_EQ(boxes().GetTexts().size(), 1u);
  EXPECT_NE(boxes().GetTexts()[0].find("Cannot create file"), String::npos);
  // The two entries are log.txt and the folder; a leftover temporary file would make it three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
  EXPECT_EQ(form.pGetCurrentMemo(), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
