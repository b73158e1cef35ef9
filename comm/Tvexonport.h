// The port model: one input or output of a slave module, and the keyed list
// of a module's ports.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/DynamicList.h"
#include "platform/SysUtils.h"

class TXMLNode;

class TVexonPort;

// A port's change event; the port passes itself.
using TVexonPortEvent = std::function<void(TVexonPort*)>;

// One digital line, counter or analog channel of a slave module: the last
// value reported by the device (or set by the operator), its scaling into
// engineering units, its alarm limits and who may change it. Every change
// goes through a setter that fires the matching event, when bound.
//
// Ownership: created and owned by a module of a slave window; lists
// usually hold it by reference. Threads: GUI thread only (device answers
// reach it through the packets' answer callbacks, which run there); events
// fire on the calling thread. Bad input: an empty raw or converted range
// never divides by zero (the conversions then give 0, or the raw minimum for
// an alarm point); a tree attribute that is no number raises EConvertError
// to the caller.
class TVexonPort {
 public:
  enum : std::uint8_t { KIND_DIGITAL = 1, KIND_COUNTER = 2, KIND_ANALOG = 3 };
  enum : std::uint8_t { DIRECTION_OUTPUT = 1, DIRECTION_INPUT = 2 };
  enum : std::uint8_t {
    ALARM_NONE = 0,
    ALARM_CRITICALLY_HIGH = 1,
    ALARM_CRITICALLY_LOW = 2,
    ALARM_HIGH = 3,
    ALARM_LOW = 4
  };

  TVexonPort() = default;
  TVexonPort(const TVexonPort&) = delete;
  TVexonPort& operator=(const TVexonPort&) = delete;

  // Set by the owning module.
  std::uint8_t u8Kind = 0;
  std::uint8_t u8Direction = 0;
  // Counter outputs: 0 selects the CO1 frequency table, 1 the CO2 table.
  std::uint8_t u8FrequencyTable = 0;
  // The port's unique ID; its first 8 characters are the owning slave's ID.
  String strId;
  String strExtName;
  String strSlaveName;
  // Analog calibration: the count that stands for 25 mA, and the raw span
  // that maps onto MIN_VALUE .. MAX_VALUE.
  std::uint32_t u32FullScaleRaw = 0;
  std::uint32_t u32RawMax = 0;
  std::uint32_t u32RawMin = 0;
  // 1: a counter adds each reported count to its value.
  std::uint8_t u8AdditiveCount = 1;

  // Events, in the order of their setters below. Each call runs a copy of
  // the handler, which may therefore rebind or free the event it runs from.
  TVexonPortEvent OnAutomatedChanged;
  TVexonPortEvent OnRoutedChanged;
  TVexonPortEvent OnRouteTextChanged;
  TVexonPortEvent OnValueChanged;    // value differs from the previous one; INITIAL_VALUE changed
  TVexonPortEvent OnValueSet;        // every vSetValue
  TVexonPortEvent OnConfirmedSet;    // every vSetConfirmed
  TVexonPortEvent OnValueCleared;
  TVexonPortEvent OnEnabledSet;      // every vSetEnabled
  TVexonPortEvent OnAdActiveChanged;
  TVexonPortEvent OnScalingChanged;  // MAX_VALUE, MIN_VALUE, UNIT_COUNT_VALUE
  TVexonPortEvent OnAlarmLimitsChanged;
  TVexonPortEvent OnAlarmStateChanged;
  TVexonPortEvent OnLabelChanged;
  TVexonPortEvent OnUnitSet;         // every vSetUnit
  TVexonPortEvent OnAutoModeChanged;
  TVexonPortEvent OnRangeChanged;    // ValueMax, ValueMin
  TVexonPortEvent OnReadOnlyChanged;
  TVexonPortEvent OnValueReset;

