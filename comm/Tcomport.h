// The COM-port layer: the serial slots "ComPort1".."ComPort8", packets handed
// to them by name, their opening and closing, their settings, and their port
// events passed on to the main window.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/Tcomportconnection.h"
#include "foundation/DynamicList.h"

class TCommPortSetupDialog;
class TCommStackPacket;
class TXMLFile;
class TXMLNode;

using TComPortConnectionList = TDynamicList<TComPortConnection>;

// Ownership: owns its connections (and through them their threads and serial
// ports) and the setup dialog that all their serial ports share; the settings
// tree and the packets are lent. The destructor fires no more events, stops
// every connection and joins its thread before anything is freed.
// Threads: GUI thread only; the events fire on it.
// Bad input: a packet for a name without connection stays untouched (the comm
// stack's ageing ends it); unknown names are ignored; settings that are no
// integers or out of range give the defaults; a port that cannot be opened
// raises an exception.
class TComPort {
 public:
  static constexpr std::uint32_t DEFAULT_ALARM_TIME = 2000;

  TComPort();
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  void vSetSettings(TXMLFile* pSettings) { m_pSettings = pSettings; }

  // A new running connection under that name, with this layer's alarm and
  // resend values and the shared setup dialog.
  void vAddConnection(const String& strName);
  TComPortConnection* pGetConnection(const String& strName) const;
  TComPortConnection* pGetConnectionAt(std::uint32_t u32Index) const;
  std::uint32_t u32GetConnectionCount() const;

  // Queues the packet on the connection its destination names.
  void vQueuePacket(TCommStackPacket* pPacket);
  // No connection touches the packet after this returns (the stack frees it).
  void vRemovePacket(const String& strKey);

  // Opens the connection's port; throws Exception when it stays closed.
  void vOpenConnection(const String& strName);
  void vCloseConnection(const String& strName);
  void vCloseAll();

  void vSetAlarmTime(std::uint32_t u32Ms);
  void vSetResendCount(std::uint32_t u32Count);
  void vSetResendEnabled(std::uint8_t u8Enabled);
  std::uint32_t u32GetAlarmTime() const { return m_u32AlarmTime; }
  std::uint32_t u32GetResendCount() const { return m_u32ResendCount; }
  std::uint8_t u8GetResendEnabled() const { return m_u8ResendEnabled; }

  // A CONNECTION_LIST child of pNode with one CONNECTION per connection.
  void vSaveConnections(TXMLNode* pNode) const;
  // The CONNECTION children of pNode's CONNECTION_LIST, in order, to the
  // connections in order (as many as both have).
  void vLoadConnections(TXMLNode* pNode);
  // COM_PORT/CONNECTION_LIST of the settings tree (made when missing) and the
  // ALARM values, which become this layer's and go to every connection.
  void vLoadSettings();

  TCommPortSetupDialog* pGetSetupDialog() const { return m_pSetupDialog.get(); }

  TComPortConnectionEvent OnConnectionOpened;
  TComPortConnectionEvent OnConnectionClosed;
  TComPortConnectionEvent OnDataWritten;
  bool bEventsEnabled = true;

 private:
  void vFire(const TComPortConnectionEvent& event, TComPortConnection* pConnection) const;
  // Every connection in list order; a null object of the list is passed over.
  template <typename F>
  void vForEachConnection(F f) const {
    for (std::uint32_t i = 0; i < m_Connections.u32GetCount(); ++i) {
      if (TComPortConnection* pConnection = m_Connections.pGetItem(i)) f(pConnection);
    }
  }

  TXMLFile* m_pSettings = nullptr;
  std::unique_ptr<TCommPortSetupDialog> m_pSetupDialog;
  TComPortConnectionList m_Connections;
  std::uint32_t m_u32AlarmTime = DEFAULT_ALARM_TIME;
  std::uint32_t m_u32ResendCount = 0;
  std::uint8_t m_u8ResendEnabled = 0;
};
