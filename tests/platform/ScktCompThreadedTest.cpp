// The socket layer on loopback: accept, connect, disconnect and error
// notifications arrive on the GUI thread, once each, while an owning thread
// reads and writes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "EventPump.h"
#include "platform/ScktComp.h"

namespace {

// Serves one socket on its own thread until the socket ends: echoes every
// byte back.
class TEchoOwner {
 public:
  explicit TEchoOwner(std::shared_ptr<TCustomWinSocket> pSocket)
      : m_pSocket(std::move(pSocket)), m_Thread([this] { vRun(); }) {}
  ~TEchoOwner() {
    m_bStop = true;
    m_pSocket->Wake();
    // The thread may be handing a notification over: serve it while waiting.
    bPumpUntil([&] { return m_bDone.load(); });
    m_Thread.join();
  }
  bool bDone() const { return m_bDone; }

 private:
  void vRun() {
    char acBuffer[4096];
    while (!m_bStop) {
      const unsigned uFlags = m_pSocket->Wait(false, -1);
      if (uFlags & TCustomWinSocket::wfClosed) break;
      if (uFlags & TCustomWinSocket::wfReadable) {
        const int iRead = m_pSocket->ReceiveBuf(acBuffer, sizeof acBuffer);
        if (iRead < 0) break;
        int iAt = 0;
        while (iAt < iRead) {
          const int iSent = m_pSocket->SendBuf(acBuffer + iAt, iRead - iAt);
          if (iSent < 0) break;
          iAt += iSent;
        }
      }
    }
    m_bDone = true;
  }

  std::shared_ptr<TCustomWinSocket> m_pSocket;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bDone{false};
  std::thread m_Thread;
};

struct TRecord {
  std::thread::id gui = std::this_thread::get_id();
  std::vector<String> events;
  bool bOffGui = false;
  void vAdd(const String& strEvent) {
    bOffGui |= std::this_thread::get_id() != gui;
    events.push_back(strEvent);
  }
  void vBind(TCustomWinSocket& socket, const String& strWho) {
    socket.OnConnect = [this, strWho](TCustomWinSocket*) { vAdd(strWho + " connect"); };
    socket.OnDisconnect = [this, strWho](TCustomWinSocket*) { vAdd(strWho + " disconnect"); };
    socket.OnError = [this, strWho](TCustomWinSocket*, TErrorEvent errorEvent, int& iCode) {
      vAdd(strWho + " error " + IntToStr(static_cast<int>(errorEvent)));
      iCode = 0;
    };
  }
};

// Opens the client to strHost:iPort and serves its socket until it ends,
// recording its notifications.
void vConnectAndServe(TClientSocket& client, TRecord& record, const String& strHost, int iPort) {
  client.Host = strHost;
  client.Port = iPort;
  client.Open();
  record.vBind(*client.Socket(), "client");
  TEchoOwner owner(client.Socket());
  ASSERT_TRUE(bPumpUntil([&] { return owner.bDone(); }));
}

const std::vector<String> kConnectError{"client error " + IntToStr(static_cast<int>(eeConnect))};

// What the sockets dial without a look-up: IPv4 in dotted decimal, nothing else.
TEST(ScktCompTest, NumericIPv4AddressesAreDottedDecimalOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true}, {"192.0.2.255", true}, {"0.0.0.0", true},   {"::1", false},
      {"2001:db8::7", false}, {"::ffff:127.0.0.1", false}, {"256.0.0.1", false}, {"127.1", false},
      {"127.0.0.1 ", false}, {"localhost", false}, {"", false}, {"127.0.0.01", false},
  };
  for (const auto& [pszAddress, bNumeric] : cases) EXPECT_EQ(bIsNumericIPv4Address(pszAddress), bNumeric) << pszAddress;
}

// The whole loopback range is this host's own, on every host; an address
// of no interface here is not, nor is what is no numeric address.
TEST(ScktCompTest, LoopbackAddressesAreLocalOnesAmongOthers) {
  const std::tuple<const char*, bool, bool> cases[] = {
      {"127.0.0.1", true, true}, {"127.0.5.9", true, true},   {"127.255.255.254", true, true},
      {"192.0.2.7", false, false}, {"0.0.0.0", false, false}, {"128.0.0.1", false, false},
      {"localhost", false, false}, {"::1", false, false},     {"", false, false},
  };
  for (const auto& [pszAddress, bLoopback, bLocal] : cases) {
    EXPECT_EQ(bIsLoopbackAddress(pszAddress), bLoopback) << pszAddress;
    EXPECT_EQ(bIsLocalAddress(pszAddress), bLocal) << pszAddress;
  }
}

