/*
 * Handlers run inside a catch-all that turns an escaping exception into an error box, so it does
 * not unwind into Qt's event loop. Posted handlers are queued on the application object and later
 * run through that same guard. Waiting uses a nested loop in which a single-shot timer asks the
 * condition and rearms itself.
 */
#include "platform/EventDispatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

#include "platform/Dialogs.h"

void vDispatchEvent(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    const auto* pException = dynamic_cast<const Exception*>(&error);
    MessageDlg(pException != nullptr ? pException->Message : String(error.what()), mtError,
               TMsgDlgButtons{mbOK});
  } catch (...) {
    MessageDlg("Unknown exception", mtError, TMsgDlgButtons{mbOK});
  }
}

void vPostEvent(std::function<void()> handler) {
  QCoreApplication* pApplication = QCoreApplication::instance();
  if (pApplication == nullptr) return;
  QMetaObject::invokeMethod(
      pApplication, [handler = std::move(handler)] { vDispatchEvent(handler); }, Qt::QueuedConnection);
}

bool bWaitServingEvents(const std::function<bool()>& bDone, std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  bool bResult = false;
  QEventLoop loop;
  QTimer look;
  look.setSingleShot(true);
  std::chrono::milliseconds pause(1);
  QObject::connect(&look, &QTimer::timeout, [&] {
    // Asked before the deadline is checked, so even a deadline already past gets one answer.
    bResult = bDone();
    const Clock::time_point now = Clock::now();
    if (bResult || now >= deadline) {
      loop.quit();
      return;
    }
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, each cut to the time left: with 20 ms to
    // go, a pause of 32 becomes 20.
    look.start(std::chrono::duration_cast<std::chrono::milliseconds>(std::min<Clock::duration>(pause, deadline - now)));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  });
  look.start(0);
  loop.exec();
  return bResult;
}
