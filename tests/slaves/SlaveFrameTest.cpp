/*
 * Drives one slave module through its public calls and checks its twenty ports, its panels and the
 * hex texts it exchanges. The device type decides which ports take part. Analog and counter values
 * reach the output text through vLatchOutputs, while vDecodePortData puts an answer record into
 * the inputs. The ports work without panels, which come into being with vSetPresent(1), so tests
 * that look at panels call that first. Setting a type clears the values, so each test sets the
 * type before the values it wants to see.
 */
#include "slaves/Tslaveframe.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/Txmlnode.h"
#include "platform/StringList.h"
#include "slaves/Frame_counterinputport.h"
#include "slaves/Frame_digitalinputport.h"
#include "slaves/Frame_digitaloutputport.h"
#include "tests/components/PinnedFont.h"

namespace {

class SlaveFrameTest : public ::testing::Test {
 protected:
  // The module is already built when the font is pinned, because members are made before the
  // constructor's body runs; its panels come later, with vSetPresent.
  SlaveFrameTest() { vPinTestFont(); }

  TVexonPort* pPort(const char* pszIdentifier) { return frame.pGetPort(pszIdentifier); }
  String strIdentifier(const TVexonPort* pWanted) const {
    for (const char* pszIdentifier : TSlaveFrame::PORT_IDENTIFIERS) {
      if (frame.pGetPort(pszIdentifier) == pWanted) return pszIdentifier;
    }
    return "?";
  }
  // The identifiers of the ports a collector appended, in order.
  static std::vector<String> Identifiers(TSlaveFrame& frame, const TVexonPortList& list) {
    std::vector<String> names;
    // The outer loop follows the list, so the names come out in the order the collector appended
    // them. A port appended twice is named twice, and one that is not the frame's is left out.
    for (std::uint32_t i = 0; i < list.u32GetCount(); ++i) {
      for (const char* pszIdentifier : TSlaveFrame::PORT_IDENTIFIERS) {
        if (frame.pGetPort(pszIdentifier) == list.pGetPort(i)) names.push_back(pszIdentifier);
      }
    }
    return names;
  }

