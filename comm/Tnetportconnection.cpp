#include "comm/Tnetportconnection.h"

#include <array>

#include "comm/Netmessagetypes.h"
#include "comm/Tcommstackpacket.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"
#include "platform/EventDispatch.h"

std::atomic<std::uint32_t> TNetPortConnection::s_u32NextId{1};

namespace {

// Receiving takes what the socket holds in steps of this size, so one busy
// peer cannot make the buffer grow without bound.
constexpr std::size_t READ_CHUNK = 64 * 1024;
// Held back, the thread looks this often whether what it wrote is done: a
// reply's alarm runs out on the GUI thread, which does not wake it.
constexpr int HELD_LOOK_MS = 100;

// Received message types that carry a tree body.
bool bHasBody(std::uint16_t u16Type) {
  return u16Type == MT_SERVER_SLAVE_LIST || u16Type == MT_SERVER_SLAVE_UPDATE ||
         u16Type == MT_SERVER_SLAVE_CREATE || u16Type == MT_SERVER_SERVER_INFO || u16Type == MT_SLAVE_REMOTE_SET;
}

}  // namespace

TNetPortConnection::TNetPortConnection(std::shared_ptr<TPeersBudget> pAllPeers)
    : m_u32Id(s_u32NextId.fetch_add(1)),
      m_pAllPeers(pAllPeers ? std::move(pAllPeers) : std::make_shared<TPeersBudget>()) {
  Start();
}

TNetPortConnection::~TNetPortConnection() {
  vUnbindEvents();
  if (const auto pSocket = pGetSocket()) {
    vUnbindSocketEvents(*pSocket);
    pSocket->Close();
  }
  vStopThread();
  // A running thread may be blocked in a hand-over: waiting serves it, and
  // it finds every callback unbound. A thread that has ended waits for
  // nothing, and serving would run other connections' hand-overs inside this
  // free, where one may reach the port that is freeing this connection.
  if (!Finished()) WaitFor();
  // What it still counts (a queue never ended) leaves the budget of all peers.
  vLetGoOfHeld(m_szHeldBytes.load());
}

void TNetPortConnection::vUnbindEvents() {
  u8EventsEnabled = 0;
  OnOpened = nullptr;
  OnClosed = nullptr;
  OnSocketError = nullptr;
  OnPacketReceived = nullptr;
  OnPacketWritten = nullptr;
  OnHandshakeBreach = nullptr;
}

std::shared_ptr<TNetPortConnection> TNetPortConnection::pKeepAlive() {
  return weak_from_this().lock();
}

std::shared_ptr<TCustomWinSocket> TNetPortConnection::pGetSocket() const {
  std::lock_guard lock(m_Mutex);
  return m_pSocket;
}

void TNetPortConnection::vWakeThread() {
  // Taking the lock (in pGetSocket) first means a thread between its check
  // and its wait cannot miss this.
  const auto pSocket = pGetSocket();
  m_WakeCv.notify_all();
  if (pSocket) pSocket->Wake();
}

void TNetPortConnection::vStopThread() {
  Terminate();
  vWakeThread();
}

// ------------------------------------------------------------ GUI thread

void TNetPortConnection::vBindSocketEvents(TCustomWinSocket& socket) {
  socket.OnConnect = [this](TCustomWinSocket* pSocket) { vOnSocketConnected(pSocket); };
  socket.OnDisconnect = [this](TCustomWinSocket* pSocket) { vOnSocketDisconnected(pSocket); };
  socket.OnError = [this](TCustomWinSocket* pSocket, TErrorEvent errorEvent, int& iErrorCode) {
    vOnSocketError(pSocket, errorEvent, iErrorCode);
  };
}

void TNetPortConnection::vUnbindSocketEvents(TCustomWinSocket& socket) {
  socket.OnConnect = nullptr;
  socket.OnDisconnect = nullptr;
  socket.OnError = nullptr;
}

void TNetPortConnection::vSetSocket(const std::shared_ptr<TCustomWinSocket>& pSocket) {
  if (pSocket) {
    vBindSocketEvents(*pSocket);
    if (pSocket->Connected()) vStoreSocketAddresses(*pSocket);
  }
  {
    std::lock_guard lock(m_Mutex);
    m_pSocket = pSocket;
  }
  vWakeThread();
}

