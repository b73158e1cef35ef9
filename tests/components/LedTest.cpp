/*
 * Checks an LED control through its setters, its events and the pixels it draws. The fixture pins
 * the font, builds an LED without an owner and logs state changes and clicks as strings in one
 * list, so a test can compare both what fired and in which order. Colour checks repaint before
 * they read the canvas, since setters only mark the control for a later paint. The paint-count
 * test instead needs a shown form and a pumped event loop.
 */
#include "components/Led.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Forms.h"
#include "platform/InputSimulation.h"
#include "tests/platform/EventPump.h"
#include "tests/components/PinnedFont.h"

namespace {

// Exposes the input handlers the platform calls.
class TProbeLed : public TLed {
 public:
  using TLed::TLed;
  using TLed::Click;
  // Counts Paint calls, which lets a test tell a setter that only marks the LED from one that
  // paints at once.
  int iPaints = 0;

 protected:
  void Paint() override {
    ++iPaints;
    TLed::Paint();
  }
};

// Pixels of the colour on the LED's face, freshly painted.
int iPixelsOf(TLed& led, TColor tdColor) {
  led.Repaint();
  int n = 0;
  // The size is read after the repaint, because an auto-sized LED can grow while it paints.
  for (int y = 0; y < led.Height(); ++y)
    for (int x = 0; x < led.Width(); ++x) n += led.Canvas()->Pixels(x, y) == tdColor;
  return n;
}

class LedTest : public ::testing::Test {
 protected:
  LedTest() {
    vPinTestFont();
    led.OnStateChange = [this](TObject* pSender, bool bState) {
      EXPECT_EQ(pSender, &led);
      events.push_back(bState ? "on" : "off");
    };
    led.OnLedClick = [this](TObject* pSender) {
      EXPECT_EQ(pSender, &led);
      events.push_back("click");
    };
  }

  // Repaints and reads the middle pixel, (25, 25) on a 50 by 50 LED, which lies in the fill and
  // away from the outline. The caption test calls it just for the repaint and ignores the colour.
  TColor tdCentre() {
    led.Repaint();
    return led.Canvas()->Pixels(led.Width() / 2, led.Height() / 2);
  }

