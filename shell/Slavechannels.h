// The channel selector's exchanges with the slaves on the master modem's
// port: ping (PNG), channel change (CHC) and store (SLC "SL**>", confirmed by
// an SLR "OK"), and the operations built on them: ping all slaves, find
// slaves on other channels, gather them on the current channel, move the
// whole network to a new channel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "comm/Vexonprotocol.h"
#include "foundation/DynamicList.h"
#include "platform/SysUtils.h"

class TChannelScanner;
class TRadioModem;

// One slave behind the master modem, as its window showed it when the
// operation started.
struct TChannelSlave {
  String strCaption;
  std::uint32_t u32Address = 0;
  String strExtensions = "FFF";  // the EXTENSIONS text: one character per module
};

// The working record of one slave during one operation.
struct TSlaveChannelEntry {
  enum : std::uint8_t { NOT_HANDLED = 0, CHANGE_FAILED = 1, CHANGED = 2 };
  TChannelSlave Slave;
  std::uint8_t u8MoveState = NOT_HANDLED;
  std::uint32_t u32Frequency = 0;  // where it answered; 0 until found
  std::uint8_t u8Found = 0;
};
using TSlaveChannelEntries = TDynamicList<TSlaveChannelEntry>;

// Ownership: lends the modem (its port, tracker and progress) and the
// scanner (its shown channels are searched).
// Threads: GUI thread; blocks it as the modem exchanges do.
// The slaves are taken from GetSlaves as each operation starts; the master
// address from GetMasterAddress as each request is built. Failures end in
// the boxes of each operation; nothing is rolled back: slaves that changed or
// stored stay where they are.
class TSlaveChannels {
 public:
  TSlaveChannels(TRadioModem& modem, TChannelScanner& scanner);

  std::function<std::vector<TChannelSlave>()> GetSlaves;
  std::function<std::uint32_t()> GetMasterAddress;
  // Runs the window's Ping Slaves command (offered after a gathering).
  std::function<void()> OnPingSlavesCommand;

  // Writes the request framed and takes the first answer sent by the
  // addressed slave within the polls (other packets are logged and passed
  // over); the parsed answer, type 0 when none came.
  TVexonProtocolDataPacket vSendSlavePacket(std::uint16_t u16Polls, bool bShowProgress,
                                            TVexonProtocolDataPacket& packet);
  // The next answer of that slave without sending.
  TVexonProtocolDataPacket vReceiveSlavePacket(std::uint16_t u16Polls, bool bShowProgress,
                                               std::uint32_t u32Slave);

  bool bChangeSlaveChannel(const TChannelSlave& slave, std::uint32_t u32Frequency, bool bShowErrors);
  bool bStoreSlaveChannel(const TChannelSlave& slave);
  void vPingSlave(std::uint32_t u32Frequency, TSlaveChannelEntry& entry);
  bool bPingAllSlaves(bool bShowList, bool bStopOnFailure);
  bool bFindSlaves(TSlaveChannelEntries& entries, bool bShowList);
  void vMoveAllSlaves(TSlaveChannelEntries& entries, bool bQuiet, bool bNoStore);
  bool bMoveSlavesToChannel(std::uint32_t u32Frequency);

  // One entry per slave of GetSlaves.
  void vMakeEntries(TSlaveChannelEntries& entries) const;
  std::vector<TChannelSlave> Slaves() const;

  static constexpr std::uint16_t PING_POLLS = 20;
  static constexpr std::uint16_t CHANGE_POLLS = 20;
  static constexpr std::uint16_t STORE_POLLS = 50;
  static constexpr std::uint32_t CHANGE_SETTLE_MS = 500;

 private:
  TVexonProtocolDataPacket* pNewRequest(std::uint8_t u8Type, const TChannelSlave& slave);
  TVexonProtocolDataPacket vAwaitAnswer(std::uint16_t u16Polls, bool bShowProgress, std::uint32_t u32Slave);
  bool bPing(const TChannelSlave& slave, std::uint8_t& u8Type);

  TRadioModem& m_Modem;
  TChannelScanner& m_Scanner;
  TVexonProtocol Prot{nullptr};
};