  TSlaveFrame frame{nullptr};
};

TEST_F(SlaveFrameTest, PortListHoldsTwentyPortsInStoredOrderWithModuleLabels) {
  TVexonPortList* pList = frame.pGetPortList();
  ASSERT_EQ(pList->u32GetCount(), TSlaveFrame::PORT_COUNT);
  for (std::uint32_t i = 0; i < TSlaveFrame::PORT_COUNT; ++i) {
    EXPECT_EQ(pList->pGetListItem(i)->strGetKey(), TSlaveFrame::PORT_IDENTIFIERS[i]);
  }
  EXPECT_EQ(pPort("DO3")->strGetLabel(), "Digital Output 3");
  EXPECT_EQ(pPort("DI6")->strGetLabel(), "Digital Input 6");
  EXPECT_EQ(pPort("AO2")->strGetLabel(), "Analog Output 2");
  EXPECT_EQ(pPort("AI1")->strGetLabel(), "Analog Input 1");
  EXPECT_EQ(pPort("CO1")->strGetLabel(), "Counter Output 1");
  EXPECT_EQ(pPort("CI2")->strGetLabel(), "Counter Input 2");
  EXPECT_EQ(pPort("CO1")->u32GetValueMax(), 6u);
  EXPECT_EQ(pPort("CO2")->u32GetValueMax(), 2054u);
  EXPECT_EQ(pPort("CO2")->u8FrequencyTable, 1);
  EXPECT_EQ(pPort("CO1")->u8AdditiveCount, 0);
  EXPECT_EQ(pPort("CI1")->u8AdditiveCount, 1);
  EXPECT_EQ(pPort("AO1")->u32GetPortValue(), 660u);
  EXPECT_EQ(pPort("AI1")->strGetUnit(), "%");
  EXPECT_EQ(pPort("CI2")->strGetUnit(), "Tick");
  // Panels come with presence, each on the port the module already holds.
  EXPECT_EQ(frame.OutBox, nullptr);
  EXPECT_EQ(frame.DigitalOutputPortFrames[3], nullptr);
  EXPECT_FALSE(frame.Visible());
  frame.vSetPresent(1);
  // Component names count from 1 and the arrays from 0, so DigitalOutputPortFrame4 is element 3
  // and stands for DO4.
  EXPECT_EQ(frame.FindComponent("DigitalOutputPortFrame4"), frame.DigitalOutputPortFrames[3]);
  EXPECT_EQ(frame.DigitalOutputPortFrames[3]->pGetPort(), pPort("DO4"));
  EXPECT_EQ(frame.CounterInputPortFrames[1]->pGetPort(), pPort("CI2"));
  EXPECT_TRUE(frame.Visible());
}

TEST_F(SlaveFrameTest, PanelsMadeLateShowWhatTheirPortsHold) {
  frame.vSetDeviceType(5);
  frame.vSetLayout(3);
  pPort("DI2")->vSetValue(1);
  pPort("CI1")->vSetValue(42);
  pPort("DI1")->vSetRouted(true, "to Pump");
  pPort("DI1")->vSetLabel("Door");
  // All settings so far went to ports without panels. Making the panels has to pick up type,
  // layout, values, routing and labels, as those changes are already past.
  frame.vSetPresent(1);
  EXPECT_TRUE(frame.DigitalInputPortFrames[1]->Led->bGetLedState());
  EXPECT_EQ(frame.DigitalInputPortFrames[0]->Led->strGetLedText(), "R");
  EXPECT_EQ(frame.DigitalInputPortFrames[0]->Label->Caption(), "Door");
  EXPECT_EQ(frame.CounterInputPortFrames[0]->ValueLabel->Caption(), "42");
  EXPECT_TRUE(frame.DigitalInputPortFrames[1]->Visible());
  // Type 5 has two digital inputs, so the third panel is hidden and the counter panel takes its
  // row. The box is 114 high here, against 211 for type 4, whose counters stand below four digital
  // rows.
  EXPECT_FALSE(frame.DigitalInputPortFrames[2]->Visible());
  EXPECT_EQ(frame.CounterInputPortFrames[0]->Top(), frame.DigitalInputPortFrames[2]->Top());
  EXPECT_EQ(frame.InBox->Height(), 114);
  EXPECT_EQ(frame.InBox->Left(), 0);
  EXPECT_FALSE(frame.OutBox->Visible());
  // Once made, the panels follow their ports.
  pPort("DI2")->vSetValue(0);
  EXPECT_FALSE(frame.DigitalInputPortFrames[1]->Led->bGetLedState());
}

TEST_F(SlaveFrameTest, DeviceTypeEnablesItsPortsAndShowsTheirPanels) {
  // With the panels made first, each type change has to move and show panels that already exist.
  frame.vSetPresent(1);
  struct TCase {
    std::uint8_t u8Type;
    std::vector<String> enabled;
  };
  const std::vector<TCase> cases = {
      {1, {"DO1", "DI1", "DO2", "DI2", "DO3", "DI3", "DO4", "DI4", "AO1", "AI1", "AO2", "AI2"}},
      {2, {"DO1", "DI1", "DO2", "DI2", "DO3", "DI3", "DO4", "DI4", "AO1", "AI1", "AO2", "AI2"}},
      {3, {"DO1", "DI1", "DO2", "DI2", "DO3", "DI3", "DO4", "DI4", "DO5", "DI5", "DO6", "DI6"}},
      {4, {"DO1", "DI1", "DO2", "DI2", "DO3", "DI3", "DO4", "DI4", "CO1", "CI1", "CO2", "CI2"}},
      {5, {"DO1", "DI1", "DO2", "DI2", "CI1"}},
  };
  for (const TCase& testCase : cases) {
    frame.vSetDeviceType(testCase.u8Type);
    std::vector<String> enabled;
    for (const char* pszIdentifier : TSlaveFrame::PORT_IDENTIFIERS) {
      if (pPort(pszIdentifier)->bGetEnabled()) enabled.push_back(pszIdentifier);
    }
    EXPECT_EQ(enabled, testCase.enabled) << "type " << int(testCase.u8Type);
    EXPECT_EQ(frame.DigitalInputPortFrames[4]->Visible(), testCase.u8Type == 3);
  }
  // Type 5 puts its counter input level with the third digital input row.
  EXPECT_EQ(frame.CounterInputPortFrames[0]->Top(), frame.DigitalInputPortFrames[2]->Top());
  EXPECT_EQ(frame.OutBox->Height(), 114);
  EXPECT_EQ(frame.InBox->Height(), 114);
  frame.vSetDeviceType(4);
  EXPECT_EQ(frame.CounterInputPortFrames[0]->Top(), 107);
  EXPECT_EQ(frame.InBox->Height(), 211);
}

TEST_F(SlaveFrameTest, SettingATypeClearsValuesAndTypeZeroKeepsEnabledFlags) {
  int iTypeEvents = 0;
  frame.OnDeviceTypeChanged = [&] { ++iTypeEvents; };
  frame.vSetDeviceType(1);
  pPort("DI1")->vSetValue(1);
  pPort("AI2")->vSetValue(2000);
  // The same type again still clears the values and raises the event, which makes three events in
  // all with the change to 0.
  frame.vSetDeviceType(1);
  EXPECT_EQ(pPort("DI1")->u32GetPortValue(), 0u);
  EXPECT_EQ(pPort("AI2")->u32GetPortValue(), 0u);
  pPort("DI2")->vSetValue(1);
  frame.vSetDeviceType(0);
  EXPECT_EQ(pPort("DI2")->u32GetPortValue(), 0u);
  // Type 0 has no ports of its own, yet AO1 stays enabled and CO1 disabled as type 1 left them;
  // code that lists a module's ports has to go by the type.
  EXPECT_TRUE(pPort("AO1")->bGetEnabled());
  EXPECT_FALSE(pPort("CO1")->bGetEnabled());
  EXPECT_EQ(iTypeEvents, 3);
}

TEST_F(SlaveFrameTest, WriteDataOfEachDeviceType) {
  frame.vSetDeviceType(1);
  pPort("DO2")->vSetValue(1);
  pPort("DO4")->vSetValue(1);
  pPort("AO1")->vSetValue(660);
  pPort("AO2")->vSetValue(3300);
  frame.vLatchOutputs();
  // DO2 and DO4 are bits 2 and 8, which gives A; 660 is 294 and 3300 is CE4 in hex, three digits
  // each.
  EXPECT_EQ(frame.strGetOutputBits(), "A294CE4");
  // Analog parts are the latched texts; the digital mask is read at once.
  pPort("AO1")->vSetValue(1000);
  pPort("DO1")->vSetValue(1);
  // Setting DO1 adds 1 and turns A into B. AO1 still shows 294 and not 3E8, its new value 1000, as
  // no latch has followed.
  EXPECT_EQ(frame.strGetOutputBits(), "B294CE4");

  frame.vSetDeviceType(3);
  pPort("DO1")->vSetValue(1);
  pPort("DO6")->vSetValue(1);
  // Type 3 uses two digits: DO1 counts 16 and DO6 counts 2. With digital outputs alone there is
  // nothing to latch.
  EXPECT_EQ(frame.strGetOutputBits(), "12");

  frame.vSetDeviceType(4);
  pPort("DO1")->vSetValue(1);
  pPort("CO1")->vSetAutoMode(true);
  pPort("CO1")->vSetValue(50);
  frame.vLatchOutputs();
  // The first digit is the digital mask, the second holds the auto mode of the counters, with 1
  // for CO1. Then come eight hex digits for each counter: 50 is 00000032.
  EXPECT_EQ(frame.strGetOutputBits(), "110000003200000000");

  frame.vSetDeviceType(5);
  pPort("DO2")->vSetValue(1);
  // In frequency mode the panel would put 7, a value no row carries, on the
  // table's last row.
  pPort("CO1")->vSetAutoMode(false);
  pPort("CO1")->vSetValue(7);
  frame.vLatchOutputs();
  // One mask digit and eight counter digits. The latched text carries 0 for the 7 that has no row,
  // while the safe mode text carries the port's value unchanged.
  EXPECT_EQ(frame.strGetOutputBits(), "200000000");
  EXPECT_EQ(frame.strGetSafeModeText(), "200000007");

  frame.vSetDeviceType(0);
  EXPECT_EQ(frame.strGetOutputBits(), "");
  EXPECT_EQ(frame.strGetDigitalOutputText(), "0");
}

TEST_F(SlaveFrameTest, AnswerRecordsGoIntoTheInputs) {
  frame.vSetDeviceType(1);
  // The reverse of the output text: 9 is 1 + 8, so DI1 and DI4 are on, and then come three hex
  // digits for each analog input.
  frame.vDecodePortData("9294CE4");
  EXPECT_EQ(pPort("DI1")->u32GetPortValue(), 1u);
  EXPECT_EQ(pPort("DI2")->u32GetPortValue(), 0u);
  EXPECT_EQ(pPort("DI3")->u32GetPortValue(), 0u);
  EXPECT_EQ(pPort("DI4")->u32GetPortValue(), 1u);
  EXPECT_EQ(pPort("AI1")->u32GetPortValue(), 660u);
  EXPECT_EQ(pPort("AI2")->u32GetPortValue(), 3300u);

  frame.vSetDeviceType(3);
  frame.vDecodePortData("32");  // DI1, DI2 (16, 32) and DI6 (2)
  EXPECT_EQ(pPort("DI1")->u32GetPortValue(), 1u);
  EXPECT_EQ(pPort("DI2")->u32GetPortValue(), 1u);
  EXPECT_EQ(pPort("DI5")->u32GetPortValue(), 0u);
  EXPECT_EQ(pPort("DI6")->u32GetPortValue(), 1u);

  frame.vSetDeviceType(4);
  // A missing part leaves its counter at 0 instead of failing. The 0000000A after the first two
  // digits is 10 for CI1.
  frame.vDecodePortData("1F0000000A");  // no CI2 part
  EXPECT_EQ(pPort("CI1")->u32GetPortValue(), 10u);
  EXPECT_EQ(pPort("CI2")->u32GetPortValue(), 0u);
  frame.vDecodePortData("000000000500000007");
  EXPECT_EQ(pPort("CI1")->u32GetPortValue(), 15u);  // counters add
  EXPECT_EQ(pPort("CI2")->u32GetPortValue(), 7u);

  frame.vSetDeviceType(5);
  frame.vDecodePortData("300000004");
  EXPECT_EQ(pPort("DI2")->u32GetPortValue(), 1u);
  EXPECT_EQ(pPort("CI1")->u32GetPortValue(), 4u);

  frame.vSetDeviceType(1);
  try {
    frame.vDecodePortData("9G94CE4");
    FAIL() << "no exception";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message.find("Invalid HexString"), String::npos);
  }
}

