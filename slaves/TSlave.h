// TMDIChild: the window of one slave, a child of the multiple-document main
// window. It holds the slave's state (name, address, IDs, connection, remote
// and read-only marks), shows the base unit and up to three extension
// modules as the module frames Ext0..Ext3, and lays itself out by the
// slave's EXTENSIONS text and layout style.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "comm/Tvexonport.h"
#include "components/Led.h"
#include "foundation/TimeOfDay.h"
#include "platform/Bars.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "slaves/Slaveevents.h"
#include "slaves/Tslaveframe.h"

class TComPort;
class TComPortConnection;
class TCommStack;
class TCommStackPacket;
class TVexonProtocol;
class TVexonProtocolDataPacket;
class TRouteListInterface;
class TSIDList;
class TStrings;
class TXMLFile;
class TXMLNode;
class TMenuItem;
class TPopupMenu;
class TSelectTimeDialog;

// Ownership: the window owns its controls and module frames (and through
// them every port); the comm stack, COM-port layer, route list, used-address
// list, settings tree and ID list are the main window's, lent until the
// window is gone. GUI thread only.
// Lifecycle: visible from construction (FormShow runs in the constructor);
// closing asks first unless the main window marked the close as its own, and
// frees the window.
// Bad input: vSetExtensions refuses a text that is not three hex digits with
// "Invalid HexString" before anything changes; port look-ups of IDs that no
// module holds give null or 0.
// Polling: each request is one comm stack packet; its callbacks come on the
// GUI thread and are cut when the window goes, so a packet that outlives
// the window never calls back into it.
class TMDIChild : public TForm {
 public:
  TMDIChild(TComponent* AOwner, int iLeft, int iTop, std::uint8_t u8LayoutStyle);
  ~TMDIChild() override;

  TLed* OperationLed;
  TLabel* Led0Label;
  TSlaveFrame* Ext0;
  TSlaveFrame* Ext1;
  TSlaveFrame* Ext2;
  TSlaveFrame* Ext3;
  TButton* ManualUpdateButton;
  TButton* SendAnalogDataButton;
  TStatusBar* StatusBar;
  TTimer* UpdateTimer;

  // ---- What the main window hands over (unset closures are skipped)
  TSlaveWindowEvent OnSlaveClosed;
  TSlaveWindowEvent OnSlaveChanged;
  TSlaveWindowEvent OnExtensionsChanged;
  TSlavePortEvent OnPortEvent;
  TDataTrackerLineEvent OnDataTrackerLine;
  // The data tracker's counts: a request sent, an answer of no expected type.
  std::function<void()> OnRequestSent;
  std::function<void()> OnUnexpectedAnswer;
  void vSetCommStack(TCommStack* pCommStack) { m_pCommStack = pCommStack; }
  TCommStack* pGetCommStack() const { return m_pCommStack; }
  void vSetRouteList(TRouteListInterface* pRouteList) { m_pRouteList = pRouteList; }
  void vSetUsedAddressList(TSIDList* pUsedAddresses) { m_pUsedAddresses = pUsedAddresses; }
  void vSetSettings(TXMLFile* pSettings) { m_pSettings = pSettings; }
  void vSetMasterAddress(std::uint32_t u32Address) { m_u32MasterAddress = u32Address; }
  std::uint32_t u32GetMasterAddress() const { return m_u32MasterAddress; }
  // Stores the shared list of SLAVE_IDs and port IDs here and in the modules.
  void vSetIdList(TStrings* pIdList);
  // The main window closes the window itself: no question, no refusal.
  void vSetClosedByMainWindow(std::uint8_t u8Closed) { m_u8ClosedByMainWindow = u8Closed; }

  // ---- Form events
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormActivate(TObject* Sender);

