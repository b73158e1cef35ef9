// A screen reader's whole-tree read of the desk: every accessible object
// below the application, each asked for its role, name, value, state, place
// and children, as a reader does when it searches the desk. The desk: the
// main window with a slave window of each device type, the nineteen windows
// (hidden ones included, as a reader walks them too) and the action log
// holding its 501 lines (2,505 cells). Beside it, the reference: a plain Qt
// window with a table of as many cells, read the same way in the same run.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QTableWidget>

#include "automation/Form_actionlog.h"
#include "bench/BenchDesk.h"
#include "bench/BenchSupport.h"
#include "slaves/TSlave.h"

namespace {

// Reads one object and everything below it; the count of objects read.
int iReadTree(QAccessibleInterface* pNode) {
  if (pNode == nullptr || !pNode->isValid()) return 0;
  benchmark::DoNotOptimize(pNode->role());
  benchmark::DoNotOptimize(pNode->text(QAccessible::Name));
  benchmark::DoNotOptimize(pNode->text(QAccessible::Value));
  benchmark::DoNotOptimize(pNode->state());
  benchmark::DoNotOptimize(pNode->rect());
  int iRead = 1;
  const int iChildren = pNode->childCount();
  for (int i = 0; i < iChildren; ++i) iRead += iReadTree(pNode->child(i));
  return iRead;
}

void vReadApplication(benchmark::State& state) {
  int iRead = 0;
  for (auto _ : state) iRead = iReadTree(QAccessible::queryAccessibleInterface(qApp));
  state.counters["objects"] = iRead;
}

// The main window with its tool windows, a slave window of each device
// type and a full action log, for the whole run.
class TDesk : public TBenchDesk {
 public:
  TDesk() : TBenchDesk(1280, 1000) {
    for (std::uint8_t u8Type = 1; u8Type <= 5; ++u8Type) pForm->vCreateSlaveWindow(u8Type);
    TMDIChild* pSlave = pForm->pGetSlaveList()->pGetItem(0);
    TVexonPort* pPort = pSlave->pGetAllPorts()->pGetPort(0);
    ActionLogForm->vSetForceLog(1);
    for (int i = 0; i < TActionLogForm::MAX_LOG_LINES; ++i) ActionLogForm->vAddLogEntry(pSlave, pPort);
    ActionLogForm->vRefreshGrid();
    ActionLogForm->Show();
    Application->ProcessMessages();
  }
};

// Arg 1: the log shown; 0: closed again, as an operator leaves it.
void BM_ReadDesk(benchmark::State& state) {
  TDesk desk;
  if (state.range(0) == 0) ActionLogForm->Close();
  vReadApplication(state);
}
BENCHMARK(BM_ReadDesk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The reference: Qt's own table of the log's size in a plain window.
void BM_ReadPlainQtTable(benchmark::State& state) {
  QTableWidget table(TActionLogForm::MAX_LOG_LINES, 5);
  for (int iRow = 0; iRow < table.rowCount(); ++iRow) {
    for (int iColumn = 0; iColumn < table.columnCount(); ++iColumn) {
      table.setItem(iRow, iColumn, new QTableWidgetItem(QString("line %1 field %2").arg(iRow).arg(iColumn)));
    }
  }
  table.resize(800, 600);
  table.show();
  QApplication::processEvents();
  vReadApplication(state);
}
BENCHMARK(BM_ReadPlainQtTable)->Unit(benchmark::kMillisecond);

}  // namespace

NORVA_BENCHMARK_MAIN();