TEST_F(SlaveFrameTest, SafeModeTextDecodesBackIntoTheOutputs) {
  const std::vector<std::pair<std::uint8_t, String>> cases = {
      {1, "5294CE4"}, {3, "C1"}, {4, "2200000010000007FF"}};
  for (const auto& [u8Type, strText] : cases) {
    frame.vSetDeviceType(u8Type);
    // The second digit of type 4's text tells the counters' modes, so CO2 needs auto mode for its
    // 2 to come back.
    if (u8Type == 4) pPort("CO2")->vSetAutoMode(true);
    frame.vDecodeOutputData(strText);
    EXPECT_EQ(frame.strGetSafeModeText(), strText) << "type " << int(u8Type);
  }
  frame.vSetDeviceType(5);
  // Type 5 has no CO2, and decoding has to clear what is left on it rather than keep the 9.
  pPort("CO2")->vSetValue(9);
  frame.vDecodeOutputData("200000003");
  EXPECT_EQ(pPort("DO2")->u32GetPortValue(), 1u);
  EXPECT_EQ(pPort("CO1")->u32GetPortValue(), 3u);
  EXPECT_EQ(pPort("CO2")->u32GetPortValue(), 0u);
}

TEST_F(SlaveFrameTest, RestorePutsBackTheLastSentOutputsConfirmed) {
  frame.vSetDeviceType(1);
  pPort("DO1")->vSetValue(1);
  pPort("AO1")->vSetValue(1000);
  frame.vLatchOutputs();
  pPort("AO1")->vSetValue(2000);
  frame.vLatchOutputs();  // the write of 2000 is refused
  pPort("DO1")->vSetValue(0);
  pPort("DO1")->vSetConfirmed(false);
  // Restoring goes back behind the newest latch: AO1 returns to the 1000 of the first one and not
  // to 2000. DO1, which was 1 at both latches, loses its later change and counts as confirmed
  // again.
  frame.vRestoreOutputs();
  EXPECT_EQ(pPort("DO1")->u32GetPortValue(), 1u);
  EXPECT_TRUE(pPort("DO1")->bGetConfirmed());
  EXPECT_EQ(pPort("AO1")->u32GetPortValue(), 1000u);
  // No new latch was made, so restoring has to put the latched text back as well: 3E8 is 1000.
  EXPECT_EQ(frame.strGetOutputBits().substr(1, 3), "3E8");
}

