#include "comm/Tcommstack.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comm/Netmessagetypes.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "comm/Tnetportframe.h"
#include "foundation/Definitions.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/ExtCtrls.h"
#include "platform/ScktComp.h"

namespace {

// The answer callback must not end a timer pass.
void vReportSafely(TCommStackPacket* pPacket) {
  try {
    pPacket->vDoStateChanged();
  } catch (...) {
  }
}

}  // namespace

TCommStack::TCommStack() {
  m_Packets.OnChange = [this] {
    if (OnPacketListChanged) OnPacketListChanged();
  };
  m_pNetPort = std::make_unique<TNetPort>();
  m_pNetPort->OnConnectionOpened = [this](TNetPortConnection* pC) { vOnNetConnectionOpened(pC); };
  m_pNetPort->OnConnectionClosed = [this](TNetPortConnection* pC) { vOnNetConnectionClosed(pC); };
  m_pNetPort->OnLog = [this](const String& strText) { vAddLog(strText); };
  m_pNetPort->OnPacketReceived = [this](const TCommStackPacketRef& pPacket, TNetPortConnection* pC) {
    vOnNetPacketReceived(pPacket, pC);
  };
  m_pNetPort->OnPacketWritten = [this](const TCommStackPacketRef& pPacket, TNetPortConnection*) {
    if (const TCommStackEntry* pEntry = pFindEntry(pPacket.get())) vDropContentIfDone(*pEntry);
  };
  m_pComPort = std::make_unique<TComPort>();
  for (int i = 1; i <= 8; ++i) m_pComPort->vAddConnection("ComPort" + IntToStr(i));
  m_pTimer = std::make_unique<TTimer>(nullptr);
  m_pTimer->SetInterval(1000);
  m_pTimer->OnTimer = [this](TObject*) { vOnTimer(); };
  m_pTimer->SetEnabled(true);
}

TCommStack::~TCommStack() {
  m_pTimer->SetEnabled(false);
  m_pNetPort->vCloseAllConnections();
  m_pComPort->vCloseAll();
  m_Packets.u8EventsEnabled = 0;
  // The slots let go of every packet before the packets go.
  for (std::uint32_t i = 0; i < m_Packets.u32GetCount(); ++i) {
    const TCommStackEntry* pEntry = m_Packets.pGetItem(i);
    if (pEntry->bRoutedToComPort) m_pComPort->vRemovePacket(pEntry->strGetKey());
  }
  m_pNetPort.reset();
  m_pComPort.reset();
  m_Packets.vClear();
}

// ------------------------------------------------------------ packets

String TCommStack::strList(const TCommStackPacketRef& pPacket, std::uint32_t u32ReceivedOn) {
  pPacket->u32Alarm = 0;
  pPacket->u32Linger = u32Linger;
  pPacket->u32TimeToLive = u32TimeToLive;
  auto pEntry = std::make_unique<TCommStackEntry>();
  pEntry->pPacket = pPacket;
  pEntry->u32ReceivedOn = u32ReceivedOn;
  if (m_Packets.u32GetFreeKeyCount() == 0) vMakeRoom();
  const String strKey = m_Packets.strAdd(std::move(pEntry));
  // Still full (the answer callbacks of the packets that made room took the
  // keys again): unlisted, the packet lives until the next tick.
  if (strKey.empty()) m_Released.push_back(pPacket);
  return strKey;
}

void TCommStack::vMakeRoom() {
  // Only a flood of messages lists 65,536 packets. Handled packets linger
  // only to be seen; they go first. One pass frees thousands of keys, so
  // the cost per packet stays small.
  constexpr std::uint32_t ROOM = TCommStackEntryList::KEY_COUNT / 8;
  std::uint32_t u32Handled = 0;
  for (std::uint32_t i = 0; i < m_Packets.u32GetCount() && u32Handled < ROOM; ++i) {
    if (m_Packets.pGetItem(i)->pPacket->bGetHandled()) ++u32Handled;
  }
  std::uint32_t u32HandledLeft = u32Handled;
  std::uint32_t u32WaitingLeft = ROOM - u32Handled;
  auto taken = m_Packets.TakeIf([&](const TCommStackEntry& entry) {
    std::uint32_t& u32Left = entry.pPacket->bGetHandled() ? u32HandledLeft : u32WaitingLeft;
    if (u32Left == 0) return false;
    --u32Left;
    return true;
  });
  vAddLog("Comm stack full: " + IntToStr(taken.size()) + " packets removed early, " + IntToStr(u32Handled) +
          " of them handled");
  std::vector<TCommStackPacketRef> ended;
  for (const auto& pEntry : taken) {
    if (!pEntry->pPacket->bGetHandled()) ended.push_back(pEntry->pPacket);
  }
  vLetGo(std::move(taken));
  for (const TCommStackPacketRef& pPacket : ended) {
    pPacket->vSetHandled(true);
    if (pPacket->bComplete(TCommStackPacket::STATUS_TIMEOUT)) vReportSafely(pPacket.get());
  }
  m_Packets.vNotifyChange();
}

