// Platform-internal: the queue through which worker threads hand calls to the
// GUI thread. It is open while the application object exists; a hand-over
// that arrives while it is closed is refused, and closing refuses every
// hand-over still waiting, so no worker ever waits for a loop that is gone.
#pragma once

#include <functional>

// The application object opens the queue on the GUI thread and closes it
// before it goes.
void vOpenHandOvers();
void vCloseHandOvers();
bool bIsGuiThread();

// Runs call on the GUI thread (directly when called there) and waits until
// it has run; false when refused.
bool bHandOverToGui(const std::function<void()>& call);
// GUI thread: runs the hand-overs waiting now; true when one ran.
bool bRunPendingHandOvers();
// GUI thread: serves hand-overs until done() holds. Whoever makes done() true
// from another thread calls vWakeHandOverWaiters afterwards.
void vServeHandOversUntil(const std::function<bool()>& done);
void vWakeHandOverWaiters();
