#include "shell/Main.h"

#include <vector>

#include "automation/Tvexonrouteobjectlist.h"
#include "comm/Commport.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tnetport.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/Tbasiclogcollection.h"
#include "foundation/Thelpfilehandler.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "platform/Bars.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"
#include "platform/StringList.h"
#include "platform/Thread.h"
#include "slaves/TSlave.h"

TMainForm* MainForm = nullptr;

namespace {

const String COMM_STACK_LOG = "CommStackLog";
constexpr int MIN_WIDTH = 786;
// Free window positions are searched in steps of this many pixels.
constexpr int POSITION_STEP = 20;

}  // namespace

TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
  m_pIdList = std::make_unique<TStringList>();
  m_pSlaveList = std::make_unique<TSlaveList>("TMainForm::SlaveList");
  m_pSlaveList->vSetOwnsObjects(false);
  m_pRouteList = std::make_unique<TVexonRouteObjectList>();
  m_pUsedAddresses = std::make_unique<TSIDList>();
  m_pSettingsTree = std::make_unique<TXMLFile>();
  m_pHelpFileHandler = std::make_unique<THelpFileHandler>();
  m_pLogs = std::make_unique<TBasicLogCollection>();
  m_pLogs->vAddLog(COMM_STACK_LOG);
  m_pCommStack = std::make_unique<TCommStack>();
  m_pCommStack->vSetLog(m_pLogs->pGetLog(COMM_STACK_LOG));
  m_pComPort = m_pCommStack->pGetComPort();
  m_pNetPort = m_pCommStack->pGetNetPort();

  m_pCommStack->OnConnectionClosed = [this](TNetPortConnection* pConnection) {
    vCloseRemoteSlavesOfServer(pConnection);
  };
  m_pNetPort->OnListenerClosed = [this] { vCloseRemoteSlaves(); };
  m_pComPort->OnConnectionClosed = [this](TComPortConnection* pConnection) { vOnComPortClosed(pConnection); };

  m_strCaptionText = PRODUCT_TITLE + " " + VERSION_TEXT;
  Randomize();

  vBuildWindow();
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

TMainForm::~TMainForm() {
  // The comm stack closes its connections and ports as it goes: with the
  // handlers detached first, nothing reaches the slave list or the windows,
  // and it goes before the settings tree and the log it uses.
  m_pCommStack->OnConnectionClosed = nullptr;
  m_pNetPort->OnListenerClosed = nullptr;
  m_pComPort->OnConnectionClosed = nullptr;
  m_pCommStack.reset();
  m_pIdList.reset();
  m_pRouteList.reset();
  m_pUsedAddresses.reset();
  m_pSlaveList.reset();
  m_pSettingsTree.reset();
  m_pLogs.reset();
  m_pHelpFileHandler.reset();
}

void TMainForm::FormShow(TObject*) {
  vSetMasterAddress(0);
  Constraints()->SetMinWidth(MIN_WIDTH);
  vSetProgramId(NorvaBase::strRandomHex(4));
  m_pCommStack->vSetSettingsTree(m_pSettingsTree.get());
  SetCurrentDir(strExecutableDir());
  m_pRouteList->vSetSettingsTree(m_pSettingsTree.get());
  m_pRouteList->vReadSettings();
  SetCaption(m_strCaptionText);
  Application->SetTitle(m_strCaptionText);
  vLoadHelpFile();
}

void TMainForm::FormClose(TObject*, TCloseAction&) {
  m_bShuttingDown = true;
  CheckSynchronize();
  vCloseAllPorts();
  // Closing the windows must not refresh the tool windows one by one.
  m_pSlaveList->OnChange = nullptr;
  m_pRouteList->NotifyOnClear = 0;
  vCloseSlaves([](TMDIChild*) { return true; });
}