  // ---- Identity and layout
  String strGetName() const { return m_strName; }
  void vSetName(const String& strName);
  std::uint32_t u32GetAddress() const { return m_u32Address; }
  // A local slave's address 0 takes the first free one from the used list.
  void vSetAddress(std::uint32_t u32Address);
  String strGetSlaveId() const { return m_strSlaveId; }
  void vSetSlaveId(const String& strSlaveId) { m_strSlaveId = strSlaveId; }
  String strGetHostProgramId() const { return m_strHostProgramId; }
  void vSetHostProgramId(const String& strProgramId);
  String strGetHostAddress() const { return m_strHostAddress; }
  void vSetHostAddress(const String& strAddress) { m_strHostAddress = strAddress; }
  std::uint8_t u8GetUpdateMode() const { return m_u8UpdateMode; }
  TTimeOfDay GetUpdateTime() const { return m_UpdateTime; }
  // The packed EXTENSIONS text (present modules first) and the text as given.
  String strGetExtensions() const { return m_strExtensions; }
  String strGetPortTypeText() const { return m_strPortTypeText; }
  std::uint32_t u32GetModuleCount() const { return m_u32ModuleCount; }
  void vSetExtensions(const String& strExtensions);
  std::uint8_t u8GetLayoutStyle() const { return m_u8LayoutStyle; }
  void vLayoutFrames(std::uint8_t u8LayoutStyle);
  // Ext0..Ext3 by index.
  TSlaveFrame* pGetModule(std::uint32_t u32Index) const { return m_Modules[u32Index]; }
  // Every port of the four modules (not owning), filled when shown.
  TVexonPortList* pGetAllPorts() { return &m_AllPorts; }
  bool bGetShown() const { return m_bShown; }

  // ---- Ports by unique ID, over the four modules
  TVexonPort* pGetPortById(const String& strId) const;
  bool bHasPortId(const String& strId) const { return pGetPortById(strId) != nullptr; }
  void vSetPortValueById(const String& strId, std::uint32_t u32Value);
  std::uint32_t u32GetPortValueById(const String& strId) const;
  bool bSetPortRouted(const String& strId, bool bRouted, const String& strRouteText);
  // The port's label, after "Extension n->" for a port of an extension.
  String strGetPortDescription(const String& strId) const;
  void vLatchAnalogOutputs();
  void vRestoreOutputs();
  void vOnModuleChanged();
  void vOnPortEvent(TSlaveFrame* pModule, TVexonPort* pPort);

  // ---- Status
  void vUpdateCaption();
  void vUpdateStatusBar();
  bool bIsConnected() const;
  TComPortConnection* pGetCommPortConnection() const;
  std::uint8_t u8GetConnectionType() const { return m_u8ConnectionType; }
  String strGetConnectionName() const { return m_strConnectionName; }
  void vSetConnectionType(std::uint8_t u8Index);
  void vSetComPort(TComPort* pComPort);
  std::uint8_t u8GetRemoteConnected() const { return m_u8RemoteConnected; }
  void vSetRemoteConnected(std::uint8_t u8Connected);
  void vUpdateConnectionState();
  std::uint8_t u8GetRemote() const { return m_u8Remote; }
  void vSetRemote(std::uint8_t u8Remote);
  std::uint8_t u8GetReadOnly() const { return m_u8ReadOnly; }
  void vSetReadOnly(std::uint8_t u8ReadOnly);
  std::uint8_t u8GetErrorState() const { return m_u8ErrorState; }
  // The ALARM section of the settings tree: lost-connection settings.
  void vReadAlarmSettings();
  std::uint8_t u8GetLostConnectionMode() const { return m_u8LostConnectionMode; }
  std::uint8_t u8GetLostConnectionEnabled() const { return m_u8LostConnectionEnabled; }
  std::uint32_t u32GetLostConnectionLimit() const { return m_u32LostConnectionLimit; }
  std::uint32_t u32GetLostConnectionTime() const { return m_u32LostConnectionTime; }
  std::uint32_t u32GetRoutedInputCount() const;
  void vGenerateIds();
  void vReleaseIds();
  void vUpdateAnalogAlarmStates();

