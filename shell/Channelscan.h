// The channel selector's channels with their last scan results, the choice
// of the sub band shown, and the scans that move the master modem over the
// channels and sample their signal strength.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/DynamicList.h"
#include "shell/Channelplan.h"

class TRadioModem;

// Ownership: owns the 74 channel items (all channels, in plan order); the
// shown list refers to those of one sub band. Lends the modem.
// Threads: GUI thread; the scans block it like every modem exchange.
// Every move of the master here is a plain frequency change, never stored,
// and a scan over several channels always moves the master back to the
// frequency it had before, also after an early stop.
class TChannelScanner {
 public:
  explicit TChannelScanner(TRadioModem& modem);

  TDynamicList<TChannelItem>& AllChannels() { return m_AllChannels; }
  // Changes fire OnShownChanged (every clear and every added item).
  TDynamicList<TChannelItem>& ShownChannels() { return m_ShownChannels; }
  std::uint32_t u32GetShownSubBand() const { return m_u32ShownSubBand; }

  // Shows the channels of sub band 1 to 8 (none for sub band 5).
  void vFillChannelList(std::uint32_t u32SubBand);

  // Sample the channel the master is on: 2 and 20 readings.
  void vFastScanChannel(TChannelItem* pItem);
  void vDeepScanChannel(TChannelItem* pItem);
  // Every shown channel in turn.
  void vFastScanAll();
  void vDeepScanAll();
  // One channel, moving the master there and back; stops at the first
  // failed step.
  void vFastScanSingleChannel(TChannelItem* pItem);
  void vDeepScanSingleChannel(TChannelItem* pItem);

  // The shown channels changed, or a result did: update the rows.
  std::function<void()> OnShownChanged;
  // The time of a scan as text; local date and time by default.
  std::function<String()> ScanTimeText;

  static constexpr std::uint32_t FAST_SAMPLES = 2;
  static constexpr std::uint32_t DEEP_SAMPLES = 20;

 private:
  void vScanChannel(TChannelItem* pItem, std::uint32_t u32Samples);
  void vScanAll(std::uint32_t u32Samples, const String& strName);
  // A failed step of a single-channel scan: no result, and the box.
  static void vFailSingleScan(TChannelItem* pItem, const String& strMessage);
  void vShownChanged();

  TRadioModem& m_Modem;
  TDynamicList<TChannelItem> m_AllChannels;
  TDynamicList<TChannelItem> m_ShownChannels;
  std::uint32_t m_u32ShownSubBand = 0;
};
