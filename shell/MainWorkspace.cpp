// The main window's workspaces "*.vwp": the whole desk saved and loaded from
// the File menu, or loaded at start-up by the auto-boot rules.
#include <exception>
#include <utility>

#include "automation/Form_VexonRouteList.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_actionlog.h"
#include "comm/Tcomport.h"
#include "comm/Tnetport.h"
#include "foundation/NorvaBase.h"
#include "foundation/Protector.h"
#include "foundation/Safefile.h"
#include "foundation/Txmlfile.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "foundation/Windowplace.h"
#include "platform/SysUtils.h"
#include "shell/Form_mapview.h"
#include "shell/Form_pronetworkview.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"

namespace {

const String WORKSPACE_NAME("Parvolane RO Rev Workspace");
const String WORKSPACE_CORRUPTED(
    "Workspace file is corrupted or is not compatible with current version of Norva Vexon RO Rev!");
constexpr std::size_t PROGRAM_ID_LENGTH = 4;
constexpr int LAYOUT_STYLE_COUNT = 4;

}  // namespace

void TMainForm::vSaveWorkspace(const String& strFileName) {
  TXMLFile tree;
  TXMLNode* pFileId = tree.AddNode("FILE_ID");
  pFileId->AddAttribute("NAME", WORKSPACE_NAME);
  const TDateTime now = Now();
  pFileId->AddAttribute("DATE_TIME", DateToStr(now) + " " + TimeToStr(now));
  tree.AddNode("PROGRAM")->AddAttribute("PROGRAM_ID", m_strProgramId);
  m_pNetPort->vSaveConnections(tree.AddNode("NET_PORT"));
  m_pComPort->vSaveConnections(tree.AddNode("COM_PORT"));
  TXMLNode* pSlaveList = tree.AddNode("SLAVE_LIST");
  // A remote slave is its host's to save.
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    const TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    if (pWindow->u8GetRemote() == 0) pWindow->vWriteSettings(pSlaveList->AddNode("SLAVE"), 1);
  }
  ProNetworkView->vSaveSettings(tree.AddNode("PRO_NETWORK"));
  ActionLogForm->vSaveToNode(tree.AddNode("ACTION_LOG"));
  RouteListEditor->vSaveToNode(tree.AddNode("ROUTE_LIST_EDITOR"));
  MapViewForm->vSaveToNode(tree.AddNode("MAP_VIEW"));
  ActionListViewForm->vSaveToNode(tree.AddNode("ACTION_EDITOR"));

  try {
    WPLoader->SaveToFile(strFileName, tree.strGetAsText());
  } catch (const Exception&) {
    NorvaBase::vShowErrorMessage("Cannot save the workspace to \"" + strFileName + "\"!");
    return;
  }
  vDumpTree(&tree, strFileName + ".save.xml");
}

