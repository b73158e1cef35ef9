/*
 * Runs the window of one slave device: its base unit, up to three extension modules, and the
 * exchange of packets with it. A timer tick, a button or a click on an output leads to
 * vSendRequest, which fills a packet of the comm stack; the answer returns through vOnAnswer or
 * vOnRemoteAnswer to vProcessAnswer, which decodes the values into the modules, hands changed
 * inputs to the route list and may send a follow-up request. m_u8Busy stands for a running read
 * and m_u8Sending for a write awaiting its answer; together with the update mode they decide when
 * the timer runs and the buttons are enabled. The order in which they are cleared matters, since
 * ending busy with a write still pending sends it again.
 */
#include "slaves/TSlave.h"

#include <algorithm>
#include <set>

#include "comm/Commport.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "comm/Vexonprotocol.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/ScopeExit.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "platform/Dialogs.h"
#include "platform/EventDispatch.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/Routelistinterface.h"

namespace {

// Window widths by module count, and the lefts of Ext1..Ext3, for the
// narrow styles (2 output only, 3 input only) and the normal ones.
constexpr std::array<int, 4> kNarrowWidths = {176, 337, 501, 666};
// Indexed by the number of extensions shown: two extensions in a normal style give 995.
constexpr std::array<int, 4> kNormalWidths = {340, 666, 995, 1323};
constexpr std::array<int, 3> kNarrowLefts = {168, 332, 496};
constexpr std::array<int, 3> kNormalLefts = {332, 660, 988};
constexpr int kShownWidth = 337;
// Indexed by the update mode, so the order has to follow the mode values.
constexpr const char* kUpdateModeNames[] = {"Auto", "Manual", "Time"};
// The two intervals are in milliseconds, the write limit below is in seconds.
constexpr std::uint32_t kAutoInterval = 250;
constexpr std::uint32_t kMinimumInterval = 1000;
// In timed mode with a shorter period than this, both buttons are disabled and clicks on outputs
// are refused.
constexpr std::uint32_t kMinimumWriteSeconds = 3;

}  // namespace

// Creates the controls and the modules, sets the handlers and shows the window as the last step.
// Comm stack, COM port and route list are not set here; vSendRequest and the route code test for
// null until they are.
TMDIChild::TMDIChild(TComponent* AOwner, int iLeft, int iTop, std::uint8_t u8LayoutStyle)
    : TForm(AOwner), m_iLeft(iLeft), m_iTop(iTop), m_u8LayoutStyle(u8LayoutStyle) {
  SetCaption("MDI Child");
  SetFormStyle(fsMDIChild);
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu});
  SetClientWidth(1050);
  SetClientHeight(285);
  SetPosition(poDefault);

  OperationLed = new TLed(this);
  OperationLed->Name = "OperationLed";
  OperationLed->SetParent(this);
  OperationLed->SetBounds(4, 4, 321, 21);
  OperationLed->vSetLedShape(lsRectangle);
  OperationLed->vSetONColor(clRed);
  OperationLed->vSetOFFColor(clSilver);
  OperationLed->vSetColorDisabled(clYellow);
  OperationLed->vSetLedText("Operation");
  OperationLed->vSetLedTextEnabled(true);
  OperationLed->vSetLedTextFontStyle({fsBold});
  OperationLed->vSetLedTextFontSize(10);
  Led0Label = new TLabel(this);
  Led0Label->Name = "Led0Label";
  Led0Label->SetParent(this);
  Led0Label->SetLeft(328);
  Led0Label->SetTop(8);
  Led0Label->Font.SetStyle({fsBold});

  // Ties the named members to the array, so Ext0 and m_Modules[0] are the same frame and code may
  // use either.
  TSlaveFrame** const apModules[] = {&Ext0, &Ext1, &Ext2, &Ext3};
  for (std::uint32_t i = 0; i < m_Modules.size(); ++i) {
    TSlaveFrame* pModule = new TSlaveFrame(this);
    pModule->Name = "Ext" + NorvaBase::strIntToText(i);
    pModule->SetParent(this);
    pModule->SetBounds(2 + 328 * static_cast<int>(i), 25, 329, 214);
    *apModules[i] = pModule;
    m_Modules[i] = pModule;
  }
  // The base unit is always there: its panels come first in the tab order.
  Ext0->vSetPresent(1);
  ManualUpdateButton = new TButton(this);
  ManualUpdateButton->Name = "ManualUpdateButton";
  ManualUpdateButton->SetParent(this);
  ManualUpdateButton->SetCaption("Manual Update");
  ManualUpdateButton->SetBounds(172, 242, 149, 21);
  SendAnalogDataButton = new TButton(this);
  SendAnalogDataButton->Name = "SendAnalogDataButton";
  SendAnalogDataButton->SetParent(this);
  SendAnalogDataButton->SetCaption("Send Analog Data");
  SendAnalogDataButton->SetBounds(10, 242, 149, 21);
  StatusBar = new TStatusBar(this);
  StatusBar->Name = "StatusBar";
  StatusBar->SetParent(this);
  // The order counts: vUpdateStatusBar writes panels 0 to 4 by index. These texts are placeholders
  // until its first call.
  const std::pair<const char*, int> panels[] = {
      {"Manual", 50}, {"00:00:00", 60}, {"1", 20}, {"ComPort1", 125}, {"Disconnected", 80}, {"", 50}};
  for (const auto& [pszText, iWidth] : panels) {
    TStatusPanel* pPanel = StatusBar->Panels()->Add();
    pPanel->SetText(pszText);
    pPanel->SetWidth(iWidth);
  }
  UpdateTimer = new TTimer(this);
  UpdateTimer->Name = "UpdateTimer";
  // Off until vSetUpdateMode picks a mode that polls.
  UpdateTimer->SetEnabled(false);
  UpdateTimer->SetInterval(0);
  UpdateTimer->OnTimer = [this](TObject* Sender) { UpdateTimerTimer(Sender); };
  ManualUpdateButton->OnClick = [this](TObject* Sender) { ManualUpdateButtonClick(Sender); };
  SendAnalogDataButton->OnClick = [this](TObject* Sender) { SendAnalogDataButtonClick(Sender); };
  VexonProt = new TVexonProtocol(this);
  // Packet callbacks hold weak references to this pointer and give up once it is gone, so an
  // answer arriving after the window closed does not reach a deleted object.
  m_pAlive = std::make_shared<TMDIChild*>(this);
  // Both lists only borrow ports that belong to the modules; clearing them must not delete the
  // ports.
  m_ChangedPorts.vSetOwnsObjects(false);
  m_ChangedRoutedPorts.vSetOwnsObjects(false);

  // The base type decides which buttons show and how they are named, so a change of type has to
  // run the layout again. The explicit call below covers the case where setting type 1 reports no
  // change.
  Ext0->OnDeviceTypeChanged = [this] { vLayoutFrames(m_u8LayoutStyle); };
  Ext0->vSetDeviceType(1);
  vLayoutFrames(m_u8LayoutStyle);
  vSetReadOnly(0);
  vCreatePopupMenu();

  // Set before Show, because showing the window runs FormShow, which connects the modules' events
  // and fills m_AllPorts.
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
  // The window is visible from the start, as the main window expects to
  // wire a shown window.
  Show();
}

