// Radio modem replies of any content: classifying and parsing never crash or
// throw, a parsed frequency of nine digits reads back as the same reply, and
// a parsed signal strength is the reply's own digits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/Channelplan.h"
#include "shell/Radiomodem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t szSize) {
  const String strReply(reinterpret_cast<const char*>(pData), szSize);
  const std::uint8_t u8Class = TRadioModem::u8GetReplyType(strReply);
  if (u8Class > REPLY_FREQUENCY) std::abort();
  const std::uint32_t u32Frequency = TRadioModem::u32ParseFrequency(strReply);
  if (u32Frequency >= 100000000 && "SL:" + strFrequencyToText(u32Frequency) + " MHz" != strReply) std::abort();
  if (u32Frequency % 100 != 0 || u32Frequency >= 1000000000) std::abort();
  std::uint32_t u32Rssi = 0;
  const bool bReading = TRadioModem::bParseRssi(strReply, u32Rssi);
  if (!bReading && u32Rssi != 0) std::abort();
  if (bReading && std::stoull(strReply.substr(4, strReply.size() - 8)) != u32Rssi) std::abort();
  (void)u32TextToFrequency(strReply);
  return 0;
}
