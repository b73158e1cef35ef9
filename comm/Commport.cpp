/*
 * Runs one serial port: keeps its line settings, frames and writes outgoing data, and hands out
 * received packets. Settings are stored whether or not the port is open; Open applies them all,
 * and a setter called on an open port applies them at once. The packet thread lives as long as the
 * object, is woken by Open, and keeps the raw data and the logs. Three locks divide the work:
 * m_PortMutex covers opening, closing and line settings, m_WriteMutex keeps writes apart, and
 * m_Mutex guards the packet list and the receive handlers.
 */
#include "comm/Commport.h"

#include "comm/Commportpacketthread.h"
#include "comm/Commportsetupdialog.h"
#include "comm/Commporttools.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"

namespace {

// Also the initial set of valid rates, which vSetBaudRate checks against.
constexpr TdBaudRates ALL_BAUD_RATES = {br1200, br2400,  br4800,  br9600,   br14400,  br19200,
                                        br38400, br56000, br57600, br115200, br128000, br256000};
constexpr TdSetupDialogItems ALL_SETUP_ITEMS = {sdiCOMPORT,    sdiBAUDRATE,   sdiBYTESIZE,
                                                sdiSTOPBITS,   sdiPARITYBITS, sdiFLOWCONTROL};

}  // namespace

TCommPort::TCommPort(TComponent* AOwner)
    : TComponent(AOwner), m_ValidBaudRates(ALL_BAUD_RATES), m_SetupDialogItems(ALL_SETUP_ITEMS) {
  m_pThread = std::make_unique<TPacketThread>(*this);
}

// Events go off first, so that the Close below calls no handler of an owner that may be going away
// itself. Terminate precedes vWake, so the woken reader already finds the request to end.
TCommPort::~TCommPort() {
  m_bEventsEnabled = false;
  m_pThread->Terminate();
  m_pThread->vWake();
  Close();
  // Joins the reader: nothing below is freed while it still runs.
  m_pThread.reset();
}

String TCommPort::strGetPortName() const { return strGetComPortName(m_ComPort); }

String TCommPort::strGetCannotOpenText() const {
  return "ComPort [" + strGetPortName() + "] doesn't exist on this machine or is already in use by another software!";
}

// Returns to the caller when errors are shown as messages and throws otherwise, so code after a
// call must be right in both cases.
void TCommPort::vError(const String& strMessage) const {
  if (m_bExceptionErrors) throw Exception(strMessage);
  NorvaBase::vShowErrorMessage(strMessage);
}

void TCommPort::vFireOpenClose(const TNotifyEvent& event) {
  if (event && m_bEventsEnabled && !m_bQuietReopen) event(this);
}

// ---- The port ----

TSerialLineSettings TCommPort::GetLineSettings() const {
  TSerialLineSettings settings;
  settings.u32BaudRate = u32GetBaudRateValue(m_BaudRate);
  settings.u8ByteSize = u8GetByteSizeValue(m_ByteSize);
  settings.u8Parity = m_ParityBits;
  settings.bCheckParity = m_bParity;
  settings.u8StopBits = m_StopBits;
  // The serial layer knows one hardware flow switch; either the CTS flag or the RTS handshake
  // turns it on.
  settings.bHardwareFlow = m_bOutCTSFlow || m_RTSControl == rtsHandshake;
  settings.bSoftwareFlowOut = m_bSoftwareFlowOut;
  settings.bSoftwareFlowIn = m_bSoftwareFlowIn;
  settings.u8XonChar = m_u8XonChar;
  settings.u8XoffChar = m_u8XoffChar;
  return settings;
}

// The caller must hold m_PortMutex. On a refusal the DTR and RTS lines are left as they were.
bool TCommPort::bApplyLineSettingsLocked() {
  if (!m_Serial.bApplySettings(GetLineSettings())) return false;
  // The controls raise their line while the port is open; the line flags
  // raise it on their own as well.
  m_Serial.bSetDTR(m_DTRControl != dtrDisable || m_bDTRLine);
  // Under handshake RTS belongs to the flow control and is not set by hand. Otherwise either
  // source raises it: rtsDisable with m_bRTSLine set still gives a raised line.
  if (m_RTSControl != rtsHandshake) m_Serial.bSetRTS(m_RTSControl != rtsDisable || m_bRTSLine);
  return true;
}

