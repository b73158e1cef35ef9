// Texts and lookups on the radio channel plan (SubBandTable) that the channel
// selector shows for frequencies, channels and signal strengths.
#pragma once

#include <cstdint>

#include "foundation/Definitions.h"
#include "platform/SysUtils.h"

inline constexpr std::uint32_t SUB_BAND_COUNT = 8;

// MHz with exactly four decimals: 868012500 gives "868.0125".
String strFrequencyToText(std::uint32_t u32Frequency);
// The Hz of a text of the form "ddd.dddd"; 0 for any other text.
std::uint32_t u32TextToFrequency(const String& strText);
// The channel's 1-based position within its sub band, and the sub band's
// 1-based number; 0 when the plan lacks the frequency.
std::uint16_t u16GetChannelNumber(std::uint32_t u32Frequency);
std::uint16_t u16GetSubBandNumber(std::uint32_t u32Frequency);
// "5"; "0" outside the plan.
String strChannelNumberText(std::uint32_t u32Frequency);
// "5 (868.1125 MHz)".
String strChannelText(std::uint32_t u32Frequency);
// "Sub Band 6  (869.4125 - 869.6375 MHz)" for sub band 6 (1 to 8).
String strSubBandText(std::uint32_t u32SubBand);

// A signal strength is the magnitude of its negative dBm value (95 for
// -95 dBm); 0 means no reading. "????" for 0, "-95 dBm", "<-120 dBm" from 120.
String strRssiText(std::uint32_t u32Rssi);

// The class of a scanned channel, also the image index of its row:
// 0 no result, 1 not usable (-80 dBm or stronger), 2 usable (down to
// -100 dBm), 3 good (weaker).
enum : std::uint8_t { CHANNEL_NO_RESULT = 0, CHANNEL_BUSY = 1, CHANNEL_USABLE = 2, CHANNEL_GOOD = 3 };
std::uint8_t u8GetResultClass(std::uint32_t u32Rssi);

// One channel of the plan with the result of its last scan.
struct TChannelItem {
  std::uint8_t u8ResultClass = CHANNEL_NO_RESULT;
  String strLastScanTime = "Not scanned";
  String strName;  // "Channel " + its channel text
  std::uint32_t u32SubBand = 0;
  std::uint32_t u32Frequency = 0;
  std::uint32_t u32Rssi = 0;
};