void TMainForm::vLoadWorkspace(const String& strFileName, std::uint8_t u8AutoBoot) {
  vRemoveLeftoverTemporaries(strFileName);
  ActionLogForm->vSetLogFileName("");
  ActionLogForm->vResetLog();
  ActionLogForm->vSetLogChanges(0);
  if (u8AutoBoot == 0) WPLoader->LoadFromFile(strFileName);
  std::size_t szText = 0;
  if (!WPLoader->bGetValidKeyFile()) {
    NorvaBase::vShowErrorMessage(WORKSPACE_CORRUPTED);
  } else {
    TXMLFile tree;
    tree.vSetAsText(WPLoader->strGetData());
    szText = WPLoader->strGetData().size();
    WPLoader->Clear();
    vDumpTree(&tree, strFileName + ".load.xml");

    // Each section on its own: a fault in one is counted and the next still
    // loads, so the desk never stays half-built. A wait in one (a port's
    // delay) may see the main window close: nothing loads after that.
    std::uint32_t u32Faults = 0;
    const auto vRead = [this, &u32Faults](auto section) {
      if (m_bShuttingDown) return;
      try {
        section();
      } catch (const std::exception&) {
        ++u32Faults;
      }
    };
    vRead([&] {
      TXMLNode* pProgram = tree.GetNode("PROGRAM", true);
      const String strId = pProgram->strGetAttributeValue("PROGRAM_ID", "");
      if (strId.size() == PROGRAM_ID_LENGTH) vSetProgramId(strId);
      m_pNetPort->vLoadConnections(pProgram);
    });
    vRead([&] { m_pNetPort->vLoadConnections(tree.GetNode("NET_PORT", true)); });
    vRead([&] {
      TXMLNode* pComPort = tree.GetNode("COM_PORT", true);
      m_pComPort->vLoadConnections(pComPort);
      if (u8AutoBoot != 0) vOpenStoredConnections(pComPort);
    });
    vRead([&] { vLoadWorkspaceSlaves(tree.GetNode("SLAVE_LIST"), u8AutoBoot, u32Faults); });
    // After the slave windows: routes and actions name their ports.
    vRead([&] {
      if (TXMLNode* pRoutes = tree.GetNode("ROUTE_LIST_EDITOR")) RouteListEditor->vLoadFromNode(pRoutes, 1);
    });
    vRead([&] {
      if (const TXMLNode* pMapView = tree.GetNode("MAP_VIEW")) MapViewForm->vLoadFromNode(pMapView);
    });
    vRead([&] { ProNetworkView->vUpdate(tree.GetNode("PRO_NETWORK")); });
    vRead([&] {
      if (TXMLNode* pActions = tree.GetNode("ACTION_EDITOR")) ActionListViewForm->vLoadFromNode(pActions);
    });
    vRead([&] {
      if (TXMLNode* pActionLog = tree.GetNode("ACTION_LOG")) ActionLogForm->vLoadFromNode(pActionLog);
    });

    // Routed values go out at once instead of waiting for the first poll.
    for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
      TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
      if (pWindow->u32GetRoutedInputCount() > 0 && pWindow->bIsConnected()) {
        vRead([pWindow] { pWindow->vSendRequest(TMDIChild::REQUEST_READ); });
      }
    }
    if (u32Faults > 0) NorvaBase::vShowErrorMessage(WORKSPACE_CORRUPTED);
  }
  vUpdatePortToolBar();
  ActionLogForm->vSetLogChanges(1);
  // The loader's text and the tree read from it, about as big again, are
  // freed now: megabytes for a full desk.
  vLetGoOfMemory(2 * szText);
}

void TMainForm::vOpenStoredConnections(TXMLNode* pComPort) {
  const TXMLNode* pList = pComPort->GetNode("CONNECTION_LIST", true);
  int iPort = 0;
  for (std::uint32_t i = 0; i < pList->u32GetNodeCount(); ++i) {
    const TXMLNode* pConnection = pList->pGetNode(i);
    if (pConnection->strGetName() != "CONNECTION") continue;
    ++iPort;
    if (pConnection->strGetAttributeValue("CONNECTED", "0") != "1") continue;
    // The main window may close during the port's delay before this one.
    if (m_bShuttingDown) return;
    try {
      m_pComPort->vOpenConnection("ComPort" + IntToStr(iPort));
    } catch (const Exception&) {
      NorvaBase::vShowErrorMessage("Cannot open port!");
    }
  }
}

void TMainForm::vLoadWorkspaceSlaves(TXMLNode* pSlaveList, std::uint8_t u8AutoBoot, std::uint32_t& u32Faults) {
  if (pSlaveList == nullptr) return;
  // The tool windows refresh their port lists once for the whole load, not
  // at every window added.
  struct TQuietList {
    TMainForm& form;
    explicit TQuietList(TMainForm& owner) : form(owner) { form.m_pSlaveList->u8EventsEnabled = 0; }
    ~TQuietList() {
      form.m_pSlaveList->u8EventsEnabled = 1;
      form.vOnSlaveListChanged();
    }
  };
  std::uint32_t u32LeftOut = 0;
  {
    const TQuietList quiet(*this);
    for (std::uint32_t i = 0; i < pSlaveList->u32GetNodeCount(); ++i) {
      TXMLNode* pNode = pSlaveList->pGetNode(i);
      if (pNode->strGetName() != "SLAVE") continue;
      // Listed windows: a window closed just before may not be gone yet.
      if (m_pSlaveList->u32GetCount() >= static_cast<std::uint32_t>(MAX_SLAVES)) {
        ++u32LeftOut;
        continue;
      }
      try {
        vCreateSlaveFromNode(pNode, u8AutoBoot);
      } catch (const std::exception&) {
        ++u32Faults;
      }
    }
  }
  if (u32LeftOut > 0) {
    NorvaBase::vShowErrorMessage("Maximum number of slaves exceeded! " + IntToStr(static_cast<int>(u32LeftOut)) +
                                 " slaves of the workspace were not loaded.");
  }
}

