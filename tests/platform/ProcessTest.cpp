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

namespace {

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() {
    char dirTemplate[] = "/tmp/process-test-XXXXXX";
    strDir_ = mkdtemp(dirTemplate);
  }
  ~ProcessTest() override { std::filesystem::remove_all(strDir_); }

  String strRead(const String& strName) const {
    std::ifstream file(strDir_ + "/" + strName);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  String strDir_;
};

TEST_F(ProcessTest, ResultIsTheExitStatusOrFailure) {
  const String strNotRunnable = strDir_ + "/plain.txt";
  std::ofstream(strNotRunnable) << "echo hi\n";
  const std::vector<std::pair<String, int>> cases = {
      {"true", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
      {"/no/such/program", COMMAND_FAILED},  // 127
      {"'" + strNotRunnable + "'", COMMAND_FAILED},  // 126
      {"if then", 2},  // the shell's own syntax error
      {String("true\0; exit 5", 13), COMMAND_FAILED},
  };
  for (const auto& [strLine, iExpected] : cases) EXPECT_EQ(ExecuteCommand(strLine, 10000), iExpected) << strLine;
}

TEST_F(ProcessTest, ChildReadsDevNullAndGetsNoneOfOurDescriptors) {
  const int fdOurs = open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(fdOurs, 3);
  const String strLine = "cd '" + strDir_ + "' && cat > input.txt && " +
                         "if test -e /proc/$$/fd/" + std::to_string(fdOurs) +
                         "; then echo open; else echo closed; fi > fd.txt && "
                         "trap - INT; kill -INT $$; echo ignored > sig.txt";
  // Quits on SIGINT although we ignore it: the child starts with defaults.
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);
  const int iResult = ExecuteCommand(strLine, 10000);
  sigaction(SIGINT, &previous, nullptr);
  close(fdOurs);
  EXPECT_EQ(iResult, 128 + SIGINT);
  EXPECT_EQ(strRead("input.txt"), "");
  EXPECT_EQ(strRead("fd.txt"), "closed\n");
  EXPECT_FALSE(std::filesystem::exists(strDir_ + "/sig.txt"));
}

TEST_F(ProcessTest, ProgramStillRunningAtTheTimeOutIsLeftRunningAndReapedLater) {
  const String strPidFile = strDir_ + "/pid.txt";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ExecuteCommand("echo $$ > '" + strPidFile + "'; exec sleep 60", 300), COMMAND_STILL_RUNNING);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  const pid_t pid = std::stoi(strRead("pid.txt"));
  const String strProc = "/proc/" + std::to_string(pid);
  ASSERT_TRUE(std::filesystem::exists(strProc));  // still running
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // Once it ends, nobody but the runner waits for it: the entry goes only
  // when it is reaped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::exists(strProc) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(std::filesystem::exists(strProc));
}

}  // namespace
