// The one road by which the platform layer delivers an event to a handler of
// the system (timer ticks, clicks, hand-overs from workers, painting).
#pragma once

#include <chrono>
#include <functional>

// Calls handler. An exception escaping it is shown in the error box (its
// Message for an Exception, what() for other exceptions) and the program goes
// on. GUI thread only.
void vDispatchEvent(const std::function<void()>& handler);

// Delivers handler through vDispatchEvent once control is back in an event
// loop (the application's or a modal one), after the event being handled
// now has returned; calls posted one after the other run in that order. The
// caller makes sure that what handler reaches still exists then. Without an
// application object the call is dropped. GUI thread only.
void vPostEvent(std::function<void()> handler);

// Waits in a nested loop, as a modal dialog's, that serves every event
// meanwhile (timers, hand-overs, painting, input), until bDone() holds, the
// deadline passes or the application quits (every loop is told to end
// then). bDone is asked as soon as the loop runs, then after pauses growing from
// 1 ms to 50 ms: a quick wait costs a few milliseconds at most, and nothing
// has to wake the loop. Returns bDone's last answer. GUI thread only.
bool bWaitServingEvents(const std::function<bool()>& bDone,
                        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());


// Calls an event property's handler, if one is bound, through vDispatchEvent.
// It calls a copy: the handler may rebind the event it runs from.
template <class TEvent, class... TArgs>
void vFireEvent(const TEvent& event, TArgs&&... args) {
  if (!event) return;
  const TEvent handler = event;
  vDispatchEvent([&] { handler(args...); });
}