void TCommStack::vLetGo(std::vector<std::unique_ptr<TCommStackEntry>> taken) {
  // Taken out of each connection's queue together, found there by address.
  std::unordered_map<std::uint32_t, std::vector<const TCommStackPacket*>> queuedOn;
  for (const auto& pEntry : taken) {
    const TCommStackPacket& packet = *pEntry->pPacket;
    // A received packet keeps its sender's key, which may name one of this
    // PC's packets, so it is never looked for by key.
    if (pEntry->u32ReceivedOn == 0) {
      for (const std::uint32_t u32Connection : pEntry->sentOn) queuedOn[u32Connection].push_back(&packet);
      if (pEntry->bRoutedToComPort) m_pComPort->vRemovePacket(packet.strKey);
    }
    m_Released.push_back(pEntry->pPacket);
    // Freed on the next tick, and reported then.
    m_szReleasedBytes += sizeof(TCommStackPacket) + sizeof(TCommStackEntry) + packet.strDescription.capacity() +
                         packet.strData.capacity();
  }
  for (const auto& [u32Connection, packets] : queuedOn) m_pNetPort->vRemovePackets(u32Connection, packets);
}

void TCommStack::vDropContentIfDone(const TCommStackEntry& entry) {
  TCommStackPacket& packet = *entry.pPacket;
  // A link reads the data until it has written the packet (each of the
  // links it was queued on, in its own time); a COM-port slot may write it
  // again. Once every link has written a packet made here, nothing reads
  // its data: the answer carries its own.
  if (entry.bRoutedToComPort || packet.u32GetLinksHolding() > 0) return;
  const bool bWrittenByAll = entry.u32ReceivedOn == 0 && !entry.sentOn.empty() && packet.bGetSent();
  if (!packet.bGetHandled() && !bWrittenByAll) return;
  vLetGoOfMemory(packet.szDropContent());
}

TCommStackPacket* TCommStack::pNewPacket(const TCommStackPacket* pTemplate) {
  auto pPacket = std::make_shared<TCommStackPacket>(pTemplate);
  pPacket->vSetState(TCommStackPacket::STATE_CREATED);
  pPacket->OnSend = [this](TCommStackPacket* p) { vRoutePacket(p); };
  pPacket->strKey = strList(pPacket, 0);
  return pPacket.get();
}

TCommStackPacket* TCommStack::pGetPacket(std::uint32_t u32Index) const {
  TCommStackEntry* pEntry = m_Packets.pGetItem(u32Index);
  return pEntry != nullptr ? pEntry->pPacket.get() : nullptr;
}

std::uint32_t TCommStack::u32IndexOf(const TCommStackPacket* pPacket) const {
  return m_Packets.u32IndexOf(m_Packets.pFindEntry(pPacket));
}

bool TCommStack::bDeletePacket(std::uint32_t u32Index) {
  std::unique_ptr<TCommStackEntry> pEntry = m_Packets.pTake(u32Index);
  if (!pEntry) return false;
  std::vector<std::unique_ptr<TCommStackEntry>> taken;
  taken.push_back(std::move(pEntry));
  vLetGo(std::move(taken));
  m_Packets.vNotifyChange();
  return true;
}

bool TCommStack::bDeletePacketByKey(const String& strKey) {
  return bDeletePacket(m_Packets.u32IndexOf(m_Packets.pGetItemByKey(strKey)));
}

