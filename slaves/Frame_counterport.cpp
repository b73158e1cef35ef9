/*
 * Marks a panel's port as a counter and gives it its starting label and unit.
 */
#include "slaves/Frame_counterport.h"

TTCounterPortFrame::TTCounterPortFrame(TComponent* AOwner) : TPortFrame(AOwner) {
  TVexonPort* pPort = pGetPort();
  pPort->u8Kind = TVexonPort::KIND_COUNTER;
  pPort->vSetLabel("Counter Port");
  pPort->vSetUnit("Tick");
  pPort->vSetUnitCountValue(1.0);
}
