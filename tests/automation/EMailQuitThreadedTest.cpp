// The program quits while an e-mail action's send waits for a mail server
// that never answers, in a binary of its own (the loop runs once a
// process): the send's wait ends with the quit, and the exchange, left
// running on its thread, is ended before the loop returns, so nothing of it
// runs on into static destruction.
#include <gtest/gtest.h>

#include "automation/Form_sendemail.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/WaitBound.h"
#include "tests/automation/SmtpPeer.h"

namespace {

TEST(EMailQuit, ASendLeftRunningByTheQuitEndsBeforeTheLoopReturns) {
  SilentSmtpServer server;
  ASSERT_GT(server.iPort(), 0);
  TForm* pMain = nullptr;
  Application->CreateForm(pMain);
  TXMLFile settings;
  TXMLNode* pEmail = settings.AddNode("EMAIL");
  pEmail->AddAttribute("SMTP_SERVER_ADDR", "127.0.0.1:" + std::to_string(server.iPort()));
  pEmail->AddAttribute("SENDER_ADDRESS", "parvolane@plant.test");
  auto* pMail = new TSendEMailForm(Application);
  pMail->vSetSettingsNode(&settings);
  pMail->vLoadSettings();

  bool bSendReturned = false;
  bool bClosedDuringSend = false;
  bool bServerReached = false;
  TTimer send(nullptr);
  send.SetInterval(10);
  send.OnTimer = [&](TObject*) {
    send.SetEnabled(false);
    pMail->vSendMail("Alarm", "DI1=1", "ops@plant.test");
    bSendReturned = true;
  };
  // Closes the main form once the exchange waits for the server's greeting.
  TTimer quit(nullptr);
  quit.SetInterval(10);
  const auto started = std::chrono::steady_clock::now();
  quit.OnTimer = [&](TObject*) {
    bServerReached = server.bConnectionWaiting();
    if (!bServerReached && std::chrono::steady_clock::now() - started < WAIT_BOUND) return;
    quit.SetEnabled(false);
    bClosedDuringSend = !bSendReturned;
    pMain->Close();
  };
  send.SetEnabled(true);
  quit.SetEnabled(true);
  Application->Run();

  EXPECT_TRUE(bServerReached);
  EXPECT_TRUE(bClosedDuringSend);
  EXPECT_TRUE(bSendReturned);
  // The exchange had ended, and nobody was told how.
  EXPECT_TRUE(server.bWaitingConnectionClosed());
  std::vector<String> lines;
  TStrings* pLines = pMail->Console->Lines();
  for (int i = 0; i < pLines->Count(); ++i) lines.push_back(pLines->Strings(i));
  EXPECT_EQ(lines, (std::vector<String>{TSendEMailForm::START_LINE, "Sending mail...", TSendEMailForm::END_LINE, "", ""}));
}

}  // namespace
