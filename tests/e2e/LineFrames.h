// The frames a simulated modem received, read from its log: what the
// program put on a serial line.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "tests/comm/SerialPeers.h"

inline std::string strUnhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

using TRequestCounts = std::map<std::string, int>;

// Every frame text (between STX and ETX) the modem received within the
// bound, counted; it returns early once the counts are enough, if asked. The
// bound starts again at the first frame: a program's start-up (a sanitizer
// build on a busy machine) is a wait of its own.
inline TRequestCounts CountRequests(TSimModem& modem, std::chrono::milliseconds bound,
                                    const std::function<bool(const TRequestCounts&)>& bEnough = {}) {
  TRequestCounts counts;
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (!bEnough || !bEnough(counts)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const std::string hex = modem.strWaitLine("RX ", left);
    if (hex.empty()) break;
    if (counts.empty()) deadline = std::chrono::steady_clock::now() + bound;
    const std::string frame = strUnhex(hex);
    if (frame.size() >= 2 && frame.front() == '\x02' && frame.back() == '\x03') ++counts[frame.substr(1, frame.size() - 2)];
  }
  return counts;
}
