// The main window's side of the Vod Odavovi: the "Slave..." and "Server..."
// messages that the comm stack passes on, the replies, the server
// information and the remote slave windows.
//
// Peers are authenticated by the comm stack, yet what they send is still
// untrusted: a remote slave window is tied to the connection that announced
// it, a peer reaches only the windows of its own connection, served reads
// and writes reach only local windows, and a message that cannot be used is
// logged and otherwise ignored.
#include <exception>
#include <vector>

#include "comm/Netmessagetypes.h"
#include "comm/Tcommstack.h"
#include "comm/Tnetport.h"
#include "foundation/Definitions.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"

namespace {

// Takes the place of a missing SLAVE_ID attribute, so look-ups and log lines have a text to work
// with.
const String NO_SLAVE_ID = "00000000";
constexpr std::size_t SERVER_ID_LENGTH = 4;

String strSlaveIdOf(const TXMLNode* pNode) { return pNode->strGetAttributeValue("SLAVE_ID", NO_SLAVE_ID); }

// A whole decimal number, else false.
bool bReadNumber(const TXMLNode* pNode, const String& strKey, const String& strDefault, int& iValue) {
  // An absent attribute is read as strDefault and so passes when the default is a number. Text
  // that StrToInt throws on becomes false, and iValue then keeps what the caller put there.
  try {
    iValue = StrToInt(pNode->strGetAttributeValue(strKey, strDefault));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

// ---- Receiving -----------------------------------------------------------------

void TMainForm::vOnNetMessage(TCommStackPacket* pPacket) {
  const String& strType = pPacket->strTypeName;
  try {
    // The prefix alone picks the branch: "ServerSlaveList" begins with "Server" and goes to the
    // second one although it contains "Slave". A type with neither prefix reaches no handler and
    // is only marked handled.
    if (strType.compare(0, 5, "Slave") == 0) {
      vOnSlaveMessage(pPacket);
    } else if (strType.compare(0, 6, "Server") == 0) {
      vOnServerMessage(pPacket);
    }
  } catch (const std::exception& error) {
    // Whatever a peer sends must not stop the GUI thread's hand-over.
    vLogIgnored(pPacket, error.what());
  }
  // Stands after the catch, so a message whose handler threw a standard exception is marked
  // handled as well.
  pPacket->vSetHandled(true);
}

// The type name is turned into its numeric id for the switch; an id without a case is dropped
// without a log line.
void TMainForm::vOnSlaveMessage(TCommStackPacket* pPacket) {
  switch (u16GetPacketTypeIdByName(pPacket->strTypeName)) {
    case MT_SLAVE_REMOTE_GET: vOnSlaveRemoteGet(pPacket); break;
    case MT_SLAVE_REMOTE_SET: vOnSlaveRemoteSet(pPacket); break;
    default: break;
  }
}

void TMainForm::vOnServerMessage(TCommStackPacket* pPacket) {
  switch (u16GetPacketTypeIdByName(pPacket->strTypeName)) {
    case MT_SERVER_GET_SLAVE_LIST: vSendServerSlaveList(pPacket); break;
    case MT_SERVER_SLAVE_LIST: vOnServerSlaveList(pPacket); break;
    case MT_SERVER_SLAVE_UPDATE: vOnServerSlaveUpdate(pPacket); break;
    case MT_SERVER_SLAVE_CLOSE: vOnServerSlaveClose(pPacket); break;
    case MT_SERVER_SLAVE_CREATE: vOnServerSlaveCreate(pPacket); break;
    case MT_SERVER_GET_SERVER_INFO: vSendServerInfo(pPacket); break;
    case MT_SERVER_SERVER_INFO: vOnServerServerInfo(pPacket); break;
    default: break;
  }
}

// The message text is the bare slave ID, not XML. A PC without a local window returns before the
// look-up, so such requests leave no log line there.
void TMainForm::vOnSlaveRemoteGet(TCommStackPacket* pPacket) {
  if (!bHasLocalSlave()) return;
  if (TMDIChild* pWindow = pGetLocalSlave(pPacket, pPacket->strData)) pWindow->vOnRemoteGet();
}

// Unlike the get, this carries a SLAVE node. It must pass the check before its ID is used to find
// the window, and the same node is then handed on.
void TMainForm::vOnSlaveRemoteSet(TCommStackPacket* pPacket) {
  if (!bHasLocalSlave()) return;
  TXMLNode* pNode = pGetSlaveNode(pPacket);
  if (pNode == nullptr) return;
  if (TMDIChild* pWindow = pGetLocalSlave(pPacket, strSlaveIdOf(pNode))) pWindow->vOnRemoteSet(pNode);
}

// Merges a peer's list into the open windows: an unknown ID makes a window, a known one is updated
// if it belongs to this connection. Windows the list does not mention stay open.
void TMainForm::vOnServerSlaveList(TCommStackPacket* pPacket) {
  const TNetPortConnection* pConnection = m_pCommStack->pGetConnectionOf(pPacket);
  TXMLFile* pBody = pPacket->pGetBody();
  if (pConnection == nullptr || pBody == nullptr) {
    vLogIgnored(pPacket, pConnection == nullptr ? "its connection is gone" : "no body");
    return;
  }
  // The windows store this number instead of the connection pointer; ownership is later decided by
  // comparing ids.
  const std::uint32_t u32ConnectionId = pConnection->u32GetId();
  for (std::uint32_t i = 0; i < pBody->u32GetNodeCount(); ++i) {
    TXMLNode* pNode = pBody->pGetNode(i);
    // Fresh for each node, and empty means usable. A bad node is logged and skipped alone: with
    // the second of three faulty, the first and third are still handled.
    String strFault;
    if (pNode->strName != "SLAVE") {
      strFault = "a top-level node " + pNode->strName + " is no SLAVE node";
    } else if (!TMDIChild::bCheckSlaveNode(pNode, &strFault)) {
      strFault = "SLAVE node " + strSlaveIdOf(pNode) + ": " + strFault;
    }
    if (!strFault.empty()) {
      vLogIgnored(pPacket, strFault);
      continue;
    }
    const String strSlaveId = strSlaveIdOf(pNode);
    // Looked up anew for every node, so an ID listed by an earlier node of the same message takes
    // the update path when it comes again.
    if (!m_pSlaveList->bItemExists(strSlaveId)) {
      vCreateRemoteSlave(pNode, pPacket->strSourceAddress, u32ConnectionId);
    } else if (TMDIChild* pWindow = pGetOwnRemoteSlave(pPacket, strSlaveId)) {
      pWindow->vReadNetworkSettings(pNode);
    }
  }
}

// Never creates a window: an ID that is not listed is dropped here, without a log line.
void TMainForm::vOnServerSlaveUpdate(TCommStackPacket* pPacket) {
  TXMLNode* pNode = pGetSlaveNode(pPacket);
  if (pNode == nullptr) return;
  if (TMDIChild* pWindow = pGetOwnRemoteSlave(pPacket, strSlaveIdOf(pNode))) pWindow->vReadNetworkSettings(pNode);
}

void TMainForm::vOnServerSlaveClose(TCommStackPacket* pPacket) {
  TMDIChild* pWindow = pGetOwnRemoteSlave(pPacket, pPacket->strData);
  if (pWindow == nullptr) return;
  // Set before Close, so the window already carries the mark while its closing runs.
  pWindow->vSetClosedByMainWindow(1);
  pWindow->Close();
}

void TMainForm::vOnServerSlaveCreate(TCommStackPacket* pPacket) {
  const TNetPortConnection* pConnection = m_pCommStack->pGetConnectionOf(pPacket);
  if (pConnection == nullptr) {
    vLogIgnored(pPacket, "its connection is gone");
    return;
  }
  TXMLNode* pNode = pGetSlaveNode(pPacket);
  // An ID already listed, local or remote, is left untouched; unlike the slave list, this message
  // does not update an existing window.
  if (pNode == nullptr || m_pSlaveList->bItemExists(strSlaveIdOf(pNode))) return;
  vCreateRemoteSlave(pNode, pPacket->strSourceAddress, pConnection->u32GetId());
}

void TMainForm::vOnServerServerInfo(TCommStackPacket* pPacket) {
  TNetPortConnection* pConnection = m_pCommStack->pGetConnectionOf(pPacket);
  TXMLNode* pServer = pPacket->pGetBody() != nullptr ? pPacket->pGetBody()->GetNode("SERVER") : nullptr;
  if (pConnection == nullptr || pServer == nullptr) {
    vLogIgnored(pPacket, pConnection == nullptr ? "its connection is gone" : "no SERVER node");
    return;
  }
  const String strServerId = pServer->strGetAttributeValue("SERVER_ID", "");
  // A missing SERVER_ID is read as an empty text and fails this length test too, so no separate
  // check is needed.
  if (strServerId.size() != SERVER_ID_LENGTH) {
    vLogIgnored(pPacket, "SERVER_ID '" + strServerId + "' is not of 4 characters");
    return;
  }
  // Only a changed ID is passed on to the network port and to the windows hosted behind this
  // connection. The id comparison keeps windows of other peers from being renamed.
  if (pConnection->strGetRemoteId() != strServerId) {
    m_pNetPort->vSetConnectionRemoteId(pConnection, strServerId);
    for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
      TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
      if (pWindow->u8GetRemote() != 0 && pWindow->u32GetHostConnectionId() == pConnection->u32GetId()) {
        pWindow->vSetHostProgramId(strServerId);
      }
    }
  }
  // Outside the comparison above, so the rest of the server information is taken over even when
  // the ID stayed the same.
  pConnection->vLoadServerInfo(pServer);
}

// ---- Replies and broadcasts ----------------------------------------------------

void TMainForm::vSendServerSlaveList(TCommStackPacket* pRequest) {
  // Without a local window no reply goes out at all, not even an empty list.
  if (!bHasLocalSlave()) return;
  TCommStackPacket* pReply = m_pCommStack->pNewPacket();
  pReply->strTypeName = "ServerSlaveList";
  pReply->strDescription = "Server SlaveList to " + pRequest->strSourceAddress + " [" + pRequest->strTypeName + "]";
  pReply->strAddress = pRequest->strSourceAddress;
  // The SLAVE nodes stand at top level, one after the other, copied once
  // into a text of their whole size.
  std::vector<const String*> slaves;
  std::size_t szBytes = 0;
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    TMDIChild* pWindow = m_pSlaveList->pGetItem(i);
    // Remote windows are left out, so a PC announces only its own slaves and does not pass on what
    // it learned from others.
    if (pWindow->u8GetRemote() != 0) continue;
    // Keeps the address of a text instead of a copy, so these texts must not change until they are
    // appended below. Two texts of 300 and 500 bytes give one reserve of 800.
    slaves.push_back(&pWindow->strGetSharedSlaveXml());
    szBytes += slaves.back()->size();
  }
  pReply->strData.reserve(szBytes);
  for (const String* pText : slaves) pReply->strData += *pText;
  m_pCommStack->vSendReply(pReply, pRequest);
}

void TMainForm::vSendServerInfo(TCommStackPacket* pRequest) {
  TXMLFile tree;
  TXMLNode* pServer = tree.AddNode("SERVER");
  TCommStackPacket* pReply = m_pCommStack->pNewPacket();
  pReply->strTypeName = "ServerServerInfo";
  pReply->strDescription = "Server ServerInfo to " + pRequest->strSourceAddress + " [" + pRequest->strTypeName + "]";
  pReply->strAddress = pRequest->strSourceAddress;
  vWriteServerInfo(pServer);
  // Taken after vWriteServerInfo has filled the node; the packet holds the text, so the tree can
  // end with this function.
  pReply->strData = tree.strGetAsText();
  m_pCommStack->vSendReply(pReply, pRequest);
}

// Used by both the reply and the broadcast, so peers get the same node either way;
// vOnServerServerInfo on the other side reads SERVER_ID from it.
void TMainForm::vWriteServerInfo(TXMLNode* pNode) {
  pNode->AddAttribute("SOFTWARE_VERSION", VERSION_TEXT);
  pNode->AddAttribute("SOFTWARE_VERSION_NUMBER", VERSION_NUMBER);
  pNode->AddAttribute("SERVER_ID", m_strProgramId);
  m_pNetPort->vWriteConnections(pNode->AddNode("CONNECTION_LIST"));
}

// Carries the same type name as the reply to a request, so receivers handle both alike. There is
// no request to answer, hence no target address and vSend in place of vSendReply.
void TMainForm::vBroadcastServerInfo() {
  TXMLFile tree;
  TXMLNode* pServer = tree.AddNode("SERVER");
  TCommStackPacket* pPacket = m_pCommStack->pNewPacket();
  pPacket->strTypeName = "ServerServerInfo";
  pPacket->strDescription = "Broadcasted Server ServerInfo";
  vWriteServerInfo(pServer);
  pPacket->strData = tree.strGetAsText();
  pPacket->vSend();
}

// ---- Remote slave windows ------------------------------------------------------

void TMainForm::vCreateRemoteSlave(TXMLNode* pNode, const String& strHostAddress, std::uint32_t u32ConnectionId) {
  const String strSlaveId = strSlaveIdOf(pNode);
  auto refuse = [&](const String& strReason) {
    m_pCommStack->vAddLog("Remote slave " + strSlaveId + " from " + strHostAddress + " not created: " + strReason);
  };
  // Tested before anything is created: with 125 child windows open the new one becomes the 126th,
  // with 126 it is refused.
  if (MDIChildCount() >= MAX_SLAVES) {
    refuse("the limit of " + IntToStr(MAX_SLAVES) + " slave windows is reached");
    return;
  }
  int iLayout = 0;
  int iLeft = 0;
  int iTop = 0;
  // LAYOUT must be 0 to 3, which also makes the later cast to eight bits lossless. A missing LEFT
  // or TOP takes the main window's own position. Refusing here leaves no window to clean up.
  if (!bReadNumber(pNode, "LAYOUT", "0", iLayout) || iLayout < 0 || iLayout > 3 ||
      !bReadNumber(pNode, "LEFT", IntToStr(Left()), iLeft) || !bReadNumber(pNode, "TOP", IntToStr(Top()), iTop)) {
    refuse("LAYOUT, LEFT or TOP is no number of its range");
    return;
  }
  // Comes after the check, so a node with an unreadable LEFT or TOP is refused even when its
  // position would not be used.
  if (!m_bOpenSlavesToRemotePosition) {
    iLeft = 0;
    iTop = 0;
  }
  auto* pWindow = new TMDIChild(Application, iLeft, iTop, static_cast<std::uint8_t>(iLayout));
  vWireSlaveWindow(pWindow);
  // The remote mark, host address and connection id are in place before the settings are read.
  // pGetOwnRemoteSlave later compares this id with that of the connection a message came on.
  pWindow->vSetRemote(1);
  pWindow->vSetHostAddress(strHostAddress);
  pWindow->vSetHostConnectionId(u32ConnectionId);
  try {
    pWindow->vReadNetworkSettings(pNode);
  } catch (const std::exception& error) {
    // Not listed yet: the window goes as if it had never come.
    refuse(error.what());
    pWindow->vSetClosedByMainWindow(1);
    pWindow->Close();
    return;
  }
  // Last step, because the key is the ID the window reports after reading its settings. From here
  // on updates and close messages can find it.
  m_pSlaveList->strAddItem(pWindow, pWindow->strGetSlaveId());
}

// ---- Look-ups ------------------------------------------------------------------

bool TMainForm::bHasLocalSlave() const {
  // The search yields null for an empty list or one of remote windows only, and both count as no
  // local slave.
  return m_pSlaveList->pFindItem([](const TMDIChild& window) { return window.u8GetRemote() == 0; }) != nullptr;
}

TMDIChild* TMainForm::pGetOwnRemoteSlave(const TCommStackPacket* pPacket, const String& strSlaveId) {
  TMDIChild* pWindow = m_pSlaveList->pGetItemByKey(strSlaveId);
  // An unlisted ID gives null without a log line; only a window that exists but may not be touched
  // by this peer is logged.
  if (pWindow == nullptr) return nullptr;
  const TNetPortConnection* pConnection = m_pCommStack->pGetConnectionOf(pPacket);
  if (pWindow->u8GetRemote() == 0) {
    // Tested before the connection, so a local window is refused whatever connection the message
    // came on.
    vLogIgnored(pPacket, "slave " + strSlaveId + " is local here");
  } else if (pConnection == nullptr || pWindow->u32GetHostConnectionId() != pConnection->u32GetId()) {
    // A vanished connection counts as a foreign one. A window announced on connection 3 is
    // likewise refused to a message from connection 7.
    vLogIgnored(pPacket, "slave " + strSlaveId + " is hosted behind another connection");
  } else {
    return pWindow;
  }
  return nullptr;
}

TMDIChild* TMainForm::pGetLocalSlave(const TCommStackPacket* pPacket, const String& strSlaveId) {
  TMDIChild* pWindow = m_pSlaveList->pGetItemByKey(strSlaveId);
  // Covers two cases: an unlisted ID passes its null on without a log line, and a local window is
  // returned.
  if (pWindow == nullptr || pWindow->u8GetRemote() == 0) return pWindow;
  // Served, the request would go out on this PC's COM port to a slave
  // that another PC polls.
  vLogIgnored(pPacket, "slave " + strSlaveId + " is a remote one here");
  return nullptr;
}

TXMLNode* TMainForm::pGetSlaveNode(const TCommStackPacket* pPacket) {
  TXMLNode* pNode = pPacket->pGetBody() != nullptr ? pPacket->pGetBody()->GetNode("SLAVE") : nullptr;
  // The reason logged when the body or the node is missing; when a node is there but fails, the
  // check supplies its own text.
  String strFault = "no SLAVE node";
  if (pNode != nullptr && TMDIChild::bCheckSlaveNode(pNode, &strFault)) return pNode;
  vLogIgnored(pPacket, strFault);
  return nullptr;
}

// Builds one line from type, key, sender and reason, for example one beginning with
// "ServerSlaveClose [" and ending in "ignored: slave 0000000A is local here".
void TMainForm::vLogIgnored(const TCommStackPacket* pPacket, const String& strReason) {
  m_pCommStack->vAddLog(pPacket->strTypeName + " [" + pPacket->strKey + "] from " + pPacket->strSourceAddress +
                        " ignored: " + strReason);
}
