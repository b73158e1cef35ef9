/*
 * Checks the route list on its own, without windows, a modem or an editor. The fixture owns five
 * ports and a list whose callbacks turn each announcement into a text. A test changes the list,
 * then compares those texts with what was announced and the list's keys with what was stored and
 * in which order. Where identity matters, route pointers are compared as well, because keys may
 * repeat. The last tests leave the fixture and feed a list from a settings tree built on the spot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/Tvexonrouteobjectlist.h"
#include "comm/Tvexonport.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/StringList.h"

namespace {

// Ports with fixed IDs, and a route list whose callbacks log what they see.
class RouteListTest : public ::testing::Test {
 protected:
  // Ports 1 and 2 share their first eight characters, as do 3 and 4, so a lookup that compared
  // only the start of an ID would mix them up.
  RouteListTest() {
    for (const char* pId : {"AAAA00011111", "BBBB00012222", "BBBB00013333", "CCCC00014444", "CCCC00015555"}) {
      auto pPort = std::make_unique<TVexonPort>();
      pPort->strId = pId;
      ports_.push_back(std::move(pPort));
    }
    // The key is read inside the callback, so the route must still be intact when it is announced.
    list_.OnRouteRemoved = [this](TVexonRouteObject* pRoute) { log_.push_back("removed " + pRoute->strGetKey()); };
    list_.OnRouteAdded = [this](TVexonRouteObject* pRoute) { log_.push_back("added " + pRoute->strGetKey()); };
    // Both keys are read in one call, so the old route must still show its former IDs after the
    // new ones are known.
    list_.OnRouteReplaced = [this](TVexonRouteObject* pOld, TVexonRouteObject* pNew) {
      log_.push_back("replaced " + pOld->strGetKey() + " by " + pNew->strGetKey());
    };
  }

  TVexonPort* pPort(std::size_t index) { return ports_[index].get(); }
  // Reads the port's present ID: once a test changes it, strId and strKey follow, and the former
  // ID has to be spelled out.
  String strId(std::size_t index) { return ports_[index]->strId; }
  String strKey(std::size_t source, std::size_t target) { return strId(source) + "::" + strId(target); }
  // Walks the stored items by index, so list order and repeated keys both show in the result.
  std::vector<String> keys() const {
    std::vector<String> result;
    for (std::uint32_t i = 0; i < list_.Routes->u32GetCount(); ++i) result.push_back(list_.Routes->pGetListItem(i)->strGetKey());
    return result;
  }

  // Declared before the list, so the ports are destroyed after it and its routes never outlive
  // them.
  std::vector<std::unique_ptr<TVexonPort>> ports_;
  TVexonRouteObjectList list_;
  // Destroyed before the list, whose callbacks write here. That works because the list's
  // destructor calls none of them.
  std::vector<String> log_;
};

TEST_F(RouteListTest, NewListIsEmptyWithDefaults) {
  TVexonRouteObjectList list;
  EXPECT_EQ(list.u32GetRouteCount(), 0u);
  EXPECT_EQ(list.pGetRoute(0), nullptr);
  EXPECT_EQ(list.SettingsTree, nullptr);
  EXPECT_EQ(list.NotifyOnClear, 1);
  EXPECT_EQ(list.ForceSendRouteData, 0);
  EXPECT_FALSE(list.bGetForceSendRouteData());
  // Unassigned callbacks are skipped.
  TVexonPort source, target;
  // One call for each kind of callback. The ports are declared after the list and go first, so the
  // route is removed before the scope ends.
  list.vAddRoute(&source, &target);
  list.vReplaceRoute(0, &target, &source);
  list.vRemoveRouteAt(0);
  list.vForwardPorts(nullptr);
  EXPECT_EQ(list.u32GetRouteCount(), 0u);
}

TEST_F(RouteListTest, AddFilesTheRouteUnderSourceAndTargetIdAndAnnouncesIt) {
  list_.vAddRoute(pPort(0), pPort(1));
  list_.vAddRoute(pPort(0), pPort(1));  // a repeated key is stored a second time
  ASSERT_EQ(list_.u32GetRouteCount(), 2u);
  EXPECT_EQ(keys(), (std::vector<String>{strKey(0, 1), strKey(0, 1)}));
  TVexonRouteObject* pRoute = list_.pGetRoute(0);
  EXPECT_EQ(pRoute->pGetSourcePort(), pPort(0));
  EXPECT_EQ(pRoute->pGetTargetPort(), pPort(1));
  EXPECT_EQ(pRoute->strGetSourcePortId(), strId(0));
  EXPECT_EQ(pRoute->strGetTargetPortId(), strId(1));
  EXPECT_EQ(log_, (std::vector<String>{"added " + strKey(0, 1), "added " + strKey(0, 1)}));
  // With two routes stored, index 2 is the first one past the end.
  EXPECT_EQ(list_.pGetRoute(2), nullptr);
}

TEST_F(RouteListTest, OneSourceWithThreeTargets) {
  // Gives the keys 0::1, 0::2 and 0::3. The log is then cleared, so it holds removals only.
  for (std::size_t target : {1, 2, 3}) list_.vAddRoute(pPort(0), pPort(target));
  log_.clear();

  // One route per call, the first one found.
  list_.vRemoveRouteOfPort(strId(0), 1);
  EXPECT_EQ(log_, (std::vector<String>{"removed " + strKey(0, 1)}));
  EXPECT_EQ(keys(), (std::vector<String>{strKey(0, 2), strKey(0, 3)}));

  // Without notification, and by the target's ID.
  list_.vRemoveRouteOfPort(strId(3), 0);
  // Still the single entry of the first removal, so the silent one added nothing.
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(keys(), (std::vector<String>{strKey(0, 2)}));

  // An ID no route has, and an ID that is only a prefix of one, do nothing.
  list_.vRemoveRouteOfPort("nobody", 1);
  // The remaining route 0::2 has a key starting with these eight characters, so matching on the
  // start of the key would wrongly remove it.
  list_.vRemoveRouteOfPort(strId(0).substr(0, 8), 1);
  EXPECT_EQ(list_.u32GetRouteCount(), 1u);
}

TEST_F(RouteListTest, RemoveRoutesOfPortsTakesEveryRouteOfEachIdNotifying) {
  for (std::size_t target : {1, 2, 3}) list_.vAddRoute(pPort(0), pPort(target));
  // Shares target 1 with the first route but has another source. It must survive when source 0 is
  // cleared out.
  list_.vAddRoute(pPort(4), pPort(1));
  log_.clear();
  TStringList ids;
  ids.Add(strId(0));
  ids.Add("unknown");
  list_.vRemoveRoutesOfPorts(&ids);
  EXPECT_EQ(log_, (std::vector<String>{"removed " + strKey(0, 1), "removed " + strKey(0, 2), "removed " + strKey(0, 3)}));
  EXPECT_EQ(keys(), (std::vector<String>{strKey(4, 1)}));
  // A null ID list is accepted and removes nothing.
  list_.vRemoveRoutesOfPorts(nullptr);
  EXPECT_EQ(list_.u32GetRouteCount(), 1u);
}

TEST_F(RouteListTest, RemoveAtRemovesTheAnnouncedRouteEvenWhenKeysRepeat) {
  // Routes 0 and 2 get the same key with another between them, so a removal that looked the route
  // up by key would take index 0 instead of 2.
  list_.vAddRoute(pPort(0), pPort(1));
  list_.vAddRoute(pPort(4), pPort(2));
  list_.vAddRoute(pPort(0), pPort(1));
  TVexonRouteObject* pFirst = list_.pGetRoute(0);
  TVexonRouteObject* pLast = list_.pGetRoute(2);
  TVexonRouteObject* pAnnounced = nullptr;
  // Captures a local that is gone before the fixture's list is destroyed, which again relies on a
  // destructor without callbacks.
  list_.OnRouteRemoved = [&pAnnounced](TVexonRouteObject* pRoute) { pAnnounced = pRoute; };
  list_.vRemoveRouteAt(2);
  // Only the addresses are compared; the removed route must not be dereferenced any more.
  EXPECT_EQ(pAnnounced, pLast);
  EXPECT_EQ(list_.u32GetRouteCount(), 2u);
  EXPECT_EQ(list_.pGetRoute(0), pFirst);  // the earlier route of the same key stays

  pAnnounced = nullptr;
  list_.vRemoveRouteAt(2);  // past the end
  EXPECT_EQ(pAnnounced, nullptr);
  EXPECT_EQ(list_.u32GetRouteCount(), 2u);
}

TEST_F(RouteListTest, ReplaceKeepsThePlaceAndRekeysTheRoute) {
  list_.vAddRoute(pPort(0), pPort(1));
  list_.vAddRoute(pPort(4), pPort(2));
  TVexonRouteObject* pRoute = list_.pGetRoute(0);
  log_.clear();

  list_.vReplaceRoute(0, pPort(4), pPort(3));
  EXPECT_EQ(log_, (std::vector<String>{"replaced " + strKey(0, 1) + " by " + strKey(4, 3)}));
  // The same object stays in the list with new ports, so pointers to a route remain valid across a
  // replacement.
  EXPECT_EQ(list_.pGetRoute(0), pRoute);
  EXPECT_EQ(pRoute->pGetSourcePort(), pPort(4));
  EXPECT_EQ(pRoute->pGetTargetPort(), pPort(3));
  EXPECT_EQ(keys(), (std::vector<String>{strKey(4, 3), strKey(4, 2)}));
  // The old IDs no longer find it; the new ones do.
  list_.vRemoveRouteOfPort(strId(1), 1);
  EXPECT_EQ(list_.u32GetRouteCount(), 2u);
  list_.vRemoveRouteOfPort(strId(3), 1);
  EXPECT_EQ(keys(), (std::vector<String>{strKey(4, 2)}));

  // Out of range: no callback, nothing changes.
  log_.clear();
  // One route is left, so index 1 is already out of range.
  list_.vReplaceRoute(1, pPort(0), pPort(1));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(keys(), (std::vector<String>{strKey(4, 2)}));
}

// Tries three ways to reach a replaced route: 0 by index, 1 by its new source ID, 2 by its new
// target ID. Each must empty the list, which fails if a replacement updates the ports but not what
// the lookups use. Clearing first keeps a failed round from spoiling the next.
TEST_F(RouteListTest, ReplacedRouteIsFoundByIndexAndByEitherNewId) {
  for (int way = 0; way < 3; ++way) {
    list_.vClearRoutes();
    list_.vAddRoute(pPort(0), pPort(1));
    list_.vReplaceRoute(0, pPort(4), pPort(2));
    if (way == 0) list_.vRemoveRouteAt(0);
    if (way == 1) list_.vRemoveRouteOfPort(strId(4), 1);
    if (way == 2) list_.vRemoveRouteOfPort(strId(2), 1);
    EXPECT_EQ(list_.u32GetRouteCount(), 0u) << way;
  }
}

TEST_F(RouteListTest, CallbacksThatRemoveTheRouteThemselvesDoNotHitAnother) {
  list_.vAddRoute(pPort(0), pPort(1));
  list_.vAddRoute(pPort(4), pPort(2));
  // Removes the route while its replacement is still being announced. Index 0 then belongs to
  // 4::2, so the replacement must not touch that index again afterwards.
  list_.OnRouteReplaced = [this](TVexonRouteObject*, TVexonRouteObject*) { list_.vRemoveRouteAt(0); };
  list_.vReplaceRoute(0, pPort(0), pPort(3));
  EXPECT_EQ(keys(), (std::vector<String>{strKey(4, 2)}));

  list_.vAddRoute(pPort(0), pPort(1));
  bool bInside = false;
  // The list is now 4::2, 0::1. The callback removes 4::2 itself, after which 0::1 moves to index
  // 0; the outer removal must notice and not take it too.
  list_.OnRouteRemoved = [this, &bInside](TVexonRouteObject* pRoute) {
    // Stops a recursion should the inner removal call back, although it asks for no notification.
    if (bInside) return;
    bInside = true;
    list_.vRemoveRouteOfPort(pRoute->strGetSourcePortId(), 0);
  };
  list_.vRemoveRouteAt(0);
  EXPECT_EQ(keys(), (std::vector<String>{strKey(0, 1)}));
}

TEST_F(RouteListTest, ClearNotifiesOnlyWhileNotifyOnClearIsOne) {
  list_.vAddRoute(pPort(0), pPort(1));
  list_.vAddRoute(pPort(4), pPort(2));
  log_.clear();
  list_.vClearRoutes();
  // Announced in list order, first route first.
  EXPECT_EQ(log_, (std::vector<String>{"removed " + strKey(0, 1), "removed " + strKey(4, 2)}));
  EXPECT_EQ(list_.u32GetRouteCount(), 0u);

  list_.vAddRoute(pPort(0), pPort(1));
  list_.vAddRoute(pPort(4), pPort(2));
  log_.clear();
  // Silences vClearRoutes only; removal by port IDs below still reports.
  list_.NotifyOnClear = 0;
  list_.vClearRoutes();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(list_.u32GetRouteCount(), 0u);

  // Shut-down still notifies for the routes of a closing slave.
  list_.vAddRoute(pPort(0), pPort(1));
  log_.clear();
  TStringList ids;
  ids.Add(strId(1));
  list_.vRemoveRoutesOfPorts(&ids);
  EXPECT_EQ(log_, (std::vector<String>{"removed " + strKey(0, 1)}));
}

TEST_F(RouteListTest, RoutesOfSourceFollowEveryChangeInListOrder) {
  using TRoutes = std::vector<TVexonRouteObject*>;
  list_.vAddRoute(pPort(0), pPort(1));
  list_.vAddRoute(pPort(4), pPort(2));
  list_.vAddRoute(pPort(0), pPort(3));
  // The pointers stand for the routes from here on, since a replacement changes a route's key but
  // not its address.
  TVexonRouteObject* pA = list_.pGetRoute(0);
  TVexonRouteObject* pB = list_.pGetRoute(1);
  TVexonRouteObject* pC = list_.pGetRoute(2);
  EXPECT_EQ(list_.GetRoutesOfSource(strId(0)), (TRoutes{pA, pC}));
  EXPECT_EQ(list_.GetRoutesOfSource(strId(4)), (TRoutes{pB}));
  EXPECT_TRUE(list_.GetRoutesOfSource(strId(1)).empty());  // a target is no source

  // The middle route moves to source 0 and stands between the other two.
  list_.vReplaceRoute(1, pPort(0), pPort(2));
  EXPECT_EQ(list_.GetRoutesOfSource(strId(0)), (TRoutes{pA, pB, pC}));
  EXPECT_TRUE(list_.GetRoutesOfSource(strId(4)).empty());

  list_.vRemoveRouteAt(0);
  EXPECT_EQ(list_.GetRoutesOfSource(strId(0)), (TRoutes{pB, pC}));
  list_.vRemoveRouteOfPort(strId(3), 0);
  EXPECT_EQ(list_.GetRoutesOfSource(strId(0)), (TRoutes{pB}));

  // A source port whose ID changed while routed still leaves the index.
  pPort(0)->strId = "DDDD00016666";
  list_.vClearRoutes();
  EXPECT_TRUE(list_.GetRoutesOfSource(strId(0)).empty());
  // The former ID is written out because strId(0) already returns the new one.
  EXPECT_TRUE(list_.GetRoutesOfSource("AAAA00011111").empty());
}

TEST_F(RouteListTest, DestructorFreesRoutesWithoutCallbacksAndLeavesThePorts) {
  auto pList = std::make_unique<TVexonRouteObjectList>();
  int calls = 0;
  pList->vAddRoute(pPort(0), pPort(1));
  pList->OnRouteRemoved = [&calls](TVexonRouteObject*) { ++calls; };
  // NotifyOnClear still has its default of 1, yet destruction must stay silent, unlike
  // vClearRoutes.
  pList.reset();
  EXPECT_EQ(calls, 0);
  // Reading the port after the list is gone shows that the list does not own it.
  EXPECT_EQ(pPort(0)->strId, "AAAA00011111");
}

TEST_F(RouteListTest, ForwardPortsCallsTheAssignedCallback) {
  TVexonPortList ports("ports");
  TVexonPortList* pSeen = nullptr;
  // Calls through the interface, the way code that knows only TRouteListInterface reaches the
  // callback.
  TRouteListInterface& routes = list_;
  routes.vForwardPorts(&ports);  // unassigned: skipped
  list_.OnForwardPorts = [&pSeen](TVexonPortList* pPorts) { pSeen = pPorts; };
  routes.vForwardPorts(&ports);
  EXPECT_EQ(pSeen, &ports);
}

// Any non-zero number reads as 1, so "7" gives 1, while "yes" or a missing node or attribute gives
// 0.
TEST(RouteListSettings, ForceSendRouteDataFollowsTheSettingsTree) {
  struct TCase {
    const char* pNode;
    const char* pAttribute;
    const char* pValue;
    std::uint8_t u8Expected;
  };
  const std::vector<TCase> cases = {
      {"ROUTE", "FORCE_SEND_ROUTE_DATA", "1", 1},  {"ROUTE", "FORCE_SEND_ROUTE_DATA", "7", 1},
      {"ROUTE", "FORCE_SEND_ROUTE_DATA", "0", 0},  {"ROUTE", "OTHER", "1", 0},
      {"OTHER", "FORCE_SEND_ROUTE_DATA", "1", 0},  {"ROUTE", "FORCE_SEND_ROUTE_DATA", "yes", 0},
      {"ROUTE", "FORCE_SEND_ROUTE_DATA", "", 0},
  };
  for (const TCase& testCase : cases) {
    TXMLFile tree;
    tree.AddNode(testCase.pNode)->AddAttribute(testCase.pAttribute, testCase.pValue);
    TVexonRouteObjectList list;
    // Starts from the opposite of the expected value, so a read that left the flag alone would
    // fail. With "OTHER" as the node, 1 has to become 0.
    list.ForceSendRouteData = 1 - testCase.u8Expected;
    list.vSetSettingsTree(&tree);
    EXPECT_EQ(list.SettingsTree, &tree);
    EXPECT_EQ(list.ForceSendRouteData, testCase.u8Expected) << testCase.pNode << " " << testCase.pValue;
    EXPECT_EQ(list.bGetForceSendRouteData(), testCase.u8Expected == 1);
  }
}

TEST(RouteListSettings, ReadSettingsFollowsAChangedTreeAndNeedsOne) {
  TVexonRouteObjectList list;
  list.vReadSettings();  // no tree: unchanged
  EXPECT_EQ(list.ForceSendRouteData, 0);
  TXMLFile tree;
  list.vSetSettingsTree(&tree);
  EXPECT_EQ(tree.GetNode("ROUTE"), nullptr);  // not created by the read
  tree.AddNode("ROUTE")->AddAttribute("FORCE_SEND_ROUTE_DATA", "1");
  // The tree is already bound, so reading again is enough to pick up the added node.
  list.vReadSettings();
  EXPECT_EQ(list.ForceSendRouteData, 1);
}

}  // namespace
