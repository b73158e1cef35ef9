// Workspaces: loading a workspace of 126 local slave windows under the main
// window, against creating the same 126 windows from code. Both run offscreen
// with the tool windows the main window wires; each iteration starts from an
// empty desk. The counter ms_per_window gives the cost of one window.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/BenchDesk.h"
#include "bench/BenchSupport.h"
#include "foundation/Definitions.h"

namespace {

// The main window and its tool windows, once for the whole run; the
// workspace file saved from 126 new windows.
class TDesk : public TBenchDesk {
 public:
  TDesk() : TBenchDesk(1600, 1000) {
    vCreateFromCode();
    strWorkspace = (Dir() / "desk.vwp").string();
    pForm->vSaveWorkspace(strWorkspace);
    vClear();
  }

  void vCreateFromCode() {
    for (std::uint32_t i = 0; i < MAX_SLAVE_COUNT; ++i) pForm->vCreateSlaveWindow(1);
    Application->ProcessMessages();
  }
  void vLoad() {
    pForm->vLoadWorkspace(strWorkspace, 0);
    Application->ProcessMessages();
  }
  void vClear() {
    pForm->vCloseAllSlaves();
    Application->ProcessMessages();
  }

  String strWorkspace;
};

// Made and freed by main, while the application object lives.
TDesk* g_pDesk = nullptr;

template <class Run>
void vMeasure(benchmark::State& state, Run run) {
  TDesk& desk = *g_pDesk;
  std::chrono::steady_clock::duration spent{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run(desk);
    spent += std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    if (desk.pForm->pGetSlaveList()->u32GetCount() != MAX_SLAVE_COUNT) state.SkipWithError("windows missing");
    desk.vClear();
    state.ResumeTiming();
  }
  state.counters["ms_per_window"] = std::chrono::duration<double, std::milli>(spent).count() /
                                    static_cast<double>(state.iterations() * MAX_SLAVE_COUNT);
}

void BM_CreateWindowsFromCode(benchmark::State& state) {
  vMeasure(state, [](TDesk& desk) { desk.vCreateFromCode(); });
}
BENCHMARK(BM_CreateWindowsFromCode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadWorkspace(benchmark::State& state) {
  vMeasure(state, [](TDesk& desk) { desk.vLoad(); });
}
BENCHMARK(BM_LoadWorkspace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_pDesk = new TDesk;
  benchmark::RunSpecifiedBenchmarks();
  delete g_pDesk;
  benchmark::Shutdown();
  return 0;
}
