// How long a test waits for something that must happen. Generous, so that a
// sanitizer build on a machine busy with other work still passes; every wait
// returns as soon as its condition holds, so a working build never waits it out.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

inline constexpr std::chrono::seconds WAIT_BOUND{60};
// The same, for the system's own waits that take milliseconds (a program's run).
inline constexpr std::uint32_t WAIT_BOUND_MS = std::chrono::milliseconds(WAIT_BOUND).count();

// Waits, without an event loop, until the condition holds or the bound passes.
template <class Condition>
bool bWaitFor(Condition bDone, std::chrono::milliseconds bound = WAIT_BOUND) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!bDone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
