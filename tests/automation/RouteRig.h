// Test helper for the route tests: slave windows under an MDI form, listed
// by SLAVE_ID as the main window lists them, a route list and a route list
// editor bound to both, and a comm stack whose COM-port layer the windows use.
#pragma once

#include <memory>

#include "automation/Form_VexonRouteList.h"
#include "automation/Tvexonrouteobjectlist.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"

class TRouteRig {
 public:
  TRouteRig() {
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1600, 900);
    slaves.vSetOwnsObjects(false);
    pEditor = std::make_unique<TRouteListEditor>(nullptr);
    pEditor->vSetSlaveList(&slaves);
    pEditor->vSetRouteList(&routes);
  }
  TRouteRig(const TRouteRig&) = delete;
  TRouteRig& operator=(const TRouteRig&) = delete;

  // A local slave window of the device type at the address, on "ComPort1",
  // in Manual update, listed under its new SLAVE_ID.
  TMDIChild* pAddSlave(const String& strName, std::uint32_t u32Address, std::uint8_t u8Type = 1) {
    auto* pSlave = new TMDIChild(&mainForm, 0, 0, 1);
    pSlave->vSetHostProgramId("AB12");
    pSlave->Ext0->vSetDeviceType(u8Type);
    pSlave->vSetComPort(stack.pGetComPort());
    pSlave->vSetCommStack(&stack);
    pSlave->vSetRouteList(&routes);
    pSlave->vSetSettings(&settings);
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetIdList(&ids);
    pSlave->vGenerateIds();
    pSlave->vSetAddress(u32Address);
    pSlave->vSetName(strName);
    slaves.strAddItem(pSlave, pSlave->strGetSlaveId());
    return pSlave;
  }

  static TVexonPort* pPort(const TMDIChild* pSlave, const String& strIdentifier) {
    return pSlave->Ext0->pGetPort(strIdentifier);
  }
  // Picks the port in the editor's combo box over the list it offers from;
  // false when it is not offered.
  static bool bPick(TComboBox* pBox, const TVexonPortList& offered, const TVexonPort* pPort) {
    for (std::uint32_t i = 0; i < offered.u32GetCount(); ++i) {
      if (offered.pGetPort(i) != pPort) continue;
      pBox->SetItemIndex(static_cast<int>(i));
      return true;
    }
    return false;
  }
  // New, both combo boxes, Ok: the operator's way to a route.
  void vEnterRoute(const TVexonPort* pSource, const TVexonPort* pTarget) {
    pEditor->AddNewRouteButton->Click();
    bPick(pEditor->SourcePortList, pEditor->SourcePorts, pSource);
    bPick(pEditor->TargetPortList, pEditor->TargetPorts, pTarget);
    pEditor->OkButton->Click();
  }

  TCommStack stack;
  TXMLFile settings;
  TStringList ids;
  TSIDList addresses;
  TVexonRouteObjectList routes;
  TDynamicList<TMDIChild> slaves{"Slaves"};
  std::unique_ptr<TRouteListEditor> pEditor;
  // Freed first: the windows go before the lists that lend them objects.
  TForm mainForm{nullptr};
};