void TMainForm::vCreateSlaveFromNode(TXMLNode* pNode, std::uint8_t u8AutoBoot) {
  String strError;
  if (!TMDIChild::bCheckSlaveNode(pNode, &strError)) {
    throw Exception(NorvaBase::strExceptionText(strError, "TMainForm::vCreateSlaveFromNode"));
  }
  int iLayout = pNode->i32GetAttributeInt("LAYOUT", 0);
  if (iLayout < 0 || iLayout >= LAYOUT_STYLE_COUNT) iLayout = 0;
  // A slave's node stores its place alone: the size is the layout's.
  const TRect place = rcReadHeldBounds(pNode, TRect());
  auto* pWindow = new TMDIChild(Application, place.left, place.top, static_cast<std::uint8_t>(iLayout));
  pWindow->vSetHostProgramId(m_strProgramId);
  vWireSlaveWindow(pWindow);
  // Not listed yet, the window's changes while it reads are no news to the
  // tool windows (each port it reads would rebuild their port lists); they
  // refresh once when it joins the list.
  TSlaveWindowEvent onSlaveChanged = std::move(pWindow->OnSlaveChanged);
  TSlaveWindowEvent onExtensionsChanged = std::move(pWindow->OnExtensionsChanged);
  pWindow->OnSlaveChanged = nullptr;
  pWindow->OnExtensionsChanged = nullptr;
  try {
    pWindow->vReadSettings(pNode, u8AutoBoot, 1);
  } catch (...) {
    // The window never joined the desk: whatever it took goes back.
    vUnregisterSlave(pWindow);
    delete pWindow;
    throw;
  }
  pWindow->OnSlaveChanged = std::move(onSlaveChanged);
  pWindow->OnExtensionsChanged = std::move(onExtensionsChanged);
  m_pSlaveList->strAddItem(pWindow, pWindow->strGetSlaveId());
  // At start-up no PC is connected yet to hear of it.
  if (u8AutoBoot == 0) pWindow->vBroadcastSlaveCreate();
}

void TMainForm::vAutoBootWorkspace() {
  const TXMLNode* pAutoBoot = m_pSettingsTree->GetNode("AUTO_BOOT");
  const String strFile = pAutoBoot != nullptr ? pAutoBoot->strGetAttributeValue("WP_FILE_NAME", "") : String();
  if (strFile.empty() || !FileExists(strFile)) return;
  WPLoader->LoadFromFile(strFile);
  if (!WPLoader->bGetValidKeyFile()) {
    NorvaBase::vShowErrorMessage(WORKSPACE_CORRUPTED);
    return;
  }
  vLoadWorkspace(strFile, 1);
}

void TMainForm::vAskLoadWorkspace() {
  if (!NorvaBase::bAskQuestion("Are you sure you want to close current workspace and load a new one?")) return;
  vCloseAllSlaves();
  if (!OpenWPDialog->Execute()) return;
  // No action fires on a half-loaded desk.
  ActionListViewForm->vStopActions();
  vLoadWorkspace(OpenWPDialog->FileName, 0);
  vApplySettings();
  ActionListViewForm->vStartActions();
}

void TMainForm::vAskSaveWorkspace() {
  if (MDIChildCount() == 0) {
    NorvaBase::vShowErrorMessage("There are currently no slaves open and therefor nothing to save!");
    return;
  }
  if (SaveWPDialog->Execute()) vSaveWorkspace(SaveWPDialog->FileName);
}
