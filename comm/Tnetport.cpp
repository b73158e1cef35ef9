/*
 * Keeps the list of network connections, dialled and accepted, and decides who may join it. A
 * newcomer passes the refusal and room checks before it has a socket here, then gets a handshake
 * deadline that a one-second timer enforces. m_Connections lists plain pointers, m_Held owns what
 * is listed, and m_Leaving owns delisted connections until their threads have finished. Except in
 * the destructor, a connection leaves through vDeleteConnection, which moves it from one owner to
 * the other. Wrong passwords and handshake breaches make an accepted address refused for a time
 * that doubles, unless it is known.
 */
#include "comm/Tnetport.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <tuple>
#include <vector>

#include "comm/Tcommstackpacket.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/ExtCtrls.h"

namespace {

// Equal texts, in a time that depends on the length of the given text only,
// so that the time of an answer tells nothing of the expected one.
bool bEqualInConstantTime(const String& strGiven, const String& strExpected) {
  // A length mismatch is recorded here rather than returned at once, so the loop still runs over
  // the whole given text. The result needs it too: "abab" against "ab" matches at every character
  // through the modulo below, and only this 1 makes the two unequal.
  unsigned uDifference = strGiven.size() == strExpected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < strGiven.size(); ++i) {
    // An empty expected text is handled apart, as the modulo would otherwise divide by zero.
    const char cExpected = strExpected.empty() ? '\0' : strExpected[i % strExpected.size()];
    uDifference |= static_cast<unsigned char>(strGiven[i] ^ cExpected);
  }
  return uDifference == 0;
}

// "4 s", or "250 ms" for what is no whole number of seconds.
String strDurationText(std::chrono::milliseconds duration) {
  const auto i64Ms = static_cast<std::int64_t>(duration.count());
  return i64Ms % 1000 == 0 ? std::to_string(i64Ms / 1000) + " s" : std::to_string(i64Ms) + " ms";
}

String strSocketErrorText(std::uint8_t u8ErrorKind) {
  switch (u8ErrorKind) {
    case eeSend: return "Socket Error: 'Cannot write to socket connection'!";
    case eeReceive: return "Socket Error: 'Cannot read from socket connection'!";
    case eeConnect: return "Socket Error: 'Cannot open socket connection'!";
    case eeDisconnect: return "Socket Error: 'Cannot disconnect socket connection'!";
    case eeAccept: return "Socket Error: 'Cannot accept socket connection request'!";
    default: return "Socket Error: 'General error'!";
  }
}

}  // namespace

TNetPort::TNetPort() {
  // m_Held owns the connections through shared pointers; if the list freed its items as well, each
  // would be freed twice.
  m_Connections.u8OwnsObjects = 0;
  m_Connections.OnChange = [this] {
    if (u8EventsEnabled == 1 && OnConnectionListChanged) OnConnectionListChanged();
  };
  // Refused as it comes, before it is a socket.
  m_Listener.OnAccepting = [this](const String& strAddress) {
    // The order matters: bMakeRoomForStrangerFrom counts the arrival and may close another
    // connection. A refused address stops at the first test, so it neither raises its tally nor
    // costs a waiting stranger its place.
    return !bRefuses(strAddress) && bMakeRoomForStrangerFrom(strAddress);
  };
  m_Listener.OnClientConnect = [this](std::shared_ptr<TCustomWinSocket> pSocket) {
    vOnClientConnect(pSocket);
  };
  m_pStrangerTimer = std::make_unique<TTimer>(nullptr);
  // Idle until a stranger is accepted: vOnClientConnect turns it on, and vCloseOverdueStrangers
  // turns it off once no handshake is pending.
  m_pStrangerTimer->SetEnabled(false);
  m_pStrangerTimer->SetInterval(1000);
  m_pStrangerTimer->OnTimer = [this](TObject*) { vCloseOverdueStrangers(); };
}

TNetPort::~TNetPort() {
  // The timer and both event flags go off before anything closes, so no handler of the owner is
  // called on a port that is being torn down. The list is emptied while its connections still
  // exist; a late close report then finds its connection unlisted, and vDeleteConnection returns
  // at once.
  m_pStrangerTimer->SetEnabled(false);
  u8EventsEnabled = 0;
  m_Connections.u8EventsEnabled = 0;
  m_Connections.vClear();
  m_Listener.Close();
  // Each connection closes its socket silently and ends its thread, serving
  // hand-overs meanwhile: taken out first, so none of them finds the
  // vectors half freed.
  auto held = std::move(m_Held);
  auto leaving = std::move(m_Leaving);
  held.clear();
  leaving.clear();
}

