// TMainForm: the main window, the multiple-document parent of every slave
// window and the owner of the objects the windows share (comm stack, settings
// tree, slave window list, route list, used addresses and IDs).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/DynamicList.h"
#include "platform/Forms.h"
#include "platform/Types.h"

class TBasicLogCollection;
class TCommStack;
class TCommStackPacket;
class TLed;
class TComPort;
class TComPortConnection;
class THelpFileHandler;
class TMainMenu;
class TMDIChild;
class TMenuItem;
class TNetPort;
class TNetPortConnection;
class TOpenDialog;
class TProtector;
class TSaveDialog;
class TSIDList;
class TStatusBar;
class TStringList;
class TTimer;
class TToolBar;
class TToolButton;
class TVexonRouteObjectList;
class TXMLFile;
class TXMLNode;

// The open slave windows, local and remote, keyed by SLAVE_ID; the windows
// are not owned (the application owns them).
using TSlaveList = TDynamicList<TMDIChild>;

// Ownership: owns the shared objects for its lifetime and lends them to the
// other windows; the slave windows belong to the application.
// Threads: GUI thread only; the comm stack's workers reach the handlers
// through synchronous hand-overs.
class TMainForm : public TForm {
 public:
  explicit TMainForm(TComponent* owner);
  // Frees the comm stack first (its threads joined, its events detached), so
  // nothing it still does reaches an object already gone.
  ~TMainForm() override;

  void FormShow(TObject* Sender);
  // Closes every serial port and every slave window, without asking.
  void FormClose(TObject* Sender, TCloseAction& Action);

  // A 4-character ID: the caption, the status bar and the comm stack take it.
  void vSetProgramId(const String& strId);
  String strGetProgramId() const { return m_strProgramId; }
  void vSetMasterAddress(std::uint32_t u32Address);
  std::uint32_t u32GetMasterAddress() const { return m_u32MasterAddress; }
  void vUpdateStatusBar();
  // Loads the help texts when the help file is in the current directory.
  void vLoadHelpFile();

  // Closes the remote slave windows hosted behind the closed connection.
  void vCloseRemoteSlavesOfServer(TNetPortConnection* pConnection);
  // Closes every remote slave window.
  void vCloseRemoteSlaves();
  // The close hook of every slave window: forgets the window, its routes,
  // its map icons and its IDs.
  void vUnregisterSlave(TMDIChild* pWindow);
  // A new local slave window of the slave type (1..5) at the first free
  // position, with new IDs and the first free address, wired and listed.
  void vCreateSlaveWindow(std::uint8_t u8SlaveType);
  // (k, k) for the first k = 0, 20, 40, ... whose 20-pixel square holds no
  // slave window's top-left corner; (0, 0) when every one is taken.
  TPoint ptGetFreeWindowPosition() const;
  bool bIsWindowPositionUsed(const TRect& square) const;
  // Hands a slave window the shared objects and the close hook.
  void vWireSlaveWindow(TMDIChild* pWindow);
  // The COM-port layer's events. Opened: the visual delay for 2000 ms, then
  // every local window on the port refreshes its connection state. Closed:
  // the same without the delay, and nothing while shutting down. Data: one
  // TX line to the data tracker with the written text escaped.
  void vOnComPortOpened(TComPortConnection* pConnection);
  void vOnComPortClosed(TComPortConnection* pConnection);
  void vOnComPortData(TComPortConnection* pConnection);
  // The slave window list changed: the tool windows that list ports refresh.
  void vOnSlaveListChanged();
  // A slave window's name, address or modules changed: the lists of slaves
  // refresh.
  void vOnSlaveChanged(TMDIChild* pWindow);

