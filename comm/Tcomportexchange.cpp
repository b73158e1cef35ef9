/*
 * Pauses a COM slot for the life of an object: it holds the slot first and only then waits for
 * idle, so no queued packet can start between the wait and the clearing.
 */
#include "comm/Tcomportexchange.h"

#include "comm/Commport.h"
#include "comm/Tcomportconnection.h"
#include "platform/Thread.h"

TComPortExchange::TComPortExchange(TComPortConnection* pConnection) : m_pConnection(pConnection) {
  m_pConnection->vSetHeld(true);
  // The packet in flight completes through a hand-over to this thread.
  while (!m_pConnection->bGetIdle()) {
    if (!CheckSynchronize()) Sleep(1);
  }
  TCommPort* pPort = pGetCommPort();
  pPort->DisableEvents();
  pPort->ClearPacketBuffers();
}

TComPortExchange::~TComPortExchange() {
  pGetCommPort()->EnableEvents();
  m_pConnection->vSetHeld(false);
}

TCommPort* TComPortExchange::pGetCommPort() const { return m_pConnection->pGetCommPort(); }
