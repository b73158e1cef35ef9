// Action evaluation: the 500 ms tick's trigger tests against the clock seam
// and the slaves' ports, output writes to the simulated modem, programs run
// with their words off the GUI thread, never waited for, and the boxes that
// wait until a tick is over.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "automation/Actiontexts.h"
#include "comm/Commport.h"
#include "comm/Commportsetupdialog.h"
#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/Txmlfile.h"
#include "platform/EventDispatch.h"
#include "platform/ExtCtrls.h"
#include "platform/Thread.h"
#include "tests/ClockSeam.h"
#include "tests/automation/ActionRig.h"
#include "tests/comm/SerialPeers.h"
#include "tests/components/ModalDriver.h"
#include "tests/platform/EventPump.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

TDateTime dtAt(std::uint16_t u16Hour, std::uint16_t u16Minute, std::uint16_t u16Second) {
  return EncodeDate(2026, 6, 1) + EncodeTime(u16Hour, u16Minute, u16Second, 0);
}

String strReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ActionExecutionTest : public TActionRig {
 protected:
  // One tick at the given time; the boxes it queued shown after it (their
  // showing is posted, and one pass of the loop delivers what was posted).
  void vTickAt(TDateTime when) {
    vSetNow(when);
    view.UpdateTimerTimer(view.UpdateTimer);
    Application->ProcessMessages();
  }
  void vTickAt(std::uint16_t u16Hour, std::uint16_t u16Minute, std::uint16_t u16Second) {
    vTickAt(dtAt(u16Hour, u16Minute, u16Second));
  }
  TActionItem* pPopup(std::uint8_t u8Trigger, TVexonPort* pEventPort, const String& strText,
                      std::uint8_t u8PopupType = POPUP_INFORMATION) {
    TActionItem* pAction = pAddAction(u8Trigger, TIME_TYPE_DAILY, ACTION_SHOW_POPUP, pEventPort, nullptr);
    pAction->strPopupMessageText = strText;
    pAction->u8PopupMessageType = u8PopupType;
    return pAction;
  }
};

TEST_F(ActionExecutionTest, TimeActionFiresOnceInsideItsTenSecondWindow) {
  struct Case {
    std::vector<std::uint16_t> seconds;  // of 12:00:xx, one tick each
    std::vector<bool> fires;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 9, 10}, {false, true, false, false, false}},
      {{9, 10}, {true, false}},
      {{10, 11, 59}, {false, false, false}},
      // After the window the latch re-arms; the next window is the next day's.
      {{5, 20, 5}, {true, false, true}},
  };
  for (const Case& c : cases) {
    view.pGetActionList()->vClear();
    TActionItem* pAction = pAddAction(TRIGGER_TIME, TIME_TYPE_DAILY, ACTION_SHOW_POPUP, nullptr, nullptr, "12:00:00");
    pAction->strPopupMessageText = "noon $Time";
    for (std::size_t i = 0; i < c.seconds.size(); ++i) {
      boxes.vReset();
      vTickAt(12, 0, c.seconds[i]);
      const std::vector<String> expected =
          c.fires[i] ? std::vector<String>{"noon 12:00:0" + std::to_string(c.seconds[i])} : std::vector<String>{};
      EXPECT_EQ(boxes.GetTexts(), expected) << "tick " << i << " at :" << c.seconds[i];
    }
  }
}

