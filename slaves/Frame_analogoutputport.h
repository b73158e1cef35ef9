// TAnalogOutputPortFrame: the panel of an analog output (AO1, AO2): a track
// bar and up-down arrows over the raw range 660..3300, the value as text,
// and in place of the controls a "Routed" bar while a route drives the port.
//
// From the keyboard: the bar's arrow keys move it a hundredth of the range,
// Page Up and Down a tenth; in the value box Up and Down press the arrows,
// and a value typed there in the port's units sets the bar by Return (one
// outside the port's limits is refused by a box); leaving the box without
// Return shows the output's value again.
//
// The port's module keeps its value inside the bar's range (a cleared port
// becomes 660), so the bar always stands at the port's value.
#pragma once

#include "components/Valuebar.h"
#include "platform/ComCtrls.h"
#include "platform/Sliders.h"
#include "platform/StdCtrls.h"
#include "slaves/Frame_analogport.h"

class TAnalogOutputPortFrame : public TTAnalogPortFrame {
 public:
  TAnalogOutputPortFrame(TComponent* AOwner, TVexonPort* pPort);

  TEdit* Edit;
  TUpDown* UpDown;
  TTrackBar* TrackBar;
  TValueBar* ValueBar;

  void TrackBarChange(TObject* Sender);
  void UpDownClicked(TObject* Sender, TUDBtnType Button);

 private:
  // The value typed into the edit, to the nearest bar position.
  void vSetTypedValue();
  // Moves the bar to the port's value.
  void vFollowPort();
  // The value the edit shows with the bar at this position: the port's
  // limits at the bar's ends, its converted value between them.
  double dShownAt(int iPosition) const;
  void vReportSliderValues();
  void vRedraw();
  void vShowRouted();
};
