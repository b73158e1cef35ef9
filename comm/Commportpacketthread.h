// The reader of one serial port component: it waits for received bytes and
// cuts them into packets (or, in raw mode, collects them), and keeps the
// read and write debug buffers and the communication log of the component.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/StringList.h"
#include "platform/Thread.h"

class TCommPort;

// The framing rules of the reader, apart from any device: received bytes in,
// complete packets out. A frame runs from the start character to the end
// character, or, with length framing, over a 2-byte big-endian length, that
// many data bytes and 2 CRC bytes (left unchecked for the packet's reader).
// A frame may span any number of calls.
// Plain value; its owner serialises the calls.
// Bad input: bytes outside a frame are dropped; a start character inside a
// frame starts it afresh (with length framing it is data); a frame that
// runs past FRAME_MAX bytes without its end character, or announces a length
// above the maximum, is dropped and cutting waits for the next start.
class TPacketCutter {
 public:
  static constexpr std::size_t FRAME_MAX = 1024;

  struct TFraming {
    char cStart = 2;
    char cEnd = 3;
    bool bLength = false;
    std::uint16_t u16MaxLength = 100;
  };
  // One packet (framing removed) and its frame as it came off the line.
  using TOnPacket = std::function<void(const String& strPacket, const String& strFrame)>;

  // Cuts the bytes; returns how many packets they completed.
  std::uint32_t u32Cut(const String& strData, const TFraming& framing, const TOnPacket& onPacket);
  // Forgets a frame begun.
  void vReset();

 private:
  void vStart(char cStart);
  void vComplete(const TOnPacket& onPacket);

  String m_strPacket;
  String m_strFrame;
  std::uint16_t m_u16ExpectedLength = 0;
  bool m_bLengthKnown = false;
  bool m_bInFrame = false;
};

// Ownership: created and deleted by its TCommPort, which it outlives by
// nothing: the destructor stops the thread and waits for it, so the thread
// never touches a component that is gone.
// Threads: Execute runs on the thread itself; every other member may be
// called from any thread. The frame state, the buffers and the log are
// guarded by the component's lock, the same lock that guards its packet list,
// so a clear never interleaves with a cut. The thread blocks in waits that
// end as soon as bytes arrive, the port opens or closes, or it is stopped.
// Bad input: as TPacketCutter (length framing takes the component's
// MaxPacketLen as its limit); the packet list keeps only the newest
// PACKET_LIST_MAX packets.
class TPacketThread : public TThread {
 public:
  static constexpr std::uint32_t PACKET_LIST_MAX = 100;
  static constexpr int COMMUNICATION_LOG_MAX = 100;
  static constexpr std::size_t DEBUG_BUFFER_LIMIT = 1000;
  static constexpr std::size_t DEBUG_BUFFER_KEEP = 900;
  // Raw mode keeps at most this many of the newest received bytes.
  static constexpr std::size_t RAW_BUFFER_MAX = 65536;

  // Starts running at once.
  explicit TPacketThread(TCommPort& port);
  ~TPacketThread() override;

  // Wakes the thread to look at the port again (it opened, or it must stop).
  void vWake();

  // Reads waiting bytes (0 = all) straight from the port; they also reach
  // the read debug buffer. Returns only the bytes really read.
  String strRead(std::uint32_t u32Count);
  // Discards the waiting bytes and leaves any partial frame. The caller holds
  // the component's lock.
  void vClearFrameStateLocked();

  String GetDebugReadBuffer();
  String GetDebugWriteBuffer();
  void ClearDebugBuffers();
  // A writer's frame: its TX line for the log, then the bytes for the write
  // debug buffer once written.
  void vAddTxLine(const String& strFrame);
  void vAddWrittenData(const String& strFrame);
  // Raw mode: everything received since the last clear.
  String strGetRawData() const;
  // A copy of the communication log.
  void vCopyCommunicationLog(TStrings* pLines) const;

 protected:
  void Execute() override;

 private:
  // The caller holds the component's lock.
  String strReadLocked(std::uint32_t u32Count);
  std::uint32_t u32CutPackets(const String& strData);
  void vReadData(const String& strData);
  void vStorePacket(const String& strPacket, const String& strFrame);
  void vTrimLog(int iKeep);
  static void vAppendLimited(String& strBuffer, const String& strData);

  // Lets the thread sleep until woken; m_bWoken guards against lost wakes.
  void vSleep(std::uint32_t u32TimeoutMs);
  void vService();
  // Hands one of the component's received events to the GUI thread when a
  // handler is bound.
  void vSynchronizeReceived(const TNotifyEvent& handler);

  TCommPort& m_Port;

  std::mutex m_WakeMutex;
  std::condition_variable m_WakeCv;
  bool m_bWoken = false;

  // Guarded by the component's lock.
  TStringList m_CommunicationLog;
  TPacketCutter m_Cutter;
  String m_strRawData;
  String m_strReadDebug;
  String m_strWriteDebug;
};
