// TAnalogOutputPortFrame: the panel of an analog output (AO1, AO2): a track
// bar and up-down arrows over the raw range 660..3300, the value as text,
// and in place of the controls a "Routed" bar while a route drives the port.
//
// The port always holds the track bar's position: a value outside the range
// that reaches the port is clamped into it and stored back, also when the bar
// already stands at the clamped place (a cleared port becomes 660).
#pragma once

#include "components/Valuebar.h"
#include "platform/ComCtrls.h"
#include "platform/Sliders.h"
#include "platform/StdCtrls.h"
#include "slaves/Frame_analogport.h"

class TAnalogOutputPortFrame : public TTAnalogPortFrame {
 public:
  explicit TAnalogOutputPortFrame(TComponent* AOwner);

  TEdit* Edit;
  TUpDown* UpDown;
  TTrackBar* TrackBar;
  TValueBar* ValueBar;

  void TrackBarChange(TObject* Sender);
  void UpDownClicked(TObject* Sender, TUDBtnType Button);

 private:
  // Moves the bar to the port's value and keeps the port at the bar.
  void vFollowPort();
  void vRedraw();
  void vShowRouted();
};