// A tick held past a time action's window (by the COM slot's setup dialog
// that a write within an earlier tick offers) fires the action once when the
// ticks run again: its window opened since the last evaluation.
TEST_F(ActionExecutionTest, ATimeWindowThatOpenedWhileTheTickWasHeldFiresOnceAfter) {
  struct Case {
    std::uint8_t u8TimeType;
    std::vector<std::uint32_t> seconds;  // after 11:59:00, one tick each
    std::vector<bool> fires;
    std::uint32_t u32ActionsAfter;
  };
  const std::vector<Case> cases = {
      // The whole window passed between two ticks; a "Once" action then goes.
      {TIME_TYPE_ONCE, {58, 85, 86}, {false, true, false}, 0},
      // A "Daily" one stays, re-armed: the next day's held window fires it again.
      {TIME_TYPE_DAILY, {58, 85, 86, 59, 100, 101}, {false, true, false, false, true, false}, 1},
      // A tick at the window's very start saw it closed; the next one, late, fires it.
      {TIME_TYPE_DAILY, {60, 75}, {false, true}, 1},
      // Windows before the first evaluation since the start are not made up for.
      {TIME_TYPE_DAILY, {75, 76}, {false, false}, 1},
  };
  for (const Case& c : cases) {
    view.pGetActionList()->vClear();
    view.vStartActions();
    view.UpdateTimer->SetEnabled(false);
    TActionItem* pAction = pAddAction(TRIGGER_TIME, c.u8TimeType, ACTION_SHOW_POPUP, nullptr, nullptr, "12:00:00");
    pAction->strPopupMessageText = "due";
    for (std::size_t i = 0; i < c.seconds.size(); ++i) {
      boxes.vReset();
      const std::uint32_t u32Seconds = 59 * 60 + c.seconds[i];
      vTickAt(11 + static_cast<std::uint16_t>(u32Seconds / 3600), static_cast<std::uint16_t>(u32Seconds / 60 % 60),
              static_cast<std::uint16_t>(u32Seconds % 60));
      EXPECT_EQ(boxes.GetTexts().size(), c.fires[i] ? 1u : 0u) << "tick " << i;
    }
    EXPECT_EQ(view.pGetActionList()->u32GetCount(), c.u32ActionsAfter);
  }
}

// The monotonic clock tells midnight from the clock being set: a tick
// (held or not) that passes midnight makes up for the windows of the day's
// last seconds; one whose clock was set back or forward, whatever its face
// shows, makes up for nothing.
TEST_F(ActionExecutionTest, TheCatchUpCrossesMidnightAndASetClockMakesUpForNothing) {
  struct Tick {
    TDateTime wall;
    int iMonotonicSeconds;
  };
  struct Case {
    const char* pszTime;
    std::vector<Tick> ticks;
    std::vector<bool> fires;
  };
  const auto at = [](int iDay, std::uint16_t u16Hour, std::uint16_t u16Minute, std::uint16_t u16Second) {
    return EncodeDate(2026, 6, 1) + iDay + EncodeTime(u16Hour, u16Minute, u16Second, 0);
  };
  const std::vector<Case> cases = {
      // Held from 23:59:50 to 00:00:20 of the next day.
      {"23:59:55", {{at(0, 23, 59, 50), 0}, {at(1, 0, 0, 20), 30}}, {false, true}},
      // Ticking on: the last second's window ends at midnight, unseen.
      {"23:59:59", {{at(0, 23, 59, 58), 0}, {at(1, 0, 0, 0), 2}}, {false, true}},
      // Set back two seconds just after midnight: its face moved almost a
      // day on, the time one second.
      {"12:00:00", {{at(1, 0, 0, 1), 0}, {at(0, 23, 59, 59), 1}}, {false, false}},
      // Set back an hour: nothing; set forward two hours: nothing either.
      {"12:00:00", {{at(0, 12, 30, 0), 0}, {at(0, 11, 30, 0), 1}}, {false, false}},
      {"12:00:00", {{at(0, 11, 0, 0), 0}, {at(0, 13, 0, 0), 1}}, {false, false}},
  };
  std::chrono::steady_clock::time_point monotonic;
  const TScopedMonotonicClock clock([&] { return monotonic; });
  for (const Case& c : cases) {
    view.pGetActionList()->vClear();
    view.vStartActions();
    view.UpdateTimer->SetEnabled(false);
    pAddAction(TRIGGER_TIME, TIME_TYPE_DAILY, ACTION_SHOW_POPUP, nullptr, nullptr, c.pszTime)->strPopupMessageText =
        "due";
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      boxes.vReset();
      monotonic = std::chrono::steady_clock::time_point(std::chrono::seconds(c.ticks[i].iMonotonicSeconds));
      vTickAt(c.ticks[i].wall);
      EXPECT_EQ(boxes.GetTexts().size(), c.fires[i] ? 1u : 0u) << c.pszTime << " tick " << i;
    }
  }
}

