#include "slaves/TSlave.h"

#include <algorithm>

#include "comm/Tcomport.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "platform/Dialogs.h"
#include "platform/EventDispatch.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/Routelistinterface.h"

namespace {

// Window widths by module count, and the lefts of Ext1..Ext3, for the
// narrow styles (2 output only, 3 input only) and the normal ones.
constexpr std::array<int, 4> kNarrowWidths = {176, 337, 501, 666};
constexpr std::array<int, 4> kNormalWidths = {340, 666, 995, 1323};
constexpr std::array<int, 3> kNarrowLefts = {168, 332, 496};
constexpr std::array<int, 3> kNormalLefts = {332, 660, 988};
constexpr int kShownWidth = 337;
constexpr const char* kUpdateModeNames[] = {"Auto", "Manual", "Time"};

}  // namespace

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

  TSlaveFrame** const apModules[] = {&Ext0, &Ext1, &Ext2, &Ext3};
  for (std::uint32_t i = 0; i < m_Modules.size(); ++i) {
    TSlaveFrame* pModule = new TSlaveFrame(this);
    pModule->Name = "Ext" + NorvaBase::strIntToText(i);
    pModule->SetParent(this);
    pModule->SetBounds(2 + 328 * static_cast<int>(i), 25, 329, 214);
    *apModules[i] = pModule;
    m_Modules[i] = pModule;
  }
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
  const std::pair<const char*, int> panels[] = {
      {"Manual", 50}, {"00:00:00", 60}, {"1", 20}, {"ComPort1", 125}, {"Disconnected", 80}, {"", 50}};
  for (const auto& [pszText, iWidth] : panels) {
    TStatusPanel* pPanel = StatusBar->Panels()->Add();
    pPanel->SetText(pszText);
    pPanel->SetWidth(iWidth);
  }
  UpdateTimer = new TTimer(this);
  UpdateTimer->Name = "UpdateTimer";
  UpdateTimer->SetEnabled(false);
  UpdateTimer->SetInterval(0);

  Ext0->OnDeviceTypeChanged = [this] { vLayoutFrames(m_u8LayoutStyle); };
  Ext0->vSetDeviceType(1);
  vLayoutFrames(m_u8LayoutStyle);
  vSetReadOnly(0);

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
  // The window is visible from the start, as the main window expects to
  // wire a shown window.
  Show();
}

TMDIChild::~TMDIChild() {
  if (UnitConversion != nullptr && UnitConversion->pGetSlave() == this) UnitConversion->vSetExtensions(nullptr);
}

void TMDIChild::vSetIdList(TStrings* pIdList) {
  m_pIdList = pIdList;
  for (TSlaveFrame* pModule : m_Modules) pModule->vSetIdList(pIdList);
}

// ---- Form events ------------------------------------------------------------

void TMDIChild::FormShow(TObject*) {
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
  }
  vLayoutFrames(m_u8LayoutStyle);
  SetWidth(kShownWidth);
  vUpdateStatusBar();
  // Showing again (after a hide) must not list the ports twice.
  m_AllPorts.vClear();
  for (TSlaveFrame* pModule : m_Modules) m_AllPorts.vAssignFrom(*pModule->pGetPortList());
  m_bShown = true;
}

void TMDIChild::FormClose(TObject*, TCloseAction& Action) {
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
  vFireEvent(OnSlaveClosed, this);
  Action = caFree;
  m_AllPorts.vClear();
}

void TMDIChild::FormActivate(TObject*) {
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

void TMDIChild::vSetExtensions(const String& strExtensions) {
  // Checked whole before anything changes: a bad text leaves the modules,
  // their ports and routes as they were.
  if (strExtensions.size() != 3 || !NorvaBase::bIsHexString(strExtensions)) {
    throw Exception(NorvaBase::strExceptionText("Invalid HexString '" + strExtensions + "'",
                                                "TMDIChild::vSetExtensions"));
  }
  const String strText = UpperCase(strExtensions);
  if (strText != m_strPortTypeText) {
    for (std::uint32_t n = 1; n <= 3; ++n) {
      if (strText[n - 1] == m_strPortTypeText[n - 1]) continue;
      if (m_pRouteList != nullptr) m_pRouteList->vRemoveRoutesOfPorts(m_Modules[n]->pGetOwnIdList());
      m_Modules[n]->vClearPorts();
    }
    m_u32ModuleCount = 0;
    m_strPortTypeText = strText;
    m_strExtensions = strText;
    // Present modules move to the front: F1F becomes 1FF.
    if (m_strExtensions != "FFF") {
      std::erase(m_strExtensions, 'F');
      m_strExtensions.resize(3, 'F');
    }
    for (std::uint32_t n = 1; n <= 3; ++n) {
      const char cType = m_strExtensions[n - 1];
      const std::int32_t i32Digit = NorvaBase::StringHexToInt(String(1, cType));
      if (i32Digit >= 1 && i32Digit <= 14) {
        m_Modules[n]->vSetDeviceType(u8GetPortTypeCode(cType));
        m_Modules[n]->vSetPresent(1);
        ++m_u32ModuleCount;
      } else {
        m_Modules[n]->vSetPresent(0);
      }
    }
    for (std::uint32_t n = 1; n <= 3; ++n) m_Modules[n]->SetVisible(n <= m_u32ModuleCount);
    vFireEvent(OnExtensionsChanged, this);
  }
  vLayoutFrames(m_u8LayoutStyle);
}

void TMDIChild::vLayoutFrames(std::uint8_t u8LayoutStyle) {
  m_u8LayoutStyle = u8LayoutStyle;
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
  SetWidth((bNarrow ? kNarrowWidths : kNormalWidths)[std::min<std::uint32_t>(m_u32ModuleCount, 3)]);
  for (TSlaveFrame* pModule : m_Modules) pModule->vSetLayout(u8LayoutStyle);
}

// ---- Ports by unique ID -----------------------------------------------------

TVexonPort* TMDIChild::pGetPortById(const String& strId) const {
  for (TSlaveFrame* pModule : m_Modules) {
    if (TVexonPort* pPort = pModule->pFindPort(strId)) return pPort;
  }
  return nullptr;
}

void TMDIChild::vSetPortValueById(const String& strId, std::uint32_t u32Value) {
  if (TVexonPort* pPort = pGetPortById(strId)) pPort->vSetValue(u32Value);
}

std::uint32_t TMDIChild::u32GetPortValueById(const String& strId) const {
  const TVexonPort* pPort = pGetPortById(strId);
  return pPort != nullptr ? pPort->u32GetPortValue() : 0;
}

bool TMDIChild::bSetPortRouted(const String& strId, bool bRouted, const String& strRouteText) {
  bool bDone = false;
  vForPresentModules([&](TSlaveFrame* pModule) {
    if (!bDone) bDone = pModule->bSetPortRouted(strId, bRouted, strRouteText);
  });
  return bDone;
}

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
  if (m_u8Remote != 0) {
    strCaption += " [remote on " + m_strHostProgramId + "]";
    if (m_u8ReadOnly != 0) strCaption += " [read only]";
  }
  SetCaption(strCaption);
}