TEST_F(SlaveFrameTest, CollectorsGoByDeviceTypeNotByEnabledFlags) {
  struct TCase {
    std::uint8_t u8Type;
    std::vector<String> outputs;
    std::vector<String> inputs;
  };
  // The case of type 0 follows type 5, whose enabled flags are still set then, so the empty lists
  // show that the flags are not asked.
  const std::vector<TCase> cases = {
      {1, {"DO1", "DO2", "DO3", "DO4", "AO1", "AO2"}, {"DI1", "DI2", "DI3", "DI4", "AI1", "AI2"}},
      {3, {"DO1", "DO2", "DO3", "DO4", "DO5", "DO6"}, {"DI1", "DI2", "DI3", "DI4", "DI5", "DI6"}},
      {4, {"DO1", "DO2", "DO3", "DO4", "CO1", "CO2"}, {"DI1", "DI2", "DI3", "DI4", "CI1", "CI2"}},
      {5, {"DO1", "DO2", "CO1"}, {"DI1", "DI2", "CI1"}},
      {0, {}, {}},
  };
  for (const TCase& testCase : cases) {
    frame.vSetDeviceType(testCase.u8Type);
    TVexonPortList outputs("Outputs");
    TVexonPortList inputs("Inputs");
    // The ports belong to the frame. A list that owned them would delete them when it goes out of
    // scope at the end of the round.
    outputs.vSetOwnsObjects(false);
    inputs.vSetOwnsObjects(false);
    frame.vCollectOutputPorts(&outputs);
    frame.vCollectInputPorts(&inputs);
    EXPECT_EQ(Identifiers(frame, outputs), testCase.outputs) << "type " << int(testCase.u8Type);
    EXPECT_EQ(Identifiers(frame, inputs), testCase.inputs) << "type " << int(testCase.u8Type);
  }
  frame.vSetDeviceType(1);
  pPort("DI2")->vSetRouted(true, "route");
  pPort("AI1")->vSetRouted(true, "route");
  pPort("DO1")->vSetRouted(true, "route");
  pPort("AO2")->vSetAutomated(true);
  TVexonPortList routed("Routed");
  routed.vSetOwnsObjects(false);
  frame.vCollectRoutedInputPorts(&routed);
  EXPECT_EQ(Identifiers(frame, routed), (std::vector<String>{"DI2", "AI1"}));
  EXPECT_EQ(frame.u32GetRoutedInputCount(), 2u);
  TVexonPortList available("Available");
  available.vSetOwnsObjects(false);
  frame.vCollectAvailableOutputPorts(&available);
  // DO1 is left out because it is routed and AO2 because it is automated.
  EXPECT_EQ(Identifiers(frame, available), (std::vector<String>{"DO2", "DO3", "DO4", "AO1"}));
}