TEST_F(ActionExecutionTest, InputEdgesFireUpAndDownTriggersOnce) {
  TMDIChild* pPump = pNewSlave("Pump");
  TVexonPort* pInput = pDI(pPump, 1);
  pPopup(TRIGGER_INPUT_UP, pInput, "up $PortValue at $Time on $SlaveName");
  pPopup(TRIGGER_INPUT_DOWN, pInput, "down $PortName", POPUP_ERROR);
  const std::vector<std::uint32_t> values = {0, 1, 1, 0};
  const std::vector<std::vector<String>> expected = {
      {}, {"up 1 at 08:00:01 on Pump"}, {}, {"down Digital Input 1"}};
  for (std::size_t i = 0; i < values.size(); ++i) {
    boxes.vReset();
    pInput->vSetValue(values[i]);
    vTickAt(8, 0, static_cast<std::uint16_t>(i));
    EXPECT_EQ(boxes.GetTexts(), expected[i]) << "tick " << i;
  }
  ASSERT_EQ(boxes.GetRecords().size(), 1u);
  EXPECT_EQ(boxes.GetRecords()[0].Box.Type, mtError);
}

TEST_F(ActionExecutionTest, AlarmTriggersFireOnTheirEdges) {
  TMDIChild* pPump = pNewSlave("Pump");
  TVexonPort* pAnalog = pPump->Ext1->pGetPort("AI1");
  struct Case {
    std::uint8_t u8Trigger;
    std::vector<std::uint8_t> states;  // one tick each
    std::vector<bool> fires;
  };
  const std::vector<Case> cases = {
      {TRIGGER_LOW_ALARM_ON, {0, 4, 4, 3, 4}, {false, true, false, false, true}},
      {TRIGGER_LOW_ALARM_OFF, {4, 4, 0, 4, 2}, {false, false, true, false, true}},
      {TRIGGER_HIGH_ALARM_ON, {0, 3, 1, 3}, {false, true, false, true}},
      {TRIGGER_HIGH_ALARM_OFF, {3, 1}, {false, true}},
      {TRIGGER_CRITICALLY_LOW_ON, {4, 2, 2}, {false, true, false}},
      {TRIGGER_CRITICALLY_LOW_OFF, {2, 0}, {false, true}},
      {TRIGGER_CRITICALLY_HIGH_ON, {3, 1}, {false, true}},
      {TRIGGER_CRITICALLY_HIGH_OFF, {1, 1, 3}, {false, false, true}},
      // The slave's no-response alarm.
      {TRIGGER_NO_RESPONSE_ON, {0, 1, 1, 2, 1}, {false, true, false, false, true}},
      {TRIGGER_NO_RESPONSE_OFF, {1, 2, 1, 0}, {false, true, false, true}},
  };
  for (const Case& c : cases) {
    view.pGetActionList()->vClear();
    const bool bSlaveAlarm = c.u8Trigger == TRIGGER_NO_RESPONSE_ON || c.u8Trigger == TRIGGER_NO_RESPONSE_OFF;
    auto vSetState = [&](std::uint8_t u8State) {
      if (bSlaveAlarm) {
        pPump->vReportRequestError(u8State);
      } else {
        pAnalog->vSetAlarmState(u8State);
      }
    };
    vSetState(c.states[0]);
    TActionItem* pAction =
        pAddAction(c.u8Trigger, TIME_TYPE_DAILY, ACTION_SHOW_POPUP, bSlaveAlarm ? nullptr : pAnalog, nullptr, "",
                   bSlaveAlarm ? pPump : nullptr);
    pAction->strPopupMessageText = bSlaveAlarm ? "$SlaveAlarmType" : "$PortAlarmType";
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      boxes.vReset();
      vSetState(c.states[i]);
      vTickAt(9, 0, static_cast<std::uint16_t>(i));
      EXPECT_EQ(boxes.GetTexts().size(), c.fires[i] ? 1u : 0u)
          << "trigger " << int(c.u8Trigger) << " tick " << i;
    }
  }
}

