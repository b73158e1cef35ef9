// The comm stack packet: the unit of traffic between the windows, the COM-port
// slots and the Vod Odavovi.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/SysUtils.h"

class TXMLFile;
class TCommStackPacket;

using TCommStackPacketEvent = std::function<void(TCommStackPacket*)>;
// Packets are shared between the comm stack's list and the Vod Odavovi send
// queues, so a packet that the stack deletes while a connection is writing
// it stays alive until the write is done.
using TCommStackPacketRef = std::shared_ptr<TCommStackPacket>;

// One request or message: its type by name, addressing texts, payload, a
// status and a state, three countdowns in ticks of the comm stack's timer,
// flags, an optional tree body and three callbacks.
//
// Ownership: the comm stack's packet list owns every packet; link queues
// only refer to it. The packet owns its body.
// Threads: the texts, countdowns and callbacks are filled on the GUI thread
// before the packet is queued, and read by the link after the queue has
// handed it over. Status, state, flags and the answer text are read and
// written by the link threads and the GUI thread at once and are guarded.
// Links that write it hold it (vHoldForLink) until they let go: what they
// read (the texts) stays until then. Completion (bComplete) is one guarded
// step that succeeds once: it fixes status and state, which later writes
// then leave alone, and only its winner reports through vDoStateChanged,
// which fires the answer callback the first time it is called and never
// again.
class TCommStackPacket {
 public:
  enum : std::uint8_t {
    STATUS_PENDING = 0,
    STATUS_DELIVERED = 1,
    STATUS_TIMEOUT = 2,
    STATUS_REFUSED = 3,
    STATUS_TTL_OVER = 6
  };
  enum : std::uint8_t {
    STATE_NONE = 0,
    STATE_DONE = 1,
    STATE_ROUTED = 2,
    STATE_CREATED = 3,
    STATE_SENT = 4,
    STATE_WAITING = 5
  };

  // Texts empty, status and state 0, flags clear, alarm 10, linger 10,
  // time-to-live 60. A template gives its description, type name, key,
  // source address, address, data, the thing it tells the state of, alarm,
  // linger and the expects-data and remote flags.
  explicit TCommStackPacket(const TCommStackPacket* pTemplate = nullptr);
  ~TCommStackPacket();
  TCommStackPacket(const TCommStackPacket&) = delete;
  TCommStackPacket& operator=(const TCommStackPacket&) = delete;

  String strTypeName;        // from the message type table, e.g. "ServerAck", "GET"
  String strKey;             // 4 upper-case hex characters
  String strAddress;         // PC a Vod Odavovi packet goes to; empty: every PC
  String strSourceAddress;   // PC a received packet came from (its connection's remote address)
  String strData;            // Vexon packet text or message data text
  String strDescription;     // one line for the operator
  // "ComPort1".."ComPort8"; on a received packet the name of the connection
  // it came on, as that name stood then.
  String strDestination;
  // What the packet tells the state of (a slave's ID), or empty. A newer
  // broadcast of the same type about the same thing takes over the data of
  // one still waiting unsent in a connection's queue (TNetPortConnection).
  String strStateOf;

  // Countdowns in ticks of 1000 ms; the comm stack's timer runs them.
  std::uint32_t u32Alarm = 10;
  std::uint32_t u32Linger = 10;
  std::uint32_t u32TimeToLive = 60;

  TCommStackPacketEvent OnAnswer;  // completed: delivered, refused, timed out, out of time
  TCommStackPacketEvent OnSent;    // written to its link
  TCommStackPacketEvent OnSend;    // the comm stack's routing

  // Once the packet is completed, status, state and the answer text keep
  // what completion gave them: a late write by a link or the timer cannot
  // change the outcome that was reported.
  std::uint8_t u8GetStatus() const;
  void vSetStatus(std::uint8_t u8Status);
  std::uint8_t u8GetState() const;
  void vSetState(std::uint8_t u8State);

  bool bGetAcknowledged() const { return m_bAcknowledged.load(); }
  void vSetAcknowledged(bool bValue) { m_bAcknowledged.store(bValue); }
  bool bGetExpectsData() const { return m_bExpectsData.load(); }
  void vSetExpectsData(bool bValue) { m_bExpectsData.store(bValue); }
  bool bGetHandled() const { return m_bHandled.load(); }
  void vSetHandled(bool bValue) { m_bHandled.store(bValue); }
  bool bGetSent() const { return m_bSent.load(); }
  void vSetSent(bool bValue) { m_bSent.store(bValue); }
  // Sent on that Vod Odavovi connection: a packet queued on several is
  // written by each on its own (noted by the link, after the write).
  void vSetSentOn(std::uint32_t u32ConnectionId);
  bool bGetSentOn(std::uint32_t u32ConnectionId) const;
  // The links that hold the packet to write it: they read its data until
  // they let go, so its content is not dropped before that is 0.
  void vHoldForLink() { ++m_u32LinksHolding; }
  void vReleaseFromLink() { --m_u32LinksHolding; }
  std::uint32_t u32GetLinksHolding() const { return m_u32LinksHolding.load(); }
  bool bGetRemote() const { return m_bRemote.load(); }
  void vSetRemote(bool bValue) { m_bRemote.store(bValue); }
  // Set by completion only: the outcome has been (or is being) reported.
  bool bGetAnswered() const;
  // The peer has taken the packet: a slave acknowledged or refused it, or
  // the packet was completed as delivered or refused. A time-out or the end
  // of its time-to-live is no delivery.
  bool bGetDelivered() const;

  String strGetAnswer() const;
  void vSetAnswer(const String& strAnswer);

  // When not yet answered: status, state done and answered in one step (and
  // the answer text, in the second form); true for the one call that did
  // it, which then reports through vDoStateChanged.
  bool bComplete(std::uint8_t u8Status);
  bool bComplete(std::uint8_t u8Status, const String& strAnswer);

  // Fires OnSend, the comm stack's routing.
  void vSend();
  // Fires OnSent; the links call it right after writing the packet.
  void vDoPacketSent();
  // Fires OnAnswer the first time it is called; called by whoever
  // completed the packet.
  void vDoStateChanged();

  // Parses the data text into a new body, replacing any earlier one.
  void vCreateBody();
  // Frees the data text and the body (a handled packet needs neither);
  // returns the bytes the text held. Not while a link may still read them.
  std::size_t szDropContent();
  TXMLFile* pGetBody() const { return m_pBody.get(); }

 private:
  bool bCompleteWith(std::uint8_t u8Status, const String* pstrAnswer);

  std::unique_ptr<TXMLFile> m_pBody;
  // Flags set by one thread and read by others: atomics.
  std::atomic<bool> m_bAcknowledged{false};
  std::atomic<bool> m_bExpectsData{false};
  std::atomic<bool> m_bHandled{false};
  std::atomic<bool> m_bSent{false};
  std::atomic<bool> m_bRemote{false};
  std::atomic<std::uint32_t> m_u32LinksHolding{0};
  // The answer callback has fired (or is firing).
  std::atomic<bool> m_bReported{false};
  // Guards status, state, answered and the answer text (link threads and
  // the GUI thread), and makes completion one step.
  mutable std::mutex m_mutex;
  std::uint8_t m_u8Status = STATUS_PENDING;
  std::uint8_t m_u8State = STATE_NONE;
  bool m_bAnswered = false;
  String m_strAnswer;
  std::vector<std::uint32_t> m_SentOn;
};
