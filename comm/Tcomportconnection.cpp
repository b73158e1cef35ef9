/*
 * Sends queued packets over one serial port, one at a time, and matches the frames that come back
 * to the packet in progress. The GUI thread queues and removes packets; the connection's own
 * thread takes the front one, writes it, waits for its answer, resends if allowed and completes
 * it. m_pCurrent links the two: removal clears it under the queue lock, and the thread touches the
 * packet only through bWithCurrent or in a synchronized call that checks it again. Callbacks run
 * on the GUI thread with the queue lock released, since their handlers may call back into this
 * connection.
 */
#include "comm/Tcomportconnection.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "comm/Commport.h"
#include "comm/Tcommstackpacket.h"
#include "comm/Vexonprotocoldatapacket.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"

namespace {

using TClock = std::chrono::steady_clock;

// The reads and the data packets that answer them.
constexpr struct {
  const char* pszRequest;
  std::uint8_t u8Answer;
} READS[] = {{"GET", vptSET}, {"GCD", vptSCD}, {"GMD", vptSMD}, {"VER", vptVRS}, {"CFG", vptCFS}};

// The data packet that answers a read; vptNONE when the request is none of
// the reads (then any data packet answers it).
std::uint8_t u8GetAnswerType(const String& strRequest) {
  // Reads carry their command right after the addresses and the length.
  if (strRequest.size() < 9) return vptNONE;
  // In "010203GET" the first six characters are skipped and GET is found at offset 6, which gives
  // vptSET.
  const String strCommand = strRequest.substr(6, 3);
  for (const auto& read : READS) {
    if (strCommand == read.pszRequest) return read.u8Answer;
  }
  return vptNONE;
}

// Uses the same table as the reads, so a new entry there is at once accepted as data too.
bool bIsDataType(std::uint8_t u8Type) {
  return std::any_of(std::begin(READS), std::end(READS), [u8Type](const auto& read) { return read.u8Answer == u8Type; });
}

}  // namespace

