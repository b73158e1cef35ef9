// TAnalogInputPortFrame: the panel of an analog input (AI1, AI2): a bar of
// the raw count, the converted value (or "Low"/"High" outside the raw range)
// and, in A/D mode, an LED with the A/D state.
#pragma once

#include "components/Led.h"
#include "components/Valuebar.h"
#include "platform/StdCtrls.h"
#include "slaves/Frame_analogport.h"

class TAnalogInputPortFrame : public TTAnalogPortFrame {
 public:
  TAnalogInputPortFrame(TComponent* AOwner, TVexonPort* pPort);

  TValueBar* ValueBar;
  TLed* ADLed;
  TEdit* Edit;

  void ValueBarChanged(TObject* Sender);

 private:
  void vShowValue();
  void vShowValueText();
  void vShowAlarmState();
  void vShowMode();
};