void TMainForm::vCloseAllPorts() {
  for (std::uint32_t i = 0; i < m_pComPort->u32GetConnectionCount(); ++i) {
    TCommPort* pPort = m_pComPort->pGetConnectionAt(i)->pGetCommPort();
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
}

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

  MainMenu = new TMainMenu(this);
  TMenuItem* pFile = MainMenu->pAddItem("&File", nullptr);
  MenuItem12 = pFile->pAddItem("E&xit", [this](TObject*) { vExit(); });
  MenuItem12->Name = "MenuItem12";
  MenuItem12->SetShortCut(TextToShortCut("Ctrl+X"));
  TMenuItem* pWindow = MainMenu->pAddItem("&Window", nullptr);
  WindowCascadeItem = pWindow->pAddItem("&Cascade", [this](TObject*) { Cascade(); });
  WindowTileItem = pWindow->pAddItem("Tile &Horizontally", [this](TObject*) { vTileHorizontally(); });
  WindowTileItem->Name = "WindowTileItem";
  WindowTileItem2 = pWindow->pAddItem("Tile &Vertically", [this](TObject*) { vTileVertically(); });
  WindowTileItem2->Name = "WindowTileItem2";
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

void TMainForm::vExit() {
  if (MDIChildCount() > 0 && !NorvaBase::bAskQuestion("Are you sure?")) return;
  Close();
}

void TMainForm::vTileHorizontally() {
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    pWindow->SetLeft(0);
    pWindow->SetTop(pWindow->Height() * static_cast<int>(i));
  }
}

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
  std::vector<TMDIChild*> windows;
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) windows.push_back(m_pSlaveList->pGetItem(i));
  for (TMDIChild* pWindow : windows) {
    // An earlier close may have taken this one along.
    if (m_pSlaveList->pFindItem([pWindow](const TMDIChild& window) { return &window == pWindow; }) == nullptr) {
      continue;
    }
    if (!bPick(pWindow)) continue;
    pWindow->vSetClosedByMainWindow(1);
    pWindow->Close();
  }
}

void TMainForm::vCloseRemoteSlavesOfServer(TNetPortConnection* pConnection) {
  const String strAddress = pConnection->strGetRemoteAddress();
  const String strRemoteId = pConnection->strGetRemoteId();
  vCloseSlaves([&](TMDIChild* pWindow) {
    return pWindow->u8GetRemote() != 0 &&
           (pWindow->strGetHostAddress() == strAddress || pWindow->strGetSlaveId().substr(0, 4) == strRemoteId);
  });
}

void TMainForm::vCloseRemoteSlaves() {
  vCloseSlaves([](TMDIChild* pWindow) { return pWindow->u8GetRemote() != 0; });
}

void TMainForm::vUnregisterSlave(TMDIChild* pWindow) {
  // By the window itself: two windows may share a SLAVE_ID.
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    if (m_pSlaveList->pGetItem(i) == pWindow) {
      m_pSlaveList->bDelete(i);
      break;
    }
  }
  if (pWindow->u8GetRemote() == 0) m_pUsedAddresses->vRemoveSID(pWindow->u32GetAddress());
  pWindow->vReleaseIds();
}

void TMainForm::vCreateSlaveWindow(std::uint8_t u8SlaveType) {
  const TPoint position = ptGetFreeWindowPosition();
  auto* pWindow = new TMDIChild(Application, position.x, position.y, 0);
  pWindow->vSetHostProgramId(m_strProgramId);
  pWindow->Ext0->vSetDeviceType(u8SlaveType);
  vWireSlaveWindow(pWindow);
  pWindow->vGenerateIds();
  pWindow->vSetAddress(0);
  pWindow->vSetName(strGetSlaveTypeName(static_cast<std::int8_t>(u8SlaveType)) + " " +
                    IntToStr(pWindow->u32GetAddress()));
  m_pSlaveList->strAddItem(pWindow, pWindow->strGetSlaveId());
}

void TMainForm::vWireSlaveWindow(TMDIChild* pWindow) {
  pWindow->vSetComPort(m_pComPort);
  pWindow->vSetCommStack(m_pCommStack.get());
  pWindow->vSetUsedAddressList(m_pUsedAddresses.get());
  pWindow->vSetRouteList(m_pRouteList.get());
  pWindow->vSetMasterAddress(m_u32MasterAddress);
  pWindow->vSetSettings(m_pSettingsTree.get());
  pWindow->vSetIdList(m_pIdList.get());
  pWindow->OnSlaveClosed = [this](TMDIChild* pClosed) { vUnregisterSlave(pClosed); };
}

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
    if (pWindow->Left() >= square.left && pWindow->Left() <= square.right && pWindow->Top() >= square.top &&
        pWindow->Top() <= square.bottom) {
      return true;
    }
  }
  return false;
}

void TMainForm::vOnComPortClosed(TComPortConnection* pConnection) {
  if (m_bShuttingDown) return;
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    if (pWindow->u8GetRemote() == 0 && pWindow->strGetConnectionName() == pConnection->strGetName()) {
      pWindow->vUpdateConnectionState();
    }
  }
}
