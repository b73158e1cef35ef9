/*
 * Keeps the routes in two structures that must agree: Routes, which owns them in list order, and
 * an index from source port ID to the routes it feeds. Adding, removing and replacing update both.
 * The removal operations all end in vRemoveRoute, which announces the route, looks it up again,
 * takes it out of the index and then deletes it. Route keys and index lookups read the IDs from
 * the ports themselves, so both ports of a route must still exist while it is removed or replaced.
 */
#include "automation/Tvexonrouteobjectlist.h"

#include <algorithm>

#include "comm/Tvexonport.h"
#include "foundation/Txmlfile.h"
#include "platform/StringList.h"

namespace {

String strPortId(const TVexonPort* pPort) { return pPort != nullptr ? pPort->strId : String(); }

}  // namespace

TVexonRouteObject::TVexonRouteObject(TVexonPort* pSourcePort, TVexonPort* pTargetPort)
    : m_pSourcePort(pSourcePort), m_pTargetPort(pTargetPort) {}

TVexonRouteObject::~TVexonRouteObject() {
  m_pSourcePort = nullptr;
  m_pTargetPort = nullptr;
}

void TVexonRouteObject::vSetPorts(TVexonPort* pSourcePort, TVexonPort* pTargetPort) {
  m_pSourcePort = pSourcePort;
  m_pTargetPort = pTargetPort;
}

String TVexonRouteObject::strGetSourcePortId() const { return strPortId(m_pSourcePort); }

String TVexonRouteObject::strGetTargetPortId() const { return strPortId(m_pTargetPort); }

// Built from the ports' present IDs at each call, so it can differ from the key stored in the list
// if an ID changes. Ports "A" and "B" give "A::B", and two missing ports give "::".
String TVexonRouteObject::strGetKey() const { return strGetSourcePortId() + "::" + strGetTargetPortId(); }

TVexonRouteObjectList::TVexonRouteObjectList() : Routes(std::make_unique<TDynamicRouteList>()) {}

TVexonRouteObjectList::~TVexonRouteObjectList() = default;

// Settings are read at once. With a null tree the flag keeps its last value.
void TVexonRouteObjectList::vSetSettingsTree(TXMLFile* pSettingsTree) {
  SettingsTree = pSettingsTree;
  vReadSettings();
}

void TVexonRouteObjectList::vReadSettings() {
  if (SettingsTree == nullptr) return;
  TXMLNode* pRouteNode = SettingsTree->GetNode("ROUTE", false);
  std::int32_t i32Force = 0;
  if (pRouteNode != nullptr) {
    // A damaged settings file must not stop the settings from being applied.
    try {
      i32Force = pRouteNode->i32GetAttributeValue("FORCE_SEND_ROUTE_DATA", "0");
    } catch (const EConvertError&) {
      i32Force = 0;
    }
  }
  // Reduced to 0 or 1, because bGetForceSendRouteData compares with 1: a stored 2 or -1 also
  // switches it on.
  ForceSendRouteData = i32Force != 0 ? 1 : 0;
}

void TVexonRouteObjectList::vAddRoute(TVexonPort* pSourcePort, TVexonPort* pTargetPort) {
  auto pRoute = std::make_unique<TVexonRouteObject>(pSourcePort, pTargetPort);
  // The unique_ptr keeps the route until the list has taken it, so an exception from strAddItem
  // does not leak it. No search for an equal route is made, and adding the same pair twice gives
  // two routes.
  Routes->strAddItem(pRoute.get(), pRoute->strGetKey());
  TVexonRouteObject* pAdded = pRoute.release();
  m_RoutesBySource[pAdded->strGetSourcePortId()].push_back(pAdded);
  // Called last, when list and index both hold the route, so the callback may already look it up
  // or remove it.
  if (OnRouteAdded) OnRouteAdded(pAdded);
}

void TVexonRouteObjectList::vRemoveRouteOfPort(const String& strPortId, std::uint8_t u8Notify) {
  TVexonRouteObject* pRoute = pFindRouteOfPort(strPortId);
  if (pRoute != nullptr) vRemoveRoute(pRoute, u8Notify == 1);
}

void TVexonRouteObjectList::vRemoveRoutesOfPorts(TStrings* pPortIds) {
  if (pPortIds == nullptr) return;
  // Each pass searches from the start again, since a callback may have removed other routes and a
  // saved position could be out of date.
  for (int i = 0; i < pPortIds->Count(); ++i) {
    const String strPortId = pPortIds->Strings(i);
    while (TVexonRouteObject* pRoute = pFindRouteOfPort(strPortId)) vRemoveRoute(pRoute, true);
  }
}

void TVexonRouteObjectList::vRemoveRouteAt(std::uint32_t u32Index) {
  TVexonRouteObject* pRoute = pGetRoute(u32Index);
  if (pRoute != nullptr) vRemoveRoute(pRoute, true);
}

// Takes the first route until none is left instead of counting, so routes that a callback removes
// are neither skipped nor visited twice.
void TVexonRouteObjectList::vClearRoutes() {
  while (TVexonRouteObject* pRoute = pGetRoute(0)) vRemoveRoute(pRoute, NotifyOnClear == 1);
}

