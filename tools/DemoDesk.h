// A desk written by the program's own classes, for the demo and the
// end-to-end tests: the main window and its windows are made as the program
// makes them (offscreen, in this process), local slave windows are created in
// Auto mode on their COM slots with the slots open, and the workspace and
// "Settings.dat" are saved into the program directory (strExecutableDir) so
// that the next start of the program boots the workspace at once.
//
// Needs the application object, a message-box seam that answers without a
// person (the recorder), no main window of its own yet, and every slot's
// devices/COM<n> link in place: the slots are opened while writing, so the
// workspace stores them as connected. Runs on the GUI thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "automation/Form_VexonRouteList.h"
#include "automation/Form_actioneditor.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_actionlog.h"
#include "automation/Form_sendemail.h"
#include "comm/Commport.h"
#include "comm/Tcomport.h"
#include "foundation/Txmlfile.h"
#include "platform/Forms.h"
#include "shell/Form_channelselector.h"
#include "shell/Form_commportdatalog.h"
#include "shell/Form_commstackview.h"
#include "shell/Form_datatracker.h"
#include "shell/Form_mapview.h"
#include "shell/Form_pronetworkview.h"
#include "shell/Form_settings.h"
#include "shell/Form_timeset.h"
#include "shell/Form_visualdelay.h"
#include "shell/Main.h"
#include "shell/about.h"
#include "slaves/Form_SelectSlaveTypeDialog.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/TSlave.h"

struct TDemoSlave {
  std::uint32_t u32Address;
  std::uint8_t u8DeviceType;  // 1..5
  std::uint8_t u8Port;        // COM port number 1..8, on slot "ComPort<n>"
  String strName;
};

class TDemoDesk {
 public:
  TDemoDesk() {
    vCreate(MainForm);
    vCreate(SettingsForm);
    vCreate(DataTracker);
    vCreate(AboutBox);
    vCreate(UnitConversion);
    vCreate(RouteListEditor);
    vCreate(VisualDelay);
    vCreate(ActionLogForm);
    vCreate(ChannelSelector);
    vCreate(SelectSlaveTypeDialogForm);
    vCreate(SafeModeSettingsForm);
    vCreate(SendEMailForm);
    vCreate(ActionEditorForm);
    vCreate(ActionListViewForm);
    vCreate(ProNetworkView);
    vCreate(CommStackView);
    vCreate(CommPortDataLogForm);
    vCreate(MapViewForm);
    vCreate(TimeSet);
    MainForm->Show();
  }
  // Closed as the operator closes it (the slots close, the settings are
  // saved once more with the clean-shutdown flag), then freed; the Vod
  // Odavovi view goes first, as it closes what still hangs on the server.
  ~TDemoDesk() {
    MainForm->Close();
    vFree(ProNetworkView);
    vFree(TimeSet);
    vFree(MapViewForm);
    vFree(CommPortDataLogForm);
    vFree(CommStackView);
    vFree(ActionListViewForm);
    vFree(ActionEditorForm);
    vFree(SendEMailForm);
    vFree(SafeModeSettingsForm);
    vFree(SelectSlaveTypeDialogForm);
    vFree(ChannelSelector);
    vFree(ActionLogForm);
    vFree(VisualDelay);
    vFree(RouteListEditor);
    vFree(UnitConversion);
    vFree(AboutBox);
    vFree(DataTracker);
    vFree(SettingsForm);
    vFree(MainForm);
  }
  TDemoDesk(const TDemoDesk&) = delete;
  TDemoDesk& operator=(const TDemoDesk&) = delete;

