// The standard controls keep the class library's event rules.
#include "platform/StdCtrls.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"

namespace {

TEST(StdCtrlsTest, CheckBoxFromCodeFiresItsClickOncePerChange) {
  TCheckBox box(nullptr);
  int iClicks = 0;
  box.OnClick = [&](TObject*) { ++iClicks; };
  box.SetChecked(true);
  box.SetChecked(true);
  box.SetChecked(false);
  EXPECT_EQ(iClicks, 2);
  EXPECT_FALSE(box.Checked());
}

TEST(StdCtrlsTest, ComboBoxSelectionFromCodeIsSilent) {
  TComboBox box(nullptr);
  box.SetStyle(csDropDownList);
  int iChanges = 0;
  box.OnChange = [&](TObject*) { ++iChanges; };
  EXPECT_EQ(box.ItemIndex(), -1);
  box.Items()->Add("a");
  box.Items()->Add("b");
  EXPECT_EQ(box.ItemIndex(), -1);  // adding selects nothing
  box.SetItemIndex(1);
  EXPECT_EQ(box.Text(), "b");
  box.SetItemIndex(5);
  EXPECT_EQ(box.ItemIndex(), -1);
  box.Items()->Clear();
  EXPECT_EQ(box.Items()->Count(), 0);
  EXPECT_EQ(iChanges, 0);
}

TEST(StdCtrlsTest, ButtonGivesItsFormTheModalResultThenRunsItsHandler) {
  TForm form(nullptr);
  auto* pButton = new TButton(&form);
  pButton->SetParent(&form);
  pButton->ModalResult = mrOk;
  int iSeen = mrNone;
  pButton->OnClick = [&](TObject*) { iSeen = form.ModalResult(); };
  pButton->Click();
  EXPECT_EQ(iSeen, mrOk);

  // An exception escaping the handler is shown, not passed on.
  pButton->OnClick = [](TObject*) { throw Exception("boom"); };
  pButton->Click();
  EXPECT_EQ(TMessageBoxRecorder::pGetInstalled()->GetTexts(), std::vector<String>{"boom"});
}

TEST(StdCtrlsTest, EditAndCaptionsKeepEightBitTexts) {
  const String text = "Ports \xE4\xF6 1";
  TEdit edit(nullptr);
  int iChanges = 0;
  edit.OnChange = [&](TObject*) { ++iChanges; };
  edit.SetText(text);
  EXPECT_EQ(edit.Text(), text);
  EXPECT_EQ(iChanges, 1);
  TLabel label(nullptr);
  label.SetCaption(text);
  EXPECT_EQ(label.Caption(), text);
  TGroupBox group(nullptr);
  group.SetCaption(text);
  EXPECT_EQ(group.Caption(), text);
}

}  // namespace
