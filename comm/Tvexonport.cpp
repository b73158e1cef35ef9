/*
 * Keeps the state of one port and turns each store into events for its listeners. Plain settings
 * pass through vChange, which is silent when nothing differs, while values have their own paths:
 * vSetValue for reports, which may add or switch the A/D state, and vSetValueFromTree for XML,
 * which undoes what u32GetValue added. State is stored before the matching event fires, so a
 * handler that calls the getters sees the new value. Scaling and alarm limits meet in dRawPerUnit,
 * on which the A/D switching points depend. vReadXml relies on its order, with VALUE last.
 */
#include "comm/Tvexonport.h"

#include <charconv>
#include <cmath>

#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"

namespace {

// Plain decimal with as many digits as the value needs to read back the
// same: the reader takes any text in exponent form as 0.
String strDoubleToXmlText(double dValue) {
  // Infinity and NaN have no decimal digits; to_chars would write them as words such as "inf".
  if (!std::isfinite(dValue)) return "0";
  // Fixed form needs up to 309 digits before the point for the largest double and a little over
  // 320 characters for the smallest ones, so every finite value fits and the error code needs no
  // check.
  char acText[400];
  const auto result = std::to_chars(acText, acText + sizeof(acText), dValue,
                                    std::chars_format::fixed);
  return String(acText, result.ptr);
}

// An empty text (the alarm values' default) reads as 0.
double dReadXmlDouble(TXMLNode* pNode, const String& strKey, const String& strDefault) {
  const String strText = pNode->strGetAttributeValue(strKey, strDefault);
  return strText.empty() ? 0.0 : NorvaBase::dTextToFloat(strText);
}

// Values and counts are written as unsigned decimals of up to 32 bits,
// beyond what a signed read takes; any other text goes through the signed
// read (a negative count wraps as it did when it was stored, a text that is
// no integer raises EConvertError).
std::uint32_t u32ReadXmlUnsigned(TXMLNode* pNode, const String& strKey, const String& strDefault) {
  const String strText = pNode->strGetAttributeValue(strKey, strDefault);
  std::uint32_t u32Value = 0;
  const char* pEnd = strText.data() + strText.size();
  const auto result = std::from_chars(strText.data(), pEnd, u32Value);
  // The whole text must be digits. "4294967295" is taken here, while "-1" fails for an unsigned
  // target, goes to the signed read and wraps to the same 4294967295.
  if (!strText.empty() && result.ec == std::errc() && result.ptr == pEnd) return u32Value;
  return static_cast<std::uint32_t>(pNode->i32GetAttributeValue(strKey, strDefault));
}

bool bReadXmlFlag(TXMLNode* pNode, const String& strKey) {
  return pNode->i32GetAttributeValue(strKey, "0") != 0;
}

String strFlagText(bool bFlag) { return NorvaBase::strBoolToText(bFlag ? 1 : 0); }

}  // namespace

void TVexonPort::vFire(const TVexonPortEvent& event, TVexonPort* pPort) {
  // Calling an empty std::function would throw std::bad_function_call, so an unbound event is
  // skipped.
  if (!event) return;
  // A copy runs: a handler may free a panel, which gives the event back to
  // its earlier listeners and so frees the handler in the middle of its call.
  const TVexonPortEvent handler = event;
  handler(pPort);
}

template <typename T>
void TVexonPort::vChange(T& member, const T& value, const TVexonPortEvent& event) {
  if (value == member) return;
  member = value;
  vFire(event, this);
}

// The counter sum wraps modulo 2^32, which the subtraction in vSetValueFromTree exactly reverses.
std::uint32_t TVexonPort::u32GetValue() const {
  if (u8Kind == KIND_ANALOG && m_bAdActive) return m_u8AdState;
  if (u8Kind == KIND_COUNTER) return m_u32Value + m_u32InitialValue;
  return m_u32Value;
}