  // ---- Remote slaves and slave broadcasts (Vod Odavovi). A local window
  // announces its slave to every PC; a remote window mirrors a slave hosted
  // by the PC behind one connection and forwards reads and writes to it.
  // The remote read and write callbacks are cut when the window goes.
  // The connection a remote window was announced on (TNetPortConnection
  // id); only messages of that connection may update or close it.
  std::uint32_t u32GetHostConnectionId() const { return m_u32HostConnectionId; }
  void vSetHostConnectionId(std::uint32_t u32Id) { m_u32HostConnectionId = u32Id; }
  // ServerSlaveUpdate to every PC; nothing without a comm stack, and
  // nothing for a remote window, whose slave is its host's to announce.
  void vBroadcastSlaveUpdate();
  void vBroadcastSlaveClose();
  void vBroadcastSlaveCreate();
  // To the host: the outputs set here (last request 5), a read (6).
  void vSendRemoteSet();
  void vSendRemoteGet();
  // The host's acknowledgement, refusal or a time-out: each ends the wait.
  void vOnRemoteSetAnswer(TCommStackPacket* pPacket);
  void vOnRemoteGetAnswer(TCommStackPacket* pPacket);
  // Served for another PC (local windows only; the caller checks): a read
  // of the slave, or a write of the output values in the SLAVE node (never
  // IDs, routing or automation). A closed COM slot serves nothing and is
  // logged: no dialog opens on this PC for a peer.
  // A read adds nothing to the radio line beyond the slave's own polling:
  // one on its way answers the request too; a slave that the window polls
  // (Auto, Time), or one read within the last READ_SERVED_FOR, is not read
  // again: the requester holds its latest answer, broadcast with it, and
  // the comm stack's acknowledge answers the request. Nor does it cost the
  // desk more than that acknowledge, however fast a peer asks.
  void vOnRemoteGet();
  void vOnRemoteSet(TXMLNode* pSlaveNode);
  static constexpr std::chrono::seconds READ_SERVED_FOR{1};

  // ---- Collectors: the base module and each present extension; with
  // u8LocalOnly 1 a remote slave adds nothing.
  void vCollectPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;
  void vCollectOutputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;
  void vCollectInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;
  void vCollectFreeInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;
  void vCollectRoutedInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;
  void vCollectDigitalPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;
  void vCollectDigitalOutputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;
  void vCollectDigitalInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;
  void vCollectAnalogInputPorts(TVexonPortList* pList, std::uint8_t u8LocalOnly) const;

  // ---- Poll cycle and requests. Requests are rows of the Vexon packet type
  // table: REQUEST_WRITE, REQUEST_READ, REQUEST_CONFIG, REQUEST_VERSION,
  // REQUEST_RESET; any other value sends nothing.
  enum : std::uint8_t {
    REQUEST_WRITE = 5,
    REQUEST_READ = 6,
    REQUEST_CONFIG = 11,
    REQUEST_VERSION = 12,
    REQUEST_RESET = 25
  };
  // Auto (250 ms after the last exchange), Manual (no poll), Time.
  enum : std::uint8_t { MODE_AUTO = 0, MODE_MANUAL = 1, MODE_TIME = 2 };
  void vSetUpdateMode(std::uint8_t u8Mode);
  void vSetUpdateTime(const TTimeOfDay& time);
  std::uint8_t u8GetBusy() const { return m_u8Busy; }
  void vSetBusy(std::uint8_t u8Busy);
  std::uint8_t u8GetSending() const { return m_u8Sending; }
  void vSetSending(std::uint8_t u8Sending);
  std::uint8_t u8GetOperationActive() const { return m_u8OperationActive; }
  void vSetOperationActive(std::uint8_t u8Active);
  std::uint8_t u8GetLastRequest() const { return m_u8LastRequest; }
  void vUpdateButtons();
  void vApplyTimerInterval();
  void vSendRequest(std::uint8_t u8Request);
  // A remote slave, or the COM slot open; else the error box and the port's
  // setup dialog, which may open it.
  bool bIsPortConnected();
  String strBuildSetData() const;
  void UpdateTimerTimer(TObject* Sender);
  void ManualUpdateButtonClick(TObject* Sender);
  void SendAnalogDataButtonClick(TObject* Sender);
  // The output change guard: refusals in their order, then silent ignores.
  void vOnOutputPortClick(TSlaveFrame* pModule, TVexonPort* pPort);
  void vOnCounterClear(TSlaveFrame* pModule, TVexonPort* pPort);