void TNetPort::vFire(const TNetConnectionEvent& event, TNetPortConnection* pConnection) const {
  if (u8EventsEnabled == 1 && event) event(pConnection);
}

void TNetPort::vLoadSettings() {
  if (m_pSettingsTree == nullptr) return;
  TXMLNode* pNode = m_pSettingsTree->GetNode("PRO_NETWORK");
  // This number is both the default port of the listener and the port that vConnectTo and
  // eDialFromList dial. A missing node, a missing attribute or text that is no number gives 0;
  // without a settings tree the former number stays.
  const String strPort = pNode != nullptr ? pNode->strGetAttributeValue("NETWORK_PORT", "0") : "0";
  m_u32PortNumber = static_cast<std::uint32_t>(StrToIntDef(strPort, 0));
}

void TNetPort::vOpen(const String& strPort) {
  const int iPort = strPort.empty() ? static_cast<int>(m_u32PortNumber) : StrToInt(strPort);
  // The listener keeps its port while it runs: a changed port number takes
  // effect only through a fresh start.
  m_Listener.Close();
  m_Listener.Port = iPort;
  m_Listener.BindAddress = m_strBindAddress;
  m_Listener.Open();
}

void TNetPort::vClose() {
  vCloseAllConnections();
  m_Listener.Close();
  if (u8EventsEnabled == 1 && OnListenerClosed) OnListenerClosed();
}

void TNetPort::vCloseAllConnections() {
  // The first item is taken each round because closing shrinks the list. The shared pointer keeps
  // the connection alive across vClose, whose disconnect may already delist it and let
  // vReapConnections drop the last other reference. The deletion that follows makes sure that each
  // round removes an item, so the loop ends.
  while (m_Connections.u32GetCount() > 0) {
    const auto pConnection = m_Connections.pGetItem(0)->weak_from_this().lock();
    if (pConnection->bGetConnected()) pConnection->vClose();  // its disconnect delists it
    vDeleteConnection(pConnection.get());  // unless its events were off
  }
}

void TNetPort::vConnectTo(const String& strAddress) {
  const String strPort = IntToStr(m_u32PortNumber);
  // A listed connection to the address is reopened instead of adding a second one. A new one is
  // dialled as not asked by the operator, so its errors go to the log and not to a message box.
  if (TNetPortConnection* pConnection = pFindConnection(strAddress)) {
    pConnection->vOpen(strAddress, strPort);
  } else {
    vDial(strAddress, strPort, false);
  }
}

// Decides whether an address taken from a peer's list is dialled, and tells the caller why not.
// The tests without side effects come first and bTakeListDial last, because it spends an
// allowance: an address that is listed, own, loopback or over the limit costs the peer nothing.
TNetPort::TListDial TNetPort::eDialFromList(const String& strAddress, const String& strPeer) {
  // One still connecting counts too: dialled again, it would only start over.
  if (pFindConnection(strAddress) != nullptr) return TListDial::Listed;
  if (bIsOwnAddress(strAddress)) return TListDial::Own;
  // A loopback address means the machine that uses it, so one named in a peer's list would lead
  // back to this host. It is dialled only when this port is itself bound to loopback or the
  // operator has dialled that address before.
  if (bIsLoopbackAddress(strAddress) && !bIsLoopbackAddress(m_strBindAddress) &&
      !m_OperatorDialled.contains(strAddress)) {
    return TListDial::Loopback;
  }
  std::uint32_t u32FromLists = 0;
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    const TNetPortConnection* pConnection = m_Connections.pGetItem(i);
    // Whatever vDial opened without the operator's request counts here, including the connections
    // made by vConnectTo; accepted ones do not.
    if (pConnection->u8GetType() == TNetPortConnection::TYPE_OPENED && !pConnection->bAskedByOperator) ++u32FromLists;
  }
  if (u32FromLists >= u32MaxConnectionsFromLists) return TListDial::Full;
  if (!bTakeListDial(strPeer)) return TListDial::Paced;
  vDial(strAddress, IntToStr(m_u32PortNumber), false);
  return TListDial::Dialled;
}