void TNetPortConnection::vOpen(const String& strAddress, const String& strPort) {
  if (bGetConnected() || m_bClosing) return;
  std::shared_ptr<TCustomWinSocket> pOld;
  {
    std::lock_guard lock(m_Mutex);
    pOld = m_pSocket;
    m_strRemoteAddress = strAddress;
    m_strRemotePort = strPort;
  }
  if (pOld) {
    vUnbindSocketEvents(*pOld);
    pOld->Close();
  }
  auto pClient = std::make_unique<TClientSocket>();
  pClient->Host = strAddress;
  pClient->Port = StrToIntDef(strPort, 0);
  pClient->BindAddress = strBindAddress;
  m_u8State = STATE_CONNECT;
  m_u8Type = TYPE_OPENED;
  pClient->Open();
  vSetSocket(pClient->Socket());
  m_pClientSocket = std::move(pClient);
}

void TNetPortConnection::vClose() {
  const auto pSocket = pGetSocket();
  if (m_bClosing) return;
  auto pSelf = pKeepAlive();
  if (pSocket) pSocket->Close();  // a connected socket reports its disconnect in this call
  vEnd();
  m_u8State = STATE_PING;
}

void TNetPortConnection::vEnd() {
  m_bClosing = true;
  vStopThread();
  std::lock_guard lock(m_Mutex);
  for (const TQueued& queued : m_Queue) queued.pPacket->vReleaseFromLink();
  vLetGoOfHeld(m_szQueuedBytes);
  m_Queue.clear();
  m_QueuedAt.clear();
  m_szQueuedBytes = 0;
}

bool TNetPortConnection::bGetConnected() const {
  if (m_bClosing) return false;
  std::lock_guard lock(m_Mutex);
  return m_pSocket && m_pSocket->Connected();
}

void TNetPortConnection::vStoreSocketAddresses(const TCustomWinSocket& socket) {
  std::lock_guard lock(m_Mutex);
  m_strRemoteAddress = socket.RemoteAddress();
  m_strRemotePort = IntToStr(socket.RemotePort());
  m_strLocalAddress = socket.LocalAddress();
  m_strLocalPort = IntToStr(socket.LocalPort());
}

void TNetPortConnection::vOnSocketConnected(TCustomWinSocket* pSocket) {
  auto pSelf = pKeepAlive();
  vStoreSocketAddresses(*pSocket);
  m_u8State = STATE_IDLE;
  if (u8EventsEnabled == 1 && OnOpened) OnOpened(this);
}

void TNetPortConnection::vOnSocketDisconnected(TCustomWinSocket*) {
  auto pSelf = pKeepAlive();
  {
    std::lock_guard lock(m_Mutex);
    m_pSocket.reset();
  }
  vEnd();
  if (u8EventsEnabled == 1 && OnClosed) OnClosed(this);
}

void TNetPortConnection::vOnSocketError(TCustomWinSocket*, TErrorEvent errorEvent, int& iErrorCode) {
  auto pSelf = pKeepAlive();
  m_u8ErrorKind = static_cast<std::uint8_t>(errorEvent);
  if (errorEvent < eeLookup && u8EventsEnabled == 1 && OnSocketError) OnSocketError(this);
  iErrorCode = 0;
}

String TNetPortConnection::strLocked(const String& strField) const {
  std::lock_guard lock(m_Mutex);
  return strField;
}

String TNetPortConnection::strGetRemoteAddress() const { return strLocked(m_strRemoteAddress); }

String TNetPortConnection::strGetRemotePort() const { return strLocked(m_strRemotePort); }

String TNetPortConnection::strGetLocalAddress() const { return strLocked(m_strLocalAddress); }

String TNetPortConnection::strGetLocalPort() const { return strLocked(m_strLocalPort); }

String TNetPortConnection::strGetName() const {
  std::lock_guard lock(m_Mutex);
  return m_strLocalId + m_strRemoteId;
}

String TNetPortConnection::strGetLocalId() const { return strLocked(m_strLocalId); }

void TNetPortConnection::vSetLocalId(const String& strId) {
  std::lock_guard lock(m_Mutex);
  m_strLocalId = strId;
}

String TNetPortConnection::strGetRemoteId() const { return strLocked(m_strRemoteId); }

void TNetPortConnection::vSetRemoteId(const String& strId) {
  std::lock_guard lock(m_Mutex);
  m_strRemoteId = strId;
}

String TNetPortConnection::strGetSoftwareVersion() const { return strLocked(m_strSoftwareVersion); }

