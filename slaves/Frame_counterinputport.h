// TCounterInputPortFrame: the panel of a counter input (CI1, CI2): the count
// (whole, or converted with two decimals when a unit count is set), an "R"
// while routed, and a button that asks the slave window to clear the count.
#pragma once

#include "platform/StdCtrls.h"
#include "slaves/Frame_counterport.h"

class TCounterInputPortFrame : public TTCounterPortFrame {
 public:
  TCounterInputPortFrame(TComponent* AOwner, TVexonPort* pPort);

  TLabel* ValueLabel;
  TLabel* RouteLabel;
  TButton* ClearValueButton = nullptr;

  void ClearValueButtonClick(TObject* Sender);

 protected:
  void vHeardNameChanged() override;

 private:
  void vShowValue();
  void vShowRouted();
};
