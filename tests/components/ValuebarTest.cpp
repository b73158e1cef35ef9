#include "components/Valuebar.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "tests/components/PinnedFont.h"
#include "tests/platform/EventPump.h"

namespace {

class TProbeBar : public TValueBar {
 public:
  using TValueBar::TValueBar;
  int iPaints = 0;

 protected:
  void Paint() override {
    ++iPaints;
    TValueBar::Paint();
  }
};

class ValuebarTest : public ::testing::Test {
 protected:
  ValuebarTest() {
    vPinTestFont();
    bar.OnChanged = [this](TObject* pSender) {
      EXPECT_EQ(pSender, &bar);
      ++iChanged;
    };
  }

  TColor tdAt(int x, int y) {
    bar.Repaint();
    return bar.Canvas()->Pixels(x, y);
  }
  // Pixels of the bar's row 10 in the given colour, right of the border.
  int iRun(TColor tdColor) {
    bar.Repaint();
    int n = 0;
    while (bar.Canvas()->Pixels(1 + n, 10) == tdColor) ++n;
    return n;
  }

  TProbeBar bar{nullptr};
  int iChanged = 0;
};

TEST_F(ValuebarTest, Defaults) {
  EXPECT_EQ(bar.Width(), 100);
  EXPECT_EQ(bar.Height(), 20);
  EXPECT_EQ(bar.i32GetMin(), 0);
  EXPECT_EQ(bar.i32GetMax(), 100);
  EXPECT_EQ(bar.i32GetLowPoint(), 20);
  EXPECT_EQ(bar.i32GetHighPoint(), 80);
  EXPECT_EQ(bar.i32GetValue(), 0);
}

TEST_F(ValuebarTest, FillColourAndLengthPerValue) {
  bar.vSetNeedleEnabled(false);
  // Bar from x 0; the border covers column 0, so the run from x 1 is length - 1.
  const struct { int iValue; TColor tdColor; int iLength; } cases[] = {
      {10, clYellow, 10}, {50, clTeal, 50}, {90, clRed, 90}, {100, clRed, 99}, {3, clYellow, 3}};
  for (const auto& c : cases) {
    bar.vSetValue(c.iValue);
    const int iExpected = c.iValue == 100 ? 98 : c.iLength - 1;  // full bar ends at the border
    EXPECT_EQ(iRun(c.tdColor), iExpected) << c.iValue;
    if (c.iValue < 100) {
      EXPECT_EQ(tdAt(c.iLength + 1, 10), clWhite) << c.iValue;
    }
  }
}

TEST_F(ValuebarTest, TinyValuesDrawNothing) {
  bar.vSetValue(1);
  EXPECT_EQ(tdAt(1, 10), clWhite);
  bar.vSetValue(2);
  EXPECT_EQ(tdAt(1, 10), clWhite);
}

TEST_F(ValuebarTest, NeedleSitsAtTheBarEnd) {
  bar.vSetValue(50);
  EXPECT_EQ(tdAt(50, 10), clBlack);
  EXPECT_EQ(tdAt(49, 10), clTeal);
  EXPECT_EQ(tdAt(50, 19), clBlack);  // the border row
  bar.vSetNeedleColor(clBlue);
  EXPECT_EQ(tdAt(50, 1), clBlue);
  EXPECT_EQ(tdAt(50, 18), clBlue);
}

TEST_F(ValuebarTest, StatusBarModeUsesMainColourOnly) {
  bar.vSetValueBarMode(vbmSTATUSBAR);
  bar.vSetNeedleEnabled(false);
  for (int v : {10, 50, 90}) {
    bar.vSetValue(v);
    EXPECT_EQ(tdAt(5, 10), clTeal) << v;
  }
}

TEST_F(ValuebarTest, DesignBarShowsZones) {
  bar.vSetShowDesignBar(true);
  bar.vSetValue(50);
  EXPECT_EQ(tdAt(10, 10), clYellow);
  EXPECT_EQ(tdAt(50, 10), clTeal);  // no needle in design mode
  EXPECT_EQ(tdAt(90, 10), clRed);
  bar.vSetValueBarMode(vbmSTATUSBAR);
  EXPECT_EQ(tdAt(10, 10), clTeal);
}

TEST_F(ValuebarTest, ChangeIsReportedExactlyWhenTheHeldValueChanges) {
  const struct { int iSet, iHeld, iEvents; } steps[] = {
      {50, 50, 1},   // a change
      {50, 50, 1},   // the same value
      {-5, 50, 1},   // negative: ignored
      {150, 100, 2}, // clamped to Max: a change
      {150, 100, 2}, // clamped again to the value held: none
      {100, 100, 2},
      {99, 99, 3},
  };
  for (const auto& s : steps) {
    const int iPaints = bar.iPaints;
    bar.vSetValue(s.iSet);
    EXPECT_EQ(bar.i32GetValue(), s.iHeld) << s.iSet;
    EXPECT_EQ(iChanged, s.iEvents) << s.iSet;
    if (s.iSet < 0) {
      EXPECT_EQ(bar.iPaints, iPaints);
    }
  }
  bar.vSetMin(10);
  bar.vSetValue(0);  // clamped up to Min
  EXPECT_EQ(bar.i32GetValue(), 10);
  EXPECT_EQ(iChanged, 4);
}

// The changes one handler makes (value, range, text, colours) show in one
// paint: they mark the bar for its next paint and paint nothing themselves;
// setters that change nothing mark nothing. (Paints the window system asks
// for may come besides.)
TEST(ValuebarPaintTest, AShownBarPaintsOnceForTheChangesMadeTogether) {
  TForm form(nullptr);
  auto* pBar = new TProbeBar(&form);
  pBar->SetParent(&form);
  form.Show();
  ASSERT_TRUE(bPumpUntil([&] { return pBar->iPaints > 0 && !pBar->bMarkedForPaint(); }));
  const int iShown = pBar->iPaints;
  const auto setAll = [&](std::int32_t i32Value, const String& strText, TColor tdColor, bool bTextEnabled) {
    pBar->vSetValue(i32Value);
    pBar->vSetMin(0);
    pBar->vSetMax(100);
    pBar->vSetLowPoint(20);
    pBar->vSetHighPoint(80);
    pBar->vSetText(strText);
    pBar->vSetMainColor(tdColor);
    pBar->vSetTextEnabled(bTextEnabled);
  };
  setAll(0, "", clTeal, false);  // what the bar holds already
  EXPECT_FALSE(pBar->bMarkedForPaint());
  setAll(40, "40 %", clNavy, true);
  EXPECT_TRUE(pBar->bMarkedForPaint());
  EXPECT_EQ(pBar->iPaints, iShown);
  ASSERT_TRUE(bPumpUntil([&] { return !pBar->bMarkedForPaint(); }));
  EXPECT_GT(pBar->iPaints, iShown);
}

TEST_F(ValuebarTest, RangeSettersKeepTheInvariant) {
  struct TStep {
    void (TValueBar::*set)(std::int32_t);
    int iArg, iMin, iMax, iLow, iHigh;
  };
  const TStep steps[] = {
      {&TValueBar::vSetMin, 30, 20, 100, 20, 80},
      {&TValueBar::vSetMin, -1, 20, 100, 20, 80},
      {&TValueBar::vSetMin, 0, 0, 100, 20, 80},
      {&TValueBar::vSetLowPoint, 90, 0, 100, 79, 80},
      {&TValueBar::vSetLowPoint, 20, 0, 100, 20, 80},
      {&TValueBar::vSetHighPoint, 10, 0, 100, 20, 21},
      {&TValueBar::vSetHighPoint, 150, 0, 150, 20, 150},
      {&TValueBar::vSetHighPoint, 80, 0, 150, 20, 80},
      {&TValueBar::vSetMax, 50, 0, 50, 20, 50},
      {&TValueBar::vSetMax, 0, 0, 21, 20, 21},
      {&TValueBar::vSetMax, -4, 0, 21, 20, 21},
  };
  for (const auto& s : steps) {
    (bar.*s.set)(s.iArg);
    EXPECT_EQ(bar.i32GetMin(), s.iMin) << s.iArg;
    EXPECT_EQ(bar.i32GetMax(), s.iMax) << s.iArg;
    EXPECT_EQ(bar.i32GetLowPoint(), s.iLow) << s.iArg;
    EXPECT_EQ(bar.i32GetHighPoint(), s.iHigh) << s.iArg;
  }
}

TEST_F(ValuebarTest, ValueLeftAboveALoweredMaxFillsTheFace) {
  bar.vSetMax(INT32_MAX);
  bar.vSetHighPoint(INT32_MAX);
  bar.vSetValue(INT32_MAX);
  bar.vSetHighPoint(50);
  bar.vSetMax(60);
  EXPECT_EQ(bar.i32GetMax(), 60);
  EXPECT_EQ(bar.i32GetValue(), INT32_MAX);
  EXPECT_EQ(tdAt(50, 10), clRed);
  EXPECT_EQ(tdAt(98, 10), clRed);
}

TEST_F(ValuebarTest, BorderPlacementPerWidth) {
  bar.vSetBorderColor(clBlue);
  bar.vSetNeedleEnabled(false);
  // width -> a pixel on the outline, a pixel just inside it
  const struct { int iWidth; int iEdge; int iInside; } cases[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}};
  for (const auto& c : cases) {
    bar.vSetBorderWidth(c.iWidth);
    EXPECT_EQ(tdAt(c.iEdge, 10), clBlue) << c.iWidth;
    EXPECT_EQ(tdAt(c.iInside, 10), clWhite) << c.iWidth;
    EXPECT_EQ(tdAt(99, 10), clBlue) << c.iWidth;
  }
}

TEST_F(ValuebarTest, CentredTextOnlyWhenEnabledAndNotEmpty) {
  bar.vSetTextFontColor(clRed);
  auto reds = [this] {
    bar.Repaint();
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x) n += bar.Canvas()->Pixels(x, y) == clRed;
    return n;
  };
  bar.vSetText("50%");
  EXPECT_EQ(reds(), 0);
  bar.vSetTextEnabled(true);
  EXPECT_GT(reds(), 0);
  bar.vSetText("");
  EXPECT_EQ(reds(), 0);
  // Caption is the same text under another name.
  bar.vSetCaption("Connecting...");
  EXPECT_EQ(bar.strGetText(), "Connecting...");
  EXPECT_GT(reds(), 0);
}

}  // namespace
