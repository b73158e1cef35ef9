// The slave window on the Vod Odavovi: a local window's announcements of its
// slave, a remote window's reads and writes through the slave's host, and
// the host's serving of them.
#include <exception>

#include "comm/Tcommstack.h"
#include "foundation/Txmlnode.h"
#include "slaves/TSlave.h"

namespace {

// The answer callback reaches the window only while it exists: a remote
// window closed with its request on the way is never called back.
template <class Answer>
TCommStackPacketEvent OnAnswerWhileAlive(const std::weak_ptr<TMDIChild*>& alive, Answer answer) {
  return [alive, answer](TCommStackPacket* pPacket) {
    if (auto pWindow = alive.lock()) ((*pWindow)->*answer)(pPacket);
  };
}

}  // namespace

// ---- Announcements of a local slave -------------------------------------------

void TMDIChild::vBroadcastSlaveUpdate() {
  if (m_pCommStack == nullptr || m_u8Remote != 0) return;
  // Changed: the text lists share is the slave's no longer.
  m_SharedXmlAt.reset();
  // It follows every answer: without a single Vod Odavovi connection the
  // node it builds would go nowhere.
  if (m_pCommStack->pGetNetPort()->u32GetConnectionCount() == 0) return;
  TCommStackPacket* pPacket = m_pCommStack->pNewPacket();
  pPacket->strTypeName = "ServerSlaveUpdate";
  pPacket->strStateOf = m_strSlaveId;
  pPacket->strData = strGetSharedSlaveXml();
  pPacket->strDescription = "Broadcasted SlaveUpdate message";
  pPacket->vSend();
}

void TMDIChild::vBroadcastSlaveClose() {
  if (m_pCommStack == nullptr) return;
  TCommStackPacket* pPacket = m_pCommStack->pNewPacket();
  pPacket->strTypeName = "ServerSlaveClose";
  pPacket->strStateOf = m_strSlaveId;
  pPacket->strDestination = "";
  pPacket->strData = m_strSlaveId;
  pPacket->strDescription = "Broadcasted SlaveClose message";
  pPacket->vSend();
}

void TMDIChild::vBroadcastSlaveCreate() {
  if (m_pCommStack == nullptr) return;
  TCommStackPacket* pPacket = m_pCommStack->pNewPacket();
  pPacket->strTypeName = "ServerSlaveCreate";
  pPacket->strStateOf = m_strSlaveId;
  pPacket->strDestination = "";
  pPacket->strData = strBuildSlaveXml();
  pPacket->strDescription = "Broadcasted SlaveCreate message";
  pPacket->vSend();
}

// ---- A remote window's requests to the host ------------------------------------

void TMDIChild::vSendRemoteSet() {
  if (m_pCommStack == nullptr) return;
  TCommStackPacket* pPacket = m_pCommStack->pNewPacket();
  pPacket->strTypeName = "SlaveRemoteSet";
  pPacket->strDestination = "";
  pPacket->strAddress = m_strHostAddress;
  pPacket->strData = strBuildSlaveXml();
  pPacket->strDescription = "Remote Slave SET message to " + m_strHostAddress;
  pPacket->vSetExpectsData(true);
  pPacket->OnAnswer = OnAnswerWhileAlive(m_pAlive, &TMDIChild::vOnRemoteSetAnswer);
  m_u8LastRequest = REQUEST_WRITE;
  vSetSending(1);
  pPacket->vSend();
}

void TMDIChild::vSendRemoteGet() {
  if (m_pCommStack == nullptr) return;
  TCommStackPacket* pPacket = m_pCommStack->pNewPacket();
  pPacket->strTypeName = "SlaveRemoteGet";
  pPacket->strDestination = "";
  pPacket->strAddress = m_strHostAddress;
  pPacket->strData = m_strSlaveId;
  pPacket->strDescription = "Remote Slave GET message to " + m_strHostAddress;
  pPacket->vSetExpectsData(true);
  pPacket->OnAnswer = OnAnswerWhileAlive(m_pAlive, &TMDIChild::vOnRemoteGetAnswer);
  m_u8LastRequest = REQUEST_READ;
  pPacket->vSend();
}

void TMDIChild::vOnRemoteSetAnswer(TCommStackPacket* pPacket) {
  vSetSending(0);
  // Taken or not, the change is no longer on its way: a lost one shows the
  // outputs as they were, and either way the port takes the next click.
  if (pPacket->u8GetStatus() != TCommStackPacket::STATUS_DELIVERED) vRestoreOutputs();
  if (m_pPendingPort != nullptr) {
    m_pPendingPort->vSetConfirmed(true);
    m_pPendingPort = nullptr;
  }
  vUpdateButtons();
}

void TMDIChild::vOnRemoteGetAnswer(TCommStackPacket*) {
  vSetBusy(0);
  vUpdateButtons();
}

// ---- Serving another PC's requests for a local slave ---------------------------

bool TMDIChild::bMayServe(const String& strRequest) {
  if (bIsConnected()) return true;
  if (m_pCommStack != nullptr) {
    m_pCommStack->vAddLog(strRequest + " for " + m_strSlaveId + " ignored: " + m_strConnectionName +
                          " is not connected");
  }
  // The requester's window drops what it expected from the request.
  vBroadcastSlaveUpdate();
  return false;
}

void TMDIChild::vOnRemoteGet() {
  if (!bMayServe("SlaveRemoteGet")) return;
  // A read on its way answers this request as well.
  if (m_u8Busy != 0) return;
  // Read again for a peer, a slave would be read as fast as the peer asks,
  // and the other slaves on its line starve. The peer holds the latest
  // answer already: every answer, and every change, is broadcast.
  const bool bPolled = m_u8UpdateMode == MODE_AUTO || m_u8UpdateMode == MODE_TIME;
  if (bPolled || (m_LastReadAt && MonotonicNow() - *m_LastReadAt < READ_SERVED_FOR)) return;
  vSetBusy(1);
  vSendRequest(REQUEST_READ);
}

void TMDIChild::vOnRemoteSet(TXMLNode* pSlaveNode) {
  if (pSlaveNode == nullptr || !bMayServe("SlaveRemoteSet")) return;
  for (TSlaveFrame* pModule : m_Modules) pModule->vLatchDigitalOutputs();
  try {
    for (std::uint32_t n = 0; n < m_Modules.size(); ++n) {
      m_Modules[n]->vReadOutputPortValues(pSlaveNode->GetNode("EXTENSION_" + std::to_string(n)));
    }
  } catch (const std::exception& error) {
    // Half a write is no write: the outputs go back as they were.
    vRestoreOutputs();
    if (m_pCommStack != nullptr) {
      m_pCommStack->vAddLog("SlaveRemoteSet for " + m_strSlaveId + " ignored: " + error.what());
    }
    vBroadcastSlaveUpdate();
    return;
  }
  vSendRequest(REQUEST_WRITE);
}