void TCommStack::vRoutePacket(TCommStackPacket* pPacket) {
  if (pPacket == nullptr) return;
  pPacket->vSetState(TCommStackPacket::STATE_ROUTED);
  if (pPacket->strDestination.find("ComPort") != String::npos) {
    pPacket->u32Alarm = u32ComAlarm;
    if (TCommStackEntry* pEntry = pFindEntry(pPacket)) pEntry->bRoutedToComPort = true;
    m_pComPort->vQueuePacket(pPacket);
    return;
  }
  pPacket->u32Alarm = u32NetworkAlarm;
  TCommStackEntry* pEntry = pFindEntry(pPacket);
  if (pEntry == nullptr) return;  // only listed packets can be shared with a link
  if (!pPacket->strAddress.empty()) {
    // Only to PCs that passed the handshake: an unauthenticated peer that
    // shares the address gets nothing.
    pEntry->sentOn.clear();
    for (std::uint32_t i = 0; i < m_pNetPort->u32GetConnectionCount(); ++i) {
      TNetPortConnection* pConnection = m_pNetPort->pGetConnection(i);
      if (pConnection->strGetRemoteAddress() != pPacket->strAddress || !pConnection->bGetAuthenticated()) {
        continue;
      }
      if (m_pNetPort->bQueuePacketOn(pConnection->u32GetId(), pEntry->pPacket)) {
        vNoteQueuedOn(*pEntry, pConnection->u32GetId());
      }
    }
    return;
  }
  // A broadcast: one copy per authenticated PC, each on its own connection,
  // so that two connections to one address never both carry a copy.
  const TCommStackPacketRef pBroadcast = pEntry->pPacket;
  for (std::uint32_t i = 0; i < m_pNetPort->u32GetConnectionCount(); ++i) {
    TNetPortConnection* pConnection = m_pNetPort->pGetConnection(i);
    if (!pConnection->bGetConnected() || !pConnection->bGetAuthenticated()) continue;
    // A copy still waiting there takes the newer state instead: a slow peer
    // cannot make the list and the queue grow with every slave answer.
    if (pConnection->bRefreshQueued(*pBroadcast)) continue;
    TCommStackPacket* pCopy = pNewPacket(pBroadcast.get());
    pCopy->strAddress = pConnection->strGetRemoteAddress();
    pCopy->OnAnswer = pBroadcast->OnAnswer;
    pCopy->strDescription += " to " + pCopy->strAddress;
    vRouteOn(pCopy, pConnection->u32GetId());
  }
  // By identity: a received packet keeps its sender's key, which another
  // listed packet may hold as its list key.
  bDeletePacket(u32IndexOf(pBroadcast.get()));
}

void TCommStack::vRouteOn(TCommStackPacket* pPacket, std::uint32_t u32ConnectionId) {
  pPacket->vSetState(TCommStackPacket::STATE_ROUTED);
  pPacket->u32Alarm = u32NetworkAlarm;
  TCommStackEntry* pEntry = pFindEntry(pPacket);
  if (pEntry == nullptr) return;
  if (!m_pNetPort->bQueuePacketOn(u32ConnectionId, pEntry->pPacket)) return;
  pEntry->sentOn.clear();
  vNoteQueuedOn(*pEntry, u32ConnectionId);
}

void TCommStack::vNoteQueuedOn(TCommStackEntry& entry, std::uint32_t u32ConnectionId) {
  entry.sentOn.push_back(u32ConnectionId);
  TQueuedOn& queued = m_QueuedOn[u32ConnectionId];
  queued.packets.push_back(entry.pPacket);
  if (queued.packets.size() < queued.szTidyAt) return;
  std::erase_if(queued.packets, [&](const std::weak_ptr<TCommStackPacket>& pPacket) {
    const TCommStackPacketRef pListed = pPacket.lock();
    return !pListed || pFindEntry(pListed.get()) == nullptr;
  });
  queued.szTidyAt = std::max<std::size_t>(64, 2 * queued.packets.size());
}

void TCommStack::vSendReply(TCommStackPacket* pReply, const TCommStackPacket* pRequest) {
  const TCommStackEntry* pRequestEntry = pFindEntry(pRequest);
  if (pRequestEntry == nullptr || pRequestEntry->u32ReceivedOn == 0) {
    vRoutePacket(pReply);
    return;
  }
  vRouteOn(pReply, pRequestEntry->u32ReceivedOn);
}

