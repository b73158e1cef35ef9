// Test peers of the Vod Odavovi that speak raw bytes over loopback: they
// send what a test scripts, byte for byte, and read frames back while the
// GUI thread's event loop keeps running.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "comm/Tnetportframe.h"
#include "foundation/Definitions.h"
#include "tests/WaitBound.h"
#include "tests/platform/EventPump.h"

inline String strWire(const String& strType, const String& strKey, const String& strData) {
  TCompressor compressor;
  return NetFrame::strEncodeFrame(strType, strKey, strData, true, compressor);
}

inline String strFrameHeader(std::uint32_t u32Length) {
  String strResult(1, '\x02');
  for (int iShift = 24; iShift >= 0; iShift -= 8) strResult.push_back(static_cast<char>(u32Length >> iShift));
  return strResult;
}

// A frame around the payload as it stands (no compression, no checks).
inline String strRawFrame(const String& strPayload) {
  return strFrameHeader(static_cast<std::uint32_t>(strPayload.size())) + strPayload;
}

class TRawPeer {
 public:
  // Connects to the port on 127.0.0.1, from the loopback address given.
  explicit TRawPeer(int iPort, const char* pszFrom = "127.0.0.1") {
    m_iFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from = Address(0);
    inet_pton(AF_INET, pszFrom, &from.sin_addr);
    bind(m_iFd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in address = Address(iPort);
    m_bConnected = connect(m_iFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // Takes an accepted socket.
  struct TAccepted {};
  TRawPeer(TAccepted, int iFd) : m_iFd(iFd), m_bConnected(iFd >= 0) {}
  ~TRawPeer() {
    if (m_iFd >= 0) close(m_iFd);
  }
  TRawPeer(const TRawPeer&) = delete;
  TRawPeer& operator=(const TRawPeer&) = delete;

  static sockaddr_in Address(int iPort) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(iPort));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    return address;
  }

  // Connects to the port on 127.0.0.1 with send and receive buffers of
  // about the bytes given (the system's least at most), set before the
  // connect so that the window it offers is that small and the system does
  // not grow them; the socket, or -1.
  static int iConnectWithSmallBuffers(int iPort, int iBytes) {
    const int iFd = socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(iFd, SOL_SOCKET, SO_RCVBUF, &iBytes, sizeof iBytes);
    setsockopt(iFd, SOL_SOCKET, SO_SNDBUF, &iBytes, sizeof iBytes);
    sockaddr_in address = Address(iPort);
    if (connect(iFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return iFd;
    close(iFd);
    return -1;
  }

  bool bConnected() const { return m_bConnected; }
  // Sends what the socket takes now, without waiting; the bytes taken.
  std::size_t szSendSome(const char* pcBytes, std::size_t szCount) {
    const ssize_t sent = send(m_iFd, pcBytes, szCount, MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent > 0 ? static_cast<std::size_t>(sent) : 0;
  }

  void vSend(const String& strBytes) {
    std::size_t szAt = 0;
    while (szAt < strBytes.size()) {
      const ssize_t sent = send(m_iFd, strBytes.data() + szAt, strBytes.size() - szAt, MSG_NOSIGNAL);
      if (sent <= 0) return;
      szAt += static_cast<std::size_t>(sent);
    }
  }
  void vSendMessage(const String& strType, const String& strKey, const String& strData) {
    vSend(strWire(strType, strKey, strData));
  }
  // Sends in pieces of the given size, letting the receiver see each one.
  void vSendInPieces(const String& strBytes, std::size_t szPiece) {
    for (std::size_t szAt = 0; szAt < strBytes.size(); szAt += szPiece) {
      vSend(strBytes.substr(szAt, szPiece));
      vPumpFor(std::chrono::milliseconds(1));
    }
  }

  // The next message, pumping the event loop while waiting; false on time-out
  // or when the other end closed.
  bool bRead(NetFrame::TMessage& message,
             std::chrono::milliseconds bound = WAIT_BOUND) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (m_Messages.empty()) {
      if (m_bEnded || std::chrono::steady_clock::now() > deadline) return false;
      vPoll();
    }
    message = m_Messages.front();
    m_Messages.pop_front();
    return true;
  }
  // The type name of the next message, or "" when none comes.
  String strReadType(std::chrono::milliseconds bound = WAIT_BOUND) {
    NetFrame::TMessage message;
    if (!bRead(message, bound)) return String();
    m_LastMessage = message;
    return strGetNetPacketTypeName(message.u16Type);
  }
  const NetFrame::TMessage& LastMessage() const { return m_LastMessage; }
  // True once the other end has closed, pumping meanwhile.
  bool bWaitEnded(std::chrono::milliseconds bound = WAIT_BOUND) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!m_bEnded) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      vPoll();
    }
    return true;
  }
  // Sends a message and reads up to its acknowledge: the types of what came
  // before it (an acknowledge with the key it acknowledges, "ServerAck to
  // M001"), with "(no acknowledge)" last when none came. The program
  // handles a peer's messages in order, so the acknowledge follows whatever
  // it sent before it heard this one: a sentinel that shows nothing else
  // came, however slowly.
  std::vector<String> ArrivedBeforeAcknowledge(const String& strType, const String& strKey,
                                               const String& strData = String()) {
    vSendMessage(strType, strKey, strData);
    std::vector<String> arrived;
    for (String strRead = strReadArrived(); !strRead.empty(); strRead = strReadArrived()) {
      if (strRead == "ServerAck to " + strKey) return arrived;
      arrived.push_back(strRead);
    }
    arrived.push_back("(no acknowledge)");
    return arrived;
  }
  // The same up to the other end's close, with "(not closed)" last when it
  // did not.
  std::vector<String> ArrivedBeforeEnd() {
    std::vector<String> arrived;
    for (String strRead = strReadArrived(); !strRead.empty(); strRead = strReadArrived()) {
      arrived.push_back(strRead);
    }
    if (!m_bEnded) arrived.push_back("(not closed)");
    return arrived;
  }