  // ---- Answer processing
  // u8Request: the request the packet carried.
  void vOnAnswer(TCommStackPacket* pPacket, std::uint8_t u8Request);
  void vOnRemoteAnswer(TCommStackPacket* pPacket, std::uint8_t u8Request);
  void vProcessAnswer(TVexonProtocolDataPacket* pRecord);
  void vDistributeAnswerData(TVexonProtocolDataPacket* pRecord);
  // 0 none, 1 failed response, 2 refused, 3 other.
  void vReportRequestError(std::uint8_t u8Kind);
  void vOnPortValueChanged(TSlaveFrame* pModule, TVexonPort* pPort);
  String strGetCfsText() const { return m_strCfsText; }

  // ---- Window commands: the popup menu, its handlers and the safe mode
  // fields they guard. Handlers of the connection test may run the port's
  // setup dialog; the time and safe-mode windows run modally.
  TPopupMenu* PopupMenu;
  TMenuItem* NameMenuItem;
  TMenuItem* AddressMenuItem;
  TMenuItem* SafeModeSettingsMenuItem;
  TMenuItem* UpdateModeMenuItem;
  TMenuItem* ManualUpdateMenuItem;
  TMenuItem* TimeUpdateMenuItem;
  TMenuItem* AutoUpdateMenuItem;
  TMenuItem* UpdateTimeMenuItem;
  TMenuItem* LayoutTypeMenuItem;
  TMenuItem* LayoutTypeNormalMenuItem;
  TMenuItem* LayoutTypeInputMenuItem;
  TMenuItem* LayoutTypeOutputMenuItem;
  TMenuItem* UnitConversionMenuItem;
  TMenuItem* ConnectionTypeMenuItem;
  // "Port1ConnectionTypeMenuItem" .. "Port8ConnectionTypeMenuItem".
  std::array<TMenuItem*, 8> PortConnectionTypeMenuItems{};
  TMenuItem* ShowSlaveVersionMenuItem;
  // The slave settings file items and their separator stay hidden.
  TMenuItem* LoadSettingsMenuItem;
  TMenuItem* SaveSettingsMenuItem;
  TMenuItem* SaveSettingsSeparator;
  TMenuItem* CloseMenuItem;
  TSelectTimeDialog* SelectTimeDialog;
  void PopupMenuPopup(TObject* Sender);
  // A name the tree files would store changed is refused like an empty one;
  // 25 characters and more are cut to 22 and "..".
  void NameMenuItemClick(TObject* Sender);
  // A text that is no number raises EConvertError (shown by the dispatch).
  void AddressMenuItemClick(TObject* Sender);
  void SafeModeSettingsMenuItemClick(TObject* Sender);
  void ManualUpdateMenuItemClick(TObject* Sender);
  void TimeUpdateMenuItemClick(TObject* Sender);
  void AutoUpdateMenuItemClick(TObject* Sender);
  void UpdateTimeMenuItemClick(TObject* Sender);
  void LayoutTypeMenuItemClicked(TObject* Sender);
  void UnitConversionMenuItemClick(TObject* Sender);
  void ConnectionTypeMenuItemClicked(TObject* Sender);
  void ShowSlaveVersionMenuItemClick(TObject* Sender);
  void CloseMenuItemClick(TObject* Sender);
  void vShowUnitConversion();
  std::uint8_t u8GetSafeModeType() const { return m_u8SafeModeType; }
  void vSetSafeModeType(std::uint8_t u8Type) { m_u8SafeModeType = u8Type; }
  TTimeOfDay GetSafeModeTime() const { return m_SafeModeTime; }
  void vSetSafeModeTime(const TTimeOfDay& time) { m_SafeModeTime = time; }

