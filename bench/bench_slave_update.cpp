// One ServerSlaveUpdate of a four-module slave, both halves on the GUI
// thread: a local window builds its SLAVE node text and hands it to the comm
// stack as a broadcast; the receiving PC parses the body, checks the node
// and applies it to the remote window. 126 slaves in Auto mode make about
// 504 updates a second, so each half should stay well under 200 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "comm/Tcommstack.h"
#include "comm/Tnetport.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"

namespace {

// A slave window of a base unit and three extensions, its ports set to
// varied values, under a shown multiple-document main window.
struct TFourModuleSlave {
  TStringList ids;
  TCommStack stack;
  // Goes first, and its slave window with it.
  std::unique_ptr<TForm> pMainForm = std::make_unique<TForm>(nullptr);
  TMDIChild* pWindow;

  explicit TFourModuleSlave(std::uint8_t u8Remote) {
    pMainForm->SetFormStyle(fsMDIForm);
    pMainForm->Show();
    pWindow = new TMDIChild(pMainForm.get(), 0, 0, 1);
    pWindow->vSetIdList(&ids);
    pWindow->vSetCommStack(&stack);
    pWindow->vSetRemote(u8Remote);
    pWindow->vSetHostProgramId("BE7C");
    pWindow->vGenerateIds();
    pWindow->vSetAddress(12);
    pWindow->vSetName("Pump station");
    pWindow->vSetExtensions("112");
    std::uint32_t u32Value = 1;
    for (std::uint32_t n = 0; n < 4; ++n) {
      TVexonPortList* pPorts = pWindow->pGetModule(n)->pGetPortList();
      for (std::uint32_t i = 0; i < pPorts->u32GetCount(); ++i) pPorts->pGetPort(i)->vSetValue(u32Value++ % 2);
    }
    Application->ProcessMessages();
  }
};

// The other PC, connected to the local window's comm stack on loopback and
// past the handshake, so that each broadcast is copied onto its connection.
struct TOtherPc {
  TXMLFile settings;
  TCommStack stack;

  explicit TOtherPc(TCommStack& local) {
    local.strAdminPassword = "SunMeadows";
    local.pGetNetPort()->vSetBindAddress("127.0.0.1");
    local.pGetNetPort()->vOpen("0");
    TXMLNode* pNetwork = settings.AddNode("PRO_NETWORK");
    pNetwork->AddAttribute("ADMIN_PASSWORD", "SunMeadows");
    pNetwork->AddAttribute("NETWORK_PORT", std::to_string(local.pGetNetPort()->iGetListenerPort()));
    stack.vSetSettingsTree(&settings);
    stack.vLoadSettings();
    stack.OnMessageReceived = [](TCommStackPacket* pPacket) { pPacket->vSetHandled(true); };
    stack.pGetNetPort()->vConnectTo("127.0.0.1");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bAuthenticated(local) && std::chrono::steady_clock::now() < deadline) Application->ProcessMessages();
  }
  static bool bAuthenticated(const TCommStack& local) {
    const TNetPort& net = *local.pGetNetPort();
    return net.u32GetConnectionCount() == 1 && net.pGetConnection(0)->bGetAuthenticated();
  }
  // Lets the copies go out and be acknowledged, then ages them out of both
  // packet lists.
  void vSettle(TCommStack& local) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < until) Application->ProcessMessages();
    for (int i = 0; i < 5; ++i) {
      local.vOnTimer();
      stack.vOnTimer();
    }
  }
};

void BM_SlaveUpdateBuildAndSend(benchmark::State& state) {
  TFourModuleSlave local(0);
  TOtherPc other(local.stack);
  if (!TOtherPc::bAuthenticated(local.stack)) state.SkipWithError("the other PC did not connect");
  std::int64_t i64Sent = 0;
  for (auto _ : state) {
    local.pWindow->vBroadcastSlaveUpdate();
    if (++i64Sent % 64 == 0) {
      state.PauseTiming();
      other.vSettle(local.stack);
      state.ResumeTiming();
    }
  }
  state.counters["bytes"] = static_cast<double>(local.pWindow->strBuildSlaveXml().size());
}
BENCHMARK(BM_SlaveUpdateBuildAndSend)->Unit(benchmark::kMicrosecond);

// The parts of the sending half: the node text alone.
void BM_SlaveUpdateBuildNode(benchmark::State& state) {
  TFourModuleSlave local(0);
  for (auto _ : state) benchmark::DoNotOptimize(local.pWindow->strBuildSlaveXml());
}
BENCHMARK(BM_SlaveUpdateBuildNode)->Unit(benchmark::kMicrosecond);

void BM_SlaveUpdateParseCheckAndApply(benchmark::State& state) {
  TFourModuleSlave local(0);
  TFourModuleSlave remote(1);
  const String strText = local.pWindow->strBuildSlaveXml();
  for (auto _ : state) {
    TXMLFile body;
    body.vSetAsText(strText);
    TXMLNode* pNode = body.GetNode("SLAVE");
    if (!TMDIChild::bCheckSlaveNode(pNode, nullptr)) state.SkipWithError("the node does not pass the check");
    remote.pWindow->vReadNetworkSettings(pNode);
  }
}
BENCHMARK(BM_SlaveUpdateParseCheckAndApply)->Unit(benchmark::kMicrosecond);

// The parts of the receiving half: the parse (done on the connection's
// thread) and the check.
void BM_SlaveUpdateParse(benchmark::State& state) {
  TFourModuleSlave local(0);
  const String strText = local.pWindow->strBuildSlaveXml();
  for (auto _ : state) {
    TXMLFile body;
    body.vSetAsText(strText);
  }
}
BENCHMARK(BM_SlaveUpdateParse)->Unit(benchmark::kMicrosecond);

void BM_SlaveUpdateCheck(benchmark::State& state) {
  TFourModuleSlave local(0);
  TXMLFile body;
  body.vSetAsText(local.pWindow->strBuildSlaveXml());
  for (auto _ : state) benchmark::DoNotOptimize(TMDIChild::bCheckSlaveNode(body.GetNode("SLAVE"), nullptr));
}
BENCHMARK(BM_SlaveUpdateCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

NORVA_BENCHMARK_MAIN();
