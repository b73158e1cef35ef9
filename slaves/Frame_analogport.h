// TTAnalogPortFrame: what the analog input and output panels share: the raw
// range of the 4-20 mA converter and the short value text of their edits.
#pragma once

#include "slaves/Frame_port.h"

class TTAnalogPortFrame : public TPortFrame {
 public:
  TTAnalogPortFrame(TComponent* AOwner, TVexonPort* pPort);

  // Raw counts of 4 mA and 20 mA, and of the converter's full scale; a raw
  // value outside 4..20 mA is a critical alarm.
  static constexpr int RAW_MIN = 660;
  static constexpr int RAW_MAX = 3300;
  static constexpr int FULL_SCALE_RAW = 4095;

 protected:

  // The value as general float text (up to 15 significant digits) cut to
  // the 5 characters the edits hold, without a separator left at its end.
  static String strShortValueText(double dValue);
};
