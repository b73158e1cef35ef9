// Test helper: the monotonic clock set for a scope, the steady clock back
// after it (also when the test fails halfway).
#pragma once

#include <functional>
#include <utility>

#include "platform/SysUtils.h"

class TScopedMonotonicClock {
 public:
  explicit TScopedMonotonicClock(std::function<TMonotonicTime()> clock) { vSetMonotonicClock(std::move(clock)); }
  ~TScopedMonotonicClock() { vSetMonotonicClock(nullptr); }
  TScopedMonotonicClock(const TScopedMonotonicClock&) = delete;
  TScopedMonotonicClock& operator=(const TScopedMonotonicClock&) = delete;
};