TEST(ScktCompTest, ConnectsEchoesAndDisconnectsOnce) {
  TRecord record;
  TServerSocket server;
  server.BindAddress = "127.0.0.1";
  std::shared_ptr<TCustomWinSocket> pAccepted;
  server.OnClientConnect = [&](std::shared_ptr<TCustomWinSocket> pSocket) {
    record.vAdd("accept");
    pAccepted = pSocket;
  };
  server.Open();
  ASSERT_TRUE(server.Active());
  ASSERT_NE(server.LocalPort(), 0);

  TClientSocket client;
  client.Host = "127.0.0.1";
  client.Port = server.LocalPort();
  client.Open();
  std::shared_ptr<TCustomWinSocket> pClient = client.Socket();
  record.vBind(*pClient, "client");
  ASSERT_FALSE(pClient->Connected());
  auto pClientOwner = std::make_unique<TEchoOwner>(pClient);
  ASSERT_TRUE(bPumpUntil([&] { return pAccepted && pClient->Connected(); }));
  record.vBind(*pAccepted, "server");
  std::sort(record.events.begin(), record.events.end());  // two threads, either order
  EXPECT_EQ(record.events, (std::vector<String>{"accept", "client connect"}));
  record.events.clear();
  EXPECT_TRUE(pAccepted->Connected());
  EXPECT_EQ(pAccepted->RemotePort(), pClient->LocalPort());
  EXPECT_EQ(pClient->RemoteAddress(), "127.0.0.1");
  EXPECT_EQ(pClient->RemotePort(), server.LocalPort());

  // The accepted end, driven from this thread: its bytes come back echoed.
  const String strHello = "hello";
  ASSERT_EQ(pAccepted->SendBuf(strHello.data(), static_cast<int>(strHello.size())), 5);
  String strEcho;
  ASSERT_TRUE(bPumpUntil([&] {
    if (pAccepted->Wait(false, 1) & TCustomWinSocket::wfReadable) {
      char acBuffer[16];
      const int iRead = pAccepted->ReceiveBuf(acBuffer, sizeof acBuffer);
      if (iRead > 0) strEcho.append(acBuffer, static_cast<std::size_t>(iRead));
    }
    return strEcho == strHello;
  }));

  // Closing here reports at once; the client's thread finds the end and reports it.
  pAccepted->Close();
  pAccepted->Close();
  ASSERT_TRUE(bPumpUntil([&] { return pClientOwner->bDone(); }));
  pClientOwner.reset();
  EXPECT_EQ(record.events, (std::vector<String>{"server disconnect", "client disconnect"}));
  EXPECT_FALSE(record.bOffGui);
  EXPECT_EQ(pAccepted->Wait(false, 0), TCustomWinSocket::wfClosed);
  EXPECT_EQ(pAccepted->ReceiveBuf(&strEcho[0], 1), -1);
  server.Close();
  EXPECT_FALSE(server.Active());
}

