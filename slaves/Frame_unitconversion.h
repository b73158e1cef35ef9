// TUnitConversionFrame: the scaling and counting settings of one module's
// analog and counter ports (units, values at 4 and 20 mA, alarm limits, A/D
// conversion, counts per unit, initial counts, additive counting, the
// frequency mode of counter outputs). The edits hold the operator's texts
// until Use checks them all and stores them into the ports at once; the port
// panels follow through the ports' events.
#pragma once

#include <cstdint>

#include "components/Valuebar.h"
#include "platform/Frames.h"
#include "platform/StdCtrls.h"

class TSlaveFrame;
class TVexonPort;

// The controls of one port's group; the components are named by the port
// identifier and the control ("AI1UnitEdit", "AI1ADCheck", ...).
struct TAnalogOutputGroup {
  TGroupBox* GroupBox = nullptr;
  TLabel* UnitLabel = nullptr;
  TEdit* UnitEdit = nullptr;
  TLabel* MinLabel = nullptr;
  TEdit* MinEdit = nullptr;
  TLabel* MaxLabel = nullptr;
  TEdit* MaxEdit = nullptr;
};
struct TAnalogInputGroup : TAnalogOutputGroup {
  TLabel* LowAlarmLabel = nullptr;
  TEdit* LowAlarmEdit = nullptr;
  TLabel* HighAlarmLabel = nullptr;
  TEdit* HighAlarmEdit = nullptr;
  TCheckBox* ADCheck = nullptr;
  TCheckBox* ADInvertedCheck = nullptr;
  TValueBar* ValueBar = nullptr;
};
struct TCounterOutputGroup {
  TGroupBox* GroupBox = nullptr;
  TLabel* UnitLabel = nullptr;
  TEdit* UnitEdit = nullptr;
  TLabel* UnitCountLabel = nullptr;
  TEdit* UnitCountEdit = nullptr;
  TCheckBox* AutoModeCheck = nullptr;
};
struct TCounterInputGroup {
  TGroupBox* GroupBox = nullptr;
  TLabel* UnitLabel = nullptr;
  TEdit* UnitEdit = nullptr;
  TLabel* UnitCountLabel = nullptr;
  TEdit* UnitCountEdit = nullptr;
  TLabel* InitialValueLabel = nullptr;
  TEdit* InitialValueEdit = nullptr;
  TCheckBox* AdditiveCountCheck = nullptr;
};

// GUI thread only. The module frame is lent: the unit conversion window
// unbinds it (vSetSlave with null) before its slave window goes.
class TUnitConversionFrame : public TFrame {
 public:
  explicit TUnitConversionFrame(TComponent* AOwner);

  TAnalogOutputGroup AO1, AO2;
  TAnalogInputGroup AI1, AI2;
  TCounterOutputGroup CO1, CO2;
  TCounterInputGroup CI1, CI2;
  TButton* UseButton;
  TButton* CloseButton;

  // Binds the module frame (null unbinds) and reloads from its ports.
  void vSetSlave(TSlaveFrame* pModule);
  TSlaveFrame* pGetModule() const { return m_pModule; }
  // The edits from the ports, then the alarm bars.
  void vUpdate();
  // Which groups show, and where, by the module's device type.
  void vUpdateLayout();
  // The analog check for device types 1 and 2, the counter check for the
  // others; stores only when every value passes.
  void UseButtonClick(TObject* Sender);

  void EditChanged(TObject* Sender);
  void ADCheckClick(TAnalogInputGroup& group);
  void ADInvertedCheckClick(TAnalogInputGroup& group);
  void AutoModeCheckClick(TCounterOutputGroup& group);

 private:
  void vBuildAnalogOutputGroup(TAnalogOutputGroup& group, const char* pszId, const char* pszCaption,
                               int iLeft, int iTop, int iHeight);
  void vBuildAnalogInputGroup(TAnalogInputGroup& group, const char* pszId, const char* pszCaption,
                              int iLeft, int iTop);
  void vBuildCounterOutputGroup(TCounterOutputGroup& group, const char* pszId, const char* pszCaption,
                                int iLeft);
  void vBuildCounterInputGroup(TCounterInputGroup& group, const char* pszId, const char* pszCaption,
                               int iLeft, int iTop, const char* pszCountCaption);

  void vLoadFromPorts();
  void vUpdateAlarmBar(const char* pszId, TAnalogInputGroup& group);
  bool bCheckAnalogPorts();
  bool bCheckCounters();
  TVexonPort* pPort(const char* pszId) const;

  TSlaveFrame* m_pModule = nullptr;
};
