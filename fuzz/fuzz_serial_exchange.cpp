// The serial request/answer sequence as the line brings it: slave windows of
// the five device types (addresses 1-5) poll through the comm stack and a
// COM slot on a pseudo-terminal, whose far end this target plays. The input
// is a script of requests, waits for the written frames and answers of any
// kind: acknowledges, refusals, data, stray answers of other slaves, late
// answers, broken frames, answers cut into pieces. Nothing may crash, and
// once the line falls silent every request ends and every window is idle.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "comm/Vexonprotocoldatapacket.h"
#include "foundation/Txmlfile.h"
#include "fuzz/FuzzApplication.h"
#include "fuzz/FuzzScratch.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/SysUtils.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "slaves/Tslaveframe.h"

namespace {

constexpr std::uint32_t SLAVE_COUNT = 5;
// Short, so that a request the script leaves unanswered costs little.
constexpr std::uint32_t ALARM_MS = 2;
// Requests an input may send: each unanswered one costs its attempts.
constexpr std::uint32_t MAX_REQUESTS = 8;

class TNoRoutes : public TRouteListInterface {
 public:
  void vRemoveRoutesOfPorts(TStrings*) override {}
  bool bGetForceSendRouteData() const override { return false; }
  void vForwardPorts(TVexonPortList*) override {}
};

TCommStack* pStack = nullptr;
std::vector<TMDIChild*> slaves;
int iLine = -1;  // the far end of the pseudo-terminal linked as COM1

// The frames written to the line since the last look, without waiting.
void vDrainLine() {
  char buffer[4096];
  while (read(iLine, buffer, sizeof buffer) > 0) {
  }
}

bool bAllIdle() {
  TComPortConnection* pSlot = pStack->pGetComPort()->pGetConnection("ComPort1");
  if (!pSlot->bGetIdle() || pSlot->u32GetQueueCount() != 0) return false;
  for (const TMDIChild* pSlave : slaves) {
    if (pSlave->u8GetBusy() != 0 || pSlave->u8GetSending() != 0) return false;
  }
  return true;
}

// Waits (serving the slot's hand-overs) until the slot writes, at most a
// few alarm times; the written bytes are dropped. With no request anywhere,
// nothing can be written: no wait.
void vAwaitWrite() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * ALARM_MS);
  while (std::chrono::steady_clock::now() < deadline && !bAllIdle()) {
    Application->ProcessMessages();
    pollfd p{iLine, POLLIN, 0};
    if (poll(&p, 1, 1) > 0) {
      vDrainLine();
      return;
    }
  }
}

void vWriteLine(const std::string& strBytes) {
  [[maybe_unused]] const ssize_t n = write(iLine, strBytes.data(), strBytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  // "Slave doesn't support this feature!" and the like: no one is there to
  // close them.
  static TMessageBoxRecorder boxes;
  vInstallMessageBoxSeam(&boxes);
  const String strDir = strScratchFolder("fuzz-serial-exchange");
  vSetExecutableDir(strDir);
  iLine = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  grantpt(iLine);
  unlockpt(iLine);
  // Held open, so that the line never hangs up.
  [[maybe_unused]] static const int iHold = open(ptsname(iLine), O_RDWR | O_NOCTTY | O_NONBLOCK);
  mkdir((strDir + "devices").c_str(), 0700);
  if (symlink(ptsname(iLine), (strDir + "devices/COM1").c_str()) != 0) std::abort();

  static TXMLFile settings;
  static TNoRoutes routes;
  pStack = new TCommStack;
  pStack->u32Linger = 0;
  TComPort* pComPort = pStack->pGetComPort();
  pComPort->vSetAlarmTime(ALARM_MS);
  pComPort->vOpenConnection("ComPort1");
  if (!pComPort->pGetConnection("ComPort1")->bGetConnected()) std::abort();

  static TForm* pMainForm = new TForm(pApplication);
  pMainForm->SetFormStyle(fsMDIForm);
  for (std::uint32_t n = 1; n <= SLAVE_COUNT; ++n) {
    auto* pSlave = new TMDIChild(pMainForm, 0, 0, 1);
    pSlave->Ext0->vSetDeviceType(static_cast<std::uint8_t>(n));
    pSlave->vSetCommStack(pStack);
    pSlave->vSetComPort(pComPort);
    pSlave->vSetRouteList(&routes);
    pSlave->vSetSettings(&settings);
    pSlave->vSetAddress(n);
    slaves.push_back(pSlave);
  }
  return 0;
}

// The input: the first byte sets the resends (bit 0 on or off, bit 1 the
// count 1 or 2); then steps, each a byte and its operands:
//   0 r: slave r % 5 sends request r / 5 (write, read, config, version,
//        reset); past MAX_REQUESTS the step is skipped
//   1:   wait until the slot writes a frame
//   2 n: n raw bytes follow, written to the line as they are
//   3 n: n bytes follow, written framed with their CRC (a well-formed answer
//        when they are one)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  static const std::uint8_t REQUESTS[] = {TMDIChild::REQUEST_WRITE, TMDIChild::REQUEST_READ,
                                          TMDIChild::REQUEST_CONFIG, TMDIChild::REQUEST_VERSION,
                                          TMDIChild::REQUEST_RESET};
  if (nSize == 0) return 0;
  TMessageBoxRecorder::pGetInstalled()->vReset();
  TComPort* pComPort = pStack->pGetComPort();
  pComPort->vSetResendEnabled(pu8Data[0] & 1);
  pComPort->vSetResendCount(1 + ((pu8Data[0] >> 1) & 1));
  std::size_t nAt = 1;
  const auto operand = [&]() -> std::uint8_t { return nAt < nSize ? pu8Data[nAt++] : 0; };
  const auto bytes = [&](std::size_t nWanted) {
    const std::size_t nTaken = std::min(nWanted, nSize - nAt);
    std::string strBytes(reinterpret_cast<const char*>(pu8Data) + nAt, nTaken);
    nAt += nTaken;
    return strBytes;
  };
  std::uint32_t u32Requests = 0;
  while (nAt < nSize) {
    switch (pu8Data[nAt++] % 4) {
      case 0: {
        const std::uint8_t u8Pick = operand();
        if (++u32Requests > MAX_REQUESTS) break;
        TMDIChild* pSlave = slaves[u8Pick % SLAVE_COUNT];
        pSlave->vSendRequest(REQUESTS[(u8Pick / SLAVE_COUNT) % 5]);
        break;
      }
      case 1:
        vAwaitWrite();
        break;
      case 2:
        vWriteLine(bytes(operand()));
        break;
      default: {
        const std::string strText = bytes(operand());
        vWriteLine("\x02" + strText + TVexonProtocolDataPacket::strGetPacketCRC(strText) + "\x03");
        break;
      }
    }
    Application->ProcessMessages();
    vDrainLine();
  }
  // The line falls silent: every request ends within its attempts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!bAllIdle()) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    Application->ProcessMessages();
    vDrainLine();
    // Short: the slot's hand-overs wait for this thread.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Handled packets leave the list at once (no linger); nothing else stays.
  pStack->vOnTimer();
  vDrainLine();
  return 0;
}
