// Test helper: lets the GUI thread's event loop run until a condition holds.
// The bound only keeps a broken build from hanging; it is no timing check.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <functional>

#include "platform/Forms.h"
#include "tests/WaitBound.h"

inline bool bPumpUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds bound = WAIT_BOUND) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Application->ProcessMessages();
    Sleep(1);
  }
  return true;
}

// Lets the event loop run for a while, for checks that something does NOT
// happen. At least one pass, even if this thread was held up past the time:
// what was posted before is always delivered.
inline void vPumpFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  do {
    Application->ProcessMessages();
    Sleep(1);
  } while (std::chrono::steady_clock::now() < deadline);
}

// Lets the event loop run until what was posted before this call (a press
// a reader asked for) has been delivered: a sentinel posted now comes after it.
inline bool bPumpPosted() {
  bool bSentinel = false;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&bSentinel] { bSentinel = true; }, Qt::QueuedConnection);
  return bPumpUntil([&bSentinel] { return bSentinel; });
}