TNetPortConnection* TCommStack::pGetConnectionOf(const TCommStackPacket* pReceived) const {
  const TCommStackEntry* pEntry = pFindEntry(pReceived);
  if (pEntry == nullptr || pEntry->u32ReceivedOn == 0) return nullptr;
  return m_pNetPort->pFindConnectionById(pEntry->u32ReceivedOn);
}

// ------------------------------------------------------------ settings, log

void TCommStack::vSetSettingsTree(TXMLFile* pTree) {
  m_pSettingsTree = pTree;
  m_pComPort->vSetSettings(pTree);
  m_pNetPort->vSetSettingsTree(pTree);
}

void TCommStack::vLoadSettings() {
  if (m_pSettingsTree != nullptr) {
    if (TXMLNode* pAlarm = m_pSettingsTree->GetNode("ALARM")) {
      // As the slots' own reader: a value that is no integer gives the
      // default, and so does a negative count or time, which would wrap to
      // a wait or a resend count without end.
      auto read = [&](const char* pszName, std::int32_t i32Default, bool bNonNegative) {
        std::int32_t i32Value = i32Default;
        if (!bReadSettingInt(pAlarm, pszName, IntToStr(i32Default), i32Value) || (bNonNegative && i32Value < 0)) {
          i32Value = i32Default;
        }
        return i32Value;
      };
      m_pComPort->vSetResendEnabled(read("RESEND_ENABLED", 0, false) != 0 ? 1 : 0);
      m_pComPort->vSetAlarmTime(static_cast<std::uint32_t>(read("ALARM_TIME", 2000, true)));
      m_pComPort->vSetResendCount(static_cast<std::uint32_t>(read("RESEND_COUNT", 3, true)));
    }
    TXMLNode* pNetwork = m_pSettingsTree->GetNode("PRO_NETWORK");
    strAdminPassword = pNetwork != nullptr ? pNetwork->strGetAttributeValue("ADMIN_PASSWORD", "SunMeadows")
                                           : String("SunMeadows");
  }
  m_pNetPort->vLoadSettings();
}

void TCommStack::vSetProgramId(const String& strId) { m_pNetPort->vSetProgramId(strId); }

void TCommStack::vAddLog(const String& strText) {
  if (m_pLog != nullptr) m_pLog->vAddMessage(strText);
}

// ------------------------------------------------------------ ageing

void TCommStack::vOnTimer() {
  m_pTimer->SetEnabled(false);
  m_Released.clear();
  vLetGoOfMemory(m_szReleasedBytes);
  m_szReleasedBytes = 0;
  m_pNetPort->vCloseStalledConnections();
  // The pass walks a copy: an answer callback may change the list, and
  // once one has run, an entry is looked up afresh before it is used. The
  // packets outlive the pass, as the list lets go of none before the next
  // tick (m_Released).
  std::vector<std::pair<TCommStackPacket*, TCommStackEntry*>> entries;
  entries.reserve(m_Packets.u32GetCount());
  for (std::uint32_t i = 0; i < m_Packets.u32GetCount(); ++i) {
    TCommStackEntry* pEntry = m_Packets.pGetItem(i);
    entries.emplace_back(pEntry->pPacket.get(), pEntry);
  }
  bool bReported = false;
  bool bExpired = false;
  auto report = [&](TCommStackPacket* pPacket) {
    bReported = true;
    vReportSafely(pPacket);
  };
  for (auto& [pPacket, pEntry] : entries) {
    if (bReported && (pEntry = pFindEntry(pPacket)) == nullptr) continue;  // a callback took it out
    if (pPacket->u32TimeToLive > 0 && --pPacket->u32TimeToLive == 0 &&
        pPacket->bComplete(TCommStackPacket::STATUS_TTL_OVER)) {
      report(pPacket);
      if ((pEntry = pFindEntry(pPacket)) == nullptr) continue;
    }
    if (pPacket->bGetHandled()) {
      vDropContentIfDone(*pEntry);
      if (pPacket->u32Linger > 0) {
        --pPacket->u32Linger;
      } else {
        pEntry->bExpired = bExpired = true;
      }
      continue;
    }
    // One waiting in a connection's queue ages as well: a peer that takes
    // none of its replies cannot keep them listed for their time to live.
    if (pPacket->bGetSent() || !pEntry->sentOn.empty()) {
      if (pPacket->u32Alarm > 0) {
        --pPacket->u32Alarm;
      } else {
        // A packet already completed keeps its outcome.
        if (pPacket->bComplete(TCommStackPacket::STATUS_TIMEOUT)) report(pPacket);
        pPacket->vSetHandled(true);
      }
    }
  }
  // The expired ones leave in one pass, not one by one.
  if (bExpired) {
    vLetGo(m_Packets.TakeIf([](const TCommStackEntry& entry) { return entry.bExpired; }));
    try {
      m_Packets.vNotifyChange();
    } catch (...) {
      // A list change handler failed; the packets have left the list all the same.
    }
  }
  m_pTimer->SetEnabled(true);
}