TEST_F(SlaveFrameTest, AlarmStatesComeFromTheRawValue) {
  frame.vSetDeviceType(1);
  TVexonPort* pInput = pPort("AI1");
  pInput->vSetMinValue(660);
  pInput->vSetMaxValue(3300);
  pInput->vSetLowAlarmValue(1000);
  pInput->vSetHighAlarmValue(3000);
  // The limits themselves belong to the inner range. Below 660 gives 2, 660 to 999 gives 4, 1000
  // to 3000 gives 0, 3001 to 3300 gives 3, and above 3300 gives 1.
  const std::vector<std::pair<std::uint32_t, std::uint8_t>> cases = {
      {659, 2}, {660, 4}, {900, 4}, {1000, 0}, {3000, 0}, {3001, 3}, {3300, 3}, {3301, 1}};
  for (const auto& [u32Raw, u8State] : cases) {
    pInput->vSetValue(u32Raw);
    frame.vUpdateAnalogAlarmStates();
    EXPECT_EQ(pInput->u8GetAlarmState(), u8State) << u32Raw;
  }
  // An active A/D switches the low and high alarms off, so 900 and 3001 give 0, but leaving the
  // range at either end is still reported.
  pInput->vSetAdActive(true);
  for (const auto& [u32Raw, u8State] : std::vector<std::pair<std::uint32_t, std::uint8_t>>{
           {900, 0}, {3001, 0}, {659, 2}, {3301, 1}}) {
    pInput->vSetValue(u32Raw);
    frame.vUpdateAnalogAlarmStates();
    EXPECT_EQ(pInput->u8GetAlarmState(), u8State) << "A/D " << u32Raw;
  }
  // Other types leave the states alone.
  frame.vSetDeviceType(3);
  pInput->vSetValue(100);
  frame.vUpdateAnalogAlarmStates();
  // A raw 100 would give 2 on type 1; the 1 is what the last case above left behind.
  EXPECT_EQ(pInput->u8GetAlarmState(), 1);
}

