#include "components/Led.h"

#include <algorithm>

#include "foundation/NorvaBase.h"
#include "platform/Accessibility.h"

TLed::TLed(TComponent* AOwner)
    : TCustomControl(AOwner),
      pBitmap_(std::make_unique<TBitmap>()),
      tdLedTextFontColor_(Font.Color()),
      tdLedTextFontOnColor_(Font.Color()),
      tdLedTextFontOffColor_(Font.Color()),
      ledTextFontStyle_(Font.Style()),
      iLedTextFontSize_(Font.Size()) {
  SetBounds(Left(), Top(), 50, 50);
  vSetAccessibleRole(this, arIndicator);
  vReportAccessible();
}

TLed::TLed(TComponent* AOwner, const String& strCaption, _LedShape shape) : TLed(AOwner) {
  strLedText_ = strCaption;
  shape_ = shape;
  bLedTextEnabled_ = true;
  iBorderSize_ = 0;
  vReportAccessible();
}

TLed::~TLed() = default;

void TLed::vSetLedState(bool bState) {
  const bool bPrevious = bLedState_;
  bLedState_ = bState;
  vReportAccessible();
  Repaint();
  if (bPrevious != bLedState_ && OnStateChange) OnStateChange(this, bState);
}

void TLed::Click() {
  if (!Enabled()) return;
  if (bChangeStateOnClick_) vSetLedState(!bGetLedState());
  if (OnLedClick) OnLedClick(this);
}

void TLed::vSetEnabled(bool bEnabled) {
  SetEnabled(bEnabled);
  Repaint();
}

void TLed::Resize() {
  TCustomControl::Resize();
  Repaint();
}

void TLed::vSetBorderSize(int iSize) {
  iSize = std::clamp(iSize, 1, 5);
  if (iSize == iBorderSize_) return;
  iBorderSize_ = iSize;
  Repaint();
}

void TLed::vSetONColor(TColor tdColor) { tdONColor_ = tdColor; Repaint(); }
void TLed::vSetOFFColor(TColor tdColor) { tdOFFColor_ = tdColor; Repaint(); }
void TLed::vSetColorDisabled(TColor tdColor) { tdDisabledColor_ = tdColor; Repaint(); }
void TLed::vSetBGColor(TColor tdColor) { tdBGColor_ = tdColor; Repaint(); }
void TLed::vSetBorderColor(TColor tdColor) { tdBorderColor_ = tdColor; Repaint(); }
void TLed::vSetLedTextFontOnColor(TColor tdColor) { tdLedTextFontOnColor_ = tdColor; Repaint(); }
void TLed::vSetLedTextFontOffColor(TColor tdColor) { tdLedTextFontOffColor_ = tdColor; Repaint(); }
void TLed::vSetLedTextFontStyle(TFontStyles style) { ledTextFontStyle_ = style; Repaint(); }
void TLed::vSetLedTextFontSize(int iSize) { iLedTextFontSize_ = iSize; Repaint(); }
void TLed::vSetLedShape(_LedShape shape) { shape_ = shape; Repaint(); }
void TLed::vSetLedText(const String& strText) {
  strLedText_ = strText;
  vReportAccessible();
  Repaint();
}

void TLed::vReportAccessible() {
  vSetAccessibleText(this, strLedText_, bLedState_ ? "on" : "off");
  vSetAccessibleChecked(this, bLedState_);
}
void TLed::vSetAutoSize(bool bAutoSize) { bAutoSize_ = bAutoSize; Repaint(); }
void TLed::vSetLedTextEnabled(bool bEnabled) { bLedTextEnabled_ = bEnabled; Repaint(); }

void TLed::vSetLedTextFontColor(TColor tdColor) {
  tdLedTextFontColor_ = tdColor;
  tdLedTextFontOnColor_ = tdColor;
  tdLedTextFontOffColor_ = tdColor;
  Repaint();
}

void TLed::Paint() {
  try {
    vDraw();
    Canvas()->CopyRect(ClientRect(), pBitmap_->Canvas(), ClientRect());
  } catch (const std::exception&) {
    NorvaBase::vShowErrorMessage("Exception error in TLed::Paint!");
  }
}

void TLed::vDraw() {
  int w = Width();
  int h = Height();
  pBitmap_->SetSize(w, h);
  TCanvas* pCanvas = pBitmap_->Canvas();
  pCanvas->Pen.SetWidth(1);
  pCanvas->Pen.SetColor(tdBGColor_);
  pCanvas->Brush.SetColor(tdBGColor_);
  pCanvas->Rectangle(0, 0, w, h);
  if (!Enabled()) {
    pCanvas->Brush.SetColor(tdDisabledColor_);
  } else {
    pCanvas->Brush.SetColor(bLedState_ ? tdONColor_ : tdOFFColor_);
  }
  pCanvas->Pen.SetWidth(iBorderSize_);
  pCanvas->Pen.SetColor(tdBorderColor_);
  int x = 0;
  int y = 0;
  if (bLedTextEnabled_) {
    pCanvas->Font.SetSize(iLedTextFontSize_);
    pCanvas->Font.SetStyle(ledTextFontStyle_);
    pCanvas->Font.SetColor(bLedState_ ? tdLedTextFontOnColor_ : tdLedTextFontOffColor_);
    const int tw = pCanvas->TextWidth(strLedText_);
    const int th = pCanvas->TextHeight(strLedText_);
    if (Align() != alClient && bAutoSize_ && w - 6 < tw) {
      // Only the control grows; this drawing keeps the bitmap's size.
      SetWidth(tw + 6);
      w = Width();
      h = Height();
    }
    x = w / 2 - tw / 2;
    y = h / 2 - th / 2;
  }
  const int bw = pBitmap_->Width();
  const int bh = pBitmap_->Height();
  if (shape_ == lsCircle) {
    pCanvas->Ellipse(0, 0, bw, bh);
  } else {
    pCanvas->Rectangle(0, 0, bw, bh);
  }
  if (bLedTextEnabled_) pCanvas->TextOut(x, y, strLedText_);
}
