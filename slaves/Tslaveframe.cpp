/*
 * Keeps the twenty ports of one slave module and translates them between four forms: port objects,
 * panels on screen, the hex texts exchanged with the device, and XML nodes. The device type
 * decides which ports count, how wide the digital mask is and where each field stands in a text,
 * so it is set before anything is decoded or read. Port changes travel outward as events of the
 * frame. Latched output texts remember what was last set, so that vRestoreOutputs can take back a
 * write that failed.
 */
#include "slaves/Tslaveframe.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"
#include "platform/EventDispatch.h"
#include "slaves/Frame_analoginputport.h"
#include "slaves/Frame_analogoutputport.h"
#include "slaves/Frame_counterinputport.h"
#include "slaves/Frame_counteroutputport.h"
#include "slaves/Frame_digitalinputport.h"
#include "slaves/Frame_digitaloutputport.h"

// The order is part of the file form: PORT_ID_LIST stores the IDs by position alone, and loops
// over PORT_COUNT pair entry i here with port i of m_PortList. Moving an entry would give the IDs
// in existing files to other ports.
const std::array<const char*, TSlaveFrame::PORT_COUNT> TSlaveFrame::PORT_IDENTIFIERS = {
    "DO1", "DI1", "DO2", "DI2", "DO3", "DI3", "DO4", "DI4", "DO5", "DI5",
    "DO6", "DI6", "AO1", "AI1", "AO2", "AI2", "CO1", "CI1", "CO2", "CI2"};

namespace {

constexpr int kBoxHeight = 211;
constexpr int kShortBoxHeight = 114;
// Tops of the two places that the analog and the counter panels share in a box.
constexpr int kFirstWideTop = 107;
constexpr int kSecondWideTop = 155;
constexpr std::uint8_t kMaxDeviceType = 5;
// CO1 and CO2 step through frequency tables of 7 and 2055 rows.
constexpr std::uint32_t kCo1Max = 6;
constexpr std::uint32_t kCo2Max = 2054;

// How many ports of each kind a device type has. Counter outputs are
// collected for type 5 (CO1) although the type does not enable them.
std::uint32_t u32DigitalCount(std::uint8_t u8Type) {
  // Types 1, 2 and 4 have four digital inputs and four outputs, type 3 has six of each, type 5 two
  // of each. Type 0 and unknown types have none, which makes the loops over this count do nothing.
  switch (u8Type) {
    case 1: case 2: case 4: return 4;
    case 3: return 6;
    case 5: return 2;
    default: return 0;
  }
}
std::uint32_t u32AnalogCount(std::uint8_t u8Type) { return u8Type == 1 || u8Type == 2 ? 2 : 0; }
std::uint32_t u32CounterCount(std::uint8_t u8Type) { return u8Type == 4 ? 2 : u8Type == 5 ? 1 : 0; }

// The third character is the port's number, so DO5 passes for type 3 (5 <= 6) and fails for type 1
// (5 > 4). Counter outputs need type 4, while CI1 is enabled for type 5 too.
bool bIsEnabledBy(std::uint8_t u8Type, const String& strIdentifier) {
  const std::uint32_t u32Number = static_cast<std::uint32_t>(strIdentifier[2] - '0');
  switch (strIdentifier[0]) {
    case 'D': return u32Number <= u32DigitalCount(u8Type);
    case 'A': return u32Number <= u32AnalogCount(u8Type);
    default:
      return strIdentifier == "CO1" || strIdentifier == "CO2" ? u8Type == 4
                                                                : u32Number <= u32CounterCount(u8Type);
  }
}

// Bits of DO1..DO6 (DI1..DI6) in the digital mask, and the mask's hex digits.
struct TMaskLayout {
  // Hex digits the mask takes in a text; the fields after it are found by position, so this width
  // must match the decoders.
  std::uint16_t u16Digits;
  std::array<std::uint32_t, 6> bits;
};
// Type 3 puts ports 1 to 4 in the high digit and 5 and 6 in the low one: ports 1 and 6 on give 16
// + 2 = 18, the text "12". The other types use one digit, where ports 1 and 3 give "5". Their two
// zero bits are not reached, as they have at most four ports.
TMaskLayout MaskLayoutOf(std::uint8_t u8Type) {
  if (u8Type == 3) return {2, {16, 32, 64, 128, 1, 2}};
  return {1, {1, 2, 4, 8, 0, 0}};
}

// The characters from a 1-based position; past the end the empty text,
// which reads as 0.
String strPart(const String& strText, std::size_t szPosition, std::size_t szLength) {
  // From "5100010", position 2 with length 3 gives "100". A length running past the end is cut
  // short, so a truncated text yields what is left of the field instead of throwing.
  return szPosition - 1 < strText.size() ? strText.substr(szPosition - 1, szLength) : String();
}
std::uint32_t u32HexPart(const String& strText, std::size_t szPosition, std::size_t szLength) {
  return static_cast<std::uint32_t>(NorvaBase::StringHexToInt(strPart(strText, szPosition, szLength)));
}
// The padding keeps each field at its place: 16 in three digits is "010".
String strHex(std::uint32_t u32Value, std::uint16_t u16Digits) {
  return NorvaBase::strIntToHexPadded(static_cast<std::int32_t>(u32Value), u16Digits);
}

String strNumbered(const char* pszPrefix, std::uint32_t u32Number) {
  return pszPrefix + NorvaBase::strIntToText(u32Number);
}

// The defaults of a module's port, by its identifier ("DO1" .. "CI2").
void vSetPortDefaults(TVexonPort* pPort, const String& strIdentifier) {
  // The identifier carries everything needed: kind in the first character, direction in the
  // second, number from the third on.
  const bool bOutput = strIdentifier[1] == 'O';
  pPort->u8Direction = bOutput ? TVexonPort::DIRECTION_OUTPUT : TVexonPort::DIRECTION_INPUT;
  String strLabel;
  switch (strIdentifier[0]) {
    case 'D':
      pPort->u8Kind = TVexonPort::KIND_DIGITAL;
      strLabel = "Digital";
      break;
    case 'A':
      pPort->u8Kind = TVexonPort::KIND_ANALOG;
      strLabel = "Analog";
      pPort->vSetUnit("%");
      pPort->vSetMaxValue(100);
      pPort->vSetMinValue(0);
      pPort->vSetHighAlarmValue(100);
      pPort->vSetLowAlarmValue(0);
      // The raw limits describe the converter's counts, the values above describe the displayed
      // unit; 0 to 100 % is laid over them until settings say otherwise.
      pPort->u32RawMin = TTAnalogPortFrame::RAW_MIN;
      pPort->u32RawMax = TTAnalogPortFrame::RAW_MAX;
      pPort->u32FullScaleRaw = TTAnalogPortFrame::FULL_SCALE_RAW;
      // An output stands at the bottom of its range.
      if (bOutput) pPort->vSetValue(TTAnalogPortFrame::RAW_MIN);
      break;
    default:
      pPort->u8Kind = TVexonPort::KIND_COUNTER;
      strLabel = "Counter";
      pPort->vSetUnit("Tick");
      pPort->vSetUnitCountValue(1.0);
      if (bOutput) pPort->u8AdditiveCount = 0;
  }
  // Gives labels such as "Digital Output 1".
  pPort->vSetLabel(strLabel + (bOutput ? " Output " : " Input ") + strIdentifier.substr(2));
}

}  // namespace

