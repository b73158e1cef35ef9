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

#include "platform/EventDispatch.h"
#include "platform/HandOverQueue.h"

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
  // the child starts as a program started from a terminal would.
  sigset_t noSignals;
  sigset_t allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  return posix_spawnattr_setsigmask(&setup.attributes, &noSignals) == 0 &&
         posix_spawnattr_setsigdefault(&setup.attributes, &allSignals) == 0 &&
         posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

int iResultOf(int iStatus) { return WIFSIGNALED(iStatus) ? 128 + WTERMSIG(iStatus) : WEXITSTATUS(iStatus); }

using Clock = std::chrono::steady_clock;

struct TWait {
  bool bEnded = false;
  bool bFailed = false;
  int iStatus = 0;
};

// One look at the child: ended, failed, or (neither set) still running.
TWait LookAt(pid_t pid) {
  TWait wait;
  const pid_t ended = waitpid(pid, &wait.iStatus, WNOHANG);
  wait.bEnded = ended == pid;
  wait.bFailed = ended < 0 && errno != EINTR;
  return wait;
}

// The child is polled with a short, growing pause: no signal handler or
// descriptor of ours is needed, and a quick program costs a few
// milliseconds at most.
std::chrono::milliseconds NextPause(std::chrono::milliseconds pause) {
  return std::min(pause * 2, std::chrono::milliseconds(50));
}

TWait WaitBlocking(pid_t pid, Clock::time_point deadline) {
  std::chrono::milliseconds pause(1);
  for (;;) {
    const TWait wait = LookAt(pid);
    const Clock::time_point now = Clock::now();
    if (wait.bEnded || wait.bFailed || now >= deadline) return wait;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = NextPause(pause);
  }
}

// Served events meanwhile; the wait also ends when the application quits.
TWait WaitServingEvents(pid_t pid, Clock::time_point deadline) {
  TWait wait;
  bWaitServingEvents(
      [&] {
        wait = LookAt(pid);
        return wait.bEnded || wait.bFailed;
      },
      deadline);
  return wait;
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

int RunProgram(const String& strProgram, const std::vector<String>& arguments, std::uint32_t u32TimeoutMs) {
  std::vector<String> words{strProgram};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (String& strWord : words) {
    if (strWord.find('\0') != String::npos) return COMMAND_FAILED;
    argv.push_back(strWord.data());
  }
  argv.push_back(nullptr);
  TSpawnSetup setup;
  if (!bPrepare(setup)) return COMMAND_FAILED;
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0) return COMMAND_FAILED;

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(u32TimeoutMs);
  const TWait wait = bIsGuiThread() ? WaitServingEvents(pid, deadline) : WaitBlocking(pid, deadline);
  if (wait.bFailed) return COMMAND_FAILED;
  if (wait.bEnded) return iResultOf(wait.iStatus);
  vReapLater(pid);
  return COMMAND_STILL_RUNNING;
}