// For setters that do not report a refusal; vSetDCB does the same work and reports it.
void TCommPort::vApplyIfOpen() {
  std::lock_guard<std::mutex> lock(m_PortMutex);
  if (m_Serial.bIsOpen()) bApplyLineSettingsLocked();
}

void TCommPort::vSetDCB() {
  bool bRefused = false;
  {
    std::lock_guard<std::mutex> lock(m_PortMutex);
    bRefused = m_Serial.bIsOpen() && !bApplyLineSettingsLocked();
  }
  // Reported after the lock is released: vError may show a message, and anything that reached this
  // port meanwhile would block on m_PortMutex.
  if (bRefused) vError("SetCommState error on ComPort " + strGetPortName() + "!");
}

void TCommPort::Open() {
  // The outcome is only noted under the lock; messages and events follow once it is free, so a
  // handler may call Open or Close itself.
  enum { eOpened, eAlreadyOpen, eCannotOpen } result = eOpened;
  bool bRefused = false;
  {
    std::lock_guard<std::mutex> lock(m_PortMutex);
    if (m_Serial.bIsOpen()) {
      result = eAlreadyOpen;
    } else if (!m_Serial.bOpen(strResolveComPortPath(strGetPortName()))) {
      result = eCannotOpen;
    } else {
      bRefused = !bApplyLineSettingsLocked();
      // Drops whatever was waiting in either direction, so the session does not start with old
      // bytes.
      m_Serial.bPurge(true, true);
    }
  }
  const String strName = strGetPortName();
  switch (result) {
    case eAlreadyOpen:
      vError("ComPort " + strName + " is already open!");
      return;
    case eCannotOpen:
      // A failed open is announced as OnAfterClose. No message is shown; an error is raised only
      // when errors are exceptions.
      vFireOpenClose(OnAfterClose);
      if (m_bExceptionErrors) vError(strGetCannotOpenText());
      return;
    case eOpened:
      break;
  }
  m_pThread->vWake();
  // A refused setting leaves the port open, as a refused change later does.
  if (bRefused) vError("SetCommState error on ComPort " + strName + "!");
  // Not reached when a refused setting has thrown above, although the port is then open.
  vFireOpenClose(OnAfterOpen);
}

void TCommPort::Close() {
  bool bClosed = false;
  {
    std::lock_guard<std::mutex> lock(m_PortMutex);
    if (m_Serial.bIsOpen()) {
      // Closing wakes the reader out of its wait before the handle goes.
      m_Serial.vClose();
      bClosed = true;
      // The next Open then raises DTR through the control alone; if the control is set to
      // dtrDisable before that, the line stays low.
      if (m_DTRControl == dtrEnable) m_bDTRLine = false;
    }
  }
  // Closing a closed port fires no event, so Close may be called repeatedly.
  if (!bClosed) return;
  try {
    vFireOpenClose(OnAfterClose);
  } catch (...) {
    // Closing never fails towards its caller.
  }
}

bool TCommPort::bGetConnected() const { return m_Serial.bIsOpen(); }

// The result is the state of the port, not the user's choice: a cancelled dialog and a failed open
// both give false, an already open port gives true without a dialog.
bool TCommPort::OpenDialog() {
  if (!bGetConnected() && OpenSetupDialog()) Open();
  return bGetConnected();
}

bool TCommPort::OpenSetupDialog() {
  if (SetupDialog == nullptr) return false;
  vMakePortAvailabilityCheck();
  // The dialog edits this copy, so cancelling leaves the settings untouched.
  TCommPortSetupRecord record;
  record.ParityBits = m_ParityBits;
  record.StopBits = m_StopBits;
  record.BaudRate = m_BaudRate;
  record.FlowControl = m_FlowControl;
  record.ByteSize = m_ByteSize;
  record.ComPort = m_ComPort;
  if (!SetupDialog->Execute(record, m_SetupDialogItems.load(), m_ValidBaudRates.load(), m_AvailablePorts.load())) {
    return false;
  }
  vSetParityBits(record.ParityBits);
  vSetStopBits(record.StopBits);
  vSetBaudRate(record.BaudRate);
  vSetFlowControl(record.FlowControl);
  vSetByteSize(record.ByteSize);
  // The port goes last: if it changes while open, vSetComPort reopens, and the new port starts
  // with the settings stored above.
  vSetComPort(record.ComPort);
  return true;
}