TEST_F(SlaveFrameTest, GeneratedIdsAreUniqueAndReleasedBeforeTheNextSet) {
  TStringList shared;
  shared.Add("ABCD1234");
  frame.vSetIdList(&shared);
  frame.vGenerateIds("ABCD1234");
  ASSERT_EQ(shared.Count(), 21);
  TStringList first;
  frame.vGetPortIds(&first, 1);
  for (int i = 0; i < first.Count(); ++i) {
    // Eight characters of slave ID and four of the port's own; the IDs are appended in port order
    // after the entry that was already there.
    EXPECT_EQ(first[i].size(), 12u);
    EXPECT_EQ(first[i].substr(0, 8), "ABCD1234");
    EXPECT_EQ(shared.IndexOf(first[i]), shared.Count() - 20 + i);
    EXPECT_TRUE(frame.bHasPortId(first[i]));
  }
  frame.vGenerateIds("ABCD1234");
  // The first twenty must have been taken out first, or the list would hold 41.
  EXPECT_EQ(shared.Count(), 21);
  frame.vReleaseIds();
  ASSERT_EQ(shared.Count(), 1);
  EXPECT_EQ(shared[0], "ABCD1234");
  // Ports without an ID are not found by the empty text.
  TSlaveFrame fresh(nullptr);
  EXPECT_EQ(fresh.pFindPort(""), nullptr);
  EXPECT_EQ(fresh.u32GetPortValueById("nothing"), 0u);
  EXPECT_FALSE(fresh.bSetPortRouted("nothing", true, "x"));
}

