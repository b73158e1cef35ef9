// E-mail actions through the e-mail window to local SMTP peers. The sends
// run on the window's worker in firing order; the tick never waits for
// them, nor does a wait that serves events (a modem exchange's) hold them,
// and the console tells each session as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/Txmlfile.h"
#include "platform/EventDispatch.h"
#include "platform/ExtCtrls.h"
#include "tests/automation/ActionRig.h"
#include "tests/automation/SmtpPeer.h"
#include "tests/platform/EventPump.h"

namespace {

namespace fs = std::filesystem;

class EMailActionThreadedTest : public TActionRig {
 protected:
  EMailActionThreadedTest()
      : folder(fs::temp_directory_path() / ("threaded mail " + std::to_string(::getpid()) + " " +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~EMailActionThreadedTest() override { fs::remove_all(folder); }

  // An e-mail action on the Pump's DI1 going up, the server at the port.
  TVexonPort* pMailAction(int iPort, std::uint8_t u8TimeType) {
    vSetServer(iPort);
    TVexonPort* pInput = pDI(pNewSlave("Pump"), 1);
    vAddMail(pInput, u8TimeType, "ops@plant.test");
    return pInput;
  }
  void vSetServer(int iPort) {
    TXMLNode* pEmail = settings.AddNode("EMAIL");
    pEmail->AddAttribute("SMTP_SERVER_ADDR", "127.0.0.1:" + std::to_string(iPort));
    pEmail->AddAttribute("SENDER_ADDRESS", "parvolane@plant.test");
    SendEMailForm->vSetSettingsNode(&settings);
    SendEMailForm->vLoadSettings();
  }
  void vAddMail(TVexonPort* pInput, std::uint8_t u8TimeType, const String& strReceiver) {
    TActionItem* pAction = pAddAction(TRIGGER_INPUT_UP, u8TimeType, ACTION_SEND_EMAIL, pInput, nullptr);
    pAction->strEmailSubject = "Alarm";
    pAction->strEmailMessage = "DI1=$PortValue on $SlaveName\r\n.\r\nend";
    pAction->strEmailReceiverAddress = strReceiver;
  }
  // The sessions the console has closed.
  std::size_t szEndedSessions() const {
    const std::vector<String> lines = Console();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), String(TSendEMailForm::END_LINE)));
  }
  // A tick served inside a wait that serves events, as a modem exchange's
  // is; then more of the test's own, still inside. The wait ends once
  // bDone holds: true when it did within the bound.
  bool bTickInsideAWait(const std::function<void()>& after, const std::function<bool()>& bDone) {
    bool bTicked = false;
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.OnTimer = [&](TObject*) {
      timer.SetEnabled(false);
      vTick();
      if (after) after();
      bTicked = true;
    };
    timer.SetEnabled(true);
    return bWaitServingEvents([&] { return bTicked && bDone(); }, std::chrono::steady_clock::now() + WAIT_BOUND);
  }
  void vTick() {
    vSetNow(EncodeDate(2026, 6, 1) + EncodeTime(14, 0, 0, 0));
    view.UpdateTimerTimer(view.UpdateTimer);
  }
  std::vector<String> Console() const {
    std::vector<String> lines;
    TStrings* pLines = SendEMailForm->Console->Lines();
    for (int i = 0; i < pLines->Count(); ++i) lines.push_back(pLines->Strings(i));
    return lines;
  }

  fs::path folder;
  TXMLFile settings;
};

// The server takes the connection and never answers. The tick that fired
// the send returns at once, and so does the next, whose edge queues a second
// send behind the first; the console shows the first session open. Then
// the server goes, and both fail, in order.
TEST_F(EMailActionThreadedTest, ASendWaitingForItsServerHoldsNoTickAndTheNextWaitsItsTurn) {
  SilentSmtpServer server;
  ASSERT_GT(server.iPort(), 0);
  TVexonPort* pInput = pMailAction(server.iPort(), TIME_TYPE_DAILY);
  pInput->vSetValue(1);
  vTick();
  ASSERT_TRUE(bPumpUntil([&] { return server.bConnectionWaiting(); }));
  pInput->vSetValue(0);
  vTick();
  pInput->vSetValue(1);
  vTick();
  EXPECT_EQ(Console(), (std::vector<String>{TSendEMailForm::START_LINE, "Sending mail..."}));
  EXPECT_FALSE(SendEMailForm->CloseButton->Enabled());
  server.vClose();
  ASSERT_TRUE(bPumpUntil([&] { return szEndedSessions() == 2; }));
  const std::vector<String> lines = Console();
  ASSERT_EQ(lines.size(), 14u) << ::testing::PrintToString(lines);
  for (std::size_t szAt : {0u, 7u}) {
    EXPECT_EQ(lines[szAt + 2], "Error During send!");
    EXPECT_FALSE(lines[szAt + 3].empty());
    EXPECT_EQ(lines[szAt + 4], TSendEMailForm::END_LINE);
  }
  EXPECT_TRUE(SendEMailForm->CloseButton->Enabled());
  EXPECT_TRUE(boxes.GetTexts().empty());
}

