// Slave windows: a full workspace of 126 windows created and shown under the
// main window, each with its slave and port IDs drawn from the shared ID
// list, as the main window does for new slaves. The counters give the first
// and the last window's time (the ID list grows with each window) and the
// process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "bench/BenchSupport.h"
#include "foundation/Definitions.h"
#include "foundation/Tsidlist.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"

namespace {

double dMilliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_CreateAndShowSlaveWindows(benchmark::State& state) {
  double dFirst = 0;
  double dLast = 0;
  double dAll = 0;
  for (auto _ : state) {
    auto pMainForm = std::make_unique<TForm>(nullptr);
    pMainForm->SetFormStyle(fsMDIForm);
    pMainForm->SetBounds(0, 0, 1600, 1000);
    pMainForm->Show();
    TStringList ids;
    TSIDList addresses;
    dAll = 0;
    for (std::uint32_t u32Window = 0; u32Window < MAX_SLAVE_COUNT; ++u32Window) {
      const auto start = std::chrono::steady_clock::now();
      auto* pSlave = new TMDIChild(pMainForm.get(), 0, 0, 1);
      pSlave->vSetUsedAddressList(&addresses);
      pSlave->vSetIdList(&ids);
      pSlave->vSetHostProgramId("BE7C");
      pSlave->vGenerateIds();
      pSlave->vSetAddress(0);
      pSlave->vSetName("Slave " + std::to_string(u32Window));
      Application->ProcessMessages();
      const double dTime = dMilliseconds(std::chrono::steady_clock::now() - start);
      if (u32Window == 0) dFirst = dTime;
      dLast = dTime;
      dAll += dTime;
    }
    state.PauseTiming();
    pMainForm.reset();
    Application->ProcessMessages();
    state.ResumeTiming();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["first_ms"] = dFirst;
  state.counters["last_ms"] = dLast;
  state.counters["all_windows_ms"] = dAll;
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_CreateAndShowSlaveWindows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

NORVA_BENCHMARK_MAIN();
