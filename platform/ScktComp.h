// The TCP socket layer in place of the class library's event-driven socket
// components: a listening server socket, client sockets that connect out, and
// the stream socket of one connection. Plain POSIX sockets, non-blocking.
//
// Threads. Notifications (listen, accept, connect, disconnect, error) reach
// their handlers on the GUI thread. Reading and writing belong to the one
// thread that owns a stream socket (its connection thread): that thread calls
// Wait, ReceiveBuf and SendBuf, and the notifications that these discover are
// handed to the GUI thread from there, blocking the owner until they ran, so
// they arrive in the order in which they happened. A socket object therefore
// lives until its owning thread has left it: hold it by shared_ptr.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/SysUtils.h"
#include "platform/WakeFd.h"

struct in_addr;

// Resolves a host name (never a numeric address) to an IPv4 address: 0, or
// the resolver's error code. The system's resolver unless one was set.
using THostResolver = std::function<int(const String& strHost, in_addr& address)>;
// Puts a resolver in place of the one in use (empty: the system's) and
// returns the one it replaced. For tests; set it while no socket connects.
THostResolver SetHostResolver(THostResolver resolver);

// Whether the text is an IPv4 address in dotted decimal ("192.0.2.7"), the
// only kind of address the sockets dial without a look-up: they are IPv4
// only, so an IPv6 address could never be dialled.
bool bIsNumericIPv4Address(const String& strAddress);
// Whether the numeric IPv4 address is a loopback one (127.0.0.0/8): it
// names the host it is used on, whoever wrote it down.
bool bIsLoopbackAddress(const String& strAddress);
// Whether the numeric IPv4 address is one of this host's own (a socket can
// be bound to it): a loopback address, or one of its interfaces'.
bool bIsLocalAddress(const String& strAddress);

// The error events of the class library, in its order.
enum TErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };

class TCustomWinSocket;
using TSocketNotifyEvent = std::function<void(TCustomWinSocket* Socket)>;
// ErrorCode is the system's error number; the handler may set it to 0.
using TSocketErrorEvent =
    std::function<void(TCustomWinSocket* Socket, TErrorEvent ErrorEvent, int& ErrorCode)>;

// One TCP stream: accepted by a server socket (connected from the start) or
// connecting out (TClientSocket).
//
// GUI thread: Close and the events. Close of a connected socket fires
// OnDisconnect at once, in the call; a disconnect the owning thread discovers
// later (the peer closed or reset the stream) fires it too, but never twice.
// A failed read or write fires OnError (eeReceive, eeSend) and then
// OnDisconnect.
// Owning thread: Wait, ReceiveBuf, SendBuf.
// Any thread: Connected, the address queries, ReceiveLength, Wake.
// The descriptor is closed only by the destructor, so no thread ever uses a
// descriptor number that was closed under it.
class TCustomWinSocket : public std::enable_shared_from_this<TCustomWinSocket> {
 public:
  // The system's send buffer of each stream (it doubles what it is given).
  static constexpr int SEND_BUFFER_BYTES = 256 * 1024;
  enum TWaitFlag : unsigned {
    wfReadable = 1,   // bytes (or the peer's end) can be read
    wfWritable = 2,   // room to write, when asked for
    wfWoken = 4,      // Wake was called
    wfClosed = 8      // the socket is closed or failed: nothing more will come
  };

  ~TCustomWinSocket();
  TCustomWinSocket(const TCustomWinSocket&) = delete;
  TCustomWinSocket& operator=(const TCustomWinSocket&) = delete;

  bool Connected() const { return m_State.load() == ssConnected; }
  void Close();
  // Known once connected; kept after the socket closed.
  String RemoteAddress() const;
  int RemotePort() const;
  String LocalAddress() const;
  int LocalPort() const;

  TSocketNotifyEvent OnConnect;
  TSocketNotifyEvent OnDisconnect;
  TSocketErrorEvent OnError;

  // Blocks until one of the flags holds or the timeout passes (-1: no
  // timeout); 0 on time-out. A client socket's first Wait looks its host up
  // and starts the connect; a connect that completes or fails is reported
  // from here (OnConnect, or OnError with eeConnect or eeLookup), as is one
  // still unanswered at its connect time-out (eeConnect, ETIMEDOUT). With bWantWrite the
  // socket also counts as ready when it can take bytes. Without bWantRead,
  // bytes that arrive do not wake it (a reader holding its peer back); the
  // peer's hang-up or an error still gives wfReadable.
  unsigned Wait(bool bWantWrite, int iTimeoutMs, bool bWantRead = true);
  // Bytes waiting to be read; 0 when not connected. Any thread.
  int ReceiveLength() const;
  // Reads up to iCount waiting bytes without blocking: the number read, 0
  // when none wait, -1 when the stream has ended (the peer closed, reset or
  // the read failed; OnDisconnect or OnError with eeReceive has been
  // reported).
  int ReceiveBuf(void* pBuffer, int iCount);
  // Writes without blocking: the number of bytes the socket took (possibly
  // fewer than iCount, 0 when it is full), -1 when the stream has ended (the
  // peer's end or OnError with eeSend has been reported).
  int SendBuf(const void* pBuffer, int iCount);
  void Wake();

