#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include "platform/EventDispatch.h"
#include "platform/MessageBoxRecorder.h"

namespace {

class DialogsTest : public ::testing::Test {
 protected:
  TMessageBoxRecorder& recorder = *TMessageBoxRecorder::pGetInstalled();
};

TEST_F(DialogsTest, RecorderKeepsEveryBoxAndGivesTheScriptedAnswers) {
  recorder.vQueueAnswer(mrYes);
  recorder.vQueueAnswer(mrCancel);
  EXPECT_EQ(MessageDlg("Close port?", mtConfirmation, {mbYes, mbNo}), mrYes);
  EXPECT_EQ(MessageDlg("Retry?", mtWarning, {mbOK, mbCancel}), mrCancel);
  EXPECT_EQ(MessageDlg("Unscripted", mtInformation, {mbOK}), mrNone);
  recorder.vSetDefaultAnswer(mrOk);
  EXPECT_EQ(MessageDlg("Default", mtError, {mbOK}), mrOk);
  EXPECT_EQ(recorder.GetTexts(), (std::vector<String>{"Close port?", "Retry?", "Unscripted", "Default"}));
  const auto records = recorder.GetRecords();
  EXPECT_EQ(records[1].Box.Type, mtWarning);
  EXPECT_EQ(records[1].Box.Buttons, (TMsgDlgButtons{mbOK, mbCancel}));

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
  EXPECT_FALSE(InputQuery("Slave", "Address", strValue));
  EXPECT_EQ(strValue, "12");
  // Unscripted input is cancelled.
  EXPECT_FALSE(InputQuery("Slave", "Address", strValue));

  recorder.vQueueInput("typed");
  EXPECT_EQ(InputBox("Caption", "Prompt", "default"), "typed");
  EXPECT_EQ(InputBox("Caption", "Prompt", "default"), "default");

  const auto records = recorder.GetRecords();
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
  vDispatchEvent([] { throw Exception("Exception Error => Bad => [TX::vY]"); });
  vDispatchEvent([] { throw std::out_of_range("index"); });
  vDispatchEvent([&] { bAfter = true; });
  EXPECT_TRUE(bAfter);
  EXPECT_EQ(recorder.GetTexts(), (std::vector<String>{"Exception Error => Bad => [TX::vY]", "index"}));
  EXPECT_EQ(recorder.GetRecords()[0].Box.Type, mtError);
}

}  // namespace