// ------------------------------------------------------------ session

void TCommStack::vOnNetConnectionOpened(TNetPortConnection* pConnection) {
  const String strAddress = pConnection->strGetRemoteAddress();
  if (pConnection->u8GetType() == TNetPortConnection::TYPE_ACCEPTED) {
    vAddLog("Incoming connection from " + strAddress);
    vAddLog("Requesting authentication from " + strAddress);
    vSendAuthenticationRequest(pConnection);
  } else {
    vAddLog("Opened connection to " + strAddress);
  }
  if (OnConnectionOpened) OnConnectionOpened(pConnection);
}

void TCommStack::vOnNetConnectionClosed(TNetPortConnection* pConnection) {
  vAddLog("Connection #" + pConnection->strGetName() + " closed to " + pConnection->strGetRemoteAddress());
  vEndPacketsOnlyOn(pConnection->u32GetId());
  if (OnConnectionClosed) OnConnectionClosed(pConnection);
}

void TCommStack::vEndPacketsOnlyOn(std::uint32_t u32ConnectionId) {
  const auto found = m_QueuedOn.find(u32ConnectionId);
  if (found == m_QueuedOn.end()) return;
  const std::vector<std::weak_ptr<TCommStackPacket>> queued = std::move(found->second.packets);
  m_QueuedOn.erase(found);
  // Taken first: an answer callback may change the list.
  std::vector<TCommStackPacketRef> ended;
  for (const std::weak_ptr<TCommStackPacket>& pQueued : queued) {
    const TCommStackPacketRef pPacket = pQueued.lock();
    TCommStackEntry* pEntry = pPacket ? pFindEntry(pPacket.get()) : nullptr;
    if (pEntry == nullptr || std::erase(pEntry->sentOn, u32ConnectionId) == 0 || !pEntry->sentOn.empty()) continue;
    if (!pPacket->bGetHandled()) ended.push_back(pPacket);
  }
  // Their data stays until they leave the list: the closed connection's
  // thread may still be writing one of them.
  for (const TCommStackPacketRef& pPacket : ended) {
    if (pPacket->bComplete(TCommStackPacket::STATUS_TIMEOUT)) vReportSafely(pPacket.get());
    pPacket->vSetHandled(true);
  }
}

bool TCommStack::bMayHandle(std::uint16_t u16Type, const TNetPortConnection& connection) const {
  // A stranger is heard as far as its handshake goes: one password until it
  // is denied, and acknowledges.
  if (connection.bAwaitingHandshake()) {
    switch (NetFrame::sfStrangersFrame(u16Type)) {
      case NetFrame::TStrangersFrame::sfPassword: return !connection.bGetDenied();
      case NetFrame::TStrangersFrame::sfAcknowledge: return true;
      case NetFrame::TStrangersFrame::sfOther: return false;
    }
  }
  const bool bAccepted = connection.u8GetType() == TNetPortConnection::TYPE_ACCEPTED;
  switch (u16Type) {
    case MT_SERVER_ACK:
    case MT_SERVER_NACK:
      return true;  // they complete only what was sent on this connection
    case MT_AUTH_RESPONSE:
      return false;  // a stranger's alone
    case MT_AUTH_REQUEST:
    case MT_AUTH_DENIED:
      return !bAccepted;
    case MT_AUTH_GRANTED:
      return !bAccepted && connection.bGetPasswordSent() && !connection.bGetAuthenticated();
    default:
      return connection.bGetAuthenticated();
  }
}