// An additive counter at 10 that gets a report of 5 ends at 15 with 10 as previous value, and
// fires OnValueChanged, then OnValueSet. A report of 0 leaves both values equal, so only
// OnValueSet fires.
void TVexonPort::vSetValue(std::uint32_t u32NewValue) {
  m_u32PreviousValue = m_u32Value;
  if (u8Kind == KIND_COUNTER && u8AdditiveCount == 1 && !m_bAutoMode) {
    m_u32Value += u32NewValue;
  } else {
    m_u32Value = u32NewValue;
  }
  // Must come before the events, since in A/D mode their handlers get this state from u32GetValue.
  if (u8Kind == KIND_ANALOG) vUpdateAdState();
  if (bValueChanged()) vFire(OnValueChanged, this);
  vFire(OnValueSet, this);
}

// With INITIAL_VALUE 100, a tree value of 120 is stored as 20 and shown as 120 again. A tree value
// of 50 wraps below zero when stored, and the addition in u32GetValue wraps it back to 50.
void TVexonPort::vSetValueFromTree(std::uint32_t u32TreeValue) {
  const std::uint32_t u32Shown = u32GetValue();
  m_u32PreviousValue = m_u32Value;
  if (u8Kind == KIND_ANALOG && m_bAdActive) {
    // The tree holds the A/D state, not a raw count.
    m_u8AdState = u32TreeValue != 0 ? 1 : 0;
  } else if (u8Kind == KIND_COUNTER) {
    // The tree holds the count plus INITIAL_VALUE, which is read first.
    m_u32Value = u32TreeValue - m_u32InitialValue;
  } else {
    m_u32Value = u32TreeValue;
    if (u8Kind == KIND_ANALOG) vUpdateAdState();
  }
  // In A/D mode the raw count stays as it was, so bValueChanged() is false there; comparing the
  // shown value is what catches a flipped state.
  if (bValueChanged() || u32GetValue() != u32Shown) vFire(OnValueChanged, this);
  vFire(OnValueSet, this);
}

// Stores the number as it is for every kind: nothing is added, the A/D state is not recomputed and
// no event fires.
void TVexonPort::vSetValueSilent(std::uint32_t u32NewValue) {
  m_u32PreviousValue = m_u32Value;
  m_u32Value = u32NewValue;
}

void TVexonPort::vResetValue(std::uint32_t u32NewValue) {
  vSetValueSilent(u32NewValue);
  vFire(OnValueReset, this);
}

// INITIAL_VALUE is written directly rather than through its setter, so listeners get
// OnValueCleared alone and no OnValueChanged.
void TVexonPort::vClearValue() {
  m_u32Value = 0;
  m_u32PreviousValue = 0;
  m_u32InitialValue = 0;
  vFire(OnValueCleared, this);
}

// Between the two switching points the state keeps its last value.
void TVexonPort::vUpdateAdState() {
  const double dValue = m_u32Value;
  // With raw 0 to 1000 mapped onto 0 to 100 and alarm values 20 and 80, the points are 200 and
  // 800: 150 gives state 0, 900 gives 1, and 500 keeps what was there. A count exactly on a point
  // also keeps it. Inversion swaps 0 and 1.
  if (dValue < dGetLowAlarmRaw()) {
    m_u8AdState = m_bAdInverted ? 1 : 0;
  } else if (dValue > dGetHighAlarmRaw()) {
    m_u8AdState = m_bAdInverted ? 0 : 1;
  }
}

double TVexonPort::dRawPerUnit() const {
  const double dUnits = m_dMaxValue - m_dMinValue;
  if (dUnits == 0) return 0;
  // Both ends become doubles before subtracting, because an unsigned difference would wrap if the
  // minimum were the larger.
  return (static_cast<double>(u32RawMax) - static_cast<double>(u32RawMin)) / dUnits;
}

double TVexonPort::dConvertedToRaw(double dConverted) const {
  // Raw 200 to 1000 over 4 to 20 units is 50 counts per unit, so a converted 12 lies at 200 + 50 *
  // 8 = 600.
  return u32RawMin + dRawPerUnit() * (dConverted - m_dMinValue);
}

