// The command dialogue with the master radio modem on "ComPort1": plain "SL"
// command lines out, framed "SL:" replies back, and the operations built on
// it (read and set the master's channel, sample the signal strength).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/SysUtils.h"
#include "slaves/Slaveevents.h"

class TCommPort;

// The progress of a blocking channel command, as the window's progress bar
// shows it: a text, a value limited to 0..maximum, and the maximum (also the
// bar's high point). OnChange fires after every change. GUI thread.
class TChannelProgress {
 public:
  String strGetText() const { return m_strText; }
  void vSetText(const String& strText);
  std::int32_t i32GetValue() const { return m_i32Value; }
  void vSetValue(std::int32_t i32Value);
  void vAddValue(std::int32_t i32Step) { vSetValue(m_i32Value + i32Step); }
  std::int32_t i32GetMax() const { return m_i32Max; }
  void vSetMax(std::int32_t i32Max);

  std::function<void()> OnChange;

 private:
  void vChanged();
  String m_strText;
  std::int32_t m_i32Value = 0;
  std::int32_t m_i32Max = 100;
};

// Reply classes of the modem, tested in this order (see u8GetReplyType).
enum : std::uint8_t {
  REPLY_NONE = 0,       // contains "SL:" but none of the markers
  REPLY_NOT_MODEM = 1,  // no "SL:"
  REPLY_ERROR = 2,      // "ERROR"
  REPLY_OK = 3,         // "OK"
  REPLY_RSSI = 4,       // "dBm"
  REPLY_FREQUENCY = 5,  // "MHz"
};

// Serves window events (repaint, timers, hand-overs) for that long
// (bWaitServingEvents).
void vServeEventsFor(std::uint32_t u32Ms);

// Ownership: lends the serial port component (the main window's "ComPort1")
// and the progress; owns nothing.
// Threads: GUI thread only. Every exchange blocks its caller for at most
// 30 polls 100 ms apart, serving events during each pause (Pause), so a
// silent modem costs 3 s, never a hang. The caller keeps other readers of
// the port's received packets away meanwhile.
// Failures: shown in the error box (a closed port or a missing port
// component just gets no reply); the current frequency is kept.
class TRadioModem {
 public:
  explicit TRadioModem(TChannelProgress& progress) : m_Progress(progress) {}

  void vSetCommPort(TCommPort* pCommPort) { m_pCommPort = pCommPort; }
  TCommPort* pGetCommPort() const { return m_pCommPort; }

  // The master's frequency in Hz as last read from it; 0 while none was.
  std::uint32_t u32GetCurrentFrequency() const { return m_u32CurrentFrequency; }
  // For a frequency read from the modem by the caller itself.
  void vSetCurrentFrequency(std::uint32_t u32Frequency) { m_u32CurrentFrequency = u32Frequency; }

  // Writes the command bare (unframed) with CR LF and waits for the first
  // received packet that contains "SL:"; "" when none came. Packets waiting
  // before the write and packets without "SL:" are logged and dropped.
  // The port's PacketSentData is true afterwards.
  String strSendModemCommand(const String& strCommand, bool bShowProgress);

  static bool bIsModemReply(const String& strText);
  static std::uint8_t u8GetReplyType(const String& strReply);
  // "SL:-095 dBm" reads 95 and "SL:-000 dBm" 0; false for a form that holds
  // no reading (u32Rssi is then 0).
  static bool bParseRssi(const String& strReply, std::uint32_t& u32Rssi);
  // "SL:868.0125 MHz" gives 868012500; 0 for any other form.
  static std::uint32_t u32ParseFrequency(const String& strReply);

  // Reads the master's frequency into the current frequency ("SL&F?").
  bool bCheckCurrentChannel();
  // Moves the master ("SL&F="), storing it there with bStore ("SL**>").
  // The current frequency is not changed.
  bool bSetMasterChannel(std::uint32_t u32Frequency, bool bStore);
  // The average of u32Samples "SL@F?" readings on the master's present
  // channel (u32Frequency names it in the progress text); 0 on any failure.
  std::uint32_t u32ScanChannel(std::uint32_t u32Frequency, std::uint32_t u32Samples);
  // The strength of the last message received ("SL@R?"); 0 on failure.
  std::uint32_t u32RequestLastRssi();

  // For the slave exchanges on the same port: logs and drops every packet
  // waiting; takes the oldest packet, logged ("" when none waits).
  void vDropWaitingPackets();
  String strTakePacket();
  void vTrack(const String& strText, std::uint8_t u8Kind) const;

  TChannelProgress& Progress() { return m_Progress; }

  TDataTrackerLineEvent OnTrackerLine;
  // After every check of the current channel, successful or not.
  std::function<void()> OnCurrentChannelChecked;
  // The pause between polls; serves events by default (tests may shorten it).
  std::function<void(std::uint32_t u32Ms)> Pause = vServeEventsFor;

  static constexpr std::uint32_t MODEM_POLLS = 30;
  static constexpr std::uint32_t POLL_PAUSE_MS = 100;

 private:
  TChannelProgress& m_Progress;
  TCommPort* m_pCommPort = nullptr;
  std::uint32_t m_u32CurrentFrequency = 0;
};

// "(" + the text with bytes outside 32..127 escaped + ")", as tracker lines
// show exchanged texts.
String strTrackedText(const String& strText);