// Ports are usable as soon as the frame is constructed; panels come later, when vSetPresent first
// shows the module. Until then OutBox is null, and the methods that touch panels test for that.
TSlaveFrame::TSlaveFrame(TComponent* AOwner) : TFrame(AOwner) {
  SetVisible(false);
  SetBounds(0, 0, 329, 243);
  // The ports are elements of m_Ports, so the list must not delete them.
  m_PortList.vSetOwnsObjects(false);
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
    TVexonPort* pPort = &m_Ports[i];
    // Defaults come before vListenToPort, which chooses its handlers by direction and kind and
    // takes the current unit as the known one. It also means that setting the defaults fires no
    // event of this frame.
    vSetPortDefaults(pPort, PORT_IDENTIFIERS[i]);
    m_PortList.vAddPort(pPort, PORT_IDENTIFIERS[i]);
    vListenToPort(pPort);
  }
  m_strDigitalOutputText = strGetDigitalOutputText();
  // Current and previous text start equal, so a restore before the first latch has a full text to
  // read.
  m_strAnalogText = m_strPreviousAnalogText = strGetAnalogOutputText();
  m_strCounterText = m_strPreviousCounterText = strGetCounterOutputText();

  TVexonPort* pCo1 = pGetPort("CO1");
  // The maximum is the last row of the output's frequency table, counted from 0.
  pCo1->vSetValueMax(kCo1Max);
  pCo1->vSetValueMin(0);
  pCo1->u8FrequencyTable = 0;
  TVexonPort* pCo2 = pGetPort("CO2");
  pCo2->vSetValueMax(kCo2Max);
  pCo2->vSetValueMin(0);
  pCo2->u8FrequencyTable = 1;
}

// Members are destroyed before the base class's destructor runs, so panels left for the base to
// delete would reach into ports that are already gone.
TSlaveFrame::~TSlaveFrame() {
  // The panels give their ports' events back while the ports still exist.
  DestroyComponents();
}

// Each port reports label and unit changes. Beyond that, digital and counter outputs get no
// handler here, analog outputs get a range guard, and inputs report their values.
void TSlaveFrame::vListenToPort(TVexonPort* pPort) {
  pPort->OnLabelChanged = [this](TVexonPort*) { vFireEvent(OnPortRefresh, this); };
  // Another PC's update sets every unit again: only a new one is news. What
  // a handler remembers is shared, not captured by value: events run copies
  // of their handlers, and the panels keep copies of what they listen before.
  pPort->OnUnitSet = [this, pUnit = std::make_shared<String>(pPort->strGetUnit())](TVexonPort* pChanged) {
    // Without this comparison each network update would refresh the display once per port,
    // although nothing had changed.
    if (pChanged->strGetUnit() == *pUnit) return;
    *pUnit = pChanged->strGetUnit();
    vFireEvent(OnPortRefresh, this);
  };
  if (pPort->u8Direction == TVexonPort::DIRECTION_OUTPUT) {
    if (pPort->u8Kind != TVexonPort::KIND_ANALOG) return;
    // An analog output holds a place of its track bar: the raw range.
    auto keepInRange = [](TVexonPort* pChanged) {
      // Setting the kept value may raise the change again; the second pass finds it in range and
      // ends there.
      const std::uint32_t u32Value = pChanged->u32GetPortValue();
      const std::uint32_t u32Kept =
          std::clamp<std::uint32_t>(u32Value, TTAnalogPortFrame::RAW_MIN, TTAnalogPortFrame::RAW_MAX);
      if (u32Kept != u32Value) pChanged->vSetValue(u32Kept);
    };
    pPort->OnValueChanged = keepInRange;
    // A clear can leave the range just as a change can, so the same guard follows it.
    pPort->OnValueCleared = keepInRange;
    return;
  }
  // Fires for an input of any kind whenever a value is set, even the same one; the handlers below
  // are for changes. A counter input has this event alone.
  pPort->OnValueSet = [this](TVexonPort* pSet) { vFireEvent(OnPortValueChanged, this, pSet); };
  if (pPort->u8Kind == TVexonPort::KIND_DIGITAL) {
    pPort->OnValueChanged = [this](TVexonPort* pChanged) {
      vFireEvent(OnDigitalInputChanged, this, pChanged);
      vFireEvent(OnInputChanged, this, pChanged);
    };
  } else if (pPort->u8Kind == TVexonPort::KIND_ANALOG) {
    // What an analog input shows (its A/D state in A/D mode) changed: a
    // changed INITIAL_VALUE or raw count under an unchanged A/D state is no news.
    pPort->OnValueChanged = [this, pShown = std::make_shared<std::uint32_t>(pPort->u32GetPortValue())](
                                TVexonPort* pChanged) {
      // The raw count can move while the A/D state stays the same, so the test is on the shown
      // value and not on the fact that the port reported a change.
      if (pChanged->u32GetPortValue() == *pShown) return;
      *pShown = pChanged->u32GetPortValue();
      // The event for the kind goes first, the one for inputs in general after it.
      vFireEvent(OnAnalogInputChanged, this, pChanged);
      vFireEvent(OnInputChanged, this, pChanged);
    };
  }
}

