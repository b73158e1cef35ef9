// The local end of the Vod Odavovi: the listening socket, the list of all
// connections (accepted and outgoing), the NETWORK_PORT setting and the
// events through which the comm stack and the windows follow them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "comm/Tnetportconnection.h"
#include "foundation/DynamicList.h"
#include "platform/ScktComp.h"
#include "platform/SysUtils.h"

class TTimer;
class TXMLFile;
class TXMLNode;

using TNetPortConnectionList = TDynamicList<TNetPortConnection>;

// Ownership: the list refers to the connections; the port holds each one
// (shared) until it has left the list and its thread has ended, and frees
// the rest when it goes. The settings tree is the caller's.
// Strangers: an accepted connection is a stranger until its peer has
// authenticated, from whatever address it comes. Strangers are closed when
// the handshake takes longer than u32HandshakeSeconds, and share
// u32MaxStrangers places. With all taken, a newcomer takes the place of the
// stranger from the address that has come most often lately (each address's
// connections counted, the count halved every ARRIVALS_HALVED_EVERY; ties:
// the one waiting longest), unless its own address came before and as
// often: then it gets none, refused as it comes. One whose password has
// been heard and waits to be judged keeps its place, and a known address's
// newcomer always gets in, as the known peer there must. So idle or
// flooding peers can neither exhaust the program nor keep a real peer out,
// however many their addresses: a crowd makes room only from itself, and a
// peer that comes once keeps its place through a storm of peers that come
// again and again.
// Password guessing: after a wrong password, a stranger's frame longer than
// any handshake needs, or a stranger that keeps sending frames outside the
// handshake, an address is refused (its connections closed as they come,
// its passwords denied unheard) for a time that doubles with each further
// one, from u32RefusalBaseMs up to u32RefusalMaxSeconds; a grant to the
// address, or an hour without another, forgives it. Other addresses are
// never slowed. Known addresses (those that authenticated since the program
// started, and those the operator connected to) are never refused: a known
// peer may share its address (a NAT, its own stale sockets), and its right
// password must get it in whatever the others there do. Deadlines and
// refusals go by MonotonicNow(), never the wall clock.
// Passwords are compared in constant time.
// Threads: GUI thread only; the connections hand everything over to it.
// Identity: connections are keyed by name (LOCAL_ID + REMOTE_ID), which two
// connections may share; whatever must reach one particular connection (a
// close, a removal, a reply) goes by the connection object or its id.
class TNetPort {
 public:
  TNetPort();
  ~TNetPort();
  TNetPort(const TNetPort&) = delete;
  TNetPort& operator=(const TNetPort&) = delete;

  void vSetSettingsTree(TXMLFile* pTree) { m_pSettingsTree = pTree; }
  // PRO_NETWORK/NETWORK_PORT, default "0"; the listener is not reopened.
  void vLoadSettings();
  void vLoadConnections(TXMLNode*) {}

  // Listens on the port text as a number, or on the port number when the
  // text is empty; a server that listens already is restarted on that port
  // (its connections stay). Throws Exception when the port cannot be
  // listened on, or EConvertError for a port text that is no number.
  void vOpen(const String& strPort = String());
  // Closes every connection, stops listening, fires listener closed.
  void vClose();
  void vCloseAllConnections();
  // Connects, on the program's own account, to the address on the port
  // number: an existing connection to that address that is not connected
  // connects again, else a new one. Its failures go to the log.
  void vConnectTo(const String& strAddress);
  // What came of an entry of a peer's server list.
  enum class TListDial { Dialled, Listed, Own, Loopback, Full, Paced };
  // Dials the address for the server list of the peer at strPeer, unless
  // (in this order): a connection to it is listed already; it is this
  // program's own listening address on the port dialled; it is a loopback
  // address (the peer's host, not this one) that the operator never dialled,
  // while the program is not on loopback itself; u32MaxConnectionsFromLists
  // connections opened from lists are listed; the pace of dials for the
  // peer's lists, or for all lists together, is spent. Every dial counts
  // against the pace, one that fails at once too: a list of dead addresses
  // must not turn into a connect storm.
  TListDial eDialFromList(const String& strAddress, const String& strPeer);
  // A new outgoing connection (type 2) that the operator asked for, listed
  // at once, that starts connecting to the address and port text; a failed
  // connect is shown in a box like any of its socket errors and drops the
  // connection.
  void vOpenNewConnection(const String& strAddress, const String& strPort);

  // Clears the packet's remote flag and queues it on every connection whose
  // remote address equals the packet's address.
  void vQueuePacket(const TCommStackPacketRef& pPacket);
  // Queues the packet on the one connection with that id; false when it is gone.
  bool bQueuePacketOn(std::uint32_t u32ConnectionId, const TCommStackPacketRef& pPacket);
  // Takes the packets out of the queue of the connection with that id.
  void vRemovePackets(std::uint32_t u32ConnectionId, const std::vector<const TCommStackPacket*>& packets);
  // Closes each connection whose peer has taken none of the bytes waiting
  // for it for u32StallSeconds, by the port's clock, with one line to the
  // log: it reads nothing, and holds its connection's replies (past their
  // budget, the connection reads nothing either). Called once a second.
  void vCloseStalledConnections();