TMDIChild::~TMDIChild() {
  // Goes first, so that callbacks find the window gone before anything else is taken down. The two
  // dialogs are shared between the windows and are unbound only if they point at this one.
  m_pAlive.reset();
  if (UnitConversion != nullptr && UnitConversion->pGetSlave() == this) UnitConversion->vSetExtensions(nullptr);
  if (SafeModeSettingsForm != nullptr && SafeModeSettingsForm->pGetSlave() == this) {
    SafeModeSettingsForm->vSetSlave(nullptr);
  }
}

void TMDIChild::vSetIdList(TStrings* pIdList) {
  m_pIdList = pIdList;
  for (TSlaveFrame* pModule : m_Modules) pModule->vSetIdList(pIdList);
}

// ---- Form events ------------------------------------------------------------

void TMDIChild::FormShow(TObject*) {
  // The form was created with a default position; the wanted one is applied when it is shown.
  SetLeft(m_iLeft);
  SetTop(m_iTop);
  Ext0->vSetPresent(1);
  if (UnitConversion != nullptr) UnitConversion->vSetExtensions(this);
  const char* const apszExtNames[] = {"", "Extension 1", "Extension 2", "Extension 3"};
  for (std::uint32_t i = 0; i < m_Modules.size(); ++i) {
    TSlaveFrame* pModule = m_Modules[i];
    pModule->vSetExtName(apszExtNames[i]);
    pModule->OnPortValueChanged = [this](TSlaveFrame* pFrame, TVexonPort* pPort) { vOnPortEvent(pFrame, pPort); };
    pModule->OnPortRefresh = [this](TObject*) { vOnModuleChanged(); };
    // The names cross over: OnInputChanged feeds the lists of changed ports through
    // vOnPortValueChanged, while OnPortValueChanged above is just passed on as an event.
    pModule->OnInputChanged = [this](TSlaveFrame* pFrame, TVexonPort* pPort) { vOnPortValueChanged(pFrame, pPort); };
    pModule->OnDigitalOutputClick = [this](TSlaveFrame* pFrame, TVexonPort* pPort) { vOnOutputPortClick(pFrame, pPort); };
    pModule->OnCounterClearRequest = [this](TSlaveFrame* pFrame, TVexonPort* pPort) { vOnCounterClear(pFrame, pPort); };
  }
  vLayoutFrames(m_u8LayoutStyle);
  SetWidth(kShownWidth);
  vUpdateStatusBar();
  // Showing again (after a hide) must not list the ports twice.
  m_AllPorts.vClear();
  for (TSlaveFrame* pModule : m_Modules) m_AllPorts.vAssignFrom(*pModule->pGetPortList());
  // From here on changes of name and modules are announced through OnSlaveChanged; while the
  // window is being set up they stay silent.
  m_bShown = true;
}

void TMDIChild::FormClose(TObject*, TCloseAction& Action) {
  // The refusal for remote slaves and the question apply when the operator closes the window. When
  // the main window closes it, the flag is set and both are skipped.
  if (m_u8ClosedByMainWindow == 0) {
    if (m_u8Remote != 0) {
      NorvaBase::vShowErrorMessage("Cannot close remote slave!");
      Action = caNone;
      return;
    }
    if (!NorvaBase::bAskQuestion("Are you sure you want to close slave?")) {
      Action = caNone;
      return;
    }
  }
  // Fired while the window is still whole, so the receiver can unregister it; caFree has it
  // deleted afterwards.
  vFireEvent(OnSlaveClosed, this);
  Action = caFree;
  m_AllPorts.vClear();
}

void TMDIChild::FormActivate(TObject*) {
  // A dialog that is open follows the active slave window; a hidden one is left alone.
  if (UnitConversion != nullptr && UnitConversion->Visible()) UnitConversion->vSetExtensions(this);
}

// ---- Identity and layout ----------------------------------------------------

void TMDIChild::vSetName(const String& strName) {
  if (strName == m_strName) return;
  m_strName = strName;
  vUpdateCaption();
  for (TSlaveFrame* pModule : m_Modules) pModule->vSetSlaveName(strName);
  if (m_bShown) vFireEvent(OnSlaveChanged, this);
}

// For a local slave the list of used addresses is kept in step: moving from 5 to 7 removes 5 and
// adds 7, and an address of 0 asks the list for a free one. A remote slave takes the number as
// given, without touching the list.
void TMDIChild::vSetAddress(std::uint32_t u32Address) {
  if (m_u8Remote == 0 && m_pUsedAddresses != nullptr) {
    if (u32Address == 0) {
      u32Address = m_pUsedAddresses->u32AddFreeSID();
    } else {
      if (m_pUsedAddresses->bContainsSID(m_u32Address)) m_pUsedAddresses->vRemoveSID(m_u32Address);
      m_pUsedAddresses->vAddSID(u32Address);
    }
  }
  m_u32Address = u32Address;
  vUpdateStatusBar();
}

void TMDIChild::vSetHostProgramId(const String& strProgramId) {
  m_strHostProgramId = strProgramId;
  vUpdateCaption();
}

// Takes three hex digits, one for each extension position: 1 to E is a device type, 0 and F stand
// for no module. A text of another length or with other characters throws, so callers have to be
// ready for that; the answer code catches it and reports an error.
void TMDIChild::vSetExtensions(const String& strExtensions) {
  // Checked whole before anything changes: a bad text leaves the modules,
  // their ports and routes as they were.
  if (strExtensions.size() != 3 || !NorvaBase::bIsHexString(strExtensions)) {
    throw Exception(NorvaBase::strExceptionText("Invalid HexString '" + strExtensions + "'",
                                                "TMDIChild::vSetExtensions"));
  }
  // Compared in upper case, so "f1f" and "F1F" count as the same equipment and leave ports and
  // routes alone.
  const String strText = UpperCase(strExtensions);
  if (strText != m_strPortTypeText) {
    for (std::uint32_t n = 1; n <= 3; ++n) {
      if (strText[n - 1] == m_strPortTypeText[n - 1]) continue;
      // Routes go before the ports, while the module still has the ids by which the route list
      // finds them.
      if (m_pRouteList != nullptr) m_pRouteList->vRemoveRoutesOfPorts(m_Modules[n]->pGetOwnIdList());
      m_Modules[n]->vClearPorts();
    }
    m_u32ModuleCount = 0;
    // Two texts are kept: m_strPortTypeText has the positions as reported, for comparing and for
    // requests, while m_strExtensions has them packed to the front and matches m_Modules.
    m_strPortTypeText = strText;
    m_strExtensions = strText;
    // Present modules move to the front: F1F becomes 1FF.
    if (m_strExtensions != "FFF") {
      // From "F1F" the erase leaves "1", and the resize fills it up to "1FF".
      std::erase(m_strExtensions, 'F');
      m_strExtensions.resize(3, 'F');
    }
    for (std::uint32_t n = 1; n <= 3; ++n) {
      const char cType = m_strExtensions[n - 1];
      // A to E give 10 to 14 and count as modules; F gives 15 and falls outside the range, as does
      // 0.
      const std::int32_t i32Digit = NorvaBase::StringHexToInt(String(1, cType));
      if (i32Digit >= 1 && i32Digit <= 14) {
        m_Modules[n]->vSetDeviceType(u8GetPortTypeCode(cType));
        m_Modules[n]->vSetPresent(1);
        ++m_u32ModuleCount;
      } else {
        m_Modules[n]->vSetPresent(0);
      }
    }
    // The packing above put the present modules first, so a comparison with their number is
    // enough.
    for (std::uint32_t n = 1; n <= 3; ++n) m_Modules[n]->SetVisible(n <= m_u32ModuleCount);
    vFireEvent(OnExtensionsChanged, this);
  }
  vLayoutFrames(m_u8LayoutStyle);
}