void TCommPort::vMakePortAvailabilityCheck() {
  // Collected locally and stored in one go, so nobody reads a half-filled set while the probes
  // run.
  TdComPorts available;
  const TdComPort tdOwn = m_ComPort;
  const bool bOwnOpen = bGetConnected();
  for (std::uint8_t u8Port = 0; u8Port < COM_PORT_SET_SIZE; ++u8Port) {
    const auto tdPort = static_cast<TdComPort>(u8Port);
    // The open port of this component is ours to offer, though a probe
    // would find it busy.
    if ((bOwnOpen && tdPort == tdOwn) || TSerialPort::bProbe(strResolveComPortPath(strGetComPortName(tdPort)))) {
      available <<= tdPort;
    }
  }
  m_AvailablePorts = available;
}

void TCommPort::GetAvailablePorts(TStrings* pList) {
  vMakePortAvailabilityCheck();
  const TdComPorts available = m_AvailablePorts.load();
  pList->Clear();
  for (std::uint8_t u8Port = 0; u8Port < COM_PORT_SET_SIZE; ++u8Port) {
    const auto tdPort = static_cast<TdComPort>(u8Port);
    if (available.Contains(tdPort)) pList->Add(strGetComPortListName(tdPort));
  }
}

// ---- Writing and reading ----

void TCommPort::WriteString(const AnsiString& data) {
  if (!bGetConnected()) return;
  String strFrame;
  // This frame is the start character, two length bytes, the data and two CRC bytes, high byte
  // first, without an end character. The CRC covers the data alone. 300 bytes of data give the
  // length bytes 0x01 and 0x2C.
  if (m_bPacketMode && m_bPacketSentData && m_PacketModeType == pmtNORVA_NMS) {
    const auto* pu8Data = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::uint16_t u16Crc = u16CountCRC16(pu8Data, data.size(), 0xFFFF, 0x1021, true, true, 0x0000);
    const auto u16Length = static_cast<std::uint16_t>(data.size());
    strFrame += m_cPacketStartChar.load();
    strFrame += static_cast<char>(u16Length >> 8);
    strFrame += static_cast<char>(u16Length & 0xFF);
    strFrame += data;
    strFrame += static_cast<char>(u16Crc >> 8);
    strFrame += static_cast<char>(u16Crc & 0xFF);
  } else {
    // The CRC text covers the data only and is added before the framing, so it ends up between the
    // start and end characters.
    const String strText = m_bUseCRC ? data + strCountCRC16(data) : data;
    if (m_bPacketMode && m_bPacketSentData) {
      strFrame = m_cPacketStartChar.load() + strText + m_cPacketEndChar.load();
    } else {
      strFrame = strText;
    }
  }
  // The handler sees the finished frame, CRC and framing included, before it is logged or written.
  if (OnBeforeSend && m_bEventsEnabled) OnBeforeSend(strFrame);
  m_pThread->vAddTxLine(strFrame);
  {
    // Keeps frames from different threads from mixing. It is not m_PortMutex, so a write waiting
    // for its timeout does not hold the lock that Close needs.
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    // A write that cannot finish in time is given up silently, as a closed
    // port's is; the far end's silence then tells.
    m_Serial.u32Write(strFrame.data(), static_cast<std::uint32_t>(strFrame.size()), WRITE_TIMEOUT_MS);
  }
  m_pThread->vAddWrittenData(strFrame);
}

// Sends the bare byte, with no framing, CRC, OnBeforeSend or logging, and unlike WriteString
// reports a failed write.
void TCommPort::WriteChar(std::uint8_t u8Char) {
  if (!bGetConnected()) return;
  std::lock_guard<std::mutex> lock(m_WriteMutex);
  if (m_Serial.u32Write(&u8Char, 1, WRITE_TIMEOUT_MS) != 1) vError("Cannot write to ComPort " + strGetPortName() + "!");
}

