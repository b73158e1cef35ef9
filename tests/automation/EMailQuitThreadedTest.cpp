// The program quits while an e-mail action's send waits for a mail server
// that never answers and a second send waits its turn, in a binary of its
// own (the loop runs once a process): the send in flight is stopped before
// the loop returns, so nothing of it runs on into static destruction, and
// the action log names each mail that was not sent.
#include <gtest/gtest.h>

#include "automation/Form_actionlog.h"
#include "automation/Form_sendemail.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/WaitBound.h"
#include "tests/automation/SmtpPeer.h"

namespace {

TEST(EMailQuit, TheQuitStopsTheSendInFlightAndTheActionLogNamesEveryMailNotSent) {
  SilentSmtpServer server;
  ASSERT_GT(server.iPort(), 0);
  TForm* pMain = nullptr;
  Application->CreateForm(pMain);
  Application->CreateForm(ActionLogForm);
  TXMLFile settings;
  TXMLNode* pEmail = settings.AddNode("EMAIL");
  pEmail->AddAttribute("SMTP_SERVER_ADDR", "127.0.0.1:" + std::to_string(server.iPort()));
  pEmail->AddAttribute("SENDER_ADDRESS", "parvolane@plant.test");
  auto* pMail = new TSendEMailForm(Application);
  pMail->vSetSettingsNode(&settings);
  pMail->vLoadSettings();

  TTimer send(nullptr);
  send.SetInterval(10);
  send.OnTimer = [&](TObject*) {
    send.SetEnabled(false);
    pMail->vSendMail("Alarm 1", "DI1=1", "ops@plant.test");
    pMail->vSendMail("Alarm 2", "DI1=0", "ops@plant.test");
  };
  // Closes the main form once the first exchange waits for the server's greeting.
  bool bServerReached = false;
  TTimer quit(nullptr);
  quit.SetInterval(10);
  const auto started = std::chrono::steady_clock::now();
  quit.OnTimer = [&](TObject*) {
    bServerReached = server.bConnectionWaiting();
    if (!bServerReached && std::chrono::steady_clock::now() - started < WAIT_BOUND) return;
    quit.SetEnabled(false);
    pMain->Close();
  };
  send.SetEnabled(true);
  quit.SetEnabled(true);
  Application->Run();

  EXPECT_TRUE(bServerReached);
  // The exchange had ended, and the console told how.
  EXPECT_TRUE(server.bWaitingConnectionClosed());
  std::vector<String> lines;
  TStrings* pLines = pMail->Console->Lines();
  for (int i = 0; i < pLines->Count(); ++i) lines.push_back(pLines->Strings(i));
  EXPECT_EQ(lines, (std::vector<String>{TSendEMailForm::START_LINE, "Sending mail...", "Error During send!",
                                        "Stopped: the program is closing.", TSendEMailForm::END_LINE, "", ""}));
  ActionLogForm->vUpdateSlaveList();
  ASSERT_EQ(ActionLogForm->LogListGrid->RowCount(), 3);
  EXPECT_EQ(ActionLogForm->LogListGrid->Cells(4, 1), "Not sent: e-mail 'Alarm 1' to ops@plant.test");
  EXPECT_EQ(ActionLogForm->LogListGrid->Cells(4, 2), "Not sent: e-mail 'Alarm 2' to ops@plant.test");
}

}  // namespace
