// One COM-port slot: a worker thread that owns a serial port component and a
// send queue, writes one packet at a time, waits for its answer, resends and
// completes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/SysUtils.h"
#include "platform/Thread.h"

class TCommPort;
class TCommStackPacket;
class TComPortConnection;
class TXMLNode;

using TComPortConnectionEvent = std::function<void(TComPortConnection*)>;

// A setting of the tree as an integer: the attribute's value, or strDefault
// when it is missing; false (i32Value untouched) when the text is no integer.
bool bReadSettingInt(const TXMLNode* pNode, const String& strName, const String& strDefault, std::int32_t& i32Value);

// Ownership: owns its serial port component; refers to the queued packets,
// which belong to the comm stack. After vRemoveQueuedPacket(key) returns,
// the connection never touches that packet again, even when it was being
// sent: the packet's owner may free it at once.
// Threads: runs from construction until destruction (the destructor stops and
// joins it). The GUI thread queues, removes, opens and requests closing; the
// thread writes, waits and completes. m_QueueMutex guards the queue, the
// current packet and every touch of that packet by the thread; the thread
// never holds it while it hands over to the GUI thread. The packet's sent
// and answer callbacks and the three closures run on the GUI thread
// (TThread::Synchronize). The thread sleeps until a packet is queued, a close
// is requested, an answer arrives or it is stopped.
// Bad input: answers that fail to parse, come from another slave or are of
// the wrong kind are dropped and the wait goes on; a packet without answer
// completes with status 2 after its attempts.
class TComPortConnection : public TThread {
 public:
  explicit TComPortConnection(const String& strName);
  ~TComPortConnection() override;

  // Appends the packet (state 3) and wakes the thread. The packet must stay
  // alive until it is completed or removed here.
  void vQueuePacket(TCommStackPacket* pPacket);
  // Removes the packet with that key from the queue, or lets go of it when it
  // is being sent (its wait ends, it is not completed by this connection).
  void vRemoveQueuedPacket(const String& strKey);
  std::uint32_t u32GetQueueCount() const;

  void vOpen();
  bool bGetConnected() const;
  TCommPort* pGetCommPort() const { return m_pCommPort.get(); }
  // The thread closes the port once the packet in flight is done; a request
  // made while a packet waits for its answer ends that wait, and the packet
  // completes as timed out. Never lost.
  void vRequestClose();

  // While held the thread takes no packet from its queue, so that the
  // channel selector alone talks on the port; queued packets wait. Releasing
  // wakes the thread. bGetIdle: no packet is being sent.
  void vSetHeld(bool bHeld);
  bool bGetIdle() const;

  // PORT and BAUD_RATE of the serial port component (CONNECTED is the caller's).
  void vSaveData(TXMLNode* pNode) const;
  void vLoadData(TXMLNode* pNode);

  String strGetName() const { return m_strName; }
  String strGetKey() const { return m_strKey; }
  void vSetKey(const String& strKey) { m_strKey = strKey; }
  // The last framed text written, as handed to OnBeforeSend.
  String strGetLastWritten() const;

  void vSetAlarmTime(std::uint32_t u32Ms) { m_u32AlarmTime = u32Ms; }
  std::uint32_t u32GetAlarmTime() const { return m_u32AlarmTime; }
  void vSetResendCount(std::uint32_t u32Count) { m_u32ResendCount = u32Count; }
  std::uint32_t u32GetResendCount() const { return m_u32ResendCount; }
  void vSetResendEnabled(std::uint8_t u8Enabled) { m_bResendEnabled = u8Enabled != 0; }
  bool bGetResendEnabled() const { return m_bResendEnabled; }

  // Fire on the GUI thread while the events flag is set; bound before use.
  TComPortConnectionEvent OnPortOpened;
  TComPortConnectionEvent OnPortClosed;
  TComPortConnectionEvent OnDataWritten;
  std::atomic<bool> bEventsEnabled{true};

 protected:
  void Execute() override;

 private:
  // What the thread knows of the packet it sends.
  struct TRequest;

  void vWake();
  TCommStackPacket* pTakeNextPacket();
  // GUI thread: the packet's sent flag and callback; its answer callback.
  void vOnPacketSent(TCommStackPacket* pPacket);
  void vOnPacketDone(TCommStackPacket* pPacket);
  // Stores the framed text and hands the data-written closure over.
  void vOnBeforeSend(const String& strFrame);
  void vSendPacket(TCommStackPacket* pPacket);
  // Polls the received packets until the attempt's deadline; true when the
  // packet is finished (completed or let go).
  bool bAwaitAnswer(TRequest& request, std::uint32_t u32AlarmMs);
  // Classifies one received text; true when it finished the packet.
  bool bTakeAnswer(TRequest& request, const String& strText);
  // Runs f on the current packet under the queue lock; false when the packet
  // has been let go meanwhile.
  template <class F>
  bool bWithCurrent(TCommStackPacket* pPacket, F f);
  bool bStopWaiting() const;
  void vFire(const TComPortConnectionEvent& event);

  const String m_strName;
  String m_strKey;
  std::unique_ptr<TCommPort> m_pCommPort;

  // Guarded by m_QueueMutex: the queue, the current packet.
  mutable std::mutex m_QueueMutex;
  std::condition_variable m_WakeCv;
  std::deque<TCommStackPacket*> m_Queue;
  TCommStackPacket* m_pCurrent = nullptr;
  // Set with m_pCurrent cleared by a removal; read by the answer wait.
  std::atomic<bool> m_bCurrentDropped{false};
  std::atomic<bool> m_bCloseRequested{false};
  std::atomic<bool> m_bHeld{false};

  mutable std::mutex m_TextMutex;  // the last written text (thread writes, GUI reads)
  String m_strLastWritten;

  std::atomic<std::uint32_t> m_u32AlarmTime{2000};
  std::atomic<std::uint32_t> m_u32ResendCount{0};
  std::atomic<bool> m_bResendEnabled{false};
};