void TMDIChild::vLayoutFrames(std::uint8_t u8LayoutStyle) {
  m_u8LayoutStyle = u8LayoutStyle;
  // Type 5 has no button for sending and a lower window with the update button moved up. Type 4
  // and the rest differ in the caption.
  switch (Ext0->u8GetDeviceType()) {
    case 5:
      SendAnalogDataButton->SetVisible(false);
      ManualUpdateButton->SetTop(145);
      SetHeight(212);
      break;
    case 4:
      SendAnalogDataButton->SetCaption("Send Counter Data");
      break;
    default:
      SendAnalogDataButton->SetCaption("Send Analog Data");
  }
  const bool bNarrow = u8LayoutStyle == 2 || u8LayoutStyle == 3;
  OperationLed->SetBounds(4, 4, bNarrow ? 157 : 320, 21);
  const auto& lefts = bNarrow ? kNarrowLefts : kNormalLefts;
  for (std::uint32_t n = 1; n <= 3; ++n) m_Modules[n]->SetLeft(lefts[n - 1]);
  // The width follows the number of present extensions, so m_u32ModuleCount has to be up to date
  // before the layout runs; the min keeps the index within the table.
  SetWidth((bNarrow ? kNarrowWidths : kNormalWidths)[std::min<std::uint32_t>(m_u32ModuleCount, 3)]);
  for (TSlaveFrame* pModule : m_Modules) pModule->vSetLayout(u8LayoutStyle);
}

// ---- Ports by unique ID -----------------------------------------------------

TVexonPort* TMDIChild::pGetPortById(const String& strId) const {
  // Looks through all four modules, absent ones included, unlike bSetPortRouted, which visits the
  // present ones.
  for (TSlaveFrame* pModule : m_Modules) {
    if (TVexonPort* pPort = pModule->pFindPort(strId)) return pPort;
  }
  return nullptr;
}

void TMDIChild::vSetPortValueById(const String& strId, std::uint32_t u32Value) {
  if (TVexonPort* pPort = pGetPortById(strId)) pPort->vSetValue(u32Value);
}

// An unknown id gives 0 as well, so a caller that has to tell it from a real 0 should use
// pGetPortById.
std::uint32_t TMDIChild::u32GetPortValueById(const String& strId) const {
  const TVexonPort* pPort = pGetPortById(strId);
  return pPort != nullptr ? pPort->u32GetPortValue() : 0;
}

// The walk over the modules cannot be stopped, so bDone keeps the later ones from being asked once
// a module has taken the change.
bool TMDIChild::bSetPortRouted(const String& strId, bool bRouted, const String& strRouteText) {
  bool bDone = false;
  vForPresentModules([&](TSlaveFrame* pModule) {
    if (!bDone) bDone = pModule->bSetPortRouted(strId, bRouted, strRouteText);
  });
  return bDone;
}

// A port of the second extension reads "Extension 2->" and its label, one of the base unit just
// its label. An unknown id gives an empty text.
String TMDIChild::strGetPortDescription(const String& strId) const {
  for (std::uint32_t i = 0; i < m_Modules.size(); ++i) {
    if (!m_Modules[i]->bHasPortId(strId)) continue;
    const String strPrefix = i == 0 ? String() : "Extension " + NorvaBase::strIntToText(i) + "->";
    return strPrefix + m_Modules[i]->strGetPortLabel(strId);
  }
  return String();
}

void TMDIChild::vLatchAnalogOutputs() {
  for (TSlaveFrame* pModule : m_Modules) pModule->vLatchAnalogOutputs();
}

void TMDIChild::vRestoreOutputs() {
  for (TSlaveFrame* pModule : m_Modules) pModule->vRestoreOutputs();
}

void TMDIChild::vOnModuleChanged() {
  if (m_bShown) vFireEvent(OnSlaveChanged, this);
}

void TMDIChild::vOnPortEvent(TSlaveFrame*, TVexonPort* pPort) { vFireEvent(OnPortEvent, this, pPort); }

// ---- Status -----------------------------------------------------------------

void TMDIChild::vUpdateCaption() {
  String strCaption = m_strName;
  // A remote slave's caption grows to the form "name [remote on id] [read only]". The read-only
  // mark of a local slave is not shown.
  if (m_u8Remote != 0) {
    strCaption += " [remote on " + m_strHostProgramId + "]";
    if (m_u8ReadOnly != 0) strCaption += " [read only]";
  }
  SetCaption(strCaption);
}

void TMDIChild::vUpdateStatusBar() {
  TStatusPanels* pPanels = StatusBar->Panels();
  // A mode outside the table leaves the panel blank instead of reading past its end.
  pPanels->Items(0)->SetText(m_u8UpdateMode < 3 ? kUpdateModeNames[m_u8UpdateMode] : "");
  pPanels->Items(1)->SetText(m_UpdateTime.strGetTime());
  pPanels->Items(2)->SetText(NorvaBase::strIntToText(m_u32Address));
  pPanels->Items(3)->SetText(m_u8Remote != 0 ? m_strHostAddress : m_strConnectionName);
  pPanels->Items(4)->SetText(bIsConnected() ? "Connected" : "Disconnected");
}

// A remote slave relies on the state last told through vSetRemoteConnected; a local one asks its
// COM connection, and without a COM port it counts as disconnected.
bool TMDIChild::bIsConnected() const {
  if (m_u8Remote != 0) return m_u8RemoteConnected != 0;
  const TComPortConnection* pConnection = pGetCommPortConnection();
  return pConnection != nullptr && pConnection->bGetConnected();
}

// Looked up by name on each call, so after vSetConnectionType the next request uses the new port
// without further steps.
TComPortConnection* TMDIChild::pGetCommPortConnection() const {
  return m_pComPort != nullptr ? m_pComPort->pGetConnection(m_strConnectionName) : nullptr;
}

// The index counts from 0, the names from 1: index 0 gives "ComPort1".
void TMDIChild::vSetConnectionType(std::uint8_t u8Index) {
  m_u8ConnectionType = u8Index;
  m_strConnectionName = "ComPort" + NorvaBase::strIntToText(u8Index + 1);
  vUpdateStatusBar();
}

void TMDIChild::vSetComPort(TComPort* pComPort) {
  m_pComPort = pComPort;
  vUpdateConnectionState();
}

void TMDIChild::vSetRemoteConnected(std::uint8_t u8Connected) {
  m_u8RemoteConnected = u8Connected;
  vUpdateConnectionState();
}

void TMDIChild::vUpdateConnectionState() {
  vUpdateStatusBar();
  // This is the LED's colour while there is no error: green when connected, grey when not. An
  // error shows in the red ON colour instead.
  OperationLed->vSetOFFColor(bIsConnected() ? RGB(0, 255, 0) : RGB(192, 192, 192));
}

