// One Vod Odavovi TCP connection: a worker thread that owns one socket, a
// send queue of packets, a compressor and the frame reader.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comm/Tnetportframe.h"
#include "foundation/Tcompressor.h"
#include "platform/ScktComp.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"

class TCommStackPacket;
class TNetPortConnection;
class TXMLNode;

// What the connections hold for their peers, all together, in bytes (see the
// budget below): shared by the port and its connections, each counting its
// own in. Any thread.
struct TPeersBudget {
  std::atomic<std::size_t> szHeldBytes{0};
  std::atomic<std::size_t> szMaxBytes{32 * 1024 * 1024};
};

// Packets are shared between the comm stack's list and the send queues, so a
// packet that the stack deletes while a connection is writing it stays alive
// until the write is done.
using TCommStackPacketRef = std::shared_ptr<TCommStackPacket>;
using TNetConnectionEvent = std::function<void(TNetPortConnection*)>;
using TNetPacketEvent = std::function<void(const TCommStackPacketRef&, TNetPortConnection*)>;

// Ownership: the net port holds every connection by shared_ptr and deletes
// it once it has left the port's list and its thread has ended. The
// connection owns its socket (shared with the socket's own hand-overs) and
// its client socket; the queue shares its packets with the comm stack.
//
// Threads: the thread runs from construction until the destructor (or
// vClose, or a disconnect) stops it. It blocks in poll() until bytes arrive,
// a packet is queued, the socket can take more bytes or it is stopped. It
// writes frames, reads frames and builds the received packets; everything
// that reaches other objects (received packets, the packets' sent and
// answer callbacks, socket notifications) is handed to the GUI thread with
// TThread::Synchronize, in the order in which it happened. Every other
// member runs on the GUI thread. Shared state: m_Mutex guards the queue, the
// socket pointer and the texts; counters and the state are atomics.
//
// Budget: frames are handed over one at a time, each handled before the
// next is cut from the bytes read, so a connection never holds more than one
// read (64 KB), one frame and its message; while the desk is busy with its
// frame, the connection reads nothing and TCP slows its peer down. After
// each frame handed over, it writes what the socket takes of its queue, so
// answers go out between the requests of one read rather than after them.
// What it holds for its peer has a budget: its unsent packets
// (MAX_UNSENT_PACKETS), and in bytes (MAX_HELD_BYTES) those and the ones
// written and not yet acknowledged (or answered, or timed out), while the
// socket buffers hold them compressed, many times smaller (but for a
// slave's state, which goes at the desk's pace, not the peer's asking);
// each packet counts HELD_PACKET_OVERHEAD more for its row. A large
// packet's data goes once written (OnPacketWritten), yet it counts until
// done: the budget bounds what the desk builds for a peer that takes none
// of it, or the buffers would swallow reply after reply. All peers
// together have a budget of bytes too (TPeersBudget); past it, a
// connection holding more than its share (a sixteenth of its own budget)
// holds back as well, so many peers cannot add up their budgets, and
// one that reads and acknowledges keeps going. Held back, the thread takes
// only acknowledges, which are what let it go on: the first other frame
// waits, with the rest of its read, and the thread reads nothing more until
// the peer has taken and acknowledged enough (or the replies' alarms have
// run out), so a peer that asks and never reads is held back by TCP, with no
// request lost; it then holds at most the budget, the answers to one frame
// and the rest of one read. The port closes a connection whose peer takes
// nothing for long while it is held back.
//
// Before the handshake has completed (bGetAuthenticated), the peer is a
// stranger: a frame longer than HANDSHAKE_FRAME_LENGTH closes the connection
// before its bytes are collected, no payload inflates past the handshake's
// bound, and no body is parsed. On an accepted connection, a frame that is
// no part of the handshake (another type, from its head; a bad frame; more
// passwords or acknowledges than it needs) is dropped here, never handed
// over, and the STRAY_FRAMES_BREACH-th closes the connection as a breach. Each frame is judged by the state that the
// frames before it left, so what comes right after the grant in one read
// counts as authenticated. After it, each type inflates to its own bound.
//
// Bad input: a bad frame (bad length, a payload that does not inflate, is
// too short, has no hex type or inflates past its bound) is dropped and
// counted, and the reader goes on with the bytes after it.
class TNetPortConnection : public TThread,
                           public std::enable_shared_from_this<TNetPortConnection> {
 public:
  enum : std::uint8_t { TYPE_NONE = 0, TYPE_ACCEPTED = 1, TYPE_OPENED = 2 };
  enum : std::uint8_t {
    STATE_IDLE = 0,
    STATE_CONNECT = 1,
    STATE_DISCONNECT = 2,
    STATE_SEND_DATA = 3,
    STATE_SEND_PACKET = 4,
    STATE_WAIT_PACKET = 5,
    STATE_READ_DATA = 6,
    STATE_PING = 7
  };

  // Counts what it holds into the budget of all peers given (null: one of
  // its own).
  explicit TNetPortConnection(std::shared_ptr<TPeersBudget> pAllPeers = nullptr);
  ~TNetPortConnection() override;

  // Takes the socket in use and binds its notifications to this connection.
  void vSetSocket(const std::shared_ptr<TCustomWinSocket>& pSocket);
  // Connects out to the address and port (type 2); a socket in use that is
  // not connected is dropped first. Does nothing while connected. Returns at
  // once: the name is looked up and the connect made on the connection's
  // thread.
  void vOpen(const String& strAddress, const String& strPort);
  // Closes the socket (a connected one reports its disconnect at once) and
  // ends the thread, also when no socket was ever set. Once closing, a
  // connection is not opened again.
  void vClose();
  bool bGetConnected() const;

  String strGetRemoteAddress() const;
  String strGetRemotePort() const;
  String strGetLocalAddress() const;
  String strGetLocalPort() const;
  // LOCAL_ID followed by REMOTE_ID; two connections may share it.
  String strGetName() const;
  String strGetLocalId() const;
  void vSetLocalId(const String& strId);
  String strGetRemoteId() const;
  void vSetRemoteId(const String& strId);
  String strGetSoftwareVersion() const;
  std::uint32_t u32GetSoftwareVersionNumber() const { return m_u32SoftwareVersionNumber; }
  // The identity of this connection, never shared with another one.
  std::uint32_t u32GetId() const { return m_u32Id; }

  // Gives a packet without key a random one and appends it; wakes the thread.
  void vQueuePacket(const TCommStackPacketRef& pPacket);
  // When the last queued packet about the newer packet's thing (strStateOf)
  // is still unsent and of the same type, it takes over the newer one's data
  // and true is returned: a peer that reads slower than updates come gets
  // the latest state, and the queue holds no more than one such packet a
  // thing. False when there is none, or it is of another type (a create or
  // close between two updates keeps its place).
  bool bRefreshQueued(const TCommStackPacket& newer);
  // Takes the packets out of the queue, each in constant time; those not
  // queued here are passed over.
  void vRemovePackets(const std::vector<const TCommStackPacket*>& packets);
  std::uint32_t u32GetQueueCount() const;
  // What the queued packets hold, as counted against MAX_HELD_BYTES.
  std::size_t szGetQueuedBytes() const;
  static constexpr std::uint32_t STRAY_FRAMES_BREACH = 8;
  static constexpr std::uint32_t MAX_UNSENT_PACKETS = 512;
  static constexpr std::size_t MAX_HELD_BYTES = 8 * 1024 * 1024;
  // A held packet counts its data and this for its texts, its object and
  // its row in the comm stack.
  static constexpr std::size_t HELD_PACKET_OVERHEAD = 512;
  // Past the budget, the thread takes only acknowledges meanwhile.
  bool bGetHoldingBack() const { return m_bHoldingBack.load(); }
  // GUI thread, at each look of the port's clock: whether the connection
  // has had bytes to send, and the peer has taken none, for the time given,
  // counted from the first look that found it so. (Held back or not: its
  // waiting packets age out of the queue, and it reads on.)
  bool bStalledFor(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration timeout);
  // Bytes waiting in the socket; 0 when not connected.
  std::uint32_t u32GetPendingBytes() const;

  void vSaveData(TXMLNode* pNode) const;
  void vSaveServerInfo(TXMLNode* pNode) const;
  // SOFTWARE_VERSION and SOFTWARE_VERSION_NUMBER of a SERVER node, then the
  // server-info-loaded callback. A number that is no integer reads as 0.
  void vLoadServerInfo(TXMLNode* pNode);

  std::uint8_t u8GetType() const { return m_u8Type; }
  void vSetType(std::uint8_t u8Type) { m_u8Type = u8Type; }
  std::uint8_t u8GetState() const { return m_u8State.load(); }
  std::uint8_t u8GetErrorKind() const { return m_u8ErrorKind; }
  std::uint32_t u32GetBytesReceived() const { return m_u32BytesReceived.load(); }
  std::uint32_t u32GetBytesSent() const { return m_u32BytesSent.load(); }
  std::uint32_t u32GetPacketsReceived() const { return m_u32PacketsReceived.load(); }
  std::uint32_t u32GetPacketsSent() const { return m_u32PacketsSent.load(); }
  // Frames that arrived whole but gave no packet.
  std::uint32_t u32GetFramesDropped() const { return m_u32FramesDropped.load(); }
  // Recent traffic for the connection views: ACTIVITY_FRAMES on every frame
  // received, counted down by the view's timer (GUI thread) to 0.
  static constexpr std::uint8_t ACTIVITY_FRAMES = 3;
  std::uint8_t u8GetActivityCount() const { return m_u8ActivityCount.load(); }
  // One step down, not below 0; a frame arriving meanwhile wins.
  void vDecreaseActivityCount();

  // The session's handshake on this connection (GUI thread): whether the
  // peer has authenticated, and whether this PC has sent its password here.
  bool bGetAuthenticated() const { return m_bAuthenticated; }
  void vSetAuthenticated(bool bValue) { m_bAuthenticated = bValue; }
  bool bGetPasswordSent() const { return m_bPasswordSent; }
  void vSetPasswordSent(bool bValue) { m_bPasswordSent = bValue; }
  // The peer's password was wrong: nothing more is taken from it but
  // acknowledges, so it gets one try per connection.
  bool bGetDenied() const { return m_bDenied; }
  void vSetDenied(bool bValue) { m_bDenied = bValue; }
  // A stranger's password has been read: it is on its way to be judged.
  bool bGetPasswordHeard() const { return m_bPasswordHeard.load(); }
  // An accepted connection whose peer has not yet authenticated: a stranger
  // until then, given until its deadline to do so.
  bool bAwaitingHandshake() const { return m_u8Type == TYPE_ACCEPTED && !m_bAuthenticated; }
  std::chrono::steady_clock::time_point HandshakeDeadline() const { return m_HandshakeDeadline; }
  void vSetHandshakeDeadline(std::chrono::steady_clock::time_point deadline) { m_HandshakeDeadline = deadline; }

  // Local address outgoing connections are made from; empty: the system's choice.
  String strBindAddress;
  // The operator asked for this connection (GUI thread): only its failures
  // are shown in a box, the others' are logged.
  bool bAskedByOperator = false;

  // Fire on the GUI thread while bound and u8EventsEnabled is 1.
  TNetConnectionEvent OnOpened;
  TNetConnectionEvent OnClosed;
  TNetConnectionEvent OnSocketError;
  TNetConnectionEvent OnServerInfoLoaded;
  TNetPacketEvent OnPacketReceived;
  // A packet whose data is of WRITTEN_NOTICE_BYTES or more, or a slave's
  // state, has been written: its data may go once every link has written
  // it, long before its acknowledge (a peer that never reads has the
  // socket's buffers fill with such packets, each holding many times its
  // compressed size; a slave's state goes to it at the desk's pace).
  TNetPacketEvent OnPacketWritten;
  static constexpr std::size_t WRITTEN_NOTICE_BYTES = 64 * 1024;
  // A stranger sent a frame longer than any handshake needs, or kept
  // sending frames that are no part of it (the text says which); the
  // connection closes right after.
  std::function<void(TNetPortConnection*, const String& strWhat)> OnHandshakeBreach;
  std::uint8_t u8EventsEnabled = 1;
  // Events off, and every callback that the thread or the socket fires
  // unbound: nothing of the connection reaches its owner any more. Server
  // info loaded stays: only its owner's own call fires it.
  void vUnbindEvents();

 protected:
  void Execute() override;

 private:
  // Keeps the connection alive while one of its GUI-thread handlers runs:
  // a handler may make the port drop it.
  std::shared_ptr<TNetPortConnection> pKeepAlive();

  // A copy of one of the texts that m_Mutex guards.
  String strLocked(const String& strField) const;
  // The socket in use, taken under the lock; null when none.
  std::shared_ptr<TCustomWinSocket> pGetSocket() const;
  // Closing for good: the thread stops and the queued packets are let go
  // (the comm stack ends them); kept, a connection listed until cleared
  // would hold every packet queued when it dropped.
  void vEnd();
  void vStopThread();
  void vWakeThread();
  void vBindSocketEvents(TCustomWinSocket& socket);
  static void vUnbindSocketEvents(TCustomWinSocket& socket);
  void vOnSocketConnected(TCustomWinSocket* pSocket);
  void vOnSocketDisconnected(TCustomWinSocket* pSocket);
  void vOnSocketError(TCustomWinSocket* pSocket, TErrorEvent errorEvent, int& iErrorCode);
  void vStoreSocketAddresses(const TCustomWinSocket& socket);

  // Connection thread.
  // Takes the next packet, still held for this link (vLetGoOfSending ends that).
  TCommStackPacketRef pTakeNextPacket();
  void vLetGoOfSending();
  // Writes queued frames while the socket takes them whole; stops at the
  // first that it takes in part (the rest goes out on a later turn first).
  void vSendReady(TCustomWinSocket& socket);
  // Writes (part of) one frame; true when a frame was finished or refused.
  bool bSendStep(TCustomWinSocket& socket);
  // bNotice: OnPacketWritten is told.
  void vPacketWritten(const TCommStackPacketRef& pPacket, bool bNotice);
  // Counts bytes in (or out of) what the connection holds, its own and all
  // peers' together. Any thread.
  void vHold(std::size_t szBytes);
  void vLetGoOfHeld(std::size_t szBytes);
  // Past the budget, its own or the share of all peers'; the written
  // packets acknowledged meanwhile are forgotten first.
  bool bOverBudget();
  bool bPastBudget() const;
  // Forgets the written packets that are done (acknowledged, answered,
  // timed out, or gone): from the front of the list only, or all of it.
  void vForgetDone(bool bWholeList);
  // Forgets every written packet: the stream has ended.
  void vForgetWritten();
  // Whether the payload is an acknowledge, inflating no more than its head
  // when it is not.
  bool bIsAcknowledge(const String& strPayload);
  // Cuts frames out of one read: the frame and bytes held back from the
  // last one (m_strParked, m_strUnread), or else a new read.
  void vReadData(TCustomWinSocket& socket);
  // Hands over the frames of the bytes one by one, the answers to each
  // sent after it; past the budget, the first frame that is no acknowledge
  // and the bytes after it are kept for later.
  void vCutFrames(TCustomWinSocket& socket, const std::uint8_t* pu8At, std::size_t szLeft);
  // Hands over the frame's message; false when the connection closes.
  bool bOnFrame(TCustomWinSocket& socket, const String& strPayload);
  // Whether an accepted connection's stranger may send this frame now: the
  // handshake needs one password and two acknowledges (of the request, and
  // of a denial) at most. Counts the rest.
  bool bTakeStrangersFrame(NetFrame::TDecodeResult result, std::uint16_t u16Type);
  // Reports the breach, and closes the connection.
  void vBreach(TCustomWinSocket& socket, const String& strWhat);
  void vHandOver(const TCommStackPacketRef& pPacket);

  static std::atomic<std::uint32_t> s_u32NextId;
  const std::uint32_t m_u32Id;

  // Guards the queue, the socket pointer and the texts below.
  mutable std::mutex m_Mutex;
  std::condition_variable m_WakeCv;
  // The queue in order, each packet found in it by address.
  struct TQueued {
    TCommStackPacketRef pPacket;
    std::size_t szBytes = 0;
  };
  std::list<TQueued> m_Queue;
  std::unordered_map<const TCommStackPacket*, std::list<TQueued>::iterator> m_QueuedAt;
  std::size_t m_szQueuedBytes = 0;
  // What the connection holds for its peer, queued and written: its own
  // part of the budget of all peers.
  const std::shared_ptr<TPeersBudget> m_pAllPeers;
  std::atomic<std::size_t> m_szHeldBytes{0};
  std::shared_ptr<TCustomWinSocket> m_pSocket;
  String m_strLocalId = "0000";
  String m_strRemoteId = "0000";
  String m_strSoftwareVersion = "v?.??";
  String m_strRemoteAddress, m_strRemotePort, m_strLocalAddress, m_strLocalPort;

  std::unique_ptr<TClientSocket> m_pClientSocket;  // GUI thread
  std::uint32_t m_u32SoftwareVersionNumber = 0;    // GUI thread
  // Set on the GUI thread, read by both: an accepted one may have its
  // socket before its type.
  std::atomic<std::uint8_t> m_u8Type{TYPE_NONE};
  std::uint8_t m_u8ErrorKind = eeGeneral;           // GUI thread
  std::atomic<bool> m_bAuthenticated{false};        // set on the GUI thread, read by both
  std::atomic<bool> m_bPasswordHeard{false};        // set by the connection thread, read by both
  bool m_bPasswordSent = false;                     // GUI thread
  bool m_bDenied = false;                           // GUI thread
  std::chrono::steady_clock::time_point m_HandshakeDeadline;  // GUI thread
  // bStalledFor's last look (GUI thread): the bytes sent then, and since when none went.
  std::uint32_t m_u32SentAtLook = 0;
  std::optional<std::chrono::steady_clock::time_point> m_StalledSince;
  std::atomic<bool> m_bHoldingBack{false};
  std::atomic<bool> m_bWriteWaiting{false};  // the thread waits for room to write
  std::atomic<bool> m_bClosing{false};
  std::atomic<std::uint8_t> m_u8State{STATE_IDLE};

  std::atomic<std::uint32_t> m_u32BytesReceived{0};
  std::atomic<std::uint32_t> m_u32BytesSent{0};
  std::atomic<std::uint32_t> m_u32PacketsReceived{0};
  std::atomic<std::uint32_t> m_u32PacketsSent{0};
  std::atomic<std::uint32_t> m_u32FramesDropped{0};
  // Set by the connection thread, counted down by the GUI thread.
  std::atomic<std::uint8_t> m_u8ActivityCount{0};

  // Connection thread only.
  // The packets taken from the queue to be written, in order, until they
  // are done; only a weak hold: the comm stack decides when they go.
  struct TWritten {
    std::weak_ptr<TCommStackPacket> pPacket;
    std::size_t szBytes = 0;
  };
  std::deque<TWritten> m_Written;
  TCompressor m_Compressor;
  TNetFrameReader m_Reader;
  std::uint8_t m_u8AcknowledgesHeard = 0;
  std::uint32_t m_u32StrayFrames = 0;
  TCommStackPacketRef m_pSending;  // the packet whose frame is being written
  String m_strOutgoing;            // its frame
  std::size_t m_szOutgoingSent = 0;
  bool m_bNoticeWritten = false;
  // Held back: the payload of the first frame that was no acknowledge, and
  // the bytes of its read after it, handled first once the budget allows.
  String m_strParked;
  String m_strUnread;
  const bool m_bCompressionOn = true;  // both ends always compress
};
