/*
 * Builds the main MDI window and holds what the slave and tool windows share: the slave list, the
 * routes, the used addresses, the settings tree and the comm stack. Port and network events arrive
 * through handlers set in the constructor, menu commands mostly through MenuItemClicked. A new
 * slave window is wired, given its IDs and listed; from then on its changes refresh the tool
 * windows, and its close comes back through vUnregisterSlave. FormShow loads the settings before
 * it starts any updates, and FormClose silences the handlers before it closes ports and windows
 * and saves.
 */
#include "shell/Main.h"

#include <vector>

#include "automation/Form_VexonRouteList.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_actionlog.h"
#include "automation/Form_sendemail.h"
#include "automation/Tvexonrouteobjectlist.h"
#include "comm/Commport.h"
#include "comm/Commporttools.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tnetport.h"
#include "components/Led.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/Tbasiclogcollection.h"
#include "foundation/Thelpfilehandler.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "platform/Accessibility.h"
#include "platform/Bars.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"
#include "shell/Form_channelselector.h"
#include "shell/Form_commportdatalog.h"
#include "shell/Form_commstackview.h"
#include "shell/Form_datatracker.h"
#include "shell/Form_mapview.h"
#include "shell/Form_pronetworkview.h"
#include "shell/Form_settings.h"
#include "shell/Form_visualdelay.h"
#include "shell/about.h"
#include "slaves/Form_SelectSlaveTypeDialog.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/TSlave.h"

TMainForm* MainForm = nullptr;

namespace {

const String COMM_STACK_LOG = "CommStackLog";
// The channel selector's master modem sits on this slot.
const String MODEM_CONNECTION = "ComPort1";
// How long the visual delay shows after a COM port has opened.
constexpr std::int32_t PORT_OPEN_DELAY_MS = 2000;
// Lets a request on its way finish before its port closes.
constexpr std::uint32_t PORT_CLOSE_PAUSE_MS = 500;
constexpr int MIN_WIDTH = 786;
constexpr int PORT_GROUP_WIDTH = 90;
constexpr int PORT_GROUP_HEIGHT = 50;
// Free window positions are searched in steps of this many pixels.
constexpr int POSITION_STEP = 20;

}  // namespace

TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
  m_pIdList = std::make_unique<TStringList>();
  m_pSlaveList = std::make_unique<TSlaveList>("TMainForm::SlaveList");
  // Slave windows are created with Application as their owner. The list holds bare pointers, so a
  // closing window has to be taken out of it, which vUnregisterSlave does.
  m_pSlaveList->vSetOwnsObjects(false);
  m_pRouteList = std::make_unique<TVexonRouteObjectList>();
  m_pUsedAddresses = std::make_unique<TSIDList>();
  m_pSettingsTree = std::make_unique<TXMLFile>();
  m_pHelpFileHandler = std::make_unique<THelpFileHandler>();
  m_pLogs = std::make_unique<TBasicLogCollection>();
  m_pLogs->vAddLog(COMM_STACK_LOG);
  m_pCommStack = std::make_unique<TCommStack>();
  // The log stays with m_pLogs and the stack only gets a pointer to it, so m_pLogs has to outlive
  // the stack.
  m_pCommStack->vSetLog(m_pLogs->pGetLog(COMM_STACK_LOG));
  // Both ports are fetched from the stack, so the stack has to exist before the handlers below can
  // be set.
  m_pComPort = m_pCommStack->pGetComPort();
  m_pNetPort = m_pCommStack->pGetNetPort();

  m_pCommStack->OnConnectionClosed = [this](TNetPortConnection* pConnection) {
    vCloseRemoteSlavesOfServer(pConnection);
  };
  m_pNetPort->OnListenerClosed = [this] { vCloseRemoteSlaves(); };
  m_pCommStack->OnMessageReceived = [this](TCommStackPacket* pPacket) { vOnNetMessage(pPacket); };
  m_pComPort->OnConnectionOpened = [this](TComPortConnection* pConnection) { vOnComPortOpened(pConnection); };
  m_pComPort->OnConnectionClosed = [this](TComPortConnection* pConnection) { vOnComPortClosed(pConnection); };
  m_pComPort->OnDataWritten = [this](TComPortConnection* pConnection) { vOnComPortData(pConnection); };

  m_strCaptionText = PRODUCT_TITLE + " " + VERSION_TEXT;
  Randomize();
  vCreateFileLoaders();

  // The status bar built here has to exist before FormShow runs, whose first call already writes
  // to its panels.
  vBuildWindow();
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

// The handlers capture this form and walk the slave list, so they come off while both still stand.
TMainForm::~TMainForm() {
  // The comm stack goes before the settings tree and the log it uses.
  vDetachCommHandlers();
  m_pCommStack.reset();
  m_pIdList.reset();
  m_pRouteList.reset();
  m_pUsedAddresses.reset();
  m_pSlaveList.reset();
  m_pSettingsTree.reset();
  m_pLogs.reset();
  m_pHelpFileHandler.reset();
}

