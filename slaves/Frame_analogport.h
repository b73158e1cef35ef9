// TTAnalogPortFrame: what the analog input and output panels share: the
// port's defaults and the short value text of their edits.
#pragma once

#include "slaves/Frame_port.h"

class TTAnalogPortFrame : public TPortFrame {
 public:
  explicit TTAnalogPortFrame(TComponent* AOwner);

 protected:
  // The value as general float text (up to 15 significant digits) cut to
  // the 5 characters the edits hold, without a separator left at its end.
  static String strShortValueText(double dValue);
};
