/*
 * Drives ports and port lists through their public setters and compares what the getters, bound
 * events and written tree then show. Calibration, alarm limits and mode are set before the value
 * under test, because the same raw count reads differently under each of them. The tree tests send
 * a port through text into a second port, so writer and reader have to agree on names, number
 * format and defaults. The list tests cover ids, positions and which list frees a port. Expected
 * numbers are worked out by hand from the calibration in vMakeAnalog, so changing that calibration
 * changes many of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "comm/Tvexonport.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"

namespace {

// An analog input as the analog panels calibrate it, scaled 0 .. 100.
void vMakeAnalog(TVexonPort& port) {
  port.u8Kind = TVexonPort::KIND_ANALOG;
  port.u8Direction = TVexonPort::DIRECTION_INPUT;
  // The raw span 660 to 3300 is 2640 counts wide and maps linearly to 0 to 100, so one unit is
  // 26.4 counts. The full-scale count serves only the milliamp expectations, where 4095 counts
  // read as 25 mA.
  port.u32FullScaleRaw = 4095;
  port.u32RawMax = 3300;
  port.u32RawMin = 660;
  port.vSetMaxValue(100);
  port.vSetMinValue(0);
}

// ------------------------------------------------------------------ values

TEST(VexonPortValue, CounterAddsOnlyWhenAdditiveAndNotInAutoMode) {
  // Each case sets 5 and then 3. A counter that adds ends at 8. One that replaces ends at 3, which
  // happens when the additive flag is 0 or when auto mode overrides it.
  struct TCase {
    std::uint8_t u8Additive;
    bool bAutoMode;
    std::uint32_t u32Expected;
  };
  for (const auto& testCase : std::vector<TCase>{{1, false, 8}, {1, true, 3}, {0, false, 3}}) {
    TVexonPort port;
    port.u8Kind = TVexonPort::KIND_COUNTER;
    port.u8AdditiveCount = testCase.u8Additive;
    port.vSetAutoMode(testCase.bAutoMode);
    port.vSetValue(5);
    port.vSetValue(3);
    EXPECT_EQ(port.u32GetValue(), testCase.u32Expected);
  }
}

TEST(VexonPortValue, ShownValueByKind) {
  TVexonPort counter;
  counter.u8Kind = TVexonPort::KIND_COUNTER;
  counter.vSetValue(5);
  // The initial value is an offset added when the value is shown: the count 5 plus 100 reads 105.
  counter.vSetInitialValue(100);
  EXPECT_EQ(counter.u32GetValue(), 105u);
  EXPECT_EQ(counter.u32GetPortValue(), 105u);

  TVexonPort analog;
  vMakeAnalog(analog);
  // With this calibration the limits 75 and 25 lie at 2640 and 1320 counts, so the 3000 set below
  // is above the upper switching point and the A/D state becomes 1.
  analog.vSetHighAlarmValue(75);
  analog.vSetLowAlarmValue(25);
  analog.vSetValue(3000);
  EXPECT_EQ(analog.u32GetValue(), 3000u);
  analog.vSetAdActive(true);
  EXPECT_EQ(analog.u32GetValue(), 1u);  // the A/D state, not the count
  EXPECT_EQ(analog.u32GetRawValue(), 3000u);

  TVexonPort digital;
  digital.u8Kind = TVexonPort::KIND_DIGITAL;
  // If the offset counted for digital ports too, the value below would read 8 instead of 1.
  digital.vSetInitialValue(7);  // counters only
  digital.vSetValue(1);
  EXPECT_EQ(digital.u32GetValue(), 1u);
}

TEST(VexonPortValue, SilentResetAndClear) {
  TVexonPort port;
  port.u8Kind = TVexonPort::KIND_COUNTER;
  port.vSetValue(4);
  // The counter is in its adding state, so an ordinary vSetValue(9) would give 13. The silent
  // setter still records 4 as the previous value, which is why the port counts as changed.
  port.vSetValueSilent(9);  // stored as given, never added
  EXPECT_EQ(port.u32GetValue(), 9u);
  EXPECT_EQ(port.u32GetPreviousValue(), 4u);
  EXPECT_TRUE(port.bValueChanged());
  port.vResetValue(0);
  EXPECT_EQ(port.u32GetValue(), 0u);
  // Count 2 and offset 50 are both nonzero before the clear, so a clear that dropped only one of
  // them would leave a visible rest.
  port.vSetInitialValue(50);
  port.vSetValue(2);
  port.vClearValue();
  EXPECT_EQ(port.u32GetValue(), 0u);
  EXPECT_EQ(port.u32GetInitialValue(), 0u);
  EXPECT_FALSE(port.bValueChanged());
}

// ---------------------------------------------------------------- scaling

TEST(VexonPortScaling, ConvertsAnalogCountsToUnitsAndMilliAmps) {
  TVexonPort port;
  vMakeAnalog(port);
  struct TCase {
    std::uint32_t u32Raw;
    double dConverted;
    double dMilliAmps;
  };
  // Units are (raw - 660) / 2640 * 100, so 1980 gives 50. Below the raw minimum the result stops
  // at 0, but above the maximum it runs on: 4095 gives about 130. Milliamps ignore the 660 to 3300
  // range, so raw 100 still gives about 0.61 mA.
  for (const auto& testCase : std::vector<TCase>{
           {1980, 50.0, 25.0 / 4095 * 1980},
           {660, 0.0, 25.0 / 4095 * 660},
           {100, 0.0, 25.0 / 4095 * 100},
           {3300, 100.0, 25.0 / 4095 * 3300},
           {4095, 100.0 / 2640 * 3435, 25.0},
       }) {
    SCOPED_TRACE(testCase.u32Raw);
    port.vSetValue(testCase.u32Raw);
    EXPECT_DOUBLE_EQ(port.dGetConvertedValue(), testCase.dConverted);
    EXPECT_DOUBLE_EQ(port.dGetValueMilliAmps(), testCase.dMilliAmps);
  }
  // A range that does not start at 0 shows that the minimum is added after scaling: 1980 is
  // halfway through the raw span, so 4 + 0.5 * 16 = 12.
  port.vSetMinValue(4);
  port.vSetMaxValue(20);
  port.vSetValue(1980);
  EXPECT_DOUBLE_EQ(port.dGetConvertedValue(), 12.0);
}

TEST(VexonPortScaling, CounterAndDigitalConversions) {
  TVexonPort counter;
  counter.u8Kind = TVexonPort::KIND_COUNTER;
  counter.vSetValue(10);
  EXPECT_DOUBLE_EQ(counter.dGetConvertedValue(), 10.0);  // no unit count: the count
  counter.vSetUnitCountValue(0.25);
  EXPECT_DOUBLE_EQ(counter.dGetConvertedValue(), 2.5);
  // A negative unit count is treated like none at all: the result is the plain count 10, not -10.
  counter.vSetUnitCountValue(-1);
  EXPECT_DOUBLE_EQ(counter.dGetConvertedValue(), 10.0);
  EXPECT_DOUBLE_EQ(counter.dGetValueMilliAmps(), 10.0);

  TVexonPort digital;
  digital.u8Kind = TVexonPort::KIND_DIGITAL;
  digital.vSetValue(1);
  EXPECT_DOUBLE_EQ(digital.dGetConvertedValue(), 0.0);
  EXPECT_DOUBLE_EQ(digital.dGetValueMilliAmps(), 0.0);
}

// Conversions to units divide by the raw span, and those from alarm values to counts by the unit
// range, so each can meet a zero divisor. Comparing with 0.0 also catches a NaN or an infinity,
// since neither equals 0.
TEST(VexonPortScaling, EmptyRangesNeverDivideByZero) {
  TVexonPort port;  // all calibration 0, MAX_VALUE = MIN_VALUE = 0
  port.u8Kind = TVexonPort::KIND_ANALOG;
  port.vSetHighAlarmValue(10);
  port.vSetLowAlarmValue(5);
  port.vSetValue(1000);
  EXPECT_EQ(port.dGetConvertedValue(), 0.0);
  EXPECT_EQ(port.dGetValueMilliAmps(), 0.0);
  EXPECT_EQ(port.dGetLowAlarmRaw(), 0.0);
  EXPECT_EQ(port.dGetHighAlarmRaw(), 0.0);

  // With a unit range of 100, only the raw span is empty now, so a guard that looked at the unit
  // range alone would not be enough here.
  port.u32RawMin = 660;
  port.u32RawMax = 660;  // empty raw span, non-empty unit range
  port.vSetMaxValue(100);
  EXPECT_EQ(port.dGetConvertedValue(), 0.0);
}

TEST(VexonPortScaling, ScalingNeverTouchesTheRawValue) {
  TVexonPort port;
  vMakeAnalog(port);
  port.vSetValue(3000);
  port.vSetMaxValue(20);   // units, not counts
  // This minimum is above both the maximum 20 and the stored count 3000. If the scaling setters
  // limited the count as vSetValueMax and vSetValueMin do, 3000 would not survive.
  port.vSetMinValue(3500);
  EXPECT_EQ(port.u32GetValue(), 3000u);
}

TEST(VexonPortScaling, RawRangeKeepsTheValueInside) {
  TVexonPort port;
  port.u8Kind = TVexonPort::KIND_COUNTER;
  port.u8AdditiveCount = 0;
  port.vSetValue(30000);
  // Unlike vSetMaxValue, which is in units, this limit is in counts and acts at once on the value
  // already stored: 30000 drops to 6.
  port.vSetValueMax(6);
  EXPECT_EQ(port.u32GetValue(), 6u);
  // The minimum 10 lies above the maximum 6. The limit set last decides the value, and neither
  // limit is moved to fit the other.
  port.vSetValueMin(10);
  EXPECT_EQ(port.u32GetValue(), 10u);
  EXPECT_EQ(port.u32GetValueMin(), 10u);
  EXPECT_EQ(port.u32GetValueMax(), 6u);
}

// ----------------------------------------------------------------- alarms

TEST(VexonPortAlarms, AlarmValuesAsRawCounts) {
  TVexonPort port;
  vMakeAnalog(port);
  port.vSetLowAlarmValue(25);
  port.vSetHighAlarmValue(75);
  // This is the unit conversion run backwards: 660 + 25 / 100 * 2640 = 1320 and 660 + 75 / 100 *
  // 2640 = 2640.
  EXPECT_DOUBLE_EQ(port.dGetLowAlarmRaw(), 1320.0);
  EXPECT_DOUBLE_EQ(port.dGetHighAlarmRaw(), 2640.0);
  // With the range 4 to 20, the limit 4 is the bottom of the scale (660 counts), and 12 is its
  // middle: 660 + 8 / 16 * 2640 = 1980.
  port.vSetMinValue(4);
  port.vSetMaxValue(20);
  port.vSetLowAlarmValue(4);
  port.vSetHighAlarmValue(12);
  EXPECT_DOUBLE_EQ(port.dGetLowAlarmRaw(), 660.0);
  EXPECT_DOUBLE_EQ(port.dGetHighAlarmRaw(), 1980.0);
}

TEST(VexonPortAlarms, AdStateSwitchesWithHysteresis) {
  // Switching points 1320 (low) and 2640 (high).
  struct TStep {
    std::uint32_t u32Raw;
    std::uint8_t u8State;
    std::uint8_t u8Inverted;
  };
  // The order of the steps matters, because between the two points the earlier state holds. Raw
  // 2000 gives 0 on the way up and 1 after 2641 has switched the state on, and only 1319 switches
  // it off again. The steps stay one count clear of the points themselves.
  const std::vector<TStep> steps = {
      {1000, 0, 1}, {2000, 0, 1}, {2639, 0, 1}, {2641, 1, 0}, {2000, 1, 0},
      {1321, 1, 0}, {1319, 0, 1}, {2639, 0, 1}, {4000, 1, 0}, {0, 0, 1},
  };
  for (const bool bInverted : {false, true}) {
    // One port runs through all the steps of a pass, since its state depends on the values before.
    // Inversion flips the reported state and leaves the switching points where they are.
    TVexonPort port;
    vMakeAnalog(port);
    port.vSetLowAlarmValue(25);
    port.vSetHighAlarmValue(75);
    port.vSetAdInverted(bInverted);
    for (const auto& step : steps) {
      SCOPED_TRACE(step.u32Raw);
      port.vSetValue(step.u32Raw);
      EXPECT_EQ(port.u8GetAdState(), bInverted ? step.u8Inverted : step.u8State);
    }
  }
}

TEST(VexonPortAlarms, AdModeClearsTheAlarmStateFirst) {
  TVexonPort port;
  vMakeAnalog(port);
  // Both handlers write into one vector, so it records their order across the two events. 100 and
  // 200 mark A/D mode going on and off and cannot be confused with the alarm states 4 and 0.
  std::vector<std::uint8_t> seen;
  port.OnAlarmStateChanged = [&](TVexonPort* p) { seen.push_back(p->u8GetAlarmState()); };
  port.OnAdActiveChanged = [&](TVexonPort* p) { seen.push_back(p->bGetAdActive() ? 100 : 200); };
  // An alarm state has to be set first, or switching to A/D mode would have nothing to clear and
  // the 0 would be missing from the record.
  port.vSetAlarmState(TVexonPort::ALARM_LOW);
  port.vSetAdActive(true);
  port.vSetAdActive(false);  // switching off keeps the alarm state
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{4, 0, 100, 200}));
}

// ----------------------------------------------------------------- events

struct TEventCase {
  const char* pszName;
  // A pointer to member names the event without a port, so one loop can bind any of them on a
  // fresh port.
  TVexonPortEvent TVexonPort::*pEvent;
  std::function<void(TVexonPort&)> action;
  // This is the total after two identical calls, not the number of extra firings.
  int iFiresAgain;  // 1: fires only on change, 2: on every call
};

TEST(VexonPortEvents, EachSetterFiresItsEventAsTheTableSays) {
  // A row for an event that fires only on change needs an argument that differs from a new port's
  // default, or the first call stays silent and the count of 1 fails. The initial value row fires
  // even on a digital port, whose shown value does not include it.
  const std::vector<TEventCase> cases = {
      {"automated", &TVexonPort::OnAutomatedChanged, [](auto& p) { p.vSetAutomated(true); }, 1},
      {"routed", &TVexonPort::OnRoutedChanged, [](auto& p) { p.vSetRouted(true); }, 1},
      {"route text", &TVexonPort::OnRouteTextChanged, [](auto& p) { p.vSetRouteText("r"); }, 1},
      {"value changed", &TVexonPort::OnValueChanged, [](auto& p) { p.vSetValue(5); }, 1},
      {"initial value", &TVexonPort::OnValueChanged, [](auto& p) { p.vSetInitialValue(5); }, 1},
      {"value set", &TVexonPort::OnValueSet, [](auto& p) { p.vSetValue(5); }, 2},
      {"confirmed", &TVexonPort::OnConfirmedSet, [](auto& p) { p.vSetConfirmed(true); }, 2},
      {"cleared", &TVexonPort::OnValueCleared, [](auto& p) { p.vClearValue(); }, 2},
      {"enabled", &TVexonPort::OnEnabledSet, [](auto& p) { p.vSetEnabled(false); }, 2},
      {"A/D active", &TVexonPort::OnAdActiveChanged, [](auto& p) { p.vSetAdActive(true); }, 1},
      {"max value", &TVexonPort::OnScalingChanged, [](auto& p) { p.vSetMaxValue(5); }, 1},
      {"min value", &TVexonPort::OnScalingChanged, [](auto& p) { p.vSetMinValue(1); }, 1},
      {"unit count", &TVexonPort::OnScalingChanged, [](auto& p) { p.vSetUnitCountValue(2); }, 1},
      {"high alarm", &TVexonPort::OnAlarmLimitsChanged, [](auto& p) { p.vSetHighAlarmValue(9); }, 1},
      {"low alarm", &TVexonPort::OnAlarmLimitsChanged, [](auto& p) { p.vSetLowAlarmValue(1); }, 1},
      {"alarm state", &TVexonPort::OnAlarmStateChanged, [](auto& p) { p.vSetAlarmState(3); }, 1},
      {"label", &TVexonPort::OnLabelChanged, [](auto& p) { p.vSetLabel("L"); }, 1},
      {"unit", &TVexonPort::OnUnitSet, [](auto& p) { p.vSetUnit("mA"); }, 2},
      {"auto mode", &TVexonPort::OnAutoModeChanged, [](auto& p) { p.vSetAutoMode(true); }, 1},
      {"value max", &TVexonPort::OnRangeChanged, [](auto& p) { p.vSetValueMax(100); }, 1},
      {"value min", &TVexonPort::OnRangeChanged, [](auto& p) { p.vSetValueMin(30); }, 1},
      {"read-only", &TVexonPort::OnReadOnlyChanged, [](auto& p) { p.vSetReadOnly(true); }, 1},
      {"reset", &TVexonPort::OnValueReset, [](auto& p) { p.vResetValue(7); }, 2},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.pszName);
    TVexonPort port;
    // A digital port replaces its value. On an adding counter the second vSetValue(5) would make
    // 10, and the value changed row would fire twice.
    port.u8Kind = TVexonPort::KIND_DIGITAL;
    int iFired = 0;
    TVexonPort* pSender = nullptr;
    // The dot binds tighter than the member pointer operator, so this assigns to the event of port
    // that testCase.pEvent selects.
    port.*testCase.pEvent = [&](TVexonPort* p) {
      ++iFired;
      pSender = p;
    };
    testCase.action(port);
    EXPECT_EQ(iFired, 1);
    EXPECT_EQ(pSender, &port);
    testCase.action(port);
    EXPECT_EQ(iFired, testCase.iFiresAgain);
  }
}

TEST(VexonPortEvents, UnboundEventsAndSameValuesAreQuiet) {
  TVexonPort port;
  port.vSetValue(3);  // no event bound: nothing to call
  int iFired = 0;
  // OnValueSet is left out of the count on purpose, because it fires on every vSetValue, including
  // the one below that changes nothing.
  const auto count = [&](TVexonPort*) { ++iFired; };
  port.OnValueChanged = count;
  port.OnValueReset = count;
  port.vSetValueSilent(8);
  port.vSetValue(8);  // same as before: set, not changed
  EXPECT_EQ(iFired, 0);
}

TEST(VexonPortEvents, ClearingRoutedClearsTheRouteText) {
  TVexonPort port;
  std::vector<String> seen;
  // The record shows that the text event comes before the routed event, in both directions. A
  // handler for OnRoutedChanged therefore already finds the new route text.
  port.OnRouteTextChanged = [&](TVexonPort* p) { seen.push_back("text:" + p->strGetRouteText()); };
  port.OnRoutedChanged = [&](TVexonPort* p) { seen.push_back(p->bGetRouted() ? "on" : "off"); };
  port.vSetRouted(true, "to slave 7");
  EXPECT_EQ(port.strGetRouteText(), "to slave 7");
  port.vSetRouted(false);
  EXPECT_EQ(port.strGetRouteText(), "");
  // A text passed along with false is dropped. Since neither the flag nor the text changes, this
  // call adds nothing to the record.
  port.vSetRouted(false, "ignored");
  EXPECT_EQ(port.strGetRouteText(), "");
  EXPECT_EQ(seen, (std::vector<String>{"text:to slave 7", "on", "text:", "off"}));
}

// ---------------------------------------------------------------- queries

TEST(VexonPortQueries, DescriptionSlaveIdAndAvailability) {
  TVexonPort port;
  port.strSlaveName = "Pump";
  port.vSetLabel("Level");
  EXPECT_EQ(port.strGetFullPortDescription(), "Pump->Level");
  port.strExtName = "Ext1";
  port.u8Kind = TVexonPort::KIND_ANALOG;
  port.vSetAdActive(true);
  EXPECT_EQ(port.strGetFullPortDescription(), "Pump->Ext1->Level [A/D]");

  port.strId = "1A2B3C4D5E6F";
  // The slave id is the first eight characters of the port id, and a shorter id comes back whole.
  EXPECT_EQ(port.strGetSlaveId(), "1A2B3C4D");
  port.strId = "ABC";
  EXPECT_EQ(port.strGetSlaveId(), "ABC");

  struct TCase {
    std::uint8_t u8Direction;
    bool bRouted;
    bool bAutomated;
    bool bAvailable;
  };
  // Automation blocks a port in either direction, while a route blocks only an output: a routed
  // input can still be used.
  for (const auto& testCase : std::vector<TCase>{
           {TVexonPort::DIRECTION_INPUT, false, false, true},
           {TVexonPort::DIRECTION_INPUT, true, false, true},
           {TVexonPort::DIRECTION_INPUT, false, true, false},
           {TVexonPort::DIRECTION_OUTPUT, false, false, true},
           {TVexonPort::DIRECTION_OUTPUT, true, false, false},
           {TVexonPort::DIRECTION_OUTPUT, false, true, false},
       }) {
    TVexonPort candidate;
    candidate.u8Direction = testCase.u8Direction;
    candidate.vSetRouted(testCase.bRouted);
    candidate.vSetAutomated(testCase.bAutomated);
    EXPECT_EQ(candidate.bIsAvailable(), testCase.bAvailable);
    EXPECT_EQ(candidate.bIsNotRouted(), !testCase.bRouted);
  }
}

// ------------------------------------------------------------------- tree

std::vector<String> AttributeNames(TXMLNode& node) {
  std::vector<String> names;
  for (std::uint32_t i = 0; i < node.u32GetAttributeCount(); ++i) {
    names.push_back(node.pGetAttribute(i)->strName);
  }
  return names;
}

// Writes the port into a tree text and reads that text back into a node.
class VexonPortTree : public ::testing::Test {
 protected:
  // The returned node comes from reloaded_, a member that outlives this call, and not from the
  // local tree. Use it before the next call, which loads reloaded_ again.
  TXMLNode* pWriteAndReload(const TVexonPort& port, bool bWithId) {
    TXMLFile written;
    TXMLNode* pNode = written.AddNode("AI1");
    if (bWithId) {
      port.vWriteXmlWithId(pNode);
    } else {
      port.vWriteXml(pNode);
    }
    // Going through text, instead of handing over the written node, brings number formatting and
    // parsing into the test.
    strText_ = written.strGetAsText();
    reloaded_.vSetAsText(strText_);
    return reloaded_.GetNode("AI1");
  }

  String strText_;
  TXMLFile reloaded_;
};

TEST_F(VexonPortTree, WritesItsAttributesInOrder) {
  TVexonPort port;
  TXMLNode node("X");
  port.vWriteXml(&node);
  // Kind, direction and raw calibration are not among the attributes, so whoever reads a port back
  // has to set them on the receiving port first.
  const std::vector<String> ownNames = {
      "LABEL",          "VALUE",           "UNIT",      "UNIT_COUNT_VALUE", "MAX_VALUE",
      "MIN_VALUE",      "HIGH_ALARM_VALUE", "LOW_ALARM_VALUE", "AD_ACTIVE", "AD_INVERTED",
      "ADDITIVE_COUNT", "AUTO_MODE",       "EXT_NAME",  "SLAVE_NAME",       "INITIAL_VALUE",
      "AUTOMATED"};
  EXPECT_EQ(AttributeNames(node), ownNames);
  // A new port adds its counts by default, but a node without this attribute reads as 0, as the
  // empty-node test shows.
  EXPECT_EQ(node.strGetAttributeValue("ADDITIVE_COUNT", ""), "1");
  EXPECT_EQ(node.strGetAttributeValue("AUTOMATED", ""), "0");

  TXMLNode withId("Y");
  port.vWriteXmlWithId(&withId);
  std::vector<String> idNames = ownNames;
  idNames.push_back("ID");
  idNames.push_back("ROUTED");
  EXPECT_EQ(AttributeNames(withId), idNames);
}

TEST_F(VexonPortTree, ReadsDefaultsFromAnEmptyNode) {
  TVexonPort port;
  // Label, kind and value are filled in first so that a missing attribute is seen to overwrite old
  // content and not merely to leave it alone.
  port.vSetLabel("old");
  port.u8Kind = TVexonPort::KIND_COUNTER;
  port.vSetValue(12);
  TXMLNode empty("EMPTY");
  port.vReadXmlWithId(&empty);
  EXPECT_EQ(port.strGetLabel(), "");
  // The default for a missing maximum is 100, which differs from the 0 of a newly made port.
  EXPECT_EQ(port.dGetMaxValue(), 100.0);
  EXPECT_EQ(port.dGetMinValue(), 0.0);
  EXPECT_EQ(port.dGetHighAlarmValue(), 0.0);
  EXPECT_EQ(port.dGetLowAlarmValue(), 0.0);
  EXPECT_EQ(port.u8AdditiveCount, 0);
  EXPECT_EQ(port.u32GetValue(), 0u);
  EXPECT_EQ(port.strId, "");
  EXPECT_FALSE(port.bGetRouted());
}

TEST_F(VexonPortTree, RoundTripKeepsEveryField) {
  TVexonPort port;
  vMakeAnalog(port);
  port.vSetLabel("Tank level");
  port.vSetUnit("m3");
  // The very large and very small numbers are ones that common formatting would write with an
  // exponent. 0.1 has no exact binary form, so the exact comparison below also needs enough digits
  // in the text.
  port.vSetMaxValue(1e20);
  port.vSetMinValue(-3.25);
  port.vSetHighAlarmValue(0.1);
  port.vSetLowAlarmValue(1e-7);
  port.vSetUnitCountValue(2.5e-3);
  port.vSetAdInverted(true);
  port.vSetAutoMode(true);
  port.vSetAutomated(true);
  port.u8AdditiveCount = 0;
  port.strExtName = "Ext2";
  port.strSlaveName = "North";
  port.strId = "0011223344AA";
  port.vSetRouted(true);
  port.vSetValue(2345);

  TXMLNode* pNode = pWriteAndReload(port, true);
  ASSERT_NE(pNode, nullptr);
  // An exponent in the text would lose the number without an error, because the reader takes a
  // form such as 1E5 as 0.
  for (const char* pszKey :
       {"MAX_VALUE", "MIN_VALUE", "HIGH_ALARM_VALUE", "LOW_ALARM_VALUE", "UNIT_COUNT_VALUE"}) {
    const String strValue = pNode->strGetAttributeValue(pszKey, "");
    EXPECT_EQ(strValue.find_first_of("eE"), String::npos) << pszKey << "=" << strValue;
  }

  TVexonPort copy;
  vMakeAnalog(copy);
  copy.vReadXmlWithId(pNode);
  EXPECT_EQ(copy.strGetLabel(), "Tank level");
  EXPECT_EQ(copy.strGetUnit(), "m3");
  EXPECT_EQ(copy.dGetMaxValue(), 1e20);
  EXPECT_EQ(copy.dGetMinValue(), -3.25);
  EXPECT_EQ(copy.dGetHighAlarmValue(), 0.1);
  EXPECT_EQ(copy.dGetLowAlarmValue(), 1e-7);
  EXPECT_EQ(copy.dGetUnitCountValue(), 2.5e-3);
  EXPECT_TRUE(copy.bGetAdInverted());
  EXPECT_TRUE(copy.bGetAutoMode());
  EXPECT_TRUE(copy.bGetAutomated());
  EXPECT_EQ(copy.u8AdditiveCount, 0);
  EXPECT_EQ(copy.strExtName, "Ext2");
  EXPECT_EQ(copy.strSlaveName, "North");
  EXPECT_EQ(copy.strId, "0011223344AA");
  EXPECT_TRUE(copy.bGetRouted());
  EXPECT_EQ(copy.u32GetValue(), 2345u);
}

TEST_F(VexonPortTree, CounterIsSetFromTheTreeNeverAddedTo) {
  TVexonPort host;
  host.u8Kind = TVexonPort::KIND_COUNTER;
  host.vSetInitialValue(1000);
  // The count is 4294967040. With the offset 1000 the sum passes 2^32, so in unsigned 32-bit
  // arithmetic it comes to 744.
  host.vSetValue(0xFFFFFF00u);  // beyond a signed 32-bit text

  // A remote copy that takes the host's state again and again (broadcasts,
  // reloads) shows the host's value every time.
  TVexonPort remote;
  remote.u8Kind = TVexonPort::KIND_COUNTER;
  // One round would not show the fault this guards against: adding to an empty counter gives the
  // right value the first time and goes wrong from the second read on.
  for (int i = 0; i < 3; ++i) {
    TXMLNode* pNode = pWriteAndReload(host, true);
    ASSERT_NE(pNode, nullptr);
    remote.vReadXmlWithId(pNode);
    EXPECT_EQ(remote.u32GetValue(), host.u32GetValue());
    EXPECT_EQ(remote.u32GetInitialValue(), 1000u);
  }
  // The stored count still adds up as the device reports new counts.
  remote.u8AdditiveCount = 1;
  // Only the count grows by 5. The offset of 1000 read from the tree stays as it is, so the shown
  // value also rises by exactly 5.
  remote.vSetValue(5);
  EXPECT_EQ(remote.u32GetValue(), host.u32GetValue() + 5);
}

TEST_F(VexonPortTree, AnalogInAdModeKeepsItsStateAcrossWriteAndRead) {
  TVexonPort port;
  vMakeAnalog(port);
  port.vSetLowAlarmValue(25);
  port.vSetHighAlarmValue(75);
  port.vSetValue(3000);
  port.vSetAdActive(true);
  ASSERT_EQ(port.u32GetValue(), 1u);

  TVexonPort copy;
  vMakeAnalog(copy);
  copy.vSetLowAlarmValue(25);
  copy.vSetHighAlarmValue(75);
  // Left to itself the copy would show 0 in A/D mode, so the 1 expected after the read can only
  // come from the tree.
  copy.vSetValue(2000);  // inside the band: the state stays 0
  int iChanged = 0;
  copy.OnValueChanged = [&](TVexonPort*) { ++iChanged; };
  copy.vReadXml(pWriteAndReload(port, false));
  EXPECT_TRUE(copy.bGetAdActive());
  EXPECT_EQ(copy.u32GetValue(), 1u);
  EXPECT_EQ(iChanged, 1);
}

TEST_F(VexonPortTree, ReadValuesFireTheirEvents) {
  TVexonPort source;
  source.u8Kind = TVexonPort::KIND_DIGITAL;
  source.vSetValue(1);
  source.vSetLabel("DI1");
  TVexonPort port;
  port.u8Kind = TVexonPort::KIND_DIGITAL;
  int iChanged = 0;
  int iSet = 0;
  int iLabel = 0;
  port.OnValueChanged = [&](TVexonPort*) { ++iChanged; };
  port.OnValueSet = [&](TVexonPort*) { ++iSet; };
  port.OnLabelChanged = [&](TVexonPort*) { ++iLabel; };
  TXMLNode* pNode = pWriteAndReload(source, false);
  // The same node is read twice: the second read sets the same value again, which fires OnValueSet
  // but neither of the two change events.
  port.vReadXml(pNode);
  port.vReadXml(pNode);
  EXPECT_EQ(iChanged, 1);
  EXPECT_EQ(iSet, 2);
  EXPECT_EQ(iLabel, 1);
}

TEST_F(VexonPortTree, BadNumbersRaiseConversionErrors) {
  struct TCase {
    const char* pszKey;
    const char* pszValue;
    bool bThrows;
  };
  // Integer fields reject an empty text, while the floating-point alarm limit accepts it.
  // Attributes absent from the node take their defaults, so each case tests just its own key.
  for (const auto& testCase : std::vector<TCase>{
           {"VALUE", "12x", true},
           {"INITIAL_VALUE", "", true},
           {"MAX_VALUE", "abc", true},
           {"AD_ACTIVE", "yes", true},
           {"HIGH_ALARM_VALUE", "", false},
           {"MAX_VALUE", "1E5", false},  // exponent form reads as 0
           {"VALUE", "-1", false},
           {"VALUE", "4294967295", false},
       }) {
    SCOPED_TRACE(String(testCase.pszKey) + "=" + testCase.pszValue);
    TXMLNode node("P");
    node.AddAttribute(testCase.pszKey, testCase.pszValue);
    TVexonPort port;
    if (testCase.bThrows) {
      EXPECT_THROW(port.vReadXml(&node), EConvertError);
    } else {
      EXPECT_NO_THROW(port.vReadXml(&node));
    }
  }
  // Not throwing says nothing about the number that was read, so two of the accepted texts are
  // checked here by value. 4294967295 is the largest 32-bit count and must not be cut to a signed
  // range.
  TXMLNode node("P");
  node.AddAttribute("MAX_VALUE", "1E5");
  node.AddAttribute("VALUE", "4294967295");
  TVexonPort port;
  port.vReadXml(&node);
  EXPECT_EQ(port.dGetMaxValue(), 0.0);
  EXPECT_EQ(port.u32GetValue(), 4294967295u);
}

// ------------------------------------------------------------------- list

TEST(VexonPortList, FindsByIdAndOwnsItsPorts) {
  TVexonPortList list("PortList");
  EXPECT_EQ(list.strGetName(), "PortList");
  int iChanges = 0;
  list.OnChange = [&] { ++iChanges; };
  for (const char* pszId : {"DO1", "DI1", "AI1"}) {
    // The list takes over the raw pointer and frees the port, so the test never deletes it.
    auto* pPort = new TVexonPort;
    pPort->strId = pszId;
    list.vAddPort(pPort, pszId);
  }
  EXPECT_EQ(list.u32GetCount(), 3u);
  EXPECT_EQ(list.pGetPort(1)->strId, "DI1");
  EXPECT_EQ(list.pGetPort(3), nullptr);
  EXPECT_EQ(list.pFindPortById("AI1")->strId, "AI1");
  // Ids are compared with case, so ai1 does not find AI1.
  EXPECT_EQ(list.pFindPortById("ai1"), nullptr);
  EXPECT_TRUE(list.bContainsId("DO1"));
  EXPECT_FALSE(list.bContainsId("CO1"));

  list.vDelete(0);  // the port is freed with its item (ASan checks)
  list.vDelete(9);
  EXPECT_FALSE(list.bContainsId("DO1"));
  EXPECT_EQ(list.u32GetCount(), 2u);
  list.vClear();
  EXPECT_EQ(list.u32GetCount(), 0u);
  // Three adds, the one delete that removed a port and the clear make five. Index 9 is past the
  // end and removes nothing, and the clear reports once for both remaining ports.
  EXPECT_EQ(iChanges, 5);
}

TEST(VexonPortList, AddsAndInsertsUnderTheIdUsed) {
  TVexonPortList list("PortList");
  int iChanges = 0;
  list.OnChange = [&] { ++iChanges; };
  EXPECT_EQ(list.vAddPort(new TVexonPort, "DI1"), "DI1");
  EXPECT_EQ(list.vAddPort(new TVexonPort, "DI1"), "DI1") << "a given id is kept, also a repeated one";
  // An empty id asks the list to draw one, four hex digits long. The caller learns it only from
  // the return value.
  const String strDrawn = list.vAddPort(new TVexonPort, "");
  EXPECT_EQ(strDrawn.size(), 4u);
  EXPECT_TRUE(NorvaBase::bIsHexString(strDrawn));
  EXPECT_NE(list.pFindPortById(strDrawn), nullptr);

  auto* pFirst = new TVexonPort;
  EXPECT_EQ(list.vInsertPort(0, pFirst, "AI1"), "AI1");
  auto* pLast = new TVexonPort;
  // An index past the end appends. The order is then AI1, DI1, DI1, the drawn id, AI2, so the
  // drawn id has moved from index 2 to 3.
  EXPECT_EQ(list.vInsertPort(99, pLast, "AI2"), "AI2");
  ASSERT_EQ(list.u32GetCount(), 5u);
  EXPECT_EQ(list.pGetPort(0), pFirst);
  EXPECT_EQ(list.pGetPort(4), pLast);
  EXPECT_EQ(list.strGetItemId(0), "AI1");
  EXPECT_EQ(list.strGetItemId(3), strDrawn);
  EXPECT_EQ(list.strGetItemId(5), "");
  EXPECT_EQ(iChanges, 5);
}

TEST(VexonPortList, AssignedListRefersWithoutOwning) {
  // Held by pointer so that the test can end the owner's life while the other list still exists.
  auto owner = std::make_unique<TVexonPortList>("PortList");
  for (const char* pszId : {"CO1", "CI1"}) owner->vAddPort(new TVexonPort, pszId);
  TVexonPortList all("All");
  all.vAssignFrom(*owner);
  // Assigning appends to what is there, so two items become four. The loop has to stop at the
  // count it started with, or it would chase the items it adds.
  all.vAssignFrom(all);  // a list assigned from itself doubles its items once
  ASSERT_EQ(all.u32GetCount(), 4u);
  EXPECT_EQ(all.pFindPortById("CI1"), owner->pFindPortById("CI1"));
  all.vDelete(0);  // must not free a port the owner still holds
  // The references go before the owner does, so this list is not left pointing at freed ports.
  all.vClear();
  EXPECT_NE(owner->pFindPortById("CO1"), nullptr);
  owner.reset();  // the owner frees its ports once (ASan checks)
}

}  // namespace