// Limits dials by two allowances that refill with time, one for each peer and one for all peers
// together. A dial costs 1 from both. With a burst of 10 and a rate of 2 per second, say, a peer
// that has used up everything may dial once after half a second and has its full 10 again after
// five.
bool TNetPort::bTakeListDial(const String& strPeer) {
  const auto now = MonotonicNow();
  const auto refill = [now](TDialPace& pace, double dBurst, double dPerSecond) {
    const double dSeconds = std::chrono::duration<double>(now - pace.refilled).count();
    pace.dDials = std::min(dBurst, pace.dDials + std::max(dSeconds, 0.0) * dPerSecond);
    pace.refilled = now;
  };
  const double dBurst = u32ListDialBurstPerPeer;
  const double dPerSecond = u32ListDialsPerSecondPerPeer;
  for (auto at = m_PeerListDials.begin(); at != m_PeerListDials.end();) {
    refill(at->second, dBurst, dPerSecond);
    // A full allowance equals no record, since a new record starts full. Erasing it loses nothing
    // and keeps the map down to the peers that dialled lately.
    at = at->second.dDials >= dBurst ? m_PeerListDials.erase(at) : std::next(at);
  }
  // The common allowance has twice the size and rate of a single peer's, so one peer alone cannot
  // use it up in a burst, while many peers together stay within that double.
  if (!m_AllListDials) m_AllListDials = TDialPace{2 * dBurst, now};
  refill(*m_AllListDials, 2 * dBurst, 2 * dPerSecond);
  TDialPace& peer = m_PeerListDials.try_emplace(strPeer, TDialPace{dBurst, now}).first->second;
  // Both are checked before either is spent, so a dial turned away by one allowance takes nothing
  // from the other.
  if (peer.dDials < 1 || m_AllListDials->dDials < 1) return false;
  peer.dDials -= 1;
  m_AllListDials->dDials -= 1;
  return true;
}

bool TNetPort::bIsOwnAddress(const String& strAddress) const {
  // List dials go to m_u32PortNumber. While the listener is off or runs on another port, such a
  // dial to this host would not reach this program, so the address does not count as its own.
  if (!m_Listener.Active() || m_Listener.LocalPort() != static_cast<int>(m_u32PortNumber)) return false;
  // Listening on every address, each of the host's own is this program.
  return m_strBindAddress.empty() ? bIsLocalAddress(strAddress) : strAddress == m_strBindAddress;
}

std::shared_ptr<TNetPortConnection> TNetPort::pCreateConnection(
    const std::shared_ptr<TCustomWinSocket>& pSocket) {
  // Finished connections are freed whenever a new one is made, so they do not pile up in m_Leaving
  // while nothing else is deleted.
  vReapConnections();
  auto pConnection = std::make_shared<TNetPortConnection>(m_pAllPeers);
  m_Held.push_back(pConnection);
  pConnection->strBindAddress = m_strBindAddress;
  if (pSocket) pConnection->vSetSocket(pSocket);
  pConnection->vSetLocalId(m_strProgramId);
  pConnection->OnOpened = [this](TNetPortConnection* pC) {
    // Connected, the address is the one the peer's connections come from.
    if (pC->bAskedByOperator) vKnowAddress(pC->strGetRemoteAddress());
    vFire(OnConnectionOpened, pC);
  };
  pConnection->OnClosed = [this](TNetPortConnection* pC) {
    // The owner's handler runs first, while the connection is still listed and can be found by
    // name or id; the deletion then unbinds its events and delists it.
    vFire(OnConnectionClosed, pC);
    vDeleteConnection(pC);
  };
  pConnection->OnSocketError = [this](TNetPortConnection* pC) { vOnConnectionError(pC); };
  pConnection->OnServerInfoLoaded = [this](TNetPortConnection* pC) {
    vFire(OnServerInfoLoaded, pC);
  };
  pConnection->OnHandshakeBreach = [this](TNetPortConnection* pC, const String& strWhat) { vRefuse(*pC, strWhat); };
  pConnection->OnPacketReceived = [this](const TCommStackPacketRef& pPacket,
                                         TNetPortConnection* pC) {
    if (u8EventsEnabled == 1 && OnPacketReceived) OnPacketReceived(pPacket, pC);
  };
  pConnection->OnPacketWritten = [this](const TCommStackPacketRef& pPacket, TNetPortConnection* pC) {
    if (u8EventsEnabled == 1 && OnPacketWritten) OnPacketWritten(pPacket, pC);
  };
  return pConnection;
}