  // The value to show and send: the A/D state of an analog port in A/D mode,
  // the count plus INITIAL_VALUE of a counter, else the stored value.
  std::uint32_t u32GetValue() const;
  // The name the slave windows use for u32GetValue.
  std::uint32_t u32GetPortValue() const { return u32GetValue(); }
  // The stored count as the device reported it, and the one before it.
  std::uint32_t u32GetRawValue() const { return m_u32Value; }
  std::uint32_t u32GetPreviousValue() const { return m_u32PreviousValue; }
  // Keeps the previous value and stores v by kind: a counter with
  // ADDITIVE_COUNT on and AUTO_MODE off adds it; an analog port then updates
  // its A/D state. Sends nothing to the device.
  void vSetValue(std::uint32_t u32NewValue);
  void vSetValueSilent(std::uint32_t u32NewValue);
  // Stores like vSetValueSilent, then fires OnValueReset (a counter cleared).
  void vResetValue(std::uint32_t u32NewValue);
  // Value, previous value and INITIAL_VALUE to 0.
  void vClearValue();
  bool bValueChanged() const { return m_u32Value != m_u32PreviousValue; }

  // Analog: MIN_VALUE .. MAX_VALUE over the raw span, 0 at or below the raw
  // minimum; counter: value x UNIT_COUNT_VALUE when that is above 0, else
  // the value; other kinds 0.
  double dGetConvertedValue() const;
  // What dGetConvertedValue gives for an analog port holding this raw value.
  double dConvertedAnalogValue(std::uint32_t u32Raw) const;
  // The raw count, not rounded, at which an analog port's converted value
  // is this one; the raw minimum for an empty converted range.
  double dConvertedToRaw(double dConverted) const;
  double dGetValueMilliAmps() const;
  // The alarm values in raw counts; the A/D switching points.
  double dGetLowAlarmRaw() const;
  double dGetHighAlarmRaw() const;

  String strGetLabel() const { return m_strLabel; }
  void vSetLabel(const String& strLabel);
  String strGetUnit() const { return m_strUnit; }
  void vSetUnit(const String& strUnit);
  String strGetRouteText() const { return m_strRouteText; }
  void vSetRouteText(const String& strRouteText);
  bool bGetRouted() const { return m_bRouted; }
  // Clearing ROUTED also clears the route text.
  void vSetRouted(bool bRouted);
  // ROUTED together with its route text (cleared when not routed).
  void vSetRouted(bool bRouted, const String& strRouteText);
  bool bGetAutomated() const { return m_bAutomated; }
  void vSetAutomated(bool bAutomated);
  bool bGetAdActive() const { return m_bAdActive; }
  // Switching A/D mode on first clears the alarm state.
  void vSetAdActive(bool bAdActive);
  bool bGetAdInverted() const { return m_bAdInverted; }
  void vSetAdInverted(bool bAdInverted);
  std::uint8_t u8GetAdState() const { return m_u8AdState; }
  bool bGetAutoMode() const { return m_bAutoMode; }
  void vSetAutoMode(bool bAutoMode);
  bool bGetReadOnly() const { return m_bReadOnly; }
  void vSetReadOnly(bool bReadOnly);
  bool bGetEnabled() const { return m_bEnabled; }
  void vSetEnabled(bool bEnabled);
  bool bGetConfirmed() const { return m_bConfirmed; }
  void vSetConfirmed(bool bConfirmed);
  std::uint8_t u8GetAlarmState() const { return m_u8AlarmState; }
  void vSetAlarmState(std::uint8_t u8AlarmState);
  std::uint32_t u32GetInitialValue() const { return m_u32InitialValue; }
  void vSetInitialValue(std::uint32_t u32InitialValue);
  // Scaling and alarm limits are in converted units; they never touch the
  // raw value.
  double dGetMaxValue() const { return m_dMaxValue; }
  void vSetMaxValue(double dMaxValue);
  double dGetMinValue() const { return m_dMinValue; }
  void vSetMinValue(double dMinValue);
  double dGetHighAlarmValue() const { return m_dHighAlarmValue; }
  void vSetHighAlarmValue(double dHighAlarmValue);
  double dGetLowAlarmValue() const { return m_dLowAlarmValue; }
  void vSetLowAlarmValue(double dLowAlarmValue);
  double dGetUnitCountValue() const { return m_dUnitCountValue; }
  void vSetUnitCountValue(double dUnitCountValue);
  // The raw value range of a counter output; the value is kept inside it.
  std::uint32_t u32GetValueMax() const { return m_u32ValueMax; }
  void vSetValueMax(std::uint32_t u32ValueMax);
  std::uint32_t u32GetValueMin() const { return m_u32ValueMin; }
  void vSetValueMin(std::uint32_t u32ValueMin);

