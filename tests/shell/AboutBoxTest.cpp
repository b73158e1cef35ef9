/*
 * Double-clicks the about box's picture and checks how that flips a bool the box reaches through a
 * pointer. The fixture lends the box its own flag and shows it before each test. The installed
 * recorder answers the password prompt from queued input and keeps a record of each box, so an
 * answer must be queued before the click that asks for it.
 */
#include "shell/about.h"

#include <gtest/gtest.h>

#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"

namespace {

class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.vSetFactoryModeFlag(&bFactoryMode);
    box.Show();
  }
  void TearDown() override { box.Hide(); }

  TMessageBoxRecorder* boxes() { return TMessageBoxRecorder::pGetInstalled(); }
  void vDoubleClickPicture() { vSimulateMouse(box.Image, smDoubleClick, mbLeft, {}, 10, 10); }

  // Declared before the box, so it is destroyed after it and the box's pointer to it never
  // dangles.
  bool bFactoryMode = false;
  TAboutBox box{nullptr};
};

TEST_F(AboutBoxTest, IsAFixedDialogWithTheProductName) {
  EXPECT_EQ(box.Caption(), "About");
  EXPECT_EQ(box.ClientWidth(), 370);
  EXPECT_EQ(box.ClientHeight(), 385);
  EXPECT_EQ(box.Constraints()->MinWidth(), box.Constraints()->MaxWidth());
  EXPECT_EQ(box.Constraints()->MinHeight(), box.Constraints()->MaxHeight());
  // Equal limits alone would also hold at 0 and 0, which means no limit.
  EXPECT_GT(box.Constraints()->MinWidth(), 0);
  EXPECT_EQ(box.BorderIcons(), TBorderIcons{biSystemMenu});
  EXPECT_EQ(box.ProductName->Caption(), "PARVOLANE RO Rev v1.21.1");
  EXPECT_TRUE(box.OKButton->Default());
  EXPECT_EQ(box.OKButton->ModalResult, mrOk);
  EXPECT_EQ(box.Image->Picture()->Width(), 64);
}

TEST_F(AboutBoxTest, TheFactoryPasswordInAnyLetterCaseSwitchesFactoryModeOn) {
  for (const char* pszPassword : {"wprundel", "WPRUNDEL", "WpRunDel"}) {
    boxes()->vReset();
    bFactoryMode = false;
    // An accepted password hides the box, so each further round has to show it again.
    box.Show();
    boxes()->vQueueInput(pszPassword);
    vDoubleClickPicture();
    EXPECT_TRUE(bFactoryMode) << pszPassword;
    EXPECT_FALSE(box.Visible()) << pszPassword;
    const auto records = boxes()->GetRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Input.Caption, "Activate factory mode");
    EXPECT_EQ(records[0].Input.Prompt, "Insert password");
    EXPECT_EQ(records[1].Box.Text, "Factory settings mode activated!");
  }
}

TEST_F(AboutBoxTest, AWrongPasswordOrCancelLeavesItOffWithoutAWord) {
  // Near misses: nothing, one letter short, a trailing space, one character too many. The whole
  // text must match, untrimmed.
  for (const char* pszPassword : {"", "wprunde", "wprundel ", "WPRUNDEL1"}) {
    boxes()->vReset();
    boxes()->vQueueInput(pszPassword);
    vDoubleClickPicture();
    EXPECT_FALSE(bFactoryMode) << pszPassword;
    EXPECT_TRUE(box.Visible()) << pszPassword;
    EXPECT_TRUE(boxes()->GetTexts().empty()) << pszPassword;
  }
  boxes()->vReset();
  boxes()->vQueueInputCancel();
  vDoubleClickPicture();
  EXPECT_FALSE(bFactoryMode);
  EXPECT_TRUE(box.Visible());
  EXPECT_TRUE(boxes()->GetTexts().empty());
}

TEST_F(AboutBoxTest, ASecondDoubleClickSwitchesItOffWithoutAPassword) {
  bFactoryMode = true;
  vDoubleClickPicture();
  EXPECT_FALSE(bFactoryMode);
  EXPECT_FALSE(box.Visible());
  const auto records = boxes()->GetRecords();
  ASSERT_EQ(records.size(), 1u);
  // No input was queued; the single record being a message shows that no password was asked.
  EXPECT_FALSE(records[0].bIsInput);
  EXPECT_EQ(records[0].Box.Text, "Factory settings mode deactivated!");
}

TEST_F(AboutBoxTest, WithoutAFlagThePictureDoesNothing) {
  box.vSetFactoryModeFlag(nullptr);
  vDoubleClickPicture();
  EXPECT_TRUE(box.Visible());
  // Checks the records, not just the texts, so a password prompt would fail it too.
  EXPECT_TRUE(boxes()->GetRecords().empty());
}

}  // namespace