// The caption names the marks, so it follows their changes.
void TMDIChild::vSetRemote(std::uint8_t u8Remote) {
  const bool bChanged = u8Remote != m_u8Remote;
  m_u8Remote = u8Remote;
  // Taking away the system menu also takes away the close box, in line with FormClose, which
  // refuses to close a remote slave.
  SetBorderIcons(u8Remote != 0 ? TBorderIcons{} : TBorderIcons{biSystemMenu});
  if (bChanged) vUpdateCaption();
}

void TMDIChild::vSetReadOnly(std::uint8_t u8ReadOnly) {
  const bool bChanged = u8ReadOnly != m_u8ReadOnly;
  m_u8ReadOnly = u8ReadOnly;
  for (TSlaveFrame* pModule : m_Modules) pModule->vSetReadOnly(u8ReadOnly);
  if (bChanged) vUpdateCaption();
}

void TMDIChild::vReadAlarmSettings() {
  // Without settings, or without an ALARM node, the present values stay.
  TXMLNode* pAlarm = m_pSettings != nullptr ? m_pSettings->GetNode("ALARM", false) : nullptr;
  if (pAlarm == nullptr) return;
  // A value that is no number takes the key's default.
  auto u32Read = [pAlarm](const char* pszKey, std::int32_t i32Default) {
    // "abc" gives the default and "-5" becomes 0, so the cast to unsigned cannot turn a negative
    // number into a huge one.
    const std::int32_t i32Value =
        StrToIntDef(pAlarm->strGetAttributeValue(pszKey, IntToStr(i32Default)), i32Default);
    return static_cast<std::uint32_t>(std::max(i32Value, 0));
  };
  m_u32LostConnectionCounter = 0;
  m_u32LostConnectionLimit = u32Read("LOST_CONNECTION_COUNT", 1);
  m_u32LostConnectionTime = u32Read("LOST_CONNECTION_TIME", 10);
  m_u8LostConnectionMode = 0;
  m_u8LostConnectionEnabled = u32Read("LOST_CONNECTION_ENABLED", 0) != 0 ? 1 : 0;
}

std::uint32_t TMDIChild::u32GetRoutedInputCount() const {
  std::uint32_t u32Count = 0;
  for (const TSlaveFrame* pModule : m_Modules) u32Count += pModule->u32GetRoutedInputCount();
  return u32Count;
}

void TMDIChild::vGenerateIds() {
  // Drawn again until the id is not in the shared list. The modules then build their own ids on
  // this one, so it has to be settled before them.
  String strCandidate = m_strHostProgramId + NorvaBase::strRandomHex(4);
  while (m_pIdList != nullptr && m_pIdList->IndexOf(strCandidate) >= 0) {
    strCandidate = m_strHostProgramId + NorvaBase::strRandomHex(4);
  }
  m_strSlaveId = strCandidate;
  if (m_pIdList != nullptr) m_pIdList->Add(m_strSlaveId);
  for (TSlaveFrame* pModule : m_Modules) pModule->vGenerateIds(m_strSlaveId);
}

// Counterpart of vGenerateIds. It has to run before ids are generated anew: the old slave id is
// overwritten there and its entry would stay in the list.
void TMDIChild::vReleaseIds() {
  if (m_pIdList != nullptr) {
    const int iIndex = m_pIdList->IndexOf(m_strSlaveId);
    if (iIndex >= 0) m_pIdList->Delete(iIndex);
  }
  for (TSlaveFrame* pModule : m_Modules) pModule->vReleaseIds();
}

void TMDIChild::vUpdateAnalogAlarmStates() {
  // Alarm states of a remote slave are not worked out in this window.
  if (m_u8Remote != 0) return;
  for (TSlaveFrame* pModule : m_Modules) pModule->vUpdateAnalogAlarmStates();
}

// ---- Collectors -------------------------------------------------------------

template <typename F>
void TMDIChild::vForPresentModules(F f) const {
  // The base unit is always included and comes first. The extensions follow in packed order, and
  // strBuildSetData depends on this order.
  f(Ext0);
  for (std::uint32_t n = 1; n <= 3; ++n) {
    if (m_strExtensions[n - 1] != 'F') f(m_Modules[n]);
  }
}

template <typename F>
void TMDIChild::vCollect(TVexonPortList* pList, std::uint8_t u8LocalOnly, F collect) const {
  // A caller that wants local ports gets nothing from a remote window; pList stays as it was,
  // since the collectors only add to it.
  if (u8LocalOnly == 1 && m_u8Remote != 0) return;
  vForPresentModules([&](const TSlaveFrame* pModule) { (pModule->*collect)(pList); });
}

void TMDIChild::vCollectPorts(TVexonPortList* pList, std::uint8_t) const {
  // The second argument is ignored: this collector is limited to local slaves in every case.
  vCollect(pList, 1, &TSlaveFrame::vCollectAvailableOutputPorts);
}
void TMDIChild::vCollectOutputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectOutputPorts);
}
void TMDIChild::vCollectInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectInputPorts);
}
void TMDIChild::vCollectFreeInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  // A working list that borrows the ports. It must not own them, or they would be deleted when it
  // goes out of scope at the end of the call.
  TVexonPortList inputs("FreeInputs");
  inputs.vSetOwnsObjects(false);
  vCollectInputPorts(&inputs, u8LocalOnly);
  for (std::uint32_t i = 0; i < inputs.u32GetCount(); ++i) {
    TVexonPort* pPort = inputs.pGetPort(i);
    if (pPort->bIsAvailable()) pList->vAddPort(pPort, pPort->strId);
  }
}
void TMDIChild::vCollectRoutedInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectRoutedInputPorts);
}
void TMDIChild::vCollectDigitalPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectDigitalPorts);
}
void TMDIChild::vCollectDigitalOutputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectDigitalOutputPorts);
}
void TMDIChild::vCollectDigitalInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectDigitalInputPorts);
}
void TMDIChild::vCollectAnalogInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectAnalogInputPorts);
}

// ---- Poll cycle and requests -------------------------------------------------

std::uint32_t TMDIChild::u32PollInterval() const {
  // While the connection counts as lost, the slower retry time takes the place of the set period.
  // A time of 10 s gives 10000 ms, and 0 s is raised to 1000 ms.
  const std::uint32_t u32Seconds = m_u8LostConnectionMode != 0 ? m_u32LostConnectionTime : m_UpdateTime.u32GetSeconds();
  // An interval of 0 would stop the timer for good.
  return std::max(u32Seconds * 1000, kMinimumInterval);
}

// Changes the stored time and the display but not the running timer; vApplyTimerInterval or the
// next vSetUpdateMode brings the new interval into it.
void TMDIChild::vSetUpdateTime(const TTimeOfDay& time) {
  m_UpdateTime = time;
  vUpdateStatusBar();
}