TEST_F(ActionExecutionTest, OnceActionGoesAfterFiringAndTheNextIsStillEvaluated) {
  TMDIChild* pPump = pNewSlave("Pump");
  TVexonPort* pInput = pDI(pPump, 1);
  TActionItem* pOnce = pPopup(TRIGGER_INPUT_UP, pInput, "once");
  pOnce->u8ActionTimeType = TIME_TYPE_ONCE;
  pOnce->u8ActionType = ACTION_OUTPUT_UP;
  pOnce->strActionPortId = pDO(pPump, 1)->strId;
  view.vResolveActionLinks(pOnce);
  view.vMarkActionPorts(pOnce, 1);
  TActionItem* pAfter = pPopup(TRIGGER_INPUT_UP, pInput, "after");
  const String strAfter = pAfter->strActionItemId;
  pInput->vSetValue(1);
  vTickAt(10, 0, 0);
  ASSERT_EQ(view.pGetActionList()->u32GetCount(), 1u);
  EXPECT_EQ(view.pGetActionList()->pGetItem(0)->strActionItemId, strAfter);
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"after"});
  EXPECT_EQ(pDO(pPump, 1)->u32GetPortValue(), 1u);
  // DO1 is no action's any more; DI1 still is.
  EXPECT_FALSE(pDO(pPump, 1)->bGetAutomated());
  EXPECT_TRUE(pInput->bGetAutomated());
  EXPECT_EQ(pAfter->u32HighlightTicks, 3u);
  for (std::uint32_t u32Left : {2u, 1u, 0u, 0u}) {
    vTickAt(10, 0, 1);
    EXPECT_EQ(pAfter->u32HighlightTicks, u32Left);
  }
}

// A box seam whose first box runs another tick while it is open, as the
// timer does in the nested loop of a real box.
class TTickingBoxes : public TMessageBoxSeam {
 public:
  TTickingBoxes(TActionListViewForm& view, TMessageBoxRecorder& recorder) : m_View(view), m_Recorder(recorder) {}
  int iShow(const TMessageBoxRequest& request) override {
    ++m_iDepth;
    m_iMaxDepth = std::max(m_iMaxDepth, m_iDepth);
    m_Recorder.iShow(request);
    if (m_Recorder.GetTexts().size() == 1) {
      vSetNow(dtAt(11, 0, 1));
      m_View.UpdateTimerTimer(m_View.UpdateTimer);
      Application->ProcessMessages();
    }
    --m_iDepth;
    return mrOk;
  }
  bool bInput(const TInputBoxRequest& request, String& value) override { return m_Recorder.bInput(request, value); }
  int m_iMaxDepth = 0;

 private:
  TActionListViewForm& m_View;
  TMessageBoxRecorder& m_Recorder;
  int m_iDepth = 0;
};

TEST_F(ActionExecutionTest, BoxesWaitForTheTickAndShowOneAtATimeInOrder) {
  TMDIChild* pPump = pNewSlave("Pump");
  TVexonPort* pInput = pDI(pPump, 1);
  pPopup(TRIGGER_INPUT_UP, pInput, "first");
  pPopup(TRIGGER_INPUT_UP, pInput, "second", POPUP_WARNING);
  pPopup(TRIGGER_INPUT_DOWN, pInput, "third");
  TTickingBoxes seam(view, boxes);
  vInstallMessageBoxSeam(&seam);
  struct TRestore {
    TMessageBoxRecorder& recorder;
    ~TRestore() { vInstallMessageBoxSeam(&recorder); }
  } restore{boxes};
  pInput->vSetValue(1);
  vSetNow(dtAt(11, 0, 0));
  view.UpdateTimerTimer(view.UpdateTimer);
  // Nothing opens inside the tick.
  EXPECT_TRUE(boxes.GetTexts().empty());
  // The first box is open when the next tick fires the third action.
  pInput->vSetValue(0);
  ASSERT_TRUE(bPumpUntil([&] { return boxes.GetTexts().size() == 3; }));
  vPumpFor(20ms);
  EXPECT_EQ(boxes.GetTexts(), (std::vector<String>{"first", "second", "third"}));
  EXPECT_EQ(boxes.GetRecords()[1].Box.Type, mtWarning);
  EXPECT_EQ(seam.m_iMaxDepth, 1);
}