void TCommStack::vOnNetPacketReceived(const TCommStackPacketRef& pShared,
                                      TNetPortConnection* pConnection) {
  TCommStackPacket* pPacket = pShared.get();
  const std::uint16_t u16Type = u16GetPacketTypeIdByName(pPacket->strTypeName);
  if (!bMayHandle(u16Type, *pConnection)) {
    const char* pszReason = pConnection->bGetDenied()          ? " was denied"
                            : pConnection->bGetAuthenticated() ? " is authenticated already"
                                                               : " is not authenticated";
    vAddLog("Dropped " + pPacket->strTypeName + " [" + pPacket->strKey + "] from " +
            pPacket->strSourceAddress + ": connection #" + pConnection->strGetName() + pszReason);
    return;
  }
  const std::uint32_t u32Connection = pConnection->u32GetId();
  strList(pShared, u32Connection);

  const String& strSource = pPacket->strSourceAddress;
  switch (u16Type) {
    case MT_SERVER_ACK:
      vOnAck(pPacket, *pConnection, TCommStackPacket::STATUS_DELIVERED);
      break;
    case MT_SERVER_NACK:
      vOnAck(pPacket, *pConnection, TCommStackPacket::STATUS_REFUSED);
      break;
    case MT_GET_SERVER_LIST:
      vSendAck(pPacket, u32Connection);
      pPacket->vSetHandled(true);
      vSendServerList(pPacket, u32Connection);
      break;
    case MT_SERVER_LIST:
      vSendAck(pPacket, u32Connection);
      pPacket->vSetHandled(true);
      vOnServerList(pPacket);
      break;
    case MT_PING:
      vSendAck(pPacket, u32Connection);
      pPacket->vSetHandled(true);
      break;
    case MT_AUTH_REQUEST:
      vSendAck(pPacket, u32Connection);
      pPacket->vSetHandled(true);
      vAddLog("Authentication request from " + strSource);
      if (pConnection->bGetPasswordSent()) {
        vAddLog("Authentication request from " + strSource + " not answered: password already sent");
        break;
      }
      pConnection->vSetPasswordSent(true);
      vSendAuthenticationResponse(pPacket, u32Connection);
      break;
    case MT_AUTH_RESPONSE:
      vSendAck(pPacket, u32Connection);
      if (m_pNetPort->bAdmitPassword(*pConnection, pPacket->strData, strAdminPassword)) {
        vAddLog("Authentication granted to connection #" + pPacket->strDestination + " from " + strSource);
        pConnection->vSetAuthenticated(true);
        vSendAuthenticationGranted(pPacket, u32Connection);
        vSendServerRequests(strSource, u32Connection);
      } else {
        vAddLog("Authentication denied to connection #" + pPacket->strDestination + " from " + strSource);
        pConnection->vSetDenied(true);
        vSendAuthenticationDenied(pPacket, u32Connection);
      }
      pPacket->vSetHandled(true);
      break;
    case MT_AUTH_GRANTED:
      vSendAck(pPacket, u32Connection);
      pPacket->vSetHandled(true);
      vAddLog("Authentication granted to " + strSource);
      pConnection->vSetAuthenticated(true);
      vSendServerRequests(strSource, u32Connection);
      break;
    case MT_AUTH_DENIED:
      vAddLog("Authentication denied to " + strSource);
      vSendAck(pPacket, u32Connection);
      pPacket->vSetHandled(true);
      break;
    default:
      if (u16Type >= MT_FIRST_SERIAL && u16Type <= MT_LAST_SERIAL) {
        pPacket->vSetHandled(true);
      } else {
        vSendAck(pPacket, u32Connection);
      }
      if (OnMessageReceived) OnMessageReceived(pPacket);
      break;
  }
  if (const TCommStackEntry* pEntry = pFindEntry(pPacket)) vDropContentIfDone(*pEntry);
}

