/*
 * Drives the port panels of one slave module from both sides and checks that panel and port stay
 * in step. A test takes a panel from the fixture's module and works on the port behind it: a
 * setter on the port raises an event, the panel redraws, and the test reads captions, positions or
 * colours. In the other direction the test clicks, types or moves a bar and reads the port.
 * Message and input boxes end in a shared recorder, so an answer has to be queued before the click
 * that asks for it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "slaves/Frame_analoginputport.h"
#include "slaves/Frame_analogoutputport.h"
#include "slaves/Frame_counterinputport.h"
#include "slaves/Frame_counteroutputport.h"
#include "slaves/Frame_digitalinputport.h"
#include "slaves/Frame_digitaloutputport.h"
#include "slaves/Tslaveframe.h"
#include "tests/components/PinnedFont.h"

namespace {

// Compared with the recorded box letter by letter, so it has to keep the spelling the panel uses.
constexpr const char* kRenameRefused =
    "Port name length must be atleast 1 character which cannot be white space!";

// The panels of a present module, on the module's ports.
class PortPanelsTest : public ::testing::Test {
 protected:
  // The recorder must be installed before a fixture is built, because the pointer is dereferenced
  // right here.
  PortPanelsTest() : recorder(*TMessageBoxRecorder::pGetInstalled()) {
    // Label cutting is measured in pixels, so the tests need the same font on every machine.
    vPinTestFont();
    module.vSetPresent(1);
  }

  // The label's left click, as the operator gives it.
  static void vClickLabel(TPortFrame& panel, TMouseButton button = mbLeft) {
    // Calls the handler directly with the label as sender; the position 5, 5 merely lies inside
    // the label.
    panel.Label->OnMouseDown(panel.Label, button, {}, 5, 5);
  }

  TMessageBoxRecorder& recorder;
  // GoogleTest builds a new fixture for each test, so the limits, labels and modes that one test
  // changes never reach the next.
  TSlaveFrame module{nullptr};
};

// ---- Labels

TEST_F(PortPanelsTest, LongLabelsEndInTwoStopsAndLeaveRoomForTheUnit) {
  TAnalogInputPortFrame& analog = *module.AnalogInputPortFrames[0];
  TDigitalInputPortFrame& digital = *module.DigitalInputPortFrames[0];
  const String strLong = "Water level of the eastern reservoir tank";
  // Both panels get the same label and unit, so the two cuts can be compared although only the
  // analog caption shows the unit.
  for (TPortFrame* pPanel : std::vector<TPortFrame*>{&analog, &digital}) {
    pPanel->pGetPort()->vSetUnit("%");
    pPanel->pGetPort()->vSetLabel(strLong);
    String strShown = pPanel->Label->Caption();
    if (pPanel == &analog) {
      // The unit is taken off first, so that the stops are looked for at the end of the label text
      // itself. The ASSERT guards the resize below.
      ASSERT_EQ(strShown.substr(strShown.size() - 4), " [%]");
      strShown.resize(strShown.size() - 4);
    }
    ASSERT_EQ(strShown.substr(strShown.size() - 2), "..");
    // Measured with the label's own canvas: the kept text fits beside the
    // unit, one character more would not.
    TCanvas* pCanvas = pPanel->Label->Canvas();
    // The unit's width is taken off for the digital panel too, which is how the test proves that
    // it reserves the same room.
    const int iRoom = pPanel->Label->Width() - pCanvas->TextWidth(" [%]");
    // The size includes the two stops, so the cut takes the longest stretch that fits and puts the
    // stops in place of its last two characters. If 20 characters fit, 18 letters and ".." are
    // shown, and it is the 20 original characters that are measured here.
    const std::size_t szKept = strShown.size();
    EXPECT_LE(pCanvas->TextWidth(strLong.substr(0, szKept)), iRoom);
    EXPECT_GT(pCanvas->TextWidth(strLong.substr(0, szKept + 1)), iRoom);
  }
  // A digital label is cut as if it showed the unit, but never shows it.
  digital.pGetPort()->vSetUnit(String(40, 'W'));
  // Forty wide letters leave no room beside them, so even a four-letter label shrinks to the bare
  // stops.
  digital.pGetPort()->vSetLabel("Door");
  EXPECT_EQ(digital.Label->Caption(), "..");
  analog.pGetPort()->vSetLabel("Flow");
  EXPECT_EQ(analog.Label->Caption(), "Flow [%]");
  // Only the unit changes here, so this also shows that a new unit cuts the label again. The unit
  // itself is never shortened.
  analog.pGetPort()->vSetUnit(String(40, 'W'));
  EXPECT_EQ(analog.Label->Caption(), ".. [" + String(40, 'W') + "]");
}

// Runs the rename dialog through refused and accepted answers. The cases build on each other: an
// accepted label is what the next dialog offers as its starting value.
TEST_F(PortPanelsTest, RenameRefusesBlankAndUnstorableLabels) {
  TCounterInputPortFrame& panel = *module.CounterInputPortFrames[0];
  int iRedraws = 0;
  module.OnPortRefresh = [&](TObject*) { ++iRedraws; };
  struct TCase {
    String strAnswer;
    bool bTaken;
  };
  const std::vector<TCase> cases = {
      {" ", false}, {"", false}, {"a<b", false}, {"two\nlines", false}, {"  ", true}, {"Meter 7", true}};
  for (const TCase& testCase : cases) {
    // Read from the port and not from the caption, because the dialog offers the bare label
    // without the " [Tick]" that the panel appends.
    const String strBefore = panel.pGetPort()->strGetLabel();
    recorder.vReset();
    recorder.vQueueInput(testCase.strAnswer);
    vClickLabel(panel);
    // The input box is recorded as well as message boxes, so the list must hold at least one entry
    // before it is indexed.
    const auto records = recorder.GetRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].Input.Caption, "Change label");
    EXPECT_EQ(records[0].Input.Prompt, "Insert new label");
    EXPECT_EQ(records[0].Input.Value, strBefore);
    // A refused answer leaves the old label in the port; nothing is trimmed or stored in part.
    EXPECT_EQ(panel.pGetPort()->strGetLabel(), testCase.bTaken ? testCase.strAnswer : strBefore);
    // The texts list message boxes but not the input box, so an accepted answer leaves it empty.
    EXPECT_EQ(recorder.GetTexts(),
              testCase.bTaken ? std::vector<String>{} : std::vector<String>{kRenameRefused});
  }
  // One refresh for each of the two accepted labels; the four refused answers raise none.
  EXPECT_EQ(iRedraws, 2);
  EXPECT_EQ(panel.Label->Caption(), "Meter 7 [Tick]");

  // Cancel, a right click and a read-only port change nothing and ask nothing more.
  recorder.vReset();
  recorder.vQueueInputCancel();
  vClickLabel(panel);
  EXPECT_EQ(panel.pGetPort()->strGetLabel(), "Meter 7");
  vClickLabel(panel, mbRight);
  panel.pGetPort()->vSetReadOnly(true);
  vClickLabel(panel);
  // The single record is the cancelled input box. The right click and the click on the read-only
  // port opened no box at all.
  EXPECT_EQ(recorder.GetRecords().size(), 1u);
}

TEST_F(PortPanelsTest, PanelsShowWhileTheirPortIsEnabled) {
  TDigitalInputPortFrame& panel = *module.DigitalInputPortFrames[0];
  EXPECT_FALSE(panel.Visible());
  // The port raises its event inside the setter, so the panel can be checked on the next line
  // without pumping messages.
  panel.pGetPort()->vSetEnabled(true);
  EXPECT_TRUE(panel.Visible());
  panel.pGetPort()->vSetEnabled(false);
  EXPECT_FALSE(panel.Visible());
}

// A panel that a handler of its own frees, as a window that rebuilds its
// panels on a port's event would; the port's earlier listeners still hear
// the event.
class TSelfFreeingPanel : public TPortFrame {
 public:
  TSelfFreeingPanel(TVexonPort* pPort, bool& bFreed) : TPortFrame(nullptr, pPort) {
    // Listens to the same event that shows and hides panels. The flag is held by reference, so it
    // has to live in the test and outlast the panel.
    vListen(&TVexonPort::OnEnabledSet, [this, &bFreed](TVexonPort*) {
      // Set before the delete: the lambda reaches the flag through its own captures, which must
      // not be touched once the panel is gone.
      bFreed = true;
      delete this;
    });
  }
};

TEST_F(PortPanelsTest, AHandlerMayFreeItsPanel) {
  TDigitalInputPortFrame& modulePanel = *module.DigitalInputPortFrames[0];
  TVexonPort* pPort = modulePanel.pGetPort();
  bool bFreed = false;
  // Not kept and not deleted here, since the handler frees the panel. It registers after the
  // module's panel, which makes that panel the earlier listener.
  new TSelfFreeingPanel(pPort, bFreed);
  pPort->vSetEnabled(true);
  EXPECT_TRUE(bFreed);
  // Proves that the event still reached the module's panel although a later listener was destroyed
  // while it was being delivered.
  EXPECT_TRUE(modulePanel.Visible());
  // The port's event is the module panel's again.
  pPort->vSetEnabled(false);
  EXPECT_FALSE(modulePanel.Visible());
}

// ---- Digital panels

TEST_F(PortPanelsTest, DigitalInputLedFollowsValueRouteAndAutomation) {
  // The LED text has a precedence: with both flags set the route's "R" hides the automation's "A",
  // and the text empties only when both are cleared.
  TDigitalInputPortFrame& panel = *module.DigitalInputPortFrames[0];
  TVexonPort* pPort = panel.pGetPort();
  EXPECT_EQ(pPort->u8Kind, TVexonPort::KIND_DIGITAL);
  EXPECT_EQ(pPort->u8Direction, TVexonPort::DIRECTION_INPUT);
  int iChanges = 0;
  // Counts value changes only. The route and automation setters in between must not raise it,
  // which is why the final count is 2.
  module.OnDigitalInputChanged = [&](TSlaveFrame*, TVexonPort*) { ++iChanges; };
  pPort->vSetValue(1);
  EXPECT_TRUE(panel.Led->bGetLedState());
  EXPECT_EQ(iChanges, 1);
  pPort->vSetAutomated(true);
  EXPECT_EQ(panel.Led->strGetLedText(), "A");
  pPort->vSetRouted(true, "Slave A->Input 1");
  EXPECT_EQ(panel.Led->strGetLedText(), "R");
  EXPECT_EQ(panel.Led->Hint(), "Slave A->Input 1");
  pPort->vSetRouted(false);
  pPort->vSetAutomated(false);
  EXPECT_EQ(panel.Led->strGetLedText(), "");
  pPort->vSetValue(0);
  EXPECT_FALSE(panel.Led->bGetLedState());
  EXPECT_EQ(iChanges, 2);
}

TEST_F(PortPanelsTest, UnconfirmedDigitalOutputIsDrawnYellow) {
  TDigitalOutputPortFrame& panel = *module.DigitalOutputPortFrames[0];
  TVexonPort* pPort = panel.pGetPort();
  auto tdCentre = [&] {
    // The colour is read from the canvas, so the LED has to be painted anew after each change or
    // the pixel would show the previous state.
    panel.Led->Repaint();
    return panel.Led->Canvas()->Pixels(10, 10);
  };
  int iClicks = 0;
  panel.OnOutputClicked = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &panel);
    ++iClicks;
  };
  // The click is only passed on, with the panel and not the LED as sender; whoever listens decides
  // whether the output switches.
  panel.Led->OnLedClick(panel.Led);
  EXPECT_EQ(iClicks, 1);
  EXPECT_EQ(pPort->u32GetPortValue(), 0u);  // the panel itself changes nothing
  pPort->vSetValue(1);
  pPort->vSetConfirmed(false);
  EXPECT_EQ(tdCentre(), clYellow);
  pPort->vSetConfirmed(true);
  EXPECT_EQ(tdCentre(), clLime);
  pPort->vSetValue(0);
  EXPECT_EQ(tdCentre(), clGray);
}

// ---- Analog panels

TEST_F(PortPanelsTest, AnalogInputShowsLowHighOrTheShortConvertedValue) {
  TAnalogInputPortFrame& panel = *module.AnalogInputPortFrames[0];
  TVexonPort* pPort = panel.pGetPort();
  EXPECT_EQ(pPort->strGetUnit(), "%");
  EXPECT_EQ(pPort->u32RawMin, 660u);
  EXPECT_EQ(pPort->u32FullScaleRaw, 4095u);
  // Raw counts 660 to 3300 are spread over the limits as min + (raw - 660) / 2640 * (max - min).
  // For 990 and 0 to 100 that is 330 / 2640 * 100 = 12.5. For 3005 and 100 to 126.4 it is 123.45,
  // shown as "123.4", and with 1000 to 1264 it is 1234.5, shown as "1234". One count outside the
  // span gives "Low" or "High" in place of a number.
  struct TCase {
    double dMin, dMax;
    std::uint32_t u32Raw;
    String strShown;
  };
  const std::vector<TCase> cases = {
      {0, 100, 659, "Low"},       {0, 100, 3301, "High"},     {0, 100, 990, "12.5"},
      {100, 126.4, 3005, "123.4"}, {1000, 1264, 3005, "1234"}, {0, 100, 3300, "100"},
      {0, 100, 660, "0"}};
  for (const TCase& testCase : cases) {
    // The limits are set one at a time, so the port briefly holds 100 to 100 and later 1000 to
    // 126.4. The conversion has to survive an empty or reversed range.
    pPort->vSetMinValue(testCase.dMin);
    pPort->vSetMaxValue(testCase.dMax);
    pPort->vSetValue(testCase.u32Raw);
    EXPECT_EQ(panel.Edit->Text(), testCase.strShown) << testCase.u32Raw;
    // The bar takes the raw count without conversion, also for 659 and 3301, where the box shows a
    // word.
    EXPECT_EQ(panel.ValueBar->i32GetValue(), static_cast<std::int32_t>(testCase.u32Raw));
  }
  // A scaling change redraws at once.
  pPort->vSetValue(3300);
  pPort->vSetMaxValue(200);
  EXPECT_EQ(panel.Edit->Text(), "200");
}

TEST_F(PortPanelsTest, AnalogInputModesAndAlarmColours) {
  TAnalogInputPortFrame& panel = *module.AnalogInputPortFrames[0];
  TVexonPort* pPort = panel.pGetPort();
  // The alarm limits are in converted units. Raw 900 is about 9.1 %, below 50, and raw 3000 is
  // about 88.6 %, above 80.
  pPort->vSetLowAlarmValue(50);
  pPort->vSetHighAlarmValue(80);
  pPort->vSetAdActive(true);
  pPort->vSetValue(900);
  EXPECT_EQ(panel.ValueBar->strGetText(), "A/D");
  EXPECT_TRUE(panel.ADLed->Visible());
  // The bar moves from 2 to 26 and narrows from 104 to 78 to make room for the LED; both values
  // are restored further down.
  EXPECT_EQ(panel.ValueBar->Left(), 26);
  EXPECT_EQ(panel.ValueBar->Width(), 78);
  EXPECT_EQ(panel.Edit->Text(), "Low");
  EXPECT_FALSE(panel.ADLed->bGetLedState());
  pPort->vSetValue(3000);
  EXPECT_TRUE(panel.ADLed->bGetLedState());
  pPort->vSetRouted(true, "route");
  EXPECT_EQ(panel.ADLed->strGetLedText(), "R");
  // Automation wins over the A/D text and the route, which are both still set. Once it and the A/D
  // mode are off, the route's text comes through.
  pPort->vSetAutomated(true);
  EXPECT_EQ(panel.ValueBar->strGetText(), "Automated");
  pPort->vSetAutomated(false);
  pPort->vSetAdActive(false);
  EXPECT_EQ(panel.ValueBar->strGetText(), "Routed");
  EXPECT_FALSE(panel.ADLed->Visible());
  EXPECT_EQ(panel.ValueBar->Left(), 2);
  EXPECT_EQ(panel.ValueBar->Width(), 104);

  // State 0 comes last, so the bar must also find its way back from an alarm colour to teal.
  const std::vector<std::pair<std::uint8_t, TColor>> colours = {
      {1, clRed}, {2, clRed}, {3, clRed}, {4, clYellow}, {0, clTeal}};
  for (const auto& [u8State, tdColour] : colours) {
    pPort->vSetAlarmState(u8State);
    // The cast makes a failure print the number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(panel.ValueBar->tdGetMainColor(), tdColour) << int(u8State);
  }
}

TEST_F(PortPanelsTest, AnalogOutputPortAlwaysHoldsTheBarPosition) {
  TAnalogOutputPortFrame& panel = *module.AnalogOutputPortFrames[0];
  TVexonPort* pPort = panel.pGetPort();
  EXPECT_EQ(pPort->u32GetPortValue(), 660u);
  EXPECT_EQ(panel.TrackBar->Position(), 660);
  EXPECT_EQ(panel.Edit->Text(), "0");  // MIN_VALUE at the bottom
  pPort->vSetValue(100);  // the bar already stands at 660
  // Limited to 660 the bar does not move, so this shows that the port is corrected even when the
  // bar's position stays the same.
  EXPECT_EQ(pPort->u32GetPortValue(), 660u);
  pPort->vSetValue(5000);
  EXPECT_EQ(panel.TrackBar->Position(), 3300);
  EXPECT_EQ(pPort->u32GetPortValue(), 3300u);
  EXPECT_EQ(panel.Edit->Text(), "100");  // MAX_VALUE at the top
  pPort->vSetValue(1980);
  EXPECT_EQ(panel.Edit->Text(), "50");
  EXPECT_EQ(panel.UpDown->Position(), 1980);
  // The value bar counts from the bottom of the range: 1980 - 660 = 1320.
  EXPECT_EQ(panel.ValueBar->i32GetValue(), 1320);
  pPort->vClearValue();
  EXPECT_EQ(pPort->u32GetPortValue(), 660u);
  // The operator's bar and arrows store into the port.
  panel.TrackBar->SetPosition(2000);
  EXPECT_EQ(pPort->u32GetPortValue(), 2000u);
  panel.UpDown->SetPosition(2500);
  // The test calls the click handler itself after moving the arrows, and the handler carries their
  // position into the port.
  panel.UpDownClicked(panel.UpDown, btNext);
  EXPECT_EQ(pPort->u32GetPortValue(), 2500u);
  // Routed: the bar shows in place of the controls.
  EXPECT_FALSE(panel.ValueBar->Visible());
  pPort->vSetRouted(true, "from AI1");
  EXPECT_TRUE(panel.ValueBar->Visible());
  EXPECT_FALSE(panel.TrackBar->Visible());
  EXPECT_FALSE(panel.UpDown->Visible());
  EXPECT_EQ(panel.ValueBar->Hint(), "from AI1");
  // Ticks every 200 counts; the routed bar stays in its main colour up to the top.
  EXPECT_EQ(panel.TrackBar->Frequency(), 200);
  EXPECT_EQ(panel.ValueBar->i32GetLowPoint(), 0);
  EXPECT_EQ(panel.ValueBar->i32GetHighPoint(), panel.ValueBar->i32GetMax());
}

// The keys move an analog output: on the bar the arrows by a hundredth of
// the range and Page Up and Down by a tenth; in the value box Up and Down by
// the arrows' step, and a value typed there by Return.
TEST_F(PortPanelsTest, AnalogOutputIsSetFromTheKeyboard) {
  TAnalogOutputPortFrame& panel = *module.AnalogOutputPortFrames[0];
  TVexonPort* pPort = panel.pGetPort();
  EXPECT_FALSE(panel.Edit->ReadOnly());
  // The steps add up, each starting where the last one ended. The range is 2640 counts, so an
  // arrow moves 26 and a page 264: 660, 686, 950, 924, 660. In the value box one press moves 10
  // counts.
  const struct {
    TWinControl* pControl;
    std::uint16_t u16Key;
    std::uint32_t u32Raw;
  } steps[] = {{panel.TrackBar, VK_RIGHT, 686}, {panel.TrackBar, VK_PRIOR, 950}, {panel.TrackBar, VK_LEFT, 924},
               {panel.TrackBar, VK_NEXT, 660},  {panel.Edit, VK_UP, 670},       {panel.Edit, VK_DOWN, 660}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.u16Key);
    vSimulateKey(step.pControl, step.u16Key, 0);
    EXPECT_EQ(pPort->u32GetPortValue(), step.u32Raw);
  }
  // Emptied first, so that the typed digits stand alone. 25 % is 660 + 0.25 * 2640 = 1320, and the
  // closing "\r" is what hands it to the port.
  panel.Edit->SetText("");
  vSimulateTyping(panel.Edit, "25\r");
  EXPECT_EQ(pPort->u32GetPortValue(), 1320u);
  EXPECT_EQ(panel.TrackBar->Position(), 1320);
  EXPECT_EQ(panel.Edit->Text(), "25");
  // Refused with the range, the box showing the output's value again.
  for (const char* pszTyped : {"x\r", "101\r", "-1\r", "\r"}) {
    SCOPED_TRACE(pszTyped);
    recorder.vReset();
    panel.Edit->SetText("");
    vSimulateTyping(panel.Edit, pszTyped);
    EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"Invalid value! Enter a number from 0 to 100."});
    EXPECT_EQ(pPort->u32GetPortValue(), 1320u);
    EXPECT_EQ(panel.Edit->Text(), "25");
  }
  // Left without Return, the box shows the output's value again.
  recorder.vReset();
  // Two backspaces remove "25" and a 7 takes its place. Losing the focus discards it without a
  // message.
  vSimulateTyping(panel.Edit, "\b\b7");
  vSimulateFocus(panel.Edit, false);
  EXPECT_EQ(panel.Edit->Text(), "25");
  EXPECT_EQ(pPort->u32GetPortValue(), 1320u);
  EXPECT_TRUE(recorder.GetTexts().empty());
}

// ---- Counter panels

TEST_F(PortPanelsTest, CounterInputShowsWholeOrConvertedCounts) {
  TCounterInputPortFrame& panel = *module.CounterInputPortFrames[0];
  TVexonPort* pPort = panel.pGetPort();
  EXPECT_EQ(panel.ValueLabel->Caption(), "0");
  EXPECT_EQ(panel.Label->Caption(), "Counter Input 1 [Tick]");
  pPort->vSetValue(21);
  EXPECT_EQ(panel.ValueLabel->Caption(), "21");
  // Each count is now worth 0.5 units, so 21 counts read 10.50. With a factor in use the panel
  // shows two decimals.
  pPort->vSetUnitCountValue(0.5);
  pPort->vResetValue(21);
  EXPECT_EQ(panel.ValueLabel->Caption(), "10.50");
  int iClears = 0;
  panel.OnClearValue = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &panel);
    ++iClears;
  };
  panel.ClearValueButton->Click();
  EXPECT_EQ(iClears, 1);
  EXPECT_FALSE(panel.RouteLabel->Visible());
  pPort->vSetRouted(true, "route");
  EXPECT_TRUE(panel.RouteLabel->Visible());
}

using CounterOutputPanelTest = PortPanelsTest;

// The alias gives these tests a suite name of their own on the same fixture. In frequency mode the
// bar's position is a row of a table: the box shows the row's frequency and the port holds the
// row's device value. In the CO1 rows read here the two multiply to 50, as in 1 * 50, 2 * 25 and
// 50 * 1.
TEST_F(CounterOutputPanelTest, FrequencyModePicksTableRowsAndStoresTheirDeviceValues) {
  TCounterOutputPortFrame& co1 = *module.CounterOutputPortFrames[0];
  TCounterOutputPortFrame& co2 = *module.CounterOutputPortFrames[1];
  TVexonPort* pCo1 = co1.pGetPort();
  int iValueEvents = 0;
  // The earlier handler is copied into the lambda before the assignment replaces it. Without the
  // call to it the panel would no longer hear of value changes.
  pCo1->OnValueChanged = [&, earlier = pCo1->OnValueChanged](TVexonPort* pPort) {
    ++iValueEvents;
    earlier(pPort);
  };
  EXPECT_EQ(pCo1->u8Kind, TVexonPort::KIND_COUNTER);
  EXPECT_EQ(pCo1->u8Direction, TVexonPort::DIRECTION_OUTPUT);
  EXPECT_FALSE(co1.FreqBar->Visible());

  pCo1->vSetAutoMode(true);
  EXPECT_EQ(co1.ValueEdit->Text(), "1");
  EXPECT_EQ(pCo1->u32GetPortValue(), 50u);
  // The box only displays in this mode, so it is read-only and narrow enough for the bar and
  // arrows beside it.
  EXPECT_TRUE(co1.FreqBar->Visible() && co1.FreqSpin->Visible() && co1.ValueEdit->ReadOnly());
  EXPECT_EQ(co1.ValueEdit->Left(), 94);
  EXPECT_EQ(co1.ValueEdit->Width(), 55);
  co1.FreqSpin->OnUpClick(co1.FreqSpin);
  EXPECT_EQ(co1.ValueEdit->Text(), "2");
  EXPECT_EQ(pCo1->u32GetPortValue(), 25u);
  EXPECT_EQ(iValueEvents, 0) << "the bar stores silently";
  // At the table's end the arrows do nothing.
  co1.FreqBar->SetPosition(6);
  co1.FreqSpin->OnUpClick(co1.FreqSpin);
  EXPECT_EQ(co1.ValueEdit->Text(), "50");
  EXPECT_EQ(pCo1->u32GetPortValue(), 1u);

  TVexonPort* pCo2 = co2.pGetPort();
  pCo2->vSetAutoMode(true);
  EXPECT_EQ(co2.ValueEdit->Text(), "20");
  EXPECT_EQ(pCo2->u32GetPortValue(), 62835u);
  // 2054 is the last row of this table and 0 the first, which stands for an output of 0.
  co2.FreqBar->SetPosition(2054);
  EXPECT_EQ(co2.ValueEdit->Text(), "4991");
  EXPECT_EQ(pCo2->u32GetPortValue(), 276u);
  co2.FreqBar->SetPosition(0);
  EXPECT_EQ(co2.ValueEdit->Text(), "0");
  EXPECT_EQ(pCo2->u32GetPortValue(), 0u);
  // A value that no row carries puts the bar on the last row, which stores
  // that row's value; a carried one selects its row.
  pCo2->vSetValue(1382);
  EXPECT_EQ(co2.ValueEdit->Text(), "1000");
  pCo2->vSetValue(7);
  EXPECT_EQ(co2.FreqBar->Position(), 2054);
  EXPECT_EQ(pCo2->u32GetPortValue(), 276u);
  // Typed text never reaches the port in frequency mode.
  co2.ValueEditChange(co2.ValueEdit);
  EXPECT_EQ(pCo2->u32GetPortValue(), 276u);

  // Leaving the mode resets the bar and gives the box back its full width for typing.
  pCo1->vSetAutoMode(false);
  EXPECT_EQ(co1.FreqBar->Position(), 0);
  EXPECT_FALSE(co1.FreqBar->Visible());
  EXPECT_FALSE(co1.ValueEdit->ReadOnly());
  EXPECT_EQ(co1.ValueEdit->Width(), 143);
}

TEST_F(CounterOutputPanelTest, TypedCountsAreStoredAndBadOnesRefused) {
  TCounterOutputPortFrame& panel = *module.CounterOutputPortFrames[0];
  TVexonPort* pPort = panel.pGetPort();
  panel.ValueEdit->SetText("");
  // Each keystroke is checked. Nine nines are still in range, the tenth passes 2147483647, which
  // brings one message and stores 0, and the eleventh is dropped without another.
  vSimulateTyping(panel.ValueEdit, "99999999999");
  EXPECT_EQ(panel.ValueEdit->Text(), "9999999999") << "an eleventh digit is refused";
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"Invalid value!"});
  EXPECT_EQ(pPort->u32GetPortValue(), 0u);
  recorder.vReset();
  // Three backspaces leave seven nines, which are valid again and stored at once. The letter and
  // the minus never enter the box.
  vSimulateTyping(panel.ValueEdit, "\b\b\bx-");
  EXPECT_EQ(panel.ValueEdit->Text(), "9999999");
  EXPECT_EQ(pPort->u32GetPortValue(), 9999999u);
  EXPECT_EQ(panel.ValueLabel->Caption(), "9999999");

  // The limit is the signed 32-bit maximum, so 4294967295 is refused although the port's type
  // could hold it. An empty box counts as 0 and brings no message.
  const struct {
    const char* pszPasted;
    std::uint32_t u32Stored;
    bool bRefused;
  } cases[] = {
      {"4294967295", 0, true},
      {"2147483647", 2147483647u, false},
      {"-5", 0, true},
      {"", 0, false},
      {"42", 42, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszPasted);
    recorder.vReset();
    // Starting from 9 shows that a refused text stores 0 and does not leave the old count in
    // place.
    pPort->vSetValue(9);
    panel.ValueEdit->SetText(c.pszPasted);
    EXPECT_EQ(pPort->u32GetPortValue(), c.u32Stored);
    EXPECT_EQ(recorder.GetTexts().size(), c.bRefused ? 1u : 0u);
    EXPECT_EQ(panel.ValueEdit->Text(), c.pszPasted) << "the edit keeps what was typed";
  }
  // A count read from a file or a peer beyond the typed range is shown as it is.
  recorder.vReset();
  // A value set on the port must not pass through the check for typed text, or it would be refused
  // and replaced by 0.
  pPort->vSetValue(4000000000u);
  EXPECT_EQ(panel.ValueEdit->Text(), "4000000000");
  EXPECT_EQ(pPort->u32GetPortValue(), 4000000000u);
  EXPECT_TRUE(recorder.GetTexts().empty());
  pPort->vSetRouted(true, "route");
  EXPECT_FALSE(panel.ValueEdit->Visible());
  EXPECT_TRUE(panel.ValueLabel->Visible() && panel.RouteLabel->Visible());
}

}  // namespace
