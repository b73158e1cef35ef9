#include "platform/ScktComp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/EventDispatch.h"
#include "platform/HandOverQueue.h"
#include "platform/Thread.h"

namespace {

String strAddressText(const sockaddr_in& address) {
  char acText[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, acText, sizeof acText);
  return acText;
}

int iGetAddrInfo(const String& strHost, in_addr& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* pResult = nullptr;
  const int iError = getaddrinfo(strHost.c_str(), nullptr, &hints, &pResult);
  if (iError != 0) return iError;
  if (pResult == nullptr) return EAI_NONAME;
  address = reinterpret_cast<sockaddr_in*>(pResult->ai_addr)->sin_addr;
  freeaddrinfo(pResult);
  return 0;
}

THostResolver& ResolverInUse() {
  static THostResolver resolver = iGetAddrInfo;
  return resolver;
}

// A numeric IPv4 address or a host name as an address; false when it does
// not resolve (iError then holds the resolver's code).
bool bResolve(const String& strHost, int iPort, sockaddr_in& address, int& iError) {
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(iPort));
  if (strHost.empty()) {
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  if (inet_pton(AF_INET, strHost.c_str(), &address.sin_addr) == 1) return true;
  iError = ResolverInUse()(strHost, address.sin_addr);
  return iError == 0;
}

// The end of a stream that is a plain goodbye rather than a fault: the peer
// closed or reset it, or this side shut it down.
bool bIsPeerEnd(int iError) {
  return iError == ECONNRESET || iError == EPIPE || iError == ENOTCONN || iError == ESHUTDOWN;
}

// The most connections the accept thread hands over at once, so that one
// hand-over never holds the GUI thread for long.
constexpr std::size_t MAX_ACCEPTED_AT_ONCE = 256;

// A TCP port number; anything else would be cut to 16 bits and name another port.
bool bIsPortNumber(int iPort) { return iPort >= 0 && iPort <= 65535; }

}  // namespace

bool bIsNumericIPv4Address(const String& strAddress) {
  in_addr address{};
  return inet_pton(AF_INET, strAddress.c_str(), &address) == 1;
}