// The order matters: the settings tree is handed to its users before it is loaded, and the tool
// windows are wired after the load because the route list reads its settings from the tree there.
// The workspace is booted after the wiring, so windows it adds to the slave list already reach the
// tool windows through OnChange.
void TMainForm::FormShow(TObject*) {
  vSetMasterAddress(0);
  Constraints()->SetMinWidth(MIN_WIDTH);
  vSetProgramId(NorvaBase::strRandomHex(4));
  SettingsForm->vSetSettingsTree(m_pSettingsTree.get());
  SettingsForm->vSetWorkspaceFiles(OpenWPDialog, WPLoader);
  SettingsForm->vSetSettingsCallbacks([this] { vSaveSettings(); }, [this] { vApplySettings(); });
  m_pCommStack->vSetSettingsTree(m_pSettingsTree.get());
  ProNetworkView->vSetSettingsTree(m_pSettingsTree.get());
  if (SendEMailForm != nullptr) SendEMailForm->vSetSettingsNode(m_pSettingsTree.get());
  // Until the first save: at most one box about the settings file.
  m_bStartingUp = true;
  vLoadSettings();
  vWireToolWindows();
  OpenWPDialog->InitialDir = strExecutableDir();
  SaveWPDialog->InitialDir = strExecutableDir();
  SetCaption(m_strCaptionText);
  Application->SetTitle(m_strCaptionText);
  if (m_bAutoBoot) vAutoBootWorkspace();
  // Closed during the start-up's waits: the close saved what there is.
  if (m_bShuttingDown) return;
  // Written at once with GOOD_SHUTDOWN 0: a run that ends without the close
  // handler is seen as unclean at the next start.
  vApplySettings();
  vSaveSettings();
  m_bStartingUp = false;
  vLoadHelpFile();
  vUpdatePortMenus();
  // Actions and periodic updates start only now, when settings are applied and saved, and the
  // server opens after them.
  ActionListViewForm->vStartActions();
  ProNetworkView->vStartUpdate();
  CommStackView->vStartUpdate();
  if (m_bAutoOpenServer) m_pNetPort->vOpen();
}

void TMainForm::vWireToolWindows() {
  ChannelSelector->vSetConnection(m_pComPort->pGetConnection(MODEM_CONNECTION));
  ChannelSelector->vSetDataTracker(
      [](const String& strText, std::uint8_t u8Kind) { DataTracker->vAddLine(strText, u8Kind); });
  // The channel selector calls this whenever it wants the slaves, so it sees the list as it is at
  // that moment. It gets copies of caption, address and extensions, not window pointers that a
  // close could leave dangling.
  ChannelSelector->GetSlaves() = [this] {
    std::vector<TChannelSlave> slaves;
    for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
      const TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
      // Only local windows on the modem's own slot qualify. A remote window's connection name
      // refers to a port of its host, so an equal name there means a different line.
      if (pWindow->u8GetRemote() != 0 || pWindow->strGetConnectionName() != MODEM_CONNECTION) continue;
      slaves.push_back({pWindow->Caption(), pWindow->u32GetAddress(), pWindow->strGetExtensions()});
    }
    return slaves;
  };
  ChannelSelector->GetMasterAddress() = [this] { return m_u32MasterAddress; };
  m_pRouteList->vSetSettingsTree(m_pSettingsTree.get());
  m_pRouteList->vReadSettings();
  RouteListEditor->vSetSlaveList(m_pSlaveList.get());
  RouteListEditor->vSetRouteList(m_pRouteList.get());
  m_pSlaveList->OnChange = [this] { vOnSlaveListChanged(); };
  MapViewForm->vSetSlaveList(m_pSlaveList.get());
  ActionListViewForm->vSetSlaveList(m_pSlaveList.get());
  ActionLogForm->vSetSlaveList(m_pSlaveList.get());
  ProNetworkView->vSetNetPort(m_pNetPort);
  ProNetworkView->vSetCommStack(m_pCommStack.get());
  ProNetworkView->vSetHelpFileHandler(m_pHelpFileHandler.get());
  if (SafeModeSettingsForm != nullptr) SafeModeSettingsForm->vSetHelpFileHandler(m_pHelpFileHandler.get());
  if (UnitConversion != nullptr) UnitConversion->vSetHelpFileHandler(m_pHelpFileHandler.get());
  CommStackView->vSetCommStack(m_pCommStack.get());
  CommPortDataLogForm->vSetPorts(m_pComPort);
}

// Runs on a change of the slave list, so the four tool windows never need to watch it themselves.
// FormClose takes this handler off before it closes the windows.
void TMainForm::vOnSlaveListChanged() {
  RouteListEditor->vRefresh();
  ActionLogForm->vUpdateSlaveList();
  MapViewForm->vUpdatePortList();
  ActionListViewForm->vUpdatePortLists();
}

// Only a local window's change refreshes the routes and is broadcast; for a remote window or null,
// just the two action windows are brought up to date.
void TMainForm::vOnSlaveChanged(TMDIChild* pWindow) {
  if (pWindow != nullptr && pWindow->u8GetRemote() == 0) {
    RouteListEditor->vRefresh();
    pWindow->vBroadcastSlaveUpdate();
  }
  ActionLogForm->vUpdateSlaveList();
  // Its modules may have changed: the ports actions may use follow.
  ActionListViewForm->vUpdatePortLists();
}

// Handlers go first, then the updates, then the ports, then the windows, and the settings are
// saved last. The flag set at the top is what FormShow checks after the workspace boot, so a close
// during start-up keeps it from carrying on.
void TMainForm::FormClose(TObject*, TCloseAction&) {
  m_bShuttingDown = true;
  // The ports close again as the tool windows go, also after a close from
  // within a wait at start-up (a session ending during a port's delay):
  // nothing of theirs must reach the windows.
  vDetachCommHandlers();
  // Runs the calls that other threads have queued for the GUI thread now, while the windows they
  // may use still exist and the comm handlers are already off.
  CheckSynchronize();
  ActionListViewForm->vStopActions();
  ProNetworkView->vStopUpdate();
  CommStackView->vStopUpdate();
  vCloseAllPorts();
  // Closing the windows must not refresh the tool windows one by one.
  m_pSlaveList->OnChange = nullptr;
  m_pRouteList->NotifyOnClear = 0;
  vCloseSlaves([](TMDIChild*) { return true; });
  // Has to be set before the save, which would otherwise leave the unclean mark from start-up in
  // the file.
  m_bGoodShutdown = true;
  vSaveSettings();
}

