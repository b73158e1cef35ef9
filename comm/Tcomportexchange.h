// TComPortExchange: a window's own exchange with a slave over a COM slot's
// serial port, bypassing the comm stack (the safe-mode settings, direct
// commands). The slot's connection thread also takes and clears received
// packets, so while the exchange lives the slot is paused: the thread ends
// the packet in flight, then takes nothing from its queue (queued packets
// wait and go afterwards).
#pragma once

class TCommPort;
class TComPortConnection;

// Lifetime: one exchange. The constructor holds the slot and waits until
// its packet in flight is done, serving the GUI thread's hand-overs
// meanwhile (that packet's callbacks run there); then it turns the port's
// events off, so the replies stay in its received-packet list for the
// caller, and empties that list, so no earlier reply counts as this
// exchange's. The destructor turns the events back on and releases the
// slot, on every path out of the caller.
// The connection is lent and must outlive the exchange; GUI thread only.
class TComPortExchange {
 public:
  explicit TComPortExchange(TComPortConnection* pConnection);
  ~TComPortExchange();
  TComPortExchange(const TComPortExchange&) = delete;
  TComPortExchange& operator=(const TComPortExchange&) = delete;

  // The slot's port: write the request and take the replies through it.
  TCommPort* pGetCommPort() const;

 private:
  TComPortConnection* m_pConnection;
};