  TProbeLed led{nullptr};
  std::vector<String> events;
};

TEST_F(LedTest, DefaultsAfterConstruction) {
  EXPECT_EQ(led.Width(), 50);
  EXPECT_EQ(led.Height(), 50);
  EXPECT_EQ(led.tdGetONColor(), clLime);
  EXPECT_EQ(led.tdGetOFFColor(), clGreen);
  EXPECT_EQ(led.tdGetDisabledColor(), clGray);
  EXPECT_EQ(led.tdGetBGColor(), clBtnFace);
  EXPECT_EQ(led.iGetBorderSize(), 1);
  EXPECT_EQ(led.GetLedShape(), lsCircle);
  EXPECT_FALSE(led.bGetLedState());
  EXPECT_FALSE(led.bGetLedTextEnabled());
}

TEST_F(LedTest, StateChangeFiresOnlyOnChange) {
  // The LED starts off, so the first call is a change, the second repeats the held state and the
  // third switches back: three calls, two events.
  led.vSetLedState(true);
  led.vSetLedState(true);
  led.vSetLedState(false);
  EXPECT_EQ(events, (std::vector<String>{"on", "off"}));
}

// The changes one handler makes (a text, the enabled look) show in one
// paint: they mark the LED for its next paint and paint nothing themselves;
// setters that change nothing mark nothing; a hidden LED does not paint at
// all. (Paints the window system asks for may come besides.)
TEST(LedPaintTest, AShownLedPaintsOnceForTheChangesMadeTogether) {
  TForm form(nullptr);
  auto* pLed = new TProbeLed(&form);
  pLed->vSetLedText("Operation");
  pLed->vSetEnabled(false);
  EXPECT_EQ(pLed->iPaints, 0);
  pLed->SetParent(&form);
  form.Show();
  // Waits for a first paint and for the mark to clear, so that the count taken next is a baseline
  // with no paint pending. A leftover mark would spoil the check that unchanged values mark
  // nothing.
  ASSERT_TRUE(bPumpUntil([&] { return pLed->iPaints > 0 && !pLed->bMarkedForPaint(); }));
  const int iShown = pLed->iPaints;
  pLed->vSetLedText("Operation");  // no change
  pLed->vSetEnabled(false);
  EXPECT_FALSE(pLed->bMarkedForPaint());
  pLed->vSetLedText("Waiting Delivery");
  pLed->vSetEnabled(true);
  pLed->vSetOFFColor(clSilver);
  EXPECT_TRUE(pLed->bMarkedForPaint());
  // No events were pumped since the baseline, so an equal count shows that the setters themselves
  // did not paint.
  EXPECT_EQ(pLed->iPaints, iShown);
  ASSERT_TRUE(bPumpUntil([&] { return !pLed->bMarkedForPaint(); }));
  EXPECT_GT(pLed->iPaints, iShown);
}

TEST_F(LedTest, ClickRules) {
  led.Click();  // no state change on click by default
  EXPECT_EQ(events, (std::vector<String>{"click"}));
  events.clear();
  led.vSetChangeStateOnClick(true);
  led.Click();
  // The state change is reported before the click.
  EXPECT_EQ(events, (std::vector<String>{"on", "click"}));
  events.clear();
  led.vSetEnabled(false);
  led.Click();
  // A disabled LED ignores the click altogether: nothing fires, and the state stays on from the
  // click before.
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(led.bGetLedState());
}

TEST_F(LedTest, OperatorClickReachesOnLedClick) {
  led.vSetChangeStateOnClick(true);
  // Goes in as mouse input instead of a direct Click call, so the way from press and release to
  // the event is covered too. One pair gives one click.
  vSimulateMouse(&led, smPress, mbLeft, TShiftState(), 10, 10);
  vSimulateMouse(&led, smRelease, mbLeft, TShiftState(), 10, 10);
  EXPECT_EQ(events, (std::vector<String>{"on", "click"}));
  led.vSetEnabled(false);
  vSimulateMouse(&led, smPress, mbLeft, TShiftState(), 10, 10);
  vSimulateMouse(&led, smRelease, mbLeft, TShiftState(), 10, 10);
  // The list was not cleared, so a size of 2 means the disabled LED added nothing.
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(LedTest, BorderSizeIsClamped) {
  // The setter keeps the size within 1 to 5: 0 and -3 are raised to 1, 9 is lowered to 5, and 3
  // and 5 pass unchanged.
  const struct { int iIn, iOut; } cases[] = {{0, 1}, {-3, 1}, {3, 3}, {5, 5}, {9, 5}};
  for (const auto& c : cases) {
    led.vSetBorderSize(c.iIn);
    EXPECT_EQ(led.iGetBorderSize(), c.iOut) << c.iIn;
  }
}

TEST_F(LedTest, ColourPerState) {
  EXPECT_EQ(tdCentre(), clGreen);
  led.vSetLedState(true);
  EXPECT_EQ(tdCentre(), clLime);
  // Disabled outranks the state: the LED is still on here but shows the disabled colour. The on
  // colour returns once it is enabled again.
  led.vSetEnabled(false);
  EXPECT_EQ(tdCentre(), clGray);
  led.vSetColorDisabled(clYellow);
  EXPECT_EQ(tdCentre(), clYellow);
  led.vSetEnabled(true);
  led.vSetONColor(clRed);
  EXPECT_EQ(tdCentre(), clRed);
}

TEST_F(LedTest, CircleLeavesCornersInBackgroundRectangleFillsThem) {
  led.vSetBGColor(clWhite);
  led.vSetBorderColor(clBlue);
  led.Repaint();
  // The corner pixel lies about 34 pixels from the centre, beyond the circle's radius of 25, so it
  // keeps the background.
  EXPECT_EQ(led.Canvas()->Pixels(1, 1), clWhite);
  EXPECT_EQ(led.Canvas()->Pixels(25, 0), clBlue);  // one-pixel outline at the top
  led.vSetLedShape(lsRectangle);
  led.Repaint();
  EXPECT_EQ(led.Canvas()->Pixels(0, 0), clBlue);
  EXPECT_EQ(led.Canvas()->Pixels(2, 2), clGreen);
  EXPECT_EQ(led.Canvas()->Pixels(49, 49), clBlue);
}

TEST_F(LedTest, CaptionIsDrawnInStateColourAndAutoSizeOnlyGrows) {
  led.vSetLedShape(lsRectangle);
  led.vSetLedTextFontOnColor(clRed);
  led.vSetLedTextFontOffColor(clBlue);
  led.vSetLedText("On");
  led.vSetLedTextEnabled(true);
  // The two colours tell the captions apart: an LED that is off draws blue and no red.
  EXPECT_GT(iPixelsOf(led, clBlue), 0);
  EXPECT_EQ(iPixelsOf(led, clRed), 0);
  led.vSetLedState(true);
  EXPECT_GT(iPixelsOf(led, clRed), 0);

  // The LED's own text font is the control font: the default face, size 8.
  TBitmap measure;
  const String strWide = "W W W W W W W W W W";
  const int tw = measure.Canvas()->TextWidth(strWide);
  // Guards the test itself: if the wide text fitted into the default 50 pixels, no growth could be
  // seen.
  ASSERT_GT(tw + 6, 50);
  // The LED grows when it paints.
  led.vSetAutoSize(true);
  tdCentre();
  EXPECT_EQ(led.Width(), 50);  // "On" fits
  led.vSetLedText(strWide);
  tdCentre();
  // The grown width is the text width plus 6 pixels.
  EXPECT_EQ(led.Width(), tw + 6);
  led.vSetLedText("x");
  tdCentre();
  EXPECT_EQ(led.Width(), tw + 6);
}

TEST(LedCaptionConstructorTest, ShowsItsCaptionInItsShapeWithBorderLeftAtZero) {
  vPinTestFont();
  TLed led(nullptr, "Run", lsRectangle);
  EXPECT_EQ(led.strGetLedText(), "Run");
  EXPECT_EQ(led.strGetCaption(), "Run");
  EXPECT_EQ(led.GetLedShape(), lsRectangle);
  EXPECT_TRUE(led.bGetLedTextEnabled());
  // This constructor leaves the border at 0, a size that vSetBorderSize would raise to 1.
  EXPECT_EQ(led.iGetBorderSize(), 0);
  EXPECT_EQ(led.Width(), 50);
  EXPECT_FALSE(led.bGetLedState());
  led.vSetBorderColor(clBlue);
  led.vSetLedTextFontColor(clRed);
  led.Repaint();
  // A rectangle: the corner carries the outline, drawn one pixel wide.
  EXPECT_EQ(led.Canvas()->Pixels(0, 0), clBlue);
  EXPECT_EQ(led.Canvas()->Pixels(1, 1), clGreen);
  EXPECT_GT(iPixelsOf(led, clRed), 0);
}

TEST(LedCaptionConstructorTest, CaptionIsTheLedText) {
  TLed led(nullptr);
  // Both names reach the same text, so what is written through one is read back through the other.
  led.vSetCaption("A");
  EXPECT_EQ(led.strGetLedText(), "A");
  led.vSetLedText("R");
  EXPECT_EQ(led.strGetCaption(), "R");
}

}  // namespace
