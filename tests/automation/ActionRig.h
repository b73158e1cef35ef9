// Test rig of the action list window: slave windows wired as the main
// window wires them, the window with its editor and e-mail window, and
// actions made in code as the window makes them on Create.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "automation/Form_actioneditor.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_sendemail.h"
#include "foundation/DynamicList.h"
#include "foundation/Tsidlist.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "tests/components/PinnedFont.h"

class TActionRigNoRoutes : public TRouteListInterface {
 public:
  void vRemoveRoutesOfPorts(TStrings*) override {}
  bool bGetForceSendRouteData() const override { return false; }
  void vForwardPorts(TVexonPortList*) override {}
};

class TActionRig : public ::testing::Test {
 protected:
  TActionRig() : boxes(*TMessageBoxRecorder::pGetInstalled()) {
    vPinTestFont();
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1200, 800);
    slaves.vSetOwnsObjects(false);
    ActionEditorForm = new TActionEditorForm(nullptr);
    SendEMailForm = new TSendEMailForm(nullptr);
    view.vSetSlaveList(&slaves);
    // Time passes as the fake wall clock goes: its jumps between a test's
    // ticks are time passing, unless a test sets the clock back.
    vSetMonotonicClock([] {
      return std::chrono::steady_clock::time_point(std::chrono::milliseconds(std::llround(Now() * 86400000.0)));
    });
    // Evaluating, with the ticks left to the test.
    view.vStartActions();
    view.UpdateTimer->SetEnabled(false);
  }
  ~TActionRig() override {
    delete SendEMailForm;
    SendEMailForm = nullptr;
    delete ActionEditorForm;
    ActionEditorForm = nullptr;
    vClearNow();
    vSetMonotonicClock(nullptr);
    boxes.vReset();
  }

  // A local slave window (by default with an analog extension; "" leaves
  // the window's own modules) with fresh IDs, listed.
  TMDIChild* pNewSlave(const String& strName, const String& strExtensions = "1FF") {
    auto* pSlave = new TMDIChild(&mainForm, 10, 20, 1);
    pSlave->vSetRouteList(&routes);
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetIdList(&ids);
    if (!strExtensions.empty()) pSlave->vSetExtensions(strExtensions);
    // A SLAVE_ID is the host's program ID and 4 more characters.
    pSlave->vSetHostProgramId("ABCD");
    pSlave->vGenerateIds();
    pSlave->vSetName(strName);
    slaves.strAddItem(pSlave, pSlave->strGetSlaveId());
    return pSlave;
  }
  static TVexonPort* pDI(TMDIChild* pSlave, int n) { return pSlave->Ext0->pGetPort("DI" + std::to_string(n)); }
  static TVexonPort* pDO(TMDIChild* pSlave, int n) { return pSlave->Ext0->pGetPort("DO" + std::to_string(n)); }

  // An action set up as the editor leaves it, added as Create adds it:
  // resolved against fresh candidate lists, its ports marked.
  TActionItem* pAddAction(std::uint8_t u8Trigger, std::uint8_t u8TimeType, std::uint8_t u8ActionType,
                          TVexonPort* pEventPort, TVexonPort* pActionPort, const String& strTime = "",
                          TMDIChild* pEventSlave = nullptr) {
    auto* pAction = new TActionItem();
    pAction->u8EventTriggerType = u8Trigger;
    pAction->u8ActionTimeType = u8TimeType;
    pAction->u8ActionType = u8ActionType;
    if (!strTime.empty()) pAction->ActionTime.vSetFromText(strTime);
    if (pEventSlave != nullptr) pAction->strEventSlaveId = pEventSlave->strGetSlaveId();
    if (pEventPort != nullptr) {
      pAction->strEventPortId = pEventPort->strId;
      pAction->strEventSlaveId = pEventPort->strGetSlaveId();
    }
    if (pActionPort != nullptr) {
      pAction->strActionPortId = pActionPort->strId;
      pAction->strActionSlaveId = pActionPort->strGetSlaveId();
    }
    view.vUpdatePortLists();
    view.vResolveActionLinks(pAction);
    view.vMarkActionPorts(pAction, 1);
    pAction->strActionItemId = view.pGetActionList()->strAddItem(pAction, "");
    return pAction;
  }

  static void vClick(TControl* pControl) { vSimulateClick(pControl, mbLeft, 5, 5); }

  TMessageBoxRecorder& boxes;
  TForm mainForm{nullptr};
  TActionRigNoRoutes routes;
  TSIDList addresses;
  TStringList ids;
  TDynamicList<TMDIChild> slaves;
  TActionListViewForm view{nullptr};
};