// Clears all six handlers that the constructor sets; one added there has to be cleared here too.
// Both FormClose and the destructor call this, and a second call changes nothing.
void TMainForm::vDetachCommHandlers() {
  m_pCommStack->OnConnectionClosed = nullptr;
  m_pCommStack->OnMessageReceived = nullptr;
  m_pNetPort->OnListenerClosed = nullptr;
  m_pComPort->OnConnectionOpened = nullptr;
  m_pComPort->OnConnectionClosed = nullptr;
  m_pComPort->OnDataWritten = nullptr;
}

void TMainForm::vCloseAllPorts() {
  for (std::uint32_t i = 0; i < m_pComPort->u32GetConnectionCount(); ++i) {
    TCommPort* pPort = m_pComPort->pGetConnectionAt(i)->pGetCommPort();
    // Events are off just for the duration of the close, so it raises none of the port's own
    // events, and they are back on for any later use of the port.
    pPort->DisableEvents();
    pPort->Close();
    pPort->EnableEvents();
  }
}

void TMainForm::vSetProgramId(const String& strId) {
  m_strProgramId = strId;
  SetCaption(m_strCaptionText);
  vUpdateStatusBar();
  m_pCommStack->vSetProgramId(strId);
  // The stack already has the new ID when the broadcast goes out. With no connection there is
  // nobody to tell.
  if (m_pNetPort->u32GetConnectionCount() > 0) vBroadcastServerInfo();
}

// Stores and displays the address only. Slave windows already open learn of a change through
// vChangeMasterAddress, new ones through vWireSlaveWindow.
void TMainForm::vSetMasterAddress(std::uint32_t u32Address) {
  m_u32MasterAddress = u32Address;
  vUpdateStatusBar();
}

void TMainForm::vLoadHelpFile() {
  if (FileExists(HELP_FILE_NAME)) m_pHelpFileHandler->bLoadFromFile(HELP_FILE_NAME);
}

void TMainForm::vBuildWindow() {
  SetFormStyle(fsMDIForm);
  SetWindowState(wsMaximized);
  StatusBar = new TStatusBar(this);
  StatusBar->Name = "StatusBar";
  StatusBar->SetParent(this);
  StatusBar->SetAutoHint(true);
  // The order is fixed by the indexes in vUpdateStatusBar: panel 1 shows the master address and
  // panel 2 the program ID. Panel 0 is left for the hints that SetAutoHint brings.
  for (int iWidth : {300, 110, 50}) StatusBar->Panels()->Add()->SetWidth(iWidth);

  MainToolBar = new TToolBar(this);
  MainToolBar->Name = "MainToolBar";
  MainToolBar->SetParent(this);
  MainToolBar->SetShowCaptions(true);
  NewButton = pAddToolButton("&New", "Create new slave");
  CascadeButton = pAddToolButton("&Cascade", "");
  CascadeButton->OnClick = [this](TObject*) { Cascade(); };
  TileHorizontallyButton = pAddToolButton("Tile &Horizontally", "");
  TileHorizontallyButton->OnClick = [this](TObject*) { vTileHorizontally(); };
  TileVerticallyButton = pAddToolButton("Tile &Vertically", "");
  TileVerticallyButton->OnClick = [this](TObject*) { vTileVertically(); };

  NewButton->OnClick = [this](TObject* Sender) { NewButtonPressed(Sender); };
  vBuildPortToolBar();
  vBuildMenu();
}

void TMainForm::vBuildPortToolBar() {
  PortToolBar = new TToolBar(this);
  PortToolBar->Name = "PortToolBar";
  PortToolBar->SetParent(this);
  PortToolBar->SetButtonHeight(PORT_GROUP_HEIGHT);
  PortToolBar->SetHeight(PORT_GROUP_HEIGHT + 4);
  // The control names are a contract: vUpdatePortToolBar finds the labels and the LED by
  // connection name plus suffix, and the LED click cuts the connection name out again. Port
  // numbers have to stay single digits, because those readers count on one digit after "ComPort".
  for (int iPort = 1; iPort <= PORT_COUNT; ++iPort) {
    const String strPort = "ComPort" + IntToStr(iPort);
    auto* pGroup = new TGroupBox(this);
    pGroup->SetParent(PortToolBar);
    pGroup->SetCaption("Comm Port " + IntToStr(iPort));
    pGroup->SetBounds(0, 0, PORT_GROUP_WIDTH, PORT_GROUP_HEIGHT);
    auto* pComLabel = new TLabel(this);
    pComLabel->Name = strPort + "ComLabel";
    pComLabel->SetParent(pGroup);
    pComLabel->SetBounds(6, 16, 50, 14);
    auto* pBaudRateLabel = new TLabel(this);
    pBaudRateLabel->Name = strPort + "BaudRateLabel";
    pBaudRateLabel->SetParent(pGroup);
    pBaudRateLabel->SetBounds(6, 30, 50, 14);
    auto* pLed = new TLed(this);
    pLed->Name = strPort + "ConnectionLed";
    pLed->SetParent(pGroup);
    pLed->SetBounds(PORT_GROUP_WIDTH - 26, 18, 20, 20);
    pLed->vSetONColor(clLime);
    pLed->vSetOFFColor(clMaroon);
    pLed->OnLedClick = [this](TObject* Sender) { ComPortConnectionLedClicked(Sender); };
    // The labels beside it show the line's settings, not which port it is.
    vSetAccessibleName(pLed, pGroup->Caption());
  }
}

