/*
 * Draws a horizontal gauge and keeps its limits, colours and text. Changes to the limits pass
 * through one range setter, which stores all four together, reports them to assistive technology
 * and asks for a repaint; the value and the text do the same in their own setters. Painting
 * happens later from the stored fields: face, then zones or bar with needle, then text, and the
 * border last so that it lies over the rest. The limits are kept ordered before they are stored,
 * and both the value clamp and the scaling by Max depend on that order.
 */
#include "components/Valuebar.h"

#include <algorithm>

#include "foundation/NorvaBase.h"
#include "platform/Accessibility.h"

TValueBar::TValueBar(TComponent* AOwner)
    : TGraphicControl(AOwner),
      tdTextFontColor_(Canvas()->Font.Color()),
      textFontStyle_(Canvas()->Font.Style()),
      i32TextFontSize_(Canvas()->Font.Size()) {
  SetBounds(Left(), Top(), 100, 20);
  vSetAccessibleRole(this, arProgressBar);
  vReportAccessible();
}

TValueBar::~TValueBar() = default;

// A negative value is dropped, not clamped to Min. The old value is compared with the clamped one,
// so with Max 100 a bar already at 100 that is given 150 neither repaints nor fires OnChanged.
void TValueBar::vSetValue(std::int32_t i32Value) {
  if (i32Value < 0) return;
  const std::int32_t i32Before = i32Value_;
  // The range setters keep Min below Max, as the clamp needs.
  i32Value_ = std::clamp(i32Value, i32Min_, i32Max_);
  if (i32Before == i32Value_) return;
  vReportAccessible();
  Invalidate();
  if (OnChanged) OnChanged(this);
}

// Min stops at LowPoint instead of pushing it up: with LowPoint 20, asking for 30 gives 20.
void TValueBar::vSetMin(std::int32_t i32Min) {
  if (i32Min < 0) return;
  vSetRange(i32Min > i32LowPoint_ ? i32LowPoint_ : i32Min, i32Max_, i32LowPoint_, i32HighPoint_);
}

// A Max below HighPoint pulls HighPoint down first, and Max then takes whatever HighPoint became.
// From 0/20/80/100, asking for 50 gives HighPoint 50 and Max 50, while asking for 10 stops both at
// 21, one above LowPoint.
void TValueBar::vSetMax(std::int32_t i32Max) {
  if (i32Max < 0) return;
  if (i32Max >= i32HighPoint_) {
    vSetRange(i32Min_, i32Max, i32LowPoint_, i32HighPoint_);
  } else {
    vSetHighPoint(i32Max);
    vSetRange(i32Min_, i32HighPoint_, i32LowPoint_, i32HighPoint_);
  }
}

void TValueBar::vSetLowPoint(std::int32_t i32LowPoint) {
  if (i32LowPoint < 0) return;
  if (i32LowPoint < i32Min_) {
    i32LowPoint = i32Min_;
  } else if (i32LowPoint >= i32HighPoint_) {
    // Low and high must stay at least one apart; with HighPoint 80, asking for 90 gives 79.
    i32LowPoint = i32HighPoint_ - 1;
  }
  vSetRange(i32Min_, i32Max_, i32LowPoint, i32HighPoint_);
}

void TValueBar::vSetHighPoint(std::int32_t i32HighPoint) {
  if (i32HighPoint < 0) return;
  if (i32HighPoint > i32Max_) {
    // Raises Max to make room. The call cannot come back here, because the new Max is above the
    // present HighPoint and so takes the direct branch of vSetMax.
    vSetMax(i32HighPoint);
    i32HighPoint = i32Max_;
  } else if (i32HighPoint <= i32LowPoint_) {
    i32HighPoint = i32LowPoint_ + 1;
  }
  vSetRange(i32Min_, i32Max_, i32LowPoint_, i32HighPoint);
}

// Stores the four limits as given, without checking them, so callers must pass an ordered set. The
// value is left alone and OnChanged does not fire.
void TValueBar::vSetRange(std::int32_t i32Min, std::int32_t i32Max, std::int32_t i32LowPoint,
                          std::int32_t i32HighPoint) {
  if (i32Min == i32Min_ && i32Max == i32Max_ && i32LowPoint == i32LowPoint_ && i32HighPoint == i32HighPoint_) return;
  i32Min_ = i32Min;
  i32Max_ = i32Max;
  i32LowPoint_ = i32LowPoint;
  i32HighPoint_ = i32HighPoint;
  vReportAccessible();
  Invalidate();
}

