/*
 * Checks how placeholder keywords in an action's texts are filled in and how a program is started
 * with the resulting words. The first tests pass a set of values, keyed by placeholder ID,
 * straight to the replacing and word-splitting functions and compare strings. The later ones write
 * real shell scripts into a temporary folder, run them through TProgramRuns and read back from a
 * file which arguments arrived. That folder is made for each test and removed with all its content
 * afterwards.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "automation/Actiontexts.h"
#include "automation/ProgramRuns.h"
#include "comm/Tvexonport.h"
#include "slaves/TSlave.h"
#include "tests/WaitBound.h"
#include "tests/platform/EventPump.h"

namespace {

// IDs left out of the list stay unset, which the cases use for unresolved keywords. An ID given
// twice keeps its last value.
TPlaceholderValues values(std::initializer_list<std::pair<std::uint16_t, String>> given) {
  TPlaceholderValues result;
  for (const auto& [u16Id, strValue] : given) result[u16Id] = strValue;
  return result;
}

TEST(PlaceholderText, EachKeywordOncePerRowInTableOrder) {
  struct TCase {
    const char* pText;
    TPlaceholderValues values;
    String strExpected;
  };
  // The cases with a keyword inside a value pin the order of the replacement table from both
  // sides, so moving a row can change the results. The order of the keywords in the text itself
  // does not matter, as the last case shows.
  const std::vector<TCase> cases = {
      {"Value $PortValue at $Time", values({{PLACEHOLDER_PORT_VALUE, "17"}, {PLACEHOLDER_TIME, "12:00:01"}}),
       "Value 17 at 12:00:01"},
      // A value holding its own keyword is inserted once and the work ends.
      {"$SlaveName/$SlaveName", values({{PLACEHOLDER_SLAVE_NAME, "[$SlaveName]"}}), "[$SlaveName]/[$SlaveName]"},
      // Later rows are still looked for in it: $PortValue stands after $SlaveName.
      {"$SlaveName", values({{PLACEHOLDER_SLAVE_NAME, "v=$PortValue"}, {PLACEHOLDER_PORT_VALUE, "3"}}), "v=3"},
      // ... earlier ones are not: $PortName stands before $FullPortDescription.
      {"$FullPortDescription", values({{PLACEHOLDER_FULL_PORT_DESCRIPTION, "$PortName"}, {PLACEHOLDER_PORT_NAME, "x"}}),
       "$PortName"},
      // Case-sensitive; unresolved keywords give "".
      {"$slavename $PORTVALUE|$PortAlarmType|", values({}), "$slavename $PORTVALUE||"},
      {"$SlaveAlarmType $Date $PortName", values({{PLACEHOLDER_SLAVE_ALARM_TYPE, "No alarm!"}, {PLACEHOLDER_DATE, "1.2.2026"}, {PLACEHOLDER_PORT_NAME, "DI1"}}),
       "No alarm! 1.2.2026 DI1"},
  };
  for (const TCase& testCase : cases) {
    EXPECT_EQ(strReplacePlaceholders(testCase.pText, testCase.values), testCase.strExpected) << testCase.pText;
  }
}

TEST(PlaceholderValues, FromTheClockTheEventSlaveAndTheEventPort) {
  // The time is handed in instead of being read from the clock, so the expected texts are fixed.
  const TDateTime dtNow = EncodeDate(2026, 2, 1) + EncodeTime(12, 0, 1, 0);
  TActionItem action;
  // This local hides the helper function of the same name for the rest of the test.
  TPlaceholderValues values = GetPlaceholderValues(action, dtNow);
  EXPECT_EQ(values[PLACEHOLDER_DATE], DateToStr(dtNow));
  EXPECT_EQ(values[PLACEHOLDER_TIME], "12:00:01");
  for (std::uint16_t u16Id : {PLACEHOLDER_SLAVE_NAME, PLACEHOLDER_PORT_NAME, PLACEHOLDER_FULL_PORT_DESCRIPTION,
                              PLACEHOLDER_PORT_VALUE, PLACEHOLDER_SLAVE_ALARM_TYPE, PLACEHOLDER_PORT_ALARM_TYPE}) {
    EXPECT_EQ(values[u16Id], "") << u16Id;  // nothing resolved
  }

  TVexonPort port;
  port.u8Kind = TVexonPort::KIND_COUNTER;
  port.strId = "ABCD12340001";
  port.strSlaveName = "Pump 3";
  port.strExtName = "Extension 1";
  port.vSetLabel("CI1");
  // A counter's value text is its count plus its initial value, here 40 + 2 = 42, a result that
  // neither number alone would give.
  port.vSetValue(40);
  port.vSetInitialValue(2);
  // The port is in alarm while the slave is not, so a mix-up of the two alarm texts would show.
  port.vSetAlarmState(TVexonPort::ALARM_HIGH);
  TForm mainForm(nullptr);
  mainForm.SetFormStyle(fsMDIForm);
  TMDIChild& slave = *new TMDIChild(&mainForm, 0, 0, 1);  // the main form frees it
  slave.vSetName("Pump 3");
  action.vSetEventPort(&port);
  action.vSetEventSlave(&slave);
  // The values are a snapshot, so they are fetched again after the port and the slave are set.
  values = GetPlaceholderValues(action, dtNow);
  EXPECT_EQ(values[PLACEHOLDER_SLAVE_NAME], "Pump 3");
  EXPECT_EQ(values[PLACEHOLDER_SLAVE_ALARM_TYPE], "No alarm!");
  EXPECT_EQ(values[PLACEHOLDER_PORT_NAME], "CI1");
  EXPECT_EQ(values[PLACEHOLDER_FULL_PORT_DESCRIPTION], "Pump 3->Extension 1->CI1");
  EXPECT_EQ(values[PLACEHOLDER_PORT_ALARM_TYPE], "High value (User defined high alarm)!");
  EXPECT_EQ(values[PLACEHOLDER_PORT_VALUE], "42");
}

TEST(ProgramWords, SplitAsAWindowsCommandLineThenPlaceholdersInEachWord) {
  const TPlaceholderValues given = values({{PLACEHOLDER_SLAVE_NAME, "Pump 3"}, {PLACEHOLDER_PORT_VALUE, "7"}});
  struct TCase {
    const char* pParameters;
    std::vector<String> expected;
  };
  // Before a quote, two backslashes give one and an odd one left over makes the quote literal:
  // three backslashes and a quote give one backslash and a quote. Splitting comes before
  // replacing, so "Pump 3" stays in one word, and a word whose keywords are all unresolved remains
  // as an empty argument instead of vanishing.
  const std::vector<TCase> cases = {
      {"", {}},
      {" \t\r\n ", {}},
      {"a  b\tc\r\nd", {"a", "b", "c", "d"}},
      {"\"a b\" c\"d e\"f \"\"", {"a b", "cd ef", ""}},
      {"\"a \"\"b\"\" c\"", {"a \"b\" c"}},
      // Backslashes count only before a quote.
      {"a\\b a\\\\b \\\\\\\\", {"a\\b", "a\\\\b", "\\\\\\\\"}},
      {"\\\"a\\\" \"\\\\\" \\\\\\\"b", {"\"a\"", "\\", "\\\"b"}},
      {"\"unclosed  quote", {"unclosed  quote"}},
      // The keywords stay whole in their word; values are never split.
      {"-n $SlaveName --v=$PortValue \"$SlaveName, $PortValue\" x$SlaveName$PortValue", {"-n", "Pump 3", "--v=7", "Pump 3, 7", "xPump 37"}},
      {"$PortName$SlaveAlarmType", {""}},
  };
  for (const TCase& testCase : cases) {
    EXPECT_EQ(GetProgramWords(testCase.pParameters, given), testCase.expected) << testCase.pParameters;
  }
  // A value holding keywords, quotes or blanks is inserted as it stands.
  const TPlaceholderValues tricky = values({{PLACEHOLDER_SLAVE_NAME, "\"$PortValue\" \\\" a"}, {PLACEHOLDER_PORT_VALUE, "7"}});
  // Unlike in strReplacePlaceholders, a later keyword inside an inserted value is not replaced
  // here: $PortValue stays, although it has the value 7.
  EXPECT_EQ(GetProgramWords("$SlaveName", tricky), std::vector<String>{"\"$PortValue\" \\\" a"});
}

// A script in a folder with a blank (and a quote) in its name writes each
// argument it gets, NUL-terminated, beside itself.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    // mkdtemp writes the unique name over the X characters, so it needs a writable array, not a
    // literal.
    char dirTemplate[] = "/tmp/action-program-XXXXXX";
    strRoot_ = mkdtemp(dirTemplate);
    strDir_ = strRoot_ + "/my tools 'n' more";
    std::filesystem::create_directory(strDir_);
    strScript_ = strDir_ + "/args.sh";
    // printf repeats its format for each argument. Without arguments it still runs once, and
    // args() would then return one empty word. The temporary stream closes at the end of the
    // statement, so the script is complete before it is run.
    std::ofstream(strScript_) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$(dirname \"$0\")/args.bin\"\n";
    chmod(strScript_.c_str(), 0755);
  }
  ~ProgramTest() override { std::filesystem::remove_all(strRoot_); }

  // NUL is the separator because an argument can hold blanks and line breaks but never a NUL.
  // Empty arguments are kept: "ab", NUL, NUL gives "ab" and "". A missing file gives an empty
  // list.
  std::vector<String> args() const {
    std::ifstream file(strDir_ + "/args.bin", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<String> result;
    String strAll = text.str();
    for (std::size_t from = 0, at; (at = strAll.find('\0', from)) != String::npos; from = at + 1) {
      result.push_back(strAll.substr(from, at - from));
    }
    return result;
  }

  // Runs the program as an action does and waits until it has ended or its
  // watch has run out: the box texts it gave, one a line.
  String strRunProgram(const String& strProgram, const String& strParameters, const TPlaceholderValues& given,
                       std::uint32_t u32TimeoutMs) {
    // Declared before the runs, so it outlives the callback that writes to it.
    String strFaults;
    TProgramRuns runs;
    // Set before the run starts, so a fault during the start is collected too. An empty result
    // means that none was reported.
    runs.OnFault = [&](const String& strText) { strFaults += strText; };
    runs.vRun(strProgram, strParameters, given, u32TimeoutMs);
    EXPECT_TRUE(bPumpUntil([&] { return runs.bIsIdle(); }));
    return strFaults;
  }

  String strRoot_;
  String strDir_;
  String strScript_;
};

TEST_F(ProgramTest, NoValueOrTemplateRunsACommand) {
  // The marker files lie in the root folder, whose path has no blank or quote, so an evaluated
  // touch command would really create them.
  const String strPwned = strRoot_ + "/pwned";
  const String strName = "$(touch " + strPwned + "1)";
  const String strLabel = "`touch " + strPwned + "2`";
  const String strNasty = "a'b\"c\\d$HOME`e`\n$(f)\\\n!*?[x]{y,z}~ & | ; < > ( ) #g\th  \\\"";
  const TPlaceholderValues given = values({{PLACEHOLDER_SLAVE_NAME, strName},
                                           {PLACEHOLDER_PORT_NAME, strLabel},
                                           {PLACEHOLDER_FULL_PORT_DESCRIPTION, strNasty}});
  struct TCase {
    const char* pParameters;
    std::vector<String> expected;
  };
  // Single quotes are ordinary characters here and arrive in the argument. In the third case the
  // quotes close before $PortName and open again after it, with no blank outside them, so
  // everything is one word.
  const std::vector<TCase> cases = {
      // Templates that fooled quoting for a shell.
      {"\"${X:-'$SlaveName'}\"", {"${X:-'" + strName + "'}"}},
      {"$(( $SlaveName ))", {"$((", strName, "))"}},
      {"\"$(case a in a) \"$PortName\";; esac)\"", {"$(case a in a) " + strLabel + ";; esac)"}},
      {"A $SlaveName \"$FullPortDescription\" $FullPortDescription", {"A", strName, strNasty, strNasty}},
  };
  for (const TCase& testCase : cases) {
    // Otherwise a run that wrote nothing would be judged by the arguments of the case before.
    std::filesystem::remove(strDir_ + "/args.bin");
    EXPECT_EQ(strRunProgram(strScript_, testCase.pParameters, given, WAIT_BOUND_MS), "") << testCase.pParameters;
    EXPECT_EQ(args(), testCase.expected) << testCase.pParameters;
  }
  EXPECT_FALSE(std::filesystem::exists(strPwned + "1"));
  EXPECT_FALSE(std::filesystem::exists(strPwned + "2"));
}

TEST_F(ProgramTest, MissingProgramAndProgramStillRunning) {
  const String strMissing = strDir_ + "/missing";
  EXPECT_EQ(strRunProgram(strMissing, "a $PortName", values({{PLACEHOLDER_PORT_NAME, "DI1"}}), WAIT_BOUND_MS),
            "Failed to execute '\"" + strMissing + "\" a DI1'");
  // A program that cannot be started, and an argument no program can get.
  const String strPlain = strDir_ + "/plain.txt";
  // The file exists but has no execute permission. Here just the presence of a fault is checked,
  // not its text.
  std::ofstream(strPlain) << "echo hi\n";
  EXPECT_NE(strRunProgram(strPlain, "", values({}), WAIT_BOUND_MS), "");
  // The length is given because the string would otherwise end at the NUL, as a program's argument
  // does.
  EXPECT_NE(strRunProgram(strScript_, "$PortName", values({{PLACEHOLDER_PORT_NAME, String("a\0b", 3)}}), WAIT_BOUND_MS), "");

  const String strEndless = strDir_ + "/endless.sh";
  // exec keeps the process ID that was just written, so the later kill hits the sleep itself and
  // not a shell around it.
  std::ofstream(strEndless) << "#!/bin/sh\necho $$ > \"$1\"\nexec sleep 60\n";
  chmod(strEndless.c_str(), 0755);
  const String strPidFile = strRoot_ + "/pid";
  EXPECT_EQ(strRunProgram(strEndless, "$PortName", values({{PLACEHOLDER_PORT_NAME, strPidFile}}), 1000),
            "Program '\"" + strEndless + "\" " + strPidFile + "' is still running, no longer waiting for it!");
  // A busy machine may start the script only after the wait.
  String strPid;
  // The closing line break shows that the whole number has been written; a missing or half-written
  // file keeps the wait going.
  ASSERT_TRUE(bWaitFor([&] {
    std::stringstream text;
    text << std::ifstream(strPidFile).rdbuf();
    return (strPid = text.str()).ends_with('\n');
  }));
  const pid_t pid = static_cast<pid_t>(std::stol(strPid));
  // kill takes zero or a negative number as a group of processes, which could include the test
  // itself, so the test stops here first.
  ASSERT_GT(pid, 0);
  EXPECT_EQ(kill(pid, SIGKILL), 0);
}

}  // namespace
