/*
 * Drives one terminal device through a non-blocking descriptor that several threads may share.
 * Each operation on the open device first takes a TUse, which counts it as a user, and then works
 * without holding the mutex, so a long wait in one thread does not hold up the others. Waiting
 * calls poll the device together with m_Wake; vClose signals that, waits for the user count to
 * reach zero and only then closes the descriptor. Errors go through bFail into m_i32LastError,
 * which all threads share. The free functions at the end turn port names into device paths and
 * error codes into text.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "platform/Termios2.h"

// Holds the descriptor for one call. It is -1 when the port is closed or closing, and such a TUse
// is not counted, so its destructor must not lower the count. The mutex is held only while
// counting, which lets the call use bFail, which locks it too.
class TSerialPort::TUse {
 public:
  explicit TUse(TSerialPort& port) : m_port(port) {
    std::lock_guard<std::mutex> lock(port.m_mutex);
    if (port.m_i32Fd >= 0 && !port.m_bClosing) {
      m_i32Fd = port.m_i32Fd;
      ++port.m_u32Users;
    }
  }
  ~TUse() {
    if (m_i32Fd < 0) return;
    std::lock_guard<std::mutex> lock(m_port.m_mutex);
    if (--m_port.m_u32Users == 0) m_port.m_idle.notify_all();
  }
  TUse(const TUse&) = delete;
  TUse& operator=(const TUse&) = delete;
  int i32GetFd() const { return m_i32Fd; }

 private:
  TSerialPort& m_port;
  int m_i32Fd = -1;
};

namespace {

using TClock = std::chrono::steady_clock;

// A passed deadline gives 0, never a negative number, which poll would take as waiting without
// limit. Longer remainders are capped because poll takes an int.
int i32MsLeft(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

TSerialPort::TSerialPort() = default;

TSerialPort::~TSerialPort() { vClose(); }

// Returns false so that a caller can record the error and fail in one statement. Must not be
// called with m_mutex held, as the mutex is not recursive.
bool TSerialPort::bFail(int i32Error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_i32LastError = i32Error;
  return false;
}

int TSerialPort::i32GetLastError() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_i32LastError;
}

bool TSerialPort::bOpen(const String& strPath) {
  if (bIsOpen() || !m_Wake.bValid()) return bFail(EBUSY);
  // O_NONBLOCK also keeps open itself from waiting for a carrier; O_NOCTTY keeps the device from
  // becoming the process's controlling terminal.
  const int fd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return bFail(errno);
  // The error code arrives as an argument, read from errno before close can overwrite it.
  auto fail = [&](int error) {
    close(fd);
    return bFail(error);
  };
  // The lock keeps out every other opener that locks too (this program's
  // availability probe included); TIOCEXCL also keeps out those that don't.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  struct termios tio {};
  if (tcgetattr(fd, &tio) != 0) return fail(errno);
  cfmakeraw(&tio);
  // CLOCAL ignores the carrier line, so a device that does not raise it can still be used.
  tio.c_cflag |= CREAD | CLOCAL;
  // cfmakeraw clears IXON but leaves IXOFF and IXANY alone.
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail(errno);

  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_i32Fd >= 0) {  // another thread opened meanwhile
    close(fd);
    // Stored directly, since bFail would lock m_mutex a second time.
    m_i32LastError = EBUSY;
    return false;
  }
  // Set only once the handle is kept: the mode outlives a close (see vClose).
  ioctl(fd, TIOCEXCL);
  m_i32Fd = fd;
  return true;
}

void TSerialPort::vClose() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_i32Fd < 0 || m_bClosing) return;
  m_bClosing = true;
  // Signalled after m_bClosing is set: new calls are already turned away, and those inside poll
  // wake up. The wait below releases the mutex, which the leaving users need to count themselves
  // out.
  m_Wake.vSignal();
  m_idle.wait(lock, [this] { return m_u32Users == 0; });
  // The exclusive mode belongs to the terminal, not to this handle: it would
  // outlive the close while anyone else holds the device (a pseudo-terminal's
  // modem simulator does) and refuse every later open but root's.
  ioctl(m_i32Fd, TIOCNXCL);
  close(m_i32Fd);
  m_i32Fd = -1;
  // Drained only once no user is left, or a thread still on its way into poll could miss the wake.
  // Left undrained, it would make the first wait after a reopen report swrClosed.
  m_Wake.vDrain();
  m_bClosing = false;
}

bool TSerialPort::bIsOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_i32Fd >= 0 && !m_bClosing;
}

bool TSerialPort::bApplySettings(const TSerialLineSettings& settings) {
  TUse use(*this);
  const int fd = use.i32GetFd();
  if (fd < 0) return bFail(EBADF);
  struct termios tio {};
  if (tcgetattr(fd, &tio) != 0) return bFail(errno);

  // Cleared first so that nothing from earlier settings survives: going from 8E2 to 7N1 must drop
  // PARENB and CSTOPB as well as the old size.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (settings.u8ByteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return bFail(EINVAL);
  }
  switch (settings.u8Parity) {
    case 0: break;
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;  // stick parity 1
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;           // stick parity 0
    default: return bFail(EINVAL);
  }
  // The UART sends 1.5 stop bits for CSTOPB with 5 data bits, and 2 otherwise.
  if (settings.u8StopBits > 2) return bFail(EINVAL);
  if (settings.u8StopBits != 0) tio.c_cflag |= CSTOPB;
  if (settings.bHardwareFlow) tio.c_cflag |= CRTSCTS;

  tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  if (settings.bCheckParity) tio.c_iflag |= INPCK;
  if (settings.bSoftwareFlowOut) tio.c_iflag |= IXON;
  if (settings.bSoftwareFlowIn) tio.c_iflag |= IXOFF;
  tio.c_cc[VSTART] = static_cast<cc_t>(settings.u8XonChar);
  tio.c_cc[VSTOP] = static_cast<cc_t>(settings.u8XoffChar);

  // The last of the value checks; all of them come before tcsetattr, so a refused value leaves the
  // device unchanged.
  if (settings.u32BaudRate == 0) return bFail(EINVAL);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return bFail(errno);
  // The rate goes last because tio still carries the speed read at the start, which tcsetattr
  // writes back. If this step fails, the other settings are already in force.
  if (!bSetTermiosBaudRate(fd, settings.u32BaudRate)) return bFail(errno);
  return true;
}

bool TSerialPort::bSetModemLine(int i32Line, bool bRaise) {
  TUse use(*this);
  const int fd = use.i32GetFd();
  if (fd < 0) return bFail(EBADF);
  int bits = i32Line;
  // TIOCMBIS and TIOCMBIC touch only the lines named in the mask, so setting DTR leaves RTS as it
  // is.
  if (ioctl(fd, bRaise ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
  // Pseudo-terminals have no modem lines.
  if (errno == ENOTTY || errno == EINVAL) return true;
  return bFail(errno);
}

bool TSerialPort::bSetDTR(bool bRaise) { return bSetModemLine(TIOCM_DTR, bRaise); }

bool TSerialPort::bSetRTS(bool bRaise) { return bSetModemLine(TIOCM_RTS, bRaise); }

bool TSerialPort::bPurge(bool bReceive, bool bTransmit) {
  TUse use(*this);
  const int fd = use.i32GetFd();
  if (fd < 0) return bFail(EBADF);
  if (!bReceive && !bTransmit) return true;
  const int queue = bReceive && bTransmit ? TCIOFLUSH : (bReceive ? TCIFLUSH : TCOFLUSH);
  if (tcflush(fd, queue) != 0) return bFail(errno);
  return true;
}

uint32_t TSerialPort::u32GetInputCount() {
  TUse use(*this);
  const int fd = use.i32GetFd();
  if (fd < 0) return 0;
  int count = 0;
  if (ioctl(fd, FIONREAD, &count) != 0) {
    bFail(errno);
    return 0;
  }
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

uint32_t TSerialPort::u32Read(void* pBuffer, uint32_t u32Count) {
  TUse use(*this);
  const int fd = use.i32GetFd();
  if (fd < 0 || u32Count == 0) return 0;
  // An empty queue may show as 0 or as EAGAIN; neither is recorded as an error. A read broken off
  // by a signal is repeated.
  for (;;) {
    const ssize_t n = read(fd, pBuffer, u32Count);
    if (n >= 0) return static_cast<uint32_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN) bFail(errno);
    return 0;
  }
}

uint32_t TSerialPort::u32Write(const void* pData, uint32_t u32Count, uint32_t u32TimeoutMs) {
  TUse use(*this);
  const int fd = use.i32GetFd();
  if (fd < 0) {
    bFail(EBADF);
    return 0;
  }
  const auto deadline = TClock::now() + std::chrono::milliseconds(u32TimeoutMs);
  const auto* p = static_cast<const unsigned char*>(pData);
  uint32_t written = 0;
  // Writes first and looks at the clock only when the queue takes nothing, so even a timeout of 0
  // sends what fits. With 100 bytes and room for 60, the first pass writes 60; if no room appears
  // in time, the result is 60 with ETIMEDOUT.
  while (written < u32Count) {
    const ssize_t n = write(fd, p + written, u32Count - written);
    if (n > 0) {
      written += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      bFail(errno);
      break;
    }
    const int left = i32MsLeft(deadline);
    if (left == 0) {
      bFail(ETIMEDOUT);
      break;
    }
    struct pollfd fds[2] = {{fd, POLLOUT, 0}, {m_Wake.iGetFd(), POLLIN, 0}};
    // After EINTR the loop goes round again with the time that is left, not the full timeout.
    if (poll(fds, 2, left) < 0 && errno != EINTR) {
      bFail(errno);
      break;
    }
    if (fds[1].revents & POLLIN) {  // closed meanwhile
      bFail(EBADF);
      break;
    }
  }
  return written;
}

TSerialWaitResult TSerialPort::swrWaitReadable(uint32_t u32TimeoutMs) {
  TUse use(*this);
  const int fd = use.i32GetFd();
  if (fd < 0) return TSerialWaitResult::swrClosed;
  const auto deadline = TClock::now() + std::chrono::milliseconds(u32TimeoutMs);
  for (;;) {
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {m_Wake.iGetFd(), POLLIN, 0}};
    const int n = poll(fds, 2, i32MsLeft(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      bFail(errno);
      return TSerialWaitResult::swrHangup;
    }
    // Checked ahead of the device, so a close wins over bytes that are still queued.
    if (fds[1].revents & POLLIN) return TSerialWaitResult::swrClosed;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // A hung-up line also reports itself readable; only queued bytes count.
      int count = 0;
      const bool bQueued = ioctl(fd, FIONREAD, &count) == 0 && count > 0;
      return bQueued ? TSerialWaitResult::swrReadable : TSerialWaitResult::swrHangup;
    }
    if (fds[0].revents & POLLIN) return TSerialWaitResult::swrReadable;
    return TSerialWaitResult::swrTimeout;
  }
}

String strGetSystemErrorText(int i32Error) {
  char buffer[256];
  // The GNU strerror_r returns the text, which need not be in the buffer.
  const char* text = strerror_r(i32Error, buffer, sizeof(buffer));
  return text ? String(text) : String();
}

String strResolveComPortPath(const String& strPortName) {
  return strResolveComPortPath(strPortName, strExecutableDir());
}

String strResolveComPortPath(const String& strPortName, const String& strProgramDir) {
  if (strPortName.size() < 4 || strPortName.compare(0, 3, "COM") != 0) return strPortName;
  unsigned long number = 0;
  for (size_t i = 3; i < strPortName.size(); ++i) {
    const char c = strPortName[i];
    // The limit is tested before the multiplication, so number never passes 1000009 and cannot
    // overflow.
    if (c < '0' || c > '9' || number > 100000) return strPortName;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  if (number == 0) return strPortName;
  String link = strProgramDir;
  if (link.empty() || link.back() != '/') link += '/';
  link += "devices/" + strPortName;
  struct stat st {};
  // lstat looks at the link itself, so a link whose target is absent, such as an unplugged
  // adapter, is still chosen over the ttyS fallback. Without a link, COM3 becomes /dev/ttyS2.
  if (lstat(link.c_str(), &st) == 0) return link;
  return "/dev/ttyS" + std::to_string(number - 1);
}

bool TSerialPort::bProbe(const String& strPath) {
  const int fd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct termios tio {};
  // isatty rules out ordinary files, and the lock attempt finds a holder that uses flock. Closing
  // the descriptor gives up the lock taken here.
  const bool bFree = isatty(fd) && tcgetattr(fd, &tio) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return bFree;
}