void TNetPort::vOpenNewConnection(const String& strAddress, const String& strPort) {
  vDial(strAddress, strPort, true);
}

void TNetPort::vDial(const String& strAddress, const String& strPort, bool bAskedByOperator) {
  auto pConnection = pCreateConnection(nullptr);
  // Type, operator flag and list entry are all in place before vOpen, because the handlers rely on
  // them: vOnConnectionError chooses between message box and log by the flag, and
  // vDeleteConnection ignores a connection that is not listed.
  pConnection->vSetType(TNetPortConnection::TYPE_OPENED);
  pConnection->bAskedByOperator = bAskedByOperator;
  if (bAskedByOperator) m_OperatorDialled.insert(strAddress);
  m_Connections.strAddItem(pConnection.get(), pConnection->strGetName());
  pConnection->vOpen(strAddress, strPort);
}

void TNetPort::vOnClientConnect(const std::shared_ptr<TCustomWinSocket>& pSocket) {
  auto pConnection = pCreateConnection(pSocket);
  pConnection->vSetType(TNetPortConnection::TYPE_ACCEPTED);
  pConnection->vSetHandshakeDeadline(MonotonicNow() +
                                     std::chrono::seconds(u32HandshakeSeconds));
  // Listed before the event fires, so that the owner's handler already finds the connection
  // through this port.
  m_Connections.strAddItem(pConnection.get(), pConnection->strGetName());
  m_pStrangerTimer->SetEnabled(true);
  vFire(OnConnectionOpened, pConnection.get());
}

bool TNetPort::bMakeRoomForStrangerFrom(const String& strAddress) {
  const std::int64_t i64Period = i64ArrivalPeriod();
  // Counted before any other decision, so an arrival turned away below for want of room raises its
  // address's tally too.
  const std::uint32_t u32Comings = u32CountArrival(strAddress, i64Period);
  // The stranger that gives way, if one must: one from the address that
  // has come most often lately; of those, one that has said nothing before
  // one that has answered (a peer's password may wait behind its
  // acknowledge while the desk is busy); then the longest waiting. The
  // greater key gives way first.
  const auto givingKey = [&](const TNetPortConnection& connection) {
    // Tuples compare from left to right, so a later part matters only when the earlier ones are
    // equal. The deadline is negated to make the earliest one the greatest: of deadlines 100 and
    // 130, the keys are -100 and -130, and the stranger with 100, who has waited longer, gives
    // way.
    return std::tuple(u32ArrivalsOf(connection.strGetRemoteAddress(), i64Period),
                      connection.u32GetPacketsReceived() == 0,
                      -connection.HandshakeDeadline().time_since_epoch().count());
  };
  TNetPortConnection* pGiving = nullptr;
  std::tuple<std::uint32_t, bool, std::int64_t> givingKeyOfChosen;
  std::uint32_t u32Strangers = 0;
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    TNetPortConnection* pConnection = m_Connections.pGetItem(i);
    if (!pConnection->bAwaitingHandshake()) continue;
    // Counted before the exemption below: a stranger whose password is being judged still takes up
    // a place, though it cannot be chosen to give way.
    ++u32Strangers;
    // Its password is on its way to be judged: the handshake it began ends soon.
    if (pConnection->bGetPasswordHeard() && !pConnection->bGetDenied()) continue;
    const auto key = givingKey(*pConnection);
    if (pGiving == nullptr || key > givingKeyOfChosen) {
      pGiving = pConnection;
      givingKeyOfChosen = key;
    }
  }
  // Suppose this is 3 and all places are taken. An unknown newcomer on its first or second coming
  // gets the place, one on its third is turned away, and one from a known address gets in on any
  // coming. With nobody to give way it is 0, and both returns that follow come before its use.
  const std::uint32_t u32GivingComings = std::get<0>(givingKeyOfChosen);
  if (u32Strangers < u32MaxStrangers) return true;
  // All places are taken and each stranger has a password under judgement, so nobody can be sent
  // away for the newcomer.
  if (pGiving == nullptr) return false;
  // A newcomer from an address that came before, as often, gets none,
  // refused before it costs a thread: a crowd, however many its addresses,
  // makes room only from itself, while a peer that comes once takes a place
  // from it and keeps it. A known address's newcomer always gets in: the
  // known peer there must.
  if (u32Comings > 1 && u32Comings >= u32GivingComings && !m_KnownAddresses.contains(strAddress)) return false;
  vCloseConnection(pGiving);
  return true;
}