 private:
  friend class TServerSocket;
  friend class TClientSocket;
  enum TState { ssConnecting, ssConnected, ssClosed };

  // Where a client socket connects to; its owning thread's first Wait
  // starts the connect.
  struct TConnectTo {
    String strHost;
    int iPort = 0;
    String strBindAddress;
    int iTimeoutMs = 0;
  };

  TCustomWinSocket(int iFd, TState state);
  void vStoreAddresses();
  // Owning thread: resolves and starts the connect; a failure is kept for
  // Wait to report.
  void vStartConnect();
  // Owning thread: reports the connect's outcome (0: connected, else the
  // system's error number) on the GUI thread, once.
  void vReportConnect(int iError);
  // Keeps a failure of opening (0 taken as EINVAL) for Wait to report.
  void vKeepOpenError(TErrorEvent errorEvent, int iError);
  // Owning thread: runs call on the GUI thread; closes the socket when there
  // is none left to run it.
  void vHandOver(const std::function<void()>& call);
  // Owning thread: hands the end of the stream to the GUI thread.
  void vReportEnd(bool bError, TErrorEvent errorEvent, int iErrorCode);
  // GUI thread: the one step from connected to closed, firing OnDisconnect.
  void vDisconnect();
  void vFireError(TErrorEvent errorEvent, int iErrorCode);

  const int m_iFd;
  TWakeFd m_Wake;
  std::atomic<int> m_State;
  std::atomic<bool> m_bConnectSeen{false};  // owning thread: connect result taken
  std::chrono::steady_clock::time_point m_ConnectDeadline;  // owning thread
  // A connect that failed inside Open, reported by the owning thread's Wait;
  // written before the socket is handed to that thread, as is m_pConnectTo.
  std::unique_ptr<TConnectTo> m_pConnectTo;
  int m_iOpenError = 0;
  TErrorEvent m_OpenErrorEvent = eeConnect;
  mutable std::mutex m_Mutex;               // guards the address texts
  String m_strRemoteAddress, m_strLocalAddress;
  int m_iRemotePort = 0, m_iLocalPort = 0;
};

// Opens one outgoing connection. GUI thread.
class TClientSocket {
 public:
  TClientSocket() = default;
  ~TClientSocket();
  TClientSocket(const TClientSocket&) = delete;
  TClientSocket& operator=(const TClientSocket&) = delete;

  String Host;       // a numeric address or a host name
  int Port = 0;
  String BindAddress;  // local address to connect from; empty: the system's choice
  // A connect still unanswered after this long fails (eeConnect): an
  // address that drops the handshake would otherwise hold the socket, and
  // its thread, for the kernel's two minutes of retries.
  int ConnectTimeoutMs = 10000;

  // Starts connecting: a new socket (the previous one, if any, is closed).
  // Every outcome is reported by the owning thread's Wait: OnConnect, or
  // OnError with eeConnect (refused, unreachable, timed out, no socket, a
  // port outside 0..65535) or eeLookup (the host does not resolve). The name is resolved
  // and the connect made by the owning thread, never here.
  void Open();
  void Close();
  // The socket in use; null before the first Open.
  std::shared_ptr<TCustomWinSocket> Socket() const { return m_pSocket; }

  // Bound to each socket that Open makes, before anything can be reported.
  TSocketNotifyEvent OnConnect;
  TSocketNotifyEvent OnDisconnect;
  TSocketErrorEvent OnError;

 private:
  std::shared_ptr<TCustomWinSocket> m_pSocket;
};

// Listens for connections and hands each accepted socket to OnClientConnect
// on the GUI thread; a socket nobody keeps is closed. OnAccepting, when set,
// is asked first, with the peer's address: a connection it refuses never
// becomes a socket, and the accept thread closes it, so that a crowd's
// refusals cost the GUI thread next to nothing. Create, open, close and
// delete it on the GUI thread. Its accept thread blocks in poll().
class TServerSocket {
 public:
  TServerSocket();
  ~TServerSocket();
  TServerSocket(const TServerSocket&) = delete;
  TServerSocket& operator=(const TServerSocket&) = delete;

  int Port = 0;        // 0: a free port chosen by the system (see LocalPort)
  String BindAddress;  // empty: every local address

  // Starts listening; throws Exception with the system's reason when the
  // port cannot be bound, or when Port is outside 0..65535. Does nothing
  // while active.
  void Open();
  // Stops listening; accepted sockets stay open. Serves the hand-overs of
  // the accept thread while it waits for it.
  void Close();
  bool Active() const { return m_bActive; }
  // The port listened on, 0 while not active.
  int LocalPort() const { return m_iLocalPort; }

  std::function<bool(const String& strRemoteAddress)> OnAccepting;
  std::function<void(std::shared_ptr<TCustomWinSocket>)> OnClientConnect;

 private:
  class TAcceptThread;
  // A connection taken from the listener, with its peer's address.
  struct TAccepted {
    int iFd;
    String strRemoteAddress;
  };
  // Each connection in turn: asked for, made a socket and handed on, or
  // left in refused for the accept thread to close.
  void vAccepted(const std::vector<TAccepted>& accepted, std::vector<int>& refused);

  std::unique_ptr<TAcceptThread> m_pThread;
  bool m_bActive = false;
  int m_iLocalPort = 0;
};
