/*
 * Runs the mail form against a local SMTP peer and checks what the peer received, what the console
 * says and when the form is visible. A test fills the settings tree, has the form load it, queues
 * a message and pumps events until the form is idle; only then are the results compared. The peer
 * leaves the envelope and content as files in a directory made for that test. Failed sessions must
 * report in the console and not through a message box.
 */
#include "automation/Form_sendemail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/automation/SmtpPeer.h"
#include "tests/platform/EventPump.h"

namespace {

// Holds the form with its settings tree and temporary directory. The message box recorder is a
// shared one, so it is reset before and after each test to keep texts from leaking between them.
class SendEMailFormTest : public ::testing::Test {
 protected:
  SendEMailFormTest() : boxes(*TMessageBoxRecorder::pGetInstalled()) {
    // mkdtemp writes the unique suffix over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dirTemplate[] = "/tmp/sendemail-test-XXXXXX";
    strDir = mkdtemp(dirTemplate);
    boxes.vReset();
    // The tree is still empty here; vSetUp fills it and then has the form load it.
    form.vSetSettingsNode(&settings);
  }
  ~SendEMailFormTest() override {
    boxes.vReset();
    std::filesystem::remove_all(strDir);
  }

  // The settings as the settings file writes them.
  void vSetUp(const String& strServer, const char* pShow, const char* pAutoHide) {
    // Emptied first, so a test can call this repeatedly without piling up a second EMAIL or LAYOUT
    // node.
    settings.Clear();
    TXMLNode* pEmail = settings.AddNode("EMAIL");
    pEmail->AddAttribute("SMTP_SERVER_ADDR", strServer);
    pEmail->AddAttribute("USER_ID", "user_id_to_smtp_server");
    pEmail->AddAttribute("SENDER_ADDRESS", "parvolane@plant.test");
    TXMLNode* pLayout = settings.AddNode("LAYOUT");
    pLayout->AddAttribute("SHOW_EMAIL_CONSOLE", pShow);
    pLayout->AddAttribute("AUTO_HIDE_EMAIL_CONSOLE", pAutoHide);
    form.vLoadSettings();
  }

  // Queues the message and serves events until its session has ended.
  void vSend(const String& strSubject, const String& strBody, const String& strReceiver) {
    form.vSendMail(strSubject, strBody, strReceiver);
    // Sending goes on while events are served, so console and peer files are complete only after
    // this wait. A timeout is recorded as a failure, but the test continues.
    EXPECT_TRUE(bPumpUntil([&] { return form.bIsIdle(); }));
  }

  std::vector<String> ConsoleLines() const {
    std::vector<String> lines;
    for (int i = 0; i < form.Console->Lines()->Count(); ++i) lines.push_back(form.Console->Lines()->Strings(i));
    return lines;
  }

  // The session's lines, with the failure's cause line checked and dropped.
  std::vector<String> SessionWithoutCause() {
    std::vector<String> lines = ConsoleLines();
    // The size check comes first because indexes 2 and 3 are read. A session that did not fail is
    // returned unchanged.
    if (lines.size() > 3 && lines[2] == "Error During send!") {
      EXPECT_FALSE(lines[3].empty());
      // If the end line stood here, the cause would be missing and the erase below would remove
      // the wrong line.
      EXPECT_NE(lines[3], TSendEMailForm::END_LINE);
      lines.erase(lines.begin() + 3);
    }
    return lines;
  }