// Numbers the stretches of time after which tallies are halved. With a divisor of 60, second 125
// falls into period 2. The monotonic clock keeps the numbers from jumping when the system time is
// set.
std::int64_t TNetPort::i64ArrivalPeriod() {
  return std::chrono::duration_cast<std::chrono::seconds>(MonotonicNow().time_since_epoch()).count() /
         ARRIVALS_HALVED_EVERY.count();
}

// Halves the tally when it is read, so no timer has to age the records: a count of 5 stored in
// period 10 reads as 2 in period 11, as 1 in 12 and as 0 in 13. From 32 periods on it returns 0
// directly, because shifting a 32-bit value that far is undefined.
std::uint32_t TNetPort::u32ArrivalsOf(const String& strAddress, std::int64_t i64Period) const {
  const auto found = m_Arrivals.find(strAddress);
  if (found == m_Arrivals.end()) return 0;
  const std::int64_t i64Halvings = i64Period - found->second.i64Period;
  return i64Halvings >= 32 ? 0 : found->second.u32Count >> std::max<std::int64_t>(i64Halvings, 0);
}

std::uint32_t TNetPort::u32CountArrival(const String& strAddress, std::int64_t i64Period) {
  // Only an address without a record can make the map grow. When it is full, the records that have
  // faded to 0 go first; if none had, the one with the lowest present tally makes room.
  if (!m_Arrivals.contains(strAddress) && m_Arrivals.size() >= u32MaxArrivalRecords) {
    std::erase_if(m_Arrivals, [&](const auto& entry) { return u32ArrivalsOf(entry.first, i64Period) == 0; });
    if (m_Arrivals.size() >= u32MaxArrivalRecords) {
      m_Arrivals.erase(std::min_element(m_Arrivals.begin(), m_Arrivals.end(), [&](const auto& a, const auto& b) {
        return u32ArrivalsOf(a.first, i64Period) < u32ArrivalsOf(b.first, i64Period);
      }));
    }
  }
  // The halved tally plus one is stored with the present period, so past halvings are not applied
  // again: 5 from period 10 becomes 2 + 1 = 3 when the address comes in period 11.
  const std::uint32_t u32Count = u32ArrivalsOf(strAddress, i64Period) + 1;
  m_Arrivals[strAddress] = {u32Count, i64Period};
  return u32Count;
}

bool TNetPort::bAdmitPassword(const TNetPortConnection& connection, const String& strGiven,
                              const String& strExpected) {
  const String strAddress = connection.strGetRemoteAddress();
  // While an address is refused, even the right password is turned down, and the attempt does not
  // lengthen the refusal.
  if (bRefuses(strAddress)) return false;
  if (bEqualInConstantTime(strGiven, strExpected)) {
    // Success clears the address's denials and makes it known: later mistakes from there are only
    // logged, and its newcomers may take a stranger's place however often they come.
    vKnowAddress(strAddress);
    return true;
  }
  vRefuse(connection, "a wrong password");
  return false;
}

bool TNetPort::bRefuses(const String& strAddress) const {
  const auto found = m_Denials.find(strAddress);
  // A record outlives its refusal time. The address may connect again, but its count is kept, so
  // the next denial doubles the refusal unless vPruneDenials has dropped the record.
  return found != m_Denials.end() && MonotonicNow() < found->second.refusedUntil;
}

void TNetPort::vKnowAddress(const String& strAddress) {
  m_Denials.erase(strAddress);
  m_KnownAddresses.insert(strAddress);
}