void TNetPortConnection::vQueuePacket(const TCommStackPacketRef& pPacket) {
  if (!pPacket) return;
  if (pPacket->strKey.empty()) pPacket->strKey = NorvaBase::strRandomHex(4);
  {
    std::lock_guard lock(m_Mutex);
    // Queued already: one copy goes.
    if (m_QueuedAt.count(pPacket.get()) != 0) return;
    const std::size_t szBytes = pPacket->strData.size() + HELD_PACKET_OVERHEAD;
    m_QueuedAt[pPacket.get()] = m_Queue.insert(m_Queue.end(), TQueued{pPacket, szBytes});
    m_szQueuedBytes += szBytes;
    vHold(szBytes);
    pPacket->vHoldForLink();
  }
  vWakeThread();
}

bool TNetPortConnection::bRefreshQueued(const TCommStackPacket& newer) {
  if (newer.strStateOf.empty()) return false;
  // Under the lock: the thread reads a packet's data only after taking it
  // out of the queue.
  std::lock_guard lock(m_Mutex);
  for (auto it = m_Queue.rbegin(); it != m_Queue.rend(); ++it) {
    TCommStackPacket& queued = *it->pPacket;
    if (queued.strStateOf != newer.strStateOf) continue;
    // One that has timed out waiting leaves the queue with its row.
    if (queued.strTypeName != newer.strTypeName || queued.bGetHandled()) return false;
    queued.strData = newer.strData;
    const std::size_t szBytes = queued.strData.size() + HELD_PACKET_OVERHEAD;
    m_szQueuedBytes = m_szQueuedBytes - it->szBytes + szBytes;
    vLetGoOfHeld(it->szBytes);
    vHold(szBytes);
    it->szBytes = szBytes;
    return true;
  }
  return false;
}

void TNetPortConnection::vRemovePackets(const std::vector<const TCommStackPacket*>& packets) {
  {
    std::lock_guard lock(m_Mutex);
    for (const TCommStackPacket* pPacket : packets) {
      const auto found = m_QueuedAt.find(pPacket);
      if (found == m_QueuedAt.end()) continue;
      found->second->pPacket->vReleaseFromLink();
      m_szQueuedBytes -= found->second->szBytes;
      vLetGoOfHeld(found->second->szBytes);
      m_Queue.erase(found->second);
      m_QueuedAt.erase(found);
    }
  }
  // A thread holding its peer back may read again.
  vWakeThread();
}

std::uint32_t TNetPortConnection::u32GetQueueCount() const {
  std::lock_guard lock(m_Mutex);
  return static_cast<std::uint32_t>(m_Queue.size());
}

std::size_t TNetPortConnection::szGetQueuedBytes() const {
  std::lock_guard lock(m_Mutex);
  return m_szQueuedBytes;
}

void TNetPortConnection::vHold(std::size_t szBytes) {
  m_szHeldBytes += szBytes;
  m_pAllPeers->szHeldBytes += szBytes;
}

void TNetPortConnection::vLetGoOfHeld(std::size_t szBytes) {
  m_szHeldBytes -= szBytes;
  m_pAllPeers->szHeldBytes -= szBytes;
}

bool TNetPortConnection::bPastBudget() const {
  const std::size_t szHeld = m_szHeldBytes.load();
  if (szHeld >= MAX_HELD_BYTES || u32GetQueueCount() >= MAX_UNSENT_PACKETS) return true;
  // All peers together past theirs: each holding more than its share holds back.
  return szHeld > MAX_HELD_BYTES / 16 && m_pAllPeers->szHeldBytes.load() >= m_pAllPeers->szMaxBytes.load();
}

bool TNetPortConnection::bOverBudget() {
  vForgetDone(false);
  if (!bPastBudget()) return false;
  vForgetDone(true);
  return bPastBudget();
}

void TNetPortConnection::vForgetDone(bool bWholeList) {
  const auto bDone = [](const TWritten& written) {
    const TCommStackPacketRef pPacket = written.pPacket.lock();
    return !pPacket || pPacket->bGetHandled();
  };
  std::size_t szBytes = 0;
  if (bWholeList) {
    std::erase_if(m_Written, [&](const TWritten& written) {
      if (!bDone(written)) return false;
      szBytes += written.szBytes;
      return true;
    });
  } else {
    while (!m_Written.empty() && bDone(m_Written.front())) {
      szBytes += m_Written.front().szBytes;
      m_Written.pop_front();
    }
  }
  vLetGoOfHeld(szBytes);
}

