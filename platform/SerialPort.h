// The serial device layer: one terminal device (a serial adapter or a
// pseudo-terminal) opened exclusively in raw mode, with the line settings,
// modem lines, purging and non-blocking reads and writes that the serial port
// component needs, and a wait for readability so that a reader thread wakes
// as soon as bytes arrive.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/SysUtils.h"
#include "platform/WakeFd.h"

// Line settings handed to TSerialPort::bApplySettings in one piece.
struct TSerialLineSettings {
  uint32_t u32BaudRate = 9600;   // any rate; non-standard ones are supported
  uint8_t u8ByteSize = 8;        // data bits 5..8; 4 is refused by the device
  uint8_t u8Parity = 0;          // 0 none, 1 odd, 2 even, 3 mark, 4 space
  bool bCheckParity = false;     // check the parity of received bytes
  uint8_t u8StopBits = 0;        // 0 one, 1 one and a half, 2 two
  bool bHardwareFlow = false;    // RTS/CTS handshake
  bool bSoftwareFlowOut = false; // XON/XOFF obeyed on output
  bool bSoftwareFlowIn = false;  // XON/XOFF sent on input
  uint8_t u8XonChar = 17;
  uint8_t u8XoffChar = 19;
};

// What a wait for readability ended with.
enum class TSerialWaitResult { swrReadable, swrTimeout, swrHangup, swrClosed };

// One serial device. Any thread may call any member: the device handle is
// guarded, and vClose wakes every thread that waits on the device and closes
// the handle only after all of them have left it, so a handle number is never
// used after it was closed. Failures return false (or 0 bytes) and leave the
// system's error code for i32GetLastError; nothing throws.
class TSerialPort {
 public:
  TSerialPort();
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // Opens the device for this process alone (a second open, here or in
  // another program, fails with EBUSY) and puts it in raw mode: no echo, no
  // signal characters, no CR/LF translation, no software flow control, and
  // reads that return at once with what is already received.
  bool bOpen(const String& strPath);
  void vClose();
  bool bIsOpen() const;

  bool bApplySettings(const TSerialLineSettings& settings);
  // Raises or drops DTR / RTS. A device without modem lines (a
  // pseudo-terminal) ignores the call and it counts as done.
  bool bSetDTR(bool bRaise);
  bool bSetRTS(bool bRaise);
  bool bPurge(bool bReceive, bool bTransmit);

  // Bytes waiting in the receive queue; 0 when closed or on failure.
  uint32_t u32GetInputCount();
  // Reads at most u32Count bytes that are already received; never waits.
  // Returns the number of bytes really read.
  uint32_t u32Read(void* pBuffer, uint32_t u32Count);
  // Writes every byte, waiting for room in the transmit queue until the
  // deadline passes or the device is closed; returns the bytes written.
  uint32_t u32Write(const void* pData, uint32_t u32Count, uint32_t u32TimeoutMs);
  // Waits until bytes can be read, the timeout passes, the line hangs up or
  // the device is closed (also from another thread).
  TSerialWaitResult swrWaitReadable(uint32_t u32TimeoutMs);

  int i32GetLastError() const;

  // Whether the device could be opened exclusively now: opens and closes it
  // without touching its settings. False for a device held by anyone,
  // this process included.
  static bool bProbe(const String& strPath);

 private:
  // Marks the handle as in use so that vClose waits for the caller to leave.
  class TUse;

  bool bFail(int i32Error);
  bool bSetModemLine(int i32Line, bool bRaise);

  mutable std::mutex m_mutex;
  std::condition_variable m_idle;
  int m_i32Fd = -1;
  TWakeFd m_Wake;             // readable while a close is under way
  bool m_bClosing = false;
  uint32_t m_u32Users = 0;
  int m_i32LastError = 0;
};

// The system's text for an error code.
String strGetSystemErrorText(int i32Error);

// The device file of a port name "COM1".."COMn": the link devices/COMn in
// the program directory when it exists (for example to a USB serial adapter
// or a pseudo-terminal), else /dev/ttyS<n-1>. A name that is not COM and a
// number is returned unchanged.
String strResolveComPortPath(const String& strPortName);
String strResolveComPortPath(const String& strPortName, const String& strProgramDir);