void TValueBar::vSetText(const String& strText) {
  if (strText == strText_) return;
  strText_ = strText;
  vReportAccessible();
  Invalidate();
}

// A design bar holds no value: it is a picture of where the alarm zones lie,
// read as its two points, with nothing to raise or lower.
void TValueBar::vReportAccessible() {
  if (bShowDesignBar_) {
    vSetAccessibleRole(this, arGraphic);
    vSetAccessibleText(this, strText_,
                       "low alarm below " + IntToStr(i32LowPoint_) + ", high alarm above " + IntToStr(i32HighPoint_));
    return;
  }
  // The role is set again on each report because the design branch may have changed it to a
  // graphic.
  vSetAccessibleRole(this, arProgressBar);
  // A reading takes the place of the bar's own value and stays in force through later vSetValue
  // calls, so a caller that uses readings renews them along with the value.
  if (reading_) {
    vSetAccessibleText(this, strText_, reading_->strText);
    vSetAccessibleNumber(this, reading_->dValue, reading_->dMinimum, reading_->dMaximum);
    return;
  }
  vSetAccessibleText(this, strText_, IntToStr(i32Value_));
  vSetAccessibleNumber(this, i32Value_, i32Min_, i32Max_);
}

void TValueBar::vSetReading(const String& strText, double dValue, double dMinimum, double dMaximum) {
  reading_ = TReading{strText, dValue, dMinimum, dMaximum};
  vReportAccessible();
}
void TValueBar::vSetTextFontSize(std::int32_t i32Size) { vSet(i32TextFontSize_, i32Size); }
void TValueBar::vSetTextFontStyle(TFontStyles style) { vSet(textFontStyle_, style); }
void TValueBar::vSetTextFontColor(TColor tdColor) { vSet(tdTextFontColor_, tdColor); }
void TValueBar::vSetBorderColor(TColor tdColor) { vSet(tdBorderColor_, tdColor); }
void TValueBar::vSetNeedleColor(TColor tdColor) { vSet(tdNeedleColor_, tdColor); }
void TValueBar::vSetLowColor(TColor tdColor) { vSet(tdLowColor_, tdColor); }
void TValueBar::vSetMainColor(TColor tdColor) { vSet(tdMainColor_, tdColor); }
void TValueBar::vSetHighColor(TColor tdColor) { vSet(tdHighColor_, tdColor); }
void TValueBar::vSetBGColor(TColor tdColor) { vSet(tdBgColor_, tdColor); }
void TValueBar::vSetNeedleWidth(std::int32_t i32Width) { vSet(i32NeedleWidth_, i32Width); }
void TValueBar::vSetBorderWidth(std::int32_t i32Width) { vSet(i32BorderWidth_, i32Width); }
void TValueBar::vSetTextEnabled(bool bEnabled) { vSet(bTextEnabled_, bEnabled); }
void TValueBar::vSetNeedleEnabled(bool bEnabled) { vSet(bNeedleEnabled_, bEnabled); }
void TValueBar::vSetShowDesignBar(bool bShow) {
  vSet(bShowDesignBar_, bShow);
  // Must follow the store above, since the report chooses its role and text by this flag.
  vReportAccessible();
}
void TValueBar::vSetValueBarMode(TdValueBarMode mode) { vSet(mode_, mode); }

void TValueBar::Paint() {
  TCanvas* pCanvas = Canvas();
  pCanvas->Lock();
  try {
    vDraw();
  } catch (const std::exception&) {
    NorvaBase::vShowErrorMessage("Exception error in TValueBar::Paint!");
  }
  pCanvas->Unlock();
}

// The product is formed in double, so a large amount times the width cannot overflow 32 bits. Max
// is at least 1, so the division is defined. LowPoint 20 with Max 100 on a face 250 wide gives 50.
std::int32_t TValueBar::i32Scaled(std::int32_t i32Amount, std::int32_t i32Width) const {
  return static_cast<std::int32_t>(static_cast<double>(i32Amount) * i32Width / i32Max_);
}

