// Polling through an e-mail send to a mail server that takes the connection
// and never answers, so that the send runs into its 10 s connect time-out
// (which covers the server's greeting): four slave windows in Auto on one
// simulated modem, their answers counted for 5 s before the send and for
// the whole send. The reference sends as the old program did, the SMTP
// exchange on the GUI thread; the program's e-mail window queues the mail
// to its send worker and the GUI thread serves events until the session
// has ended. The aim: polling keeps at least 90% of its cadence through
// the send.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "automation/Form_sendemail.h"
#include "automation/Smtpmail.h"
#include "bench/BenchSupport.h"
#include "comm/Commport.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Definitions.h"
#include "foundation/Txmlfile.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "slaves/TSlave.h"
#include "tests/automation/SmtpPeer.h"
#include "tests/comm/SerialPeers.h"

namespace {

constexpr int COM_NUMBER = 45;  // this binary's port; other binaries use others
constexpr std::uint32_t SLAVE_COUNT = 4;
constexpr auto WARM_UP = std::chrono::seconds(2);
constexpr auto BEFORE = std::chrono::seconds(5);

using TClock = std::chrono::steady_clock;

double dSeconds(TClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// state.range(0): 0 sends on the GUI thread (the reference), 1 through the
// e-mail window.
void BM_PollingThroughAMailSend(benchmark::State& state) {
  std::vector<std::string> args;
  for (std::uint32_t a = 1; a <= SLAVE_COUNT; ++a) {
    args.push_back("--slave");
    args.push_back(std::to_string(a));
  }
  TSimModem modem(COM_NUMBER, args, true);
  SilentSmtpServer server;
  if (!modem.bStarted() || server.iPort() == 0) {
    state.SkipWithError("the simulated modem or the mail server did not start");
    return;
  }
  TCommStack stack;
  stack.pGetComPort()->pGetConnection("ComPort1")->pGetCommPort()->vSetComPort(
      static_cast<TdComPort>(COM_NUMBER - 1));
  stack.pGetComPort()->vSetAlarmTime(ANSWER_ALARM_MS);
  stack.pGetComPort()->vOpenConnection("ComPort1");

  auto pMainForm = std::make_unique<TForm>(nullptr);
  pMainForm->SetFormStyle(fsMDIForm);
  pMainForm->SetBounds(0, 0, 1200, 800);
  pMainForm->Show();
  std::uint32_t u32Answers = 0;
  for (std::uint32_t u32Address = 1; u32Address <= SLAVE_COUNT; ++u32Address) {
    auto* pSlave = new TMDIChild(pMainForm.get(), 0, 0, 1);
    pSlave->vSetCommStack(&stack);
    pSlave->vSetComPort(stack.pGetComPort());
    pSlave->vSetAddress(u32Address);
    pSlave->OnDataTrackerLine = [&u32Answers](const String& strText, std::uint8_t u8Kind) {
      if (u8Kind == DATA_TRACKER_RX && strText.starts_with("SET from")) ++u32Answers;
    };
    pSlave->vSetUpdateMode(0);
  }

  const String strServer = "127.0.0.1:" + std::to_string(server.iPort());
  TXMLFile settings;
  settings.AddNode("EMAIL")->AddAttribute("SMTP_SERVER_ADDR", strServer);
  TSendEMailForm mailForm(nullptr);
  mailForm.vSetSettingsNode(&settings);
  mailForm.vLoadSettings();
  TSmtpSettings smtp;
  smtp.strServerAddress = strServer;

  for (auto _ : state) {
    vRunEventLoop(WARM_UP);
    u32Answers = 0;
    TClock::time_point start = TClock::now();
    vRunEventLoop(BEFORE);
    const double dBefore = u32Answers / dSeconds(TClock::now() - start);
    u32Answers = 0;
    start = TClock::now();
    if (state.range(0) == 0) {
      strSendSmtpMail(smtp, "Alarm", "Pump", "ops@plant.test");
    } else {
      mailForm.vSendMail("Alarm", "Pump", "ops@plant.test");
      while (!mailForm.bIsIdle()) vRunEventLoop(std::chrono::milliseconds(10));
    }
    const double dSend = dSeconds(TClock::now() - start);
    // Answers count as the GUI thread takes them: a blocked one takes none.
    const double dDuring = u32Answers / dSend;
    state.counters["polls_per_s_before"] = dBefore;
    state.counters["polls_per_s_during_send"] = dDuring;
    state.counters["cadence_percent"] = dBefore > 0 ? 100.0 * dDuring / dBefore : 0.0;
    state.counters["send_s"] = dSend;
  }
  pMainForm.reset();
  Application->ProcessMessages();
}
BENCHMARK(BM_PollingThroughAMailSend)
    ->ArgName("worker")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

NORVA_BENCHMARK_MAIN();