// The number in the name is the command: MenuItemClicked reads it back from there. A new item
// therefore also needs a case in that method, and renaming an item changes what it does.
TMenuItem* TMainForm::pAddCommandItem(TMenuItem* pMenu, const String& strCaption, int iNumber) {
  TMenuItem* pItem = pMenu->pAddItem(strCaption, [this](TObject* Sender) { MenuItemClicked(Sender); });
  pItem->Name = "MenuItem" + IntToStr(iNumber);
  return pItem;
}

void TMainForm::vBuildMenu() {
  MainMenu = new TMainMenu(this);
  TMenuItem* pFile = MainMenu->pAddItem("&File", nullptr);
  MenuItem15 = pAddCommandItem(pFile, "&New Slave", 15);
  MenuItem15->SetShortCut(TextToShortCut("Ctrl+N"));
  MenuItem13 = pAddCommandItem(pFile, "&Close All Slaves", 13);
  MenuItem16 = pAddCommandItem(pFile, "Load Workspace", 16);
  MenuItem17 = pAddCommandItem(pFile, "Save Workspace", 17);
  MenuItem12 = pAddCommandItem(pFile, "E&xit", 12);
  MenuItem12->SetShortCut(TextToShortCut("Ctrl+X"));

  TMenuItem* pMasterConfig = MainMenu->pAddItem("Master Config", nullptr);
  for (int iPort = 1; iPort <= PORT_COUNT; ++iPort) {
    TMenuItem* pPort = pMasterConfig->pAddItem("Port " + IntToStr(iPort), nullptr);
    const char* const captions[] = {"Open", "Close", "Setup"};
    for (int iCommand = 1; iCommand <= 3; ++iCommand) {
      // The number packs port and command: "Close" on port 2 becomes 200 + 20 + 2 = 222.
      // MenuItemClicked takes it apart the same way.
      TMenuItem* pItem = pAddCommandItem(pPort, captions[iCommand - 1], 200 + iPort * 10 + iCommand);
      // Until vUpdatePortMenus reads the real state, the ports count as closed, and only "Open"
      // can be chosen.
      pItem->SetEnabled(iCommand == 1);
      PortMenuItems[iPort - 1][iCommand - 1] = pItem;
    }
  }
  ProNetworkMenuItem = pMasterConfig->pAddItem("Vod Odavovi", [](TObject*) { ProNetworkView->Show(); });
  ProNetworkMenuItem->Name = "ProNetworkMenuItem";
  MenuItem23 = pAddCommandItem(pMasterConfig, "Set &master address", 23);
  MenuItem23->SetShortCut(TextToShortCut("Ctrl+M"));
  MenuItem300 = pAddCommandItem(pMasterConfig, "Settings", 300);

  TMenuItem* pWindow = MainMenu->pAddItem("&Window", nullptr);
  MenuItem31 = pAddCommandItem(pWindow, "Show Action Log", 31);
  MenuItem33 = pAddCommandItem(pWindow, "Show Route List", 33);
  MenuItem34 = pAddCommandItem(pWindow, "Show Channel Selector", 34);
  MenuItem35 = pAddCommandItem(pWindow, "Show Map View", 35);
  MenuItem36 = pAddCommandItem(pWindow, "Show Action List", 36);
  MenuItem37 = pAddCommandItem(pWindow, "Show E-Mail Console", 37);
  // Items added directly like this bring their own handler and do not pass through
  // MenuItemClicked, so they need no number.
  WindowCascadeItem = pWindow->pAddItem("&Cascade", [this](TObject*) { Cascade(); });
  WindowTileItem = pWindow->pAddItem("Tile &Horizontally", [this](TObject*) { vTileHorizontally(); });
  WindowTileItem->Name = "WindowTileItem";
  WindowTileItem2 = pWindow->pAddItem("Tile &Vertically", [this](TObject*) { vTileVertically(); });
  WindowTileItem2->Name = "WindowTileItem2";

  TMenuItem* pHelp = MainMenu->pAddItem("&Help", nullptr);
  ShowDataTrackerItem = pHelp->pAddItem("Show DataTracker", [](TObject*) { DataTracker->Show(); });
  ShowCommPortDataLogItem =
      pHelp->pAddItem("Show CommPort Data Log", [](TObject*) { CommPortDataLogForm->Show(); });
  ShowCommStackViewItem = pHelp->pAddItem("Show CommStackView", [](TObject*) { CommStackView->Show(); });
  ShowProtocolWinItem = pHelp->pAddItem("Show ProtocolWin", nullptr);
  ChangeProgramIdMenuItem =
      pHelp->pAddItem("Change Program ID", [this](TObject* Sender) { ChangeProgramIdMenuItemClick(Sender); });
  HelpAbout1 = pHelp->pAddItem("&About...", [this](TObject* Sender) { HelpAbout1Execute(Sender); });
  // Reads three of the help items made above, so it cannot run earlier.
  vUpdateFactoryMenus();
  SetMenu(MainMenu);
}

TToolButton* TMainForm::pAddToolButton(const String& strCaption, const String& strHint) {
  auto* pButton = new TToolButton(this);
  pButton->SetParent(MainToolBar);
  pButton->SetCaption(strCaption);
  pButton->SetHint(strHint);
  pButton->SetShowHint(!strHint.empty());
  return pButton;
}

