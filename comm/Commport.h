// The serial port component: one serial port, opened exclusively, configured
// from its properties, with framed writes and a reader thread that cuts the
// received bytes into packets.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "comm/Commporttypes.h"
#include "platform/Component.h"
#include "platform/SerialPort.h"
#include "platform/StringList.h"

class TCommPortSetupDialog;
class TPacketThread;
class TXMLNode;

// Ownership: owns its serial port and its packet thread; the destructor closes
// the port and waits for the thread. SetupDialog is lent, not owned.
// Threads: Open, the setters and the dialogs run on the GUI thread; a COM-port
// slot's thread writes, reads packets, clears and closes. Every operation may
// run on any thread: the properties are atomic, opening, closing and applying
// settings are serialised, and the packet list, the frame state, the debug
// buffers and the log share one lock with the packet thread. OnAfterOpen,
// OnAfterClose and OnBeforeSend fire on the thread of the call that caused
// them; the received-packet and received-data events reach the GUI thread
// through TThread::Synchronize. Events are bound before the port is used.
// Bad input: failures go through vError (an exception with ExceptionErrors,
// else the error box); writes to a closed port are dropped; a baud rate
// outside ValidBaudRates is ignored.
class TCommPort : public TComponent {
 public:
  explicit TCommPort(TComponent* AOwner);
  ~TCommPort() override;

  // ---- The port ----
  void Open();
  void Close();
  bool bGetConnected() const;
  // For a closed port: the setup dialog and, on OK, Open. True when the port
  // is open afterwards.
  bool OpenDialog();
  // The setup dialog with the current settings; on OK applies them. False
  // without a dialog or on Cancel.
  bool OpenSetupDialog();
  // "COM01".."COM09", "COM10".. for each available port up to COM32.
  void GetAvailablePorts(TStrings* pList);
  // Probes ports COM1..COM32; this component's own open port counts as
  // available.
  void vMakePortAvailabilityCheck();
  TdComPorts GetAvailablePortSet() const { return m_AvailablePorts.load(); }

  // ---- Writing and reading ----
  // Frames (per PacketMode, PacketSentData, PacketModeType, UseCRC) and
  // writes the whole frame, waiting up to WRITE_TIMEOUT_MS.
  void WriteString(const AnsiString& data);
  void WriteChar(std::uint8_t u8Char);
  // Up to u32Count waiting bytes (0 = all), straight from the port.
  String ReadString(std::uint32_t u32Count);
  std::uint32_t u32GetInputCount();
  std::uint32_t u32GetOutputCount() const { return 0; }
  std::uint32_t u32GetPacketCount() const;
  // The packet at the 0-based index (0 the oldest), or "" when there is none.
  String GetPacket(std::uint32_t u32Index, bool bRemove);
  // Discards waiting bytes, the partial frame and every listed packet.
  void ClearPacketBuffers();
  void ClearBuffers() { ClearPacketBuffers(); }
  void FlushRx();
  void FlushTx();
  String GetDebugReadBuffer();
  String GetDebugWriteBuffer();
  void ClearDebugBuffers();
  String strGetReadBuffer() const;
  void vCopyCommunicationBuffer(TStrings* pLines) const;
  // Waits until a packet is listed, the timeout passes or bStop() holds.
  // Whoever makes bStop() true calls vWakePacketWaiters afterwards.
  bool bWaitForPacket(std::uint32_t u32TimeoutMs, const std::function<bool()>& bStop);
  void vWakePacketWaiters();