class ProgramActionTest : public ActionExecutionTest {
 protected:
  ProgramActionTest()
      : folder(fs::temp_directory_path() / ("action program " + std::to_string(::getpid()) + " " +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A program that ends is waited for however slow the machine is.
    view.Evaluation().vSetProgramTimeout(WAIT_BOUND_MS);
  }
  ~ProgramActionTest() override { fs::remove_all(folder); }

  String strScript(const String& strName, const String& strBody) {
    const fs::path path = folder / strName;
    std::ofstream(path) << "#!/bin/sh\n" << strBody;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  // A time action at 12:00:00 running the program, fired at 12:00:01.
  void vRunAtNoon(const String& strProgram, const String& strParameters, TVexonPort* pEventPort = nullptr) {
    TActionItem* pAction = pAddAction(pEventPort != nullptr ? TRIGGER_INPUT_UP : TRIGGER_TIME, TIME_TYPE_DAILY,
                                      ACTION_RUN_PROGRAM, pEventPort, nullptr, "12:00:00");
    pAction->strProgramName = strProgram;
    pAction->strProgramParameters = strParameters;
    if (pEventPort != nullptr) pEventPort->vSetValue(1);
    vTickAt(12, 0, 1);
  }

  fs::path folder;
};

TEST_F(ProgramActionTest, ValuesReachTheProgramAsExactlyTheirBytes) {
  TMDIChild* pSlave = pNewSlave("x; touch pwned $(id)");
  pDI(pSlave, 1)->vSetLabel("Door's \"open\" `id`");
  const fs::path output = folder / "args";
  // Written whole, then named: the test sees it only once complete.
  const String strProgram = strScript("write args", "for a in \"$@\"; do printf '%s|' \"$a\"; done > '" +
                                                        output.string() + ".part'\nmv '" + output.string() +
                                                        ".part' '" + output.string() + "'\n");
  // Run from the folder, where a "touch pwned" that got through would leave its file.
  const fs::path home = fs::current_path();
  fs::current_path(folder);
  vRunAtNoon(strProgram, "A $SlaveName \"$FullPortDescription\"", pDI(pSlave, 1));
  const String strDescription = pDI(pSlave, 1)->strGetFullPortDescription();
  EXPECT_TRUE(bPumpUntil([&] { return fs::exists(output); }));
  fs::current_path(home);
  EXPECT_TRUE(boxes.GetTexts().empty());
  EXPECT_NE(strDescription.find("Door's \"open\" `id`"), String::npos);
  EXPECT_EQ(strReadFile(output), "A|x; touch pwned $(id)|" + strDescription + "|");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(ProgramActionTest, MissingProgramShowsItsBoxAfterTheTick) {
  const String strMissing = (folder / "no such program").string();
  vRunAtNoon(strMissing, "");
  EXPECT_TRUE(bPumpUntil([&] { return !boxes.GetTexts().empty(); }));
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Failed to execute '\"" + strMissing + "\" '"});
}

TEST_F(ProgramActionTest, ProgramStillRunningIsLeftAndReported) {
  const fs::path pidFile = folder / "pid";
  const String strProgram = strScript("forever", "echo $$ > '" + pidFile.string() + "'\nexec sleep 600\n");
  view.Evaluation().vSetProgramTimeout(1000);  // it never ends: the watch runs out however slow the machine is
  vRunAtNoon(strProgram, "");
  EXPECT_TRUE(bPumpUntil([&] { return !boxes.GetTexts().empty(); }));
  EXPECT_EQ(boxes.GetTexts(),
            std::vector<String>{"Program '\"" + strProgram + "\" ' is still running, no longer waiting for it!"});
  // A busy machine may start the script only after the watch.
  String strPid;
  ASSERT_TRUE(bWaitFor([&] { return (strPid = strReadFile(pidFile)).ends_with('\n'); }));
  const pid_t pid = static_cast<pid_t>(std::stol(strPid));
  ASSERT_GT(pid, 1);
  EXPECT_EQ(::kill(pid, SIGKILL), 0);
}

// The tick that fires a program returns while it runs, and the next edge
// runs it again beside the first: no run waits for another.
TEST_F(ProgramActionTest, NoTickWaitsForItsProgramNorARunForAnother) {
  view.Evaluation().vSetProgramTimeout(PROGRAM_TIMEOUT_MS);
  TVexonPort* pInput = pDI(pNewSlave("Pump"), 1);
  const fs::path go = folder / "go";
  const fs::path runs = folder / "runs";
  const String strProgram = strScript(
      "slow", "echo run >> '" + runs.string() + "'\nwhile [ ! -e '" + go.string() + "' ]; do sleep 0.01; done\n" +
                  "echo done >> '" + runs.string() + "'\n");
  vRunAtNoon(strProgram, "", pInput);
  pInput->vSetValue(0);
  vTickAt(12, 0, 2);
  pInput->vSetValue(1);
  vTickAt(12, 0, 3);
  EXPECT_TRUE(bPumpUntil([&] { return strReadFile(runs) == "run\nrun\n"; })) << strReadFile(runs);
  std::ofstream{go};
  EXPECT_TRUE(bPumpUntil([&] { return strReadFile(runs) == "run\nrun\ndone\ndone\n"; })) << strReadFile(runs);
  EXPECT_TRUE(boxes.GetTexts().empty());
}

// The action is freed while its program runs: its slave window closes, or
// a workspace loads (with the same "Once" action under the same ID). The
// run reports from its own copies, and the new list is left alone.
TEST_F(ProgramActionTest, AnActionFreedWhileItsProgramRunsIsNeverReadAgain) {
  // Runs past the watch, until the fixture removes the folder (or a minute
  // at most, should the test end without its fixture).
  const String strProgram = strScript(
      "until the folder goes",
      "i=0\nwhile [ -d '" + folder.string() + "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\n");
  view.Evaluation().vSetProgramTimeout(1000);
  const String strLong(300, 'x');
  struct Case {
    const char* pName;
    bool bLoadsWorkspace;
  };
  for (const Case& c : {Case{"slave window closes", false}, Case{"workspace loads", true}}) {
    SCOPED_TRACE(c.pName);
    boxes.vReset();
    TMDIChild* pPump = pNewSlave("Pump");
    TActionItem* pAction = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_ONCE, ACTION_RUN_PROGRAM, pDI(pPump, 1), nullptr);
    pAction->strProgramName = strProgram;
    pAction->strProgramParameters = "$SlaveName " + strLong;
    const String strId = pAction->strActionItemId;
    TXMLFile workspace;
    view.vSaveToNode(workspace.AddNode("ACTION_EDITOR"));
    pDI(pPump, 1)->vSetValue(1);
    vTickAt(12, 0, 1);
    if (c.bLoadsWorkspace) {
      view.vLoadFromNode(workspace.GetNode("ACTION_EDITOR", false));
      view.UpdateTimer->SetEnabled(false);  // the ticks stay the test's
    } else {
      view.vRemoveActionsOfSlave(pPump->strGetSlaveId());
      slaves.bDeleteByKey(pPump->strGetSlaveId());
      delete pPump;
      pPump = nullptr;
    }
    EXPECT_TRUE(bPumpUntil([&] { return !boxes.GetTexts().empty(); }));
    EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Program '\"" + strProgram + "\" Pump " + strLong +
                                                    "' is still running, no longer waiting for it!"});
    if (c.bLoadsWorkspace) {
      ASSERT_EQ(view.pGetActionList()->u32GetCount(), 1u);
      EXPECT_EQ(view.pGetActionList()->pGetItem(0)->strActionItemId, strId);
    } else {
      EXPECT_EQ(view.pGetActionList()->u32GetCount(), 0u);
    }
    view.pGetActionList()->vClear();
    if (pPump != nullptr) {
      slaves.bDeleteByKey(pPump->strGetSlaveId());
      delete pPump;
    }
  }
}

