// Test helpers for the serial line: the far end of a pseudo-terminal played
// by the test itself, and the simulated master radio modem (tools/simmodem.py)
// run as a subprocess. Both reach the program under test through the link
// devices/COM<n> in the test binary's directory, which is how the program
// finds a port without hardware.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "tests/WaitBound.h"

extern char** environ;

// A COM slot's alarm time where an answer must come: beyond any wait of a
// test, so that a busy machine's slow answer still counts and a request
// that waited it out fails the test. A test that needs a time-out lets
// nobody answer and sets a short alarm time, which passes however slow the
// machine is.
inline constexpr std::uint32_t ANSWER_ALARM_MS = 2 * 60 * 1000;

// Where the program looks for "COM<n>".
inline std::filesystem::path ComPortLink(int iNumber) {
  return std::filesystem::path(strExecutableDir()) / "devices" / ("COM" + std::to_string(iNumber));
}

// The link that "COM<n>" resolves to, pointing at target (replaced if there).
inline std::string strLinkComPort(int iNumber, const std::string& strTarget) {
  const std::filesystem::path link = ComPortLink(iNumber);
  std::filesystem::create_directories(link.parent_path());
  std::error_code error;
  std::filesystem::remove(link, error);
  std::filesystem::create_symlink(strTarget, link);
  return link.string();
}

inline void vUnlinkComPort(int iNumber) {
  std::error_code error;
  std::filesystem::remove(ComPortLink(iNumber), error);
}

// Reads from fd until want bytes arrived or bound passed.
inline std::string strReadFd(int fd, size_t want, std::chrono::milliseconds bound) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (out.size() < want) {
    // Rounded up: a bound below a millisecond still gets its one look.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// The far end of a pseudo-terminal whose near end is linked as COM<n>.
class TPtyPeer {
 public:
  explicit TPtyPeer(int iComNumber) : m_iNumber(iComNumber) {
    m_iMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(m_iMaster);
    unlockpt(m_iMaster);
    m_strSlave = ptsname(m_iMaster);
    // Holding the near end open keeps the line from hanging up while the
    // port under test is closed.
    m_iSlaveHold = open(m_strSlave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    strLinkComPort(iComNumber, m_strSlave);
  }
  ~TPtyPeer() {
    vUnlinkComPort(m_iNumber);
    close(m_iSlaveHold);
    close(m_iMaster);
  }
  void vSend(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t n = write(m_iMaster, bytes.data(), bytes.size());
  }
  std::string strReceive(size_t want, std::chrono::milliseconds bound = WAIT_BOUND) const {
    return strReadFd(m_iMaster, want, bound);
  }
  int iMaster() const { return m_iMaster; }

 private:
  int m_iNumber;
  int m_iMaster = -1;
  int m_iSlaveHold = -1;
  std::string m_strSlave;
};

// The simulated modem, linked as COM<n>. Its log lines ("RX <hex>", "TX
// <hex>", "OK <name> <value>") are read on demand.
class TSimModem {
 public:
  TSimModem(int iComNumber, const std::vector<std::string>& args, bool bQuiet = false) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const std::filesystem::path link = ComPortLink(iComNumber);
    std::filesystem::create_directories(link.parent_path());
    std::vector<std::string> argv = {"python3", NORVA_SOURCE_DIR "/tools/simmodem.py", "--link", link.string()};
    if (bQuiet) argv.push_back("--quiet");
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawnp(&m_Pid, "python3", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    m_iToChild = toChild[1];
    m_iFromChild = fromChild[0];
    m_strPty = strWaitLine("PTY ");
  }
  ~TSimModem() {
    vCommand("quit");
    int status = 0;
    if (m_Pid > 0) waitpid(m_Pid, &status, 0);
    close(m_iToChild);
    close(m_iFromChild);
  }
  bool bStarted() const { return !m_strPty.empty(); }

  // A fault switch, applied once the modem confirms it.
  bool bSet(const std::string& strName, const std::string& strValue) {
    vCommand("set " + strName + " " + strValue);
    return !strWaitLine("OK " + strName).empty();
  }

  // Any other control line ("reply ...", "rssi ...", "power-cycle"), applied
  // once the modem confirms it with "OK" and the line's first word.
  bool bControl(const std::string& strLine) {
    vCommand(strLine);
    return strWaitLine("OK ") == strLine.substr(0, strLine.find(' '));
  }
  // The answer to a query line: the rest of its line, which starts with prefix.
  std::string strQuery(const std::string& strLine, const std::string& strPrefix) {
    vCommand(strLine);
    return strWaitLine(strPrefix);
  }
  // The channels of the modem's radios: "master=FREQ/STORED ADDR=FREQ/STORED ...".
  std::string strStatus() {
    vCommand("status");
    return strWaitLine("STATUS ");
  }

  // The rest of the next line starting with prefix (earlier lines are
  // skipped); "" when none comes within the bound.
  std::string strWaitLine(const std::string& strPrefix, std::chrono::milliseconds bound = WAIT_BOUND) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      const size_t end = m_strPending.find('\n');
      if (end != std::string::npos) {
        const std::string line = m_strPending.substr(0, end);
        m_strPending.erase(0, end + 1);
        if (line.compare(0, strPrefix.size(), strPrefix) == 0) return line.substr(strPrefix.size());
        continue;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      const std::string chunk = strReadFd(m_iFromChild, 1, left);
      if (chunk.empty()) return "";
      m_strPending += chunk;
    }
  }

 private:
  void vCommand(const std::string& strLine) {
    const std::string text = strLine + "\n";
    [[maybe_unused]] const ssize_t n = write(m_iToChild, text.data(), text.size());
  }

  pid_t m_Pid = -1;
  int m_iToChild = -1;
  int m_iFromChild = -1;
  std::string m_strPty;
  std::string m_strPending;
};

// Hex of the bytes, upper case, as the modem logs them.
inline std::string strHex(const std::string& bytes) {
  static const char DIGITS[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += DIGITS[c >> 4];
    out += DIGITS[c & 15];
  }
  return out;
}