// Handles both a wrong password and a handshake breach. Only an accepted connection from an
// unknown address leads to a refusal; for a dialled or known one the event is just logged. The
// connection passed in is not closed here, only the other strangers from its address.
void TNetPort::vRefuse(const TNetPortConnection& connection, const String& strWhat) {
  const String strAddress = connection.strGetRemoteAddress();
  if (connection.u8GetType() != TNetPortConnection::TYPE_ACCEPTED) {
    if (OnLog) OnLog("Closed the connection to " + strAddress + " after " + strWhat);
    return;
  }
  if (m_KnownAddresses.contains(strAddress)) {
    if (OnLog) OnLog("Not refusing " + strAddress + " after " + strWhat + ": a known peer connects from there");
    return;
  }
  const auto now = MonotonicNow();
  // Pruned before the record is looked up, so an address whose last denial is long enough ago
  // starts again at count 1, and a new record finds room.
  vPruneDenials(now, strAddress);
  TDenials& denials = m_Denials[strAddress];
  ++denials.u32Count;
  denials.lastDenial = now;
  // 1, 2, 4 ... times the base, up to the longest refusal.
  const std::uint32_t u32Doublings = std::min<std::uint32_t>(denials.u32Count - 1, 31);
  const auto longest = std::chrono::milliseconds(std::uint64_t{u32RefusalMaxSeconds} * 1000);
  const auto refusal = std::min<std::chrono::milliseconds>(
      std::chrono::milliseconds(std::uint64_t{u32RefusalBaseMs} << u32Doublings), longest);
  denials.refusedUntil = now + refusal;
  if (OnLog) {
    OnLog("Refusing connections from " + strAddress + " for " + strDurationText(refusal) + " after " + strWhat +
          " (refused " + IntToStr(static_cast<std::int32_t>(denials.u32Count)) +
          (denials.u32Count == 1 ? " time)" : " times)"));
  }
  // The address's other strangers would only go on: they go now, unheard.
  std::vector<std::uint32_t> others;
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    const TNetPortConnection* pOther = m_Connections.pGetItem(i);
    if (pOther != &connection && pOther->bAwaitingHandshake() && pOther->strGetRemoteAddress() == strAddress) {
      others.push_back(pOther->u32GetId());
    }
  }
  for (const std::uint32_t u32Id : others) {
    if (TNetPortConnection* pOther = pFindConnectionById(u32Id)) vCloseConnection(pOther);
  }
}

void TNetPort::vPruneDenials(std::chrono::steady_clock::time_point now, const String& strCounted) {
  std::erase_if(m_Denials, [&](const auto& entry) { return now - entry.second.lastDenial >= FORGIVEN_AFTER; });
  // An address that already has a record does not enlarge the map, so nothing is evicted for it,
  // and its own count cannot be lost here just before it is raised.
  if (m_Denials.contains(strCounted)) return;
  while (!m_Denials.empty() && m_Denials.size() >= u32MaxDenialRecords) {
    // The record with the oldest denial goes first; that address is no longer refused and would
    // begin again at the base time.
    const auto oldest = std::min_element(m_Denials.begin(), m_Denials.end(), [](const auto& a, const auto& b) {
      return a.second.lastDenial < b.second.lastDenial;
    });
    m_Denials.erase(oldest);
  }
}

void TNetPort::vCloseOverdueStrangers() {
  const auto now = MonotonicNow();
  // Taken first: each close changes the list.
  std::vector<std::uint32_t> overdue;
  bool bStrangersLeft = false;
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    const TNetPortConnection* pConnection = m_Connections.pGetItem(i);
    if (!pConnection->bAwaitingHandshake()) continue;
    if (now >= pConnection->HandshakeDeadline()) {
      overdue.push_back(pConnection->u32GetId());
    } else {
      bStrangersLeft = true;
    }
  }
  // Set before the closing starts: should a new stranger be accepted meanwhile, vOnClientConnect
  // turns the timer on, and a later assignment of this older result could turn it off again.
  m_pStrangerTimer->SetEnabled(bStrangersLeft);
  for (const std::uint32_t u32Id : overdue) {
    // Found again: closing one may have taken others with it.
    if (TNetPortConnection* pConnection = pFindConnectionById(u32Id)) vCloseConnection(pConnection);
  }
}

void TNetPort::vOnConnectionError(TNetPortConnection* pConnection) {
  vFire(OnSocketError, pConnection);
  const String strError = strSocketErrorText(pConnection->u8GetErrorKind());
  // Only a connection the operator asked for may interrupt with a message box; failures of
  // accepted and automatic ones go to the log.
  if (pConnection->bAskedByOperator) {
    NorvaBase::vShowErrorMessage(strError);
  } else if (OnLog) {
    const bool bAccepted = pConnection->u8GetType() == TNetPortConnection::TYPE_ACCEPTED;
    OnLog((bAccepted ? "Connection from " : "Connection to ") + pConnection->strGetRemoteAddress() + ": " + strError);
  }
  pConnection->vClose();
  // Does nothing when the close has already delisted the connection. It is needed for one that
  // never got connected and so reports no disconnect.
  vDeleteConnection(pConnection);
}

