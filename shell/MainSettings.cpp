// The main window's settings file "Settings.dat": read at start-up, written
// at start-up, after the settings window and port set-ups and at shut-down,
// and applied to every part that takes settings.
#include <filesystem>
#include <fstream>

#include "automation/Form_actionlog.h"
#include "automation/Form_sendemail.h"
#include "automation/Tvexonrouteobjectlist.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tnetport.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/Protector.h"
#include "foundation/Safefile.h"
#include "foundation/Txmlfile.h"
#include "platform/Bars.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"
#include "platform/SysUtils.h"
#include "shell/Form_pronetworkview.h"
#include "shell/Form_settings.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"

namespace {

const String SETTINGS_FILE_NAME("Settings.dat");
const String SETTINGS_NAME("Norva Vexon RO Rev Settings File");
// Its presence in the program directory makes the program dump the trees it
// loads and saves as plain tree text.
const String DEVELOPER_MARKER_FILE("Developer.marker");
// The decimal constants behind the stems of the three loader keys; files
// sealed with a key open only with the same key.
constexpr int WORKSPACE_KEY_CONSTANT = 4711;
constexpr int SETTINGS_KEY_CONSTANT = 1212;
constexpr int SLAVE_KEY_CONSTANT = 3049;

// A key's number: its text when it is a whole number, else the default,
// which is the value a first run writes for keys whose reader has none.
int iReadKey(const TXMLNode* pSection, const char* pszKey, int iDefault) {
  if (pSection == nullptr) return iDefault;
  return StrToIntDef(pSection->strGetAttributeValue(pszKey, IntToStr(iDefault)), iDefault);
}

// Readable means every byte could be read; a directory, a file without read
// permission or one that fails mid-way is not.
bool bFileReadable(const String& strFileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(strFileName, error)) return false;
  std::ifstream file(strFileName, std::ios::binary);
  if (!file) return false;
  char acBuffer[4096];
  while (file.read(acBuffer, sizeof acBuffer)) {
  }
  return file.eof() && !file.bad();
}

// Beside the file, dated, never an existing name.
String strFreeDatedName(const String& strFileName) {
  const String strBase = strFileName + ".invalid-" + FormatDateTime("yyyymmdd-hhnnss", Now());
  String strName = strBase;
  std::error_code error;
  for (int i = 2; std::filesystem::exists(std::filesystem::symlink_status(strName, error)); ++i) {
    strName = strBase + "-" + IntToStr(i);
  }
  return strName;
}

}  // namespace

String TMainForm::strGetSettingsFileName() { return NorvaBase::strGetApplicationDir() + SETTINGS_FILE_NAME; }

void TMainForm::vCreateFileLoaders() {
  vSetTextHolder(thWorkspaceKey, KEY_STEM_WORKSPACE + IntToStr(WORKSPACE_KEY_CONSTANT));
  vSetTextHolder(thSettingsKey, KEY_STEM_SETTINGS + IntToStr(SETTINGS_KEY_CONSTANT));
  vSetTextHolder(thSlaveKey, KEY_STEM_SLAVE + IntToStr(SLAVE_KEY_CONSTANT));
  const auto pNewLoader = [this](const String& strFileId, std::uint32_t u32KeyHolder) {
    auto* pLoader = new TProtector(this);
    pLoader->vSetFileID(strFileId);
    pLoader->vSetUseFileID(true);
    pLoader->vSetCompressData(true);
    pLoader->vSetKey(strGetTextHolder(u32KeyHolder));
    return pLoader;
  };
  WPLoader = pNewLoader(WORKSPACE_FILE_ID, thWorkspaceKey);
  SettingsLoader = pNewLoader(SETTINGS_FILE_ID, thSettingsKey);

  OpenWPDialog = new TOpenDialog(this);
  OpenWPDialog->Filter = "Vexon PC Workspace [*.vwp]|*.vwp";
  OpenWPDialog->DefaultExt = ".vwp";
  SaveWPDialog = new TSaveDialog(this);
  SaveWPDialog->Filter = OpenWPDialog->Filter;
  SaveWPDialog->DefaultExt = ".VWP";
}

void TMainForm::vReportSettingsFault(const String& strText) {
  if (m_bStartingUp) {
    if (m_bStartUpBoxShown) return;
    m_bStartUpBoxShown = true;
  }
  NorvaBase::vShowErrorMessage(strText);
}

void TMainForm::vDumpTree(TXMLFile* pTree, const String& strFileName) {
  if (!FileExists(NorvaBase::strGetApplicationDir() + DEVELOPER_MARKER_FILE)) return;
  // A developer's aid: a dump that cannot be written costs nothing else.
  try {
    vReplaceFile(strFileName, pTree->strGetAsText(), FILE_MODE_OWNER_ONLY);
  } catch (const Exception&) {
  }
}

