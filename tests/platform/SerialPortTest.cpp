#include "platform/SerialPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/WaitBound.h"

// The kernel's termios2 record, to read back speeds that have no B-constant;
// the C library's <termios.h> does not declare it.
struct termios2 {
  tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
  cc_t c_line;
  cc_t c_cc[19];
  speed_t c_ispeed, c_ospeed;
};

namespace {

// A pseudo-terminal pair: the test plays the far end on the master side, the
// port under test opens the slave side. The master's termios requests reach
// the slave, so the settings applied by the port can be read back here.
class PtyPair {
 public:
  PtyPair() {
    m_iMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(m_iMaster, 0);
    EXPECT_EQ(grantpt(m_iMaster), 0);
    EXPECT_EQ(unlockpt(m_iMaster), 0);
    m_strSlave = ptsname(m_iMaster);
  }
  ~PtyPair() { vCloseMaster(); }
  void vCloseMaster() {
    if (m_iMaster >= 0) close(m_iMaster);
    m_iMaster = -1;
  }
  int iMaster() const { return m_iMaster; }
  const std::string& strSlave() const { return m_strSlave; }
  void vSend(const std::string& bytes) {
    ASSERT_EQ(write(m_iMaster, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the port wrote, waiting up to 5 s for u32Want bytes.
  std::string strReceive(size_t u32Want) {
    std::string out;
    while (out.size() < u32Want) {
      pollfd fd{m_iMaster, POLLIN, 0};
      if (poll(&fd, 1, 5000) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(m_iMaster, buffer, sizeof(buffer));
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  termios tGetTermios() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(m_iMaster, &tio), 0);
    return tio;
  }

 private:
  int m_iMaster = -1;
  std::string m_strSlave;
};

void vWaitForInput(TSerialPort& port, uint32_t u32Count) {
  bWaitFor([&] { return port.u32GetInputCount() >= u32Count; });
}

TEST(SerialPortTest, OpensExclusivelyInRawMode) {
  PtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  EXPECT_TRUE(port.bIsOpen());

  const termios tio = pty.tGetTermios();
  EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 0);

  TSerialPort second;
  EXPECT_FALSE(second.bOpen(pty.strSlave()));
  EXPECT_EQ(second.i32GetLastError(), EBUSY);
  EXPECT_FALSE(port.bOpen(pty.strSlave()));  // already open
  EXPECT_TRUE(port.bIsOpen());

  port.vClose();
  EXPECT_FALSE(port.bIsOpen());
  EXPECT_TRUE(second.bOpen(pty.strSlave()));
}

TEST(SerialPortTest, ExclusiveModeEndsWithTheClose) {
  // Someone else keeps the device open (as the modem simulator does), so the
  // terminal lives on after the port's close; a mode left behind would refuse
  // every later open but root's.
  PtyPair pty;
  const int iHolder = open(pty.strSlave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(iHolder, 0);
  auto bExclusive = [&] {
    int iExclusive = -1;
    EXPECT_EQ(ioctl(iHolder, TIOCGEXCL, &iExclusive), 0);
    return iExclusive != 0;
  };
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  EXPECT_TRUE(bExclusive());
  port.vClose();
  EXPECT_FALSE(bExclusive());
  close(iHolder);
}

TEST(SerialPortTest, ProbeTellsWhetherADeviceIsFreeAndLeavesItAlone) {
  PtyPair pty;
  const termios before = pty.tGetTermios();
  EXPECT_TRUE(TSerialPort::bProbe(pty.strSlave()));
  EXPECT_EQ(pty.tGetTermios().c_lflag, before.c_lflag);  // no raw mode from a probe
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  EXPECT_FALSE(TSerialPort::bProbe(pty.strSlave()));  // held, by this process too
  EXPECT_FALSE(TSerialPort::bProbe("/nonexistent/ttyX"));
  char file[] = "/tmp/serialprobeXXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_FALSE(TSerialPort::bProbe(file));  // not a terminal
  unlink(file);
}

TEST(SerialPortTest, OpenFailuresLeaveThePortClosed) {
  TSerialPort port;
  EXPECT_FALSE(port.bOpen("/nonexistent/ttyX"));
  EXPECT_EQ(port.i32GetLastError(), ENOENT);
  EXPECT_FALSE(strGetSystemErrorText(ENOENT).empty());

  char file[] = "/tmp/serialportXXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_FALSE(port.bOpen(file));  // not a terminal
  EXPECT_EQ(port.i32GetLastError(), ENOTTY);
  unlink(file);
  EXPECT_FALSE(port.bIsOpen());
}

TEST(SerialPortTest, ClosedPortDoesNothing) {
  TSerialPort port;
  char buffer[4];
  EXPECT_EQ(port.u32Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(port.u32Write("AB", 2, 100), 0u);
  EXPECT_EQ(port.u32GetInputCount(), 0u);
  EXPECT_FALSE(port.bApplySettings(TSerialLineSettings{}));
  EXPECT_FALSE(port.bPurge(true, true));
  EXPECT_EQ(port.swrWaitReadable(10), TSerialWaitResult::swrClosed);
  port.vClose();  // harmless
}

struct LineCase {
  TSerialLineSettings settings;
  tcflag_t cflagSet;
  tcflag_t iflagSet;
};

TEST(SerialPortTest, AppliesLineSettings) {
  auto make = [](uint32_t rate, uint8_t bits, uint8_t parity, uint8_t stop, bool hw, bool swOut, bool swIn,
                 bool check) {
    TSerialLineSettings s;
    s.u32BaudRate = rate;
    s.u8ByteSize = bits;
    s.u8Parity = parity;
    s.u8StopBits = stop;
    s.bHardwareFlow = hw;
    s.bSoftwareFlowOut = swOut;
    s.bSoftwareFlowIn = swIn;
    s.bCheckParity = check;
    return s;
  };
  const std::vector<LineCase> cases = {
      {make(9600, 8, 0, 0, false, false, false, false), 0, 0},
      {make(14400, 7, 1, 2, false, false, false, true), PARODD | CSTOPB, INPCK},
      {make(56000, 6, 2, 1, true, false, false, false), CSTOPB | CRTSCTS, 0},
      {make(128000, 5, 3, 0, false, true, true, false), PARODD | CMSPAR, IXON | IXOFF},
      {make(256000, 8, 4, 0, false, false, false, false), CMSPAR, 0},
      {make(115200, 8, 0, 0, false, true, false, false), 0, IXON},
  };
  // A pseudo-terminal forces CS8 and clears PARENB whatever is asked, so the
  // byte size and the parity enable cannot be read back here.
  const tcflag_t cflagMask = PARODD | CMSPAR | CSTOPB | CRTSCTS;
  const tcflag_t iflagMask = INPCK | IXON | IXOFF;
  PtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.settings.u32BaudRate);
    ASSERT_TRUE(port.bApplySettings(c.settings));
    const termios tio = pty.tGetTermios();
    EXPECT_EQ(tio.c_cflag & cflagMask, c.cflagSet);
    EXPECT_EQ(tio.c_iflag & iflagMask, c.iflagSet);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);  // still raw
    termios2 tio2{};
    ASSERT_EQ(ioctl(pty.iMaster(), TCGETS2, &tio2), 0);
    EXPECT_EQ(tio2.c_ospeed, c.settings.u32BaudRate);
    EXPECT_EQ(tio2.c_ispeed, c.settings.u32BaudRate);
  }
}

TEST(SerialPortTest, RefusesImpossibleSettingsAndIgnoresMissingModemLines) {
  PtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  for (auto change : {+[](TSerialLineSettings& s) { s.u8ByteSize = 4; },
                      +[](TSerialLineSettings& s) { s.u8Parity = 5; },
                      +[](TSerialLineSettings& s) { s.u8StopBits = 3; },
                      +[](TSerialLineSettings& s) { s.u32BaudRate = 0; }}) {
    TSerialLineSettings settings;
    change(settings);
    EXPECT_FALSE(port.bApplySettings(settings));
    EXPECT_EQ(port.i32GetLastError(), EINVAL);
  }
  // A pseudo-terminal has no DTR or RTS line: the calls count as done.
  EXPECT_TRUE(port.bSetDTR(true));
  EXPECT_TRUE(port.bSetDTR(false));
  EXPECT_TRUE(port.bSetRTS(true));
  EXPECT_TRUE(port.bIsOpen());
}

TEST(SerialPortTest, ReadsReturnOnlyWhatArrivedAndNeverWait) {
  PtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  char buffer[64] = {};
  EXPECT_EQ(port.u32Read(buffer, sizeof(buffer)), 0u);

  // Control bytes pass untouched: no signals from 0x03, no CR/LF translation.
  const std::string sent("\x02\x03\r\n\x11\x13\x00\xff", 8);
  pty.vSend(sent);
  vWaitForInput(port, 8);
  EXPECT_EQ(port.u32GetInputCount(), 8u);
  EXPECT_EQ(port.u32Read(buffer, 3), 3u);
  const uint32_t rest = port.u32Read(buffer + 3, sizeof(buffer) - 3);
  EXPECT_EQ(rest, 5u);
  EXPECT_EQ(std::string(buffer, 8), sent);
  EXPECT_EQ(port.u32GetInputCount(), 0u);
}

TEST(SerialPortTest, WritesEveryByteOrStopsAtTheDeadline) {
  PtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  EXPECT_EQ(port.u32Write("\x02" "ABC\x03", 5, 1000), 5u);
  EXPECT_EQ(pty.strReceive(5), "\x02" "ABC\x03");

  // Far more than the line buffers hold: the write waits for room while the
  // far end drains.
  const std::string big(1 << 20, 'x');
  std::string received;
  std::thread reader([&] { received = pty.strReceive(big.size()); });
  EXPECT_EQ(port.u32Write(big.data(), static_cast<uint32_t>(big.size()), 20000), big.size());
  reader.join();
  EXPECT_EQ(received.size(), big.size());

  // Nobody drains: the write gives up at its deadline with what fitted.
  const uint32_t written = port.u32Write(big.data(), static_cast<uint32_t>(big.size()), 50);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size());
  EXPECT_EQ(port.i32GetLastError(), ETIMEDOUT);
}

TEST(SerialPortTest, PurgeDropsReceivedBytes) {
  PtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  pty.vSend("garbage");
  vWaitForInput(port, 7);
  ASSERT_EQ(port.u32GetInputCount(), 7u);
  EXPECT_TRUE(port.bPurge(true, false));
  EXPECT_EQ(port.u32GetInputCount(), 0u);
  EXPECT_TRUE(port.bPurge(false, true));
}

TEST(SerialPortTest, WaitEndsOnDataTimeoutHangupAndClose) {
  PtyPair pty;
  TSerialPort port;
  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  EXPECT_EQ(port.swrWaitReadable(20), TSerialWaitResult::swrTimeout);

  std::thread sender([&] {
    usleep(20000);
    pty.vSend("A");
  });
  EXPECT_EQ(port.swrWaitReadable(10000), TSerialWaitResult::swrReadable);
  sender.join();
  char c;
  EXPECT_EQ(port.u32Read(&c, 1), 1u);

  // A close from another thread wakes the waiter and the handle closes only
  // after the waiter has left it.
  std::thread closer([&] {
    usleep(20000);
    port.vClose();
  });
  EXPECT_EQ(port.swrWaitReadable(10000), TSerialWaitResult::swrClosed);
  closer.join();
  EXPECT_FALSE(port.bIsOpen());

  ASSERT_TRUE(port.bOpen(pty.strSlave()));
  pty.vCloseMaster();
  EXPECT_EQ(port.swrWaitReadable(10000), TSerialWaitResult::swrHangup);
}

TEST(SerialPortTest, ResolvesComNamesThroughTheDevicesFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("serialport-" + std::to_string(getpid()));
  fs::create_directories(dir / "devices");
  fs::create_symlink("/dev/null", dir / "devices" / "COM3");
  const std::string programDir = dir.string();

  EXPECT_EQ(strResolveComPortPath("COM3", programDir), programDir + "/devices/COM3");
  EXPECT_EQ(strResolveComPortPath("COM4", programDir), "/dev/ttyS3");
  EXPECT_EQ(strResolveComPortPath("COM12", programDir), "/dev/ttyS11");
  for (const char* unchanged : {"COM0", "COM", "COMx", "com3", "/dev/pts/4"}) {
    EXPECT_EQ(strResolveComPortPath(unchanged, programDir), unchanged);
  }
  fs::remove_all(dir);
}

}  // namespace
