// The main window fed any Vod Odavovi message of another PC: any type and
// any data, received on a real, authenticated loopback connection while the
// window holds one local slave window and one remote window of that PC.
// Nothing may crash or escape; the local window stays local and keeps its
// ID, and at most the slave limit of windows is ever open.
#include <cstdint>
#include <cstdlib>

#include "comm/Tcommstack.h"
#include "comm/Tnetport.h"
#include "foundation/Definitions.h"
#include "foundation/Tbasiclog.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "fuzz/FuzzApplication.h"
#include "platform/Forms.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/SysUtils.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"
#include "tests/platform/EventPump.h"

namespace {

const String ADDRESS_A = "127.0.0.2";
const String ADDRESS_B = "127.0.0.1";
const String PASSWORD = "SunMeadows";

// The other PC: a bare comm stack that dials the main window.
struct TOtherPc {
  TXMLFile settings;
  TBasicLog log{"CommStackLog", 100};
  TCommStack stack;
};

TMainForm* pForm = nullptr;
TOtherPc* pOther = nullptr;
TNetPortConnection* pConnection = nullptr;
String strLocalId;
String strRemoteText;
String strRemoteId;

// Hands the main window's comm stack a message as its connection would.
void vReceive(const String& strType, const String& strData) {
  auto pPacket = std::make_shared<TCommStackPacket>();
  pPacket->strTypeName = strType;
  pPacket->strKey = "F0F0";
  pPacket->strData = strData;
  pPacket->strSourceAddress = pConnection->strGetRemoteAddress();
  pPacket->strDestination = pConnection->strGetName();
  pPacket->vSetRemote(true);
  pPacket->vCreateBody();
  pForm->pGetCommStack()->vOnNetPacketReceived(pPacket, pConnection);
}

// One local and one remote window, whatever the last input left.
void vRestoreWindows() {
  TSlaveList& slaves = *pForm->pGetSlaveList();
  const TMDIChild* pLocal = slaves.pGetItemByKey(strLocalId);
  const TMDIChild* pRemote = slaves.pGetItemByKey(strRemoteId);
  if (slaves.u32GetCount() == 2 && pLocal != nullptr && pLocal->u8GetRemote() == 0 && pRemote != nullptr &&
      pRemote->u8GetRemote() != 0) {
    return;
  }
  while (slaves.u32GetCount() > 0) {
    TMDIChild* pWindow = slaves.pGetItem(0);
    pWindow->vSetClosedByMainWindow(1);
    pWindow->Close();
  }
  Application->ProcessMessages();
  pForm->vCreateSlaveWindow(1);
  strLocalId = slaves.pGetItem(0)->strGetSlaveId();
  vReceive("ServerSlaveCreate", strRemoteText);
  if (slaves.pGetItemByKey(strRemoteId) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv) {
  TApplication* pApplication = pStartFuzzApplication(pArgv);
  static TMessageBoxRecorder boxes;
  vInstallMessageBoxSeam(&boxes);
  pForm = pShowFuzzMainForm(pApplication, "fuzz-net-message");
  pForm->vSetProgramId("AAAA");
  pForm->pGetCommStack()->strAdminPassword = PASSWORD;
  // Messages leave the stack at the ticks each input gives (below): handled
  // ones at once, sent ones unanswered at the next, so that every input
  // ends with the stack as it began.
  pForm->pGetCommStack()->u32Linger = 0;
  pForm->pGetCommStack()->u32NetworkAlarm = 0;
  TNetPort& net = *pForm->pGetNetPort();
  net.vSetBindAddress(ADDRESS_A);
  net.vOpen("0");

  pOther = new TOtherPc;
  TXMLNode* pNetwork = pOther->settings.AddNode("PRO_NETWORK");
  pNetwork->AddAttribute("ADMIN_PASSWORD", PASSWORD);
  pNetwork->AddAttribute("NETWORK_PORT", IntToStr(net.iGetListenerPort()));
  pOther->stack.vSetSettingsTree(&pOther->settings);
  pOther->stack.vSetLog(&pOther->log);
  pOther->stack.vSetProgramId("BBBB");
  pOther->stack.vLoadSettings();
  pOther->stack.OnMessageReceived = [](TCommStackPacket* pPacket) { pPacket->vSetHandled(true); };
  pOther->stack.pGetNetPort()->vSetBindAddress(ADDRESS_B);
  pOther->stack.pGetNetPort()->vConnectTo(ADDRESS_A);
  if (!bPumpUntil([&] { return net.u32GetConnectionCount() == 1 && net.pGetConnection(0)->bGetAuthenticated(); })) {
    std::abort();
  }
  pConnection = net.pGetConnection(0);

  // The remote window's node, as the other PC's window writes it.
  {
    TMDIChild remote(pApplication, 0, 0, 0);
    remote.vSetHostProgramId("BBBB");
    remote.vGenerateIds();
    remote.vSetName("Remote");
    remote.vSetAddress(9);
    strRemoteId = remote.strGetSlaveId();
    strRemoteText = remote.strBuildSlaveXml();
  }
  vRestoreWindows();
  return 0;
}

// The input: the first byte picks the message type of the 48-row table,
// the rest is the data. "@L" and "@R" in the data stand for the local and
// the remote window's SLAVE_ID, so that inputs reach both windows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  TMessageBoxRecorder::pGetInstalled()->vReset();
  const String strType = strGetNetPacketTypeName(static_cast<std::uint16_t>(pu8Data[0] % 48));
  String strData(reinterpret_cast<const char*>(pu8Data) + 1, nSize - 1);
  for (const auto& [strMark, strId] : {std::pair{String("@L"), strLocalId}, std::pair{String("@R"), strRemoteId}}) {
    for (std::size_t at = strData.find(strMark); at != String::npos; at = strData.find(strMark, at + strId.size())) {
      strData.replace(at, strMark.size(), strId);
    }
  }
  vReceive(strType, strData);
  const TSlaveList& slaves = *pForm->pGetSlaveList();
  const TMDIChild* pLocal = slaves.pGetItemByKey(strLocalId);
  if (pLocal == nullptr || pLocal->u8GetRemote() != 0 || pForm->MDIChildCount() > TMainForm::MAX_SLAVES) std::abort();
  vRestoreWindows();
  // What the desk goes on to do: the hand-overs of both PCs' connections
  // (the other PC's answers wait for them), and the stack's ticks.
  Application->ProcessMessages();
  pForm->pGetCommStack()->vOnTimer();
  pForm->pGetCommStack()->vOnTimer();
  return 0;
}