 private:
  void vCreatePopupMenu();
  // The time dialog, asked again while the operator wants another time than
  // one later than the safe mode time; the time taken is applied.
  void vChooseUpdateTime();
  std::uint8_t m_u8SafeModeType = 0;
  TTimeOfDay m_SafeModeTime;
  // ---- end of window commands

 public:
  // ---- Slave node: the SLAVE node of workspaces and slave files (file
  // form) and of the Vod Odavovi messages (network form). The readers check
  // the node whole first and throw EConvertError with the reason, having
  // changed nothing, for a node that fails the check; a node that passes
  // reads to its end.
  // True when every value the readers convert is a plain decimal number in
  // its range (SLAVE_ADDRESS 0-127 and SAFE_MODE_TYPE 0-4, both required;
  // SLAVE_UPDATE_MODE 0-2, CONNECTION_TYPE 0-7, SLAVE_ALARM 0-3,
  // CONNECTION_STATE, LOST_CONNECTION_COUNT, LOST_CONNECTION_TIME
  // 1-4294967 s), UPDATE_TIME and SAFE_MODE_TIME are "", "0" or a time of
  // day H:M:S, EXTENSIONS (required) is three of "1", "2", "F", and every
  // EXTENSION_0..EXTENSION_3 child has DEVICE_TYPE 0-5 and port nodes that
  // read. Else false with the reason in *pstrError (when not null). A null
  // node fails. Any thread: it touches no window.
  static bool bCheckSlaveNode(TXMLNode* pNode, String* pstrError);
  // u8WithIds 1 (workspace) writes the modules' PORT_ID_LIST, 0 (slave file) not.
  void vWriteSettings(TXMLNode* pNode, std::uint8_t u8WithIds) const;
  // u8ApplyMode 1: SLAVE_UPDATE_MODE is applied when the COM slot is open;
  // u8ReadId 1: SLAVE_ID and the port IDs are taken and added to the ID list.
  void vReadSettings(TXMLNode* pNode, std::uint8_t u8ApplyMode, std::uint8_t u8ReadId);
  void vWriteNetworkSettings(TXMLNode* pNode) const;
  // Also ends a pending write; a remote window skips SLAVE_ALARM.
  void vReadNetworkSettings(TXMLNode* pNode);
  // The network form in a new SLAVE node, as tree text.
  String strBuildSlaveXml() const;
  // The same text as peers get it, in a broadcast or a slave list. Every
  // change peers follow is broadcast and builds it afresh; else a text built
  // within SLAVE_XML_SHARED_FOR is given again, so many peers asking for the
  // list at once cost the desk one build, not one each (some 40 KB a slave).
  // What changes unbroadcast (the window's place) is listed that much later.
  const String& strGetSharedSlaveXml();
  static constexpr std::chrono::milliseconds SLAVE_XML_SHARED_FOR{100};
  // The slave settings file (.vxk): the file form without port IDs. The
  // menu items stay hidden; the handlers run the file dialogs. A file that
  // does not open, is of another kind, or whose node fails the check is
  // refused with an error box, the slave unchanged. A loaded address that
  // another slave uses is replaced by the first free one.
  void SaveSettingsMenuItemClick(TObject* Sender);
  void LoadSettingsMenuItemClick(TObject* Sender);
  // The key sealing every slave settings file (the main window's slave
  // loader takes it too).
  static String strGetSlaveFileKey();
  // ---- end of slave node