void TNetPortConnection::vForgetWritten() {
  std::size_t szBytes = 0;
  for (const TWritten& written : m_Written) szBytes += written.szBytes;
  vLetGoOfHeld(szBytes);
  m_Written.clear();
}

bool TNetPortConnection::bIsAcknowledge(const String& strPayload) {
  NetFrame::TMessage message;
  const auto acknowledgesOnly = [](std::uint16_t u16Type) {
    return u16Type == MT_SERVER_ACK || u16Type == MT_SERVER_NACK ? NetFrame::u32PayloadLimit(u16Type) : 0u;
  };
  return NetFrame::drDecodePayload(strPayload, m_bCompressionOn, m_Compressor, message, acknowledgesOnly) ==
         NetFrame::TDecodeResult::drOk;
}

bool TNetPortConnection::bStalledFor(std::chrono::steady_clock::time_point now,
                                     std::chrono::steady_clock::duration timeout) {
  const std::uint32_t u32Sent = m_u32BytesSent.load();
  const bool bWaiting = m_bWriteWaiting.load();
  if (!bWaiting || u32Sent != m_u32SentAtLook) m_StalledSince.reset();
  m_u32SentAtLook = u32Sent;
  if (!bWaiting) return false;
  if (!m_StalledSince) m_StalledSince = now;
  return now - *m_StalledSince >= timeout;
}

std::uint32_t TNetPortConnection::u32GetPendingBytes() const {
  const auto pSocket = pGetSocket();
  return pSocket ? static_cast<std::uint32_t>(pSocket->ReceiveLength()) : 0;
}

void TNetPortConnection::vSaveServerInfo(TXMLNode* pNode) const {
  if (pNode == nullptr) return;
  pNode->AddAttribute("SOFTWARE_VERSION", strGetSoftwareVersion());
  pNode->AddAttribute("SOFTWARE_VERSION_NUMBER", IntToStr(m_u32SoftwareVersionNumber));
  pNode->AddAttribute("REMOTE_ADDRESS", strGetRemoteAddress());
  pNode->AddAttribute("REMOTE_PORT", strGetRemotePort());
}

void TNetPortConnection::vSaveData(TXMLNode* pNode) const {
  if (pNode == nullptr) return;
  vSaveServerInfo(pNode);
  pNode->AddAttribute("PACKETS_RECEIVED", IntToStr(u32GetPacketsReceived()));
  pNode->AddAttribute("PACKETS_SENT", IntToStr(u32GetPacketsSent()));
  pNode->AddAttribute("BYTES_RECEIVED", IntToStr(u32GetBytesReceived()));
  pNode->AddAttribute("BYTES_SENT", IntToStr(u32GetBytesSent()));
  pNode->AddAttribute("LOCAL_ID", strGetLocalId());
  pNode->AddAttribute("REMOTE_ID", strGetRemoteId());
  pNode->AddAttribute("LOCAL_ADDRESS", strGetLocalAddress());
  pNode->AddAttribute("LOCAL_PORT", strGetLocalPort());
  pNode->AddAttribute("REMOTE_ADDRESS", strGetRemoteAddress());
  pNode->AddAttribute("REMOTE_PORT", strGetRemotePort());
  pNode->AddAttribute("CONNECTED", NorvaBase::strBoolToText(bGetConnected() ? 1 : 0));
  pNode->AddAttribute("CONNECTION_TYPE", IntToStr(u8GetType()));
}

void TNetPortConnection::vLoadServerInfo(TXMLNode* pNode) {
  auto pSelf = pKeepAlive();
  String strVersion = "?.??";
  std::int32_t i32Number = 0;
  if (pNode != nullptr) {
    strVersion = pNode->strGetAttributeValue("SOFTWARE_VERSION", "?.??");
    i32Number = StrToIntDef(pNode->strGetAttributeValue("SOFTWARE_VERSION_NUMBER", "0"), 0);
  }
  {
    std::lock_guard lock(m_Mutex);
    m_strSoftwareVersion = strVersion;
  }
  m_u32SoftwareVersionNumber = static_cast<std::uint32_t>(i32Number);
  if (OnServerInfoLoaded) OnServerInfoLoaded(this);
}

// ------------------------------------------------------ connection thread

