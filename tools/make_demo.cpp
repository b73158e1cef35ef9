// Writes the demo's desk into a program directory: a workspace of a handful
// of slaves of different device types, polled in Auto mode on COM1, and
// "Settings.dat" that boots it at the program's start. The simulated modem
// must already be linked as devices/COM1 there (scripts/demo does both).
//
//   make_demo PROGRAM_DIR
#include <cstdio>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/SysUtils.h"
#include "tools/DemoDesk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo PROGRAM_DIR\n");
    return 2;
  }
  vSetExecutableDir(argv[1]);
  // Nobody sits at this run: a box would wait for ever.
  TMessageBoxRecorder boxes;
  vInstallMessageBoxSeam(&boxes);
  int iResult = 0;
  {
    TApplication application(argc, argv);
    const std::vector<TDemoSlave> slaves = {
        {1, 1, 1, "Pump house"}, {2, 2, 1, "Reservoir"}, {3, 3, 1, "Gate valves"},
        {4, 4, 1, "Flow meters"}, {5, 5, 1, "Substation"},
    };
    TDemoDesk desk;
    desk.vWrite(slaves, strExecutableDir() + "Demo.vwp");
  }
  for (const String& strText : boxes.GetTexts()) {
    std::fprintf(stderr, "make_demo: %s\n", strText.c_str());
    iResult = 1;
  }
  vInstallMessageBoxSeam(nullptr);
  return iResult;
}