// Sets the timer and the buttons for the mode: Auto polls every 250 ms with sending disabled,
// Manual stops the timer, and Time polls at the set period. The peers are told in every case, even
// for an unknown mode.
void TMDIChild::vSetUpdateMode(std::uint8_t u8Mode) {
  m_u8UpdateMode = u8Mode;
  switch (u8Mode) {
    case MODE_AUTO:
      UpdateTimer->SetInterval(kAutoInterval);
      SendAnalogDataButton->SetEnabled(false);
      UpdateTimer->SetEnabled(true);
      break;
    case MODE_MANUAL:
      UpdateTimer->SetInterval(u32PollInterval());
      if (m_u8Sending == 0) SendAnalogDataButton->SetEnabled(true);
      // During a read the update button follows the send button, which busy has disabled, so a
      // second read cannot be started.
      ManualUpdateButton->SetEnabled(m_u8Busy != 0 ? SendAnalogDataButton->Enabled() : true);
      UpdateTimer->SetEnabled(false);
      break;
    case MODE_TIME: {
      UpdateTimer->SetInterval(u32PollInterval());
      if (m_u8Sending == 0 && m_u8Busy == 0) {
        const bool bEnabled = m_UpdateTime.u32GetSeconds() >= kMinimumWriteSeconds;
        SendAnalogDataButton->SetEnabled(bEnabled);
        ManualUpdateButton->SetEnabled(bEnabled);
      }
      UpdateTimer->SetEnabled(true);
      break;
    }
    default:
      break;
  }
  vUpdateStatusBar();
  vBroadcastSlaveUpdate();
}

void TMDIChild::vLatchAllOutputs() {
  for (TSlaveFrame* pModule : m_Modules) pModule->vLatchOutputs();
}

// Starting a read stops the timer and disables the buttons; ending it starts the timer again,
// except in manual mode. A window for a remote slave records the flag and leaves the timer alone,
// so its callers update the buttons themselves.
void TMDIChild::vSetBusy(std::uint8_t u8Busy) {
  m_u8Busy = u8Busy;
  if (m_u8Remote != 0) return;
  if (u8Busy != 0) {
    SendAnalogDataButton->SetEnabled(false);
    if (m_u8Sending == 0) vLatchAllOutputs();
    UpdateTimer->SetEnabled(false);
    vUpdateButtons();
    return;
  }
  if (m_u8UpdateMode == MODE_AUTO || m_u8UpdateMode == MODE_TIME) {
    // Even Auto mode slows down while the connection counts as lost: with a retry time of 10 s the
    // next poll comes after 10000 ms instead of 250.
    const bool bSlow = m_u8LostConnectionMode != 0 || m_u8UpdateMode == MODE_TIME;
    UpdateTimer->SetInterval(bSlow ? u32PollInterval() : kAutoInterval);
    UpdateTimer->SetEnabled(true);
  }
  // The buttons follow the mode (in Auto both stay disabled): enabling the
  // send button here as well made it flicker on every poll, and after a
  // failed one it stayed enabled until the next.
  vUpdateButtons();
  // A write that a read overtook goes out again now.
  if (m_u8Sending != 0) vSendRequest(REQUEST_WRITE);
}

void TMDIChild::vSetSending(std::uint8_t u8Sending) {
  m_u8Sending = u8Sending;
  if (m_u8Remote == 0) vUpdateButtons();
}

// Both buttons share one state. It stays false in Auto and during an exchange; in timed mode a
// period of 2 s disables them and 3 s enables them.
void TMDIChild::vUpdateButtons() {
  bool bEnabled = false;
  if (m_u8Busy == 0 && m_u8Sending == 0) {
    if (m_u8UpdateMode == MODE_MANUAL) bEnabled = true;
    if (m_u8UpdateMode == MODE_TIME) bEnabled = m_UpdateTime.u32GetSeconds() >= kMinimumWriteSeconds;
  }
  SendAnalogDataButton->SetEnabled(bEnabled);
  ManualUpdateButton->SetEnabled(bEnabled);
}

void TMDIChild::vApplyTimerInterval() {
  vUpdateStatusBar();
  UpdateTimer->SetInterval(u32PollInterval());
}

// While active, the LED is disabled and so takes its yellow colour. Ending the operation also
// settles a clicked output and restarts the timer in timed mode, so each road that ends an
// exchange has to come through here.
void TMDIChild::vSetOperationActive(std::uint8_t u8Active) {
  m_u8OperationActive = u8Active;
  if (u8Active != 0) {
    OperationLed->vSetEnabled(false);
    if (m_u8UpdateMode == MODE_TIME && m_u8LastRequest == REQUEST_READ) UpdateTimer->SetEnabled(false);
    return;
  }
  OperationLed->vSetEnabled(true);
  // Only the write's own answer confirms the port it changed.
  if (m_pPendingPort != nullptr && m_u8AnsweredRequest == REQUEST_WRITE) {
    m_pPendingPort->vSetConfirmed(true);
    // Forgotten once confirmed, so a later write does not confirm a port it did not change.
    m_pPendingPort = nullptr;
  }
  if (Ext0->u8GetDeviceType() == 4 && m_u8AnsweredRequest == REQUEST_WRITE) Ext0->vRememberWrittenCounterOutputs();
  vUpdateButtons();
  if (m_u8UpdateMode == MODE_TIME) UpdateTimer->SetEnabled(true);
}

// Joins the output bits of the modules without a separator, base unit first, so their order and
// the port types set in the packet have to agree. A module of type 0 adds nothing.
String TMDIChild::strBuildSetData() const {
  String strData;
  vForPresentModules([&](const TSlaveFrame* pModule) {
    if (pModule->u8GetDeviceType() != 0) strData += pModule->strGetOutputBits();
  });
  return strData;
}

namespace {
// The COM slots whose "not connected" box or setup dialog is open. The
// other windows' polls tick inside that modal loop: asking about the same
// slot again would stack a box and a dialog per slave. GUI thread only.
std::set<String> g_SlotsBeingOffered;
}  // namespace

// More than a query: for a local slave without a connection it shows a box and offers the setup
// dialog, and other events run meanwhile. Callers therefore test busy and sending after this call
// and not before. Remote slaves pass without a test.
bool TMDIChild::bIsPortConnected() {
  if (m_u8Remote != 0) return true;
  TComPortConnection* pConnection = pGetCommPortConnection();
  if (pConnection != nullptr && pConnection->bGetConnected()) return true;
  // The operator is being asked about this slot already: this window is
  // refused as if it had asked too.
  if (!g_SlotsBeingOffered.insert(m_strConnectionName).second) return false;
  // A copy, because the connection name may change while the dialog is open. The guard has to
  // release the slot that was entered, and it does so on each way out, an exception included.
  const String strSlot = m_strConnectionName;
  TOnScopeExit offered{[strSlot] { g_SlotsBeingOffered.erase(strSlot); }};
  NorvaBase::vShowErrorMessage(m_strConnectionName + " is not connected!");
  if (pConnection == nullptr || !pConnection->pGetCommPort()->OpenSetupDialog()) return false;
  pConnection->vOpen();
  return pConnection->bGetConnected();
}

void TMDIChild::vLine(const String& strText, std::uint8_t u8Kind) { vFireEvent(OnDataTrackerLine, strText, u8Kind); }

