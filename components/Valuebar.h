// TValueBar: a horizontal bar gauge. It shows an integer value between Min
// and Max as a bar filled from the left edge, coloured by zone (below
// LowPoint, between the points, above HighPoint), with an optional needle at
// the bar's end, an optional centred text and a border. In status-bar mode
// the bar has one colour; the design bar shows only the zones.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/CustomControls.h"
#include "platform/Graphics.h"

enum TdValueBarMode : std::uint8_t { vbmVALUEBAR = 0, vbmSTATUSBAR = 1 };

// Owned by its owner component; GUI thread only. The range setters keep
// Min <= LowPoint < HighPoint <= Max and Max >= 1; negative arguments to
// them and to vSetValue are ignored. A value is clamped into Min..Max when
// set, not again when the range changes later. Bar lengths and zone edges are
// proportional to Max alone (Min does not move the bar's origin).
class TValueBar : public TGraphicControl {
 public:
  explicit TValueBar(TComponent* AOwner);
  ~TValueBar() override;

  std::int32_t i32GetValue() const { return i32Value_; }
  std::int32_t i32GetMin() const { return i32Min_; }
  std::int32_t i32GetMax() const { return i32Max_; }
  std::int32_t i32GetLowPoint() const { return i32LowPoint_; }
  std::int32_t i32GetHighPoint() const { return i32HighPoint_; }
  // Clamps into Min..Max; fires OnChanged exactly when the held value
  // changes. Each setter marks the bar for its next paint only when it
  // changes what the bar shows, so the changes made together show in one
  // paint.
  void vSetValue(std::int32_t i32Value);
  void vSetMin(std::int32_t i32Min);
  void vSetMax(std::int32_t i32Max);
  void vSetLowPoint(std::int32_t i32LowPoint);
  void vSetHighPoint(std::int32_t i32HighPoint);

  String strGetText() const { return strText_; }
  void vSetText(const String& strText);
  // Caption is another name of the text.
  String strGetCaption() const { return strText_; }
  void vSetCaption(const String& strText) { vSetText(strText); }
  void vSetTextFontSize(std::int32_t i32Size);
  void vSetTextFontStyle(TFontStyles style);
  void vSetTextFontColor(TColor tdColor);
  void vSetBorderColor(TColor tdColor);
  void vSetNeedleColor(TColor tdColor);
  void vSetLowColor(TColor tdColor);
  void vSetMainColor(TColor tdColor);
  void vSetHighColor(TColor tdColor);
  void vSetBGColor(TColor tdColor);
  void vSetNeedleWidth(std::int32_t i32Width);
  void vSetBorderWidth(std::int32_t i32Width);
  void vSetTextEnabled(bool bEnabled);
  void vSetNeedleEnabled(bool bEnabled);
  void vSetShowDesignBar(bool bShow);
  void vSetValueBarMode(TdValueBarMode mode);
  // What a reader hears as the bar's value where the operator reads it
  // beside the bar (a converted value, "Low"): that text, the number it
  // stands for and the range the number moves in. Unset, the bar's own
  // value in Min..Max.
  void vSetReading(const String& strText, double dValue, double dMinimum, double dMaximum);
  TColor tdGetMainColor() const { return tdMainColor_; }
  TdValueBarMode GetValueBarMode() const { return mode_; }

  TNotifyEvent OnChanged;

 protected:
  void Paint() override;

 private:
  // Takes the range the setters worked out.
  void vSetRange(std::int32_t i32Min, std::int32_t i32Max, std::int32_t i32LowPoint, std::int32_t i32HighPoint);
  void vDraw();
  // Tells assistive technology the bar's text and value.
  void vReportAccessible();
  // Double arithmetic truncated toward zero, as positions on the face are.
  std::int32_t i32Scaled(std::int32_t i32Amount, std::int32_t i32Width) const;

  TColor tdLowColor_ = clYellow;
  TColor tdMainColor_ = clTeal;
  TColor tdHighColor_ = clRed;
  TColor tdBgColor_ = clWhite;
  TColor tdBorderColor_ = clBlack;
  TColor tdNeedleColor_ = clBlack;
  TColor tdTextFontColor_;
  TFontStyles textFontStyle_;
  TdValueBarMode mode_ = vbmVALUEBAR;
  String strText_;
  std::int32_t i32TextFontSize_;
  std::int32_t i32Value_ = 0;
  struct TReading {
    String strText;
    double dValue;
    double dMinimum;
    double dMaximum;
  };
  std::optional<TReading> reading_;
  std::int32_t i32Min_ = 0;
  std::int32_t i32Max_ = 100;
  std::int32_t i32LowPoint_ = 20;
  std::int32_t i32HighPoint_ = 80;
  std::int32_t i32NeedleWidth_ = 1;
  std::int32_t i32BorderWidth_ = 1;
  bool bTextEnabled_ = false;
  bool bNeedleEnabled_ = true;
  bool bShowDesignBar_ = false;
};
