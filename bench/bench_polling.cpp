// Polling at full load: 126 slave windows in Auto on 8 simulated modems
// (16 slaves each, the last one 14, analog inputs changing on every read),
// all through one comm stack, with the windows shown under an MDI main form
// so that their panels paint. After a warm-up the event loop runs for 20 s;
// the counters give the completed polls, the GUI thread's CPU time per poll
// and in percent of one core, the slowest slave's poll rate and the longest
// time any slave waited between two answers. The aim: every slave read 3
// times a second or more with the GUI thread under 10% of one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "comm/Commport.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Definitions.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"

namespace {

constexpr int FIRST_COM = 51;
constexpr std::uint32_t MODEM_COUNT = 8;
constexpr std::uint32_t SLAVES_PER_MODEM = 16;
constexpr auto WARM_UP = std::chrono::seconds(5);
constexpr auto MEASURED = std::chrono::seconds(20);

using TClock = std::chrono::steady_clock;

double dSeconds(TClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double dCpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The answers of one slave window, counted from its data tracker lines.
struct TSlaveAnswers {
  std::uint32_t u32Answers = 0;
  std::uint32_t u32Errors = 0;
  TClock::time_point last;
  TClock::duration longestGap{};

  void vAnswered(TClock::time_point now) {
    ++u32Answers;
    longestGap = std::max(longestGap, now - last);
    last = now;
  }
  void vRestart(TClock::time_point now) {
    *this = TSlaveAnswers();
    last = now;
  }
};

void BM_PollSlavesInAuto(benchmark::State& state) {
  std::vector<std::unique_ptr<TSimModem>> modems;
  for (std::uint32_t m = 0; m < MODEM_COUNT; ++m) {
    std::vector<std::string> args = {"--vary"};
    for (std::uint32_t a = 1; a <= SLAVES_PER_MODEM; ++a) {
      args.push_back("--slave");
      args.push_back(std::to_string(a));
    }
    modems.push_back(std::make_unique<TSimModem>(FIRST_COM + static_cast<int>(m), args, true));
    if (!modems.back()->bStarted()) {
      state.SkipWithError("a simulated modem did not start");
      return;
    }
  }
  TCommStack stack;
  for (std::uint32_t m = 0; m < MODEM_COUNT; ++m) {
    const String strName = "ComPort" + std::to_string(m + 1);
    stack.pGetComPort()->pGetConnection(strName)->pGetCommPort()->vSetComPort(
        static_cast<TdComPort>(FIRST_COM + static_cast<int>(m) - 1));
    stack.pGetComPort()->vOpenConnection(strName);
  }

  auto pMainForm = std::make_unique<TForm>(nullptr);
  pMainForm->SetFormStyle(fsMDIForm);
  pMainForm->SetBounds(0, 0, 1600, 1000);
  pMainForm->Show();
  std::vector<TSlaveAnswers> answers(MAX_SLAVE_COUNT);
  for (std::uint32_t u32Window = 0; u32Window < MAX_SLAVE_COUNT; ++u32Window) {
    auto* pSlave = new TMDIChild(pMainForm.get(), 0, 0, 1);
    pSlave->vSetCommStack(&stack);
    pSlave->vSetComPort(stack.pGetComPort());
    pSlave->vSetConnectionType(static_cast<std::uint8_t>(u32Window / SLAVES_PER_MODEM));
    pSlave->vSetAddress(u32Window % SLAVES_PER_MODEM + 1);
    pSlave->vSetName("Slave " + std::to_string(u32Window));
    TSlaveAnswers& slaveAnswers = answers[u32Window];
    pSlave->OnDataTrackerLine = [&slaveAnswers](const String& strText, std::uint8_t u8Kind) {
      if (u8Kind == DATA_TRACKER_RX && strText.starts_with("SET from")) slaveAnswers.vAnswered(TClock::now());
      if (u8Kind == DATA_TRACKER_ERR) ++slaveAnswers.u32Errors;
    };
    pSlave->vSetUpdateMode(0);
  }

  for (auto _ : state) {
    vRunEventLoop(WARM_UP);
    const TClock::time_point start = TClock::now();
    for (TSlaveAnswers& slaveAnswers : answers) slaveAnswers.vRestart(start);
    const double dGuiBefore = dCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double dProcessBefore = dCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    vRunEventLoop(MEASURED);
    const double dGui = dCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - dGuiBefore;
    const double dProcess = dCpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - dProcessBefore;
    const TClock::time_point end = TClock::now();
    const double dWall = dSeconds(end - start);

    std::uint32_t u32Polls = 0;
    std::uint32_t u32Errors = 0;
    std::uint32_t u32Fewest = answers.front().u32Answers;
    TClock::duration longestGap{};
    for (TSlaveAnswers& slaveAnswers : answers) {
      slaveAnswers.vAnswered(end);  // the wait since the last answer counts too
      u32Polls += slaveAnswers.u32Answers - 1;
      u32Errors += slaveAnswers.u32Errors;
      u32Fewest = std::min(u32Fewest, slaveAnswers.u32Answers - 1);
      longestGap = std::max(longestGap, slaveAnswers.longestGap);
    }
    state.counters["polls_per_s"] = u32Polls / dWall;
    state.counters["slowest_slave_polls_per_s"] = u32Fewest / dWall;
    state.counters["longest_gap_ms"] = dSeconds(longestGap) * 1000.0;
    state.counters["gui_us_per_poll"] = u32Polls > 0 ? dGui * 1e6 / u32Polls : 0.0;
    state.counters["gui_cpu_percent"] = 100.0 * dGui / dWall;
    state.counters["process_cpu_percent"] = 100.0 * dProcess / dWall;
    state.counters["errors"] = u32Errors;
  }
  // The windows go before the stack that their last packets belong to.
  pMainForm.reset();
  Application->ProcessMessages();
}
BENCHMARK(BM_PollSlavesInAuto)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

NORVA_BENCHMARK_MAIN();