void TNetPort::vQueuePacket(const TCommStackPacketRef& pPacket) {
  if (!pPacket) return;
  pPacket->vSetRemote(false);
  // All connections with the packet's address get it, and they share the one packet object. When
  // none matches, the packet is dropped without notice; bQueuePacketOn picks a single connection
  // by id and reports whether it was there.
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    TNetPortConnection* pConnection = m_Connections.pGetItem(i);
    if (pConnection->strGetRemoteAddress() == pPacket->strAddress) pConnection->vQueuePacket(pPacket);
  }
}

bool TNetPort::bQueuePacketOn(std::uint32_t u32ConnectionId, const TCommStackPacketRef& pPacket) {
  TNetPortConnection* pConnection = pFindConnectionById(u32ConnectionId);
  if (pConnection == nullptr || !pPacket) return false;
  pPacket->vSetRemote(false);
  pConnection->vQueuePacket(pPacket);
  return true;
}

void TNetPort::vRemovePackets(std::uint32_t u32ConnectionId, const std::vector<const TCommStackPacket*>& packets) {
  if (TNetPortConnection* pConnection = pFindConnectionById(u32ConnectionId)) pConnection->vRemovePackets(packets);
}

void TNetPort::vCloseStalledConnections() {
  const auto now = MonotonicNow();
  std::vector<std::uint32_t> stalled;
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    TNetPortConnection* pConnection = m_Connections.pGetItem(i);
    if (pConnection->bStalledFor(now, std::chrono::seconds(u32StallSeconds))) stalled.push_back(pConnection->u32GetId());
  }
  for (const std::uint32_t u32Id : stalled) {
    TNetPortConnection* pConnection = pFindConnectionById(u32Id);
    if (pConnection == nullptr) continue;
    // Logged before the close, while the connection still exists and its queue can be counted.
    if (OnLog) {
      OnLog("Closing connection #" + pConnection->strGetName() + " to " + pConnection->strGetRemoteAddress() +
            ": its peer took none of " + IntToStr(pConnection->u32GetQueueCount()) + " waiting packets for " +
            IntToStr(u32StallSeconds) + " s");
    }
    vCloseConnection(pConnection);
  }
}

void TNetPort::vCloseConnection(const String& strAddress) {
  vCloseConnection(pFindConnection(strAddress));
}

void TNetPort::vCloseConnection(TNetPortConnection* pConnection) {
  // Null and connections that are no longer listed end here, so callers may pass a search result
  // unchecked.
  if (u32IndexOf(pConnection) >= m_Connections.u32GetCount()) return;
  pConnection->vClose();  // a connected one leaves the list through its disconnect
  // One still connecting reports no disconnect; listed, closed for good, it
  // would stand in the way of a new connection to its address.
  vDeleteConnection(pConnection);
}

bool TNetPort::bIsConnectedTo(const String& strAddress) const {
  // Both conditions are tested on the same item. An address can have one connection still
  // connecting and another connected; taking the first match by address and then asking its state
  // could miss the second.
  return m_Connections.pFindItem([&](const TNetPortConnection& connection) {
    return connection.strGetRemoteAddress() == strAddress && connection.bGetConnected();
  }) != nullptr;
}

TNetPortConnection* TNetPort::pFindConnection(const String& strAddress) const {
  return m_Connections.pFindItem(
      [&](const TNetPortConnection& connection) { return connection.strGetRemoteAddress() == strAddress; });
}

TNetPortConnection* TNetPort::pFindConnectionByName(const String& strName) const {
  return m_Connections.pGetItemByKey(strName);
}

TNetPortConnection* TNetPort::pFindConnectionById(std::uint32_t u32Id) const {
  return m_Connections.pFindItem(
      [&](const TNetPortConnection& connection) { return connection.u32GetId() == u32Id; });
}

bool TNetPort::bHasConnection(const String& strName) const {
  return m_Connections.bItemExists(strName);
}

// Compares pointers without following them, so null or a connection that is already gone is a
// valid argument. The result for "not found" is the count itself, which callers test with >=.
std::uint32_t TNetPort::u32IndexOf(const TNetPortConnection* pConnection) const {
  const std::uint32_t u32Count = m_Connections.u32GetCount();
  for (std::uint32_t i = 0; i < u32Count; ++i) {
    if (m_Connections.pGetItem(i) == pConnection) return i;
  }
  return u32Count;
}

void TNetPort::vDeleteConnection(const String& strName) {
  if (TNetPortConnection* pConnection = pFindConnectionByName(strName)) {
    vDeleteConnection(pConnection);
  }
}

