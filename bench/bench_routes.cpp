// Route forwarding: one answer hands 20 changed inputs over, each feeding one
// route, while the route list holds 20 or 1,000 routes (the rest fed by other
// slaves). Finding a source's routes goes by the list's per-source index, so
// the cost follows the routes of the answer, not the size of the list. The
// targets' slaves have no comm stack: the copy, the look-ups and the latching
// are measured, the queueing of the writes is not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "automation/Form_VexonRouteList.h"
#include "automation/Tvexonrouteobjectlist.h"
#include "bench/BenchSupport.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"

namespace {

constexpr std::uint32_t kChangedInputs = 20;
// Four modules of six inputs (and six outputs) each.
constexpr std::size_t kInputsPerSlave = 24;

// Slaves of four six-output modules, all under one MDI form.
class TRouteBench {
 public:
  TRouteBench() {
    m_MainForm.SetFormStyle(fsMDIForm);
    m_MainForm.SetBounds(0, 0, 1600, 1000);
    m_Slaves.vSetOwnsObjects(false);
    m_Handed.vSetOwnsObjects(false);
  }
  ~TRouteBench() { m_Editor.reset(); }

  TMDIChild* pAddSlave() {
    auto* pSlave = new TMDIChild(&m_MainForm, 0, 0, 1);
    pSlave->vSetHostProgramId("BE7C");
    pSlave->Ext0->vSetDeviceType(3);
    pSlave->vSetIdList(&m_Ids);
    pSlave->vSetExtensions("333");
    pSlave->vGenerateIds();
    pSlave->vSetName("Slave " + std::to_string(m_Slaves.u32GetCount()));
    m_Slaves.strAddItem(pSlave, pSlave->strGetSlaveId());
    return pSlave;
  }
  static void vPorts(TMDIChild* pSlave, const char* pszPrefix, std::vector<TVexonPort*>& ports) {
    for (std::uint32_t u32Module = 0; u32Module < 4; ++u32Module) {
      for (int n = 1; n <= 6; ++n)
        ports.push_back(pSlave->pGetModule(u32Module)->pGetPort(pszPrefix + std::to_string(n)));
    }
  }

  // The answering slave's first 20 inputs each feed one output; further
  // routes join other slaves' inputs to further outputs.
  void vBuild(std::uint32_t u32Routes) {
    std::vector<TVexonPort*> sources;
    std::vector<TVexonPort*> targets;
    vPorts(pAddSlave(), "DI", sources);
    while (targets.size() < u32Routes) {
      TMDIChild* pSlave = pAddSlave();
      vPorts(pSlave, "DO", targets);
      if (sources.size() < u32Routes) vPorts(pSlave, "DI", sources);
    }
    for (std::uint32_t i = 0; i < kChangedInputs; ++i) m_Handed.vAddPort(sources[i], sources[i]->strId);
    // Every spacing-th route is one of the answer's, so they are spread over
    // the whole list; the others start at later slaves' inputs.
    const std::uint32_t u32Spacing = u32Routes / kChangedInputs;
    for (std::uint32_t i = 0; i < u32Routes; ++i) {
      const std::size_t szSource =
          i % u32Spacing == 0 ? i / u32Spacing : std::min<std::size_t>(kInputsPerSlave + i, sources.size() - 1);
      m_Routes.vAddRoute(sources[szSource], targets[i]);
    }
    m_Editor = std::make_unique<TRouteListEditor>(nullptr);
    m_Editor->vSetSlaveList(&m_Slaves);
    m_Editor->vSetRouteList(&m_Routes);
  }

  TVexonPortList& Handed() { return m_Handed; }
  TVexonRouteObjectList& Routes() { return m_Routes; }

 private:
  TForm m_MainForm{nullptr};
  TStringList m_Ids;
  TDynamicList<TMDIChild> m_Slaves{"Slaves"};
  TVexonRouteObjectList m_Routes;
  TVexonPortList m_Handed{"Handed"};
  std::unique_ptr<TRouteListEditor> m_Editor;
};

void BM_ForwardOneAnswer(benchmark::State& state) {
  const auto u32Routes = static_cast<std::uint32_t>(state.range(0));
  TRouteBench bench;
  bench.vBuild(u32Routes);
  TVexonPortList& handed = bench.Handed();
  std::uint32_t u32Value = 0;
  for (auto _ : state) {
    u32Value ^= 1;
    for (std::uint32_t i = 0; i < handed.u32GetCount(); ++i) handed.pGetPort(i)->vSetValueSilent(u32Value);
    bench.Routes().vForwardPorts(&handed);
  }
  state.counters["routes"] = u32Routes;
  state.counters["routes_of_answer"] = kChangedInputs;
}
BENCHMARK(BM_ForwardOneAnswer)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

NORVA_BENCHMARK_MAIN();