// Runs once, from vSetPresent, and makes panels for all twenty ports whatever the device type, so
// a later type change needs no new panels. The frame owns the boxes and panels; each panel works
// directly on its port.
void TSlaveFrame::vBuildPanels() {
  OutBox = new TGroupBox(this);
  OutBox->Name = "OutBox";
  OutBox->SetParent(this);
  OutBox->SetCaption("Output");
  OutBox->SetBounds(2, 0, 161, kBoxHeight);
  InBox = new TGroupBox(this);
  InBox->Name = "InBox";
  InBox->SetParent(this);
  InBox->SetCaption("Input");
  InBox->SetBounds(165, 0, 161, kBoxHeight);

  // Common steps for each panel; returning the pointer in its own type lets the caller store it in
  // the matching array.
  auto place = [](auto* pPanel, const char* pszName, std::uint32_t n, TGroupBox* pBox, int iTop) {
    pPanel->Name = strNumbered(pszName, n);
    pPanel->SetParent(pBox);
    pPanel->SetLeft(3);
    pPanel->SetTop(iTop);
    return pPanel;
  };
  auto port = [this](const char* pszPrefix, std::uint32_t n) { return pGetPort(strNumbered(pszPrefix, n)); };
  // Made in port-list order, as the boxes stack them.
  for (std::uint32_t n = 1; n <= 6; ++n) {
    // Rows are 24 apart: port 1 stands at 12, port 3 at 60, port 6 at 132.
    const int iTop = 12 + 24 * static_cast<int>(n - 1);
    auto* pOut = place(new TDigitalOutputPortFrame(this, port("DO", n)), "DigitalOutputPortFrame", n, OutBox, iTop);
    auto* pIn = place(new TDigitalInputPortFrame(this, port("DI", n)), "DigitalInputPortFrame", n, InBox, iTop);
    DigitalOutputPortFrames[n - 1] = pOut;
    DigitalInputPortFrames[n - 1] = pIn;
    pOut->OnOutputClicked = [this](TObject* Sender) {
      // The event passes on the port, taken from the panel that was clicked; a sender of another
      // class is ignored.
      if (auto* pPanel = dynamic_cast<TDigitalOutputPortFrame*>(Sender)) {
        vFireEvent(OnDigitalOutputClick, this, pPanel->pGetPort());
      }
    };
  }
  // Analog panels get the same two tops as the counter panels below, and DO5 and DO6 at 108 and
  // 132 fall in that area too. This works because no device type enables two of these groups
  // together.
  for (std::uint32_t n = 1; n <= 2; ++n) {
    const int iTop = n == 1 ? kFirstWideTop : kSecondWideTop;
    AnalogOutputPortFrames[n - 1] =
        place(new TAnalogOutputPortFrame(this, port("AO", n)), "AnalogOutputPortFrame", n, OutBox, iTop);
    AnalogInputPortFrames[n - 1] =
        place(new TAnalogInputPortFrame(this, port("AI", n)), "AnalogInputPortFrame", n, InBox, iTop);
  }
  for (std::uint32_t n = 1; n <= 2; ++n) {
    const int iTop = n == 1 ? kFirstWideTop : kSecondWideTop;
    CounterOutputPortFrames[n - 1] =
        place(new TCounterOutputPortFrame(this, port("CO", n)), "CounterOutputPortFrame", n, OutBox, iTop);
    auto* pIn = place(new TCounterInputPortFrame(this, port("CI", n)), "CounterInputPortFrame", n, InBox, iTop);
    CounterInputPortFrames[n - 1] = pIn;
    // The panel only asks: the value stays until whoever handles the request clears it.
    pIn->OnClearValue = [this, pIn](TObject*) { vFireEvent(OnCounterClearRequest, this, pIn->pGetPort()); };
  }
  // Device type and layout may have been set before the panels existed, when vPlaceBoxes returned
  // at once, so they are applied now.
  vPlaceBoxes();
  // Panels of a module that appears in a shown window.
  vNameNewFields();
}