// A program fired by a tick served inside another wait (a modem
// exchange's) starts while that wait runs, with the values of its firing,
// though its "Once" action is gone at once.
TEST_F(ProgramActionTest, AProgramFiredInsideAnotherWaitStartsThere) {
  TMDIChild* pPump = pNewSlave("Pump");
  TVexonPort* pInput = pDI(pPump, 1);
  const fs::path ran = folder / "ran";
  TActionItem* pRun = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_ONCE, ACTION_RUN_PROGRAM, pInput, nullptr);
  pRun->strProgramName = strScript("mark", "echo \"$1\" > '" + ran.string() + ".part'\nmv '" + ran.string() +
                                               ".part' '" + ran.string() + "'\n");
  pRun->strProgramParameters = "$Time";
  TVexonPort* pOutput = pDO(pPump, 1);
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pInput, pOutput);
  vTickAt(11, 0, 0);
  pInput->vSetValue(1);
  bool bTicked = false;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    timer.SetEnabled(false);
    vSetNow(dtAt(11, 0, 1));
    view.UpdateTimerTimer(view.UpdateTimer);
    bTicked = true;
  };
  timer.SetEnabled(true);
  EXPECT_TRUE(bWaitServingEvents([&] { return bTicked && fs::exists(ran); },
                                 std::chrono::steady_clock::now() + WAIT_BOUND));
  EXPECT_EQ(strReadFile(ran), "11:00:01\n");
  EXPECT_EQ(pOutput->u32GetPortValue(), 1u);
  EXPECT_EQ(view.pGetActionList()->u32GetCount(), 1u);
}

