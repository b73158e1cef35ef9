// The serial road: how long a GET queued on "ComPort1" takes to reach its
// answer callback over a pseudo-terminal with a simulated slave that answers
// at once, and how much CPU eight idle, open COM-port slots use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "comm/Commport.h"
#include "comm/Tcommstackpacket.h"
#include "comm/Tcomport.h"
#include "foundation/Crc16ccitt.h"
#include "platform/Forms.h"
#include "tests/comm/SerialPeers.h"

namespace {

// One-based COM number. TdComPort counts from zero, so the enumerator for COM41 is FIRST_COM - 1 =
// 40.
constexpr int FIRST_COM = 41;

using TClock = std::chrono::steady_clock;

double dMicroseconds(TClock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

void BM_GetRoundTrip(benchmark::State& state) {
  TSimModem modem(FIRST_COM, {"--slave", "5"}, true);
  if (!modem.bStarted()) {
    state.SkipWithError("the simulated modem did not start");
    return;
  }
  TComPort comPort;
  comPort.vAddConnection("ComPort1");
  TComPortConnection* pConnection = comPort.pGetConnection("ComPort1");
  pConnection->pGetCommPort()->vSetComPort(static_cast<TdComPort>(FIRST_COM - 1));
  comPort.vOpenConnection("ComPort1");
  if (!pConnection->bGetConnected()) {
    state.SkipWithError("ComPort1 did not open");
    return;
  }
  // The CRC text is counted over the same characters it follows, so a change to the command must
  // be made in both literals.
  const String strGet = "050003GET" + strCountCRC16("050003GET");
  std::vector<double> latencies;
  for (auto _ : state) {
    // Packet and flag live for one pass only. The callback holds bAnswered by reference, so the
    // pass must not end normally before the answer has come.
    TCommStackPacket packet;
    packet.strKey = "B001";
    packet.strDestination = "ComPort1";
    packet.strData = strGet;
    packet.vSetExpectsData(true);
    bool bAnswered = false;
    packet.OnAnswer = [&](TCommStackPacket*) { bAnswered = true; };
    const auto start = TClock::now();
    comPort.vQueuePacket(&packet);
    while (!bAnswered) Application->ProcessMessages();
    latencies.push_back(dMicroseconds(TClock::now() - start));
    // The callback only says that the packet is finished; the status tells a delivered GET from a
    // failed one.
    if (packet.u8GetStatus() != TCommStackPacket::STATUS_DELIVERED) {
      state.SkipWithError("the GET was not answered");
      return;
    }
  }
  std::sort(latencies.begin(), latencies.end());
  // Both figures are read by position from the sorted times: with 2000 passes the median is entry
  // 1000 and the 90th percentile entry 1800.
  state.counters["median_us"] = latencies[latencies.size() / 2];
  state.counters["p90_us"] = latencies[latencies.size() * 9 / 10];
}
BENCHMARK(BM_GetRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_EightIdleConnectionsCpu(benchmark::State& state) {
  std::vector<std::unique_ptr<TPtyPeer>> peers;
  TComPort comPort;
  for (int i = 0; i < 8; ++i) {
    peers.push_back(std::make_unique<TPtyPeer>(FIRST_COM + i));
    const String strName = "ComPort" + std::to_string(i + 1);
    comPort.vAddConnection(strName);
    // The eight slots take COM41 to COM48: i = 0 gives enumerator 40, i = 7 gives 47. Each peer is
    // made before its port is opened, so that there is something to open.
    comPort.pGetConnection(strName)->pGetCommPort()->vSetComPort(static_cast<TdComPort>(FIRST_COM + i - 1));
    comPort.vOpenConnection(strName);
    if (!comPort.pGetConnection(strName)->bGetConnected()) {
      state.SkipWithError("a port did not open");
      return;
    }
  }
  double dPercent = 0;
  // One pass is enough, as the figure is an average over three idle seconds; the time per
  // iteration says nothing here.
  for (auto _ : state) dPercent = dIdleCpuPercent(std::chrono::seconds(3));
  state.counters["cpu_percent_of_one_core"] = dPercent;
}
BENCHMARK(BM_EightIdleConnectionsCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

NORVA_BENCHMARK_MAIN()
