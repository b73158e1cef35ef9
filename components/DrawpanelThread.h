// TDPThread: the diagram panel's drag thread. While the left button is held
// it keeps dragging the active icon and scrolling the view near the panel's
// border, also when the mouse does not move (mouse handlers run only on
// mouse events).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Thread.h"

class TDrawPanel;

// Owned by its panel, which stops and joins it (vStop) before anything of
// the panel goes. Between steps the thread reads only the panel's last shift
// state (an atomic); each step runs on the GUI thread through Synchronize,
// and only while the left button is still held there, so a released button
// ends the dragging at once. Asleep (waiting, no polling) while the panel has
// no icons or the button is up.
class TDPThread : public TThread {
 public:
  TDPThread(TDrawPanel* pPanel, std::uint16_t u16Step);
  ~TDPThread() override;

  // GUI thread: the distance of one step in pixels.
  void vSetStep(std::uint16_t u16Step) { u16Step_ = u16Step; }
  // Any thread: run (the panel has icons) or pause.
  void vSetRunning(bool bRunning);
  // Any thread: the panel's shift state has changed.
  void vWake();
  // GUI thread: ends the loop and waits for it, serving hand-overs meanwhile.
  void vStop();

 protected:
  void Execute() override;

 private:
  // GUI thread.
  void vDragStep();

  TDrawPanel* pPanel_;
  std::uint16_t u16Step_;  // GUI thread only (set and used in the step)
  std::atomic<bool> bRunning_{false};
  // Held around changes of the run and stop flags and around the wait, so
  // that no wake-up is lost; the flags themselves are atomics.
  std::mutex wakeMutex_;
  std::condition_variable wake_;
};