 private:
  void vSendPacket(TCommStackPacket* pPacket);
  void vOnPacketSent();
  void vLatchAllOutputs();
  void vHandOverRoutes();
  void vLine(const String& strText, std::uint8_t u8Kind);
  // Poll interval in ms of the update time or the lost-connection time; never 0.
  std::uint32_t u32PollInterval() const;
  // The modules that count as present: Ext0 and each extension whose
  // character of the packed EXTENSIONS text is not "F".
  template <typename F>
  void vForPresentModules(F f) const;
  template <typename F>
  void vCollect(TVexonPortList* pList, std::uint8_t u8LocalOnly, F collect) const;

  std::array<TSlaveFrame*, 4> m_Modules{};
  // Held by the window alone; its packets' callbacks hold weak references
  // and do nothing once it is gone.
  std::shared_ptr<TMDIChild*> m_pAlive;
  TVexonProtocol* VexonProt;
  TVexonPortList m_ChangedPorts{"ChangedPorts"};
  TVexonPortList m_ChangedRoutedPorts{"ChangedRoutedPorts"};
  String m_strCfsText;
  TVexonPort* m_pPendingPort = nullptr;
  std::uint8_t m_u8Busy = 0;
  // When the last read was answered (or failed), by MonotonicNow().
  std::optional<TMonotonicTime> m_LastReadAt;
  // The last SLAVE node text built for peers, and when.
  String m_strSharedXml;
  std::optional<TMonotonicTime> m_SharedXmlAt;
  std::uint8_t m_u8Sending = 0;
  std::uint8_t m_u8OperationActive = 0;
  std::uint8_t m_u8RequestSent = 0;
  std::uint8_t m_u8PacketSent = 0;
  std::uint8_t m_u8LastRequest = 0;
  // The request of the answer being processed (0 outside vOnAnswer): only
  // a write's own answer completes the write.
  std::uint8_t m_u8AnsweredRequest = 0;
  bool m_bProcessingAnswer = false;
  TVexonPortList m_AllPorts{"AllPorts"};
  String m_strName;
  String m_strSlaveId;
  String m_strHostProgramId;
  String m_strHostAddress;
  String m_strConnectionName = "ComPort1";
  String m_strPortTypeText = "FFF";
  String m_strExtensions = "FFF";
  TTimeOfDay m_UpdateTime;
  TCommStack* m_pCommStack = nullptr;
  TComPort* m_pComPort = nullptr;
  TRouteListInterface* m_pRouteList = nullptr;
  TSIDList* m_pUsedAddresses = nullptr;
  TXMLFile* m_pSettings = nullptr;
  TStrings* m_pIdList = nullptr;
  std::uint32_t m_u32Address = 0;
  std::uint32_t m_u32MasterAddress = 0;
  std::uint32_t m_u32ModuleCount = 0;
  std::uint32_t m_u32LostConnectionLimit = 0;
  std::uint32_t m_u32LostConnectionTime = 0;
  std::uint32_t m_u32LostConnectionCounter = 0;
  int m_iLeft;
  int m_iTop;
  std::uint8_t m_u8UpdateMode = 1;
  std::uint8_t m_u8LayoutStyle;
  std::uint8_t m_u8ConnectionType = 0;
  std::uint8_t m_u8Remote = 0;
  std::uint8_t m_u8ReadOnly = 0;
  std::uint8_t m_u8RemoteConnected = 0;
  std::uint8_t m_u8ErrorState = 0;
  std::uint8_t m_u8LostConnectionEnabled = 0;
  std::uint8_t m_u8LostConnectionMode = 0;
  std::uint8_t m_u8ClosedByMainWindow = 0;
  std::uint32_t m_u32HostConnectionId = 0;
  // A served request runs only on an open COM slot; else it is logged and
  // the slave's state announced again.
  bool bMayServe(const String& strRequest);
  bool m_bShown = false;
};