void TMainForm::vLoadSettings() {
  const String strDir = NorvaBase::strGetApplicationDir();
  SetCurrentDir(strDir);
  const String strFile = strGetSettingsFileName();
  vRemoveLeftoverTemporaries(strFile);
  std::error_code error;
  const bool bExists = std::filesystem::exists(std::filesystem::symlink_status(strFile, error));
  bool bLoaded = false;
  if (bExists && !bFileReadable(strFile)) {
    m_bSettingsFileKept = true;
    vReportSettingsFault("Cannot read the settings file \"" + strFile +
                         "\"!\r\n\r\nIt is left as it is and the default settings are used; settings changed "
                         "in this run are not saved.");
  } else if (bExists) {
    SettingsLoader->LoadFromFile(strFile);
    if (SettingsLoader->bGetValidKeyFile()) {
      m_pSettingsTree->vSetAsText(SettingsLoader->strGetData());
      bLoaded = true;
    } else {
      const String strKept = strFreeDatedName(strFile);
      std::filesystem::rename(strFile, strKept, error);
      if (error) {
        m_bSettingsFileKept = true;
        vReportSettingsFault("The settings file \"" + strFile +
                             "\" is damaged or not a settings file, and it cannot be moved aside!\r\n\r\nIt is "
                             "left as it is and the default settings are used; settings changed in this run are "
                             "not saved.");
      } else {
        vReportSettingsFault("The settings file \"" + strFile +
                             "\" is damaged or not a settings file!\r\n\r\nIt is kept as \"" + strKept +
                             "\" and the default settings are used.");
      }
    }
  }
  SettingsLoader->Clear();
  if (bLoaded) {
    vDumpTree(m_pSettingsTree.get(), strDir + "Settings.load.xml");
    const TXMLNode* pLayout = m_pSettingsTree->GetNode("LAYOUT");
    SetWindowState(iReadKey(pLayout, "START_PROGRAM_MINIMIZED", 0) == 0 ? wsMaximized : wsMinimized);
    // A run that did not end through the close handler left GOOD_SHUTDOWN 0.
    const TXMLNode* pAutoBoot = m_pSettingsTree->GetNode("AUTO_BOOT");
    if (iReadKey(pAutoBoot, "GOOD_SHUTDOWN", 0) == 0) {
      m_bAutoBoot = iReadKey(pAutoBoot, "ENABLED", 0) == 1;
    } else if (iReadKey(pAutoBoot, "ENABLED_NORMAL", 0) == 1) {
      m_bAutoBoot = iReadKey(pAutoBoot, "SHOW_DIALOG", 0) != 1 ||
                    NorvaBase::bAskQuestion("Do you want to load workspace file?");
    }
  } else {
    // The settings window's initial values are the defaults.
    vSaveSettings();
  }
  vApplySettings();
}

void TMainForm::vSaveSettings() {
  m_pSettingsTree->Clear();
  TXMLNode* pFileId = m_pSettingsTree->AddNode("FILE_ID");
  pFileId->AddAttribute("NAME", SETTINGS_NAME);
  const TDateTime now = Now();
  pFileId->AddAttribute("DATE_TIME", DateToStr(now) + " " + TimeToStr(now));
  SettingsForm->vWriteSettings();
  m_pSettingsTree->GetNode("AUTO_BOOT", true)->AddAttribute("GOOD_SHUTDOWN", NorvaBase::strBoolToText(m_bGoodShutdown ? 1 : 0));
  ProNetworkView->vSaveSettings(m_pSettingsTree->GetNode("PRO_NETWORK", true));
  m_pNetPort->vSaveConnections(m_pSettingsTree->AddNode("NET_PORT"));
  m_pComPort->vSaveConnections(m_pSettingsTree->AddNode("COM_PORT"));

  const String strDir = NorvaBase::strGetApplicationDir();
  SetCurrentDir(strDir);
  vDumpTree(m_pSettingsTree.get(), strDir + "Settings.save.xml");
  const String strFile = strGetSettingsFileName();
  if (m_bSettingsFileKept) {
    vReportSettingsFault("The settings are not saved: the settings file \"" + strFile +
                         "\" could not be read at start-up and is left as it is.");
    return;
  }
  try {
    // The file holds the passwords, only scrambled.
    SettingsLoader->SaveToFile(strFile, m_pSettingsTree->strGetAsText(), FILE_MODE_OWNER_ONLY);
  } catch (const Exception&) {
    vReportSettingsFault("Cannot save the settings to \"" + strFile +
                         "\"!\r\n\r\nThe program directory must be writable. The settings stay in use until the "
                         "program ends.");
  }
}

void TMainForm::vApplySettings() {
  SettingsForm->vFillFromSettings();
  ProNetworkView->vLoadSettings();
  m_pRouteList->vReadSettings();
  // The comm stack also has its network port read its own settings; the
  // COM-port layer's reading comes after it and wins where both set a value.
  m_pCommStack->vLoadSettings();
  m_pComPort->vLoadSettings();
  const TXMLNode* pLayout = m_pSettingsTree->GetNode("LAYOUT");
  PortToolBar->SetVisible(iReadKey(pLayout, "SHOW_PORT_TOOLBAR", 1) != 0);
  vUpdatePortToolBar();
  const TXMLNode* pNetwork = m_pSettingsTree->GetNode("PRO_NETWORK");
  m_bOpenSlavesToRemotePosition = iReadKey(pNetwork, "OPEN_SLAVES_TO_REMOTE_POSITION", 0) != 0;
  m_bAutoOpenServer = iReadKey(pNetwork, "AUTO_OPEN_SERVER", 0) != 0;
  if (SendEMailForm != nullptr) SendEMailForm->vLoadSettings();
  ActionLogForm->vUpdate();
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) m_pSlaveList->pGetItem(i)->vReadAlarmSettings();
}

void TMainForm::vOpenSettingsWindow() {
  switch (SettingsForm->u8CheckSettingsAccess()) {
    case 2:
      SettingsForm->vSetReadOnly(false);
      SettingsForm->ShowModal();
      break;
    case 1:
      SettingsForm->vSetReadOnly(true);
      SettingsForm->ShowModal();
      break;
    default:
      NorvaBase::vShowErrorMessage("You are not allowed to view settings!");
  }
}
