/*
 * Keeps a packet's outcome consistent while several threads work on it. Status, state, answer text
 * and the answered flag change under one mutex, and bCompleteWith closes them for good: the first
 * caller gets true and then owes the call to vDoStateChanged, later callers get false and change
 * nothing. The callbacks run outside that mutex, so a handler can read the status or the answer.
 */
#include "comm/Tcommstackpacket.h"

#include <algorithm>

#include "foundation/Txmlfile.h"

// Destination, time-to-live and the three callbacks are not taken from the template; they start at
// their defaults.
TCommStackPacket::TCommStackPacket(const TCommStackPacket* pTemplate) {
  if (pTemplate == nullptr) return;
  strDescription = pTemplate->strDescription;
  strTypeName = pTemplate->strTypeName;
  strKey = pTemplate->strKey;
  strSourceAddress = pTemplate->strSourceAddress;
  strAddress = pTemplate->strAddress;
  strData = pTemplate->strData;
  strStateOf = pTemplate->strStateOf;
  u32Alarm = pTemplate->u32Alarm;
  u32Linger = pTemplate->u32Linger;
  vSetExpectsData(pTemplate->bGetExpectsData());
  vSetRemote(pTemplate->bGetRemote());
}

TCommStackPacket::~TCommStackPacket() = default;

std::uint8_t TCommStackPacket::u8GetStatus() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_u8Status;
}

void TCommStackPacket::vSetStatus(std::uint8_t u8Status) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bAnswered) m_u8Status = u8Status;
}

std::uint8_t TCommStackPacket::u8GetState() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_u8State;
}

void TCommStackPacket::vSetState(std::uint8_t u8State) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bAnswered) m_u8State = u8State;
}

bool TCommStackPacket::bGetAnswered() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bAnswered;
}

bool TCommStackPacket::bGetDelivered() const {
  if (bGetAcknowledged()) return true;
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bAnswered && (m_u8Status == STATUS_DELIVERED || m_u8Status == STATUS_REFUSED);
}

String TCommStackPacket::strGetAnswer() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strAnswer;
}

void TCommStackPacket::vSetAnswer(const String& strAnswer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bAnswered) m_strAnswer = strAnswer;
}

bool TCommStackPacket::bComplete(std::uint8_t u8Status) {
  return bCompleteWith(u8Status, nullptr);
}

bool TCommStackPacket::bComplete(std::uint8_t u8Status, const String& strAnswer) {
  return bCompleteWith(u8Status, &strAnswer);
}

bool TCommStackPacket::bCompleteWith(std::uint8_t u8Status, const String* pstrAnswer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // If one thread completes with STATUS_TIMEOUT and another then with STATUS_DELIVERED, the second
  // gets false and the status stays 2.
  if (m_bAnswered) return false;
  m_bAnswered = true;
  // Null means that no text was given, so one set earlier through vSetAnswer stays.
  if (pstrAnswer != nullptr) m_strAnswer = *pstrAnswer;
  m_u8Status = u8Status;
  m_u8State = STATE_DONE;
  return true;
}

void TCommStackPacket::vSetSentOn(std::uint32_t u32ConnectionId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_SentOn.push_back(u32ConnectionId);
}

bool TCommStackPacket::bGetSentOn(std::uint32_t u32ConnectionId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::find(m_SentOn.begin(), m_SentOn.end(), u32ConnectionId) != m_SentOn.end();
}

void TCommStackPacket::vSend() {
  if (OnSend) OnSend(this);
}

void TCommStackPacket::vDoPacketSent() {
  if (OnSent) OnSent(this);
}

void TCommStackPacket::vDoStateChanged() {
  // The exchange reads and sets in one step, so of two callers at once just one goes on.
  if (m_bReported.exchange(true)) return;
  if (OnAnswer) OnAnswer(this);
}

void TCommStackPacket::vCreateBody() {
  // Parsed into a local first: if parsing throws, the earlier body stays in place.
  auto pBody = std::make_unique<TXMLFile>();
  pBody->vSetAsText(strData);
  m_pBody = std::move(pBody);
}

std::size_t TCommStackPacket::szDropContent() {
  const std::size_t szBytes = strData.size();
  // The swap hands the buffer to a temporary that dies at once.
  String().swap(strData);
  m_pBody.reset();
  return szBytes;
}