  // Closes the connection (the first to that address) and takes it out of
  // the list.
  void vCloseConnection(const String& strAddress);
  void vCloseConnection(TNetPortConnection* pConnection);
  bool bIsConnectedTo(const String& strAddress) const;
  TNetPortConnection* pFindConnection(const String& strAddress) const;
  TNetPortConnection* pFindConnectionByName(const String& strName) const;
  TNetPortConnection* pFindConnectionById(std::uint32_t u32Id) const;
  bool bHasConnection(const String& strName) const;
  // Takes the connection out of the list with its events unbound
  // (TNetPortConnection::vUnbindEvents), and ends it.
  void vDeleteConnection(const String& strName);
  void vDeleteConnection(TNetPortConnection* pConnection);
  void vRemoveClosedConnections();

  void vSetProgramId(const String& strId);
  String strGetProgramId() const { return m_strProgramId; }
  void vSetConnectionRemoteId(const String& strName, const String& strRemoteId);
  void vSetConnectionRemoteId(TNetPortConnection* pConnection, const String& strRemoteId);
  String strRenameConnection(const String& strOldName, const String& strNewName);

  // CONNECTION_LIST with one NET_PORT_CONNECTION per connection (server info).
  void vSaveConnections(TXMLNode* pNode) const;
  // One CONNECTION child per connection with its full data.
  void vWriteConnections(TXMLNode* pNode) const;

  std::uint32_t u32GetConnectionCount() const { return m_Connections.u32GetCount(); }
  TNetPortConnection* pGetConnection(std::uint32_t u32Index) const {
    return m_Connections.pGetItem(u32Index);
  }
  TNetPortConnectionList* pGetConnectionList() { return &m_Connections; }
  // 1 while the server listens: its listening socket counts as connected
  // exactly then.
  std::uint8_t u8GetListenerFlag() const { return m_Listener.Active() ? 1 : 0; }
  std::uint32_t u32GetPortNumber() const { return m_u32PortNumber; }
  void vSetPortNumber(std::uint32_t u32Port) { m_u32PortNumber = u32Port; }
  // The port really listened on (a port number of 0 lets the system choose).
  int iGetListenerPort() const { return m_Listener.LocalPort(); }
  // The local address to listen on and to connect from; empty: any. Lets
  // several PCs share one machine on different loopback addresses.
  void vSetBindAddress(const String& strAddress) { m_strBindAddress = strAddress; }

  // Fire while bound and u8EventsEnabled is 1.
  TNetConnectionEvent OnConnectionOpened;
  TNetConnectionEvent OnConnectionClosed;
  TNetConnectionEvent OnSocketError;
  // The port's change event: the one change a connection reports is its
  // peer's server information (TNetPortConnection::vLoadServerInfo).
  TNetConnectionEvent OnServerInfoLoaded;
  TNetPacketEvent OnPacketReceived;
  TNetPacketEvent OnPacketWritten;  // TNetPortConnection::OnPacketWritten
  std::function<void()> OnConnectionListChanged;
  std::function<void()> OnListenerClosed;
  std::uint8_t u8EventsEnabled = 1;

  // Whether the password a peer sent on the connection is the expected one;
  // notes a denial or a grant for the peer's address. A denial refuses the
  // address and closes its other strangers, which came before the refusal. A
  // connection from an address that is refused meanwhile is denied without
  // a comparison, which tells its peer nothing and costs the address no
  // further doubling.
  bool bAdmitPassword(const TNetPortConnection& connection, const String& strGiven, const String& strExpected);
  // Whether connections from the address are refused now.
  bool bRefuses(const String& strAddress) const;

  std::uint32_t u32HandshakeSeconds = 5;
  std::uint32_t u32MaxStrangers = 128;
  // Peers' server lists may have the program dial any address; this many
  // connections it opened on its own are listed at most.
  std::uint32_t u32MaxConnectionsFromLists = 128;
  // The pace of those dials: each peer's lists may start a burst of
  // u32ListDialBurstPerPeer dials, then u32ListDialsPerSecondPerPeer; all
  // lists together twice as many (so a mesh that several peers list forms
  // at once, and no crowd of peers outpaces it).
  std::uint32_t u32ListDialBurstPerPeer = 16;
  std::uint32_t u32ListDialsPerSecondPerPeer = 4;
  std::uint32_t u32RefusalBaseMs = 1000;
  std::uint32_t u32RefusalMaxSeconds = 256;
  // The addresses whose refusals, and whose comings, are remembered at
  // most, so that many addresses cannot grow the tables.
  std::uint32_t u32MaxDenialRecords = 4096;
  std::uint32_t u32MaxArrivalRecords = 4096;
  std::uint32_t u32StallSeconds = 30;
  // What the connections hold for their peers, all together, and its bounds.
  TPeersBudget& AllPeersBudget() { return *m_pAllPeers; }
  static constexpr std::chrono::hours FORGIVEN_AFTER{1};
  static constexpr std::chrono::seconds ARRIVALS_HALVED_EVERY{10};
  // A line for the comm stack's log.
  std::function<void(const String&)> OnLog;