// Called after a change of device type or layout and after the panels are built; it works from the
// stored type and layout alone, so repeating it does no harm.
void TSlaveFrame::vPlaceBoxes() {
  if (OutBox == nullptr) return;
  const bool bShort = m_u8DeviceType == 5;
  // Type 5 has only two digital inputs, so CI1 moves up to the row of DI3, at 60, and fits into
  // the shorter box. Other types put it back at 107.
  CounterInputPortFrames[0]->SetTop(bShort ? DigitalInputPortFrames[2]->Top() : kFirstWideTop);
  OutBox->SetHeight(bShort ? kShortBoxHeight : kBoxHeight);
  InBox->SetHeight(bShort ? kShortBoxHeight : kBoxHeight);
  // Boxes stay where they were made until a layout places them.
  if (!m_bLaidOut) return;
  // Layout 2 shows the outputs alone and 3 the inputs alone, with the visible box at the left
  // edge. Any other value puts them side by side, the inputs starting at 163.
  const bool bOutputsOnly = m_u8Layout == 2;
  const bool bInputsOnly = m_u8Layout == 3;
  OutBox->SetLeft(bInputsOnly ? 163 : 0);
  OutBox->SetVisible(!bInputsOnly);
  InBox->SetLeft(bInputsOnly ? 0 : 163);
  InBox->SetVisible(!bOutputsOnly);
}

// ---- Ports and device type --------------------------------------------------

void TSlaveFrame::vSetDeviceType(std::uint8_t u8DeviceType) {
  // Clearing and latching still run under the old type, before m_u8DeviceType changes. As this
  // empties the ports, a reader must set the type first and the values afterwards.
  vClearPorts();
  m_strDigitalOutputText = strGetDigitalOutputText();
  // The clear has just moved the old analog values into the previous text. Overwriting it keeps a
  // later restore from bringing back the outputs of the former type.
  m_strPreviousAnalogText = strGetAnalogOutputText();
  m_u8DeviceType = u8DeviceType;
  vPlaceBoxes();
  if (u8DeviceType >= 1 && u8DeviceType <= kMaxDeviceType) {
    // For type 0 this is skipped, and the enabled flags stay as they were.
    for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
      m_PortList.pGetPort(i)->vSetEnabled(bIsEnabledBy(u8DeviceType, PORT_IDENTIFIERS[i]));
    }
  }
  vFireEvent(OnDeviceTypeChanged);
}

void TSlaveFrame::vSetPresent(std::uint8_t u8Present) {
  m_u8Present = u8Present;
  // The panels are made the first time the module is present and kept when it goes away, so
  // modules that are not fitted cost no controls.
  if (u8Present != 0 && OutBox == nullptr) vBuildPanels();
  SetVisible(u8Present != 0);
}

void TSlaveFrame::vSetLayout(std::uint8_t u8Layout) {
  m_u8Layout = u8Layout;
  m_bLaidOut = true;
  // One box is 161 wide; two need 163 + 161 = 324.
  SetWidth(u8Layout == 2 || u8Layout == 3 ? 161 : 324);
  vPlaceBoxes();
}

void TSlaveFrame::vSetSlaveName(const String& strName) {
  m_strSlaveName = strName;
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) m_PortList.pGetPort(i)->strSlaveName = strName;
}

void TSlaveFrame::vSetExtName(const String& strName) {
  m_strExtName = strName;
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) m_PortList.pGetPort(i)->strExtName = strName;
  // An extension's ports are heard with its name: each module names its
  // ports alike.
  if (OutBox == nullptr) return;
  for (TWinControl* pBox : {static_cast<TWinControl*>(OutBox), static_cast<TWinControl*>(InBox)}) {
    for (int i = 0; i < pBox->ControlCount(); ++i) {
      // The cast passes over controls in a box that are not port panels.
      if (auto* pPanel = dynamic_cast<TPortFrame*>(pBox->Controls(i))) pPanel->vUpdateLabel();
    }
  }
}

void TSlaveFrame::vSetReadOnly(std::uint8_t u8ReadOnly) {
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) m_PortList.pGetPort(i)->vSetReadOnly(u8ReadOnly != 0);
}

// The latch afterwards makes the cleared state the current one. For analog outputs, and for the
// counters of type 4, the values from before the clear become the previous text.
void TSlaveFrame::vClearPorts() {
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) m_PortList.pGetPort(i)->vClearValue();
  vLatchOutputs();
}

void TSlaveFrame::vUpdateAnalogAlarmStates() {
  // Only types 1 and 2 have analog inputs; for the others the alarm states are left alone.
  if (m_u8DeviceType != 1 && m_u8DeviceType != 2) return;
  for (const char* pszIdentifier : {"AI1", "AI2"}) {
    TVexonPort* pPort = pGetPort(pszIdentifier);
    const double dRaw = pPort->u32GetRawValue();
    const bool bAd = pPort->bGetAdActive();
    std::uint8_t u8State = TVexonPort::ALARM_NONE;
    // The range limits are tested before the user's alarm limit on each side, so a raw value under
    // both counts as critically low. In A/D mode the user's limits are passed over and only the
    // two critical states remain. A value exactly on a limit raises no alarm.
    if (dRaw < TTAnalogPortFrame::RAW_MIN) {
      u8State = TVexonPort::ALARM_CRITICALLY_LOW;
    } else if (dRaw < pPort->dGetLowAlarmRaw() && !bAd) {
      u8State = TVexonPort::ALARM_LOW;
    } else if (dRaw > TTAnalogPortFrame::RAW_MAX) {
      u8State = TVexonPort::ALARM_CRITICALLY_HIGH;
    } else if (dRaw > pPort->dGetHighAlarmRaw() && !bAd) {
      u8State = TVexonPort::ALARM_HIGH;
    }
    pPort->vSetAlarmState(u8State);
  }
}

// ---- Unique port IDs --------------------------------------------------------

