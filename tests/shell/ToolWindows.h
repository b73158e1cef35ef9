// Test helper: the single-instance tool windows the main window wires at its
// first showing, created as the program does and freed before the main
// window, as the application frees them.
#pragma once

#include "automation/Form_VexonRouteList.h"
#include "automation/Form_actioneditor.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_actionlog.h"
#include "automation/Form_sendemail.h"
#include "platform/Forms.h"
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

class TToolWindows {
 public:
  TToolWindows() {
    vCreate(SettingsForm);
    vCreate(DataTracker);
    vCreate(AboutBox);
    vCreate(RouteListEditor);
    vCreate(VisualDelay);
    vCreate(ActionLogForm);
    vCreate(ChannelSelector);
    vCreate(SelectSlaveTypeDialogForm);
    vCreate(SendEMailForm);
    vCreate(ActionEditorForm);
    vCreate(ActionListViewForm);
    vCreate(ProNetworkView);
    vCreate(CommStackView);
    vCreate(CommPortDataLogForm);
    vCreate(MapViewForm);
  }
  // The Vod Odavovi view first: it closes the server still attached, which
  // closes the remote slave windows through the other tool windows.
  ~TToolWindows() {
    vFree(ProNetworkView);
    vFree(MapViewForm);
    vFree(CommPortDataLogForm);
    vFree(CommStackView);
    vFree(ActionListViewForm);
    vFree(ActionEditorForm);
    vFree(SendEMailForm);
    vFree(SelectSlaveTypeDialogForm);
    vFree(ChannelSelector);
    vFree(ActionLogForm);
    vFree(VisualDelay);
    vFree(RouteListEditor);
    vFree(AboutBox);
    vFree(DataTracker);
    vFree(SettingsForm);
  }
  TToolWindows(const TToolWindows&) = delete;
  TToolWindows& operator=(const TToolWindows&) = delete;

 private:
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