double TVexonPort::dGetLowAlarmRaw() const { return dConvertedToRaw(m_dLowAlarmValue); }

double TVexonPort::dGetHighAlarmRaw() const { return dConvertedToRaw(m_dHighAlarmValue); }

double TVexonPort::dConvertedAnalogValue(std::uint32_t u32Raw) const {
  const double dRawSpan = static_cast<double>(u32RawMax) - static_cast<double>(u32RawMin);
  // The cut to 0 is a step, not the start of the slope: with raw 200 to 1000 over 4 to 20, raw 200
  // gives 0 but raw 201 gives 4.02.
  if (u32Raw <= u32RawMin || dRawSpan == 0) return 0;
  return (m_dMaxValue - m_dMinValue) / dRawSpan * (static_cast<double>(u32Raw) - u32RawMin) + m_dMinValue;
}

double TVexonPort::dGetConvertedValue() const {
  if (u8Kind == KIND_ANALOG) return dConvertedAnalogValue(u32GetValue());
  if (u8Kind == KIND_COUNTER) {
    return m_dUnitCountValue > 0 ? m_u32Value * m_dUnitCountValue : m_u32Value;
  }
  return 0;
}

double TVexonPort::dGetValueMilliAmps() const {
  if (u8Kind == KIND_ANALOG) {
    // Dividing 25.0 first keeps the arithmetic in floating point: a full scale of 5000 and a value
    // of 1000 give 5 mA.
    return u32FullScaleRaw == 0 ? 0 : 25.0 / u32FullScaleRaw * u32GetValue();
  }
  if (u8Kind == KIND_COUNTER) return m_u32Value;
  return 0;
}

void TVexonPort::vSetLabel(const String& strLabel) { vChange(m_strLabel, strLabel, OnLabelChanged); }

void TVexonPort::vSetUnit(const String& strUnit) {
  m_strUnit = strUnit;
  vFire(OnUnitSet, this);
}

void TVexonPort::vSetRouteText(const String& strRouteText) {
  vChange(m_strRouteText, strRouteText, OnRouteTextChanged);
}

void TVexonPort::vSetRouted(bool bRouted) {
  if (bRouted == m_bRouted) return;
  m_bRouted = bRouted;
  // The flag is already false when OnRouteTextChanged fires here, and the text is already empty
  // when OnRoutedChanged follows.
  if (!bRouted) vSetRouteText("");
  vFire(OnRoutedChanged, this);
}

void TVexonPort::vSetRouted(bool bRouted, const String& strRouteText) {
  // The text goes first so that an OnRoutedChanged handler finds it in place. A port that is
  // already routed still takes a new text, with OnRouteTextChanged only.
  vSetRouteText(bRouted ? strRouteText : String());
  vSetRouted(bRouted);
}

void TVexonPort::vSetAutomated(bool bAutomated) { vChange(m_bAutomated, bAutomated, OnAutomatedChanged); }

void TVexonPort::vSetAdActive(bool bAdActive) {
  if (bAdActive == m_bAdActive) return;
  // Runs while A/D mode still reads as off, so an OnAlarmStateChanged handler sees the old mode.
  if (bAdActive) vSetAlarmState(ALARM_NONE);
  m_bAdActive = bAdActive;
  vFire(OnAdActiveChanged, this);
}

// Fires no event and leaves the current state alone; the new sense applies when vUpdateAdState
// next sees a count outside the switching points.
void TVexonPort::vSetAdInverted(bool bAdInverted) { m_bAdInverted = bAdInverted; }

void TVexonPort::vSetAutoMode(bool bAutoMode) { vChange(m_bAutoMode, bAutoMode, OnAutoModeChanged); }

void TVexonPort::vSetReadOnly(bool bReadOnly) { vChange(m_bReadOnly, bReadOnly, OnReadOnlyChanged); }

