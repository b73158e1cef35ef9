// The Vod Odavovi as strangers meet it: loopback peers that connect, send
// messages of any type and data, answer the handshake with the right or a
// wrong password or not at all, send raw bytes or frames that inflate to
// megabytes, and drop, one by one or all together, with a goodbye or a
// reset, to a comm stack that listens. Nothing may crash or escape, nor take
// more memory than the run's limits allow, and once every peer has gone the
// port must list no connection.
//
// The input is a script of steps. A step's first byte picks the action (low
// three bits) and the peer (high bits); an action's arguments follow.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <thread>
#include <vector>

#include "comm/Tcommstack.h"
#include "comm/Tnetport.h"
#include "comm/Tnetportframe.h"
#include "foundation/Definitions.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "fuzz/FuzzApplication.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/ProcEntries.h"

namespace {

const String PASSWORD = "SunMeadows";
constexpr std::size_t MAX_PEERS = 10;  // past the cap of strangers from one address
// The ServerServerList message makes the stack connect to the addresses it
// names, which may lie off this machine: never sent.
constexpr std::uint16_t SERVER_LIST = 10;

struct TListeningPc {
  TXMLFile settings;
  TBasicLog log{"CommStackLog", 100};
  TCommStack stack;
};

TListeningPc* pPc = nullptr;
int iPort = 0;
// Moved on past the longest refusal before each input, so that every input
// starts with its addresses forgiven, whatever passwords the one before sent.
std::chrono::steady_clock::duration clockOffset{};
std::vector<int> peers;

// Reads the script's bytes; past the end every read gives 0.
struct TScript {
  const std::uint8_t* pu8At;
  const std::uint8_t* pu8End;
  bool bDone() const { return pu8At >= pu8End; }
  std::uint8_t u8Next() { return pu8At < pu8End ? *pu8At++ : 0; }
  String strNext(std::size_t szCount) {
    String strResult;
    while (szCount-- > 0 && !bDone()) strResult.push_back(static_cast<char>(*pu8At++));
    return strResult;
  }
};

void vConnect(std::uint8_t u8Address) {
  if (peers.size() >= MAX_PEERS) return;
  const int iFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(0x7F000002u + u8Address % 2);  // 127.0.0.2 or .3
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(iPort));
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(iFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(iFd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    close(iFd);
    return;
  }
  peers.push_back(iFd);
}

void vSend(std::size_t szPeer, const String& strBytes) {
  if (peers.empty()) return;
  // What does not fit now is left out: a peer never waits for the program.
  [[maybe_unused]] const ssize_t sent =
      send(peers[szPeer % peers.size()], strBytes.data(), strBytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void vSendMessage(std::size_t szPeer, std::uint16_t u16Type, const String& strKey, const String& strData) {
  TCompressor compressor;
  vSend(szPeer, NetFrame::strEncodeFrame(strGetNetPacketTypeName(u16Type), strKey, strData, true, compressor));
}

// A frame of the type whose data is u32Mebibytes of one repeated byte: a few
// kilobytes on the wire, deflated piece by piece so that the target itself
// never holds the megabytes. Made once for each kind.
const String& strInflatingFrame(std::uint16_t u16Type, std::uint32_t u32Mebibytes) {
  static std::map<std::pair<std::uint16_t, std::uint32_t>, String> made;
  String& strFrame = made[{u16Type, u32Mebibytes}];
  if (!strFrame.empty()) return strFrame;
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  String strPayload;
  std::array<unsigned char, 64 * 1024> au8Out;
  const auto deflatePiece = [&](const String& strPiece, int iFlush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strPiece.data()));
    stream.avail_in = static_cast<uInt>(strPiece.size());
    do {
      stream.next_out = au8Out.data();
      stream.avail_out = static_cast<uInt>(au8Out.size());
      deflate(&stream, iFlush);
      strPayload.append(reinterpret_cast<const char*>(au8Out.data()), au8Out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  deflatePiece(IntToHex(u16Type, 4) + "BOMB", Z_NO_FLUSH);
  const String strPiece(64 * 1024, 'b');
  for (std::uint32_t i = 0; i < u32Mebibytes * 16; ++i) deflatePiece(strPiece, Z_NO_FLUSH);
  deflatePiece(String(), Z_FINISH);
  deflateEnd(&stream);
  strFrame.push_back(static_cast<char>(NetFrame::FRAME_START));
  for (int iShift = 24; iShift >= 0; iShift -= 8) strFrame.push_back(static_cast<char>(strPayload.size() >> iShift));
  strFrame += strPayload;
  return strFrame;
}

void vDrop(std::size_t szIndex, bool bReset) {
  if (bReset) {
    const linger hard{1, 0};
    setsockopt(peers[szIndex], SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  close(peers[szIndex]);
  peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(szIndex));
}

void vDropAll(bool bReset) {
  while (!peers.empty()) vDrop(peers.size() - 1, bReset);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv) {
  pStartFuzzApplication(pArgv);
  // Socket errors are shown in message boxes.
  static TMessageBoxRecorder boxes;
  pPc = new TListeningPc;
  TXMLNode* pNetwork = pPc->settings.AddNode("PRO_NETWORK");
  pNetwork->AddAttribute("ADMIN_PASSWORD", PASSWORD);
  pPc->stack.vSetSettingsTree(&pPc->settings);
  pPc->stack.vSetLog(&pPc->log);
  pPc->stack.vSetProgramId("AAAA");
  pPc->stack.vLoadSettings();
  // As the main window does: what reaches it is dealt with, and leaves the
  // stack's list after its linger instead of an hour later.
  pPc->stack.OnMessageReceived = [](TCommStackPacket* pPacket) { pPacket->vSetHandled(true); };
  TNetPort& net = *pPc->stack.pGetNetPort();
  net.vSetBindAddress("127.0.0.1");
  vSetMonotonicClock([] { return std::chrono::steady_clock::now() + clockOffset; });
  net.vOpen("0");
  iPort = net.iGetListenerPort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t szSize) {
  // With the port listening and no connection; libFuzzer's own threads have
  // started by the first input.
  static const std::size_t szIdleThreads = szProcEntries("task");
  clockOffset += std::chrono::seconds(pPc->stack.pGetNetPort()->u32RefusalMaxSeconds);
  TScript script{pu8Data, pu8Data + szSize};
  while (!script.bDone()) {
    const std::uint8_t u8Step = script.u8Next();
    const std::size_t szPeer = u8Step >> 4;
    const bool bVariant = (u8Step & 8) != 0;
    switch (u8Step & 7) {
      case 0:
        vConnect(static_cast<std::uint8_t>(szPeer));
        break;
      case 1: {
        std::uint16_t u16Type = script.u8Next() % 48;
        if (u16Type == SERVER_LIST) u16Type = 0;
        const String strKey = IntToHex(script.u8Next(), 4);
        vSendMessage(szPeer, u16Type, strKey, script.strNext(script.u8Next()));
        break;
      }
      case 2:
        vSendMessage(szPeer, 15, "0001", bVariant ? String("wrong") : PASSWORD);
        break;
      case 3:
        vSend(szPeer, script.strNext(script.u8Next()));
        break;
      case 4:
        if (!peers.empty()) vDrop(szPeer % peers.size(), bVariant);
        break;
      case 5:
        vDropAll(bVariant);
        break;
      case 6: {
        constexpr std::uint16_t au16Types[] = {13, 6, 5, 15};
        const std::uint16_t u16Type = au16Types[script.u8Next() % 4];
        vSend(szPeer, strInflatingFrame(u16Type, script.u8Next() % 16 + 1));
        break;
      }
      default:
        QCoreApplication::processEvents();
        break;
    }
  }
  vDropAll(false);
  // Every connection the peers made leaves the list: none may hang.
  const TNetPort& net = *pPc->stack.pGetNetPort();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (net.u32GetConnectionCount() > 0) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    // Sleeps only until the next event: each step of a close is a hand-over.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // And their threads (one each) end, serving their last hand-overs: the
  // next input, and the leak check after this one, start from a port as it
  // began.
  while (szProcEntries("task") > szIdleThreads) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return 0;
}
