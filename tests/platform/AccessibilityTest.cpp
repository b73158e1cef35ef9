// Assistive technology learns each control's caption, text and state: the
// native controls through Qt, the painted ones from what their class reports.
#include "platform/Accessibility.h"

#include <gtest/gtest.h>

#include "platform/CustomControls.h"
#include "platform/StdCtrls.h"

namespace {

TEST(AccessibilityTest, StandardControlsReportCaptionsTextsAndChecks) {
  TLabel label(nullptr);
  label.SetCaption("Digital Input 1");
  EXPECT_EQ(strAccessibleName(&label), "Digital Input 1");
  TButton button(nullptr);
  button.SetCaption("Save and Close");
  EXPECT_EQ(strAccessibleName(&button), "Save and Close");
  TCheckBox check(nullptr);
  check.SetCaption("Use resend");
  EXPECT_EQ(strAccessibleName(&check), "Use resend");
  EXPECT_FALSE(bAccessibleChecked(&check));
  check.SetChecked(true);
  EXPECT_TRUE(bAccessibleChecked(&check));
  TEdit edit(nullptr);
  edit.SetText("3200");
  EXPECT_EQ(strAccessibleValue(&edit), "3200");
  TMemo memo(nullptr);
  memo.Lines()->Add("line");
  EXPECT_EQ(strAccessibleValue(&memo), "line\n");
  TGroupBox group(nullptr);
  group.SetCaption("Resend");
  EXPECT_EQ(strAccessibleName(&group), "Resend");
  EXPECT_EQ(strAccessibleName(nullptr), "");
}

TEST(AccessibilityTest, PaintedControlsReportWhatTheirClassSets) {
  TCustomControl painted(nullptr);
  EXPECT_EQ(strAccessibleValue(&painted), "");
  EXPECT_FALSE(bAccessibleChecked(&painted));
  vSetAccessibleText(&painted, "Lamp", "on", "Port state");
  vSetAccessibleChecked(&painted, true);
  EXPECT_EQ(strAccessibleName(&painted), "Lamp");
  EXPECT_EQ(strAccessibleValue(&painted), "on");
  EXPECT_EQ(strAccessibleDescription(&painted), "Port state");
  EXPECT_TRUE(bAccessibleChecked(&painted));
  // The interface Qt made and keeps follows later changes.
  vSetAccessibleText(&painted, "Lamp", "off");
  vSetAccessibleChecked(&painted, false);
  EXPECT_EQ(strAccessibleValue(&painted), "off");
  EXPECT_FALSE(bAccessibleChecked(&painted));
  // A label is painted too: its caption is its name.
  TLabel label(nullptr);
  label.SetCaption("R");
  EXPECT_EQ(strAccessibleName(&label), "R");
  label.SetCaption("");
  EXPECT_EQ(strAccessibleName(&label), "");
}

}  // namespace
