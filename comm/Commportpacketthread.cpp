/*
 * Waits for bytes on the port, reads them under the component's lock and either cuts them into
 * packets or collects them raw, then hands the matching event to the GUI thread. A cycle runs from
 * Execute through vService and strReadLocked to the cutter, whose callback stores each packet with
 * its log line. That lock is not recursive: the cutting, storing and trimming helpers rely on the
 * caller holding it, while the public accessors take it themselves. Events go out after it is
 * released, because looking up a handler takes it again.
 */
#include "comm/Commportpacketthread.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "comm/Commport.h"
#include "foundation/NorvaBase.h"

namespace {

constexpr std::uint8_t ESCAPE_EVERY_BYTE = 4;
// Bytes, Open, Close and stopping all wake the thread at once; the bound is
// only a safety net and keeps an idle port nearly free of wake-ups.
constexpr std::uint32_t IDLE_WAIT_MS = 1000;
// A hung-up line stays readable; this is the pause between looks at it.
constexpr std::uint32_t HANGUP_PAUSE_MS = 100;

}  // namespace

TPacketThread::TPacketThread(TCommPort& port) : m_Port(port) { Start(); }

TPacketThread::~TPacketThread() {
  // Terminate comes before the wake so that a sleeper rechecking its condition sees it. WaitFor
  // must return before the members Execute uses are destroyed.
  Terminate();
  vWake();
  WaitFor();
}

void TPacketThread::vWake() {
  {
    std::lock_guard<std::mutex> lock(m_WakeMutex);
    // The flag outlasts the call: a wake that arrives while nobody sleeps makes the next vSleep
    // return at once.
    m_bWoken = true;
  }
  m_WakeCv.notify_all();
}

void TPacketThread::vSleep(std::uint32_t u32TimeoutMs) {
  std::unique_lock<std::mutex> lock(m_WakeMutex);
  m_WakeCv.wait_for(lock, std::chrono::milliseconds(u32TimeoutMs), [this] { return m_bWoken || Terminated(); });
  // Several wakes before this point count as one.
  m_bWoken = false;
}

void TPacketThread::Execute() {
  // The log needs no trimming here: every line is added after a trim.
  while (!Terminated()) {
    if (!m_Port.m_Serial.bIsOpen()) {
      vSleep(IDLE_WAIT_MS);
      continue;
    }
    switch (m_Port.m_Serial.swrWaitReadable(IDLE_WAIT_MS)) {
      case TSerialWaitResult::swrReadable:
        vService();
        break;
      case TSerialWaitResult::swrHangup:
        // The far end is gone; pause instead of spinning until someone
        // closes or reopens the port.
        vSleep(HANGUP_PAUSE_MS);
        break;
      default:
        break;
    }
  }
}

void TPacketThread::vService() {
  std::uint32_t u32Packets = 0;
  bool bData = false;
  {
    std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
    const String strData = strReadLocked(0);
    // Another thread's strRead or a clear may take the bytes between the wait and this lock, so an
    // empty read is normal.
    if (strData.empty()) return;
    if (m_Port.m_bPacketMode) {
      u32Packets = u32CutPackets(strData);
    } else {
      vReadData(strData);
      bData = true;
    }
  }
  if (u32Packets > 0) {
    m_Port.m_PacketCv.notify_all();
    // One event covers the whole batch: a read that completes three packets fires it once, so a
    // handler may find several in the list.
    if (m_Port.m_bEventsEnabled) vSynchronizeReceived(m_Port.m_OnPacketReceived);
  }
  if (bData) vSynchronizeReceived(m_Port.m_OnDataReceived);
}

void TPacketThread::vSynchronizeReceived(const TNotifyEvent& handler) {
  // The argument refers to the component's own field, which other threads may rebind, so it is
  // tested through a copy taken under the lock.
  if (!m_Port.GetHandler(handler)) return;
  TThread::Synchronize([this, &handler] {
    try {
      m_Port.vFireReceived(handler);
    } catch (...) {
      // A handler's failure must not end the reader.
    }
  });
}

String TPacketThread::strRead(std::uint32_t u32Count) {
  // Bytes taken this way never reach the cutter or the raw buffer.
  std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
  return strReadLocked(u32Count);
}

String TPacketThread::strReadLocked(std::uint32_t u32Count) {
  const std::size_t nWant = u32Count == 0 ? SIZE_MAX : u32Count;
  String strData;
  char acBuffer[4096];
  while (strData.size() < nWant) {
    const auto u32Ask = static_cast<std::uint32_t>(std::min(sizeof(acBuffer), nWant - strData.size()));
    const std::uint32_t u32Got = m_Port.m_Serial.u32Read(acBuffer, u32Ask);
    strData.append(acBuffer, u32Got);
    // A short read means nothing more is waiting. With exactly 4096 bytes waiting, the first read
    // is full and a second one returning 0 ends the loop.
    if (u32Got < u32Ask) break;
  }
  // Recording here means that bytes discarded by a clear still show up in the read debug buffer.
  if (!strData.empty()) vAppendLimited(m_strReadDebug, strData);
  return strData;
}

void TPacketThread::vClearFrameStateLocked() {
  strReadLocked(0);
  m_Cutter.vReset();
  m_strRawData.clear();
}

void TPacketThread::vStorePacket(const String& strPacket, const String& strFrame) {
  // Trimming to 99 leaves room for the new line, so the log never exceeds 100.
  vTrimLog(COMMUNICATION_LOG_MAX - 1);
  m_CommunicationLog.Add("RX: " + NorvaBase::strEscapeText(strFrame, ESCAPE_EVERY_BYTE));
  m_Port.m_Packets.push_back(strPacket);
  while (m_Port.m_Packets.size() > PACKET_LIST_MAX) m_Port.m_Packets.pop_front();
}