// The question appears only while child windows are open; a "no" leaves everything as it was, and
// otherwise the close continues in FormClose.
void TMainForm::vExit() {
  if (MDIChildCount() > 0 && !NorvaBase::bAskQuestion("Are you sure?")) return;
  Close();
}

// Puts the windows below each other in list order without resizing them: with a height of 200
// each, the tops become 0, 200 and 400. Remote windows are moved as well.
void TMainForm::vTileHorizontally() {
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    pWindow->SetLeft(0);
    pWindow->SetTop(pWindow->Height() * static_cast<int>(i));
  }
}

// Fills rows from left to right and keeps the sizes. In a main window 1000 wide, windows of 300 by
// 200 get the left edges 0, 300 and 600; a fourth would end at 1200, so it starts a new row at
// left 0 and top 200. The row step is the height of the last window placed, not of the tallest
// one.
void TMainForm::vTileVertically() {
  const TMDIChild* pPrevious = nullptr;
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    int iLeft = 0;
    int iTop = 0;
    if (pPrevious != nullptr) {
      const int iRight = pPrevious->Left() + pPrevious->Width();
      if (iRight + pWindow->Width() < Width()) {
        iLeft = iRight;
        iTop = pPrevious->Top();
      } else {
        iTop = pPrevious->Top() + pPrevious->Height();
      }
    }
    pWindow->SetLeft(iLeft);
    pWindow->SetTop(iTop);
    pPrevious = pWindow;
  }
}

void TMainForm::vUpdateStatusBar() {
  StatusBar->Panels()->Items(1)->SetText("Master address: " + IntToStr(m_u32MasterAddress));
  StatusBar->Panels()->Items(2)->SetText("Program ID: " + m_strProgramId);
}

template <class Pick>
void TMainForm::vCloseSlaves(Pick bPick) {
  // Works on a copy because a close removes the window from m_pSlaveList through vUnregisterSlave,
  // and an index running over the shrinking list would skip entries. The copied pointers may go
  // stale meanwhile, so the lookup below compares only addresses.
  std::vector<TMDIChild*> windows;
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) windows.push_back(m_pSlaveList->pGetItem(i));
  for (TMDIChild* pWindow : windows) {
    // An earlier close may have taken this one along.
    if (m_pSlaveList->pFindItem([pWindow](const TMDIChild& window) { return &window == pWindow; }) == nullptr) {
      continue;
    }
    // The pick reads from the window, so it may run only after the lookup has found the window
    // still listed.
    if (!bPick(pWindow)) continue;
    pWindow->vSetClosedByMainWindow(1);
    pWindow->Close();
  }
}

void TMainForm::vCloseRemoteSlavesOfServer(TNetPortConnection* pConnection) {
  // By the connection alone: another connection from the same address, or
  // a host whose ID a slave ID happens to begin with, keeps its windows.
  const std::uint32_t u32ConnectionId = pConnection->u32GetId();
  // The ID is captured by value, so the test does not go back to pConnection while windows are
  // closing.
  vCloseSlaves([u32ConnectionId](TMDIChild* pWindow) {
    return pWindow->u8GetRemote() != 0 && pWindow->u32GetHostConnectionId() == u32ConnectionId;
  });
}

// Runs when the listener closes. Unlike the close of a single connection, this takes the remote
// windows of every host; local ones stay.
void TMainForm::vCloseRemoteSlaves() {
  vCloseSlaves([](TMDIChild* pWindow) { return pWindow->u8GetRemote() != 0; });
}

// Reached from a window's OnSlaveClosed. Routes, map entries and actions are looked up by the
// window's port and slave IDs, so all of that has to happen before vReleaseIds at the end. Only a
// local window's close is broadcast.
void TMainForm::vUnregisterSlave(TMDIChild* pWindow) {
  if (pWindow->u8GetRemote() == 0) pWindow->vBroadcastSlaveClose();
  TStringList portIds;
  for (std::uint32_t u32Module = 0; u32Module < 4; ++u32Module) {
    pWindow->pGetModule(u32Module)->vGetPortIds(&portIds, 0);
  }
  m_pRouteList->vRemoveRoutesOfPorts(&portIds);
  MapViewForm->vRemoveMissingPorts(pWindow->strGetSlaveId());
  ActionListViewForm->vRemoveActionsOfSlave(pWindow->strGetSlaveId());
  // By the window itself: two windows may share a SLAVE_ID.
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    if (m_pSlaveList->pGetItem(i) == pWindow) {
      // Drops the entry without freeing the window, since the list does not own it. Leaving the
      // loop at once matters too, as the indexes have shifted.
      m_pSlaveList->bDelete(i);
      break;
    }
  }
  // A remote window's address belongs to its host's numbering. Releasing it here could free an
  // address of the same number that a local window still uses.
  if (pWindow->u8GetRemote() == 0) m_pUsedAddresses->vRemoveSID(pWindow->u32GetAddress());
  pWindow->vReleaseIds();
}

void TMainForm::vCreateSlaveWindow(std::uint8_t u8SlaveType) {
  const TPoint position = ptGetFreeWindowPosition();
  auto* pWindow = new TMDIChild(Application, position.x, position.y, 0);
  pWindow->vSetHostProgramId(m_strProgramId);
  pWindow->Ext0->vSetDeviceType(u8SlaveType);
  // Wiring comes before the IDs and the address, since it hands the window the ID list and the
  // used address list.
  vWireSlaveWindow(pWindow);
  // As a window loaded from a workspace does.
  pWindow->vReadAlarmSettings();
  pWindow->vGenerateIds();
  pWindow->vSetAddress(0);
  // The name takes the address back from the window instead of assuming the 0 passed in, so it has
  // to follow vSetAddress.
  pWindow->vSetName(strGetSlaveTypeName(static_cast<std::int8_t>(u8SlaveType)) + " " +
                    IntToStr(pWindow->u32GetAddress()));
  // Listed only once ID and name are set, because adding it fires OnChange and the tool windows
  // read the list straight away. The other programs hear of it after that.
  m_pSlaveList->strAddItem(pWindow, pWindow->strGetSlaveId());
  pWindow->vBroadcastSlaveCreate();
}

