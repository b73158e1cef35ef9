// TCounterOutputPortFrame: the panel of a counter output (CO1, CO2). In value
// mode (AUTO_MODE off) the operator types a count; in frequency mode
// (AUTO_MODE on) a track bar and spin arrows pick a row of the port's
// frequency table, and the port holds that row's device value. While a route
// drives the port, the value shows as a label with a bold "R".
#pragma once

#include <span>

#include "foundation/Definitions.h"
#include "platform/Sliders.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "slaves/Frame_counterport.h"

class TCounterOutputPortFrame : public TTCounterPortFrame {
 public:
  TCounterOutputPortFrame(TComponent* AOwner, TVexonPort* pPort);

  TEdit* ValueEdit;
  TLabel* ValueLabel;
  TLabel* RouteLabel;
  TTrackBar* FreqBar;
  TSpinButton* FreqSpin;

  // Frequency mode: stores the row's device value without the port's
  // value-changed event and shows the row's frequency.
  void FreqBarChange(TObject* Sender);
  void FreqSpinUpClick(TObject* Sender);
  void FreqSpinDownClick(TObject* Sender);
  // Digits while the text has at most 9 characters, Backspace and Enter.
  void ValueEditKeyPress(TObject* Sender, char& Key);
  // Value mode: the typed count into the port; one that is no 32-bit signed
  // number gives "Invalid value!" and 0.
  void ValueEditChange(TObject* Sender);

 private:
  // The port's table: CO2's when its table selector is 1, else CO1's.
  std::span<const TCounterPair> GetTable() const;
  void vLayout();
  void vShowValue();
  void vOnAutoModeChanged();
  void vOnRangeChanged();
  void vStoreTypedValue(const String& strText);

  bool m_bStoringTypedValue = false;
  bool m_bShowingValue = false;
};
