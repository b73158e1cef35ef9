#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

// Spawn settings released on every way out.
struct TSpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  TSpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~TSpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

bool bPrepare(TSpawnSetup& setup) {
  // Our descriptors (sockets, serial ports, the wake pipes) must not live on
  // in a program that may outlast us; close-on-exec alone would miss any
  // opened without it.
  if (posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) return false;
  if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1) != 0) return false;
  // Threads of ours block signals and the program may ignore some (SIGPIPE);
  // the child starts as a shell started from a terminal would.
  sigset_t noSignals;
  sigset_t allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  return posix_spawnattr_setsigmask(&setup.attributes, &noSignals) == 0 &&
         posix_spawnattr_setsigdefault(&setup.attributes, &allSignals) == 0 &&
         posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

int iResultOf(int iStatus) {
  if (WIFSIGNALED(iStatus)) return 128 + WTERMSIG(iStatus);
  const int iExitCode = WEXITSTATUS(iStatus);
  return iExitCode == 126 || iExitCode == 127 ? COMMAND_FAILED : iExitCode;
}

// Reaps the child whenever it ends; holds nothing but the process ID.
void vReapLater(pid_t pid) {
  std::thread([pid] {
    int iStatus = 0;
    while (waitpid(pid, &iStatus, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

int ExecuteCommand(const String& strCommandLine, std::uint32_t u32TimeoutMs) {
  // The shell would get the line cut at its first NUL byte.
  if (strCommandLine.find('\0') != String::npos) return COMMAND_FAILED;
  TSpawnSetup setup;
  if (!bPrepare(setup)) return COMMAND_FAILED;
  char szShell[] = "/bin/sh";
  char szOption[] = "-c";
  String strLine = strCommandLine;
  char* argv[] = {szShell, szOption, strLine.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, szShell, &setup.actions, &setup.attributes, argv, environ) != 0) return COMMAND_FAILED;

  // Polled with a short, growing pause: no signal handler or descriptor of
  // ours is needed, and a quick command costs a few milliseconds at most.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(u32TimeoutMs);
  std::chrono::milliseconds pause(1);
  for (;;) {
    int iStatus = 0;
    const pid_t ended = waitpid(pid, &iStatus, WNOHANG);
    if (ended == pid) return iResultOf(iStatus);
    if (ended < 0 && errno != EINTR) return COMMAND_FAILED;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  vReapLater(pid);
  return COMMAND_STILL_RUNNING;
}