  // ---- Line settings (applied at once while open) ----
  TdBaudRate tdGetBaudRate() const { return m_BaudRate; }
  void vSetBaudRate(TdBaudRate tdRate);
  void SetBaudRate(TdBaudRate tdRate) { vSetBaudRate(tdRate); }
  TdByteSize tdGetByteSize() const { return m_ByteSize; }
  void vSetByteSize(TdByteSize tdSize);
  TdStopBits tdGetStopBits() const { return m_StopBits; }
  void vSetStopBits(TdStopBits tdStopBits);
  TdParityBits tdGetParityBits() const { return m_ParityBits; }
  // Also sets Parity (check received parity) for every value but pbNoParity.
  void vSetParityBits(TdParityBits tdParity);
  bool bGetParity() const { return m_bParity; }
  void vSetParity(bool bParity);
  TdFlowControl tdGetFlowControl() const { return m_FlowControl; }
  // fcHardware: RTS handshake and CTS flow; fcSoftware: XON/XOFF both ways.
  void vSetFlowControl(TdFlowControl tdFlow);
  TdDTRControl tdGetDTRControl() const { return m_DTRControl; }
  void vSetDTRControl(TdDTRControl tdControl);
  TdRTSControl tdGetRTSControl() const { return m_RTSControl; }
  void vSetRTSControl(TdRTSControl tdControl);
  bool bGetOutCTSFlow() const { return m_bOutCTSFlow; }
  void vSetOutCTSFlow(bool bFlow);
  std::uint8_t u8GetXonChar() const { return m_u8XonChar; }
  void vSetXonChar(std::uint8_t u8Char);
  std::uint8_t u8GetXoffChar() const { return m_u8XoffChar; }
  void vSetXoffChar(std::uint8_t u8Char);
  bool bGetDTRLine() const { return m_bDTRLine; }
  void vSetDTRLine(bool bRaise);
  bool bGetRTSLine() const { return m_bRTSLine; }
  void vSetRTSLine(bool bRaise);
  TdComPort tdGetComPort() const { return m_ComPort; }
  // While open on another number: reopens quietly (no open or close event).
  void vSetComPort(TdComPort tdPort);
  void SetComPort(TdComPort tdPort) { vSetComPort(tdPort); }
  TdBaudRates GetValidBaudRates() const { return m_ValidBaudRates.load(); }
  void vSetValidBaudRates(TdBaudRates rates) { m_ValidBaudRates = rates; }

  // ---- Packet settings ----
  bool bGetPacketMode() const { return m_bPacketMode; }
  void vSetPacketMode(bool bPacketMode);
  void SetPacketMode(bool bPacketMode) { vSetPacketMode(bPacketMode); }
  TdPacketModeType tdGetPacketModeType() const { return m_PacketModeType; }
  void vSetPacketModeType(TdPacketModeType tdType) { m_PacketModeType = tdType; }
  void SetPacketModeType(TdPacketModeType tdType) { vSetPacketModeType(tdType); }
  char cGetPacketStartChar() const { return m_cPacketStartChar; }
  void vSetPacketStartChar(char cChar) { m_cPacketStartChar = cChar; }
  char cGetPacketEndChar() const { return m_cPacketEndChar; }
  void vSetPacketEndChar(char cChar) { m_cPacketEndChar = cChar; }
  std::uint16_t u16GetMaxPacketLen() const { return m_u16MaxPacketLen; }
  void SetMaxPacketLen(std::uint16_t u16Length) { m_u16MaxPacketLen = u16Length; }
  bool bGetUseCRC() const { return m_bUseCRC; }
  void vSetUseCRC(bool bUseCRC) { m_bUseCRC = bUseCRC; }
  bool bGetPacketSentData() const { return m_bPacketSentData; }
  void vSetPacketSentData(bool bFramed) { m_bPacketSentData = bFramed; }
  bool bGetExceptionErrors() const { return m_bExceptionErrors; }
  void vSetExceptionErrors(bool bThrow) { m_bExceptionErrors = bThrow; }

  // ---- The setup dialog ----
  TCommPortSetupDialog* SetupDialog = nullptr;
  TdSetupDialogItems GetSetupDialogItems() const { return m_SetupDialogItems.load(); }
  // sdiALL stands for all six items.
  void vSetSetupDialogItems(TdSetupDialogItems items);
  void ActivateSetupDialogItem(TdSetupDialogItem item);
  void DeactivateSetupDialogItem(TdSetupDialogItem item);

  // ---- Saved line settings (attributes of a tree node) ----
  void SetSaveData(TXMLNode* pNode);
  void GetSaveData(TXMLNode* pNode) const;

