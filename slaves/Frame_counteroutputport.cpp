#include "slaves/Frame_counteroutputport.h"

TCounterOutputPortFrame::TCounterOutputPortFrame(TComponent* AOwner) : TTCounterPortFrame(AOwner) {
  SetBounds(0, 0, 155, 58);
  vPlaceLabel(2, 2, 151);
  pGetPort()->u8Direction = TVexonPort::DIRECTION_OUTPUT;
}