void TMDIChild::vSendRequest(std::uint8_t u8Request) {
  // Takes a packet from the stack, fills it for the request and sends it. A way out that does not
  // send has to delete the packet again by its key. For a read the caller sets busy beforehand;
  // the other requests set their flags here.
  if (m_pCommStack == nullptr) return;
  TCommStackPacket* pPacket = m_pCommStack->pNewPacket();
  TVexonProtocolDataPacket record;
  const std::weak_ptr<TMDIChild*> alive = m_pAlive;
  pPacket->OnSent = [alive](TCommStackPacket*) {
    if (auto pWindow = alive.lock()) (*pWindow)->vOnPacketSent();
  };
  // Captured with the request, so the answer takes the road it was sent on even if the window's
  // remote mark changes in between.
  const bool bRemote = m_u8Remote != 0;
  pPacket->OnAnswer = [alive, u8Request, bRemote](TCommStackPacket* p) {
    auto pWindow = alive.lock();
    if (!pWindow) return;
    if (bRemote) {
      (*pWindow)->vOnRemoteAnswer(p, u8Request);
    } else {
      (*pWindow)->vOnAnswer(p, u8Request);
    }
  };
  if (!bIsPortConnected()) {
    // Left in the stack, the packet would end an hour later as out of time
    // and upset whatever exchange is running then.
    m_pCommStack->bDeletePacketByKey(pPacket->strKey);
    // Falling back to manual stops the polling, otherwise the "not connected" box would return
    // with every tick.
    if (m_u8UpdateMode != MODE_MANUAL) vSetUpdateMode(MODE_MANUAL);
    // Sending has to be cleared before busy: vSetBusy(0) sends a pending write again and would
    // lead straight back to this point.
    vSetSending(0);
    vSetBusy(0);
    m_u8RequestSent = 0;
    return;
  }
  const std::uint8_t u8BaseType = Ext0->u8GetDeviceType();
  // Picks the packet kind by the base unit: for a read, type 4 gives vptGCD, type 5 vptGMD and the
  // others vptGET.
  auto byBaseType = [u8BaseType](std::uint8_t u8Plain, std::uint8_t u8Counter, std::uint8_t u8Multi) {
    return u8BaseType == 4 ? u8Counter : u8BaseType == 5 ? u8Multi : u8Plain;
  };
  auto setAddresses = [&] {
    record.vSetSlaveAddress(m_u32Address);
    record.vSetMasterAddress(m_u32MasterAddress);
  };
  switch (u8Request) {
    case REQUEST_WRITE:
      // A write is answered by an acknowledgement and not by values.
      pPacket->vSetExpectsData(false);
      record.vSetPacketType(byBaseType(vptSET, vptSCD, vptSMD));
      setAddresses();
      // Sets the types as reported; the loop after it then replaces them, position by position,
      // with those of the packed modules, so that they match the order of strBuildSetData.
      record.vSetPortTypesFromText(m_strPortTypeText);
      // An absent module keeps its device type but has no place in a write.
      for (std::uint32_t n = 0; n < m_Modules.size(); ++n) {
        const bool bPresent = n == 0 || m_strExtensions[n - 1] != 'F';
        record.vSetPortType(n, bPresent ? m_Modules[n]->u8GetDeviceType() : 0);
      }
      record.vParsePortValues(strBuildSetData());
      m_u8LastRequest = REQUEST_WRITE;
      vSetOperationActive(1);
      vSetSending(1);
      break;
    case REQUEST_READ:
      pPacket->vSetExpectsData(true);
      record.vSetPacketType(byBaseType(vptGET, vptGCD, vptGMD));
      setAddresses();
      record.vSetPortTypesFromText(m_strPortTypeText);
      m_u8LastRequest = REQUEST_READ;
      break;
    case REQUEST_CONFIG:
    case REQUEST_VERSION:
      // The request code goes out directly as the packet type, so these two constants have to
      // equal the protocol's codes.
      record.vSetPacketType(u8Request);
      pPacket->vSetExpectsData(true);
      setAddresses();
      m_u8LastRequest = u8Request;
      vSetBusy(1);
      vSetOperationActive(1);
      break;
    case REQUEST_RESET:
      record.vSetPacketType(vptRST);
      setAddresses();
      // A write still waiting for its acknowledgement keeps the last request.
      if (m_u8Sending == 0) m_u8LastRequest = REQUEST_RESET;
      break;
    default:
      m_pCommStack->bDeletePacketByKey(pPacket->strKey);
      return;
  }
  // Write, configuration and version requests have switched this on above; here it is done for
  // read and reset, unless an operation is active already.
  if (m_u8OperationActive == 0) vSetOperationActive(1);
  vFireEvent(OnRequestSent);
  pPacket->strDestination = m_strConnectionName;
  pPacket->strTypeName = strGetPacketTypeName(record.u8GetPacketType());
  pPacket->strDescription = pPacket->strTypeName + " message to " + record.strGetSlaveAddressHex();
  pPacket->strData = record.strBuildPacketText();
  vSendPacket(pPacket);
}

void TMDIChild::vSendPacket(TCommStackPacket* pPacket) {
  OperationLed->vSetLedText("Waiting Delivery");
  pPacket->vSend();
  m_u8RequestSent = 1;
}

void TMDIChild::vOnPacketSent() {
  OperationLed->vSetLedText("Packet Sent");
  // Marks that an answer is expected. The answer handlers skip a packet's status while this is 0,
  // apart from one that ran out of time before it was sent.
  m_u8PacketSent = 1;
}

void TMDIChild::UpdateTimerTimer(TObject*) {
  if (m_u8Remote != 0) return;
  // One tick starts one read. The timer stays off until vSetBusy(0) starts it again after the
  // answer, so slow answers do not pile up further reads.
  UpdateTimer->SetEnabled(false);
  if (m_u8Busy != 0) return;
  vLatchAllOutputs();
  // Set before the request, because vSendRequest clears it again if the port turns out not to be
  // connected.
  vSetBusy(1);
  vSendRequest(REQUEST_READ);
}

void TMDIChild::ManualUpdateButtonClick(TObject*) {
  if (m_u8Remote != 0) {
    if (m_u8ReadOnly != 0) {
      NorvaBase::vShowErrorMessage("Slave is set to be read-only!");
    } else if (!bIsConnected()) {
      NorvaBase::vShowErrorMessage("Remote slave is not connected!");
    } else {
      vSetBusy(1);
      // Needed for the remote case, where vSetBusy returns before it gets to the buttons.
      vUpdateButtons();
      m_u8ErrorState = 0;
      vSendRemoteGet();
    }
    return;
  }
  // The connection test comes first because its dialog lets timers run: a poll may have started by
  // the time it returns, and the busy test then stops this one.
  if (!bIsPortConnected() || m_u8Busy != 0) return;
  vSetBusy(1);
  vUpdateButtons();
  m_u8ErrorState = 0;
  vSendRequest(REQUEST_READ);
}

void TMDIChild::SendAnalogDataButtonClick(TObject*) {
  if (m_u8Remote != 0) {
    if (m_u8ReadOnly != 0) {
      NorvaBase::vShowErrorMessage("Slave is set to be read-only!");
    } else if (!bIsConnected()) {
      NorvaBase::vShowErrorMessage("Remote slave is not connected!");
    } else if (m_u8Sending == 0) {
      vLatchAllOutputs();
      vSendRemoteSet();
    }
    return;
  }
  if (!bIsPortConnected() || m_u8Sending != 0) return;
  vLatchAllOutputs();
  vSendRequest(REQUEST_WRITE);
}

