/*
 * Keeps a kernel counter that a signal raises and a drain resets.
 */
#include "platform/WakeFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

TWakeFd::TWakeFd() : m_iFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TWakeFd::~TWakeFd() {
  if (m_iFd >= 0) close(m_iFd);
}

void TWakeFd::vSignal() const {
  const std::uint64_t u64One = 1;
  if (m_iFd >= 0) (void)!write(m_iFd, &u64One, sizeof u64One);
}

void TWakeFd::vDrain() const {
  std::uint64_t u64Count = 0;
  // The non-blocking descriptor makes the read fail at zero, ending the loop.
  while (m_iFd >= 0 && read(m_iFd, &u64Count, sizeof u64Count) > 0) {
  }
}