  // The slave windows, their slots opened, the workspace saved under the
  // name and named in the settings for auto-boot at every start. What the
  // desk needs beyond the windows (routes, actions) is set up by
  // beforeSave, which gets the slave windows in the order given.
  void vWrite(const std::vector<TDemoSlave>& slaves, const String& strWorkspace,
              const std::function<void(const std::vector<TMDIChild*>&)>& beforeSave = {}) {
    // The slots first: a window polling a closed slot would ask for its
    // setup dialog.
    std::vector<std::uint8_t> ports;
    for (const TDemoSlave& slave : slaves) {
      if (std::find(ports.begin(), ports.end(), slave.u8Port) == ports.end()) ports.push_back(slave.u8Port);
    }
    for (std::uint8_t u8Port : ports) {
      const String strSlot = "ComPort" + std::to_string(u8Port);
      MainForm->pGetComPort()->pGetConnection(strSlot)->pGetCommPort()->SetComPort(
          static_cast<TdComPort>(cpCOM01 + (u8Port - 1)));
      MainForm->pGetComPort()->vOpenConnection(strSlot);
    }
    // Side by side, in rows, so that every window shows its values.
    int iLeft = 0;
    int iTop = 0;
    int iRowHeight = 0;
    std::vector<TMDIChild*> windows;
    for (const TDemoSlave& slave : slaves) {
      TMDIChild* pWindow = pNewSlave(slave);
      windows.push_back(pWindow);
      if (iLeft > 0 && iLeft + pWindow->Width() > kDeskWidth) {
        iLeft = 0;
        iTop += iRowHeight;
        iRowHeight = 0;
      }
      pWindow->SetLeft(iLeft);
      pWindow->SetTop(iTop);
      iLeft += pWindow->Width();
      iRowHeight = std::max(iRowHeight, pWindow->Height());
      pWindow->vSetUpdateMode(0);
    }
    if (beforeSave) beforeSave(windows);
    MainForm->vSaveWorkspace(strWorkspace);

    // The settings window takes the auto-boot choice from the tree, where it
    // also checks the workspace, and the save writes what it then holds. The
    // tree first takes the slots' ports: applying it moves every slot to the
    // port it names.
    MainForm->vSaveSettings();
    TXMLNode* pAutoBoot = (*MainForm->pGetSettingsTree())["AUTO_BOOT"];
    pAutoBoot->GetAttribute("ENABLED", true)->strValue = "1";
    pAutoBoot->GetAttribute("WP_FILE_NAME", true)->strValue = strWorkspace;
    pAutoBoot->GetAttribute("ENABLED_NORMAL", true)->strValue = "1";
    pAutoBoot->GetAttribute("SHOW_DIALOG", true)->strValue = "0";
    MainForm->vApplySettings();
    MainForm->vSaveSettings();
  }

  // The saved settings give the Vod Odavovi the TCP port, and with
  // bOpenAtStart open its server on it at every start of the program.
  void vSetServerPort(int iPort, bool bOpenAtStart) {
    TXMLNode* pNetwork = (*MainForm->pGetSettingsTree())["PRO_NETWORK"];
    if (bOpenAtStart) pNetwork->GetAttribute("AUTO_OPEN_SERVER", true)->strValue = "1";
    pNetwork->GetAttribute("NETWORK_PORT", true)->strValue = IntToStr(iPort);
    MainForm->vApplySettings();
    MainForm->vSaveSettings();
  }

 private:
  static constexpr int kDeskWidth = 1260;
  static TMDIChild* pNewSlave(const TDemoSlave& slave) {
    MainForm->vCreateSlaveWindow(slave.u8DeviceType);
    TSlaveList* pList = MainForm->pGetSlaveList();
    TMDIChild* pWindow = pList->pGetItem(pList->u32GetCount() - 1);
    pWindow->vSetName(slave.strName);
    pWindow->vSetAddress(slave.u32Address);
    pWindow->vSetConnectionType(static_cast<std::uint8_t>(slave.u8Port - 1));
    return pWindow;
  }
  template <class T>
  static void vCreate(T*& pInstance) {
    pInstance = new T(Application);
  }
  template <class T>
  static void vFree(T*& pInstance) {
    delete pInstance;
    pInstance = nullptr;
  }
};