// Lends the window the shared objects and routes its events here. All these pointers stay the
// property of the main form, so the window must not outlive them in use.
void TMainForm::vWireSlaveWindow(TMDIChild* pWindow) {
  pWindow->vSetComPort(m_pComPort);
  pWindow->vSetCommStack(m_pCommStack.get());
  pWindow->vSetUsedAddressList(m_pUsedAddresses.get());
  pWindow->vSetRouteList(m_pRouteList.get());
  pWindow->vSetMasterAddress(m_u32MasterAddress);
  pWindow->vSetSettings(m_pSettingsTree.get());
  pWindow->vSetIdList(m_pIdList.get());
  // This is the way a closed window gets off the slave list; a window left unwired would stay
  // there as a dangling pointer.
  pWindow->OnSlaveClosed = [this](TMDIChild* pClosed) { vUnregisterSlave(pClosed); };
  pWindow->OnSlaveChanged = [this](TMDIChild* pChanged) { vOnSlaveChanged(pChanged); };
  pWindow->OnExtensionsChanged = [this](TMDIChild* pChanged) { vOnSlaveChanged(pChanged); };
  pWindow->OnPortEvent = [](TMDIChild* pSlave, TVexonPort* pPort) { ActionLogForm->vAddLogEntry(pSlave, pPort); };
  pWindow->OnDataTrackerLine = [](const String& strText, std::uint8_t u8Kind) {
    DataTracker->vAddLine(strText, u8Kind);
  };
}

// Walks down the diagonal in steps of 20 until a square holds no window's top left corner. With
// windows at (0, 0) and (20, 20) the squares at 0 and 20 are taken, so the next one opens at (40,
// 40). When the whole diagonal is taken, the new window goes to (0, 0) on top of another.
TPoint TMainForm::ptGetFreeWindowPosition() const {
  for (int k = 0; k < Width() - POSITION_STEP; k += POSITION_STEP) {
    if (!bIsWindowPositionUsed(TRect(k, k, k + POSITION_STEP, k + POSITION_STEP))) return TPoint(k, k);
  }
  return TPoint(0, 0);
}

bool TMainForm::bIsWindowPositionUsed(const TRect& square) const {
  // Both edges of the square count.
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    const TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    // Only the top left corner is tested, so windows may overlap. As the edges count, a window at
    // (20, 20) occupies the square from 0 to 20 as well as the one from 20 to 40.
    if (pWindow->Left() >= square.left && pWindow->Left() <= square.right && pWindow->Top() >= square.top &&
        pWindow->Top() <= square.bottom) {
      return true;
    }
  }
  return false;
}

void TMainForm::vOnComPortOpened(TComPortConnection* pConnection) {
  VisualDelay->vSetDelay(PORT_OPEN_DELAY_MS);
  // Blocks here in a nested message loop until the delay is over, so slave windows are told of the
  // connection only afterwards. Other events run meanwhile, which is why the menus below read the
  // port's state afresh.
  VisualDelay->vExecute();
  vUpdatePortMenus();
  vUpdateSlaveConnections(pConnection);
}

void TMainForm::vOnComPortClosed(TComPortConnection* pConnection) {
  vUpdatePortMenus();
  vUpdateSlaveConnections(pConnection);
}

// Only local windows on this connection are touched, since the same name in a remote window means
// a port of its host. The state is updated first so that the broadcast follows the change.
void TMainForm::vUpdateSlaveConnections(TComPortConnection* pConnection) {
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    if (pWindow->u8GetRemote() == 0 && pWindow->strGetConnectionName() == pConnection->strGetName()) {
      pWindow->vUpdateConnectionState();
      pWindow->vBroadcastSlaveUpdate();
    }
  }
}

void TMainForm::vOnComPortData(TComPortConnection* pConnection) {
  DataTracker->vAddLine(NorvaBase::strEscapeText(pConnection->strGetLastWritten(), 1), DT_TX);
}

// ---- Commands ----------------------------------------------------------------

void TMainForm::MenuItemClicked(TObject* Sender) {
  const auto* pItem = dynamic_cast<const TMenuItem*>(Sender);
  if (pItem == nullptr) return;
  // "MenuItem222" leaves 222: the hundreds digit 2 marks a port command, 222 / 10 % 10 gives port
  // 2, and 222 % 10 gives command 2, close. 300 has the hundreds digit 3 and goes to the second
  // switch. A name without a number yields 0, which matches no case.
  const int iNumber = StrToIntDef(pItem->Name.substr(String("MenuItem").size()), 0);
  if (iNumber / 100 == 2) {
    const int iPort = iNumber / 10 % 10;
    switch (iNumber % 10) {
      case 1: vOpenPort(iPort); break;
      case 2: vClosePort(iPort); break;
      case 3: vSetUpPort(iPort); break;
    }
    return;
  }
  switch (iNumber) {
    case 12: vExit(); break;
    case 13: vAskCloseAllSlaves(); break;
    case 15: NewButtonPressed(Sender); break;
    case 16: vAskLoadWorkspace(); break;
    case 17: vAskSaveWorkspace(); break;
    case 23: vAskMasterAddress(); break;
    case 300: vOpenSettingsWindow(); break;
    case 31: ActionLogForm->Show(); break;
    case 33: RouteListEditor->Show(); break;
    case 34: vShowChannelSelector(); break;
    case 35: MapViewForm->Show(); break;
    case 36: ActionListViewForm->Show(); break;
    case 37: SendEMailForm->Show(); break;
  }
}