// Two slaves behind the simulated modem on this binary's port (other binaries
// use others), on slot ComPort1; slave 2 in manual update.
class OutputActionTest : public ActionExecutionTest {
 protected:
  static constexpr int COM_NUMBER = 29;
  OutputActionTest() : sim(COM_NUMBER, {"--slave", "2", "--slave", "3"}) {
    stack.pGetComPort()->pGetConnection("ComPort1")->pGetCommPort()->vSetComPort(
        static_cast<TdComPort>(COM_NUMBER - 1));
    stack.pGetComPort()->vSetAlarmTime(ANSWER_ALARM_MS);
  }
  void SetUp() override {
    ASSERT_TRUE(sim.bStarted());
    stack.pGetComPort()->vOpenConnection("ComPort1");
    ASSERT_TRUE(stack.pGetComPort()->pGetConnection("ComPort1")->bGetConnected());
  }
  TMDIChild* pModemSlave(const String& strName, std::uint32_t u32Address) {
    TMDIChild* pSlave = pNewSlave(strName, "");
    pSlave->Ext0->vSetDeviceType(1);
    pSlave->vSetCommStack(&stack);
    pSlave->vSetComPort(stack.pGetComPort());
    pSlave->vSetSettings(&settings);
    pSlave->vSetAddress(u32Address);
    pSlave->vSetUpdateMode(1);
    return pSlave;
  }
  // The frames (hex lines) the modem received before the read of the slave
  // sent now: the slot sends in order, so that read comes after everything
  // queued before it.
  std::vector<std::string> FramesBeforeARead(TMDIChild* pSlave) {
    pSlave->vSendRequest(TMDIChild::REQUEST_READ);
    const std::string strRead = "0" + std::to_string(pSlave->u32GetAddress()) + "0003GET";
    const std::string strLast = strHex("\x02" + strRead + strCountCRC16(strRead) + "\x03");
    std::vector<std::string> frames;
    EXPECT_TRUE(bPumpUntil([&] {
      for (std::string line = sim.strWaitLine("RX ", 5ms); !line.empty(); line = sim.strWaitLine("RX ", 5ms)) {
        if (line == strLast) return true;
        frames.push_back(line);
      }
      return false;
    }));
    return frames;
  }

