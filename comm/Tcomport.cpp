/*
 * Hands work to a list of serial connections and keeps the values they share. Packets, opening and
 * closing are routed by connection name, while removals, alarm time and resend values go to every
 * connection. The calls return without waiting for an answer from the line, as each connection
 * does its sending on its own thread. Port events come back through vFire, which one flag can
 * silence. vAddConnection has to run before vLoadSettings, which fills existing connections and
 * creates none.
 */
#include "comm/Tcomport.h"

#include "comm/Commport.h"
#include "comm/Commportsetupdialog.h"
#include "comm/Tcommstackpacket.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"

TComPort::TComPort() : m_pSetupDialog(std::make_unique<TCommPortSetupDialog>(nullptr)) {}

TComPort::~TComPort() {
  // Silenced first, so that the closing ports below no longer reach the owner's handlers.
  bEventsEnabled = false;
  // Ask every thread first so that they wind down together, then join each.
  vForEachConnection([](TComPortConnection* pConnection) {
    pConnection->bEventsEnabled = false;
    pConnection->vRequestClose();
    pConnection->Terminate();
  });
  m_Connections.vClear();
}

void TComPort::vFire(const TComPortConnectionEvent& event, TComPortConnection* pConnection) const {
  if (event && bEventsEnabled) event(pConnection);
}

void TComPort::vAddConnection(const String& strName) {
  // The connection's thread already runs when the constructor returns, but it sleeps on an empty
  // queue while the handlers and values below are set.
  auto* pConnection = new TComPortConnection(strName);
  pConnection->pGetCommPort()->SetupDialog = m_pSetupDialog.get();
  pConnection->OnPortOpened = [this](TComPortConnection* p) { vFire(OnConnectionOpened, p); };
  pConnection->OnPortClosed = [this](TComPortConnection* p) { vFire(OnConnectionClosed, p); };
  pConnection->OnDataWritten = [this](TComPortConnection* p) { vFire(OnDataWritten, p); };
  // A connection added after the settings were loaded gets the same values as the older ones,
  // because the layer keeps its own copy of each.
  pConnection->vSetAlarmTime(m_u32AlarmTime);
  pConnection->vSetResendCount(m_u32ResendCount);
  pConnection->vSetResendEnabled(m_u8ResendEnabled);
  pConnection->vSetKey(m_Connections.strAddItem(pConnection, strName));
}

TComPortConnection* TComPort::pGetConnection(const String& strName) const {
  return m_Connections.pGetItemByKey(strName);
}

TComPortConnection* TComPort::pGetConnectionAt(std::uint32_t u32Index) const {
  return m_Connections.pGetItem(u32Index);
}

std::uint32_t TComPort::u32GetConnectionCount() const { return m_Connections.u32GetCount(); }

void TComPort::vQueuePacket(TCommStackPacket* pPacket) {
  if (pPacket == nullptr) return;
  if (TComPortConnection* pConnection = pGetConnection(pPacket->strDestination)) pConnection->vQueuePacket(pPacket);
}

void TComPort::vRemovePacket(const String& strKey) {
  // Each connection is asked, since the key alone does not tell which one holds the packet; those
  // without it change nothing.
  vForEachConnection([&](TComPortConnection* pConnection) { pConnection->vRemoveQueuedPacket(strKey); });
}

void TComPort::vOpenConnection(const String& strName) {
  TComPortConnection* pConnection = pGetConnection(strName);
  if (pConnection == nullptr) return;
  pConnection->vOpen();
  // The serial port component stays silent (its users keep ExceptionErrors
  // off); the main window learns of the failure from the exception.
  if (!pConnection->bGetConnected()) throw Exception(pConnection->pGetCommPort()->strGetCannotOpenText());
}

void TComPort::vCloseConnection(const String& strName) {
  // This only leaves a request: the connection's thread closes the port, so it may still be open
  // when this returns.
  if (TComPortConnection* pConnection = pGetConnection(strName)) pConnection->vRequestClose();
}

