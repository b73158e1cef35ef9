#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

int iStartProgram(const String& strProgram, const std::vector<String>& arguments) {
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
  return pid;
}

int iLookAtProgram(int iProcessId) {
  int iStatus = 0;
  pid_t ended = 0;
  while ((ended = waitpid(iProcessId, &iStatus, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (ended == iProcessId) return iResultOf(iStatus);
  return ended == 0 ? COMMAND_STILL_RUNNING : COMMAND_FAILED;
}

void vLeaveProgramRunning(int iProcessId) {
  std::thread([iProcessId] {
    int iStatus = 0;
    while (waitpid(iProcessId, &iStatus, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}