void TSlaveFrame::vGenerateIds(const String& strSlaveId) {
  String strCandidate = strSlaveId + NorvaBase::strRandomHex(4);
  // The old IDs must leave the shared list before it is read below, or they would count as taken.
  if (m_OwnIds.Count() > 0) vReleaseIds();
  // The IDs in use that a candidate could equal (those beginning with the
  // slave ID), read once: asking the shared list for each candidate would
  // make a workspace of slaves cost the square of its ports.
  std::unordered_set<String> inUse;
  // Without a shared list the loop does not run, and the IDs are unique within this module only.
  for (int i = 0; m_pSharedIds != nullptr && i < m_pSharedIds->Count(); ++i) {
    String strId = (*m_pSharedIds)[i];
    if (strId.starts_with(strSlaveId)) inUse.insert(std::move(strId));
  }
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
    while (inUse.count(strCandidate) != 0) strCandidate = strSlaveId + NorvaBase::strRandomHex(4);
    // The candidate enters the set as soon as it is used, so the next pass finds it taken and
    // draws a new one. That is what makes the IDs differ from port to port.
    m_PortList.pGetPort(i)->strId = strCandidate;
    inUse.insert(strCandidate);
    m_OwnIds.Add(strCandidate);
    // Entered in both lists: m_OwnIds tells vReleaseIds which entries of the shared list belong to
    // this module.
    if (m_pSharedIds != nullptr) m_pSharedIds->Add(strCandidate);
  }
}

void TSlaveFrame::vReleaseIds() {
  while (m_OwnIds.Count() > 0) {
    if (m_pSharedIds != nullptr) {
      // Takes out one entry per own ID; an ID no longer in the shared list is simply dropped from
      // the own list.
      const int iIndex = m_pSharedIds->IndexOf(m_OwnIds[0]);
      if (iIndex >= 0) m_pSharedIds->Delete(iIndex);
    }
    m_OwnIds.Delete(0);
  }
}

// Any value of u8Clear but 1 appends, so the IDs of several modules can be gathered in one list.
// Ports the device type does not use are included.
void TSlaveFrame::vGetPortIds(TStrings* pIds, std::uint8_t u8Clear) {
  if (u8Clear == 1) pIds->Clear();
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) pIds->Add(m_PortList.pGetPort(i)->strId);
}

TVexonPort* TSlaveFrame::pFindPort(const String& strId) const {
  // Ports without an ID yet are never found, not even by the empty text.
  if (strId.empty()) return nullptr;
  return m_PortList.pFindItem([&strId](const TVexonPort& port) { return port.strId == strId; });
}

void TSlaveFrame::vSetPortValueById(const String& strId, std::uint32_t u32Value) {
  if (TVexonPort* pPort = pFindPort(strId)) pPort->vSetValue(u32Value);
}

std::uint32_t TSlaveFrame::u32GetPortValueById(const String& strId) const {
  const TVexonPort* pPort = pFindPort(strId);
  // 0 stands for an unknown ID as well as for a port at 0; a caller that must tell them apart
  // needs pFindPort.
  return pPort != nullptr ? pPort->u32GetPortValue() : 0;
}

String TSlaveFrame::strGetPortLabel(const String& strId) const {
  const TVexonPort* pPort = pFindPort(strId);
  return pPort != nullptr ? pPort->strGetLabel() : String();
}

bool TSlaveFrame::bSetPortRouted(const String& strId, bool bRouted, const String& strRouteText) {
  TVexonPort* pPort = pFindPort(strId);
  // False says the port is not in this module, so a caller holding several modules can go on to
  // the next.
  if (pPort == nullptr) return false;
  pPort->vSetRouted(bRouted, strRouteText);
  return true;
}

// Goes through all inputs, whether or not the device type has them.
std::uint32_t TSlaveFrame::u32GetRoutedInputCount() const {
  std::uint32_t u32Count = 0;
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
    const TVexonPort* pPort = m_PortList.pGetPort(i);
    if (pPort->u8Direction == TVexonPort::DIRECTION_INPUT && pPort->bGetRouted()) ++u32Count;
  }
  return u32Count;
}

// ---- Collectors -------------------------------------------------------------

namespace {

// The first u32Count ports of a kind ("DO" with 4 gives DO1..DO4), filtered.
template <typename F>
void vAppendPorts(const TSlaveFrame& frame, TVexonPortList* pList, const char* pszPrefix,
                  std::uint32_t u32Count, F bTake) {
  // The device type's count sets the limit, not the port's enabled flag. The list receives
  // pointers into this frame's ports under their IDs, so it must not own them and must not outlive
  // the frame.
  for (std::uint32_t n = 1; n <= u32Count; ++n) {
    TVexonPort* pPort = frame.pGetPort(strNumbered(pszPrefix, n));
    if (bTake(*pPort)) pList->vAddPort(pPort, pPort->strId);
  }
}

bool bAny(const TVexonPort&) { return true; }
bool bRouted(const TVexonPort& port) { return port.bGetRouted(); }
bool bAvailable(const TVexonPort& port) { return port.bIsAvailable(); }

}  // namespace