void TMDIChild::vUpdateStatusBar() {
  TStatusPanels* pPanels = StatusBar->Panels();
  pPanels->Items(0)->SetText(m_u8UpdateMode < 3 ? kUpdateModeNames[m_u8UpdateMode] : "");
  pPanels->Items(1)->SetText(m_UpdateTime.strGetTime());
  pPanels->Items(2)->SetText(NorvaBase::strIntToText(m_u32Address));
  pPanels->Items(3)->SetText(m_u8Remote != 0 ? m_strHostAddress : m_strConnectionName);
  pPanels->Items(4)->SetText(bIsConnected() ? "Connected" : "Disconnected");
}

bool TMDIChild::bIsConnected() const {
  if (m_u8Remote != 0) return m_u8RemoteConnected != 0;
  const TComPortConnection* pConnection = pGetCommPortConnection();
  return pConnection != nullptr && pConnection->bGetConnected();
}

TComPortConnection* TMDIChild::pGetCommPortConnection() const {
  return m_pComPort != nullptr ? m_pComPort->pGetConnection(m_strConnectionName) : nullptr;
}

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
  OperationLed->vSetOFFColor(bIsConnected() ? RGB(0, 255, 0) : RGB(192, 192, 192));
}

// The caption names the marks, so it follows their changes.
void TMDIChild::vSetRemote(std::uint8_t u8Remote) {
  const bool bChanged = u8Remote != m_u8Remote;
  m_u8Remote = u8Remote;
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
  TXMLNode* pAlarm = m_pSettings != nullptr ? m_pSettings->GetNode("ALARM", false) : nullptr;
  if (pAlarm == nullptr) return;
  // A value that is no number takes the key's default.
  auto u32Read = [pAlarm](const char* pszKey, std::int32_t i32Default) {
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
  String strCandidate = m_strHostProgramId + NorvaBase::strRandomHex(4);
  while (m_pIdList != nullptr && m_pIdList->IndexOf(strCandidate) >= 0) {
    strCandidate = m_strHostProgramId + NorvaBase::strRandomHex(4);
  }
  m_strSlaveId = strCandidate;
  if (m_pIdList != nullptr) m_pIdList->Add(m_strSlaveId);
  for (TSlaveFrame* pModule : m_Modules) pModule->vGenerateIds(m_strSlaveId);
}

void TMDIChild::vReleaseIds() {
  if (m_pIdList != nullptr) {
    const int iIndex = m_pIdList->IndexOf(m_strSlaveId);
    if (iIndex >= 0) m_pIdList->Delete(iIndex);
  }
  for (TSlaveFrame* pModule : m_Modules) pModule->vReleaseIds();
}

void TMDIChild::vUpdateAnalogAlarmStates() {
  if (m_u8Remote != 0) return;
  for (TSlaveFrame* pModule : m_Modules) pModule->vUpdateAnalogAlarmStates();
}

// ---- Collectors -------------------------------------------------------------

template <typename F>
void TMDIChild::vForPresentModules(F f) const {
  f(Ext0);
  for (std::uint32_t n = 1; n <= 3; ++n) {
    if (m_strExtensions[n - 1] != 'F') f(m_Modules[n]);
  }
}

template <typename F>
void TMDIChild::vCollect(TVexonPortList* pList, std::uint8_t u8LocalOnly, F collect) const {
  if (u8LocalOnly == 1 && m_u8Remote != 0) return;
  vForPresentModules([&](const TSlaveFrame* pModule) { (pModule->*collect)(pList); });
}

void TMDIChild::vCollectPorts(TVexonPortList* pList, std::uint8_t) const {
  vCollect(pList, 1, &TSlaveFrame::vCollectAvailableOutputPorts);
}
void TMDIChild::vCollectOutputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectOutputPorts);
}
void TMDIChild::vCollectInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
  vCollect(pList, u8LocalOnly, &TSlaveFrame::vCollectInputPorts);
}
void TMDIChild::vCollectFreeInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const {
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