void TMDIChild::vOnOutputPortClick(TSlaveFrame* pModule, TVexonPort* pPort) {
  // The first reason that applies is shown. Routed and automated outputs are refused before the
  // connection is looked at, as they are not the operator's to change in any mode.
  const char* pszRefusal = nullptr;
  if (pPort->bGetRouted()) {
    pszRefusal = "Routed ports cannot be changed!";
  } else if (pPort->bGetAutomated()) {
    pszRefusal = "Automated ports cannot be changed!";
  } else if (m_u8Remote != 0 && !bIsConnected()) {
    pszRefusal = "Remote slave is not connected!";
  } else if (m_u8Remote != 0 && m_u8ReadOnly != 0) {
    pszRefusal = "Slave is set to be read-only!";
  } else if (m_u8UpdateMode == MODE_AUTO) {
    pszRefusal = "Output ports cannot be changed when slave update mode is set to AUTO!";
  } else if (m_u8UpdateMode == MODE_TIME && m_UpdateTime.u32GetSeconds() < kMinimumWriteSeconds) {
    pszRefusal = "Output ports cannot be changed when slave update mode time is less than 3 seconds!";
  }
  if (pszRefusal != nullptr) {
    NorvaBase::vShowErrorMessage(pszRefusal);
    return;
  }
  // A change still on its way, or an exchange running: the click waits for nothing.
  if (!pPort->bGetConfirmed() || m_u8Sending != 0 || m_u8Busy != 0) return;
  // Latched before the value changes, so the latch is not taken from the new, still unconfirmed
  // state.
  pModule->vLatchDigitalOutputs();
  // Sending is tested a second time because the connection dialog may have let another write
  // start.
  if (m_u8Remote == 0 && (!bIsPortConnected() || m_u8Sending != 0)) return;
  pPort->vSetValue(pPort->u32GetPortValue() == 0 ? 1 : 0);
  // Blocks further clicks on this output until the write has ended; vSetOperationActive then
  // confirms the port held in m_pPendingPort.
  pPort->vSetConfirmed(false);
  m_pPendingPort = pPort;
  if (m_u8Remote != 0) {
    vSendRemoteSet();
  } else {
    vSendRequest(REQUEST_WRITE);
  }
}

void TMDIChild::vOnCounterClear(TSlaveFrame*, TVexonPort* pPort) {
  if (!NorvaBase::bAskQuestion("Are you sure you want clear value?")) return;
  if (!bIsPortConnected()) return;
  // The ports go to 0 before the device has answered, so the operator sees the effect at once.
  pPort->vResetValue(0);
  pPort->vSetValue(0);
  vSendRequest(REQUEST_RESET);
  // The reset request names no port, so the base unit's second counter input is set to 0 along
  // with the one clicked.
  Ext0->pGetPort("CI2")->vSetValue(0);
}

// ---- Answer processing -------------------------------------------------------

void TMDIChild::vOnAnswer(TCommStackPacket* pPacket, std::uint8_t u8Request) {
  const std::uint8_t u8Status = pPacket->u8GetStatus();
  // Tells the calls below which request this answer belongs to. m_u8LastRequest cannot serve for
  // that, as a newer request may have replaced it. It goes back to 0 at the end, so that later
  // calls do not take it for an answer.
  m_u8AnsweredRequest = u8Request;
  if (u8Request == REQUEST_READ) m_LastReadAt = MonotonicNow();
  try {
    if (m_u8PacketSent != 0 || u8Status == TCommStackPacket::STATUS_TTL_OVER) {
      OperationLed->vSetLedText("Operation");
      m_u8PacketSent = 0;
      // The order matters: reporting kind 1 or 2 restores the outputs, and ending the operation
      // after that confirms the clicked port, which can then be clicked again.
      auto failed = [this](std::uint8_t u8Kind) {
        vReportRequestError(u8Kind);
        m_u8RequestSent = 0;
        vSetOperationActive(0);
      };
      switch (u8Status) {
        case TCommStackPacket::STATUS_DELIVERED:
          // One delivered answer ends the lost state, and the next poll runs at the normal
          // interval again.
          m_u8LostConnectionMode = 0;
          m_u32LostConnectionCounter = 0;
          VexonProt->ParseData(pPacket->strGetAnswer());
          vProcessAnswer(VexonProt->pGetPacket());
          break;
        case TCommStackPacket::STATUS_TIMEOUT:
        case 5:
        case TCommStackPacket::STATUS_TTL_OVER:
          if (u8Request == REQUEST_VERSION && u8Status != TCommStackPacket::STATUS_TTL_OVER) {
            NorvaBase::vShowInfoMessage("Slave doesn't support this feature!");
          } else if (m_u8LostConnectionEnabled != 0 && m_u8UpdateMode != MODE_MANUAL) {
            // With a limit of 3, the third timeout in a row switches to the slower retry time and
            // starts the count again at 0. A limit of 0 switches at the first timeout. Manual mode
            // does not count, as nothing is polled there.
            if (m_u32LostConnectionCounter < m_u32LostConnectionLimit) ++m_u32LostConnectionCounter;
            if (m_u32LostConnectionCounter >= m_u32LostConnectionLimit) {
              // Set before vSetBusy(0) below, which restarts the timer with an interval that
              // depends on this mode.
              m_u8LostConnectionMode = 1;
              m_u32LostConnectionCounter = 0;
            }
          }
          failed(1);
          // Cleared before busy; the other way round, vSetBusy(0) would take the failed write for
          // a pending one and send it again at once.
          vSetSending(0);
          vSetBusy(0);
          break;
        case TCommStackPacket::STATUS_REFUSED:
          m_u32LostConnectionCounter = 0;
          failed(2);
          vSetSending(0);
          vSetBusy(0);
          m_u8LostConnectionMode = 0;
          break;
        case 4:
          m_u32LostConnectionCounter = 0;
          failed(3);
          m_u8LostConnectionMode = 0;
          break;
        default:
          break;
      }
    }
  } catch (const std::exception&) {
    // A bad answer must not stop the window; it ends as an error below.
  }
  m_u8AnsweredRequest = 0;
  pPacket->vSetHandled(true);
  // Every answer, a late one too, tells the peers the window's state.
  vBroadcastSlaveUpdate();
}

void TMDIChild::vOnRemoteAnswer(TCommStackPacket* pPacket, std::uint8_t u8Request) {
  m_u8AnsweredRequest = u8Request;
  try {
    if (m_u8PacketSent != 0) {
      OperationLed->vSetLedText("Operation");
      m_u8PacketSent = 0;
      switch (pPacket->u8GetStatus()) {
        case TCommStackPacket::STATUS_DELIVERED:
          // Reported as good before decoding; vProcessAnswer sets an error afterwards if the
          // content turns out bad.
          vReportRequestError(0);
          VexonProt->ParseData(pPacket->strGetAnswer());
          vProcessAnswer(VexonProt->pGetPacket());
          break;
        case TCommStackPacket::STATUS_TIMEOUT:
        case 5:
          vReportRequestError(1);
          break;
        case TCommStackPacket::STATUS_REFUSED:
          vReportRequestError(2);
          break;
        case 4:
          vReportRequestError(3);
          break;
        default:
          break;
      }
      // On this road the exchange ends here for each status. The last request decides whether the
      // sending or the busy flag is released.
      m_u8RequestSent = 0;
      vSetOperationActive(0);
      if (m_u8LastRequest == REQUEST_WRITE) vSetSending(0);
      else if (m_u8LastRequest == REQUEST_READ) vSetBusy(0);
    }
  } catch (const std::exception&) {
    // As on the local road: a bad answer must not stop the window.
  }
  m_u8AnsweredRequest = 0;
  pPacket->vSetHandled(true);
}