 private:
  // The next message's type, an acknowledge's with its key; "" when none comes.
  String strReadArrived() {
    const String strType = strReadType();
    const bool bAcknowledge = strType == "ServerAck" || strType == "ServerNack";
    return bAcknowledge ? strType + " to " + m_LastMessage.strData : strType;
  }
  void vPoll() {
    Application->ProcessMessages();
    pollfd fd{m_iFd, POLLIN, 0};
    if (poll(&fd, 1, 1) <= 0) return;
    char acBuffer[65536];
    const ssize_t received = recv(m_iFd, acBuffer, sizeof acBuffer, MSG_DONTWAIT);
    if (received <= 0) {
      m_bEnded = true;
      return;
    }
    m_Reader.vFeed(reinterpret_cast<const std::uint8_t*>(acBuffer), static_cast<std::size_t>(received),
                   [&](const String& strPayload) {
                     NetFrame::TMessage message;
                     // Whatever the program sends is taken, within or past a receiver's bounds.
                     if (NetFrame::drDecodePayload(strPayload, true, m_Compressor, message,
                                                   [](std::uint16_t) { return 64u * 1024u * 1024u; }) ==
                         NetFrame::TDecodeResult::drOk) {
                       m_Messages.push_back(message);
                     }
                   });
  }

  int m_iFd = -1;
  bool m_bConnected = false;
  bool m_bEnded = false;
  TCompressor m_Compressor;
  TNetFrameReader m_Reader;
  std::deque<NetFrame::TMessage> m_Messages;
  NetFrame::TMessage m_LastMessage;
};

// A raw peer that connects from the given loopback address to the port on 127.0.0.1.
inline std::unique_ptr<TRawPeer> pPeerFrom(const char* pszAddress, int iPort) {
  const int iFd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local = TRawPeer::Address(0);
  inet_pton(AF_INET, pszAddress, &local.sin_addr);
  sockaddr_in remote = TRawPeer::Address(iPort);
  const bool bConnected = bind(iFd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                          connect(iFd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
  return std::make_unique<TRawPeer>(TRawPeer::TAccepted{}, bConnected ? iFd : (close(iFd), -1));
}

// Listens on the loopback address and port (by default 127.0.0.1 and a
// free port) and accepts one connection.
class TRawListener {
 public:
  explicit TRawListener(const char* pszAddress = "127.0.0.1", int iPort = 0) {
    m_iFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = TRawPeer::Address(iPort);
    inet_pton(AF_INET, pszAddress, &address.sin_addr);
    bind(m_iFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_iFd, 4);
    socklen_t length = sizeof address;
    getsockname(m_iFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_iPort = ntohs(address.sin_port);
  }
  ~TRawListener() { close(m_iFd); }
  int iPort() const { return m_iPort; }
  // Pumps the event loop until a connection arrives; its fd, or -1.
  int iAccept(std::chrono::milliseconds bound = WAIT_BOUND) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      Application->ProcessMessages();
      pollfd fd{m_iFd, POLLIN, 0};
      if (poll(&fd, 1, 1) > 0) return accept(m_iFd, nullptr, nullptr);
    }
    return -1;
  }

 private:
  int m_iFd = -1;
  int m_iPort = 0;
};

// A port number for servers a test starts later on 127.0.0.1 to 127.0.0.3,
// free on all three when asked. It lies below the range the system hands to
// connecting sockets (32768 and up), which other tests' connections use all
// the time; only another test's server could take it in between, and that
// one picks at random among twelve thousand.
inline int iFreeServerPort() {
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> range(20000, 32000);
  for (;;) {
    const int iPort = range(random);
    bool bFree = true;
    for (const char* pszAddress : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
      sockaddr_in address = TRawPeer::Address(iPort);
      inet_pton(AF_INET, pszAddress, &address.sin_addr);
      const int iFd = socket(AF_INET, SOCK_STREAM, 0);
      bFree = bFree && bind(iFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(iFd);
    }
    if (bFree) return iPort;
  }
}
