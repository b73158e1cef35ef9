// Writes the demo's desk into a program directory: a workspace of a handful
// of slaves of different device types, polled in Auto mode on COM1, and
// "Settings.dat" that boots it at the program's start. The simulated modem
// must already be linked as devices/COM1 there (scripts/demo does both).
// With --slaves and --ports it writes a full desk instead: N slaves with the
// addresses 1..N and the device types 1..5 in turn, spread in equal blocks
// over COM1..COM<P> (slave n on COM((n-1)/ceil(N/P)+1)), each port linked
// there beforehand (scripts/bench-desk and scripts/soak). With --server the
// program opens the Vod Odavovi server on that TCP port at its start; with
// --server-port the port is only set, for the operator to open.
//
//   make_demo PROGRAM_DIR [--slaves N --ports P] [--server PORT | --server-port PORT]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/SysUtils.h"
#include "tools/DemoDesk.h"

namespace {

std::vector<TDemoSlave> FullDesk(int iSlaves, int iPorts) {
  const int iPerPort = (iSlaves + iPorts - 1) / iPorts;
  std::vector<TDemoSlave> slaves;
  for (int i = 0; i < iSlaves; ++i) {
    slaves.push_back({static_cast<std::uint32_t>(i + 1), static_cast<std::uint8_t>(i % 5 + 1),
                      static_cast<std::uint8_t>(i / iPerPort + 1), "Slave " + std::to_string(i + 1)});
  }
  return slaves;
}

}  // namespace

int main(int argc, char** argv) {
  int iSlaves = 0;
  int iPorts = 0;
  int iServerPort = 0;
  bool bOpenServer = false;
  bool bUsage = argc % 2 != 0;
  for (int i = 2; !bUsage && i + 1 < argc; i += 2) {
    const int iValue = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--slaves") == 0) {
      iSlaves = iValue;
    } else if (std::strcmp(argv[i], "--ports") == 0) {
      iPorts = iValue;
    } else if (std::strcmp(argv[i], "--server") == 0 || std::strcmp(argv[i], "--server-port") == 0) {
      iServerPort = iValue;
      bOpenServer = std::strcmp(argv[i], "--server") == 0;
    } else {
      bUsage = true;
    }
  }
  // The address goes on the line as 2 hex digits, the port as COM1..COM8.
  const bool bFullDesk = iSlaves != 0 || iPorts != 0;
  if (bUsage || (bFullDesk && (iSlaves < 1 || iSlaves > 254 || iPorts < 1 || iPorts > 8)) || iServerPort < 0 ||
      iServerPort > 65535) {
    std::fprintf(stderr,
                 "usage: make_demo PROGRAM_DIR [--slaves 1..254 --ports 1..8] [--server PORT | --server-port PORT]\n");
    return 2;
  }
  vSetExecutableDir(argv[1]);
  // Nobody sits at this run: a box would wait for ever.
  TMessageBoxRecorder boxes;
  vInstallMessageBoxSeam(&boxes);
  int iResult = 0;
  {
    TApplication application(argc, argv);
    const std::vector<TDemoSlave> slaves =
        bFullDesk ? FullDesk(iSlaves, iPorts)
                    : std::vector<TDemoSlave>{
                          {1, 1, 1, "Pump house"}, {2, 2, 1, "Reservoir"}, {3, 3, 1, "Gate valves"},
                          {4, 4, 1, "Flow meters"}, {5, 5, 1, "Substation"},
                      };
    TDemoDesk desk;
    desk.vWrite(slaves, strExecutableDir() + "Demo.vwp");
    if (iServerPort > 0) desk.vSetServerPort(iServerPort, bOpenServer);
  }
  for (const String& strText : boxes.GetTexts()) {
    std::fprintf(stderr, "make_demo: %s\n", strText.c_str());
    iResult = 1;
  }
  vInstallMessageBoxSeam(nullptr);
  return iResult;
}