void TCommStack::vOnAck(TCommStackPacket* pAck, const TNetPortConnection& connection,
                        std::uint8_t u8Status) {
  pAck->strDescription += " [" + pAck->strTypeName + " to " + pAck->strData + "]";
  TCommStackEntry* pEntry = m_Packets.pGetItemByKey(pAck->strData);
  // Only a packet sent to this peer, and not yet answered, is completed.
  if (pEntry != nullptr && pEntry->u32ReceivedOn == 0 && pEntry->pPacket->bGetSentOn(connection.u32GetId())) {
    const TCommStackPacketRef pTarget = pEntry->pPacket;
    if (pTarget->bComplete(u8Status)) {
      pTarget->vSetHandled(true);
      pTarget->vDoStateChanged();
    }
    if (const TCommStackEntry* pTargetEntry = pFindEntry(pTarget.get())) vDropContentIfDone(*pTargetEntry);
  }
  pAck->vSetHandled(true);
}

void TCommStack::vOnServerList(TCommStackPacket* pList) {
  TXMLFile tree;
  tree.vSetAsText(pList->strData);
  // A list longer than the connections the port opens from lists in all is
  // no mesh of real PCs, and could not be dialled anyway.
  const std::uint32_t u32Count = std::min(tree.u32GetNodeCount(), m_pNetPort->u32MaxConnectionsFromLists);
  if (u32Count < tree.u32GetNodeCount()) {
    vAddLog("Server list from " + pList->strSourceAddress + " cut to its first " + IntToStr(u32Count) + " entries");
  }
  const String strPrefix = "Server list from " + pList->strSourceAddress + ": ";
  for (std::uint32_t i = 0; i < u32Count; ++i) {
    const String strAddress = tree.pGetNode(i)->strGetAttributeValue("ADDRESS", "");
    // An empty address would connect to this machine itself.
    if (strAddress.empty()) continue;
    // A name would be looked up, and a peer's names could keep the
    // resolver busy for its time-out, entry by entry.
    if (!bIsNumericIPv4Address(strAddress)) {
      vAddLog(strPrefix + strAddress + " ignored, not a numeric IPv4 address");
      continue;
    }
    switch (m_pNetPort->eDialFromList(strAddress, pList->strSourceAddress)) {
      case TNetPort::TListDial::Dialled:
      case TNetPort::TListDial::Listed:
        break;
      case TNetPort::TListDial::Own:
        vAddLog(strPrefix + strAddress + " ignored, this program's own address");
        break;
      case TNetPort::TListDial::Loopback:
        vAddLog(strPrefix + strAddress + " ignored, a loopback address names the peer's own host");
        break;
      case TNetPort::TListDial::Full:
        vAddLog(strPrefix + strAddress + " and the rest not dialled, " +
                IntToStr(m_pNetPort->u32MaxConnectionsFromLists) + " connections from peers' lists open already");
        return;
      case TNetPort::TListDial::Paced:
        vAddLog(strPrefix + strAddress + " and the rest not dialled, too many dials from peers' lists lately");
        return;
    }
  }
}

TCommStackPacket* TCommStack::pNewReply(const String& strType, const TCommStackPacket* pRequest,
                                        const String& strDescription) {
  TCommStackPacket* pReply = pNewPacket();
  pReply->strTypeName = strType;
  pReply->strAddress = pRequest->strSourceAddress;
  pReply->strDescription = strDescription;
  return pReply;
}

void TCommStack::vSendAck(TCommStackPacket* pRequest, std::uint32_t u32ConnectionId) {
  TCommStackPacket* pAck = pNewReply("ServerAck", pRequest,
                                     "Ack response to " + pRequest->strSourceAddress + " [" +
                                         pRequest->strTypeName + "][" + pRequest->strKey + "]");
  pAck->strData = pRequest->strKey;
  vRouteOn(pAck, u32ConnectionId);
}

