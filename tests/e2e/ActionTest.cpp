// The actions of an auto-booted workspace, judged from outside the program:
// a digital input going up on the simulated line runs an external program
// (seen by the file it writes), sends an e-mail (seen by a local SMTP
// server) and is streamed by the action log into its log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/automation/SmtpPeer.h"
#include "tests/comm/SerialPeers.h"
#include "tests/e2e/ProgramRun.h"
#include "tools/DemoDesk.h"

namespace {

namespace fs = std::filesystem;

// An action on the input going up, made as the action list makes a new one:
// resolved against the current ports, its ports marked, then listed.
TActionItem* pAddInputUpAction(TVexonPort* pInput, std::uint8_t u8ActionType) {
  auto* pAction = new TActionItem();
  pAction->u8EventTriggerType = TRIGGER_INPUT_UP;
  pAction->u8ActionTimeType = TIME_TYPE_DAILY;
  pAction->u8ActionType = u8ActionType;
  pAction->strEventPortId = pInput->strId;
  pAction->strEventSlaveId = pInput->strGetSlaveId();
  ActionListViewForm->vUpdatePortLists();
  ActionListViewForm->vResolveActionLinks(pAction);
  ActionListViewForm->vMarkActionPorts(pAction, 1);
  pAction->strActionItemId = ActionListViewForm->pGetActionList()->strAddItem(pAction, "");
  return pAction;
}

TEST(ActionTest, AnInputGoingUpRunsTheProgramSendsTheEMailAndIsStreamedToTheActionLog) {
  TProgramRun run;
  const fs::path dir = run.strPath();
  TSimModem line(1, {"--slave", "1"});
  ASSERT_TRUE(line.bStarted());
  const fs::path mailDir = dir / "mail";
  fs::create_directory(mailDir);
  SmtpPeer mail(mailDir.string(), "ok");
  ASSERT_GT(mail.iPort(), 0);

  // A blank in the program's path must not split it.
  const fs::path script = dir / "on input up.sh";
  const fs::path marker = dir / "fired.txt";
  // Appending: a second run would show.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << marker.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  // Streaming goes only to a file that exists.
  const fs::path log = dir / "Actions.log";
  std::ofstream(log).close();
  {
    TDemoDesk desk;
    desk.vWrite({{1, 1, 1, "Pump"}}, run.strPath() + "Desk.vwp", [&](const std::vector<TMDIChild*>& windows) {
      TVexonPort* pInput = windows[0]->pGetModule(0)->pGetPort("DI1");
      TActionItem* pRun = pAddInputUpAction(pInput, ACTION_RUN_PROGRAM);
      pRun->strProgramName = script.string();
      pRun->strProgramParameters = "$SlaveName $PortValue";
      TActionItem* pMail = pAddInputUpAction(pInput, ACTION_SEND_EMAIL);
      pMail->strEmailSubject = "Pump alarm";
      pMail->strEmailMessage = "DI1 of $SlaveName is $PortValue";
      pMail->strEmailReceiverAddress = "ops@plant.test";
      ActionLogForm->vSetLogFileName(log.string());
      ActionLogForm->StreamToFileCheck->SetChecked(true);
      ASSERT_TRUE(ActionLogForm->StreamToFileCheck->Checked());
    });
    TXMLNode* pEMail = (*MainForm->pGetSettingsTree())["EMAIL"];
    pEMail->GetAttribute("SMTP_SERVER_ADDR", true)->strValue = "127.0.0.1:" + std::to_string(mail.iPort());
    pEMail->GetAttribute("SENDER_ADDRESS", true)->strValue = "parvolane@plant.test";
    MainForm->vApplySettings();
    MainForm->vSaveSettings();
  }
  // What the desk's own run logged and put on the line is passed over.
  std::ofstream(log, std::ios::trunc).close();
  line.strStatus();
  ASSERT_FALSE(fs::exists(marker));
  ASSERT_FALSE(fs::exists(mailDir / "content.bin"));

  run.vStart();
  ASSERT_TRUE(run.bRunning());
  // Polled: the third request goes out after the first answer was taken.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(line.strWaitLine("RX ").empty()) << run.strOutput();
  ASSERT_TRUE(line.bControl("inputs 1 1000000"));

  EXPECT_TRUE(bWaitFor([&] { return strFileText(marker) == "Pump|1|"; }))
      << strFileText(marker) << "\n" << run.strOutput();
  const fs::path content = mailDir / "content.bin";
  EXPECT_TRUE(bWaitFor([&] { return strFileText(content).find("DI1 of Pump is 1") != std::string::npos; }))
      << strFileText(content);
  EXPECT_NE(strFileText(content).find("Subject: Pump alarm\r\n"), std::string::npos) << strFileText(content);
  EXPECT_EQ(strFileText(mailDir / "envelope.txt"), "parvolane@plant.test\nops@plant.test\n");
  // Streamed every 5 s, the change alone (the first answer changed nothing):
  // its time, then the fields apart by two TABs, the digital value last.
  EXPECT_TRUE(bWaitFor([&] { return !strFileText(log).empty(); }));
  EXPECT_TRUE(std::regex_match(
      strFileText(log), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\t\tPump\t\tDigital Input 1\t\t\t\t1\r\n)")))
      << strFileText(log);
  // Seconds later, the edge has still run the program once.
  EXPECT_EQ(strFileText(marker), "Pump|1|");

  run.vTerminate();
  const int iStatus = run.iWaitForExit();
  EXPECT_TRUE(bExitedCleanly(iStatus)) << iStatus << "\n" << run.strOutput();
}

}  // namespace