 private:
  std::shared_ptr<TNetPortConnection> pCreateConnection(
      const std::shared_ptr<TCustomWinSocket>& pSocket);
  void vOnClientConnect(const std::shared_ptr<TCustomWinSocket>& pSocket);
  // A new outgoing connection (type 2), listed, connecting.
  void vDial(const String& strAddress, const String& strPort, bool bAskedByOperator);
  // Shows a failure of a connection the operator asked for in a box, logs
  // any other's (one box per address of a peer's list would hold the desk),
  // and drops the connection.
  void vOnConnectionError(TNetPortConnection* pConnection);
  // Index of the connection object in the list; the count when not listed.
  std::uint32_t u32IndexOf(const TNetPortConnection* pConnection) const;
  void vRekey(std::uint32_t u32Index, const String& strNewName);
  // Counts the newcomer's coming, and whether it may come in: with every
  // place taken, the stranger from the address that has come most often
  // lately is closed to make room (one whose password waits to be judged
  // keeps its place), unless the newcomer's address came before, as often,
  // and is not known.
  bool bMakeRoomForStrangerFrom(const String& strAddress);
  // The comings of each address: counted in periods of ARRIVALS_HALVED_EVERY
  // by MonotonicNow(), the count halved for each period passed.
  struct TArrivals {
    std::uint32_t u32Count = 0;
    std::int64_t i64Period = 0;
  };
  static std::int64_t i64ArrivalPeriod();
  std::uint32_t u32ArrivalsOf(const String& strAddress, std::int64_t i64Period) const;
  // Counts one more coming from the address, and gives its count. A new
  // address past u32MaxArrivalRecords pushes out those counted down to
  // nothing, or else the one that came least.
  std::uint32_t u32CountArrival(const String& strAddress, std::int64_t i64Period);
  // Closes the strangers whose handshake is overdue; the timer runs while
  // there are strangers.
  void vCloseOverdueStrangers();
  // Frees the connections that have left the list and whose thread ended.
  void vReapConnections();
  void vFire(const TNetConnectionEvent& event, TNetPortConnection* pConnection) const;

  // Dials from lists so far: up to a burst at once, refilled at a rate.
  struct TDialPace {
    double dDials = 0;
    std::chrono::steady_clock::time_point refilled;
  };
  // Takes one dial from the peer's pace and from that of all lists, when
  // both have one left.
  bool bTakeListDial(const String& strPeer);
  // Whether the address, dialled on the port number, reaches this program's
  // own listener.
  bool bIsOwnAddress(const String& strAddress) const;

  // The wrong passwords of one address.
  struct TDenials {
    std::uint32_t u32Count = 0;
    std::chrono::steady_clock::time_point lastDenial;
    std::chrono::steady_clock::time_point refusedUntil;
  };
  // Refuses the connection's address for its next doubled time, logs how
  // long and after what, and closes the address's other strangers. A
  // connection this program dialled is no stranger: its peer's address is
  // never refused for it (it has not come in), the log tells why it closed.
  // A known address is never refused; the log says so.
  void vRefuse(const TNetPortConnection& connection, const String& strWhat);
  // The address authenticated, or the operator connected to it: its old
  // refusals are forgotten.
  void vKnowAddress(const String& strAddress);
  // Forgets what an hour has passed over and, when a record for the address
  // about to be counted would pass u32MaxDenialRecords, the oldest of the
  // others: the address being counted keeps its doubling.
  void vPruneDenials(std::chrono::steady_clock::time_point now, const String& strCounted);

  TXMLFile* m_pSettingsTree = nullptr;
  std::unordered_map<String, TDenials> m_Denials;
  std::unordered_map<String, TArrivals> m_Arrivals;
  // Grown only by a right password and by the operator's connections.
  std::unordered_set<String> m_KnownAddresses;
  // The addresses the operator asked to connect to.
  std::unordered_set<String> m_OperatorDialled;
  // The paces of the peers whose lists dialled lately (a full one is
  // forgotten: it is as good as new), and that of all lists together.
  std::unordered_map<String, TDialPace> m_PeerListDials;
  std::optional<TDialPace> m_AllListDials;
  TNetPortConnectionList m_Connections{"TNetPort::Connections"};
  // The listed connections, and those that have left the list until their
  // thread has ended.
  std::vector<std::shared_ptr<TNetPortConnection>> m_Held;
  std::vector<std::shared_ptr<TNetPortConnection>> m_Leaving;
  // Shared with each connection, which may outlive the port a little.
  const std::shared_ptr<TPeersBudget> m_pAllPeers = std::make_shared<TPeersBudget>();
  std::unique_ptr<TTimer> m_pStrangerTimer;
  TServerSocket m_Listener;
  String m_strProgramId;
  String m_strBindAddress;
  std::uint32_t m_u32PortNumber = 0;
};
