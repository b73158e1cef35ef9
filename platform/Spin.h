// The class library's spin edit (a number edit with arrows) and spin button
// (a pair of arrows that only reports presses).
#pragma once

#include "platform/CustomControls.h"
#include "platform/StdCtrls.h"

// A whole number between MinValue and MaxValue; MinValue equal to MaxValue
// (both 0 by default) means no limits, as in the class library. A value set
// outside the limits, from code or by the operator, takes the nearer limit.
// The arrows and the Up and Down keys move it by Increment. OnChange fires
// after every change of Value, from the operator or from code, and not when
// the value stays. GUI thread only; the owner or parent deletes it.
class TSpinEdit : public TWinControl {
 public:
  explicit TSpinEdit(TComponent* AOwner);

  int MinValue() const { return m_iMinValue; }
  int MaxValue() const { return m_iMaxValue; }
  void SetMinValue(int minValue);
  void SetMaxValue(int maxValue);
  int Value() const;
  void SetValue(int value);
  int Increment() const { return m_iIncrement; }
  void SetIncrement(int increment);
  TFont Font;
  TNotifyEvent OnChange;

 private:
  void vApplyLimits();

  int m_iMinValue = 0;
  int m_iMaxValue = 0;
  int m_iIncrement = 1;
};

// Two arrows, up over down, that fire OnUpClick or OnDownClick when the
// operator presses them with the left button; they hold no value. GUI thread
// only; the owner or parent deletes it.
class TSpinButton : public TCustomControl {
 public:
  explicit TSpinButton(TComponent* AOwner);

  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};