String TCommPort::ReadString(std::uint32_t u32Count) {
  if (!bGetConnected()) return String();
  return m_pThread->strRead(u32Count);
}

std::uint32_t TCommPort::u32GetInputCount() { return m_Serial.u32GetInputCount(); }

// Gives 0 on a closed port even if packets are left in the list; GetPacket and bWaitForPacket
// still reach those.
std::uint32_t TCommPort::u32GetPacketCount() const {
  if (!bGetConnected()) return 0;
  std::lock_guard<std::mutex> lock(m_Mutex);
  return static_cast<std::uint32_t>(m_Packets.size());
}

// With bRemove false the packet stays in the list. Removing one moves the later ones down, so a
// loop that removes should keep asking for index 0. An index past the end gives an empty string.
String TCommPort::GetPacket(std::uint32_t u32Index, bool bRemove) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (u32Index >= m_Packets.size()) return String();
  String strPacket = m_Packets[u32Index];
  if (bRemove) m_Packets.erase(m_Packets.begin() + u32Index);
  return strPacket;
}

void TCommPort::ClearPacketBuffers() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Both are cleared under one lock, so a half-gathered frame from before cannot be completed into
  // the emptied list.
  m_pThread->vClearFrameStateLocked();
  m_Packets.clear();
}

// Empties the serial input only; packets already in m_Packets remain.
void TCommPort::FlushRx() {
  if (bGetConnected() && !m_Serial.bPurge(true, false)) {
    vError("PurgeComm Error( RX )on ComPort " + strGetPortName() + "!");
  }
}

void TCommPort::FlushTx() {
  if (bGetConnected() && !m_Serial.bPurge(false, true)) {
    vError("PurgeComm Error( TX )on ComPort " + strGetPortName() + "!");
  }
}

String TCommPort::GetDebugReadBuffer() { return m_pThread->GetDebugReadBuffer(); }
String TCommPort::GetDebugWriteBuffer() { return m_pThread->GetDebugWriteBuffer(); }
void TCommPort::ClearDebugBuffers() { m_pThread->ClearDebugBuffers(); }
String TCommPort::strGetReadBuffer() const { return m_pThread->strGetRawData(); }

void TCommPort::vCopyCommunicationBuffer(TStrings* pLines) const { m_pThread->vCopyCommunicationLog(pLines); }

// Returns true only when a packet is there, and leaves it in the list; a timeout or a stop without
// a packet gives false. bStop runs with m_Mutex held, so it must not call GetPacket or other
// methods that take that lock.
bool TCommPort::bWaitForPacket(std::uint32_t u32TimeoutMs, const std::function<bool()>& bStop) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  return m_PacketCv.wait_for(lock, std::chrono::milliseconds(u32TimeoutMs),
                             [&] { return !m_Packets.empty() || bStop(); }) &&
         !m_Packets.empty();
}

// Set the condition that bStop tests before calling this. Taking the lock for a moment waits out a
// waiter that has just tested the condition but is not yet asleep; without it that waiter would
// miss the notification.
void TCommPort::vWakePacketWaiters() {
  { std::lock_guard<std::mutex> lock(m_Mutex); }
  m_PacketCv.notify_all();
}

// ---- Line settings ----

void TCommPort::vSetBaudRate(TdBaudRate tdRate) {
  // A rate outside the valid set is ignored and the old one stays.
  if (tdRate >= brLAST || !m_ValidBaudRates.load().Contains(tdRate)) return;
  m_BaudRate = tdRate;
  vApplyIfOpen();
}

void TCommPort::vSetByteSize(TdByteSize tdSize) {
  m_ByteSize = tdSize <= bs8 ? tdSize : bs8;
  vApplyIfOpen();
}

void TCommPort::vSetStopBits(TdStopBits tdStopBits) {
  m_StopBits = ::tdGetStopBits(tdStopBits);
  vApplyIfOpen();
}