// Update mode 1 is the manual one. If any window, local or remote, is in another mode, the
// operator has to agree to switch them all, or the selector does not open. The port menus are
// refreshed afterwards, as the dialog works on a port connection.
void TMainForm::vShowChannelSelector() {
  bool bPolling = false;
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    bPolling = bPolling || m_pSlaveList->pGetItem(i)->u8GetUpdateMode() != 1;
  }
  if (bPolling) {
    if (!NorvaBase::bAskQuestion("All slaves must be in manual update mode when channel selector is being used!"
                                 "\r\n\r\nDo you want change all updates modes automatically now?")) {
      return;
    }
    for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) m_pSlaveList->pGetItem(i)->vSetUpdateMode(1);
  }
  ChannelSelector->ShowModal();
  vUpdatePortMenus();
}

void TMainForm::NewButtonPressed(TObject*) {
  // Counts all child windows, remote ones included, and comes before the type dialog, so the
  // operator is not asked for a type that cannot be created.
  if (MDIChildCount() >= MAX_SLAVES) {
    NorvaBase::vShowErrorMessage("Maximum number of slaves exceeded!");
    return;
  }
  if (!SelectSlaveTypeDialogForm->bExecute()) return;
  vCreateSlaveWindow(SelectSlaveTypeDialogForm->u8GetSelectedType());
}

// Only local windows count: with nothing but remote windows open, the message says there are none,
// and vCloseAllSlaves would leave those open anyway.
void TMainForm::vAskCloseAllSlaves() {
  bool bLocalOpen = false;
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    bLocalOpen = bLocalOpen || m_pSlaveList->pGetItem(i)->u8GetRemote() == 0;
  }
  if (!bLocalOpen) {
    NorvaBase::vShowInfoMessage("There are currently no slaves open!");
    return;
  }
  if (NorvaBase::bAskQuestion("Are you sure you want to close all slaves?")) vCloseAllSlaves();
}

void TMainForm::vCloseAllSlaves() {
  vCloseSlaves([](TMDIChild* pWindow) { return pWindow->u8GetRemote() == 0; });
  vUpdatePortMenus();
}

void TMainForm::vOpenPort(int iPort) {
  const String strName = "ComPort" + IntToStr(iPort);
  if (m_pComPort->pGetConnection(strName)->pGetCommPort()->OpenSetupDialog()) {
    // Saved before the attempt, so the chosen port settings are kept even when the port cannot be
    // opened.
    vSaveSettings();
    try {
      m_pComPort->vOpenConnection(strName);
    } catch (const Exception&) {
      NorvaBase::vShowErrorMessage("Cannot open port!");
    }
  }
  // Also runs after a cancelled dialog or a failed open, so the menus show the state the port is
  // really in.
  vUpdatePortMenus();
}

void TMainForm::vClosePort(int iPort) {
  // Connection types count from 0 while ports count from 1: port 3 is slot 2.
  const std::uint8_t u8Slot = static_cast<std::uint8_t>(iPort - 1);
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    // A remote window's slot is its host's, not ours.
    if (pWindow->u8GetRemote() != 0 || pWindow->u8GetUpdateMode() == 1 || pWindow->u8GetConnectionType() != u8Slot) {
      continue;
    }
    // Manual mode keeps the window from polling a port about to close, and the sending and busy
    // marks are reset with it. The window stays in manual mode after the close.
    pWindow->vSetUpdateMode(1);
    pWindow->vSetSending(0);
    pWindow->vSetBusy(0);
  }
  // Blocks the GUI thread, so no timer handler on it can start a new request during the pause. It
  // has to come after the windows are switched to manual and before the port closes.
  Sleep(PORT_CLOSE_PAUSE_MS);
  m_pComPort->vCloseConnection("ComPort" + IntToStr(iPort));
  vUpdatePortMenus();
}

void TMainForm::vSetUpPort(int iPort) {
  m_pComPort->pGetConnection("ComPort" + IntToStr(iPort))->pGetCommPort()->OpenSetupDialog();
  // The dialog's result is not looked at, so the settings are saved after a cancel too. Neither
  // path changes whether the port is open, so refreshing the toolbar is enough.
  vSaveSettings();
  vUpdatePortToolBar();
}

void TMainForm::vUpdatePortMenus() {
  for (std::uint32_t i = 0; i < m_pComPort->u32GetConnectionCount(); ++i) {
    const TComPortConnection* pConnection = m_pComPort->pGetConnectionAt(i);
    // Takes the port number from the last character: "ComPort3" gives '3' - '0' = 3. Names that
    // end in anything outside 1 to PORT_COUNT are skipped, which also keeps the array index below
    // in range.
    const int iPort = pConnection->strGetName().back() - '0';
    if (iPort < 1 || iPort > PORT_COUNT) continue;
    const bool bOpen = pConnection->bGetConnected();
    // "Open" is offered on a closed port only, "Close" and "Setup" on an open one only. A closed
    // port still gets its setup dialog, as part of vOpenPort.
    PortMenuItems[iPort - 1][0]->SetEnabled(!bOpen);
    PortMenuItems[iPort - 1][1]->SetEnabled(bOpen);
    PortMenuItems[iPort - 1][2]->SetEnabled(bOpen);
  }
  vUpdatePortToolBar();
}

