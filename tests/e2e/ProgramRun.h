// The program as shipped, run as a process of its own: a temporary program
// directory holding a link of the built binary (the program keeps its files
// and finds its serial ports beside itself), started on the offscreen
// platform, stopped as a session end stops it (SIGTERM closes the main
// window), and killed by its PID if it does not end within the bound.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/WaitBound.h"
#include "tests/shell/ProgramDir.h"

extern char** environ;

// The whole file as bytes; "" when it cannot be read.
inline std::string strFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TProgramRun {
 public:
  TProgramRun() {
    const std::filesystem::path program = strPath() + "parvolane";
    std::error_code error;
    std::filesystem::create_hard_link(NORVA_PROGRAM, program, error);
    if (error) std::filesystem::copy_file(NORVA_PROGRAM, program);
  }
  ~TProgramRun() { vKill(); }
  TProgramRun(const TProgramRun&) = delete;
  TProgramRun& operator=(const TProgramRun&) = delete;

  // The program directory, with a trailing '/'.
  String strPath() const { return m_Dir.strPath(); }

  // Starts the program; its output goes to output.txt in its directory.
  void vStart() {
    std::vector<std::string> environment;
    for (char** pp = environ; *pp != nullptr; ++pp) {
      if (std::string(*pp).rfind("QT_QPA_PLATFORM=", 0) != 0) environment.emplace_back(*pp);
    }
    environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string strProgram = strPath() + "parvolane";
    const std::string strOutput = strPath() + "output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, strOutput.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(strProgram.c_str()), nullptr};
    if (posix_spawn(&m_Pid, strProgram.c_str(), &actions, nullptr, argv, envp.data()) != 0) m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  bool bRunning() const { return m_Pid > 0; }

  // Asks the program to close, as the end of a session does.
  void vTerminate() const {
    if (m_Pid > 0) kill(m_Pid, SIGTERM);
  }
  // Whether the running program holds the file (a device behind a link) open.
  bool bHoldsOpen(const std::filesystem::path& file) const {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    if (m_Pid <= 0 || error) return false;
    const std::filesystem::path fds = "/proc/" + std::to_string(m_Pid) + "/fd";
    for (auto it = std::filesystem::directory_iterator(fds, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(it->path(), linkError) == target) return true;
    }
    return false;
  }
  // Ends the program at once, as a crash or a power cut would.
  void vKill() {
    if (m_Pid <= 0) return;
    kill(m_Pid, SIGKILL);
    waitpid(m_Pid, nullptr, 0);
    m_Pid = -1;
  }
  // The exit status once the program ended within the bound (the raw wait
  // status); -1 when it did not, and it is then killed.
  int iWaitForExit(std::chrono::milliseconds bound = WAIT_BOUND) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (m_Pid > 0) {
      int iStatus = 0;
      if (waitpid(m_Pid, &iStatus, WNOHANG) == m_Pid) {
        m_Pid = -1;
        return iStatus;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // What the program printed, for a failing test's message.
  std::string strOutput() const { return strFileText(strPath() + "output.txt"); }

 private:
  TTestProgramDir m_Dir;
  pid_t m_Pid = -1;
};

// The program ended by itself within the bound, with exit code 0.
inline bool bExitedCleanly(int iStatus) { return iStatus != -1 && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0; }

