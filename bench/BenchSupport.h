// What the benchmarks of threaded components share: the CPU that the process
// uses while the GUI thread sleeps, the event loop run for a while as the
// program runs it, and a main that sets up the application
// object (hand-overs to the GUI thread need it) on the offscreen platform.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

// The process's CPU time (every thread) over a sleep of the calling thread,
// in percent of one core.
inline double dIdleCpuPercent(std::chrono::milliseconds sleep) {
  auto dCpuSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  const double dCpuBefore = dCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(sleep);
  const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return 100.0 * (dCpuSeconds() - dCpuBefore) / dWall;
}

// Runs the GUI thread's event loop for the duration as the program's own
// loop runs it: blocked until the next event, not spinning.
inline void vRunEventLoop(std::chrono::milliseconds duration) {
  TForm loop(nullptr);
  TTimer stop(nullptr);
  stop.SetInterval(static_cast<std::uint32_t>(duration.count()));
  stop.OnTimer = [&](TObject*) {
    stop.SetEnabled(false);
    loop.SetModalResult(mrOk);
  };
  stop.SetEnabled(true);
  loop.ShowModal();
}

// In place of BENCHMARK_MAIN for benchmarks that need the application object.
#define NORVA_BENCHMARK_MAIN()                        \
  int main(int argc, char** argv) {                   \
    setenv("QT_QPA_PLATFORM", "offscreen", 0);        \
    TApplication application(argc, argv);             \
    benchmark::Initialize(&argc, argv);               \
    benchmark::RunSpecifiedBenchmarks();              \
    benchmark::Shutdown();                            \
    return 0;                                         \
  }
