// The serial packet cutter on arbitrary received bytes, split into reads at
// arbitrary places: it must never crash, never return a packet longer than
// its limits, and cut the same packets however the bytes are split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "comm/Commportpacketthread.h"

namespace {

std::vector<String> Cut(const uint8_t* data, size_t size, const TPacketCutter::TFraming& framing, size_t chunk) {
  TPacketCutter cutter;
  std::vector<String> packets;
  const auto onPacket = [&](const String& strPacket, const String& strFrame) {
    const size_t limit = framing.bLength ? framing.u16MaxLength + 2u : TPacketCutter::FRAME_MAX;
    if (strPacket.size() > limit || strFrame.empty() || strFrame[0] != framing.cStart) std::abort();
    packets.push_back(strPacket);
  };
  for (size_t i = 0; i < size; i += chunk) {
    const size_t n = size - i < chunk ? size - i : chunk;
    cutter.u32Cut(String(reinterpret_cast<const char*>(data) + i, n), framing, onPacket);
  }
  return packets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TPacketCutter::TFraming framing;
  framing.bLength = (data[0] & 1) != 0;
  framing.u16MaxLength = static_cast<std::uint16_t>(data[0] >> 1);
  const size_t chunk = 1 + data[1] % 16;
  data += 2;
  size -= 2;
  if (Cut(data, size, framing, chunk) != Cut(data, size, framing, size == 0 ? 1 : size)) std::abort();
  return 0;
}