void TNetPort::vDeleteConnection(TNetPortConnection* pConnection) {
  const std::uint32_t u32Index = u32IndexOf(pConnection);
  if (u32Index >= m_Connections.u32GetCount()) return;
  // Unbound first, so that the close further down cannot come back here through OnClosed.
  pConnection->vUnbindEvents();
  m_Connections.bDelete(u32Index);
  // The ownership moves to m_Leaving instead of ending here, because the connection's thread may
  // still be running; vReapConnections frees it once Finished() says so.
  const auto held = std::find_if(m_Held.begin(), m_Held.end(),
                                 [&](const auto& pHeld) { return pHeld.get() == pConnection; });
  if (held != m_Held.end()) {
    m_Leaving.push_back(std::move(*held));
    m_Held.erase(held);
  }
  // Nothing reaches a connection that has left the list: it ends now.
  pConnection->vClose();
  vReapConnections();
}

void TNetPort::vRemoveClosedConnections() {
  std::uint32_t i = 0;
  while (i < m_Connections.u32GetCount()) {
    TNetPortConnection* pConnection = m_Connections.pGetItem(i);
    if (pConnection->bGetConnected()) {
      ++i;
    } else {
      // The index stays, as the next item moves into the freed place. Connections still being
      // dialled are not connected yet and are removed as well.
      vDeleteConnection(pConnection);
    }
  }
}

void TNetPort::vReapConnections() {
  // Moved out while the list is walked and freed after it, so that nothing
  // a free does can change the list under the walk.
  std::vector<std::shared_ptr<TNetPortConnection>> ended, running;
  // The finished ones are freed when this function returns, after m_Leaving is whole again. The
  // others wait for a later call, which comes with the next connection made or deleted.
  for (auto& pConnection : m_Leaving) (pConnection->Finished() ? ended : running).push_back(std::move(pConnection));
  m_Leaving = std::move(running);
}

void TNetPort::vRekey(std::uint32_t u32Index, const String& strNewName) {
  // In place: an empty name stays the key (a new item would draw a random one).
  if (!m_Connections.bSetKey(u32Index, strNewName)) return;
  if (m_Connections.u8EventsEnabled == 1 && m_Connections.OnChange) m_Connections.OnChange();
}

void TNetPort::vSetProgramId(const String& strId) {
  m_strProgramId = strId;
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    TNetPortConnection* pConnection = m_Connections.pGetItem(i);
    pConnection->vSetLocalId(strId);
    // The name is read again after the id is set, because it may depend on it; a stale key would
    // make pFindConnectionByName miss the connection under its present name.
    vRekey(i, pConnection->strGetName());
  }
}

void TNetPort::vSetConnectionRemoteId(const String& strName, const String& strRemoteId) {
  vSetConnectionRemoteId(pFindConnectionByName(strName), strRemoteId);
}

void TNetPort::vSetConnectionRemoteId(TNetPortConnection* pConnection, const String& strRemoteId) {
  const std::uint32_t u32Index = u32IndexOf(pConnection);
  if (u32Index >= m_Connections.u32GetCount()) return;
  pConnection->vSetRemoteId(strRemoteId);
  vRekey(u32Index, pConnection->strGetName());
}

String TNetPort::strRenameConnection(const String& strOldName, const String& strNewName) {
  TNetPortConnection* pConnection = pFindConnectionByName(strOldName);
  // The old name comes back when no connection has it or the new one is already taken, so no two
  // connections come to share a key.
  if (pConnection == nullptr || bHasConnection(strNewName)) return strOldName;
  // Only the key in the list changes, not the connection's own name: a later vSetProgramId or
  // vSetConnectionRemoteId sets the key from strGetName again.
  vRekey(u32IndexOf(pConnection), strNewName);
  return strNewName;
}

void TNetPort::vSaveConnections(TXMLNode* pNode) const {
  if (pNode == nullptr) return;
  TXMLNode* pList = pNode->AddNode("CONNECTION_LIST");
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    // Writes the server info of each connection under a list node of its own, whereas
    // vWriteConnections puts their full data directly under the given node.
    m_Connections.pGetItem(i)->vSaveServerInfo(pList->AddNode("NET_PORT_CONNECTION"));
  }
}

void TNetPort::vWriteConnections(TXMLNode* pNode) const {
  if (pNode == nullptr) return;
  for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
    m_Connections.pGetItem(i)->vSaveData(pNode->AddNode("CONNECTION"));
  }
}