bool bReadSettingInt(const TXMLNode* pNode, const String& strName, const String& strDefault, std::int32_t& i32Value) {
  try {
    // When the conversion throws, the assignment does not happen and i32Value keeps what the
    // caller put in it.
    i32Value = pNode->i32GetAttributeValue(strName, strDefault);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The thread's own copy of what it needs from one packet. The answer wait works on this copy, so
// it goes on without touching a packet that may be removed meanwhile.
struct TComPortConnection::TRequest {
  TCommStackPacket* pPacket = nullptr;
  String strText;
  // The addressed slave: acknowledges, refusals and data count only from it.
  bool bHasSlave = false;
  std::uint32_t u32Slave = 0;
  std::uint8_t u8AnswerType = vptNONE;
  bool bExpectsData = false;
  bool bAcknowledged = false;
  // This connection completed the packet and owes its answer callback.
  bool bReport = false;
};

TComPortConnection::TComPortConnection(const String& strName)
    : m_strName(strName), m_pCommPort(std::make_unique<TCommPort>(nullptr)) {
  m_pCommPort->vSetPacketMode(true);
  m_pCommPort->vSetPacketModeType(pmtNORMAL);
  m_pCommPort->vSetPacketStartChar(2);
  m_pCommPort->vSetPacketEndChar(3);
  m_pCommPort->vSetDTRControl(dtrEnable);
  m_pCommPort->OnAfterOpen = [this](TObject*) { TThread::Synchronize([this] { vFire(OnPortOpened); }); };
  m_pCommPort->OnAfterClose = [this](TObject*) { TThread::Synchronize([this] { vFire(OnPortClosed); }); };
  m_pCommPort->OnBeforeSend = [this](const String& strFrame) { vOnBeforeSend(strFrame); };
  // Started last, because the thread uses the port and its handlers.
  Start();
}

TComPortConnection::~TComPortConnection() {
  // The flag has to be set before the wake-ups, or a woken thread would find no reason to stop and
  // sleep again. The two wakes reach the two places where it can wait: the queue and the answer.
  // The join comes last, before the members it uses are freed.
  Terminate();
  vWake();
  m_pCommPort->vWakePacketWaiters();
  // Closing here also ends a write that waits for room on a stalled line.
  m_pCommPort->Close();
  WaitFor();
}

// The empty locked block matters: callers set their flag without the lock, and passing through it
// ensures that the thread has either not yet checked the flag or is already asleep. Without it the
// notify could fall between check and sleep and be lost.
void TComPortConnection::vWake() {
  { std::lock_guard<std::mutex> lock(m_QueueMutex); }
  m_WakeCv.notify_all();
}

void TComPortConnection::vFire(const TComPortConnectionEvent& event) {
  if (event && bEventsEnabled) event(this);
}

void TComPortConnection::vOnBeforeSend(const String& strFrame) {
  {
    // Stored before the event, so that its handler reads this frame, and unlocked before
    // Synchronize, because strGetLastWritten takes the same lock on the GUI thread while this
    // thread waits.
    std::lock_guard<std::mutex> lock(m_TextMutex);
    m_strLastWritten = strFrame;
  }
  TThread::Synchronize([this] { vFire(OnDataWritten); });
}

String TComPortConnection::strGetLastWritten() const {
  std::lock_guard<std::mutex> lock(m_TextMutex);
  return m_strLastWritten;
}

// ---- The queue ----

void TComPortConnection::vQueuePacket(TCommStackPacket* pPacket) {
  if (pPacket == nullptr) return;
  // Set before the packet enters the queue; afterwards the thread could already have written it,
  // and STATE_CREATED would overwrite STATE_SENT.
  pPacket->vSetState(TCommStackPacket::STATE_CREATED);
  {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Queue.push_back(pPacket);
  }
  m_WakeCv.notify_all();
}

void TComPortConnection::vRemoveQueuedPacket(const String& strKey) {
  bool bDropped = false;
  {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    std::erase_if(m_Queue, [&](const TCommStackPacket* pPacket) { return pPacket->strKey == strKey; });
    if (m_pCurrent != nullptr && m_pCurrent->strKey == strKey) {
      // From here on bWithCurrent refuses the packet, and the flag ends the answer wait without a
      // time-out being reported.
      m_pCurrent = nullptr;
      m_bCurrentDropped = true;
      bDropped = true;
    }
  }
  // Outside the queue lock: the answer wait holds the component's lock.
  if (bDropped) m_pCommPort->vWakePacketWaiters();
}

std::uint32_t TComPortConnection::u32GetQueueCount() const {
  std::lock_guard<std::mutex> lock(m_QueueMutex);
  return static_cast<std::uint32_t>(m_Queue.size());
}

TCommStackPacket* TComPortConnection::pTakeNextPacket() {
  std::lock_guard<std::mutex> lock(m_QueueMutex);
  if (m_Queue.empty() || m_bHeld) return nullptr;
  m_pCurrent = m_Queue.front();
  m_Queue.pop_front();
  // Reset together with the new current packet, so that the removal of the last one does not cut
  // this one short.
  m_bCurrentDropped = false;
  return m_pCurrent;
}

// Runs f on the packet only while it is still the current one. The lock is held throughout, so a
// removal on the GUI thread waits until f is done. For that reason f must neither take the queue
// lock again nor call Synchronize, which would deadlock. False means either that the packet was
// let go or that f itself returned false.
template <class F>
bool TComPortConnection::bWithCurrent(TCommStackPacket* pPacket, F f) {
  std::lock_guard<std::mutex> lock(m_QueueMutex);
  if (m_pCurrent != pPacket) return false;
  return f(*pPacket);
}

void TComPortConnection::vSetHeld(bool bHeld) {
  {
    // Under the queue lock, so the thread cannot miss the wake between its
    // look at the flag and its wait.
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_bHeld = bHeld;
  }
  m_WakeCv.notify_all();
}

bool TComPortConnection::bGetIdle() const {
  std::lock_guard<std::mutex> lock(m_QueueMutex);
  // Packets still waiting in the queue do not count. Holding the queue does not stop the packet in
  // progress, so a caller that needs quiet sets the hold and then checks this.
  return m_pCurrent == nullptr;
}

// ---- The port ----

void TComPortConnection::vOpen() { m_pCommPort->Open(); }

bool TComPortConnection::bGetConnected() const { return m_pCommPort->bGetConnected(); }

void TComPortConnection::vRequestClose() {
  // The thread does the closing once it has left the current request, which ends as a time-out
  // unless it was already answered or removed.
  m_bCloseRequested = true;
  vWake();
  m_pCommPort->vWakePacketWaiters();
}

void TComPortConnection::vSaveData(TXMLNode* pNode) const {
  pNode->AddAttribute("PORT", NorvaBase::strIntToText(m_pCommPort->tdGetComPort()));
  pNode->AddAttribute("BAUD_RATE", NorvaBase::strIntToText(m_pCommPort->tdGetBaudRate()));
}

void TComPortConnection::vLoadData(TXMLNode* pNode) {
  std::int32_t i32Value = 0;
  // Checked before the cast, so that a number outside the enumeration leaves the port as it was.
  if (bReadSettingInt(pNode, "PORT", "0", i32Value) && i32Value >= cpCOM01 && i32Value <= cpCOM62) {
    m_pCommPort->vSetComPort(static_cast<TdComPort>(i32Value));
  }
  if (bReadSettingInt(pNode, "BAUD_RATE", "0", i32Value) && i32Value >= br1200 && i32Value < brLAST) {
    m_pCommPort->vSetBaudRate(static_cast<TdBaudRate>(i32Value));
  }
}

// ---- The thread ----

void TComPortConnection::Execute() {
  while (!Terminated()) {
    // Served before the next packet is taken; the exchange clears the request in the same step, so
    // one made during the close is kept for the next round.
    if (m_bCloseRequested.exchange(false)) m_pCommPort->Close();
    if (TCommStackPacket* pPacket = pTakeNextPacket()) {
      vSendPacket(pPacket);
      continue;
    }
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    // The last condition matches the one in pTakeNextPacket. Without the check for the hold, a
    // held queue with packets in it would keep this loop spinning.
    m_WakeCv.wait(lock, [this] { return Terminated() || m_bCloseRequested || (!m_Queue.empty() && !m_bHeld); });
  }
  m_pCommPort->Close();
}

// Takes no queue lock, since it is also called from inside the port's answer wait.
bool TComPortConnection::bStopWaiting() const { return Terminated() || m_bCloseRequested || m_bCurrentDropped; }

void TComPortConnection::vSendPacket(TCommStackPacket* pPacket) {
  TRequest request;
  request.pPacket = pPacket;
  const bool bTaken = bWithCurrent(pPacket, [&](TCommStackPacket& packet) {
    request.strText = packet.strData;
    request.bExpectsData = packet.bGetExpectsData();
    request.bAcknowledged = packet.bGetAcknowledged();
    return true;
  });
  if (!bTaken) return;
  // The slave's address is the first two characters in hex: "0A" gives 10. A text without it
  // accepts answers from any slave.
  if (request.strText.size() >= 2 && NorvaBase::bIsHexString(request.strText.substr(0, 2))) {
    request.bHasSlave = true;
    request.u32Slave = static_cast<std::uint32_t>(NorvaBase::StringHexToInt(request.strText.substr(0, 2)));
  }
  request.u8AnswerType = u8GetAnswerType(request.strText);

  const std::uint32_t u32AlarmMs = m_u32AlarmTime;
  // Read once per packet, so a change applies from the next one. With an alarm time of 2000 and 2
  // resends, a silent slave gets three writes and the time-out comes after about 6000 ms.
  std::uint32_t u32ResendsLeft = m_bResendEnabled ? m_u32ResendCount.load() : 0;
  bool bFinished = false;
  for (;;) {
    // Another party (the stack's ageing) may have completed it meanwhile.
    if (!bWithCurrent(pPacket, [](TCommStackPacket& packet) { return !packet.bGetAnswered(); })) {
      // Removed or completed elsewhere: neither a time-out nor a report is due from here.
      bFinished = true;
      break;
    }
    // Drops frames left from earlier writes. It has to precede the write, or it could discard the
    // new answer.
    m_pCommPort->ClearPacketBuffers();
    m_pCommPort->WriteString(request.strText);
    bWithCurrent(pPacket, [&](TCommStackPacket& packet) {
      // On a resend after an acknowledge the packet stays in STATE_WAITING, and the data alone
      // then completes it.
      if (!request.bAcknowledged) packet.vSetState(TCommStackPacket::STATE_SENT);
      return true;
    });
    TThread::Synchronize([this, pPacket] { vOnPacketSent(pPacket); });
    if (bAwaitAnswer(request, u32AlarmMs)) {
      bFinished = true;
      break;
    }
    if (bStopWaiting() || u32ResendsLeft == 0) break;
    --u32ResendsLeft;
  }
  if (!bFinished) {
    // False when another party completed the packet first; that party then reports it.
    request.bReport = bWithCurrent(
        pPacket, [](TCommStackPacket& packet) { return packet.bComplete(TCommStackPacket::STATUS_TIMEOUT); });
  }
  if (request.bReport) TThread::Synchronize([this, pPacket] { vOnPacketDone(pPacket); });
  std::lock_guard<std::mutex> lock(m_QueueMutex);
  // Covers the paths that did not go through vOnPacketDone. Only this thread makes a packet
  // current, so no newer one can be cleared here.
  m_pCurrent = nullptr;
}

// True means that the request is over, answered or let go; false leaves the caller to resend or to
// time out.
bool TComPortConnection::bAwaitAnswer(TRequest& request, std::uint32_t u32AlarmMs) {
  if (u32AlarmMs == 0) return false;
  // Fixed once per write, so frames that do not belong to the request cannot prolong the wait.
  const auto deadline = TClock::now() + std::chrono::milliseconds(u32AlarmMs);
  for (;;) {
    // Frames already received are examined before the stop flags and the clock, so an answer that
    // arrived just in time still counts.
    while (m_pCommPort->u32GetPacketCount() > 0) {
      if (bTakeAnswer(request, m_pCommPort->GetPacket(0, true))) return true;
    }
    if (bStopWaiting()) return m_bCurrentDropped;
    // Rounded up: with 0.4 ms left it waits 1 ms, where cutting to 0 would end the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return false;
    m_pCommPort->bWaitForPacket(static_cast<std::uint32_t>(left), [this] { return bStopWaiting(); });
  }
}

// Works in two steps: first the acknowledge or refusal, then, if the packet expects it, the data.
// A GET thus goes to STATE_WAITING on vptACK and is delivered on vptSET, while vptSCD is ignored.
// False means keep waiting.
bool TComPortConnection::bTakeAnswer(TRequest& request, const String& strText) {
  TVexonProtocolDataPacket answer;
  answer.vParsePacketText(strText);
  const std::uint8_t u8Type = answer.u8GetPacketType();
  if (u8Type != vptACK && u8Type != vptNACK && !bIsDataType(u8Type)) return false;
  // An answer names its sender second; a late answer of another slave must
  // not complete this request.
  if (request.bHasSlave && answer.u32GetMasterAddress() != request.u32Slave) return false;

  // Let go or completed elsewhere, the packet is finished all the same.
  auto finish = [&](std::uint8_t u8Status) {
    bWithCurrent(request.pPacket, [&](TCommStackPacket& packet) {
      // Set for a refusal too, as the slave has taken the packet in either case.
      packet.vSetAcknowledged(true);
      request.bReport = packet.bComplete(u8Status, strText);
      return true;
    });
    return true;
  };

  if (!request.bAcknowledged) {
    if (u8Type == vptNACK) return finish(TCommStackPacket::STATUS_REFUSED);
    if (u8Type != vptACK) return false;  // data before the acknowledge
    request.bAcknowledged = true;
    if (!request.bExpectsData) return finish(TCommStackPacket::STATUS_DELIVERED);
    const bool bHeld = bWithCurrent(request.pPacket, [](TCommStackPacket& packet) {
      packet.vSetAcknowledged(true);
      packet.vSetState(TCommStackPacket::STATE_WAITING);
      return true;
    });
    // If the packet was let go meanwhile, there is no point in waiting for its data.
    return !bHeld;
  }
  if (!request.bExpectsData) return false;
  const bool bAnswers = request.u8AnswerType == vptNONE ? bIsDataType(u8Type) : u8Type == request.u8AnswerType;
  return bAnswers && finish(TCommStackPacket::STATUS_DELIVERED);
}

void TComPortConnection::vOnPacketSent(TCommStackPacket* pPacket) {
  {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (m_pCurrent != pPacket) return;
  }
  // On the GUI thread, where alone packets are removed: it stays valid here.
  pPacket->vSetSent(true);
  // Called with the lock released, and after the sent flag is set, so that the handler sees it.
  pPacket->vDoPacketSent();
}

void TComPortConnection::vOnPacketDone(TCommStackPacket* pPacket) {
  {
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (m_pCurrent != pPacket) return;
    // Cleared before the callback, so that its handler finds the connection idle and the thread no
    // longer uses the packet. One removed before this point fires no callback.
    m_pCurrent = nullptr;
  }
  pPacket->vDoStateChanged();
}