  // ---- Vod Odavovi messages. Every received message is untrusted: one
  // that cannot be used is ignored and logged in the comm stack's log, and
  // nothing is thrown. A remote slave window belongs to the connection it
  // was announced on; only that connection's messages update, list or
  // close it, and only local windows serve remote reads and writes.
  // The comm stack's message event: "Slave..." and "Server..." types are
  // dispatched by id; every message is marked handled.
  void vOnNetMessage(TCommStackPacket* pPacket);
  void vOnSlaveMessage(TCommStackPacket* pPacket);
  void vOnServerMessage(TCommStackPacket* pPacket);
  void vOnSlaveRemoteGet(TCommStackPacket* pPacket);
  void vOnSlaveRemoteSet(TCommStackPacket* pPacket);
  void vOnServerSlaveList(TCommStackPacket* pPacket);
  void vOnServerSlaveUpdate(TCommStackPacket* pPacket);
  void vOnServerSlaveClose(TCommStackPacket* pPacket);
  void vOnServerSlaveCreate(TCommStackPacket* pPacket);
  void vOnServerServerInfo(TCommStackPacket* pPacket);
  // Replies on the connection the request came on. The slave list goes
  // only while a local slave window exists.
  void vSendServerSlaveList(TCommStackPacket* pRequest);
  void vSendServerInfo(TCommStackPacket* pRequest);
  // SOFTWARE_VERSION, SOFTWARE_VERSION_NUMBER, SERVER_ID, CONNECTION_LIST.
  void vWriteServerInfo(TXMLNode* pNode);
  // The SERVER node to every connection.
  void vBroadcastServerInfo();
  // A remote slave window from a SLAVE node, hosted by the PC at the
  // address behind the connection (id); refused and logged beyond
  // MAX_SLAVES child windows or for a node that does not pass the check.
  void vCreateRemoteSlave(TXMLNode* pNode, const String& strHostAddress, std::uint32_t u32ConnectionId);

  // ---- Commands
  // Child windows, local and remote, that New Slave allows.
  static constexpr int MAX_SLAVES = 126;
  static constexpr int PORT_COUNT = 8;
  // The common handler of the MenuItem<n> items: n, the name without
  // "MenuItem", picks the command; 2N1, 2N2 and 2N3 open, close and set up
  // port N.
  void MenuItemClicked(TObject* Sender);
  // A new Vexon 100 slave window, refused at MAX_SLAVES child windows.
  void NewButtonPressed(TObject* Sender);
  // Closes every local slave window without asking; remote ones stay.
  void vCloseAllSlaves();
  // Port N's tool bar group: its COM port, baud rate and open state.
  void vUpdatePortToolBar();
  // Open enabled while the port is closed, Close and Setup while it is open;
  // then the port tool bar.
  void vUpdatePortMenus();
  // A closed port runs its setup dialog and opens on OK; an open one its
  // setup dialog alone.
  void ComPortConnectionLedClicked(TObject* Sender);
  void ChangeProgramIdMenuItemClick(TObject* Sender);
  void HelpAbout1Execute(TObject* Sender);
  // The factory items are visible exactly while factory mode is on.
  void vUpdateFactoryMenus();
  bool bGetFactoryMode() const { return m_bFactoryMode; }

  // ---- Settings file and workspaces
  // "Settings.dat" in the program directory, which must be writable.
  static String strGetSettingsFileName();
  // Start-up read: the window state, the auto-boot decision and one apply.
  // A missing file is a first run; an invalid one is renamed aside to a
  // free dated name and replaced by the defaults; an unreadable one is left
  // alone and no save of this run replaces it. Each says so in one box.
  void vLoadSettings();
  // Rebuilds the tree (settings window, GOOD_SHUTDOWN, the Vod Odavovi view,
  // the network and COM ports) and writes it durably, readable by its owner
  // alone. A failure shows an error box naming the file (at start-up at most
  // one box) and the run goes on with the settings in memory.
  void vSaveSettings();
  // Hands the tree's values to every part that takes settings, in order.
  void vApplySettings();
  // Program ID, ports, the local slave windows and the tool windows' state.
  void vSaveWorkspace(const String& strFileName);
  // u8AutoBoot 1: WPLoader already holds the file, stored connections are
  // reopened and the slaves' update modes applied. The load never stops
  // half-way: a bad SLAVE node makes no window, the rest loads, and one
  // error box follows at the end.
  void vLoadWorkspace(const String& strFileName, std::uint8_t u8AutoBoot);
  // The workspace of AUTO_BOOT WP_FILE_NAME; a missing file loads nothing
  // without a word, one that does not open gets the corrupted-file box.
  void vAutoBootWorkspace();
  // A local slave window from a checked SLAVE node; throws Exception naming
  // the fault, and creates nothing, for a node that does not pass the check.
  void vCreateSlaveFromNode(TXMLNode* pNode, std::uint8_t u8AutoBoot);
  bool bGetAutoBoot() const { return m_bAutoBoot; }
  bool bGetGoodShutdown() const { return m_bGoodShutdown; }
  bool bGetOpenSlavesToRemotePosition() const { return m_bOpenSlavesToRemotePosition; }
  bool bGetAutoOpenServer() const { return m_bAutoOpenServer; }
  TProtector* WPLoader;
  TProtector* SettingsLoader;
  TOpenDialog* OpenWPDialog;
  TSaveDialog* SaveWPDialog;
  TMenuItem* MenuItem16;   // File, Load Workspace
  TMenuItem* MenuItem17;   // File, Save Workspace
  TMenuItem* MenuItem300;  // Master Config, Settings

