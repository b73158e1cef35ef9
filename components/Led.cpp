/*
 * Keeps a lamp's look and state in plain members that the setters change through vSet, and vDraw
 * later turns them into a picture. Clicks and callers both change the state through vSetLedState,
 * which also updates the accessible text and fires the event. Each constructor ends with an
 * accessibility report, so text and state are known before the first paint.
 */
#include "components/Led.h"

#include <algorithm>

#include "foundation/NorvaBase.h"
#include "platform/Accessibility.h"

TLed::TLed(TComponent* AOwner)
    : TCustomControl(AOwner),
      tdLedTextFontColor_(Font.Color()),
      tdLedTextFontOnColor_(Font.Color()),
      tdLedTextFontOffColor_(Font.Color()),
      ledTextFontStyle_(Font.Style()),
      iLedTextFontSize_(Font.Size()) {
  SetBounds(Left(), Top(), 50, 50);
  vSetAccessibleRole(this, arIndicator);
  // The condition is a lambda because OnLedClick and bChangeStateOnClick_ are usually set after
  // construction; it reads them when it is called.
  vSetAccessiblePress(this, [this] { return Enabled() && (OnLedClick || bChangeStateOnClick_); });
  vReportAccessible();
}

TLed::TLed(TComponent* AOwner, const String& strCaption, _LedShape shape) : TLed(AOwner) {
  strLedText_ = strCaption;
  shape_ = shape;
  bLedTextEnabled_ = true;
  // Written directly, since vSetBorderSize would raise 0 to 1.
  iBorderSize_ = 0;
  // The delegated constructor reported an empty caption, so the report is repeated with the real
  // one.
  vReportAccessible();
}

TLed::~TLed() = default;

void TLed::vSetLedState(bool bState) {
  const bool bPrevious = bLedState_;
  vSet(bLedState_, bState);
  vReportAccessible();
  // The handler runs last, when bGetLedState and the accessible state already give the new value.
  if (bPrevious != bLedState_ && OnStateChange) OnStateChange(this, bState);
}

void TLed::Click() {
  if (!Enabled()) return;
  // The toggle comes first, so OnStateChange fires before OnLedClick, and a click handler reads
  // the state after the click.
  if (bChangeStateOnClick_) vSetLedState(!bGetLedState());
  if (OnLedClick) OnLedClick(this);
}

// The widget paints its new look by itself.
void TLed::vSetEnabled(bool bEnabled) { SetEnabled(bEnabled); }

// Out-of-range sizes are clamped, not refused: 0 becomes 1 and 9 becomes 5.
void TLed::vSetBorderSize(int iSize) { vSet(iBorderSize_, std::clamp(iSize, 1, 5)); }

void TLed::vSetONColor(TColor tdColor) { vSet(tdONColor_, tdColor); }
void TLed::vSetOFFColor(TColor tdColor) { vSet(tdOFFColor_, tdColor); }
void TLed::vSetColorDisabled(TColor tdColor) { vSet(tdDisabledColor_, tdColor); }
void TLed::vSetBGColor(TColor tdColor) { vSet(tdBGColor_, tdColor); }
void TLed::vSetBorderColor(TColor tdColor) { vSet(tdBorderColor_, tdColor); }
void TLed::vSetLedTextFontOnColor(TColor tdColor) { vSet(tdLedTextFontOnColor_, tdColor); }
void TLed::vSetLedTextFontOffColor(TColor tdColor) { vSet(tdLedTextFontOffColor_, tdColor); }
void TLed::vSetLedTextFontStyle(TFontStyles style) { vSet(ledTextFontStyle_, style); }
void TLed::vSetLedTextFontSize(int iSize) { vSet(iLedTextFontSize_, iSize); }
void TLed::vSetLedShape(_LedShape shape) { vSet(shape_, shape); }
void TLed::vSetLedText(const String& strText) {
  vSet(strLedText_, strText);
  vReportAccessible();
}

// The caption is reported even while bLedTextEnabled_ is false and it is not drawn.
void TLed::vReportAccessible() {
  vSetAccessibleText(this, strLedText_, bLedState_ ? "on" : "off");
  vSetAccessibleChecked(this, bLedState_);
}
void TLed::vSetAutoSize(bool bAutoSize) { vSet(bAutoSize_, bAutoSize); }
void TLed::vSetLedTextEnabled(bool bEnabled) { vSet(bLedTextEnabled_, bEnabled); }

// vDraw picks the on or off colour, so all three are written; colours set separately before this
// call are lost.
void TLed::vSetLedTextFontColor(TColor tdColor) {
  vSet(tdLedTextFontColor_, tdColor);
  vSet(tdLedTextFontOnColor_, tdColor);
  vSet(tdLedTextFontOffColor_, tdColor);
}

void TLed::Paint() {
  try {
    vDraw();
  } catch (const std::exception&) {
    NorvaBase::vShowErrorMessage("Exception error in TLed::Paint!");
  }
}

void TLed::vDraw() {
  // The shape keeps the size this paint began with; a caption that grows
  // the control is drawn at its new centre.
  const int bw = Width();
  const int bh = Height();
  int w = bw;
  int h = bh;
  TCanvas* pCanvas = Canvas();
  pCanvas->Pen.SetWidth(1);
  pCanvas->Pen.SetColor(tdBGColor_);
  pCanvas->Brush.SetColor(tdBGColor_);
  // Clears the whole face first, because an ellipse leaves its corners uncovered.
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
    // Measured only after the font is set, as the size and style decide the width.
    const int tw = pCanvas->TextWidth(strLedText_);
    const int th = pCanvas->TextHeight(strLedText_);
    // An alClient control is sized by its parent and is left alone. With a width of 50 and a
    // 60-pixel caption, 44 < 60, so the width becomes 66 and x is 33 - 30 = 3.
    if (Align() != alClient && bAutoSize_ && w - 6 < tw) {
      // The control grows and paints again at its new size.
      SetWidth(tw + 6);
      w = Width();
      h = Height();
    }
    x = w / 2 - tw / 2;
    y = h / 2 - th / 2;
  }
  if (shape_ == lsCircle) {
    pCanvas->Ellipse(0, 0, bw, bh);
  } else {
    pCanvas->Rectangle(0, 0, bw, bh);
  }
  if (bLedTextEnabled_) pCanvas->TextOut(x, y, strLedText_);
}
