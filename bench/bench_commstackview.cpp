// The comm stack view with many listed packets: what a change of the packet
// list costs the view (a new row count and a scheduled repaint), one paint
// of the grid (only the visible rows are drawn), and the CPU the view's
// 1-second refresh takes while idle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "bench/BenchSupport.h"
#include "comm/Tcommstack.h"
#include "platform/ExtCtrls.h"
#include "shell/Form_commstackview.h"

namespace {

// A shown view bound to a stack holding the given number of packets.
struct TViewWithPackets {
  explicit TViewWithPackets(std::int64_t count) {
    stack.pGetTimer()->SetEnabled(false);
    view.vSetCommStack(&stack);
    view.vStartUpdate();
    view.Show();
    for (std::int64_t i = 0; i < count; ++i) {
      TCommStackPacket* pPacket = stack.pNewPacket();
      pPacket->strTypeName = "GET";
      pPacket->strDescription = "GET message to " + IntToStr(i % 126);
      pPacket->vSetSent(i % 2 == 0);
    }
    Application->ProcessMessages();
  }
  TCommStack stack;
  TCommStackView view{nullptr};
};

void BM_ListChange(benchmark::State& state) {
  TViewWithPackets setup(state.range(0));
  TCommStackViewFrame& frame = *setup.view.CommStackViewFrame;
  for (auto _ : state) frame.vOnCommStackChanged();
  state.counters["rows"] = frame.PacketListGrid->RowCount();
}
BENCHMARK(BM_ListChange)->Arg(100)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_Paint(benchmark::State& state) {
  TViewWithPackets setup(state.range(0));
  TDrawGrid& grid = *setup.view.CommStackViewFrame->PacketListGrid;
  for (auto _ : state) grid.Repaint();
}
BENCHMARK(BM_Paint)->Arg(100)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Process CPU while the real event loop (a modal loop, blocked between
// events as the program's is) serves the view's refresh for a while.
void BM_IdleRefresh(benchmark::State& state) {
  TViewWithPackets setup(state.range(0));
  const auto cpu = [] {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  for (auto _ : state) {
    TForm waiter(nullptr);
    TTimer stop(&waiter);
    stop.SetInterval(5000);
    stop.OnTimer = [&waiter](TObject*) { waiter.SetModalResult(mrOk); };
    const double dBefore = cpu();
    const auto start = std::chrono::steady_clock::now();
    waiter.ShowModal();
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_percent"] = 100.0 * (cpu() - dBefore) / dWall;
  }
}
BENCHMARK(BM_IdleRefresh)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

NORVA_BENCHMARK_MAIN();