  // ---- Events ----
  TNotifyEvent OnAfterOpen;
  TNotifyEvent OnAfterClose;
  std::function<void(const String& str_data)> OnBeforeSend;
  // Bound through setters: the packet thread reads them.
  void vSetOnPacketReceived(TNotifyEvent event);
  void vSetOnDataReceived(TNotifyEvent event);
  void EnableEvents() { m_bEventsEnabled = true; }
  void DisableEvents() { m_bEventsEnabled = false; }
  bool bGetEventsEnabled() const { return m_bEventsEnabled; }

  // Throws Exception(strMessage) with ExceptionErrors, else shows the error box.
  void vError(const String& strMessage) const;
  // What a port that cannot be opened reports.
  String strGetCannotOpenText() const;

  static constexpr std::uint32_t WRITE_TIMEOUT_MS = 10000;

 private:
  friend class TPacketThread;

  String strGetPortName() const;
  TSerialLineSettings GetLineSettings() const;
  // Hands the line settings and the modem lines to the open port; the
  // caller holds m_PortMutex. False when the device refuses them.
  bool bApplyLineSettingsLocked();
  // Setters: apply while open, silently.
  void vApplyIfOpen();
  // Rebuilds and applies the line settings while open; reports a refusal.
  void vSetDCB();
  void vFireOpenClose(const TNotifyEvent& event);
  // A copy of m_OnPacketReceived or m_OnDataReceived, taken under m_Mutex.
  TNotifyEvent GetHandler(const TNotifyEvent& handler) const;
  // Fires such a handler while events are enabled.
  void vFireReceived(const TNotifyEvent& handler);

  TSerialPort m_Serial;
  // Serialises opening, closing and applying line settings.
  mutable std::mutex m_PortMutex;
  // Keeps the frames of two writers (a slot and a modem dialog) apart.
  std::mutex m_WriteMutex;

  // The component's lock: the packet list and the packet thread's buffers.
  mutable std::mutex m_Mutex;
  std::condition_variable m_PacketCv;
  std::deque<String> m_Packets;

  std::atomic<TdBaudRate> m_BaudRate{br9600};
  std::atomic<TdByteSize> m_ByteSize{bs8};
  std::atomic<TdStopBits> m_StopBits{sbOne};
  std::atomic<TdParityBits> m_ParityBits{pbNoParity};
  std::atomic<TdFlowControl> m_FlowControl{fcNone};
  std::atomic<TdDTRControl> m_DTRControl{dtrDisable};
  std::atomic<TdRTSControl> m_RTSControl{rtsDisable};
  std::atomic<TdComPort> m_ComPort{cpCOM01};
  std::atomic<TdBaudRates> m_ValidBaudRates;
  std::atomic<TdSetupDialogItems> m_SetupDialogItems;
  std::atomic<TdComPorts> m_AvailablePorts;
  std::atomic<bool> m_bParity{false};
  std::atomic<bool> m_bOutCTSFlow{false};
  std::atomic<bool> m_bSoftwareFlowOut{false};
  std::atomic<bool> m_bSoftwareFlowIn{false};
  std::atomic<std::uint8_t> m_u8XonChar{17};
  std::atomic<std::uint8_t> m_u8XoffChar{19};
  std::atomic<bool> m_bDTRLine{false};
  std::atomic<bool> m_bRTSLine{false};

  std::atomic<TdPacketModeType> m_PacketModeType{pmtNORMAL};
  std::atomic<bool> m_bPacketMode{false};
  std::atomic<char> m_cPacketStartChar{2};
  std::atomic<char> m_cPacketEndChar{3};
  std::atomic<std::uint16_t> m_u16MaxPacketLen{100};
  std::atomic<bool> m_bUseCRC{false};
  std::atomic<bool> m_bPacketSentData{true};
  std::atomic<bool> m_bExceptionErrors{false};

  std::atomic<bool> m_bEventsEnabled{true};
  std::atomic<bool> m_bQuietReopen{false};

  // Guarded by m_Mutex.
  TNotifyEvent m_OnPacketReceived;
  TNotifyEvent m_OnDataReceived;

  // Last: it runs from construction on and is stopped first.
  std::unique_ptr<TPacketThread> m_pThread;
};