void TValueBar::vDraw() {
  const std::int32_t w = Width();
  const std::int32_t h = Height();
  TCanvas* pCanvas = Canvas();
  // The border step at the end leaves the pen at the border width, so it is set back before the
  // face is drawn.
  pCanvas->Pen.SetWidth(1);
  pCanvas->Pen.SetColor(tdBorderColor_);
  pCanvas->Brush.SetColor(tdBgColor_);
  pCanvas->Rectangle(0, 0, w, h);

  // Pen and brush share the colour, so a zone shows no outline of its own.
  auto zone = [pCanvas](TColor tdColor, std::int32_t l, std::int32_t r, std::int32_t b) {
    pCanvas->Pen.SetColor(tdColor);
    pCanvas->Brush.SetColor(tdColor);
    pCanvas->Rectangle(l, 0, r, b);
  };
  if (bShowDesignBar_) {
    // The main colour covers the whole face first, and the two alarm zones are then painted over
    // its ends.
    zone(tdMainColor_, 0, w, h);
    if (mode_ == vbmVALUEBAR) {
      zone(tdLowColor_, 0, i32Scaled(i32LowPoint_, w), h);
      zone(tdHighColor_, i32Scaled(i32HighPoint_, w), w, h);
    }
  } else {
    // A value left above a lowered Max runs the bar off the face; it is cut
    // just past the edge so that the pixel positions stay in range.
    const double g = std::min(static_cast<double>(w) / i32Max_ * i32Value_, 2.0 * w + 2);
    // A bar of two pixels or less is left out together with its needle: on a face 100 wide with
    // Max 100, value 2 draws nothing and value 3 draws a bar.
    if (g > 2) {
      TColor tdColor = tdMainColor_;
      // Both comparisons are strict, so a value exactly on either point has the main colour: with
      // LowPoint 20, 19 is low and 20 is not.
      if (mode_ == vbmVALUEBAR && i32Value_ < i32LowPoint_) tdColor = tdLowColor_;
      if (mode_ == vbmVALUEBAR && i32Value_ > i32HighPoint_) tdColor = tdHighColor_;
      // At Max the full width is used directly, because the floating-point product may fall just
      // under it and truncate to one pixel less.
      zone(tdColor, 0, i32Value_ == i32Max_ ? w : static_cast<std::int32_t>(g), h);
      if (bNeedleEnabled_) {
        pCanvas->Brush.SetColor(tdNeedleColor_);
        pCanvas->Pen.SetColor(tdNeedleColor_);
        pCanvas->Pen.SetWidth(i32NeedleWidth_);
        // Shifts the line left by half its width to centre it on the bar's end: a needle 4 wide at
        // 50 is drawn at 48.
        const std::int32_t x = static_cast<std::int32_t>(g) - i32NeedleWidth_ / 2;
        pCanvas->MoveTo(x, 1);
        pCanvas->LineTo(x, h - 1);
      }
    }
  }

  if (bTextEnabled_) {
    pCanvas->Brush.SetStyle(bsClear);
    // The font has to be set before the text is measured, as the centring uses the measured size.
    pCanvas->Font.SetSize(i32TextFontSize_);
    pCanvas->Font.SetStyle(textFontStyle_);
    pCanvas->Font.SetColor(tdTextFontColor_);
    if (!strText_.empty()) {
      const int tw = pCanvas->TextWidth(strText_);
      const int th = pCanvas->TextHeight(strText_);
      pCanvas->TextOut(w / 2 - tw / 2, h / 2 - th / 2, strText_);
    }
  }

  pCanvas->Pen.SetWidth(i32BorderWidth_);
  pCanvas->Pen.SetColor(tdBorderColor_);
  pCanvas->Brush.SetStyle(bsClear);
  const std::int32_t a = i32BorderWidth_ / 2;
  // Insets the rectangle by half the pen so that the whole stroke stays on the face. An even pen
  // has no middle pixel, so its right and bottom edges go one further: on a face 100 wide, width 3
  // ends at 99 and width 2 at 100.
  if (i32BorderWidth_ % 2 != 0) {
    pCanvas->Rectangle(a, a, w - a, h - a);
  } else {
    pCanvas->Rectangle(a, a, w - a + 1, h - a + 1);
  }
}