void TNetPortConnection::Execute() {
  // A socket that has ended is not waited on again; the thread sleeps until
  // it gets another one or is stopped.
  std::shared_ptr<TCustomWinSocket> pEnded;
  while (!Terminated()) {
    std::shared_ptr<TCustomWinSocket> pSocket;
    bool bQueued = false;
    {
      std::unique_lock lock(m_Mutex);
      m_WakeCv.wait(lock, [&] { return Terminated() || (m_pSocket && m_pSocket != pEnded); });
      if (Terminated()) break;
      pSocket = m_pSocket;
      bQueued = !m_Queue.empty();
    }
    const bool bHold = bOverBudget();
    m_bHoldingBack = bHold;
    const bool bWantWrite = pSocket->Connected() && (m_pSending || bQueued);
    m_bWriteWaiting = bWantWrite;
    // What was kept from the last read is handled before the socket is asked again.
    const bool bParked = !m_strParked.empty();
    const bool bUnreadReady = !bHold && (bParked || !m_strUnread.empty());
    // Held back, it reads on until a frame comes that is no acknowledge.
    const unsigned uFlags =
        pSocket->Wait(bWantWrite, bUnreadReady ? 0 : bHold ? HELD_LOOK_MS : -1, !bHold || !bParked);
    if (uFlags & TCustomWinSocket::wfClosed) {
      pEnded = pSocket;
      // A frame half written or half read belongs to the stream that ended,
      // and what was written waits for no acknowledge on it.
      vLetGoOfSending();
      vForgetWritten();
      m_strOutgoing.clear();
      m_Reader.vReset();
      String().swap(m_strParked);
      String().swap(m_strUnread);
      m_u8State = STATE_IDLE;
      continue;
    }
    if (bUnreadReady || (uFlags & TCustomWinSocket::wfReadable)) vReadData(*pSocket);
    vSendReady(*pSocket);
  }
  vLetGoOfSending();
  vForgetWritten();
}

void TNetPortConnection::vLetGoOfSending() {
  if (m_pSending) m_pSending->vReleaseFromLink();
  m_pSending.reset();
}

TCommStackPacketRef TNetPortConnection::pTakeNextPacket() {
  std::lock_guard lock(m_Mutex);
  if (m_Queue.empty()) return nullptr;
  TCommStackPacketRef pPacket = std::move(m_Queue.front().pPacket);
  m_szQueuedBytes -= m_Queue.front().szBytes;
  // What the peer asked for stays held until it is done. A slave's state
  // goes at the desk's own pace, however the peer reads: a peer whose
  // acknowledges wait behind its own requests would otherwise be held back
  // by them.
  if (pPacket->strStateOf.empty()) {
    m_Written.push_back(TWritten{pPacket, m_Queue.front().szBytes});
  } else {
    vLetGoOfHeld(m_Queue.front().szBytes);
  }
  m_QueuedAt.erase(pPacket.get());
  m_Queue.pop_front();
  return pPacket;
}

void TNetPortConnection::vSendReady(TCustomWinSocket& socket) {
  while (socket.Connected() && !Terminated() && bSendStep(socket)) {
  }
}

bool TNetPortConnection::bSendStep(TCustomWinSocket& socket) {
  if (!m_pSending) {
    m_pSending = pTakeNextPacket();
    if (!m_pSending) return false;
    m_u8State = STATE_SEND_PACKET;
    m_strOutgoing = NetFrame::strEncodeFrame(m_pSending->strTypeName, m_pSending->strKey,
                                             m_pSending->strData, m_bCompressionOn, m_Compressor);
    m_szOutgoingSent = 0;
    m_bNoticeWritten = m_pSending->strData.size() >= WRITTEN_NOTICE_BYTES || !m_pSending->strStateOf.empty();
    if (m_strOutgoing.empty()) {
      // Too large for any receiver: refused here rather than sent to be dropped.
      TCommStackPacketRef pPacket = m_pSending;
      vLetGoOfSending();
      m_u8State = STATE_IDLE;
      pPacket->vSetHandled(true);
      if (pPacket->bComplete(TCommStackPacket::STATUS_REFUSED) && pPacket->OnAnswer) {
        Synchronize([&] { pPacket->vDoStateChanged(); });
      }
      return true;
    }
  }
  // The rest of a frame goes out before any other frame starts.
  const int iSent = socket.SendBuf(m_strOutgoing.data() + m_szOutgoingSent,
                                   static_cast<int>(m_strOutgoing.size() - m_szOutgoingSent));
  if (iSent <= 0) return false;
  m_u32BytesSent += static_cast<std::uint32_t>(iSent);
  m_szOutgoingSent += static_cast<std::size_t>(iSent);
  if (m_szOutgoingSent < m_strOutgoing.size()) return false;
  ++m_u32PacketsSent;
  TCommStackPacketRef pPacket = m_pSending;
  pPacket->vSetSentOn(m_u32Id);
  vLetGoOfSending();
  m_strOutgoing.clear();
  m_u8State = STATE_IDLE;
  vPacketWritten(pPacket, m_bNoticeWritten);
  return true;
}