TEST_F(SlaveFrameTest, ModuleNodeWritesInOrderAndReadsBack) {
  TStringList shared;
  frame.vSetIdList(&shared);
  frame.vSetDeviceType(1);
  frame.vGenerateIds("PROG0001");
  frame.vSetSafeModeSettings("1294294");
  pPort("DO3")->vSetValue(1);
  pPort("AI1")->vSetLabel("Tank level");
  TXMLNode node("EXTENSION_0");
  frame.vWriteSettings(&node, 1);
  ASSERT_EQ(node.u32GetAttributeCount(), 3u);
  EXPECT_EQ(node.pGetAttribute(0)->strName, "DEVICE_TYPE");
  EXPECT_EQ(node.pGetAttribute(1)->strName, "SAFE_MODE_SETTINGS");
  EXPECT_EQ(node.pGetAttribute(2)->strName, "PORT_ID_LIST");
  ASSERT_EQ(node.u32GetNodeCount(), TSlaveFrame::PORT_COUNT);
  for (std::uint32_t i = 0; i < TSlaveFrame::PORT_COUNT; ++i) {
    EXPECT_EQ(node.pGetNode(i)->strName, TSlaveFrame::PORT_IDENTIFIERS[i]);
  }

  // The copy registers the same IDs, so it gets a list of its own in which none of them is taken
  // yet.
  TStringList otherShared;
  TSlaveFrame copy(nullptr);
  copy.vSetIdList(&otherShared);
  copy.vReadSettings(&node, 1);
  EXPECT_EQ(copy.u8GetDeviceType(), 1);
  EXPECT_EQ(copy.strGetSafeModeSettings(), "1294294");
  EXPECT_EQ(copy.pGetPort("DO3")->u32GetPortValue(), 1u);
  EXPECT_EQ(copy.pGetPort("AI1")->strGetLabel(), "Tank level");
  EXPECT_EQ(copy.pGetPort("CI2")->strId, pPort("CI2")->strId);
  EXPECT_EQ(otherShared.Count(), 20);

  TXMLNode network("EXTENSION_1");
  frame.vWriteNetworkSettings(&network);
  // The network form has no PORT_ID_LIST; each port's node carries its own ID.
  EXPECT_EQ(network.u32GetAttributeCount(), 2u);
  EXPECT_EQ(network.pGetNode(0)->strGetAttributeValue("ID", ""), pPort("DO1")->strId);
}

TEST_F(SlaveFrameTest, BadModuleNodesFailBeforeTheModuleChanges) {
  frame.vSetDeviceType(3);
  pPort("DI5")->vSetValue(1);
  // The empty text stands for a node without DEVICE_TYPE. The values are checked before the type
  // is set, since setting it would clear DI5.
  for (const char* pszType : {"", "x", "9", "-1"}) {
    TXMLNode node("EXTENSION_0");
    if (*pszType != '\0') node.AddAttribute("DEVICE_TYPE", pszType);
    EXPECT_THROW(frame.vReadSettings(&node, 0), EConvertError) << pszType;
    EXPECT_EQ(frame.u8GetDeviceType(), 3);
    EXPECT_EQ(pPort("DI5")->u32GetPortValue(), 1u);
  }
  frame.vReadSettings(nullptr, 1);
  EXPECT_EQ(frame.u8GetDeviceType(), 3);

  // A short ID list names the first ports only.
  pPort("DI1")->strId = "OLD";
  TXMLNode node("EXTENSION_0");
  node.AddAttribute("DEVICE_TYPE", "1");
  // A colon parts the IDs, which go to the ports in stored order: DO1, DI1, DO2. DO2 gets none and
  // ends up empty.
  node.AddAttribute("PORT_ID_LIST", "A:B");
  frame.vReadSettings(&node, 1);
  EXPECT_EQ(pPort("DO1")->strId, "A");
  EXPECT_EQ(pPort("DI1")->strId, "B");
  EXPECT_EQ(pPort("DO2")->strId, "");
}