  bool bGetShuttingDown() const { return m_bShuttingDown; }
  TSlaveList* pGetSlaveList() const { return m_pSlaveList.get(); }
  TCommStack* pGetCommStack() const { return m_pCommStack.get(); }
  TComPort* pGetComPort() const { return m_pComPort; }
  TNetPort* pGetNetPort() const { return m_pNetPort; }
  TXMLFile* pGetSettingsTree() const { return m_pSettingsTree.get(); }
  TSIDList* pGetUsedAddresses() const { return m_pUsedAddresses.get(); }
  TStringList* pGetIdList() const { return m_pIdList.get(); }
  TVexonRouteObjectList* pGetRouteList() const { return m_pRouteList.get(); }
  THelpFileHandler* pGetHelpFileHandler() const { return m_pHelpFileHandler.get(); }

  TStatusBar* StatusBar;
  TToolBar* MainToolBar;
  TToolButton* NewButton;
  TToolButton* CascadeButton;
  TToolButton* TileHorizontallyButton;
  TToolButton* TileVerticallyButton;
  TMainMenu* MainMenu;
  TToolBar* PortToolBar;
  TMenuItem* MenuItem15;  // File, New Slave
  TMenuItem* MenuItem13;  // File, Close All Slaves
  TMenuItem* MenuItem12;  // File, Exit
  // Master Config, Port N: Open, Close, Setup (MenuItem2N1..MenuItem2N3).
  std::array<std::array<TMenuItem*, 3>, PORT_COUNT> PortMenuItems;
  TMenuItem* ProNetworkMenuItem;
  TMenuItem* MenuItem23;  // Set master address
  TMenuItem* MenuItem31;  // Show Action Log
  // ---- Routes
  TMenuItem* MenuItem33;  // Show Route List
  TMenuItem* MenuItem34;  // Show Channel Selector
  TMenuItem* MenuItem35;  // Show Map View
  // ---- Actions and e-mail
  TMenuItem* MenuItem36;  // Show Action List
  TMenuItem* MenuItem37;  // Show E-Mail Console
  TMenuItem* ShowDataTrackerItem;
  TMenuItem* ShowCommPortDataLogItem;
  TMenuItem* ShowCommStackViewItem;
  TMenuItem* ShowProtocolWinItem;
  TMenuItem* ChangeProgramIdMenuItem;
  TMenuItem* HelpAbout1;
  TMenuItem* WindowCascadeItem;
  TMenuItem* WindowTileItem;   // tile horizontally
  TMenuItem* WindowTileItem2;  // tile vertically