void TNetPortConnection::vPacketWritten(const TCommStackPacketRef& pPacket, bool bNotice) {
  pPacket->vSetSent(true);
  if (!pPacket->bGetAnswered()) pPacket->vSetState(TCommStackPacket::STATE_SENT);
  bool bCompleted = false;
  const bool bAcknowledge = pPacket->strTypeName == "ServerAck" || pPacket->strTypeName == "ServerNack";
  if (!pPacket->bGetExpectsData() && bAcknowledge) {
    // An acknowledge expects nothing back: written is delivered.
    pPacket->vSetHandled(true);
    bCompleted = pPacket->bComplete(TCommStackPacket::STATUS_DELIVERED);
  } else if (pPacket->bGetExpectsData() && !pPacket->bGetAnswered()) {
    pPacket->vSetState(TCommStackPacket::STATE_WAITING);
  }
  if (pPacket->OnSent || (bCompleted && pPacket->OnAnswer) || bNotice) {
    Synchronize([&] {
      pPacket->vDoPacketSent();
      if (bCompleted) pPacket->vDoStateChanged();
      auto pSelf = pKeepAlive();
      if (bNotice && u8EventsEnabled == 1 && OnPacketWritten) OnPacketWritten(pPacket, this);
    });
  }
}

void TNetPortConnection::vReadData(TCustomWinSocket& socket) {
  if (!m_strParked.empty()) {
    const String strParked = std::exchange(m_strParked, String());
    if (!bOnFrame(socket, strParked)) return;
    vSendReady(socket);
  }
  if (!m_strUnread.empty()) {
    const String strUnread = std::exchange(m_strUnread, String());
    vCutFrames(socket, reinterpret_cast<const std::uint8_t*>(strUnread.data()), strUnread.size());
  } else {
    std::array<std::uint8_t, READ_CHUNK> au8Chunk;
    // One read a turn: what is left waits in the socket while the loop sends.
    const int iRead = socket.ReceiveBuf(au8Chunk.data(), static_cast<int>(au8Chunk.size()));
    if (iRead > 0) vCutFrames(socket, au8Chunk.data(), static_cast<std::size_t>(iRead));
  }
  m_u8State = STATE_IDLE;
}

void TNetPortConnection::vCutFrames(TCustomWinSocket& socket, const std::uint8_t* pu8At, std::size_t szLeft) {
  String strPayload;
  // Frame by frame: each is handled before the next is looked at, so what
  // a frame changes (the handshake completing) holds for the next one.
  while (szLeft > 0 && !Terminated()) {
    m_u8State = STATE_READ_DATA;
    // Asked afresh for each frame: the frame before may have completed the handshake.
    const std::uint32_t u32LengthLimit =
        m_bAuthenticated ? NetFrame::MAX_FRAME_LENGTH : NetFrame::HANDSHAKE_FRAME_LENGTH;
    const auto cut = m_Reader.tcCutFrame(pu8At, szLeft, strPayload, u32LengthLimit);
    if (cut == TNetFrameReader::TCut::tcNeedMore) return;
    if (cut == TNetFrameReader::TCut::tcTooLong) {
      // More than any handshake needs: the stranger goes without costing more.
      ++m_u32FramesDropped;
      vBreach(socket, "a frame too long for the handshake");
      return;
    }
    if (bOverBudget() && !bIsAcknowledge(strPayload)) {
      // The peer has not taken (or acknowledged) what it asked for: the
      // rest waits, and only its acknowledges are taken meanwhile.
      m_strParked = std::move(strPayload);
      m_strUnread.assign(reinterpret_cast<const char*>(pu8At), szLeft);
      return;
    }
    if (!bOnFrame(socket, strPayload)) return;
    // Its answers go out before the next frame is handled: replies never
    // wait behind a read, so the queue stays short and a peer that asks
    // faster than the desk answers is held back by TCP, not by a backlog.
    vSendReady(socket);
  }
}

