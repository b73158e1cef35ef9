// TLed: a small indicator lamp, a filled circle or rectangle whose colour
// shows on, off or disabled, with an optional centred caption.
#pragma once

#include <functional>

#include "platform/CustomControls.h"
#include "platform/Graphics.h"

enum _LedShape { lsCircle, lsRectangle };

using TLedStateChangeEvent = std::function<void(TObject* p_Sender, bool b_led_state)>;

// Owned by its owner component (a form or frame); GUI thread only. A setter
// that changes the look marks the LED, which paints once when it next shows,
// however many changes came before. vSetBorderSize keeps BorderSize within 1..5. A disabled LED is drawn
// in DisabledColor and ignores clicks.
class TLed : public TCustomControl {
 public:
  explicit TLed(TComponent* AOwner);
  // The same, but showing strCaption in the given shape, and with the border
  // size left at 0 (drawn one pixel wide).
  TLed(TComponent* AOwner, const String& strCaption, _LedShape shape);
  ~TLed() override;

  bool bGetLedState() const { return bLedState_; }
  // Fires OnStateChange only when the state changes.
  void vSetLedState(bool bState);
  void vSetEnabled(bool bEnabled);
  void vSetBorderSize(int iSize);
  int iGetBorderSize() const { return iBorderSize_; }

  TColor tdGetONColor() const { return tdONColor_; }
  TColor tdGetOFFColor() const { return tdOFFColor_; }
  TColor tdGetDisabledColor() const { return tdDisabledColor_; }
  TColor tdGetBGColor() const { return tdBGColor_; }
  TColor tdGetBorderColor() const { return tdBorderColor_; }
  TColor tdGetLedTextFontColor() const { return tdLedTextFontColor_; }
  void vSetONColor(TColor tdColor);
  void vSetOFFColor(TColor tdColor);
  void vSetColorDisabled(TColor tdColor);
  void vSetBGColor(TColor tdColor);
  void vSetBorderColor(TColor tdColor);
  // Sets the plain, on and off text colours together.
  void vSetLedTextFontColor(TColor tdColor);
  void vSetLedTextFontOnColor(TColor tdColor);
  void vSetLedTextFontOffColor(TColor tdColor);
  void vSetLedTextFontStyle(TFontStyles style);
  void vSetLedTextFontSize(int iSize);

  _LedShape GetLedShape() const { return shape_; }
  void vSetLedShape(_LedShape shape);
  String strGetLedText() const { return strLedText_; }
  void vSetLedText(const String& strText);
  // Caption is another name of the LED text.
  String strGetCaption() const { return strLedText_; }
  void vSetCaption(const String& strText) { vSetLedText(strText); }
  bool bGetAutoSize() const { return bAutoSize_; }
  // The LED grows to fit its caption; it never shrinks.
  void vSetAutoSize(bool bAutoSize);
  bool bGetLedTextEnabled() const { return bLedTextEnabled_; }
  void vSetLedTextEnabled(bool bEnabled);
  bool bGetChangeStateOnClick() const { return bChangeStateOnClick_; }
  void vSetChangeStateOnClick(bool bChange) { bChangeStateOnClick_ = bChange; }

  TNotifyEvent OnLedClick;
  TLedStateChangeEvent OnStateChange;

 protected:
  void Paint() override;
  void Click() override;

 private:
  void vDraw();
  // Tells assistive technology the LED's text and state.
  void vReportAccessible();

  TColor tdONColor_ = clLime;
  TColor tdOFFColor_ = clGreen;
  TColor tdDisabledColor_ = clGray;
  TColor tdBGColor_ = clBtnFace;
  TColor tdBorderColor_ = clBlack;
  TColor tdLedTextFontColor_;
  TColor tdLedTextFontOnColor_;
  TColor tdLedTextFontOffColor_;
  TFontStyles ledTextFontStyle_;
  int iLedTextFontSize_;
  _LedShape shape_ = lsCircle;
  String strLedText_;
  int iBorderSize_ = 1;
  bool bAutoSize_ = false;
  bool bLedState_ = false;
  bool bLedTextEnabled_ = false;
  bool bChangeStateOnClick_ = false;
};