void TComPort::vCloseAll() {
  vForEachConnection([](TComPortConnection* pConnection) { pConnection->vRequestClose(); });
}

void TComPort::vSetAlarmTime(std::uint32_t u32Ms) {
  m_u32AlarmTime = u32Ms;
  vForEachConnection([&](TComPortConnection* pConnection) { pConnection->vSetAlarmTime(u32Ms); });
}

void TComPort::vSetResendCount(std::uint32_t u32Count) {
  m_u32ResendCount = u32Count;
  vForEachConnection([&](TComPortConnection* pConnection) { pConnection->vSetResendCount(u32Count); });
}

void TComPort::vSetResendEnabled(std::uint8_t u8Enabled) {
  // Stored as 0 or 1, so a value of 5 reads back as 1.
  m_u8ResendEnabled = u8Enabled != 0 ? 1 : 0;
  vForEachConnection([this](TComPortConnection* pConnection) { pConnection->vSetResendEnabled(m_u8ResendEnabled); });
}

void TComPort::vSaveConnections(TXMLNode* pNode) const {
  TXMLNode* pList = pNode->AddNode("CONNECTION_LIST");
  vForEachConnection([pList](TComPortConnection* pConnection) {
    TXMLNode* pConnectionNode = pList->AddNode("CONNECTION");
    // The open state is only recorded: vLoadConnections restores port and baud rate and opens
    // nothing.
    pConnectionNode->AddAttribute("CONNECTED", NorvaBase::strBoolToText(pConnection->bGetConnected() ? 1 : 0));
    pConnection->vSaveData(pConnectionNode);
  });
}

void TComPort::vLoadConnections(TXMLNode* pNode) {
  TXMLNode* pList = pNode->GetNode("CONNECTION_LIST", true);
  std::uint32_t u32Connection = 0;
  for (std::uint32_t i = 0; i < pList->u32GetNodeCount() && u32Connection < m_Connections.u32GetCount(); ++i) {
    TXMLNode* pChild = pList->pGetNode(i);
    // Other children are passed over without using up a connection. With two connections and three
    // CONNECTION nodes, the first two nodes are loaded and the third is ignored.
    if (pChild->strGetName() != "CONNECTION") continue;
    m_Connections.pGetItem(u32Connection++)->vLoadData(pChild);
  }
}

void TComPort::vLoadSettings() {
  if (m_pSettings == nullptr) return;
  vLoadConnections(m_pSettings->GetNode("COM_PORT", true));

  // A value that is no integer or out of range gives the default: a negative
  // alarm time or resend count would wrap to a wait or a resend count
  // without end.
  std::int32_t i32AlarmTime = DEFAULT_ALARM_TIME;
  // These defaults also apply when the tree has no ALARM node, so loading then sets the resend
  // count to 1, although the field starts at 0.
  std::int32_t i32ResendCount = 1;
  std::int32_t i32ResendEnabled = 0;
  if (TXMLNode* pAlarm = m_pSettings->GetNode("ALARM", false)) {
    // An ALARM_TIME of "-5" or "abc" gives 2000. A value of 0 is accepted and means that a
    // connection does not wait for an answer at all.
    if (!bReadSettingInt(pAlarm, "ALARM_TIME", "2000", i32AlarmTime) || i32AlarmTime < 0) {
      i32AlarmTime = DEFAULT_ALARM_TIME;
    }
    if (!bReadSettingInt(pAlarm, "RESEND_COUNT", "1", i32ResendCount) || i32ResendCount < 0) i32ResendCount = 1;
    if (!bReadSettingInt(pAlarm, "RESEND_ENABLED", "0", i32ResendEnabled)) i32ResendEnabled = 0;
  }
  vSetAlarmTime(static_cast<std::uint32_t>(i32AlarmTime));
  vSetResendCount(static_cast<std::uint32_t>(i32ResendCount));
  // Any non-zero value turns resending on (stored as 1, never cut to a byte).
  vSetResendEnabled(i32ResendEnabled != 0 ? 1 : 0);
}
