// The Vod Odavovi on loopback: ServerSlaveUpdate-sized messages per second
// through one connection (deflate, frame, send, read, inflate, hand-over to
// the GUI thread; with and without parsing the tree body), beside zlib's own
// deflate + inflate of the same bodies; and the CPU that a port with open,
// idle connections uses.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "comm/Tcommstackpacket.h"
#include "comm/Tnetport.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/Forms.h"
#include "platform/HandOverQueue.h"

namespace {

// The state of one slave as a ServerSlaveUpdate carries it: the slave's
// settings and two modules of 20 ports each.
String strSlaveUpdateBody(int iSlave) {
  TXMLFile tree;
  TXMLNode* pSlave = tree.AddNode("SLAVE");
  pSlave->AddAttribute("ADDRESS", IntToStr(iSlave));
  pSlave->AddAttribute("NAME", "Pumping station " + IntToStr(iSlave));
  pSlave->AddAttribute("SERVER_ID", "A1B2");
  pSlave->AddAttribute("COM_PORT", "ComPort1");
  pSlave->AddAttribute("UPDATE_MODE", "1");
  pSlave->AddAttribute("SAFE_MODE", "0");
  for (int iModule = 0; iModule < 2; ++iModule) {
    TXMLNode* pModule = pSlave->AddNode("MODULE");
    pModule->AddAttribute("INDEX", IntToStr(iModule));
    pModule->AddAttribute("DEVICE_TYPE", "1");
    for (int iPort = 0; iPort < 20; ++iPort) {
      TXMLNode* pPort = pModule->AddNode("PORT");
      pPort->AddAttribute("ID", (iPort < 6 ? "DI" : iPort < 12 ? "DO" : "AI") + IntToStr(iPort % 6 + 1));
      pPort->AddAttribute("LABEL", "Port " + IntToStr(iPort));
      pPort->AddAttribute("VALUE", IntToStr((iSlave * 37 + iPort * 11) % 1024));
      pPort->AddAttribute("UNIT", "bar");
      pPort->AddAttribute("SCALE", "0.01");
      pPort->AddAttribute("ALARM_LOW", "0");
      pPort->AddAttribute("ALARM_HIGH", "1000");
      pPort->AddAttribute("ROUTED", "0");
    }
  }
  return tree.strGetAsText();
}

const std::vector<String>& Bodies() {
  static const std::vector<String> bodies = [] {
    std::vector<String> result;
    for (int i = 1; i <= 16; ++i) result.push_back(strSlaveUpdateBody(i));
    return result;
  }();
  return bodies;
}

// A listening port and ports connected to it, all on this thread's loop.
struct TLoopbackPorts {
  TNetPort receiver;
  std::vector<std::unique_ptr<TNetPort>> senders;
  std::uint64_t u64Received = 0;

  explicit TLoopbackPorts(int iConnections = 1) {
    receiver.vSetBindAddress("127.0.0.1");
    receiver.vOpen("0");
    receiver.OnPacketReceived = [this](const TCommStackPacketRef&, TNetPortConnection*) { ++u64Received; };
    for (int i = 0; i < iConnections; ++i) {
      auto pSender = std::make_unique<TNetPort>();
      pSender->vSetPortNumber(static_cast<std::uint32_t>(receiver.iGetListenerPort()));
      pSender->vConnectTo("127.0.0.1");
      senders.push_back(std::move(pSender));
    }
    auto connected = [&] {
      for (const auto& pSender : senders) {
        if (pSender->u32GetConnectionCount() == 0 || !pSender->pGetConnection(0)->bGetConnected()) return false;
      }
      return receiver.u32GetConnectionCount() == static_cast<std::uint32_t>(iConnections);
    };
    while (!connected()) Application->ProcessMessages();
  }
};

// Argument 1: as ServerSlaveUpdate, whose tree body the receiver parses;
// argument 0: the same bytes as a message without body (the transport alone).
void BM_NetSlaveUpdates(benchmark::State& state) {
  const String strType = state.range(0) == 1 ? "ServerSlaveUpdate" : "SlaveRemoteGet";
  TLoopbackPorts pair;
  const auto& bodies = Bodies();
  const int iBatch = 64;
  std::uint64_t u64Bytes = 0;
  for (auto _ : state) {
    const std::uint64_t u64Target = pair.u64Received + iBatch;
    for (int i = 0; i < iBatch; ++i) {
      auto pPacket = std::make_shared<TCommStackPacket>();
      pPacket->strTypeName = strType;
      // Appended rather than "B" + text: GCC 12 takes the insert at the front
      // for an overlapping copy (a false -Wrestrict).
      pPacket->strKey = String("B").append(IntToStr(100 + i % 900));
      pPacket->strAddress = "127.0.0.1";
      pPacket->strData = bodies[static_cast<std::size_t>(i) % bodies.size()];
      u64Bytes += pPacket->strData.size();
      pair.senders[0]->vQueuePacket(pPacket);
    }
    // The GUI thread sleeps until a hand-over comes, as its event loop would.
    vServeHandOversUntil([&] { return pair.u64Received >= u64Target; });
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * iBatch);
  state.SetBytesProcessed(static_cast<std::int64_t>(u64Bytes));
  state.counters["body_bytes"] = static_cast<double>(bodies[0].size());
}
BENCHMARK(BM_NetSlaveUpdates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// zlib alone, at the level the frames use, on the same bodies.
void BM_ZlibDeflateInflate(benchmark::State& state) {
  const auto& bodies = Bodies();
  const int iBatch = 64;
  std::vector<Bytef> compressed(compressBound(static_cast<uLong>(bodies[0].size() * 2)));
  std::vector<Bytef> plain(bodies[0].size() * 2);
  std::uint64_t u64Bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < iBatch; ++i) {
      const String& strBody = bodies[static_cast<std::size_t>(i) % bodies.size()];
      uLongf compressedLength = static_cast<uLongf>(compressed.size());
      compress2(compressed.data(), &compressedLength, reinterpret_cast<const Bytef*>(strBody.data()),
                static_cast<uLong>(strBody.size()), 8);
      uLongf plainLength = static_cast<uLongf>(plain.size());
      uncompress(plain.data(), &plainLength, compressed.data(), compressedLength);
      benchmark::DoNotOptimize(plain.data());
      u64Bytes += strBody.size();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * iBatch);
  state.SetBytesProcessed(static_cast<std::int64_t>(u64Bytes));
}
BENCHMARK(BM_ZlibDeflateInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four open connections (eight ends, eight threads) and the listener's
// accept thread, idle for two seconds while the GUI thread sleeps.
void BM_IdleConnectionsCpu(benchmark::State& state) {
  TLoopbackPorts ports(4);
  double dPercent = 0;
  for (auto _ : state) dPercent = dIdleCpuPercent(std::chrono::seconds(2));
  state.counters["cpu_percent_of_one_core"] = dPercent;
}
BENCHMARK(BM_IdleConnectionsCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

NORVA_BENCHMARK_MAIN()
