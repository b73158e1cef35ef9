#include "platform/ExtCtrls.h"

#include <QTimer>

#include "platform/EventDispatch.h"

struct TTimer::TImpl {
  QTimer timer;
  bool bInHandler = false;
  // Outlives the timer for a handler that deletes it.
  std::shared_ptr<bool> pAlive = std::make_shared<bool>(true);
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), m_pImpl(std::make_unique<TImpl>()) {
  // A coarse Qt timer may fire up to 5 % early; a tick never comes before
  // its interval here.
  m_pImpl->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_pImpl->timer, &QTimer::timeout, [this] { vTick(); });
  vRestart();
}

TTimer::~TTimer() { *m_pImpl->pAlive = false; }

void TTimer::SetInterval(std::uint32_t interval) {
  if (interval == m_u32Interval) return;
  m_u32Interval = interval;
  vRestart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == m_bEnabled) return;
  m_bEnabled = enabled;
  vRestart();
}

void TTimer::vRestart() {
  // QTimer treats 0 as "as often as possible"; here it means never.
  if (m_bEnabled && m_u32Interval > 0) {
    m_pImpl->timer.start(static_cast<int>(std::min<std::uint32_t>(m_u32Interval, INT32_MAX)));
  } else {
    m_pImpl->timer.stop();
  }
}

void TTimer::vTick() {
  if (!OnTimer || m_pImpl->bInHandler) return;
  const std::shared_ptr<bool> pAlive = m_pImpl->pAlive;
  m_pImpl->bInHandler = true;
  vFireEvent(OnTimer, this);
  if (*pAlive) m_pImpl->bInHandler = false;
}
