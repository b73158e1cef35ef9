/*
 * Passes received text to the record it holds, fires OnPacket whatever the parse gave, and builds
 * outgoing text.
 */
#include "comm/Vexonprotocol.h"

TVexonProtocol::TVexonProtocol(TComponent* AOwner) : TComponent(AOwner) {}

void TVexonProtocol::ParseData(const String& strText) {
  m_Packet.vParsePacketText(strText);
  if (OnPacket) OnPacket(this);
}

void TVexonProtocol::ClearData() { m_Packet.vClearData(); }

String TVexonProtocol::GetData() { return m_Packet.strBuildPacketText(); }
