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

void TValueBar::vSetValue(std::int32_t i32Value) {
  if (i32Value < 0) return;
  const std::int32_t i32Before = i32Value_;
  // The range setters keep Min below Max, as the clamp needs.
  i32Value_ = std::clamp(i32Value, i32Min_, i32Max_);
  if (i32Before == i32Value_) return;
  vReportAccessible();
  Repaint();
  if (OnChanged) OnChanged(this);
}

void TValueBar::vSetMin(std::int32_t i32Min) {
  if (i32Min >= 0) i32Min_ = i32Min > i32LowPoint_ ? i32LowPoint_ : i32Min;
  vReportAccessible();
  Repaint();
}

void TValueBar::vSetMax(std::int32_t i32Max) {
  if (i32Max >= 0) {
    if (i32Max >= i32HighPoint_) {
      i32Max_ = i32Max;
    } else {
      vSetHighPoint(i32Max);
      i32Max_ = i32HighPoint_;
    }
  }
  vReportAccessible();
  Repaint();
}

void TValueBar::vSetLowPoint(std::int32_t i32LowPoint) {
  if (i32LowPoint >= 0) {
    if (i32LowPoint < i32Min_) {
      i32LowPoint_ = i32Min_;
    } else if (i32LowPoint >= i32HighPoint_) {
      i32LowPoint_ = i32HighPoint_ - 1;
    } else {
      i32LowPoint_ = i32LowPoint;
    }
  }
  Repaint();
}

void TValueBar::vSetHighPoint(std::int32_t i32HighPoint) {
  if (i32HighPoint >= 0) {
    if (i32HighPoint > i32Max_) {
      vSetMax(i32HighPoint);
      i32HighPoint_ = i32Max_;
    } else if (i32HighPoint > i32LowPoint_) {
      i32HighPoint_ = i32HighPoint;
    } else {
      i32HighPoint_ = i32LowPoint_ + 1;
    }
  }
  Repaint();
}

void TValueBar::vSetText(const String& strText) {
  strText_ = strText;
  vReportAccessible();
  Repaint();
}

void TValueBar::vReportAccessible() {
  vSetAccessibleText(this, strText_, IntToStr(i32Value_));
  vSetAccessibleRange(this, i32Min_, i32Max_);
}
void TValueBar::vSetTextFontSize(std::int32_t i32Size) { i32TextFontSize_ = i32Size; Repaint(); }
void TValueBar::vSetTextFontStyle(TFontStyles style) { textFontStyle_ = style; Repaint(); }
void TValueBar::vSetTextFontColor(TColor tdColor) { tdTextFontColor_ = tdColor; Repaint(); }
void TValueBar::vSetBorderColor(TColor tdColor) { tdBorderColor_ = tdColor; Repaint(); }
void TValueBar::vSetNeedleColor(TColor tdColor) { tdNeedleColor_ = tdColor; Repaint(); }
void TValueBar::vSetLowColor(TColor tdColor) { tdLowColor_ = tdColor; Repaint(); }
void TValueBar::vSetMainColor(TColor tdColor) { tdMainColor_ = tdColor; Repaint(); }
void TValueBar::vSetHighColor(TColor tdColor) { tdHighColor_ = tdColor; Repaint(); }
void TValueBar::vSetBGColor(TColor tdColor) { tdBgColor_ = tdColor; Repaint(); }
void TValueBar::vSetNeedleWidth(std::int32_t i32Width) { i32NeedleWidth_ = i32Width; Repaint(); }
void TValueBar::vSetBorderWidth(std::int32_t i32Width) { i32BorderWidth_ = i32Width; Repaint(); }
void TValueBar::vSetTextEnabled(bool bEnabled) { bTextEnabled_ = bEnabled; Repaint(); }
void TValueBar::vSetNeedleEnabled(bool bEnabled) { bNeedleEnabled_ = bEnabled; Repaint(); }
void TValueBar::vSetShowDesignBar(bool bShow) { bShowDesignBar_ = bShow; Repaint(); }
void TValueBar::vSetValueBarMode(TdValueBarMode mode) { mode_ = mode; Repaint(); }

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

std::int32_t TValueBar::i32Scaled(std::int32_t i32Amount, std::int32_t i32Width) const {
  return static_cast<std::int32_t>(static_cast<double>(i32Amount) * i32Width / i32Max_);
}

void TValueBar::vDraw() {
  const std::int32_t w = Width();
  const std::int32_t h = Height();
  TCanvas* pCanvas = Canvas();
  pCanvas->Pen.SetWidth(1);
  pCanvas->Pen.SetColor(tdBorderColor_);
  pCanvas->Brush.SetColor(tdBgColor_);
  pCanvas->Rectangle(0, 0, w, h);

  auto zone = [pCanvas](TColor tdColor, std::int32_t l, std::int32_t r, std::int32_t b) {
    pCanvas->Pen.SetColor(tdColor);
    pCanvas->Brush.SetColor(tdColor);
    pCanvas->Rectangle(l, 0, r, b);
  };
  if (bShowDesignBar_) {
    zone(tdMainColor_, 0, w, h);
    if (mode_ == vbmVALUEBAR) {
      zone(tdLowColor_, 0, i32Scaled(i32LowPoint_, w), h);
      zone(tdHighColor_, i32Scaled(i32HighPoint_, w), w, h);
    }
  } else {
    // A value left above a lowered Max runs the bar off the face; it is cut
    // just past the edge so that the pixel positions stay in range.
    const double g = std::min(static_cast<double>(w) / i32Max_ * i32Value_, 2.0 * w + 2);
    if (g > 2) {
      TColor tdColor = tdMainColor_;
      if (mode_ == vbmVALUEBAR && i32Value_ < i32LowPoint_) tdColor = tdLowColor_;
      if (mode_ == vbmVALUEBAR && i32Value_ > i32HighPoint_) tdColor = tdHighColor_;
      zone(tdColor, 0, i32Value_ == i32Max_ ? w : static_cast<std::int32_t>(g), h);
      if (bNeedleEnabled_) {
        pCanvas->Brush.SetColor(tdNeedleColor_);
        pCanvas->Pen.SetColor(tdNeedleColor_);
        pCanvas->Pen.SetWidth(i32NeedleWidth_);
        const std::int32_t x = static_cast<std::int32_t>(g) - i32NeedleWidth_ / 2;
        pCanvas->MoveTo(x, 1);
        pCanvas->LineTo(x, h - 1);
      }
    }
  }

  if (bTextEnabled_) {
    pCanvas->Brush.SetStyle(bsClear);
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
  if (i32BorderWidth_ % 2 != 0) {
    pCanvas->Rectangle(a, a, w - a, h - a);
  } else {
    pCanvas->Rectangle(a, a, w - a + 1, h - a + 1);
  }
}
