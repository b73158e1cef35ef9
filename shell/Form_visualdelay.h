// TVisualDelay: a borderless modal wait with a progress bar that closes itself
// after a set time, shown while a freshly opened COM port settles.
#pragma once

#include <cstdint>

#include "components/Valuebar.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

// One instance, created at start-up; GUI thread only. The wait runs a nested
// message loop, so timers, hand-overs and other windows go on meanwhile.
class TVisualDelay : public TForm {
 public:
  explicit TVisualDelay(TComponent* owner);

  // The wait in milliseconds; the bar's maximum and high point follow it.
  void vSetDelay(std::int32_t i32DelayMs);
  std::int32_t i32GetDelay() const { return m_i32DelayMs; }
  // Shows the wait modally from an empty bar; returns once the bar has
  // reached the delay. A call made while the wait shows (a port opened from
  // inside its own loop) returns at once.
  void vExecute();

  TValueBar* ValueBar;
  TTimer* DelayTimer;

  void DelayTimerTimer(TObject* Sender);

 private:
  std::int32_t m_i32DelayMs = 0;
  // Counted here, not read back from the bar: the bar clamps into its range,
  // and a clamped value that never reached the delay would keep the wait
  // open for good.
  std::int32_t m_i32ElapsedMs = 0;
  bool m_bRunning = false;
};

// The one instance, created at start-up.
extern TVisualDelay* VisualDelay;
