// The channel plan's lookups and the texts shown for frequencies, channels
// and signal strengths.
#include "shell/Channelplan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the channel table and the pure functions built on it, with no modem or window involved.
// Frequencies are whole Hz, signal strengths are dBm without their minus sign, and 0 stands for no
// match or no reading in both. The cases sit mostly on the edges, where a changed comparison or
// rounding would show first.
TEST(ChannelplanTest, PlanHas74Channels25kHzApart) {
  std::uint32_t u32Total = 0;
  for (const TSubBand& band : SubBandTable) {
    u32Total += band.u16ChannelCount;
    for (std::uint32_t i = 1; i < band.u16ChannelCount; ++i) {
      EXPECT_EQ(band.au32Frequencies[i] - band.au32Frequencies[i - 1], 25000u);
    }
  }
  EXPECT_EQ(u32Total, 74u);
  EXPECT_EQ(SubBandTable[4].u16ChannelCount, 0u);
}

TEST(ChannelplanTest, ChannelTextsAndNumbers) {
  struct TCase {
    std::uint32_t u32Frequency;
    const char* pszChannelText;
    std::uint16_t u16SubBand;
  };
  // Channel numbers count from 1 in 25 kHz steps: 868.1125 is four steps above 868.0125, so it is
  // channel 5. 869.3500 is in no sub band and gives 0 for both numbers.
  const std::vector<TCase> cases = {
      {868012500, "1 (868.0125 MHz)", 1},  {868587500, "24 (868.5875 MHz)", 1},
      {869462500, "3 (869.4625 MHz)", 6},  {869987500, "12 (869.9875 MHz)", 8},
      {869350000, "0 (869.3500 MHz)", 0},  {868112500, "5 (868.1125 MHz)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u32Frequency);
    EXPECT_EQ(strChannelText(c.u32Frequency), c.pszChannelText);
    EXPECT_EQ(u16GetSubBandNumber(c.u32Frequency), c.u16SubBand);
  }
  EXPECT_EQ(strSubBandText(6), "Sub Band 6  (869.4125 - 869.6375 MHz)");
  EXPECT_EQ(strSubBandText(5), "Sub Band 5  (Not available)");
}

TEST(ChannelplanTest, FrequencyTextBothWays) {
  EXPECT_EQ(strFrequencyToText(869512500), "869.5125");
  EXPECT_EQ(strFrequencyToText(868000000), "868.0000");
  // Not nine digits: still MHz, not a cut decimal text.
  EXPECT_EQ(strFrequencyToText(12500), "0.0125");
  EXPECT_EQ(u32TextToFrequency("869.4625"), 869462500u);
  // Only three digits, a point and four digits are accepted; anything else gives 0 instead of a
  // partly read number.
  for (const char* pszBad : {"", "869.462", "8694.625", "869,4625", "86a.4625", "869.4625 ", "-69.4625"}) {
    SCOPED_TRACE(pszBad);
    EXPECT_EQ(u32TextToFrequency(pszBad), 0u);
  }
}

TEST(ChannelplanTest, RssiTextAndResultClass) {
  EXPECT_EQ(strRssiText(0), "????");
  EXPECT_EQ(strRssiText(95), "-95 dBm");
  EXPECT_EQ(strRssiText(119), "-119 dBm");
  EXPECT_EQ(strRssiText(120), "<-120 dBm");
  EXPECT_EQ(strRssiText(135), "<-120 dBm");
  // Each pair of neighbours marks a class limit: 80 is still busy and 81 usable, 100 still usable
  // and 101 good.
  const std::vector<std::pair<std::uint32_t, std::uint8_t>> classes = {
      {0, CHANNEL_NO_RESULT}, {1, CHANNEL_BUSY},    {80, CHANNEL_BUSY},
      {81, CHANNEL_USABLE},   {100, CHANNEL_USABLE}, {101, CHANNEL_GOOD}};
  for (const auto& [rssi, cls] : classes) EXPECT_EQ(u8GetResultClass(rssi), cls) << rssi;
}

}  // namespace