// Fired inside another wait (as a modem exchange's, or each step of a
// channel scan), a send and a program start while that wait still runs,
// and two sends reach the server in the order they fired.
TEST_F(EMailActionThreadedTest, RunsAndSendsFiredInsideAnotherWaitGoThereInFiringOrder) {
  SmtpPeer peer(folder.string(), "ok");
  ASSERT_GT(peer.iPort(), 0);
  vSetServer(peer.iPort());
  TVexonPort* pInput = pDI(pNewSlave("Pump"), 1);
  vAddMail(pInput, TIME_TYPE_DAILY, "first@plant.test");
  const fs::path ran = folder / "ran";
  const fs::path script = folder / "mark";
  std::ofstream(script) << "#!/bin/sh\necho \"$1\" > '" << ran.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  TActionItem* pRun = pAddAction(TRIGGER_INPUT_UP, TIME_TYPE_ONCE, ACTION_RUN_PROGRAM, pInput, nullptr);
  pRun->strProgramName = script.string();
  pRun->strProgramParameters = "$SlaveName";
  vAddMail(pInput, TIME_TYPE_DAILY, "second@plant.test");
  pInput->vSetValue(1);
  EXPECT_TRUE(bTickInsideAWait(nullptr, [&] {
    return strReadSmtpFile((folder / "receivers.txt").string()) == "first@plant.test\nsecond@plant.test\n" &&
           strReadSmtpFile(ran.string()) == "Pump\n";
  })) << strReadSmtpFile((folder / "receivers.txt").string());
  EXPECT_EQ(view.pGetActionList()->u32GetCount(), 2u);
  EXPECT_TRUE(bPumpUntil([&] { return szEndedSessions() == 2; }));
  EXPECT_TRUE(boxes.GetTexts().empty());
}

// Evaluation stops (a workspace loads, the program quits) right after a
// send fired: the send still goes, also when it fired inside another wait.
TEST_F(EMailActionThreadedTest, ASendFiredBeforeAStopOrAWorkspaceLoadStillGoes) {
  SmtpPeer peer(folder.string(), "ok");
  ASSERT_GT(peer.iPort(), 0);
  struct TCase {
    const char* pName;
    bool bLoadsWorkspace;
  };
  for (const TCase& c : {TCase{"evaluation stops", false}, TCase{"a workspace loads", true}}) {
    SCOPED_TRACE(c.pName);
    fs::remove(folder / "receivers.txt");
    view.pGetActionList()->vClear();
    view.vStartActions();
    view.UpdateTimer->SetEnabled(false);
    TVexonPort* pInput = pMailAction(peer.iPort(), TIME_TYPE_ONCE);
    TXMLFile workspace;
    view.vSaveToNode(workspace.AddNode("ACTION_EDITOR"));
    pInput->vSetValue(1);
    ASSERT_TRUE(bTickInsideAWait(
        [&] {
          if (c.bLoadsWorkspace) {
            view.vLoadFromNode(workspace.GetNode("ACTION_EDITOR", false));
            view.UpdateTimer->SetEnabled(false);  // the ticks stay the test's
          } else {
            view.vStopActions();
          }
        },
        [] { return true; }));
    EXPECT_TRUE(bPumpUntil([&] { return strReadSmtpFile((folder / "receivers.txt").string()) == "ops@plant.test\n"; }));
  }
}

TEST_F(EMailActionThreadedTest, SendsTheSubstitutedMessageOnceAndTheOnceActionGoes) {
  SmtpPeer peer(folder.string(), "ok");
  ASSERT_GT(peer.iPort(), 0);
  pMailAction(peer.iPort(), TIME_TYPE_ONCE)->vSetValue(1);
  vTick();
  EXPECT_EQ(view.pGetActionList()->u32GetCount(), 0u);
  ASSERT_TRUE(bPumpUntil([&] { return szEndedSessions() == 1; }));
  EXPECT_EQ(Console(), (std::vector<String>{TSendEMailForm::START_LINE, "Sending mail...", "Mail sent OK!",
                                            TSendEMailForm::END_LINE, "", ""}));
  const String strContent = strReadSmtpFile((folder / "content.bin").string());
  EXPECT_NE(strContent.find("Subject: Alarm\r\n"), String::npos);
  EXPECT_NE(strContent.find("\r\n\r\nDI1=1 on Pump\r\n.\r\nend"), String::npos) << strContent;
  EXPECT_EQ(strReadSmtpFile((folder / "envelope.txt").string()), "parvolane@plant.test\nops@plant.test\n");
  EXPECT_TRUE(boxes.GetTexts().empty());
}

TEST_F(EMailActionThreadedTest, AFailedSendingIsToldInTheConsoleAndTheOnceActionStillGoes) {
  SmtpPeer peer(folder.string(), "refuse-rcpt");
  ASSERT_GT(peer.iPort(), 0);
  pMailAction(peer.iPort(), TIME_TYPE_ONCE)->vSetValue(1);
  vTick();
  EXPECT_EQ(view.pGetActionList()->u32GetCount(), 0u);
  ASSERT_TRUE(bPumpUntil([&] { return szEndedSessions() == 1; }));
  const std::vector<String> lines = Console();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error During send!"), lines.end());
  EXPECT_TRUE(boxes.GetTexts().empty());
}

}  // namespace