void TNetPortConnection::vDecreaseActivityCount() {
  std::uint8_t u8Count = m_u8ActivityCount.load();
  while (u8Count > 0 && !m_u8ActivityCount.compare_exchange_weak(u8Count, u8Count - 1)) {
  }
}

void TNetPortConnection::vBreach(TCustomWinSocket& socket, const String& strWhat) {
  Synchronize([&] {
    auto pSelf = pKeepAlive();
    if (u8EventsEnabled == 1 && OnHandshakeBreach) OnHandshakeBreach(this, strWhat);
    socket.Close();
  });
}

bool TNetPortConnection::bTakeStrangersFrame(NetFrame::TDecodeResult result, std::uint16_t u16Type) {
  if (result == NetFrame::TDecodeResult::drOk) {
    switch (NetFrame::sfStrangersFrame(u16Type)) {
      case NetFrame::TStrangersFrame::sfPassword:
        if (!m_bPasswordHeard) return m_bPasswordHeard = true;
        break;
      case NetFrame::TStrangersFrame::sfAcknowledge:
        if (m_u8AcknowledgesHeard < NetFrame::STRANGERS_ACKNOWLEDGES) {
          ++m_u8AcknowledgesHeard;
          return true;
        }
        break;
      case NetFrame::TStrangersFrame::sfOther:
        break;
    }
  }
  ++m_u32StrayFrames;
  return false;
}

bool TNetPortConnection::bOnFrame(TCustomWinSocket& socket, const String& strPayload) {
  m_u8ActivityCount = ACTIVITY_FRAMES;
  m_u32BytesReceived += static_cast<std::uint32_t>(strPayload.size() + NetFrame::HEADER_LENGTH);
  ++m_u32PacketsReceived;
  const bool bAuthenticated = m_bAuthenticated;
  const bool bStranger = !bAuthenticated && m_u8Type != TYPE_OPENED;
  NetFrame::TMessage message;
  const auto result = NetFrame::drDecodePayload(strPayload, m_bCompressionOn, m_Compressor, message,
                                                bAuthenticated ? NetFrame::u32PayloadLimit
                                                : bStranger    ? NetFrame::u32StrangerPayloadLimit
                                                               : NetFrame::u32HandshakePayloadLimit);
  // A stranger's frame is judged here, so that one that keeps sending
  // costs the GUI thread nothing, nor a line per frame in the log.
  if (bStranger && !bTakeStrangersFrame(result, message.u16Type)) {
    ++m_u32FramesDropped;
    if (m_u32StrayFrames < STRAY_FRAMES_BREACH) return true;
    vBreach(socket, "frames outside the handshake");
    return false;
  }
  if (result != NetFrame::TDecodeResult::drOk) {
    ++m_u32FramesDropped;
    return true;
  }
  auto pPacket = std::make_shared<TCommStackPacket>();
  String strRemoteAddress;
  {
    std::lock_guard lock(m_Mutex);
    pPacket->strDestination = m_strLocalId + m_strRemoteId;
    strRemoteAddress = m_strRemoteAddress;
  }
  pPacket->strTypeName = strGetNetPacketTypeName(message.u16Type);
  pPacket->strKey = message.strKey;
  pPacket->strDescription = "Remote packet from " + strRemoteAddress;
  pPacket->strSourceAddress = strRemoteAddress;
  pPacket->vSetRemote(true);
  pPacket->vSetStatus(TCommStackPacket::STATUS_DELIVERED);
  pPacket->vSetState(TCommStackPacket::STATE_DONE);
  pPacket->strData = std::move(message.strData);
  // Before the handshake nothing is handled that has a body: none is parsed.
  if (bAuthenticated && bHasBody(message.u16Type)) pPacket->vCreateBody();
  vHandOver(pPacket);
  return true;
}

void TNetPortConnection::vHandOver(const TCommStackPacketRef& pPacket) {
  // The thread waits until the packet is handled: one frame at a time is
  // all a connection keeps from its peer, the rest waits in the socket and
  // TCP slows the peer down to the pace of the desk.
  Synchronize([&] {
    auto pSelf = pKeepAlive();
    // A handler that throws costs only its own packet.
    vDispatchEvent([&] {
      if (u8EventsEnabled == 1 && OnPacketReceived) OnPacketReceived(pPacket, this);
    });
  });
}