std::uint32_t TPacketThread::u32CutPackets(const String& strData) {
  // The settings are sampled once per batch; a change applies from the next read, even to a frame
  // already begun.
  TPacketCutter::TFraming framing;
  framing.cStart = m_Port.m_cPacketStartChar;
  framing.cEnd = m_Port.m_cPacketEndChar;
  framing.bLength = m_Port.m_PacketModeType == pmtNORVA_NMS;
  framing.u16MaxLength = m_Port.m_u16MaxPacketLen;
  return m_Cutter.u32Cut(strData, framing,
                         [this](const String& strPacket, const String& strFrame) { vStorePacket(strPacket, strFrame); });
}

void TPacketThread::vReadData(const String& strData) {
  m_strRawData += strData;
  // Drops the oldest bytes: 65000 held plus 1000 new makes 66000, so 464 go.
  if (m_strRawData.size() > RAW_BUFFER_MAX) m_strRawData.erase(0, m_strRawData.size() - RAW_BUFFER_MAX);
}

void TPacketThread::vTrimLog(int iKeep) {
  while (m_CommunicationLog.Count() > iKeep) m_CommunicationLog.Delete(0);
}

void TPacketThread::vAppendLimited(String& strBuffer, const String& strData) {
  // Trimming precedes the append, so the newest data is kept whole and the buffer may exceed the
  // limit until the next call. At 1001 bytes, 101 are erased and 900 stay.
  if (strBuffer.size() > DEBUG_BUFFER_LIMIT) strBuffer.erase(0, strBuffer.size() - DEBUG_BUFFER_KEEP);
  strBuffer += strData;
}

String TPacketThread::GetDebugReadBuffer() {
  std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
  return std::exchange(m_strReadDebug, String());
}

String TPacketThread::GetDebugWriteBuffer() {
  std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
  return std::exchange(m_strWriteDebug, String());
}

void TPacketThread::ClearDebugBuffers() {
  std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
  m_strReadDebug.clear();
  m_strWriteDebug.clear();
}

void TPacketThread::vAddTxLine(const String& strFrame) {
  std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
  // Writers trim too: a port that only writes would otherwise grow the log
  // between the reader's cycles.
  vTrimLog(COMMUNICATION_LOG_MAX - 1);
  m_CommunicationLog.Add("TX: " + NorvaBase::strEscapeText(strFrame, ESCAPE_EVERY_BYTE));
}

void TPacketThread::vAddWrittenData(const String& strFrame) {
  std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
  vAppendLimited(m_strWriteDebug, strFrame);
}

String TPacketThread::strGetRawData() const {
  std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
  return m_strRawData;
}

void TPacketThread::vCopyCommunicationLog(TStrings* pLines) const {
  std::lock_guard<std::mutex> lock(m_Port.m_Mutex);
  pLines->Clear();
  for (int i = 0; i < m_CommunicationLog.Count(); ++i) pLines->Add(m_CommunicationLog[i]);
}

// ---- TPacketCutter ----

void TPacketCutter::vReset() {
  m_strPacket.clear();
  m_strFrame.clear();
  m_u16ExpectedLength = 0;
  m_bLengthKnown = false;
  m_bInFrame = false;
}

void TPacketCutter::vStart(char cStart) {
  vReset();
  m_strFrame.assign(1, cStart);
  m_bInFrame = true;
}

void TPacketCutter::vComplete(const TOnPacket& onPacket) {
  // The callback receives references to the members, so the reset has to follow it.
  onPacket(m_strPacket, m_strFrame);
  vReset();
}

std::uint32_t TPacketCutter::u32Cut(const String& strData, const TFraming& framing, const TOnPacket& onPacket) {
  std::uint32_t u32Packets = 0;
  for (const char c : strData) {
    if (!m_bInFrame) {
      if (c == framing.cStart) vStart(c);
      continue;
    }
    if (framing.bLength) {
      // A start character inside a length-framed packet is data.
      m_strPacket += c;
      m_strFrame += c;
      if (!m_bLengthKnown) {
        if (m_strPacket.size() < 2) continue;
        // The unsigned casts keep bytes from 0x80 up from being sign-extended. Bytes 00 03 give 3.
        m_u16ExpectedLength = static_cast<std::uint16_t>((static_cast<unsigned char>(m_strPacket[0]) << 8) |
                                                         static_cast<unsigned char>(m_strPacket[1]));
        if (m_u16ExpectedLength > framing.u16MaxLength) {
          vReset();
          continue;
        }
        m_bLengthKnown = true;
        // Drops the length bytes from the packet so that its size counts data and CRC alone. For
        // length 3 it completes at 5 bytes, CRC included, while the frame holds 8 with start and
        // length.
        m_strPacket.clear();
      } else if (m_strPacket.size() == static_cast<std::size_t>(m_u16ExpectedLength) + 2) {
        vComplete(onPacket);  // data and the two CRC bytes
        ++u32Packets;
      }
      continue;
    }
    if (c == framing.cStart) {
      vStart(c);  // a lost end character: the newer frame wins
    } else if (c == framing.cEnd) {
      m_strFrame += c;
      vComplete(onPacket);
      ++u32Packets;
    } else if (m_strPacket.size() >= FRAME_MAX) {
      // A packet of exactly 1024 bytes can still be completed by an end character; another data
      // byte discards it.
      vReset();  // no end character in sight: wait for the next start
    } else {
      m_strPacket += c;
      m_strFrame += c;
    }
  }
  return u32Packets;
}