void TSlaveFrame::vCollectDigitalOutputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "DO", u32DigitalCount(m_u8DeviceType), bAny);
}
void TSlaveFrame::vCollectDigitalInputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "DI", u32DigitalCount(m_u8DeviceType), bAny);
}
void TSlaveFrame::vCollectAnalogOutputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "AO", u32AnalogCount(m_u8DeviceType), bAny);
}
void TSlaveFrame::vCollectAnalogInputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "AI", u32AnalogCount(m_u8DeviceType), bAny);
}
void TSlaveFrame::vCollectCounterOutputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "CO", u32CounterCount(m_u8DeviceType), bAny);
}
void TSlaveFrame::vCollectCounterInputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "CI", u32CounterCount(m_u8DeviceType), bAny);
}
// Appends digital, then analog, then counter ports, without emptying the list first, as do the
// collectors it calls.
void TSlaveFrame::vCollectOutputPorts(TVexonPortList* pList) const {
  vCollectDigitalOutputPorts(pList);
  vCollectAnalogOutputPorts(pList);
  vCollectCounterOutputPorts(pList);
}
void TSlaveFrame::vCollectInputPorts(TVexonPortList* pList) const {
  vCollectDigitalInputPorts(pList);
  vCollectAnalogInputPorts(pList);
  vCollectCounterInputPorts(pList);
}
void TSlaveFrame::vCollectDigitalPorts(TVexonPortList* pList) const {
  vCollectDigitalOutputPorts(pList);
  vCollectDigitalInputPorts(pList);
}
void TSlaveFrame::vCollectRoutedDigitalInputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "DI", u32DigitalCount(m_u8DeviceType), bRouted);
}
void TSlaveFrame::vCollectRoutedAnalogInputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "AI", u32AnalogCount(m_u8DeviceType), bRouted);
}
void TSlaveFrame::vCollectRoutedCounterInputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "CI", u32CounterCount(m_u8DeviceType), bRouted);
}
void TSlaveFrame::vCollectRoutedInputPorts(TVexonPortList* pList) const {
  vCollectRoutedDigitalInputPorts(pList);
  vCollectRoutedAnalogInputPorts(pList);
  vCollectRoutedCounterInputPorts(pList);
}
// Counter outputs are not offered here, whatever their state.
void TSlaveFrame::vCollectAvailableOutputPorts(TVexonPortList* pList) const {
  vAppendPorts(*this, pList, "DO", u32DigitalCount(m_u8DeviceType), bAvailable);
  vAppendPorts(*this, pList, "AO", u32AnalogCount(m_u8DeviceType), bAvailable);
}

// ---- Device data texts ------------------------------------------------------

std::uint32_t TSlaveFrame::u32DigitalMask(const char* pszPrefix) const {
  // Any value but 0 sets the port's bit. On type 3, DO2 and DO5 give 32 + 1 = 33.
  const TMaskLayout layout = MaskLayoutOf(m_u8DeviceType);
  std::uint32_t u32Mask = 0;
  for (std::uint32_t n = 1; n <= u32DigitalCount(m_u8DeviceType); ++n) {
    if (pGetPort(strNumbered(pszPrefix, n))->u32GetPortValue() != 0) u32Mask |= layout.bits[n - 1];
  }
  return u32Mask;
}

void TSlaveFrame::vSetDigitalFromMask(const char* pszPrefix, std::uint32_t u32Mask) {
  const TMaskLayout layout = MaskLayoutOf(m_u8DeviceType);
  for (std::uint32_t n = 1; n <= u32DigitalCount(m_u8DeviceType); ++n) {
    // Ports whose bit is missing are set to 0, so the mask replaces the whole state: 5 on type 1
    // turns ports 1 and 3 on, 2 and 4 off.
    pGetPort(strNumbered(pszPrefix, n))->vSetValue((u32Mask & layout.bits[n - 1]) != 0 ? 1 : 0);
  }
}

String TSlaveFrame::strGetDigitalOutputText() const {
  if (u32DigitalCount(m_u8DeviceType) == 0) return "0";
  return strHex(u32DigitalMask("DO"), MaskLayoutOf(m_u8DeviceType).u16Digits);
}

// Three digits per output whatever the type: 256 and 16 give "100010".
String TSlaveFrame::strGetAnalogOutputText() const {
  return strHex(pGetPort("AO1")->u32GetPortValue(), 3) + strHex(pGetPort("AO2")->u32GetPortValue(), 3);
}

// Eight digits, or sixteen for type 4, where CO2 follows CO1.
String TSlaveFrame::strGetCounterOutputText() const {
  String strText = strHex(pGetPort("CO1")->u32GetPortValue(), 8);
  if (m_u8DeviceType == 4) strText += strHex(pGetPort("CO2")->u32GetPortValue(), 8);
  return strText;
}

String TSlaveFrame::strGetCounterModeDigit() const {
  // CO1 in auto mode counts 1 and CO2 counts 2, so both give "3".
  const std::uint32_t u32Mode =
      (pGetPort("CO1")->bGetAutoMode() ? 1 : 0) + (pGetPort("CO2")->bGetAutoMode() ? 2 : 0);
  return strHex(u32Mode, 1);
}

// Digital outputs keep one text and no previous one, so they are latched before a change, as
// vOnRemoteSet does; latching afterwards would lose the state to go back to.
void TSlaveFrame::vLatchDigitalOutputs() { m_strDigitalOutputText = strGetDigitalOutputText(); }

// Analog outputs are latched after a change: the new values become current and the former ones
// previous. A second latch with no change between makes both texts equal, and a restore then no
// longer goes back.
void TSlaveFrame::vLatchAnalogOutputs() {
  m_strPreviousAnalogText = m_strAnalogText;
  m_strAnalogText = strGetAnalogOutputText();
}

void TSlaveFrame::vLatchCounterOutputs() {
  m_strPreviousCounterText = m_strCounterText;
  m_strCounterText = strGetCounterOutputText();
}

// An output outside auto mode is remembered as zero. The previous text is not touched, so a
// restore still returns to the values latched before.
void TSlaveFrame::vRememberWrittenCounterOutputs() {
  m_strCounterText.clear();
  for (const char* pszIdentifier : {"CO1", "CO2"}) {
    const TVexonPort* pPort = pGetPort(pszIdentifier);
    m_strCounterText += pPort->bGetAutoMode() ? strHex(pPort->u32GetPortValue(), 8) : String("00000000");
  }
}

void TSlaveFrame::vLatchOutputs() {
  if (m_u8DeviceType < 1 || m_u8DeviceType > kMaxDeviceType) return;
  vLatchDigitalOutputs();
  if (m_u8DeviceType == 1 || m_u8DeviceType == 2) vLatchAnalogOutputs();
  // Type 5 latches its digital outputs alone.
  if (m_u8DeviceType == 4) vLatchCounterOutputs();
}

