// LEDs, value bars and diagrams tell assistive technology their text and
// state, and keep it in step.
#include <gtest/gtest.h>

#include "components/Drawpanel.h"
#include "components/Led.h"
#include "components/Valuebar.h"
#include "platform/Accessibility.h"
#include "tests/components/PinnedFont.h"

namespace {

TEST(AccessibleComponentsTest, LedReportsItsTextAndState) {
  TLed led(nullptr, "Log [OFF]", lsRectangle);
  EXPECT_EQ(strAccessibleName(&led), "Log [OFF]");
  EXPECT_EQ(strAccessibleValue(&led), "off");
  EXPECT_FALSE(bAccessibleChecked(&led));
  led.vSetLedState(true);
  led.vSetLedText("Log [ON]");
  EXPECT_EQ(strAccessibleName(&led), "Log [ON]");
  EXPECT_EQ(strAccessibleValue(&led), "on");
  EXPECT_TRUE(bAccessibleChecked(&led));
}

TEST(AccessibleComponentsTest, ValueBarReportsItsTextAndValue) {
  TValueBar bar(nullptr);
  bar.vSetText("Routed");
  bar.vSetValue(42);
  EXPECT_EQ(strAccessibleName(&bar), "Routed");
  EXPECT_EQ(strAccessibleValue(&bar), "42");
  bar.vSetValue(500);  // held to Max
  EXPECT_EQ(strAccessibleValue(&bar), "100");
}

TEST(AccessibleComponentsTest, DiagramReportsItsIconsAndLinks) {
  vPinTestFont();
  TDrawPanel panel(nullptr);
  panel.SetBounds(0, 0, 200, 150);
  panel.CreateIcon("A1", "Pump", 10, 10, -1);
  panel.CreateIcon("B2", "", 100, 60, -1);
  panel.CreateLink("A1", "B2", "DO1");
  panel.Canvas()->Pixels(0, 0);  // reading renders the panel as it shows
  EXPECT_EQ(strAccessibleName(&panel), "Diagram");
  EXPECT_EQ(strAccessibleValue(&panel), "Pump, B2");
  EXPECT_EQ(strAccessibleDescription(&panel), "Pump -> B2 (DO1)");
}

}  // namespace
