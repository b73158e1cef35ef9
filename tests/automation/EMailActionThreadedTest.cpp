// E-mail actions through the e-mail window to local SMTP peers. The send
// runs on a worker thread while the GUI thread waits in a nested loop:
// timers and hand-overs go on, the action tick stays held, and the console
// tells the session as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "foundation/Txmlfile.h"
#include "platform/ExtCtrls.h"
#include "platform/Thread.h"
#include "tests/automation/ActionRig.h"
#include "tests/automation/SmtpPeer.h"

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
    TXMLNode* pEmail = settings.AddNode("EMAIL");
    pEmail->AddAttribute("SMTP_SERVER_ADDR", "127.0.0.1:" + std::to_string(iPort));
    pEmail->AddAttribute("SENDER_ADDRESS", "parvolane@plant.test");
    SendEMailForm->vSetSettingsNode(&settings);
    SendEMailForm->vLoadSettings();
    TVexonPort* pInput = pDI(pNewSlave("Pump"), 1);
    TActionItem* pAction = pAddAction(TRIGGER_INPUT_UP, u8TimeType, ACTION_SEND_EMAIL, pInput, nullptr);
    pAction->strEmailSubject = "Alarm";
    pAction->strEmailMessage = "DI1=$PortValue on $SlaveName\r\n.\r\nend";
    pAction->strEmailReceiverAddress = "ops@plant.test";
    return pInput;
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

// The server takes the connection and never answers. While the send waits,
// a timer runs, a worker's hand-over is served and the input's second edge
// finds the tick held; then the server goes and the send fails at once.
TEST_F(EMailActionThreadedTest, ASendWaitingForItsServerServesEventsAndHoldsTheTick) {
  SilentSmtpServer server;
  ASSERT_GT(server.iPort(), 0);
  TVexonPort* pInput = pMailAction(server.iPort(), TIME_TYPE_DAILY);
  std::vector<String> linesDuringSend;
  bool bClosableDuringSend = true;
  bool bHandedOver = false;
  std::thread worker;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    if (!worker.joinable()) {
      linesDuringSend = Console();
      bClosableDuringSend = SendEMailForm->CloseButton->Enabled();
      pInput->vSetValue(0);
      view.UpdateTimerTimer(view.UpdateTimer);
      pInput->vSetValue(1);
      view.UpdateTimerTimer(view.UpdateTimer);
      worker = std::thread([&] { TThread::Synchronize([&] { bHandedOver = true; }); });
    } else if (bHandedOver) {
      timer.SetEnabled(false);
      server.vClose();
    }
  };
  timer.SetEnabled(true);
  pInput->vSetValue(1);
  vTick();
  ASSERT_TRUE(worker.joinable());
  worker.join();
  EXPECT_TRUE(bHandedOver);
  EXPECT_EQ(linesDuringSend, (std::vector<String>{TSendEMailForm::START_LINE, "Sending mail..."}));
  EXPECT_FALSE(bClosableDuringSend);
  // One session: the edge seen in the held tick fired nothing (a second
  // send would have run within this tick).
  vTick();
  const std::vector<String> lines = Console();
  ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[2], "Error During send!");
  EXPECT_FALSE(lines[3].empty());
  EXPECT_EQ(lines[4], TSendEMailForm::END_LINE);
  EXPECT_TRUE(SendEMailForm->CloseButton->Enabled());
  EXPECT_TRUE(boxes.GetTexts().empty());
}

TEST_F(EMailActionThreadedTest, SendsTheSubstitutedMessageOnceAndTheOnceActionGoes) {
  SmtpPeer peer(folder.string(), "ok");
  ASSERT_GT(peer.iPort(), 0);
  pMailAction(peer.iPort(), TIME_TYPE_ONCE)->vSetValue(1);
  vTick();
  EXPECT_EQ(view.pGetActionList()->u32GetCount(), 0u);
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
  const std::vector<String> lines = Console();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error During send!"), lines.end());
  EXPECT_TRUE(boxes.GetTexts().empty());
}

}  // namespace