// A peer that never reads holds back its writer within a megabyte: left to
// the system, the send buffer grew to 4 MiB, which such a peer had the desk
// fill with frames compressed one by one.
TEST(ScktCompTest, APeerThatNeverReadsHoldsItsWriterBackWithinAMegabyte) {
  TServerSocket server;
  server.BindAddress = "127.0.0.1";
  std::shared_ptr<TCustomWinSocket> pAccepted;
  server.OnClientConnect = [&](std::shared_ptr<TCustomWinSocket> pSocket) { pAccepted = pSocket; };
  server.Open();
  const int iPeer = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server.LocalPort()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(iPeer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(bPumpUntil([&] { return pAccepted != nullptr; }));
  const std::vector<char> block(64 * 1024, 'x');
  std::size_t szWritten = 0;
  // Each time it is held back, what the peer's side takes meanwhile (and the
  // system's growing of the buffer) gets a while to show.
  for (int iHeldBack = 0; iHeldBack < 20 && szWritten <= 1024 * 1024;) {
    const int iSent = pAccepted->SendBuf(block.data(), static_cast<int>(block.size()));
    if (iSent > 0) {
      szWritten += static_cast<std::size_t>(iSent);
    } else {
      ++iHeldBack;
      pAccepted->Wait(true, 50, false);
    }
  }
  EXPECT_LE(szWritten, 1024u * 1024u);
  pAccepted->Close();
  close(iPeer);
  server.Close();
}

TEST(ScktCompTest, RefusedConnectIsAnErrorOnTheGuiThread) {
  TServerSocket server;
  server.BindAddress = "127.0.0.1";
  server.Open();
  const int iPort = server.LocalPort();
  server.Close();
  TRecord record;
  TClientSocket client;
  ASSERT_NO_FATAL_FAILURE(vConnectAndServe(client, record, "127.0.0.1", iPort));
  EXPECT_EQ(record.events, kConnectError);
  EXPECT_FALSE(record.bOffGui);
  EXPECT_FALSE(client.Socket()->Connected());
}

// A number outside the port range would be cut to 16 bits and reach another
// port: here one that listens.
TEST(ScktCompTest, PortsOutsideTheRangeAreRefused) {
  TServerSocket listening;
  listening.BindAddress = "127.0.0.1";
  listening.Open();
  for (int iPort : {-1, 65536, listening.LocalPort() + 65536}) {
    SCOPED_TRACE(iPort);
    TServerSocket server;
    server.BindAddress = "127.0.0.1";
    server.Port = iPort;
    EXPECT_THROW(server.Open(), Exception) << iPort;
    EXPECT_FALSE(server.Active()) << iPort;

    TRecord record;
    TClientSocket client;
    ASSERT_NO_FATAL_FAILURE(vConnectAndServe(client, record, "127.0.0.1", iPort));
    EXPECT_EQ(record.events, kConnectError) << iPort;
  }
}

// A connect that fails in the call itself, as to the broadcast address, is
// an error too, never a connect followed by a disconnect.
TEST(ScktCompTest, ConnectThatFailsAtOnceIsAnError) {
  TRecord record;
  TClientSocket client;
  ASSERT_NO_FATAL_FAILURE(vConnectAndServe(client, record, "255.255.255.255", 3200));
  EXPECT_EQ(record.events, kConnectError);
  EXPECT_FALSE(client.Socket()->Connected());
}

// A connect that nobody answers (an address that drops the handshake; here a
// listener whose backlog is full, which drops further SYNs) fails at its
// time-out rather than after the kernel's two minutes of retries.
TEST(ScktCompTest, AnUnansweredConnectFailsAtItsTimeOut) {
  const int iListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(iListener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(iListener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(iListener, 0), 0);
  ASSERT_EQ(getsockname(iListener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // One connection fills a backlog of 0; it is never accepted.
  const int iFiller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(iFiller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  TRecord record;
  TClientSocket client;
  client.ConnectTimeoutMs = 200;
  ASSERT_NO_FATAL_FAILURE(vConnectAndServe(client, record, "127.0.0.1", ntohs(address.sin_port)));
  EXPECT_EQ(record.events, kConnectError);
  EXPECT_FALSE(client.Socket()->Connected());
  close(iFiller);
  close(iListener);
}

// A connection that OnAccepting refuses, asked with its peer's address,
// never becomes a socket, and its peer sees it closed; the next is taken.
TEST(ScktCompTest, AConnectionRefusedAsItComesIsClosedWithoutASocket) {
  TServerSocket server;
  server.BindAddress = "127.0.0.1";
  std::vector<String> asked;
  std::vector<std::shared_ptr<TCustomWinSocket>> taken;
  server.OnAccepting = [&](const String& strAddress) {
    asked.push_back(strAddress);
    return strAddress != "127.0.0.3";
  };
  server.OnClientConnect = [&](std::shared_ptr<TCustomWinSocket> pSocket) { taken.push_back(pSocket); };
  server.Open();
  // A blocking connection from the address, its descriptor.
  const auto connectFrom = [&](const char* pszAddress) {
    const int iFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, pszAddress, &address.sin_addr);
    EXPECT_EQ(bind(iFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    address.sin_port = htons(static_cast<std::uint16_t>(server.LocalPort()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(iFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return iFd;
  };
  const int iRefused = connectFrom("127.0.0.3");
  ASSERT_TRUE(bPumpUntil([&] { return asked.size() == 1; }));
  const int iTaken = connectFrom("127.0.0.4");
  ASSERT_TRUE(bPumpUntil([&] { return taken.size() == 1; }));
  EXPECT_EQ(asked, (std::vector<String>{"127.0.0.3", "127.0.0.4"}));
  EXPECT_EQ(taken[0]->RemoteAddress(), "127.0.0.4");
  pollfd ended{iRefused, POLLIN, 0};
  ASSERT_EQ(poll(&ended, 1, static_cast<int>(WAIT_BOUND_MS)), 1);
  char cByte = 0;
  EXPECT_LE(recv(iRefused, &cByte, 1, 0), 0);
  close(iRefused);
  close(iTaken);
}

TEST(ScktCompTest, ServerOnABusyPortThrowsAndClosingStopsAccepting) {
  TServerSocket first;
  first.BindAddress = "127.0.0.1";
  first.Open();
  TServerSocket second;
  second.BindAddress = "127.0.0.1";
  second.Port = first.LocalPort();
  EXPECT_THROW(second.Open(), Exception);
  EXPECT_FALSE(second.Active());
  int iAccepted = 0;
  first.OnClientConnect = [&](std::shared_ptr<TCustomWinSocket>) { ++iAccepted; };
  const int iPort = first.LocalPort();
  first.Close();
  TClientSocket client;
  client.Host = "127.0.0.1";
  client.Port = iPort;
  client.Open();
  TEchoOwner owner(client.Socket());
  ASSERT_TRUE(bPumpUntil([&] { return owner.bDone(); }));
  EXPECT_EQ(iAccepted, 0);
}

}  // namespace