void TCommPort::vSetParityBits(TdParityBits tdParity) {
  m_ParityBits = ::tdGetParityBits(tdParity);
  // The kind of parity decides the check flag, overriding an earlier vSetParity; a later
  // vSetParity can change it again.
  m_bParity = m_ParityBits != pbNoParity;
  vApplyIfOpen();
}

void TCommPort::vSetParity(bool bParity) {
  m_bParity = bParity;
  vApplyIfOpen();
}

void TCommPort::vSetFlowControl(TdFlowControl tdFlow) {
  // Everything starts from off, so changing from hardware to software flow leaves no handshake
  // behind. This also replaces an RTS control set earlier.
  m_RTSControl = rtsDisable;
  m_bOutCTSFlow = false;
  m_bSoftwareFlowOut = false;
  m_bSoftwareFlowIn = false;
  switch (tdFlow) {
    case fcHardware:
      m_RTSControl = rtsHandshake;
      m_bOutCTSFlow = true;
      break;
    case fcSoftware:
      m_bSoftwareFlowOut = true;
      m_bSoftwareFlowIn = true;
      break;
    default:
      tdFlow = fcNone;
      break;
  }
  m_FlowControl = tdFlow;
  vSetDCB();
}

void TCommPort::vSetDTRControl(TdDTRControl tdControl) {
  m_DTRControl = ::tdGetDTRControl(tdControl);
  vApplyIfOpen();
}

void TCommPort::vSetRTSControl(TdRTSControl tdControl) {
  m_RTSControl = ::tdGetRTSControl(tdControl);
  vApplyIfOpen();
}

void TCommPort::vSetOutCTSFlow(bool bFlow) {
  m_bOutCTSFlow = bFlow;
  vApplyIfOpen();
}

void TCommPort::vSetXonChar(std::uint8_t u8Char) {
  m_u8XonChar = u8Char;
  vApplyIfOpen();
}

void TCommPort::vSetXoffChar(std::uint8_t u8Char) {
  m_u8XoffChar = u8Char;
  vApplyIfOpen();
}

void TCommPort::vSetDTRLine(bool bRaise) {
  // Stored even while closed, so the next Open raises the line. Lowering it here lasts only until
  // the settings are next applied if the DTR control itself is not dtrDisable.
  m_bDTRLine = bRaise;
  std::lock_guard<std::mutex> lock(m_PortMutex);
  if (m_Serial.bIsOpen()) m_Serial.bSetDTR(bRaise);
}

void TCommPort::vSetRTSLine(bool bRaise) {
  m_bRTSLine = bRaise;
  std::lock_guard<std::mutex> lock(m_PortMutex);
  if (m_Serial.bIsOpen()) m_Serial.bSetRTS(bRaise);
}

void TCommPort::vSetComPort(TdComPort tdPort) {
  if (tdPort > cpCOM62) return;
  if (!bGetConnected() || tdPort == m_ComPort) {
    m_ComPort = tdPort;
    return;
  }
  // Hides the close and open events, so listeners do not take a change of port for a lost
  // connection.
  m_bQuietReopen = true;
  Close();
  // Must come between the two calls, since Open derives the device path from m_ComPort.
  m_ComPort = tdPort;
  try {
    Open();
  } catch (...) {
    // Without this reset, a failed reopen that throws would silence the events of every later Open
    // and Close.
    m_bQuietReopen = false;
    throw;
  }
  m_bQuietReopen = false;
}

// ---- Packet settings ----

void TCommPort::vSetPacketMode(bool bPacketMode) {
  m_bPacketMode = bPacketMode;
  // Packets and partial frames gathered under the former mode do not carry over into the new one.
  if (bGetConnected()) ClearPacketBuffers();
}

// ---- The setup dialog's items ----

void TCommPort::vSetSetupDialogItems(TdSetupDialogItems items) {
  m_SetupDialogItems = items.Contains(sdiALL) ? ALL_SETUP_ITEMS : items;
}

void TCommPort::ActivateSetupDialogItem(TdSetupDialogItem item) {
  // sdiALL means the whole set and is not added as an item; the set operators << and >> add and
  // remove a single one.
  m_SetupDialogItems = item == sdiALL ? ALL_SETUP_ITEMS : (m_SetupDialogItems.load() << item);
}