void TVexonRouteObjectList::vReplaceRoute(std::uint32_t u32Index, TVexonPort* pSourcePort,
                                          TVexonPort* pTargetPort) {
  TVexonRouteObject* pOldRoute = pGetRoute(u32Index);
  if (pOldRoute == nullptr) return;
  TVexonRouteObject newRoute(pSourcePort, pTargetPort);
  // The old route still has its old ends here, so the callback can compare both pairs.
  if (OnRouteReplaced) OnRouteReplaced(pOldRoute, &newRoute);
  // The callback may have moved or removed the route.
  const std::uint32_t u32Position = u32FindRoute(pOldRoute);
  if (u32Position == u32GetRouteCount()) return;
  // Must come before vSetPorts: the index entry is looked up by the source ID, which is still the
  // old one at this point.
  vIndexRemove(pOldRoute);
  pOldRoute->vSetPorts(pSourcePort, pTargetPort);
  // Re-keyed in place, so later removals by the new IDs find it.
  Routes->bSetKey(u32Position, pOldRoute->strGetKey());
  // Rebuilt rather than appended to, to keep list order. If route 0 moves to source B and routes 1
  // and 2 already start there, appending would give 1, 2, 0, and the rebuild gives 0, 1, 2.
  vIndexRebuild(pOldRoute->strGetSourcePortId());
}

std::uint32_t TVexonRouteObjectList::u32GetRouteCount() const { return Routes->u32GetCount(); }

TVexonRouteObject* TVexonRouteObjectList::pGetRoute(std::uint32_t u32Index) const {
  return Routes->pGetItem(u32Index);
}

// The reference points into the index. Removing the last route of this source destroys the vector,
// so the result must not be held across changes to the list.
const std::vector<TVexonRouteObject*>& TVexonRouteObjectList::GetRoutesOfSource(const String& strSourceId) const {
  static const std::vector<TVexonRouteObject*> noRoutes;
  const auto found = m_RoutesBySource.find(strSourceId);
  return found != m_RoutesBySource.end() ? found->second : noRoutes;
}

void TVexonRouteObjectList::vForwardPorts(TVexonPortList* pPorts) {
  if (OnForwardPorts) OnForwardPorts(pPorts);
}

// Compares addresses and must not read through pRoute, since callers pass a route that a callback
// may have deleted.
std::uint32_t TVexonRouteObjectList::u32FindRoute(const TVexonRouteObject* pRoute) const {
  std::uint32_t u32Index = 0;
  while (u32Index < Routes->u32GetCount() && Routes->pGetItem(u32Index) != pRoute) ++u32Index;
  return u32Index;
}

void TVexonRouteObjectList::vRemoveRoute(TVexonRouteObject* pRoute, bool bNotify) {
  if (bNotify && OnRouteRemoved) OnRouteRemoved(pRoute);
  // By position, not by key: routes may share a key, and the one announced
  // is the one that must go.
  const std::uint32_t u32Position = u32FindRoute(pRoute);
  if (u32Position == u32GetRouteCount()) return;
  // Before bDelete, because the index lookup reads the route and bDelete frees it.
  vIndexRemove(pRoute);
  Routes->bDelete(u32Position);
}

// A missing end reads as "", so an empty ID matches routes that lack a port.
TVexonRouteObject* TVexonRouteObjectList::pFindRouteOfPort(const String& strPortId) const {
  return Routes->pFindItem([&strPortId](const TVexonRouteObject& route) {
    return route.strGetSourcePortId() == strPortId || route.strGetTargetPortId() == strPortId;
  });
}

void TVexonRouteObjectList::vIndexRemove(TVexonRouteObject* pRoute) {
  // Filed under its source ID at the time it was indexed; should that port's
  // ID have changed since, the route is found by a walk of all entries.
  auto found = m_RoutesBySource.find(pRoute->strGetSourcePortId());
  // Finding an entry is not enough: if a port went from "A" to "B", an entry "B" may exist for
  // other routes while this one is still filed under "A".
  if (found == m_RoutesBySource.end() || std::find(found->second.begin(), found->second.end(), pRoute) == found->second.end()) {
    found = std::find_if(m_RoutesBySource.begin(), m_RoutesBySource.end(), [pRoute](const auto& entry) {
      return std::find(entry.second.begin(), entry.second.end(), pRoute) != entry.second.end();
    });
    if (found == m_RoutesBySource.end()) return;
  }
  std::erase(found->second, pRoute);
  // Emptied entries are dropped, so the index does not grow with the IDs of sources that no longer
  // have routes.
  if (found->second.empty()) m_RoutesBySource.erase(found);
}

void TVexonRouteObjectList::vIndexRebuild(const String& strSourceId) {
  std::vector<TVexonRouteObject*> routes;
  for (std::uint32_t i = 0; i < u32GetRouteCount(); ++i) {
    TVexonRouteObject* pRoute = pGetRoute(i);
    if (pRoute->strGetSourcePortId() == strSourceId) routes.push_back(pRoute);
  }
  // Replaces the whole entry, so routes already listed under this ID do not appear twice.
  m_RoutesBySource[strSourceId] = std::move(routes);
}