  TMessageBoxRecorder& boxes;
  String strDir;
  TXMLFile settings;
  // Declared after the settings, so the form is destroyed while the tree it points to still
  // exists.
  TSendEMailForm form{nullptr};
};

// A session closes with two empty lines after END_LINE, which makes six lines in all.
const std::vector<String> kSentLines = {TSendEMailForm::START_LINE, "Sending mail...", "Mail sent OK!",
                                        TSendEMailForm::END_LINE, "", ""};
// Lacks the cause line, whose text differs from case to case; SessionWithoutCause takes it out
// before the comparison.
const std::vector<String> kFailedLines = {TSendEMailForm::START_LINE, "Sending mail...", "Error During send!",
                                          TSendEMailForm::END_LINE, "", ""};

TEST_F(SendEMailFormTest, ReadsItsSettings) {
  EXPECT_EQ(form.Caption(), "Send E-Mail Message");
  vSetUp("mail.plant.test:2525", "1", "0");
  EXPECT_EQ(form.strGetServerAddress(), "mail.plant.test:2525");
  EXPECT_EQ(form.strGetUserId(), "user_id_to_smtp_server");
  EXPECT_EQ(form.strGetSenderAddress(), "parvolane@plant.test");
  EXPECT_EQ(form.u8GetShowConsole(), 1);
  EXPECT_EQ(form.u8GetAutoHideConsole(), 0);

  // Any number but 0 is on; the console not to be shown is hidden at once.
  form.Show();
  // The form is visible at this point, so loading a 0 has to hide it and not merely store the
  // flag.
  vSetUp("h", "0", "7");
  EXPECT_EQ(form.u8GetShowConsole(), 0);
  EXPECT_EQ(form.u8GetAutoHideConsole(), 1);
  EXPECT_FALSE(form.Visible());

  // Missing sections or keys and mistyped flags read as "" and 0, and are
  // not created.
  settings.Clear();
  settings.AddNode("LAYOUT")->AddAttribute("SHOW_EMAIL_CONSOLE", "yes");
  form.vLoadSettings();
  EXPECT_EQ(form.strGetServerAddress(), "");
  EXPECT_EQ(form.strGetSenderAddress(), "");
  EXPECT_EQ(form.u8GetShowConsole(), 0);
  EXPECT_EQ(form.u8GetAutoHideConsole(), 0);
  EXPECT_EQ(settings.GetNode("EMAIL", false), nullptr);
}

TEST_F(SendEMailFormTest, SentMailArrivesByteExactAndTheConsoleTellsTheSession) {
  SmtpPeer peer(strDir, "ok");
  ASSERT_GT(peer.iPort(), 0);
  vSetUp("127.0.0.1:" + std::to_string(peer.iPort()), "1", "0");

  // A lone dot on a line ends the message in SMTP, so the sender must escape it. The content below
  // shows it back as a single dot with "end" still following.
  vSend("Alarm", "DI1=1 on Pump 7\r\n.\r\nend", "ops@plant.test");

  // The envelope holds the sender first, then the receiver.
  EXPECT_EQ(strReadSmtpFile(strDir + "/envelope.txt"), "parvolane@plant.test\nops@plant.test\n");
  // The date changes with every run, so it is masked as "*"; everything else is compared byte for
  // byte, including the line break added after "end".
  EXPECT_EQ(strWithoutDate(strReadSmtpFile(strDir + "/content.bin")),
            "From: parvolane@plant.test\r\n"
            "To: ops@plant.test\r\n"
            "Subject: Alarm\r\n"
            "Date: *\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=ISO-8859-1\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "\r\n"
            "DI1=1 on Pump 7\r\n.\r\nend\r\n");
  EXPECT_EQ(ConsoleLines(), kSentLines);
  EXPECT_TRUE(form.Visible());
  EXPECT_TRUE(form.CloseButton->Enabled());
  EXPECT_TRUE(boxes.GetTexts().empty());

  form.ClearButton->Click();
  EXPECT_TRUE(ConsoleLines().empty());
  form.CloseButton->Click();
  EXPECT_FALSE(form.Visible());
}

TEST_F(SendEMailFormTest, ConsoleShowsAndHidesAsSet) {
  SmtpPeer peer(strDir, "ok");
  ASSERT_GT(peer.iPort(), 0);
  const String strServer = "127.0.0.1:" + std::to_string(peer.iPort());

  // Not shown: the lines are written all the same.
  vSetUp(strServer, "0", "1");
  vSend("s", "b", "ops@plant.test");
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(ConsoleLines(), kSentLines);

  // Shown while sending, hidden after it; shown again from the menu, it can
  // be closed.
  form.Console->Lines()->Clear();
  // The console was cleared just before, because lines of successive sessions add up and the
  // comparison expects one session.
  vSetUp(strServer, "1", "1");
  bool bShownWhileSending = false;
  form.Console->OnChange = [&](TObject*) {
    // Two lines mean START_LINE and "Sending mail..." are written but no result yet, so visibility
    // is sampled in mid-session.
    if (form.Console->Lines()->Count() == 2) bShownWhileSending = form.Visible();
  };
  vSend("s", "b", "ops@plant.test");
  // The handler refers to a local variable and the form outlives it, so it is taken off again.
  form.Console->OnChange = nullptr;
  EXPECT_TRUE(bShownWhileSending);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(ConsoleLines(), kSentLines);
  form.Show();
  EXPECT_TRUE(form.CloseButton->Enabled());
  form.CloseButton->Click();
  EXPECT_FALSE(form.Visible());
}

TEST_F(SendEMailFormTest, FailuresGiveErrorDuringSendAndTheirCause) {
  SmtpPeer refusing(strDir, "refuse-rcpt");
  ASSERT_GT(refusing.iPort(), 0);
  struct TCase {
    String strServer;
    String strReceiver;
    const char* pCause;  // a part of the cause line
  };
  // The causes come from different stages: the peer rejects the receiver with 550, nothing listens
  // on the port, the address has a space, and the receiver contains a line break, which would
  // otherwise begin a new SMTP command. "onnect" matches with either a capital or a small c.
  const std::vector<TCase> cases = {
      {"127.0.0.1:" + std::to_string(refusing.iPort()), "nobody@plant.test", "550"},
      {"127.0.0.1:" + std::to_string(iClosedLoopbackPort()), "ops@plant.test", "onnect"},
      {"mail server", "ops@plant.test", "Invalid SMTP server address 'mail server'"},
      {"127.0.0.1:9", "ops@plant.test\r\nRCPT TO:<x@evil.test>", "line break or NUL"},
  };
  for (const TCase& testCase : cases) {
    form.Console->Lines()->Clear();
    vSetUp(testCase.strServer, "1", "0");
    vSend("Alarm", "body", testCase.strReceiver);
    const std::vector<String> lines = ConsoleLines();
    // Six lines of kFailedLines plus the cause give seven. It is an ASSERT because lines[3] is
    // read next.
    ASSERT_EQ(lines.size(), 7u) << testCase.strServer;
    EXPECT_NE(lines[3].find(testCase.pCause), String::npos) << lines[3];
    EXPECT_EQ(SessionWithoutCause(), kFailedLines) << testCase.strServer;
    EXPECT_TRUE(form.CloseButton->Enabled());
  }
  EXPECT_TRUE(boxes.GetTexts().empty());
}

}  // namespace