void TMainForm::vUpdatePortToolBar() {
  for (std::uint32_t i = 0; i < m_pComPort->u32GetConnectionCount(); ++i) {
    const TComPortConnection* pConnection = m_pComPort->pGetConnectionAt(i);
    const String strName = pConnection->strGetName();
    auto* pComLabel = dynamic_cast<TLabel*>(FindComponent(strName + "ComLabel"));
    auto* pBaudRateLabel = dynamic_cast<TLabel*>(FindComponent(strName + "BaudRateLabel"));
    auto* pLed = dynamic_cast<TLed*>(FindComponent(strName + "ConnectionLed"));
    // FindComponent gives null for an unknown name and the cast gives null for a wrong type; a
    // connection without its full set of controls is passed over.
    if (pComLabel == nullptr || pBaudRateLabel == nullptr || pLed == nullptr) continue;
    const TCommPort* pPort = pConnection->pGetCommPort();
    // The port value counts from 0, so 2 is shown as "COM3".
    pComLabel->SetCaption("COM" + IntToStr(static_cast<int>(pPort->tdGetComPort()) + 1));
    pBaudRateLabel->SetCaption(strGetBaudRateText(pPort->tdGetBaudRate()));
    pLed->vSetLedState(pConnection->bGetConnected());
  }
}

void TMainForm::ComPortConnectionLedClicked(TObject* Sender) {
  const auto* pLed = dynamic_cast<const TLed*>(Sender);
  if (pLed == nullptr) return;
  // The first 8 characters of "ComPort2ConnectionLed" are "ComPort2", the connection's name.
  // "ComPort1" only supplies the length, which is the same for each single-digit port.
  TComPortConnection* pConnection = m_pComPort->pGetConnection(pLed->Name.substr(0, String("ComPort1").size()));
  if (pConnection == nullptr) return;
  TCommPort* pPort = pConnection->pGetCommPort();
  // A click on a connected port opens its setup, on a closed one the open dialog.
  if (pPort->bGetConnected()) {
    pPort->OpenSetupDialog();
  } else {
    pPort->OpenDialog();
  }
  vUpdatePortToolBar();
}

void TMainForm::vAskMasterAddress() {
  String strValue = IntToStr(m_u32MasterAddress);
  if (!InputQuery("Set master address", "Insert new address", strValue)) return;
  const int iAddress = StrToInt(strValue);
  // The sign is tested before the cast, as -1 would turn into 4294967295. The present address is
  // let through to the next branch, where it ends without a change.
  if (iAddress >= 0 && m_pUsedAddresses->bContainsSID(static_cast<std::uint32_t>(iAddress)) &&
      static_cast<std::uint32_t>(iAddress) != m_u32MasterAddress) {
    if (!NorvaBase::bAskQuestion("Address " + IntToStr(iAddress) +
                                 " is already in use!\n\nAutomatically get next free address?")) {
      return;
    }
    // The new address is taken before the old one is released, so an old address still on the list
    // cannot be handed back. As it comes from u32AddFreeSID, this branch makes no vAddSID call.
    const std::uint32_t u32Free = m_pUsedAddresses->u32AddFreeSID();
    m_pUsedAddresses->vRemoveSID(m_u32MasterAddress);
    vChangeMasterAddress(u32Free);
    NorvaBase::vShowInfoMessage("Address is set to " + IntToStr(static_cast<int>(u32Free)) + ".");
  } else if (iAddress >= 0 && iAddress <= static_cast<int>(TSIDList::MAX_FREE_SID)) {
    if (static_cast<std::uint32_t>(iAddress) == m_u32MasterAddress) return;
    // The old address has to be released before vChangeMasterAddress overwrites
    // m_u32MasterAddress; the vAddSID after it then enters the new one.
    m_pUsedAddresses->vRemoveSID(m_u32MasterAddress);
    vChangeMasterAddress(static_cast<std::uint32_t>(iAddress));
    m_pUsedAddresses->vAddSID(m_u32MasterAddress);
  } else {
    NorvaBase::vShowErrorMessage("Address must be 0 - 127!");
  }
}

// Passes the address to every listed window, local or remote, after storing it, so that open
// windows and the status bar agree.
void TMainForm::vChangeMasterAddress(std::uint32_t u32Address) {
  vSetMasterAddress(u32Address);
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    m_pSlaveList->pGetItem(i)->vSetMasterAddress(u32Address);
  }
}

void TMainForm::ChangeProgramIdMenuItemClick(TObject*) {
  String strId = m_strProgramId;
  if (!InputQuery("Input", "Insert new Program ID", strId)) return;
  if (strId.size() != 4) {
    NorvaBase::vShowErrorMessage("Invalid Program ID!");
    return;
  }
  NorvaBase::vShowInfoMessage("Changing Program ID to " + strId);
  // Updates the status bar and the comm stack and, when there are network connections, sends the
  // server information out again.
  vSetProgramId(strId);
}

void TMainForm::HelpAbout1Execute(TObject*) {
  AboutBox->ProductName->SetCaption(Caption());
  // The box gets a pointer to the flag itself and can change it while it is shown, so the menus
  // are refreshed once ShowModal returns.
  AboutBox->vSetFactoryModeFlag(&m_bFactoryMode);
  AboutBox->ShowModal();
  vUpdateFactoryMenus();
}

void TMainForm::vUpdateFactoryMenus() {
  ShowCommStackViewItem->SetVisible(m_bFactoryMode);
  ShowProtocolWinItem->SetVisible(m_bFactoryMode);
  ChangeProgramIdMenuItem->SetVisible(m_bFactoryMode);
}
