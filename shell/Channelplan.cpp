/*
 * Converts between Hz and MHz texts, finds a frequency's place in SubBandTable by linear search,
 * and grades signal strengths. The channel number and its texts all rest on that one search, so a
 * frequency outside the plan shows up in them as channel 0. Nothing here keeps state.
 */
#include "shell/Channelplan.h"

#include <cstddef>
#include <utility>

namespace {

// The sub band and channel numbers (1-based) of a frequency; {0, 0} outside
// the plan.
std::pair<std::uint16_t, std::uint16_t> FindChannel(std::uint32_t u32Frequency) {
  for (std::uint16_t band = 0; band < SUB_BAND_COUNT; ++band) {
    const TSubBand& subBand = SubBandTable[band];
    for (std::uint16_t channel = 0; channel < subBand.u16ChannelCount; ++channel) {
      if (subBand.au32Frequencies[channel] == u32Frequency) {
        return {static_cast<std::uint16_t>(band + 1), static_cast<std::uint16_t>(channel + 1)};
      }
    }
  }
  return {0, 0};
}

}  // namespace

String strFrequencyToText(std::uint32_t u32Frequency) {
  // Computed rather than cut from the decimal text, so that a value of other
  // than nine digits still reads as MHz.
  String strDecimals = std::to_string(u32Frequency % 1000000 / 100);
  // Restores lost leading zeros: 868012500 leaves 125, which becomes 0125. Anything below 100 Hz
  // is cut off, not rounded.
  strDecimals.insert(0, 4 - strDecimals.size(), '0');
  return std::to_string(u32Frequency / 1000000) + "." + strDecimals;
}

std::uint32_t u32TextToFrequency(const String& strText) {
  if (strText.size() != 8 || strText[3] != '.') return 0;
  std::uint32_t u32Frequency = 0;
  for (std::size_t i = 0; i < strText.size(); ++i) {
    if (i == 3) continue;
    if (strText[i] < '0' || strText[i] > '9') return 0;
    u32Frequency = u32Frequency * 10 + static_cast<std::uint32_t>(strText[i] - '0');
  }
  // The seven digits count steps of 100 Hz: 868.0125 gives 8680125, then 868012500. The largest,
  // 999.9999, still fits 32 bits.
  return u32Frequency * 100;
}

std::uint16_t u16GetChannelNumber(std::uint32_t u32Frequency) { return FindChannel(u32Frequency).second; }

std::uint16_t u16GetSubBandNumber(std::uint32_t u32Frequency) { return FindChannel(u32Frequency).first; }

String strChannelNumberText(std::uint32_t u32Frequency) { return std::to_string(u16GetChannelNumber(u32Frequency)); }

String strChannelText(std::uint32_t u32Frequency) {
  return strChannelNumberText(u32Frequency) + " (" + strFrequencyToText(u32Frequency) + " MHz)";
}

String strSubBandText(std::uint32_t u32SubBand) {
  // Must precede the table access, where 0 - 1 would wrap around.
  if (u32SubBand < 1 || u32SubBand > SUB_BAND_COUNT) return "";
  return "Sub Band " + std::to_string(u32SubBand) + "  (" + SubBandTable[u32SubBand - 1].acName + ")";
}

String strRssiText(std::uint32_t u32Rssi) {
  if (u32Rssi == 0) return "????";
  if (u32Rssi >= 120) return "<-120 dBm";
  return "-" + std::to_string(u32Rssi) + " dBm";
}

std::uint8_t u8GetResultClass(std::uint32_t u32Rssi) {
  // Tested first, or a missing reading would pass as the strongest signal. Larger values are
  // weaker: 80 is busy, 81 to 100 usable, 101 good.
  if (u32Rssi == 0) return CHANNEL_NO_RESULT;
  if (u32Rssi <= 80) return CHANNEL_BUSY;
  if (u32Rssi <= 100) return CHANNEL_USABLE;
  return CHANNEL_GOOD;
}
