// Test helper: acts on a dialog's window once its modal run has begun, from
// a timer that the modal loop serves.
#pragma once

#include <functional>
#include <memory>

#include "platform/ExtCtrls.h"

// ready() tells whether the window is up; act() then drives it (once).
class TModalDriver {
 public:
  TModalDriver(std::function<bool()> ready, std::function<void()> act)
      : timer_(std::make_unique<TTimer>(nullptr)) {
    timer_->SetInterval(5);
    timer_->OnTimer = [this, ready = std::move(ready), act = std::move(act)](TObject*) {
      if (!ready()) return;
      timer_->SetEnabled(false);
      act();
    };
  }

 private:
  std::unique_ptr<TTimer> timer_;
};