void TVexonPort::vSetEnabled(bool bEnabled) {
  m_bEnabled = bEnabled;
  vFire(OnEnabledSet, this);
}

void TVexonPort::vSetConfirmed(bool bConfirmed) {
  m_bConfirmed = bConfirmed;
  vFire(OnConfirmedSet, this);
}

void TVexonPort::vSetAlarmState(std::uint8_t u8AlarmState) {
  vChange(m_u8AlarmState, u8AlarmState, OnAlarmStateChanged);
}

void TVexonPort::vSetInitialValue(std::uint32_t u32InitialValue) {
  vChange(m_u32InitialValue, u32InitialValue, OnValueChanged);
}

void TVexonPort::vSetMaxValue(double dMaxValue) { vChange(m_dMaxValue, dMaxValue, OnScalingChanged); }

void TVexonPort::vSetMinValue(double dMinValue) { vChange(m_dMinValue, dMinValue, OnScalingChanged); }

void TVexonPort::vSetUnitCountValue(double dUnitCountValue) {
  vChange(m_dUnitCountValue, dUnitCountValue, OnScalingChanged);
}

void TVexonPort::vSetHighAlarmValue(double dHighAlarmValue) {
  vChange(m_dHighAlarmValue, dHighAlarmValue, OnAlarmLimitsChanged);
}

void TVexonPort::vSetLowAlarmValue(double dLowAlarmValue) {
  vChange(m_dLowAlarmValue, dLowAlarmValue, OnAlarmLimitsChanged);
}

void TVexonPort::vSetValueMax(std::uint32_t u32ValueMax) {
  if (u32ValueMax == m_u32ValueMax) return;
  m_u32ValueMax = u32ValueMax;
  // Pulls the stored count down without touching the previous value, and listeners learn of it
  // through OnRangeChanged, not OnValueChanged.
  if (m_u32Value > m_u32ValueMax) m_u32Value = m_u32ValueMax;
  vFire(OnRangeChanged, this);
}

void TVexonPort::vSetValueMin(std::uint32_t u32ValueMin) {
  if (u32ValueMin == m_u32ValueMin) return;
  m_u32ValueMin = u32ValueMin;
  if (m_u32Value < m_u32ValueMin) m_u32Value = m_u32ValueMin;
  vFire(OnRangeChanged, this);
}

String TVexonPort::strGetFullPortDescription() const {
  String strText = strSlaveName + "->";
  if (!strExtName.empty()) strText += strExtName + "->";
  strText += m_strLabel;
  if (m_bAdActive) strText += " [A/D]";
  return strText;
}

bool TVexonPort::bIsAvailable() const {
  if (u8Direction == DIRECTION_INPUT) return !m_bAutomated;
  return !m_bRouted && !m_bAutomated;
}

String TVexonPort::strGetSlaveId() const { return strId.substr(0, 8); }

// Read-only, enabled, confirmed, alarm state, route text and the raw value range are not written,
// so a reader keeps its own.
void TVexonPort::vWriteXml(TXMLNode* pNode) const {
  pNode->AddAttribute("LABEL", m_strLabel);
  pNode->AddAttribute("VALUE", NorvaBase::strIntToText(u32GetValue()));
  pNode->AddAttribute("UNIT", m_strUnit);
  pNode->AddAttribute("UNIT_COUNT_VALUE", strDoubleToXmlText(m_dUnitCountValue));
  pNode->AddAttribute("MAX_VALUE", strDoubleToXmlText(m_dMaxValue));
  pNode->AddAttribute("MIN_VALUE", strDoubleToXmlText(m_dMinValue));
  pNode->AddAttribute("HIGH_ALARM_VALUE", strDoubleToXmlText(m_dHighAlarmValue));
  pNode->AddAttribute("LOW_ALARM_VALUE", strDoubleToXmlText(m_dLowAlarmValue));
  pNode->AddAttribute("AD_ACTIVE", strFlagText(m_bAdActive));
  pNode->AddAttribute("AD_INVERTED", strFlagText(m_bAdInverted));
  pNode->AddAttribute("ADDITIVE_COUNT", NorvaBase::strBoolToText(u8AdditiveCount));
  pNode->AddAttribute("AUTO_MODE", strFlagText(m_bAutoMode));
  pNode->AddAttribute("EXT_NAME", strExtName);
  pNode->AddAttribute("SLAVE_NAME", strSlaveName);
  pNode->AddAttribute("INITIAL_VALUE", NorvaBase::strIntToText(m_u32InitialValue));
  pNode->AddAttribute("AUTOMATED", strFlagText(m_bAutomated));
}

