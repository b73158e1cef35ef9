// The route list: every route of the running program, each joining a source
// port to a target port. The list only holds routes and announces each change
// through its callbacks; marking ports, copying values and sending happen in
// the callbacks (the route list editor supplies them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/DynamicList.h"
#include "platform/SysUtils.h"
#include "slaves/Routelistinterface.h"

class TStrings;
class TVexonPort;
class TVexonPortList;
class TXMLFile;

// One route: a source port feeding a target port. Neither port is owned; the
// route only points at them, and the ports' owners remove the route before
// they free a port.
class TVexonRouteObject {
 public:
  TVexonRouteObject(TVexonPort* pSourcePort, TVexonPort* pTargetPort);
  // Clears the links; the ports stay untouched.
  ~TVexonRouteObject();
  TVexonRouteObject(const TVexonRouteObject&) = delete;
  TVexonRouteObject& operator=(const TVexonRouteObject&) = delete;

  TVexonPort* pGetSourcePort() const { return m_pSourcePort; }
  TVexonPort* pGetTargetPort() const { return m_pTargetPort; }
  void vSetPorts(TVexonPort* pSourcePort, TVexonPort* pTargetPort);

  // The port IDs of the two ends; "" for a missing port.
  String strGetSourcePortId() const;
  String strGetTargetPortId() const;
  // Source ID, "::", target ID: the key the route is filed under.
  String strGetKey() const;

 private:
  TVexonPort* m_pSourcePort;
  TVexonPort* m_pTargetPort;
};

using TDynamicRouteList = TDynamicList<TVexonRouteObject>;

using TRouteEvent = std::function<void(TVexonRouteObject* pRoute)>;
// The old route and a temporary one holding the new ends; the temporary
// route lives only for the duration of the call.
using TRouteReplacedEvent = std::function<void(TVexonRouteObject* pOldRoute, TVexonRouteObject* pNewRoute)>;
using TForwardPortsEvent = std::function<void(TVexonPortList* pPorts)>;

// Ownership: owns Routes and, through it, every route; change Routes only
// through the operations below, which keep the per-source index in step; a route pointer handed
// to a callback or returned by pGetRoute is valid until that route is removed.
// The settings tree is not owned.
// Callbacks: each is skipped while unassigned. A callback may change the list
// (remove or replace routes): each operation finds its route again after the
// callback and leaves alone a route that is already gone.
// Threads: GUI thread only; nothing is locked.
// Bad input: indexes at or past the count do nothing (pGetRoute gives null);
// an ID no route has does nothing; a settings value that is no integer reads
// as 0.
class TVexonRouteObjectList : public TRouteListInterface {
 public:
  TVexonRouteObjectList();
  // Frees every route without any callback.
  ~TVexonRouteObjectList() override;
  TVexonRouteObjectList(const TVexonRouteObjectList&) = delete;
  TVexonRouteObjectList& operator=(const TVexonRouteObjectList&) = delete;

  // Items keyed by the route's key as it was stored (re-keyed on replace);
  // keys may repeat.
  const std::unique_ptr<TDynamicRouteList> Routes;
  TXMLFile* SettingsTree = nullptr;
  // Before the route leaves the list.
  TRouteEvent OnRouteRemoved;
  // After the route joined the list.
  TRouteEvent OnRouteAdded;
  // Before the route at an index gets new ends.
  TRouteReplacedEvent OnRouteReplaced;
  // Called by the slave windows after an answer, through vForwardPorts.
  TForwardPortsEvent OnForwardPorts;
  // 1 until shut-down starts; vClearRoutes notifies only while it is 1.
  std::uint8_t NotifyOnClear = 1;
  // ROUTE/FORCE_SEND_ROUTE_DATA of the settings: 1 when not 0.
  std::uint8_t ForceSendRouteData = 0;

  void vSetSettingsTree(TXMLFile* pSettingsTree);
  void vReadSettings();

  void vAddRoute(TVexonPort* pSourcePort, TVexonPort* pTargetPort);
  // Removes the first route with the ID at either end (exact comparison),
  // calling OnRouteRemoved first when u8Notify is 1.
  void vRemoveRouteOfPort(const String& strPortId, std::uint8_t u8Notify);
  // Removes every route with one of the IDs at either end, notifying.
  void vRemoveRoutesOfPorts(TStrings* pPortIds) override;
  // Removes the route at the index, notifying.
  void vRemoveRouteAt(std::uint32_t u32Index);
  // Removes every route, notifying only while NotifyOnClear is 1.
  void vClearRoutes();
  // The route at the index keeps its place and gets the new ends and key.
  void vReplaceRoute(std::uint32_t u32Index, TVexonPort* pSourcePort, TVexonPort* pTargetPort);

  std::uint32_t u32GetRouteCount() const;
  TVexonRouteObject* pGetRoute(std::uint32_t u32Index) const;
  // The routes whose source ID equals the text, in list order; empty when
  // none. Kept by every operation, so forwarding an answer costs the routes
  // of its ports, not a walk of all routes per port.
  const std::vector<TVexonRouteObject*>& GetRoutesOfSource(const String& strSourceId) const;

  bool bGetForceSendRouteData() const override { return ForceSendRouteData == 1; }
  void vForwardPorts(TVexonPortList* pPorts) override;

 private:
  // The index of the route object in Routes, or the count when it is gone.
  std::uint32_t u32FindRoute(const TVexonRouteObject* pRoute) const;
  // Calls OnRouteRemoved when bNotify, then deletes the route if it is
  // still in the list.
  void vRemoveRoute(TVexonRouteObject* pRoute, bool bNotify);
  // The first route with the ID at either end, or null.
  TVexonRouteObject* pFindRouteOfPort(const String& strPortId) const;
  void vIndexRemove(TVexonRouteObject* pRoute);
  // Rebuilds one source's entry from the list, in list order.
  void vIndexRebuild(const String& strSourceId);

  std::unordered_map<String, std::vector<TVexonRouteObject*>> m_RoutesBySource;
};