bool bIsLoopbackAddress(const String& strAddress) {
  in_addr address{};
  return inet_pton(AF_INET, strAddress.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool bIsLocalAddress(const String& strAddress) {
  in_addr address{};
  if (inet_pton(AF_INET, strAddress.c_str(), &address) != 1) return false;
  if (bIsLoopbackAddress(strAddress)) return true;
  ifaddrs* pInterfaces = nullptr;
  if (getifaddrs(&pInterfaces) != 0) return false;
  bool bLocal = false;
  for (const ifaddrs* pAt = pInterfaces; pAt != nullptr && !bLocal; pAt = pAt->ifa_next) {
    if (pAt->ifa_addr == nullptr || pAt->ifa_addr->sa_family != AF_INET) continue;
    bLocal = reinterpret_cast<const sockaddr_in*>(pAt->ifa_addr)->sin_addr.s_addr == address.s_addr;
  }
  freeifaddrs(pInterfaces);
  return bLocal;
}

THostResolver SetHostResolver(THostResolver resolver) {
  THostResolver previous = std::move(ResolverInUse());
  ResolverInUse() = resolver ? std::move(resolver) : THostResolver(iGetAddrInfo);
  return previous;
}

// ---------------------------------------------------------------- stream

TCustomWinSocket::TCustomWinSocket(int iFd, TState state) : m_iFd(iFd), m_State(state) {
  if (m_iFd >= 0) {
    // Frames are written whole; waiting for more bytes only adds latency.
    const int iOne = 1;
    setsockopt(m_iFd, IPPROTO_TCP, TCP_NODELAY, &iOne, sizeof iOne);
    // What the system holds for a peer that does not read is bounded: left
    // to grow, it takes 4 MiB a connection, which such a peer fills with
    // frames compressed one by one (every state of every slave), where its
    // queue would have kept only the newest of each.
    const int iSendBuffer = SEND_BUFFER_BYTES;
    setsockopt(m_iFd, SOL_SOCKET, SO_SNDBUF, &iSendBuffer, sizeof iSendBuffer);
  }
  if (state == ssConnected) vStoreAddresses();
}

TCustomWinSocket::~TCustomWinSocket() {
  if (m_iFd >= 0) close(m_iFd);
}

void TCustomWinSocket::vStoreAddresses() {
  sockaddr_in remote{}, local{};
  socklen_t remoteLength = sizeof remote, localLength = sizeof local;
  const bool bRemote = getpeername(m_iFd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0;
  const bool bLocal = getsockname(m_iFd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0;
  std::lock_guard lock(m_Mutex);
  if (bRemote) {
    m_strRemoteAddress = strAddressText(remote);
    m_iRemotePort = ntohs(remote.sin_port);
  }
  if (bLocal) {
    m_strLocalAddress = strAddressText(local);
    m_iLocalPort = ntohs(local.sin_port);
  }
}

String TCustomWinSocket::RemoteAddress() const {
  std::lock_guard lock(m_Mutex);
  return m_strRemoteAddress;
}

int TCustomWinSocket::RemotePort() const {
  std::lock_guard lock(m_Mutex);
  return m_iRemotePort;
}

String TCustomWinSocket::LocalAddress() const {
  std::lock_guard lock(m_Mutex);
  return m_strLocalAddress;
}

int TCustomWinSocket::LocalPort() const {
  std::lock_guard lock(m_Mutex);
  return m_iLocalPort;
}

void TCustomWinSocket::Wake() { m_Wake.vSignal(); }

void TCustomWinSocket::Close() {
  int iState = ssConnecting;
  if (m_State.compare_exchange_strong(iState, ssClosed)) {
    if (m_iFd >= 0) shutdown(m_iFd, SHUT_RDWR);
    Wake();
    return;
  }
  if (iState == ssConnected) vDisconnect();
}

void TCustomWinSocket::vDisconnect() {
  int iState = ssConnected;
  if (!m_State.compare_exchange_strong(iState, ssClosed)) return;
  shutdown(m_iFd, SHUT_RDWR);
  Wake();
  // The handler may drop the last other reference to this socket.
  auto pSelf = weak_from_this().lock();
  if (OnDisconnect) OnDisconnect(this);
}

void TCustomWinSocket::vFireError(TErrorEvent errorEvent, int iErrorCode) {
  auto pSelf = weak_from_this().lock();
  if (OnError) OnError(this, errorEvent, iErrorCode);
}

void TCustomWinSocket::vHandOver(const std::function<void()>& call) {
  // Without a GUI thread to hear it the socket is of no further use.
  if (!bHandOverToGui(call)) m_State.store(ssClosed);
}

void TCustomWinSocket::vReportEnd(bool bError, TErrorEvent errorEvent, int iErrorCode) {
  vHandOver([&] {
    if (bError) vFireError(errorEvent, iErrorCode);
    // After an error the stream is of no further use, whatever the handler did.
    vDisconnect();
  });
}

void TCustomWinSocket::vStartConnect() {
  const TConnectTo target = std::move(*m_pConnectTo);
  m_pConnectTo.reset();
  sockaddr_in remote{};
  int iLookupError = 0;
  if (!bResolve(target.strHost, target.iPort, remote, iLookupError)) return vKeepOpenError(eeLookup, iLookupError);
  if (!target.strBindAddress.empty()) {
    sockaddr_in local{};
    if (!bResolve(target.strBindAddress, 0, local, iLookupError)) return vKeepOpenError(eeLookup, iLookupError);
    if (bind(m_iFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return vKeepOpenError(eeConnect, errno);
  }
  // A connect under way is finished by Wait. One that failed at once (no
  // route, a broadcast address) leaves no reason on the socket to be read
  // later, so it is kept here.
  m_ConnectDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(target.iTimeoutMs);
  if (connect(m_iFd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS) {
    vKeepOpenError(eeConnect, errno);
  }
}

void TCustomWinSocket::vKeepOpenError(TErrorEvent errorEvent, int iError) {
  m_OpenErrorEvent = errorEvent;
  m_iOpenError = iError != 0 ? iError : EINVAL;
}

void TCustomWinSocket::vReportConnect(int iError) {
  m_bConnectSeen.store(true);
  vHandOver([&] {
    int iState = ssConnecting;
    if (iError == 0) {
      if (!m_State.compare_exchange_strong(iState, ssConnected)) return;
      vStoreAddresses();
      auto pSelf = weak_from_this().lock();
      if (OnConnect) OnConnect(this);
    } else {
      if (!m_State.compare_exchange_strong(iState, ssClosed)) return;
      vFireError(eeConnect, iError);
    }
  });
}

unsigned TCustomWinSocket::Wait(bool bWantWrite, int iTimeoutMs, bool bWantRead) {
  if (m_State.load() == ssClosed) return wfClosed;
  if (m_pConnectTo) vStartConnect();
  if (m_State.load() == ssClosed) return wfClosed;
  const bool bConnecting = m_State.load() == ssConnecting && !m_bConnectSeen.load();
  if (bConnecting && m_iOpenError != 0) {
    m_bConnectSeen.store(true);
    vHandOver([&] {
      int iState = ssConnecting;
      if (m_State.compare_exchange_strong(iState, ssClosed)) vFireError(m_OpenErrorEvent, m_iOpenError);
    });
    return wfClosed;
  }
  int iPollMs = iTimeoutMs;
  if (bConnecting) {
    // A connect waits no longer than its time-out, whatever the caller asked.
    const auto left = m_ConnectDeadline - std::chrono::steady_clock::now();
    const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int iLeftMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(leftMs, 0));
    if (iPollMs < 0 || iLeftMs < iPollMs) iPollMs = iLeftMs;
  }
  pollfd fds[2] = {};
  fds[0].fd = m_iFd;
  fds[0].events = bConnecting ? POLLOUT : static_cast<short>((bWantRead ? POLLIN : 0) | (bWantWrite ? POLLOUT : 0));
  fds[1].fd = m_Wake.iGetFd();
  fds[1].events = POLLIN;
  const int iReady = poll(fds, 2, iPollMs);
  if (iReady < 0) return errno == EINTR ? wfWoken : wfClosed;
  unsigned uFlags = 0;
  if (fds[1].revents != 0) {
    m_Wake.vDrain();
    uFlags |= wfWoken;
  }
  if (m_State.load() == ssClosed) return uFlags | wfClosed;
  if (bConnecting && fds[0].revents != 0) {
    int iError = 0;
    socklen_t length = sizeof iError;
    if (getsockopt(m_iFd, SOL_SOCKET, SO_ERROR, &iError, &length) != 0) iError = errno;
    vReportConnect(iError);
    return uFlags | (Connected() ? wfWritable : wfClosed);
  }
  if (bConnecting && std::chrono::steady_clock::now() >= m_ConnectDeadline) {
    vReportConnect(ETIMEDOUT);
    return uFlags | wfClosed;
  }
  if (!bConnecting) {
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) uFlags |= wfReadable;
    if (fds[0].revents & POLLOUT) uFlags |= wfWritable;
  }
  return uFlags;
}

int TCustomWinSocket::ReceiveLength() const {
  if (!Connected()) return 0;
  int iCount = 0;
  return ioctl(m_iFd, FIONREAD, &iCount) == 0 ? iCount : 0;
}

int TCustomWinSocket::ReceiveBuf(void* pBuffer, int iCount) {
  if (!Connected()) return -1;
  for (;;) {
    const ssize_t received = recv(m_iFd, pBuffer, static_cast<std::size_t>(iCount), MSG_DONTWAIT);
    if (received > 0) return static_cast<int>(received);
    if (received == 0) {
      vReportEnd(false, eeDisconnect, 0);
      return -1;
    }
    const int iError = errno;
    if (iError == EINTR) continue;
    if (iError == EAGAIN || iError == EWOULDBLOCK) return 0;
    if (!Connected()) return -1;  // shut down by Close meanwhile
    vReportEnd(!bIsPeerEnd(iError), eeReceive, iError);
    return -1;
  }
}

int TCustomWinSocket::SendBuf(const void* pBuffer, int iCount) {
  if (!Connected()) return -1;
  for (;;) {
    const ssize_t sent =
        send(m_iFd, pBuffer, static_cast<std::size_t>(iCount), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<int>(sent);
    const int iError = errno;
    if (iError == EINTR) continue;
    if (iError == EAGAIN || iError == EWOULDBLOCK) return 0;
    if (!Connected()) return -1;
    vReportEnd(!bIsPeerEnd(iError), eeSend, iError);
    return -1;
  }
}

// ---------------------------------------------------------------- client

TClientSocket::~TClientSocket() { Close(); }

void TClientSocket::Close() {
  if (m_pSocket) m_pSocket->Close();
}

void TClientSocket::Open() {
  Close();
  const int iFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  m_pSocket.reset(new TCustomWinSocket(iFd, TCustomWinSocket::ssConnecting));
  m_pSocket->OnConnect = OnConnect;
  m_pSocket->OnDisconnect = OnDisconnect;
  m_pSocket->OnError = OnError;
  // Failures are reported like a refused connect, from the owning thread's
  // Wait, so that every outcome of Open arrives the same way.
  if (iFd < 0) return m_pSocket->vKeepOpenError(eeConnect, errno);
  if (!bIsPortNumber(Port)) return m_pSocket->vKeepOpenError(eeConnect, EINVAL);
  // The name look-up and the connect are the owning thread's: a slow
  // resolver never holds the GUI thread.
  m_pSocket->m_pConnectTo = std::make_unique<TCustomWinSocket::TConnectTo>(
      TCustomWinSocket::TConnectTo{Host, Port, BindAddress, ConnectTimeoutMs});
}

// ---------------------------------------------------------------- server

class TServerSocket::TAcceptThread : public TThread {
 public:
  TAcceptThread(TServerSocket& server, int iFd) : m_Server(server), m_iFd(iFd) { Start(); }
  ~TAcceptThread() override {
    vStop();
    close(m_iFd);
  }

  // GUI thread: ends the thread, serving its hand-overs meanwhile.
  void vStop() {
    Terminate();
    m_Wake.vSignal();
    WaitFor();
  }

 protected:
  void Execute() override {
    int iTimeoutMs = -1;
    while (!Terminated()) {
      pollfd fds[2] = {{m_iFd, POLLIN, 0}, {m_Wake.iGetFd(), POLLIN, 0}};
      if (poll(fds, 2, iTimeoutMs) < 0 && errno != EINTR) break;
      iTimeoutMs = -1;
      if (fds[1].revents != 0) m_Wake.vDrain();
      // What has come meanwhile goes over in one hand-over: connections are
      // taken at the rate they come, however long a turn of the GUI
      // thread's loop takes.
      std::vector<TAccepted> accepted;
      while (!Terminated() && accepted.size() < MAX_ACCEPTED_AT_ONCE) {
        sockaddr_in remote{};
        socklen_t length = sizeof remote;
        const int iClient =
            accept4(m_iFd, reinterpret_cast<sockaddr*>(&remote), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (iClient < 0) {
          // Out of descriptors or memory: try again a little later rather
          // than spinning on a listener that stays readable.
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            iTimeoutMs = 100;
          }
          break;
        }
        accepted.push_back({iClient, strAddressText(remote)});
      }
      if (accepted.size() == MAX_ACCEPTED_AT_ONCE) iTimeoutMs = 0;  // more may wait
      if (accepted.empty()) continue;
      std::vector<int> refused;
      if (!bHandOverToGui([&] { m_Server.vAccepted(accepted, refused); })) {
        for (const TAccepted& client : accepted) close(client.iFd);
      }
      // Here, off the GUI thread: closing a connection is the kernel's
      // goodbye to its peer, which a storm has the program say thousands of
      // times a second.
      for (const int iClient : refused) close(iClient);
    }
  }

 private:
  TServerSocket& m_Server;
  const int m_iFd;
  TWakeFd m_Wake;
};

TServerSocket::TServerSocket() = default;

TServerSocket::~TServerSocket() { Close(); }

void TServerSocket::Open() {
  if (m_bActive) return;
  if (!bIsPortNumber(Port)) throw Exception("Cannot listen on port " + std::to_string(Port) + ": no port number");
  sockaddr_in address{};
  int iLookupError = 0;
  if (!bResolve(BindAddress, Port, address, iLookupError)) {
    throw Exception("Cannot listen on '" + BindAddress + "': the address does not resolve");
  }
  const int iFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (iFd < 0) throw Exception(String("Cannot listen: ") + std::strerror(errno));
  // A port whose last connections are still in TIME_WAIT can be listened on again.
  const int iOne = 1;
  setsockopt(iFd, SOL_SOCKET, SO_REUSEADDR, &iOne, sizeof iOne);
  if (bind(iFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(iFd, SOMAXCONN) != 0) {
    const int iError = errno;
    close(iFd);
    throw Exception("Cannot listen on port " + std::to_string(Port) + ": " + std::strerror(iError));
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  getsockname(iFd, reinterpret_cast<sockaddr*>(&bound), &length);
  m_iLocalPort = ntohs(bound.sin_port);
  m_bActive = true;
  m_pThread = std::make_unique<TAcceptThread>(*this, iFd);
}

void TServerSocket::Close() {
  if (!m_bActive) return;
  m_bActive = false;
  m_pThread.reset();
  m_iLocalPort = 0;
}

void TServerSocket::vAccepted(const std::vector<TAccepted>& accepted, std::vector<int>& refused) {
  // Each handler runs on its own: one that throws costs only its own
  // connection. Each in turn, so that each is asked for knowing those before.
  for (const TAccepted& client : accepted) {
    std::shared_ptr<TCustomWinSocket> pSocket;
    vDispatchEvent([&] {
      if (!m_bActive || (OnAccepting && !OnAccepting(client.strRemoteAddress))) return;
      pSocket.reset(new TCustomWinSocket(client.iFd, TCustomWinSocket::ssConnected));
      if (OnClientConnect) OnClientConnect(pSocket);
    });
    if (!pSocket) refused.push_back(client.iFd);
  }
}