void TVexonPort::vWriteXmlWithId(TXMLNode* pNode) const {
  vWriteXml(pNode);
  pNode->AddAttribute("ID", strId);
  pNode->AddAttribute("ROUTED", strFlagText(m_bRouted));
}

// VALUE comes last because storing it depends on INITIAL_VALUE, AD_ACTIVE, the scaling, the alarm
// values and AD_INVERTED. Events fire along the way, so handlers can see a half-read port, and an
// EConvertError leaves the attributes read before it applied.
void TVexonPort::vReadXml(TXMLNode* pNode) {
  vSetLabel(pNode->strGetAttributeValue("LABEL", ""));
  vSetUnit(pNode->strGetAttributeValue("UNIT", ""));
  vSetUnitCountValue(dReadXmlDouble(pNode, "UNIT_COUNT_VALUE", "0"));
  vSetInitialValue(u32ReadXmlUnsigned(pNode, "INITIAL_VALUE", "0"));
  vSetMaxValue(dReadXmlDouble(pNode, "MAX_VALUE", "100"));
  vSetMinValue(dReadXmlDouble(pNode, "MIN_VALUE", "0"));
  vSetHighAlarmValue(dReadXmlDouble(pNode, "HIGH_ALARM_VALUE", ""));
  vSetLowAlarmValue(dReadXmlDouble(pNode, "LOW_ALARM_VALUE", ""));
  vSetAdActive(bReadXmlFlag(pNode, "AD_ACTIVE"));
  vSetAdInverted(bReadXmlFlag(pNode, "AD_INVERTED"));
  // Reduced to exactly 1 or 0, because vSetValue adds only when this equals 1.
  u8AdditiveCount = bReadXmlFlag(pNode, "ADDITIVE_COUNT") ? 1 : 0;
  vSetAutoMode(bReadXmlFlag(pNode, "AUTO_MODE"));
  strExtName = pNode->strGetAttributeValue("EXT_NAME", "");
  vSetAutomated(bReadXmlFlag(pNode, "AUTOMATED"));
  strSlaveName = pNode->strGetAttributeValue("SLAVE_NAME", "");
  vReadValueXml(pNode);
}

// Uses the INITIAL_VALUE and A/D mode the port holds now, not those in the node.
void TVexonPort::vReadValueXml(TXMLNode* pNode) { vSetValueFromTree(u32ReadXmlUnsigned(pNode, "VALUE", "0")); }

void TVexonPort::vReadXmlWithId(TXMLNode* pNode) {
  vReadXml(pNode);
  // Set after vReadXml, so events fired during that call still show the earlier ID.
  strId = pNode->strGetAttributeValue("ID", "");
  vSetRouted(bReadXmlFlag(pNode, "ROUTED"));
}

void TVexonPortList::vAssignFrom(const TVexonPortList& other) {
  // Counted first: the other list may be this one.
  const std::uint32_t u32Count = other.u32GetCount();
  for (std::uint32_t u32Index = 0; u32Index < u32Count; ++u32Index) {
    const auto* pItem = other.pGetListItem(u32Index);
    strAddItem(pItem->pGetObject(), pItem->strGetKey());
  }
  // Without this, both lists could free the same ports when the other one owns them.
  vSetOwnsObjects(false);
}