  TSimModem sim;
  TCommStack stack;
  TXMLFile settings;
};

TEST_F(OutputActionTest, OutputActionsOfOneTickWriteEachSlaveOnce) {
  TMDIChild* pTwo = pModemSlave("Two", 2);
  TMDIChild* pThree = pModemSlave("Three", 3);
  TVexonPort* pInput = pDI(pTwo, 1);
  // The first goes with its firing ("Once"): its write still counts.
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_ONCE, ACTION_OUTPUT_UP, pInput, pDO(pTwo, 1));
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_TOGGLE, pInput, pDO(pTwo, 2));
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_DOWN, pInput, pDO(pThree, 1));
  // Analog outputs latched at 0 (as a route from an idle input leaves
  // them), so the writes differ in their digital outputs alone.
  for (TMDIChild* pSlave : {pTwo, pThree}) {
    for (const char* pName : {"AO1", "AO2"}) pSlave->Ext0->pGetPort(pName)->vSetValueSilent(0);
    pSlave->vLatchAnalogOutputs();
  }
  pInput->vSetValue(1);
  vTickAt(13, 0, 0);
  EXPECT_EQ(view.pGetActionList()->u32GetCount(), 2u);
  const std::vector<std::string> frames = FramesBeforeARead(pThree);
  const std::string two = strHex("\x02" "0200FFF0ASET300000039F6" "\x03");
  EXPECT_EQ(std::count(frames.begin(), frames.end(), two), 1) << ::testing::PrintToString(frames);
  EXPECT_EQ(frames.size(), 2u) << ::testing::PrintToString(frames);
  EXPECT_TRUE(boxes.GetTexts().empty());
}

// A write to a slave whose COM slot is closed offers the slot's setup
// dialog, modally, from within the tick: a tick in there is skipped, and the
// edge it would have seen fires at the next one.
TEST_F(ActionExecutionTest, ATickInsideARunningTickIsSkipped) {
  TCommStack stack;
  TXMLFile settings;
  TMDIChild* pPump = pNewSlave("Pump");
  pPump->vSetCommStack(&stack);
  pPump->vSetComPort(stack.pGetComPort());
  pPump->vSetSettings(&settings);
  TVexonPort* pInput = pDI(pPump, 1);
  TVexonPort* pSecond = pDI(pPump, 2);
  pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_DAILY, ACTION_OUTPUT_UP, pInput, pDO(pPump, 1));
  pPopup(TRIGGER_INPUT_UP, pSecond, "second up");
  TCommPortSetupDialog* pDialog = stack.pGetComPort()->pGetSetupDialog();
  bool bNestedTickRan = false;
  TModalDriver driver([pDialog] { return pDialog->pGetActiveForm() != nullptr; },
                      [&] {
                        pSecond->vSetValue(1);
                        view.UpdateTimerTimer(view.UpdateTimer);
                        bNestedTickRan = true;
                        pDialog->pGetActiveForm()->CancelButton->Click();
                      });
  pInput->vSetValue(1);
  vTickAt(15, 0, 0);
  ASSERT_TRUE(bNestedTickRan);
  EXPECT_EQ(pDO(pPump, 1)->u32GetPortValue(), 1u);
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"ComPort1 is not connected!"});
  boxes.vReset();
  vTickAt(15, 0, 1);
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"second up"});
}

}  // namespace
