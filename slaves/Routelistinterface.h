// What a slave window needs of the route list. The slave windows may not see
// automation/, where the route list lives; the route list implements this.
#pragma once

class TStrings;
class TVexonPortList;

class TRouteListInterface {
 public:
  virtual ~TRouteListInterface() = default;

  // Removes every route that has one of the port IDs at either end, notifying.
  virtual void vRemoveRoutesOfPorts(TStrings* portIds) = 0;
  // 1 when every routed input is handed over after each answer, changed or not.
  virtual bool bGetForceSendRouteData() const = 0;
  // Hands the ports of an answer to the route list's forwarding callback
  // (skipped while none is assigned).
  virtual void vForwardPorts(TVexonPortList* ports) = 0;
};
