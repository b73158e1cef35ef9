// A workspace keeps the desk's routes and the action list's section: saved
// by the route list editor and the action list view, and the routes rebuilt
// between the loaded slave windows.
#include <gtest/gtest.h>

#include "automation/Tvexonrouteobjectlist.h"
#include "comm/Tcomport.h"
#include "slaves/Tslaveframe.h"
#include "tests/comm/SerialPeers.h"
#include "tests/shell/MainWindowRig.h"

namespace {

TEST(WorkspaceRoutesTest, RoutesAndTheActionSectionGoIntoTheWorkspaceAndTheRoutesComeBack) {
  TTestProgramDir dir;
  const String strWorkspace = dir.strPath() + "desk.vwp";
  // Slaves on an open slot: a route to a closed one would offer its setup.
  TPtyPeer line(1);
  TMainWindowRun run;
  run.vStart();
  run.pForm->pGetComPort()->vOpenConnection("ComPort1");
  run.pForm->vCreateSlaveWindow(1);
  run.pForm->vCreateSlaveWindow(1);
  TVexonPort* pSource = run.pWindow(0)->pGetModule(0)->pGetPort("AI1");
  TVexonPort* pTarget = run.pWindow(1)->pGetModule(0)->pGetPort("AO1");
  const String strSourceId = pSource->strId;
  const String strTargetId = pTarget->strId;
  run.pForm->pGetRouteList()->vAddRoute(pSource, pTarget);
  run.pForm->vSaveWorkspace(strWorkspace);

  TXMLFile tree;
  ASSERT_TRUE(bReadTree(run.pForm->WPLoader, strWorkspace, tree));
  EXPECT_GT(tree["ROUTE_LIST_EDITOR"]->u32GetNodeCount() + tree["ROUTE_LIST_EDITOR"]->u32GetAttributeCount(), 0u);
  EXPECT_GT(tree["ACTION_EDITOR"]->u32GetNodeCount() + tree["ACTION_EDITOR"]->u32GetAttributeCount(), 0u);

  run.pForm->vCloseAllSlaves();
  ASSERT_EQ(run.pForm->pGetRouteList()->u32GetRouteCount(), 0u);
  run.pForm->vLoadWorkspace(strWorkspace, 0);
  EXPECT_TRUE(RecordedBoxes().empty());
  ASSERT_EQ(run.pForm->pGetRouteList()->u32GetRouteCount(), 1u);
  const TVexonRouteObject* pRoute = run.pForm->pGetRouteList()->pGetRoute(0);
  EXPECT_EQ(pRoute->strGetSourcePortId(), strSourceId);
  EXPECT_EQ(pRoute->strGetTargetPortId(), strTargetId);
}

}  // namespace
