/*
 * Drives message boxes, input boxes and file dialogs without an operator, by way of recorders that
 * are already installed when the tests run. A test queues answers first, then makes the calls,
 * each of which takes the next answer and leaves a record, and finally reads the records back.
 * Answers are used up in the order they were queued, and a call that finds none gets the
 * recorder's fallback. The recorders outlive a single test, so the absolute record counts need
 * them to be empty at the start.
 */
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include "platform/EventDispatch.h"
#include "platform/FileDialogRecorder.h"
#include "platform/MessageBoxRecorder.h"

namespace {

class DialogsTest : public ::testing::Test {
 protected:
  // Borrowed from the installed recorder, which must exist before the fixture is built because the
  // pointer is dereferenced here.
  TMessageBoxRecorder& recorder = *TMessageBoxRecorder::pGetInstalled();
};

TEST_F(DialogsTest, RecorderKeepsEveryBoxAndGivesTheScriptedAnswers) {
  recorder.vQueueAnswer(mrYes);
  recorder.vQueueAnswer(mrCancel);
  EXPECT_EQ(MessageDlg("Close port?", mtConfirmation, {mbYes, mbNo}), mrYes);
  EXPECT_EQ(MessageDlg("Retry?", mtWarning, {mbOK, mbCancel}), mrCancel);
  // Both queued answers are spent by now, so this box gets the fallback, mrNone until
  // vSetDefaultAnswer changes it.
  EXPECT_EQ(MessageDlg("Unscripted", mtInformation, {mbOK}), mrNone);
  recorder.vSetDefaultAnswer(mrOk);
  EXPECT_EQ(MessageDlg("Default", mtError, {mbOK}), mrOk);
  EXPECT_EQ(recorder.GetTexts(), (std::vector<String>{"Close port?", "Retry?", "Unscripted", "Default"}));
  const auto records = recorder.GetRecords();
  EXPECT_EQ(records[1].Box.Type, mtWarning);
  EXPECT_EQ(records[1].Box.Buttons, (TMsgDlgButtons{mbOK, mbCancel}));

  // A reset drops the records and also the default answer: the next box gives mrNone again, not
  // mrOk.
  recorder.vReset();
  EXPECT_TRUE(recorder.GetRecords().empty());
  EXPECT_EQ(MessageDlg("After reset", mtError, {mbOK}), mrNone);
}

TEST_F(DialogsTest, InputBoxesConfirmWithTextOrCancel) {
  String strValue = "8";
  recorder.vQueueInput("12");
  EXPECT_TRUE(InputQuery("Slave", "Address", strValue));
  EXPECT_EQ(strValue, "12");
  recorder.vQueueInputCancel();
  // The string is both the text first shown and the result, so a cancel has to leave the earlier
  // "12" in it.
  EXPECT_FALSE(InputQuery("Slave", "Address", strValue));
  EXPECT_EQ(strValue, "12");
  // Unscripted input is cancelled.
  EXPECT_FALSE(InputQuery("Slave", "Address", strValue));

  recorder.vQueueInput("typed");
  EXPECT_EQ(InputBox("Caption", "Prompt", "default"), "typed");
  // InputBox has no way to report a cancel; with the queue empty it returns the default it was
  // given.
  EXPECT_EQ(InputBox("Caption", "Prompt", "default"), "default");

  const auto records = recorder.GetRecords();
  // Three InputQuery calls and two InputBox calls make five records, so index 3 is the first
  // InputBox. Input boxes do not appear in GetTexts.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_TRUE(records[0].bIsInput);
  EXPECT_EQ(records[0].Input.Caption, "Slave");
  EXPECT_EQ(records[0].Input.Prompt, "Address");
  EXPECT_EQ(records[0].Input.Value, "8");
  EXPECT_EQ(records[3].Input.Value, "default");
  EXPECT_TRUE(recorder.GetTexts().empty());
}

TEST_F(DialogsTest, DispatchShowsAnEscapingExceptionAndReturns) {
  bool bAfter = false;
  // The dispatcher swallows both kinds of exception and shows the text of each in an error box, so
  // the third event still runs.
  vDispatchEvent([] { throw Exception("Exception Error => Bad => [TX::vY]"); });
  vDispatchEvent([] { throw std::out_of_range("index"); });
  vDispatchEvent([&] { bAfter = true; });
  EXPECT_TRUE(bAfter);
  EXPECT_EQ(recorder.GetTexts(), (std::vector<String>{"Exception Error => Bad => [TX::vY]", "index"}));
  EXPECT_EQ(recorder.GetRecords()[0].Box.Type, mtError);
}

}  // namespace

namespace {

TEST(FileDialogs, AskThroughTheSeamAndTakeTheChosenPathWithTheDefaultExtension) {
  TFileDialogRecorder& files = *TFileDialogRecorder::pGetInstalled();
  TSaveDialog save(nullptr);
  save.Title = "Save workspace";
  save.Filter = "Vexon PC Workspace [*.vwp]|*.vwp";
  save.DefaultExt = ".VWP";
  save.InitialDir = "/tmp/program";
  save.FileName = "old.vwp";
  TOpenDialog open(nullptr);
  open.DefaultExt = "vwp";

  // The first two answers serve the save dialog and the next two the open dialog; the fifth
  // Execute finds the queue empty.
  files.vQueueFile("/tmp/program/plant");
  files.vQueueCancel();
  files.vQueueFile("/tmp/program/plant.txt");
  files.vQueueFile("/tmp/program/b.vwp");
  EXPECT_TRUE(save.Execute());
  // The extension is added with the spelling of DefaultExt and with a single dot. A chosen name
  // that already has an extension, such as plant.txt below, keeps it.
  EXPECT_EQ(save.FileName, "/tmp/program/plant.VWP");
  EXPECT_FALSE(save.Execute());  // cancelled: the name stays
  EXPECT_EQ(save.FileName, "/tmp/program/plant.VWP");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, "/tmp/program/plant.txt");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, "/tmp/program/b.vwp");
  EXPECT_FALSE(open.Execute());  // unscripted: cancelled

  const std::vector<TFileDialogRequest>& requests = files.GetRequests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_TRUE(requests[0].bSave);
  EXPECT_EQ(requests[0].Title, "Save workspace");
  EXPECT_EQ(requests[0].Filter, "Vexon PC Workspace [*.vwp]|*.vwp");
  EXPECT_EQ(requests[0].DefaultExt, ".VWP");
  EXPECT_EQ(requests[0].InitialDir, "/tmp/program");
  EXPECT_EQ(requests[0].FileName, "old.vwp");
  // A request holds the name as it stood before the answer: the second one starts from the result
  // of the first.
  EXPECT_EQ(requests[1].FileName, "/tmp/program/plant.VWP");
  EXPECT_FALSE(requests[2].bSave);
}

}  // namespace
