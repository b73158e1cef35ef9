// The one road by which the platform layer delivers an event to a handler of
// the system (timer ticks, clicks, hand-overs from workers, painting).
#pragma once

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

// Calls an event property's handler, if one is bound, through vDispatchEvent.
// It calls a copy: the handler may rebind the event it runs from.
template <class TEvent, class... TArgs>
void vFireEvent(const TEvent& event, TArgs&&... args) {
  if (!event) return;
  const TEvent handler = event;
  vDispatchEvent([&] { handler(args...); });
}