void TCommStack::vSendServerList(TCommStackPacket* pRequest, std::uint32_t u32ConnectionId) {
  if (m_pNetPort->u32GetConnectionCount() <= 1) return;
  TXMLFile tree;
  for (std::uint32_t i = 0; i < m_pNetPort->u32GetConnectionCount(); ++i) {
    TNetPortConnection* pConnection = m_pNetPort->pGetConnection(i);
    // Only PCs that passed the handshake are offered to others.
    if (pConnection->strGetRemoteAddress() == pRequest->strSourceAddress || !pConnection->bGetConnected() ||
        !pConnection->bGetAuthenticated()) {
      continue;
    }
    TXMLNode* pNode = tree.AddNode("CONNECTION");
    pNode->AddAttribute("ADDRESS", pConnection->strGetRemoteAddress());
    pNode->AddAttribute("PORT", pConnection->strGetRemotePort());
  }
  TCommStackPacket* pList = pNewReply("ServerServerList", pRequest,
                                      "Server ServerList to " + pRequest->strSourceAddress + " [" +
                                          pRequest->strTypeName + "]");
  pList->strData = tree.strGetAsText();
  vRouteOn(pList, u32ConnectionId);
}

void TCommStack::vSendAuthenticationRequest(TNetPortConnection* pConnection) {
  TCommStackPacket* pPacket = pNewPacket();
  pPacket->strTypeName = "ServerAuthenticationRequest";
  pPacket->strAddress = pConnection->strGetRemoteAddress();
  pPacket->strDescription = "Authentication request to " + pPacket->strAddress;
  pPacket->vSetExpectsData(true);
  vRouteOn(pPacket, pConnection->u32GetId());
}

void TCommStack::vSendAuthenticationResponse(TCommStackPacket* pRequest, std::uint32_t u32ConnectionId) {
  TCommStackPacket* pResponse =
      pNewReply("ServerAuthenticationRequestResponse", pRequest,
                "Authentication response to " + pRequest->strSourceAddress + "[" + pRequest->strKey + "]");
  pResponse->strData = strAdminPassword;
  pResponse->vSetExpectsData(false);
  vRouteOn(pResponse, u32ConnectionId);
}

void TCommStack::vSendAuthenticationGranted(TCommStackPacket* pResponse, std::uint32_t u32ConnectionId) {
  vRouteOn(pNewReply("ServerAuthenticationGranted", pResponse,
                     "Authentication request granted to " + pResponse->strSourceAddress),
           u32ConnectionId);
}

void TCommStack::vSendAuthenticationDenied(TCommStackPacket* pResponse, std::uint32_t u32ConnectionId) {
  TCommStackPacket* pDenied = pNewReply("ServerAuthenticationDenied", pResponse,
                                        "Authentication request denied to " + pResponse->strSourceAddress);
  // Closes the very connection that was denied, however many share its address.
  pDenied->OnAnswer = [this, u32ConnectionId](TCommStackPacket* pPacket) {
    if (u16GetPacketTypeIdByName(pPacket->strTypeName) != MT_AUTH_DENIED) return;
    if (TNetPortConnection* pConnection = m_pNetPort->pFindConnectionById(u32ConnectionId)) {
      m_pNetPort->vCloseConnection(pConnection);
    }
  };
  vRouteOn(pDenied, u32ConnectionId);
}

void TCommStack::vSendRequest(const String& strType, const String& strAddress,
                              const String& strDescription, std::uint32_t u32ConnectionId) {
  TCommStackPacket* pPacket = pNewPacket();
  pPacket->strTypeName = strType;
  pPacket->strAddress = strAddress;
  pPacket->strDescription = strDescription;
  if (u32ConnectionId != 0) {
    vRouteOn(pPacket, u32ConnectionId);
  } else {
    pPacket->vSend();
  }
}

void TCommStack::vSendServerRequests(const String& strAddress, std::uint32_t u32ConnectionId) {
  vSendGetServerInfo(strAddress, u32ConnectionId);
  vSendGetSlaveList(strAddress, u32ConnectionId);
  vSendGetServerList(strAddress, u32ConnectionId);
}

void TCommStack::vSendGetServerList(const String& strAddress, std::uint32_t u32ConnectionId) {
  vSendRequest("ServerGetServerList", strAddress, "GetServerList request to " + strAddress, u32ConnectionId);
}

void TCommStack::vSendGetSlaveList(const String& strAddress, std::uint32_t u32ConnectionId) {
  vSendRequest("ServerGetSlaveList", strAddress, "GetSlaveList request to " + strAddress, u32ConnectionId);
}

void TCommStack::vSendGetServerInfo(const String& strAddress, std::uint32_t u32ConnectionId) {
  vSendRequest("ServerGetServerInfo", strAddress, "Server GetServerInfo to " + strAddress, u32ConnectionId);
}