// Digital outputs and counter modes are read live, analog and counter values from their latched
// texts. A changed analog output therefore reaches this text only after vLatchAnalogOutputs. On
// type 1, DO1 and DO3 on with analog values 256 and 16 give "5100010".
String TSlaveFrame::strGetOutputBits() const {
  switch (m_u8DeviceType) {
    case 1: case 2: return strGetDigitalOutputText() + m_strAnalogText;
    case 3: return strGetDigitalOutputText();
    case 4: return strGetDigitalOutputText() + strGetCounterModeDigit() + m_strCounterText;
    // Eight zeros hold the counter output's place, whatever CO1 contains.
    case 5: return strGetDigitalOutputText() + "00000000";
    default: return "";
  }
}

// Same field order as strGetOutputBits, but with live values throughout, and with CO1's value for
// type 5.
String TSlaveFrame::strGetSafeModeText() const {
  switch (m_u8DeviceType) {
    case 1: case 2: return strGetDigitalOutputText() + strGetAnalogOutputText();
    case 3: return strGetDigitalOutputText();
    case 4: return strGetDigitalOutputText() + strGetCounterModeDigit() + strGetCounterOutputText();
    case 5: return strGetDigitalOutputText() + strHex(pGetPort("CO1")->u32GetPortValue(), 8);
    default: return "";
  }
}

// On type 1, "5100010" turns DI1 and DI3 on and sets AI1 to 256 and AI2 to 16. Fields missing from
// a short text are set to 0.
void TSlaveFrame::vDecodePortData(const String& strText) {
  switch (m_u8DeviceType) {
    case 1: case 2:
      vSetDigitalFromMask("DI", u32HexPart(strText, 1, 1));
      pGetPort("AI1")->vSetValue(u32HexPart(strText, 2, 3));
      pGetPort("AI2")->vSetValue(u32HexPart(strText, 5, 3));
      break;
    case 3:
      vSetDigitalFromMask("DI", u32HexPart(strText, 1, 2));
      break;
    case 4:
      vSetDigitalFromMask("DI", u32HexPart(strText, 1, 1));
      // The second digit is skipped, so the counters start at position 3.
      pGetPort("CI1")->vSetValue(u32HexPart(strText, 3, 8));
      // CI2 is set only when the text goes past CI1's eight digits; otherwise it keeps its value.
      if (strPart(strText, 3, String::npos).size() > 8) pGetPort("CI2")->vSetValue(u32HexPart(strText, 11, 8));
      break;
    case 5:
      vSetDigitalFromMask("DI", u32HexPart(strText, 1, 1));
      pGetPort("CI1")->vSetValue(u32HexPart(strText, 2, 8));
      break;
    default:
      break;
  }
}

// Reads the layout that strGetOutputBits writes. Each value goes through vSetValue, so an analog
// field outside the raw range is pulled back by the port's own handler.
void TSlaveFrame::vDecodeOutputData(const String& strText) {
  switch (m_u8DeviceType) {
    case 1: case 2:
      vSetDigitalFromMask("DO", u32HexPart(strText, 1, 1));
      pGetPort("AO1")->vSetValue(u32HexPart(strText, 2, 3));
      pGetPort("AO2")->vSetValue(u32HexPart(strText, 5, 3));
      break;
    case 3:
      vSetDigitalFromMask("DO", u32HexPart(strText, 1, 2));
      break;
    case 4:
      vSetDigitalFromMask("DO", u32HexPart(strText, 1, 1));
      // Position 2 holds the counter mode digit, which is not taken over here; the values stand at
      // 3 to 10 and 11 to 18.
      pGetPort("CO1")->vSetValue(u32HexPart(strText, 3, 8));
      pGetPort("CO2")->vSetValue(u32HexPart(strText, 11, 8));
      break;
    case 5:
      vSetDigitalFromMask("DO", u32HexPart(strText, 1, 1));
      pGetPort("CO1")->vSetValue(u32HexPart(strText, 2, 8));
      pGetPort("CO2")->vSetValue(0);
      break;
    default:
      break;
  }
}

void TSlaveFrame::vSetPortsConfirmed(std::initializer_list<const char*> identifiers) {
  for (const char* pszIdentifier : identifiers) pGetPort(pszIdentifier)->vSetConfirmed(true);
}

// Digital outputs go back to their latched text, analog and counter outputs to the previous one.
// Current and previous text are equal afterwards, so a second restore changes nothing more.
void TSlaveFrame::vRestoreOutputs() {
  if (m_u8DeviceType < 1 || m_u8DeviceType > kMaxDeviceType) return;
  vSetDigitalFromMask("DO", static_cast<std::uint32_t>(NorvaBase::StringHexToInt(m_strDigitalOutputText)));
  if (m_u8DeviceType == 1 || m_u8DeviceType == 2) {
    m_strAnalogText = m_strPreviousAnalogText;
    pGetPort("AO1")->vSetValue(u32HexPart(m_strAnalogText, 1, 3));
    // The latched text has no digital digit in front, so AO2 starts at 4 here and not at 5 as in
    // the device text.
    pGetPort("AO2")->vSetValue(u32HexPart(m_strAnalogText, 4, 3));
  } else if (m_u8DeviceType == 4) {
    m_strCounterText = m_strPreviousCounterText;
    pGetPort("CO1")->vSetValue(u32HexPart(m_strCounterText, 1, 8));
    pGetPort("CO2")->vSetValue(u32HexPart(m_strCounterText, 9, 8));
  }
  // The outputs are confirmed again because no write is under way for them any more.
  vSetPortsConfirmed({"DO1", "DO2", "DO3", "DO4"});
  if (m_u8DeviceType == 3) vSetPortsConfirmed({"DO5", "DO6"});
}

