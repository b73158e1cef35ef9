// The protocol component: one Vexon packet record placed on a window, which
// builds the record's packet text and parses received texts into it.
#pragma once

#include "comm/Vexonprotocoldatapacket.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

class TMemo;

// Owned by its owner component; used on the thread that owns it (the GUI
// thread for the windows). The windows fill and read the record through
// pGetPacket. Any text may be parsed: see TVexonProtocolDataPacket.
class TVexonProtocol : public TComponent {
 public:
  explicit TVexonProtocol(TComponent* AOwner);

  // Fires after every ParseData, with this component as the sender.
  TNotifyEvent OnPacket;
  // A memo a window may hand over for tracing; none until set, and the
  // component writes nothing to it.
  TMemo* DebugMemo = nullptr;

  // Clears the record, parses the text into it, then fires OnPacket.
  void ParseData(const String& strText);
  void ClearData();
  // The record's packet text with its CRC.
  String GetData();

  TVexonProtocolDataPacket* pGetPacket() { return &m_Packet; }

 private:
  TVexonProtocolDataPacket m_Packet;
};