TEST_F(SlaveFrameTest, PortChangesAreModuleEventsWithOrWithoutPanels) {
  frame.vSetDeviceType(4);
  std::vector<String> events;
  auto record = [&](const char* pszName) {
    return [&, pszName](TSlaveFrame* pModule, TVexonPort* pChanged) {
      EXPECT_EQ(pModule, &frame);
      events.push_back(String(pszName) + ":" + strIdentifier(pChanged));
    };
  };
  frame.OnDigitalOutputClick = record("click");
  frame.OnDigitalInputChanged = record("digital");
  frame.OnAnalogInputChanged = record("analog");
  frame.OnInputChanged = record("input");
  frame.OnPortValueChanged = record("set");
  frame.OnCounterClearRequest = record("clear");
  frame.OnPortRefresh = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &frame);
    events.push_back("refresh");
  };
  // A second set of the same value raises "set" alone. The two refreshes come from the new unit of
  // AI1 and the new label of DO1.
  const std::vector<String> expected = {"digital:DI1", "input:DI1", "set:DI1", "set:DI1", "analog:AI1",
                                        "input:AI1",   "set:AI1",   "set:AI1", "refresh", "refresh"};
  auto change = [&](std::uint32_t u32Digital, std::uint32_t u32Analog, const String& strName) {
    events.clear();
    pPort("DI1")->vSetValue(u32Digital);
    pPort("DI1")->vSetValue(u32Digital);
    pPort("AI1")->vSetValue(u32Analog);
    pPort("AI1")->vSetValue(u32Analog);  // set, but shows nothing new
    pPort("AI1")->vSetUnit(pPort("AI1")->strGetUnit());  // the same: no news
    pPort("AI1")->vSetUnit(strName);
    pPort("DO1")->vSetLabel(strName);
    pPort("DO1")->vSetValue(u32Digital);  // outputs report no value sets
    EXPECT_EQ(events, expected);
  };
  change(1, 1000, "bar");
  frame.vSetPresent(1);
  // The second round needs other values than the first, or neither the change events nor the
  // refreshes would come.
  change(0, 2000, "psi");

  // Clicks exist with the panels only.
  events.clear();
  frame.DigitalOutputPortFrames[1]->Led->OnLedClick(frame.DigitalOutputPortFrames[1]->Led);
  frame.CounterInputPortFrames[0]->ClearValueButton->Click();
  EXPECT_EQ(events, (std::vector<String>{"click:DO2", "clear:CI1"}));
}

TEST_F(SlaveFrameTest, LayoutShowsOneOrBothBoxes) {
  frame.vSetPresent(1);
  frame.vSetLayout(2);
  EXPECT_EQ(frame.Width(), 161);
  EXPECT_TRUE(frame.OutBox->Visible());
  EXPECT_FALSE(frame.InBox->Visible());
  frame.vSetLayout(3);
  EXPECT_EQ(frame.InBox->Left(), 0);
  EXPECT_TRUE(frame.InBox->Visible());
  EXPECT_FALSE(frame.OutBox->Visible());
  frame.vSetLayout(1);
  // A single box takes 161. With both, a gap of 2 puts InBox at 163, and the frame ends at 324.
  EXPECT_EQ(frame.Width(), 324);
  EXPECT_EQ(frame.InBox->Left(), 163);
  EXPECT_TRUE(frame.OutBox->Visible() && frame.InBox->Visible());
}

}  // namespace