void TMDIChild::vProcessAnswer(TVexonProtocolDataPacket* pRecord) {
  const std::uint8_t u8Type = pRecord->u8GetPacketType();
  vLine(strGetPacketTypeName(u8Type) + " from " + pRecord->strGetMasterAddressHex() + " (" + pRecord->strGetRawText() +
            ")",
        DATA_TRACKER_RX);
  // Equipment that differs from what the window shows changes the modules before values are
  // decoded. A text that vSetExtensions refuses throws, and distribute turns that into an error.
  auto refreshExtensions = [&] {
    const String strTypes = pRecord->strGetPortTypeChars();
    if (strTypes != m_strPortTypeText) vSetExtensions(strTypes);
  };
  // The values and their hand-over to the routes; a text that does not
  // decode ends the exchange as an error of its own.
  auto distribute = [&](bool bCollect, bool bCheckTypes) {
    try {
      // While this is set, vOnPortValueChanged gathers the inputs that change during decoding. It
      // is cleared on both ways out, so that changes from elsewhere do not enter the lists.
      m_bProcessingAnswer = bCollect;
      m_ChangedPorts.vClear();
      m_ChangedRoutedPorts.vClear();
      if (bCheckTypes) refreshExtensions();
      vDistributeAnswerData(pRecord);
      if (bCollect) vHandOverRoutes();
    } catch (const std::exception&) {
      m_bProcessingAnswer = false;
      m_ChangedPorts.vClear();
      m_ChangedRoutedPorts.vClear();
      m_u8RequestSent = 0;
      vReportRequestError(3);
      return false;
    }
    m_bProcessingAnswer = false;
    m_ChangedPorts.vClear();
    m_ChangedRoutedPorts.vClear();
    m_u8RequestSent = 0;
    vReportRequestError(0);
    return true;
  };
  switch (u8Type) {
    case vptACK:
      vSetOperationActive(0);
      // An acknowledgement may also belong to a reset; the sending flag of a write that is still
      // waiting must then stay.
      if (m_u8AnsweredRequest == REQUEST_WRITE) {
        vSetSending(0);
        m_u8RequestSent = 0;
      }
      vReportRequestError(0);
      break;
    case vptNACK:
      // Sending goes first here too, so that the refused write is not repeated by vSetBusy(0).
      vSetSending(0);
      vSetBusy(0);
      vSetOperationActive(0);
      vReportRequestError(2);
      m_u8RequestSent = 0;
      break;
    case vptSET:
      // Busy goes first, so that a pending write leaves before routes fire.
      vSetBusy(0);
      vSetOperationActive(0);
      // Alarm states are worked out from the new values, so a text that did not decode leaves them
      // unchanged.
      if (distribute(true, true)) vUpdateAnalogAlarmStates();
      break;
    case vptSCD:
      vSetBusy(0);
      vSetOperationActive(0);
      // The reset request goes out only after the counts have been decoded into the ports; if
      // decoding fails, none is sent. Changes are not gathered here, so this answer hands nothing
      // to the routes.
      if (distribute(false, true)) vSendRequest(REQUEST_RESET);
      break;
    case vptSMD:
      vSetBusy(0);
      vSetOperationActive(0);
      // Differs from the case above in two ways: changed inputs are gathered for the routes, and
      // the equipment text is not compared.
      if (distribute(true, false)) vSendRequest(REQUEST_RESET);
      break;
    case vptSLR:
      vReportRequestError(0);
      break;
    case vptCFS:
      vSetBusy(0);
      vSetOperationActive(0);
      m_strCfsText = strGetModeValueText(pRecord->ModeValue);
      m_u8RequestSent = 0;
      vReportRequestError(0);
      break;
    case vptVRS:
      vSetBusy(0);
      vSetOperationActive(0);
      m_u8RequestSent = 0;
      vReportRequestError(0);
      // Shown last, because the box lets other events run and the exchange has to be closed by
      // then. The first character of the version text is dropped and replaced by "v".
      NorvaBase::vShowInfoMessage("Slave version is v" + pRecord->strGetVersion().substr(1));
      break;
    default:
      vFireEvent(OnUnexpectedAnswer);
      vReportRequestError(3);
      break;
  }
}

void TMDIChild::vDistributeAnswerData(TVexonProtocolDataPacket* pRecord) {
  // Two indexes run here: the position in the answer, which may have gaps, and the module, which
  // has none. With values at positions 0 and 2, the second goes to Ext1, matching the packing in
  // vSetExtensions.
  std::uint32_t u32Module = 0;
  for (std::uint32_t u32Position = 0; u32Position < m_Modules.size(); ++u32Position) {
    if (!pRecord->bHasPortValue(u32Position)) continue;
    m_Modules[u32Module++]->vDecodePortData(pRecord->strGetPortValueText(u32Position));
  }
}

void TMDIChild::vHandOverRoutes() {
  // With the force setting the routed inputs are handed over whether or not they changed.
  // Otherwise something is sent only if at least one routed input changed.
  if (m_pRouteList == nullptr) return;
  if (m_pRouteList->bGetForceSendRouteData()) {
    vCollectRoutedInputPorts(&m_ChangedRoutedPorts, 1);
    if (m_ChangedRoutedPorts.u32GetCount() > 0) m_pRouteList->vForwardPorts(&m_ChangedRoutedPorts);
  } else if (m_ChangedRoutedPorts.u32GetCount() > 0) {
    // The routed list decides whether to forward, but the full list of changed ports is handed
    // over, inputs without a route included.
    m_pRouteList->vForwardPorts(&m_ChangedPorts);
  }
}

void TMDIChild::vOnPortValueChanged(TSlaveFrame*, TVexonPort* pPort) {
  // Values set outside an answer, such as by a counter clear, are not gathered for the routes.
  if (!m_bProcessingAnswer) return;
  m_ChangedPorts.vAddPort(pPort, pPort->strId);
  if (pPort->bGetRouted()) m_ChangedRoutedPorts.vAddPort(pPort, pPort->strId);
}

void TMDIChild::vReportRequestError(std::uint8_t u8Kind) {
  // Kind 0 means success, 1 no answer, 2 a refusal and 3 an answer that could not be used. Kind 3
  // shows on the LED alone: no line is written and the outputs are not restored.
  m_u8ErrorState = u8Kind;
  // The LED paints on every set, and most answers leave it as it is.
  if (OperationLed->bGetLedState() != (u8Kind != 0)) OperationLed->vSetLedState(u8Kind != 0);
  if (OperationLed->tdGetOFFColor() != RGB(0, 255, 0)) OperationLed->vSetOFFColor(RGB(0, 255, 0));
  // Outside manual mode the buttons are left to vSetBusy, vSetSending and vSetOperationActive.
  if (m_u8UpdateMode == MODE_MANUAL) vUpdateButtons();
  const String strAddress = NorvaBase::strIntToText(m_u32Address);
  if (u8Kind == 1) {
    // The device did not confirm the write, so the outputs are restored before the error line is
    // written.
    vRestoreOutputs();
    vLine("Error: Slave " + strAddress + " failed response!", DATA_TRACKER_ERR);
  } else if (u8Kind == 2) {
    vRestoreOutputs();
    vLine("Error: NACK response from Slave " + strAddress + "!", DATA_TRACKER_ERR);
  }
}
