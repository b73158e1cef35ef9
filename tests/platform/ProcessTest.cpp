/*
 * Starts real programs and checks their results, the arguments and descriptors they receive, and
 * the reaping of one left running. RunProgram starts a program and polls it until it ends or its
 * time is up; iRunShell does the same for a shell script. Since a result is only a number, scripts
 * leave further findings as files in the fixture's own temporary folder, where strRead fetches
 * them.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "tests/WaitBound.h"

namespace {

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char dirTemplate[] = "/tmp/process-test-XXXXXX";
    strDir_ = mkdtemp(dirTemplate);
  }
  ~ProcessTest() override { std::filesystem::remove_all(strDir_); }

  // A missing file reads as empty text, just like an empty one.
  String strRead(const String& strName) const {
    std::ifstream file(strDir_ + "/" + strName);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  String strDir_;
};

// Starts the program and looks at it until it ends, at most u32TimeoutMs;
// then leaves it running.
int RunProgram(const String& strProgram, const std::vector<String>& arguments, std::uint32_t u32TimeoutMs) {
  const int iProcessId = iStartProgram(strProgram, arguments);
  if (iProcessId == COMMAND_FAILED) return COMMAND_FAILED;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(u32TimeoutMs);
  int iResult = COMMAND_STILL_RUNNING;
  // The look comes before the clock, so even a time-out of 0 looks once.
  while ((iResult = iLookAtProgram(iProcessId)) == COMMAND_STILL_RUNNING && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (iResult == COMMAND_STILL_RUNNING) vLeaveProgramRunning(iProcessId);
  return iResult;
}

// The program is started directly: "sh" here is a program like any other.
int iRunShell(const String& strScript, std::uint32_t u32TimeoutMs = WAIT_BOUND_MS) {
  return RunProgram("sh", {"-c", strScript}, u32TimeoutMs);
}

TEST_F(ProcessTest, ResultIsTheExitStatusOrFailure) {
  const String strNotRunnable = strDir_ + "/plain.txt";
  std::ofstream(strNotRunnable) << "echo hi\n";
  chmod(strNotRunnable.c_str(), 0755);  // no "#!" line: execve refuses it
  EXPECT_EQ(RunProgram("true", {}, WAIT_BOUND_MS), 0);
  EXPECT_EQ(iRunShell("exit 3"), 3);
  // Shells use 127 for a command not found; here it must stay distinct from COMMAND_FAILED.
  EXPECT_EQ(iRunShell("exit 127"), 127);
  EXPECT_EQ(iRunShell("kill -TERM $$"), 128 + SIGTERM);
  EXPECT_EQ(RunProgram("/no/such/program", {}, WAIT_BOUND_MS), COMMAND_FAILED);
  EXPECT_EQ(RunProgram("no-such-program-in-path", {}, WAIT_BOUND_MS), COMMAND_FAILED);
  EXPECT_EQ(RunProgram(strNotRunnable, {}, WAIT_BOUND_MS), COMMAND_FAILED);
  // A C string would end at the NUL and pass only "a", so the start is refused.
  EXPECT_EQ(RunProgram("true", {String("a\0b", 3)}, WAIT_BOUND_MS), COMMAND_FAILED);
}

TEST_F(ProcessTest, ArgumentsArriveAsTheyStand) {
  const std::vector<String> arguments = {"", "a b", "$(touch x)", "`id`", "'\"\\", "*"};
  ASSERT_EQ(RunProgram("sh", [&] {
              // After -c and its script, sh takes the next argument as $0, here the folder, and
              // the rest as "$@". printf repeats its format for each, so the leading empty
              // argument shows as the first "|".
              std::vector<String> all{"-c", "cd \"$0\" && printf '%s|' \"$@\" > args.txt", strDir_};
              all.insert(all.end(), arguments.begin(), arguments.end());
              return all;
            }(), WAIT_BOUND_MS), 0);
  EXPECT_EQ(strRead("args.txt"), "|a b|$(touch x)|`id`|'\"\\|*|");
  EXPECT_FALSE(std::filesystem::exists(strDir_ + "/x"));
}

TEST_F(ProcessTest, ChildReadsDevNullAndGetsNoneOfOurDescriptors) {
  const int fdOurs = open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(fdOurs, 3);
  // cat ends at once only if its input is at its end, as /dev/null is.
  const String strLine = "cd '" + strDir_ + "' && cat > input.txt && " +
                         "if test -e /proc/$$/fd/" + std::to_string(fdOurs) +
                         "; then echo open; else echo closed; fi > fd.txt && "
                         "trap - INT; kill -INT $$; echo ignored > sig.txt";
  // Quits on SIGINT although we ignore it: the child starts with defaults.
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  // An ignored signal stays ignored across execve, and a POSIX shell cannot reset one ignored on
  // entry, so "trap - INT" alone would not do. With the default restored, the kill gives 128 + 2 =
  // 130.
  sigaction(SIGINT, &ignore, &previous);
  const int iResult = iRunShell(strLine);
  sigaction(SIGINT, &previous, nullptr);
  close(fdOurs);
  EXPECT_EQ(iResult, 128 + SIGINT);
  EXPECT_EQ(strRead("input.txt"), "");
  EXPECT_EQ(strRead("fd.txt"), "closed\n");
  EXPECT_FALSE(std::filesystem::exists(strDir_ + "/sig.txt"));
}

TEST_F(ProcessTest, ProgramLeftRunningIsReapedWhenItEnds) {
  const String strPidFile = strDir_ + "/pid.txt";
  // exec keeps the process id, so the number written is that of sleep itself.
  EXPECT_EQ(iRunShell("echo $$ > '" + strPidFile + "'; exec sleep 60", 300), COMMAND_STILL_RUNNING);
  // A busy machine may start the shell only after the 300 ms.
  String strPid;
  // The newline shows that the whole number has been written.
  ASSERT_TRUE(bWaitFor([&] { return (strPid = strRead("pid.txt")).ends_with('\n'); }));
  const pid_t pid = std::stoi(strPid);
  const String strProc = "/proc/" + std::to_string(pid);
  ASSERT_TRUE(std::filesystem::exists(strProc));  // still running
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // Once it ends, nobody but the reaper waits for it: the entry goes only
  // when it is reaped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::filesystem::exists(strProc) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(std::filesystem::exists(strProc));
}

}  // namespace
