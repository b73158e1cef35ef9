// The switchboard of the system's traffic: every packet in flight, its
// routing to a COM-port slot or to the Vod Odavovi, its ageing on a 1-second
// timer, and the Vod Odavovi session (handshake, acknowledges, server lists).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "comm/Tcommstacklist.h"
#include "comm/Tcommstackpacket.h"
#include "comm/Tnetport.h"
#include "platform/SysUtils.h"

class TBasicLog;
class TComPort;
class TTimer;
class TXMLFile;

// Ownership: owns its packet list (and through it the packets, shared with
// the Vod Odavovi send queues), the net port, the COM-port layer and the
// timer. The settings tree and the log are lent.
// Threads: GUI thread only. Connection threads hand received packets over
// to it; the COM-port slots and the Vod Odavovi connections touch the status
// fields of queued packets, which the packet guards.
// Ageing: a packet routed to a connection counts its alarm down from the
// start, sent or still waiting in the queue, so replies a peer never takes
// end as timed out and leave the queue with their row.
// Packets: at most 65,536 are listed at once, as keys have 4 hex digits on
// the wire. When every key is taken the oldest handled packets leave before
// their linger ends, and if that frees too few, the oldest waiting ones end
// as timed out. A handled packet keeps only its row for the comm stack view:
// its data and body go at once (unless a link may still write it), those
// of a large one made here as soon as every link has written it, and
// large ones freed give their memory back to the system on the next tick.
// Session: messages of a connection other than those of the handshake are
// handled only after the handshake succeeded on it; until then they are
// dropped and logged (a stranger's are dropped by its connection, unheard). This PC sends its password only on a connection it
// opened, once, when asked. Replies go back on the connection the request
// came on.
class TCommStack {
 public:
  TCommStack();
  ~TCommStack();
  TCommStack(const TCommStack&) = delete;
  TCommStack& operator=(const TCommStack&) = delete;

  // A new listed packet under a fresh key, made from the template (may be
  // null), with state 3, alarm 0 and the stack's linger and time-to-live;
  // its send callback routes it. The list owns it.
  TCommStackPacket* pNewPacket(const TCommStackPacket* pTemplate = nullptr);
  // Sends the packet to the COM-port slot its destination names, to the
  // authenticated PCs of its address, or, with an empty address, a copy to
  // every authenticated PC (the packet itself is then dropped). A packet
  // that is not listed here goes only to a COM-port slot.
  void vRoutePacket(TCommStackPacket* pPacket);
  // Sends a reply to a received packet back on the connection it came on.
  void vSendReply(TCommStackPacket* pReply, const TCommStackPacket* pRequest);
  // The connection a listed received packet came on; null when it is gone.
  TNetPortConnection* pGetConnectionOf(const TCommStackPacket* pReceived) const;

  std::uint32_t u32GetPacketCount() const { return m_Packets.u32GetCount(); }
  TCommStackPacket* pGetPacket(std::uint32_t u32Index) const;
  // Takes a packet made here out of every link queue as well, so that it is
  // not sent after this (a frame already being written still goes out whole).
  bool bDeletePacket(std::uint32_t u32Index);
  bool bDeletePacketByKey(const String& strKey);
  TCommStackEntryList* pGetPacketList() { return &m_Packets; }

  void vSetSettingsTree(TXMLFile* pTree);
  // ALARM (RESEND_ENABLED, ALARM_TIME, RESEND_COUNT) to the COM-port layer,
  // PRO_NETWORK/ADMIN_PASSWORD, then the net port's settings.
  void vLoadSettings();
  void vSetProgramId(const String& strId);
  String strGetProgramId() const { return m_pNetPort->strGetProgramId(); }
  void vSetLog(TBasicLog* pLog) { m_pLog = pLog; }
  TBasicLog* pGetLog() const { return m_pLog; }
  void vAddLog(const String& strText);

  // The ageing pass, every 1000 ms.
  void vOnTimer();

  // Vod Odavovi handlers, bound to the net port's events.
  void vOnNetConnectionOpened(TNetPortConnection* pConnection);
  void vOnNetConnectionClosed(TNetPortConnection* pConnection);
  // The packets that only this connection was to carry can no longer be
  // delivered or answered: they end at once as timed out, instead of
  // waiting in the list for their time to live (an hour).
  void vEndPacketsOnlyOn(std::uint32_t u32ConnectionId);
  // Notes that the entry's packet was queued on the connection.
  void vNoteQueuedOn(TCommStackEntry& entry, std::uint32_t u32ConnectionId);
  void vOnNetPacketReceived(const TCommStackPacketRef& pPacket, TNetPortConnection* pConnection);

