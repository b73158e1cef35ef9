#include "platform/EventDispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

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