void TCommPort::DeactivateSetupDialogItem(TdSetupDialogItem item) {
  m_SetupDialogItems = item == sdiALL ? TdSetupDialogItems() : (m_SetupDialogItems.load() >> item);
}

// ---- Saved line settings ----

void TCommPort::SetSaveData(TXMLNode* pNode) {
  // Saved port numbers are one-based: "5" becomes enumerator 4. Anything outside the range, such
  // as 0 or 70, falls back to COM01.
  const std::int32_t i32Port = pNode->i32GetAttributeValue("COM_PORT", "1");
  vSetComPort(i32Port >= 1 && i32Port <= cpCOM62 + 1 ? static_cast<TdComPort>(i32Port - 1) : cpCOM01);
  vSetBaudRate(::tdGetBaudRate(static_cast<std::uint32_t>(pNode->i32GetAttributeValue("BAUDRATE", "9600"))));
  vSetRTSControl(::tdGetRTSControl(pNode->i32GetAttributeValue("RTS_CONTROL", "0")));
  vSetDTRControl(::tdGetDTRControl(pNode->i32GetAttributeValue("DTR_CONTROL", "0")));
  const std::int32_t i32Bits = pNode->i32GetAttributeValue("BYTE_SIZE", "8");
  // The range is checked before narrowing to eight bits; otherwise 261 would pass as 5.
  vSetByteSize(::tdGetByteSize(i32Bits >= 4 && i32Bits <= 8 ? static_cast<std::uint8_t>(i32Bits) : 8));
  vSetStopBits(::tdGetStopBits(pNode->i32GetAttributeValue("STOP_BITS", "1")));
  vSetFlowControl(::tdGetFlowControl(pNode->i32GetAttributeValue("FLOW_CONTROL", "0")));
  vSetParity(pNode->i32GetAttributeValue("PARITY", "0") != 0);
  vSetParityBits(::tdGetParityBits(pNode->i32GetAttributeValue("PARITY_BITS", "0")));
}

// Writes the attributes SetSaveData reads, with the port number raised by one again and the byte
// size as a count of bits.
void TCommPort::GetSaveData(TXMLNode* pNode) const {
  pNode->AddAttribute("COM_PORT", NorvaBase::strIntToText(m_ComPort + 1));
  pNode->AddAttribute("BAUDRATE", strGetBaudRateText(m_BaudRate));
  pNode->AddAttribute("RTS_CONTROL", NorvaBase::strIntToText(m_RTSControl));
  pNode->AddAttribute("DTR_CONTROL", NorvaBase::strIntToText(m_DTRControl));
  pNode->AddAttribute("BYTE_SIZE", NorvaBase::strIntToText(u8GetByteSizeValue(m_ByteSize)));
  pNode->AddAttribute("STOP_BITS", NorvaBase::strIntToText(m_StopBits));
  pNode->AddAttribute("FLOW_CONTROL", NorvaBase::strIntToText(m_FlowControl));
  pNode->AddAttribute("PARITY", NorvaBase::strBoolToText(m_bParity ? 1 : 0));
  pNode->AddAttribute("PARITY_BITS", NorvaBase::strIntToText(m_ParityBits));
}

// ---- Events ----

void TCommPort::vSetOnPacketReceived(TNotifyEvent event) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_OnPacketReceived = std::move(event);
}

void TCommPort::vSetOnDataReceived(TNotifyEvent event) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_OnDataReceived = std::move(event);
}

TNotifyEvent TCommPort::GetHandler(const TNotifyEvent& handler) const {
  // The parameter refers to the member itself, so the copy has to be made under the lock that the
  // setters take.
  std::lock_guard<std::mutex> lock(m_Mutex);
  return handler;
}

void TCommPort::vFireReceived(const TNotifyEvent& handler) {
  // The handler is called from a copy with the lock already released, so it may call GetPacket,
  // which takes m_Mutex, or replace itself during the call.
  const TNotifyEvent event = GetHandler(handler);
  if (event && m_bEventsEnabled) event(this);
}