// ---- The module node --------------------------------------------------------

std::uint8_t TSlaveFrame::u8ReadDeviceType(TXMLNode* pNode) {
  const std::int32_t i32Type = pNode->i32GetAttributeValue("DEVICE_TYPE", "");
  // Checked before the value is narrowed: 256 cast to a byte would pass as type 0.
  if (i32Type < 0 || i32Type > kMaxDeviceType) {
    throw EConvertError("'" + NorvaBase::strIntToText(i32Type) + "' is not a valid device type");
  }
  return static_cast<std::uint8_t>(i32Type);
}

void TSlaveFrame::vWritePorts(TXMLNode* pNode, bool bWithIds) const {
  // Ports the device type lacks are written as well, so a node has the same twenty children for
  // any type.
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
    TXMLNode* pPortNode = pNode->AddNode(PORT_IDENTIFIERS[i]);
    if (bWithIds) {
      m_PortList.pGetPort(i)->vWriteXmlWithId(pPortNode);
    } else {
      m_PortList.pGetPort(i)->vWriteXml(pPortNode);
    }
  }
}

void TSlaveFrame::vWriteSettings(TXMLNode* pNode, std::uint8_t u8WithIds) const {
  pNode->AddAttribute("DEVICE_TYPE", NorvaBase::strIntToText(m_u8DeviceType));
  pNode->AddAttribute("SAFE_MODE_SETTINGS", m_strSafeModeSettings);
  // The IDs go into one attribute, separated by colons; a port without an ID leaves an empty
  // entry, which keeps the others at their positions.
  if (u8WithIds == 1) {
    String strIds;
    for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
      if (i > 0) strIds += ":";
      strIds += m_PortList.pGetPort(i)->strId;
    }
    pNode->AddAttribute("PORT_ID_LIST", strIds);
  }
  vWritePorts(pNode, false);
}

void TSlaveFrame::vReadSettings(TXMLNode* pNode, std::uint8_t u8WithIds) {
  if (pNode == nullptr) return;
  // Must come before the port nodes are read, since setting the type clears every port. A port
  // whose node is missing stays cleared.
  vSetDeviceType(u8ReadDeviceType(pNode));
  m_strSafeModeSettings = pNode->strGetAttributeValue("SAFE_MODE_SETTINGS", "");
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
    if (TXMLNode* pPortNode = pNode->GetNode(PORT_IDENTIFIERS[i])) m_PortList.pGetPort(i)->vReadXml(pPortNode);
  }
  if (u8WithIds != 1 || pNode->GetAttribute("PORT_ID_LIST") == nullptr) return;
  TStringList ids;
  NorvaBase::vSplitText(pNode->strGetAttributeValue("PORT_ID_LIST", ""), ":", &ids);
  // A shorter list leaves the remaining ports with the IDs they had, and entries beyond the
  // twentieth are ignored.
  for (std::uint32_t i = 0; i < PORT_COUNT && i < static_cast<std::uint32_t>(ids.Count()); ++i) {
    const String strId = ids[static_cast<int>(i)];
    m_PortList.pGetPort(i)->strId = strId;
    // Recorded as own, so that vReleaseIds can later take it out of the shared list.
    m_OwnIds.Add(strId);
    if (m_pSharedIds != nullptr) m_pSharedIds->Add(strId);
  }
}

void TSlaveFrame::vWriteNetworkSettings(TXMLNode* pNode) const {
  pNode->AddAttribute("DEVICE_TYPE", NorvaBase::strIntToText(m_u8DeviceType));
  pNode->AddAttribute("SAFE_MODE_SETTINGS", m_strSafeModeSettings);
  // Here each port node carries its own ID, so no PORT_ID_LIST is written.
  vWritePorts(pNode, true);
}

// Sets the type first for the same reason as vReadSettings. The IDs come with the port nodes, and
// this method enters them in neither m_OwnIds nor the shared list.
void TSlaveFrame::vReadNetworkSettings(TXMLNode* pNode) {
  if (pNode == nullptr) return;
  vSetDeviceType(u8ReadDeviceType(pNode));
  m_strSafeModeSettings = pNode->strGetAttributeValue("SAFE_MODE_SETTINGS", "");
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
    if (TXMLNode* pPortNode = pNode->GetNode(PORT_IDENTIFIERS[i])) {
      m_PortList.pGetPort(i)->vReadXmlWithId(pPortNode);
    }
  }
  // The node states the slave as its host knows it, so no port is left waiting for a confirmation.
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) m_PortList.pGetPort(i)->vSetConfirmed(true);
}

// A value that cannot be read throws with the earlier ports already changed; vOnRemoteSet latches
// the digital outputs beforehand and calls vRestoreOutputs when that happens. A missing module or
// port node leaves the values as they are.
void TSlaveFrame::vReadOutputPortValues(TXMLNode* pNode) {
  if (pNode == nullptr) return;
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) {
    TVexonPort* pPort = m_PortList.pGetPort(i);
    TXMLNode* pPortNode = pNode->GetNode(PORT_IDENTIFIERS[i]);
    // Another PC's write sets values only, and leaves the outputs that a
    // route or an action drives to them.
    if (pPortNode != nullptr && pPort->u8Direction == TVexonPort::DIRECTION_OUTPUT && !pPort->bGetRouted() &&
        !pPort->bGetAutomated()) {
      pPort->vReadValueXml(pPortNode);
    }
  }
  // Confirms all ports, including inputs and the outputs passed over above.
  for (std::uint32_t i = 0; i < PORT_COUNT; ++i) m_PortList.pGetPort(i)->vSetConfirmed(true);
}