  // SLAVE_NAME, "->", EXT_NAME and "->" when there is one, LABEL, and
  // " [A/D]" in A/D mode.
  String strGetFullPortDescription() const;
  // Offered to the route editor: an input when not AUTOMATED, any other port
  // when neither ROUTED nor AUTOMATED.
  bool bIsAvailable() const;
  bool bIsNotRouted() const { return !m_bRouted; }
  String strGetSlaveId() const;

  // The port's own attributes; the ...WithId forms add ID and ROUTED.
  // Reading stores VALUE as the value that u32GetValue gave when it was
  // written: a counter is set, never added to, and an analog port in A/D
  // mode takes it as its A/D state.
  void vWriteXml(TXMLNode* pNode) const;
  void vWriteXmlWithId(TXMLNode* pNode) const;
  void vReadXml(TXMLNode* pNode);
  void vReadXmlWithId(TXMLNode* pNode);
  // VALUE alone, read as above: a remote write sets values, never the
  // port's identity, routing or settings.
  void vReadValueXml(TXMLNode* pNode);

 private:
  static void vFire(const TVexonPortEvent& event, TVexonPort* pPort);
  // Stores a differing value and fires the event; an equal one changes nothing.
  template <typename T>
  void vChange(T& member, const T& value, const TVexonPortEvent& event);
  // Raw counts per converted unit, or 0 for an empty range.
  double dRawPerUnit() const;
  void vUpdateAdState();
  void vSetValueFromTree(std::uint32_t u32TreeValue);

  String m_strLabel;
  String m_strUnit;
  String m_strRouteText;
  std::uint32_t m_u32Value = 0;
  std::uint32_t m_u32PreviousValue = 0;
  std::uint32_t m_u32ValueMax = 20000;
  std::uint32_t m_u32ValueMin = 20;
  std::uint32_t m_u32InitialValue = 0;
  double m_dMaxValue = 0;
  double m_dMinValue = 0;
  double m_dHighAlarmValue = 0;
  double m_dLowAlarmValue = 0;
  double m_dUnitCountValue = 0;
  std::uint8_t m_u8AlarmState = ALARM_NONE;
  std::uint8_t m_u8AdState = 0;
  bool m_bConfirmed = true;
  bool m_bRouted = false;
  bool m_bAutomated = false;
  bool m_bAdActive = false;
  bool m_bAdInverted = false;
  bool m_bEnabled = false;
  bool m_bAutoMode = false;
  bool m_bReadOnly = false;
};

// The ports of a slave module (or a collection of ports), keyed by port ID.
// Created owning its ports and item records, with unique keys and change
// events on; vAssignFrom turns owning the ports off. Same thread and
// bad-input rules as the keyed list.
class TVexonPortList : public TDynamicList<TVexonPort> {
 public:
  explicit TVexonPortList(const String& strName) : TDynamicList<TVexonPort>(strName) {}

  TVexonPort* pGetPort(std::uint32_t u32Index) const { return pGetItem(u32Index); }
  // Appends the port under the id, or under a fresh random id when the id
  // is empty; the id used.
  String vAddPort(TVexonPort* pPort, const String& strId) { return strAddItem(pPort, strId); }
  // The same at the index; an index at or past the end appends.
  String vInsertPort(std::uint32_t u32Index, TVexonPort* pPort, const String& strId) {
    return strInsertItem(pPort, u32Index, strId);
  }
  TVexonPort* pFindPortById(const String& strId) const { return pGetItemByKey(strId); }
  // The id of the item at the index; empty past the end.
  String strGetItemId(std::uint32_t u32Index) const {
    const TItem* pItem = pGetListItem(u32Index);
    return pItem != nullptr ? pItem->strGetKey() : String();
  }
  void vDelete(std::uint32_t u32Index) { bDelete(u32Index); }
  bool bContainsId(const String& strId) const { return bItemExists(strId); }
  // Adds every item of the other list (same ID, same port); this list then
  // refers to those ports and no longer frees any port.
  void vAssignFrom(const TVexonPortList& other);
};