  // Senders to an address, or on one connection (0: by address) as the
  // handshake does.
  void vSendGetServerList(const String& strAddress, std::uint32_t u32ConnectionId = 0);
  void vSendGetSlaveList(const String& strAddress, std::uint32_t u32ConnectionId = 0);
  void vSendGetServerInfo(const String& strAddress, std::uint32_t u32ConnectionId = 0);

  TNetPort* pGetNetPort() const { return m_pNetPort.get(); }
  TComPort* pGetComPort() const { return m_pComPort.get(); }
  TTimer* pGetTimer() const { return m_pTimer.get(); }

  String strAdminPassword;
  std::uint32_t u32ComAlarm = 1800;
  std::uint32_t u32NetworkAlarm = 10;
  std::uint32_t u32Linger = 3;
  std::uint32_t u32TimeToLive = 3600;

  std::function<void()> OnPacketListChanged;
  TNetConnectionEvent OnConnectionOpened;
  TNetConnectionEvent OnConnectionClosed;
  TCommStackPacketEvent OnMessageReceived;

 private:
  TCommStackEntry* pFindEntry(const TCommStackPacket* pPacket) const { return m_Packets.pFindEntry(pPacket); }
  // Index of the listed packet object; the count when it is not listed.
  std::uint32_t u32IndexOf(const TCommStackPacket* pPacket) const;
  // Lists the packet with alarm 0 and the stack's linger and time-to-live;
  // its list key. u32ReceivedOn: the connection it came on, 0 when made here.
  String strList(const TCommStackPacketRef& pPacket, std::uint32_t u32ReceivedOn);
  // Every key is taken: takes out an eighth of the list, oldest handled first.
  void vMakeRoom();
  // Routes to one connection; the packet is not queued when it is gone.
  void vRouteOn(TCommStackPacket* pPacket, std::uint32_t u32ConnectionId);
  // For packets taken out of the list: no link sends them any more, and each
  // stays alive until the next tick, so that a packet dropped inside one of
  // its own calls outlives the call.
  void vLetGo(std::vector<std::unique_ptr<TCommStackEntry>> taken);
  // Drops a packet's data and body when no link may still write it and it
  // is handled, or made here and written by every link it was queued on.
  void vDropContentIfDone(const TCommStackEntry& entry);

  bool bMayHandle(std::uint16_t u16Type, const TNetPortConnection& connection) const;
  void vOnAck(TCommStackPacket* pAck, const TNetPortConnection& connection, std::uint8_t u8Status);
  // Dials the listed PCs this PC is not connected to: numeric addresses
  // only, no more than the net port holds handshakes at once.
  void vOnServerList(TCommStackPacket* pList);

  // Replies, each on the connection the request came on.
  TCommStackPacket* pNewReply(const String& strType, const TCommStackPacket* pRequest,
                              const String& strDescription);
  void vSendAck(TCommStackPacket* pRequest, std::uint32_t u32ConnectionId);
  void vSendServerList(TCommStackPacket* pRequest, std::uint32_t u32ConnectionId);
  void vSendAuthenticationRequest(TNetPortConnection* pConnection);
  void vSendAuthenticationResponse(TCommStackPacket* pRequest, std::uint32_t u32ConnectionId);
  void vSendAuthenticationGranted(TCommStackPacket* pResponse, std::uint32_t u32ConnectionId);
  void vSendAuthenticationDenied(TCommStackPacket* pResponse, std::uint32_t u32ConnectionId);
  // ServerGetServerInfo, ServerGetSlaveList and ServerGetServerList, in that
  // order, on the connection (0: by address).
  void vSendServerRequests(const String& strAddress, std::uint32_t u32ConnectionId);
  void vSendRequest(const String& strType, const String& strAddress, const String& strDescription,
                    std::uint32_t u32ConnectionId);

  TCommStackEntryList m_Packets;
  std::unique_ptr<TNetPort> m_pNetPort;
  std::unique_ptr<TComPort> m_pComPort;
  TXMLFile* m_pSettingsTree = nullptr;
  std::unique_ptr<TTimer> m_pTimer;
  TBasicLog* m_pLog = nullptr;
  std::vector<TCommStackPacketRef> m_Released;
  // About the bytes of the packets in m_Released.
  std::size_t m_szReleasedBytes = 0;
  // The packets queued on each connection, so that a closing connection
  // finds its own without a walk over the whole list: a storm of strangers
  // closes thousands a second. Gone or unlisted packets are dropped from
  // time to time, so each stays about as long as its packets listed.
  struct TQueuedOn {
    std::vector<std::weak_ptr<TCommStackPacket>> packets;
    std::size_t szTidyAt = 64;
  };
  std::unordered_map<std::uint32_t, TQueuedOn> m_QueuedOn;
};
