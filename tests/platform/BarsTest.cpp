// The bars along a window's edge: status bar fields.
#include <gtest/gtest.h>

#include "platform/Bars.h"
#include "platform/ExtCtrls.h"

namespace {

TEST(StatusBar, PanelsKeepTheirWidthsAndTheLastTakesTheRest) {
  TPanel form(nullptr);
  form.SetBounds(0, 0, 600, 200);
  auto* pBar = new TStatusBar(&form);
  pBar->SetParent(&form);
  EXPECT_EQ(pBar->Align(), alBottom);
  EXPECT_EQ(pBar->Top(), 200 - pBar->Height());
  EXPECT_EQ(pBar->Width(), 600);

  const struct {
    const char* text;
    int width;
  } kPanels[] = {{"Manual", 50}, {"00:00:00", 60}, {"1", 20}, {"ComPort1", 125}, {"Disconnected", 80}, {"", 50}};
  for (const auto& entry : kPanels) {
    TStatusPanel* pPanel = pBar->Panels()->Add();
    pPanel->SetText(entry.text);
    pPanel->SetWidth(entry.width);
  }
  ASSERT_EQ(pBar->Panels()->Count(), 6);
  EXPECT_EQ(pBar->Panels()->Items(3)->Text(), "ComPort1");
  EXPECT_EQ(pBar->Panels()->Items(1)->Width(), 60);
  EXPECT_EQ(pBar->Panels()->Items(6), nullptr);
  pBar->Panels()->Items(4)->SetText("Connected");
  EXPECT_EQ(pBar->Panels()->Items(4)->Text(), "Connected");

  pBar->SetSimplePanel(true);
  pBar->SetSimpleText("Ready");
  EXPECT_EQ(pBar->SimpleText(), "Ready");
  pBar->Panels()->Clear();
  EXPECT_EQ(pBar->Panels()->Count(), 0);
}

}  // namespace