 private:
  void vBuildWindow();
  TToolButton* pAddToolButton(const String& strCaption, const String& strHint);
  void vBuildMenu();
  void vBuildPortToolBar();
  TMenuItem* pAddCommandItem(TMenuItem* pMenu, const String& strCaption, int iNumber);
  void vAskCloseAllSlaves();
  // Modal, with every slave window in manual update (after asking).
  void vShowChannelSelector();
  void vOpenPort(int iPort);
  void vClosePort(int iPort);
  void vSetUpPort(int iPort);
  void vAskMasterAddress();
  // The new master address to every slave window and the status bar.
  void vChangeMasterAddress(std::uint32_t u32Address);
  // Asks first when slave windows are open.
  void vExit();
  // Over the slave window list from (0, 0): one below the other, each at
  // its own height times its place in the list.
  void vTileHorizontally();
  // Each window right of the one before, a new row below it when the window
  // would reach the main window's width.
  void vTileVertically();
  // Once the main window closed, nothing from the comm stack reaches the slave list or the windows.
  void vDetachCommHandlers();
  // Closes every serial port with its events off.
  void vCloseAllPorts();
  // Hands the tool windows the shared objects and each other's sinks; they
  // are the application's single instances, all created before the first
  // showing.
  void vWireToolWindows();
  void vUpdateSlaveConnections(TComPortConnection* pConnection);

  // Marks each window the test picks as closed by this window and closes
  // it. Walks a copy: a window whose close fails stays listed, and the walk
  // still ends.
  template <class Pick>
  void vCloseSlaves(Pick bPick);

  // ---- Vod Odavovi messages
  bool bHasLocalSlave() const;
  // The window of the ID when it is a remote one announced on the packet's
  // connection; otherwise null, and the refusal logged.
  TMDIChild* pGetOwnRemoteSlave(const TCommStackPacket* pPacket, const String& strSlaveId);
  // The local window of the ID; otherwise null, and the refusal logged.
  TMDIChild* pGetLocalSlave(const TCommStackPacket* pPacket, const String& strSlaveId);
  // The body's SLAVE node when it passes the check; otherwise null, logged.
  TXMLNode* pGetSlaveNode(const TCommStackPacket* pPacket);
  void vLogIgnored(const TCommStackPacket* pPacket, const String& strReason);

  // ---- Settings file and workspaces
  // The two loaders with their keys and the workspace dialogs.
  void vCreateFileLoaders();
  void vAskLoadWorkspace();
  void vAskSaveWorkspace();
  void vOpenSettingsWindow();
  // The startup box and every later one; at start-up only the first shows.
  void vReportSettingsFault(const String& strText);
  // Developer dumps of a tree beside its file, when the marker file exists.
  static void vDumpTree(TXMLFile* pTree, const String& strFileName);
  // Sections of a workspace load; each returns quietly or throws.
  void vLoadWorkspaceSlaves(TXMLNode* pSlaveList, std::uint8_t u8AutoBoot, std::uint32_t& u32Faults);
  void vOpenStoredConnections(TXMLNode* pComPort);
  bool m_bAutoBoot = false;
  bool m_bGoodShutdown = false;
  bool m_bOpenSlavesToRemotePosition = false;
  bool m_bAutoOpenServer = false;
  // An unreadable "Settings.dat" found at start-up: no save replaces it.
  bool m_bSettingsFileKept = false;
  bool m_bStartingUp = false;
  bool m_bStartUpBoxShown = false;

  std::unique_ptr<TStringList> m_pIdList;
  std::unique_ptr<TSlaveList> m_pSlaveList;
  std::unique_ptr<TVexonRouteObjectList> m_pRouteList;
  std::unique_ptr<TSIDList> m_pUsedAddresses;
  std::unique_ptr<TXMLFile> m_pSettingsTree;
  std::unique_ptr<THelpFileHandler> m_pHelpFileHandler;
  std::unique_ptr<TBasicLogCollection> m_pLogs;
  std::unique_ptr<TCommStack> m_pCommStack;
  TComPort* m_pComPort = nullptr;
  TNetPort* m_pNetPort = nullptr;

  String m_strCaptionText;
  String m_strProgramId;
  std::uint32_t m_u32MasterAddress = 0;
  bool m_bShuttingDown = false;
  // Switched by the about box; lasts until the program ends.
  bool m_bFactoryMode = false;
};

// The one instance, created first at start-up.
extern TMainForm* MainForm;
