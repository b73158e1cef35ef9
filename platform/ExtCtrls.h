// The class library's timer component.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Classes.h"

// Calls OnTimer (when bound) every Interval milliseconds while Enabled, on the
// GUI thread, through the event dispatch (an escaping exception shows the
// error box). Interval 0 never fires. Setting a new Interval or Enabled value
// restarts the countdown (so Enabled false, then true, restarts it). A tick
// that comes while the handler of the previous one is still running (in a
// nested loop) is skipped. The handler may delete the timer. Create, use and
// delete it on the GUI thread only.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  std::uint32_t Interval() const { return m_u32Interval; }
  void SetInterval(std::uint32_t interval);
  bool Enabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;

 private:
  struct TImpl;
  void vRestart();
  void vTick();

  std::unique_ptr<TImpl> m_pImpl;
  std::uint32_t m_u32Interval = 1000;
  bool m_bEnabled = true;
};
