/*
 * Sends mail through strSendSmtpMail to servers on loopback, then checks both the text it returns
 * and the message that arrived. An empty return means the mail was accepted; any other text is the
 * cause of the failure. Each test has a temporary folder of its own, where SmtpPeer puts its
 * script and records the envelope and content, which the test reads back once the call has
 * returned. The time-out test uses a bare listening socket instead of the peer, and the bad-input
 * cases start no server at all.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "automation/Smtpmail.h"
#include "tests/automation/SmtpPeer.h"

namespace {

class SmtpMailTest : public ::testing::Test {
 protected:
  SmtpMailTest() {
    // mkdtemp writes the final name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char dirTemplate[] = "/tmp/smtp-test-XXXXXX";
    strDir_ = mkdtemp(dirTemplate);
  }
  // Runs after the test body, whose local peers have by then been stopped and waited for, so no
  // peer still writes into the folder.
  ~SmtpMailTest() override { std::filesystem::remove_all(strDir_); }

  // A file that was not written reads as "", so a missing record shows up as a failed comparison.
  String strRead(const char* pName) const { return strReadSmtpFile(strDir_ + "/" + pName); }

  TSmtpSettings settings(int iPort) const {
    TSmtpSettings result;
    result.strServerAddress = "127.0.0.1:" + std::to_string(iPort);
    result.strSenderAddress = "parvolane@plant.test";
    result.u32ConnectTimeoutMs = 2000;
    result.u32TotalTimeoutMs = 5000;
    return result;
  }

  String strDir_;
};

TEST_F(SmtpMailTest, MessageArrivesByteExactButForTheDate) {
  SmtpPeer peer(strDir_, "ok");
  ASSERT_GT(peer.iPort(), 0);
  // Covers a CRLF, a line holding just a dot (which ends the message in SMTP unless it is
  // escaped), a bare LF, Latin-1 bytes and a missing final line break. The bare LF must arrive as
  // CRLF, a CRLF must be added at the end, and the dot line must survive.
  const String strBody = "DI1=1 on Pump\r\n.\r\nend\nlast \xE9t\xE9";
  // Blanks around an address are dropped, and the trailing comma adds no third receiver.
  EXPECT_EQ(strSendSmtpMail(settings(peer.iPort()), "Alarm", strBody, " ops@plant.test , boss@plant.test,"), "");
  EXPECT_EQ(strRead("envelope.txt"), "parvolane@plant.test\nops@plant.test\nboss@plant.test\n");
  EXPECT_EQ(strWithoutDate(strRead("content.bin")),
            "From: parvolane@plant.test\r\n"
            "To: ops@plant.test, boss@plant.test\r\n"
            "Subject: Alarm\r\n"
            "Date: *\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=ISO-8859-1\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "\r\n"
            "DI1=1 on Pump\r\n.\r\nend\r\nlast \xE9t\xE9\r\n");
}

TEST_F(SmtpMailTest, SubjectOutsidePrintableAsciiIsEncoded) {
  SmtpPeer peer(strDir_, "ok");
  ASSERT_GT(peer.iPort(), 0);
  // The literal is split because a hex escape takes every hex digit that follows: "\xDCbe" would
  // swallow the b and the e.
  EXPECT_EQ(strSendSmtpMail(settings(peer.iPort()), "\xDC" "berdruck in Halle 3 \xB0" "C", "x", "ops@plant.test"), "");
  EXPECT_NE(strRead("content.bin").find("\r\nSubject: =?ISO-8859-1?B?3GJlcmRydWNrIGluIEhhbGxlIDMgsEM=?=\r\n"),
            String::npos);
  // A line break in the subject cannot start a header of its own.
  EXPECT_EQ(strSendSmtpMail(settings(peer.iPort()), "a\r\nBcc: x@evil.test", "x", "ops@plant.test"), "");
  // The peer overwrites content.bin for each message, so this is the second mail alone.
  const String strContent = strRead("content.bin");
  EXPECT_EQ(strContent.find("Bcc:"), String::npos) << strContent;
  EXPECT_NE(strContent.find("Subject: =?ISO-8859-1?B?"), String::npos);
}

TEST_F(SmtpMailTest, FailuresGiveTheirCause) {
  SmtpPeer refuseRcpt(strDir_, "refuse-rcpt");
  ASSERT_GT(refuseRcpt.iPort(), 0);
  const String strRcpt = strSendSmtpMail(settings(refuseRcpt.iPort()), "s", "b", "nobody@plant.test");
  EXPECT_NE(strRcpt.find("550"), String::npos) << strRcpt;

  // Both peers share the folder and the script file; the mode on the command line tells them
  // apart.
  SmtpPeer refuseData(strDir_, "refuse-data");
  ASSERT_GT(refuseData.iPort(), 0);
  const String strData = strSendSmtpMail(settings(refuseData.iPort()), "s", "b", "ops@plant.test");
  EXPECT_NE(strData.find("554 5.6.0 Message refused"), String::npos) << strData;

  // Nobody listens on a port we held and closed.
  const String strRefused = strSendSmtpMail(settings(iClosedLoopbackPort()), "s", "b", "ops@plant.test");
  EXPECT_NE(strRefused, "");
  EXPECT_EQ(strRefused.find('\n'), String::npos);
}

TEST_F(SmtpMailTest, SilentServerEndsAtTheTimeOut) {
  const int fdSilent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fdSilent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(fdSilent, 4), 0);
  // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back.
  socklen_t length = sizeof(address);
  getsockname(fdSilent, reinterpret_cast<sockaddr*>(&address), &length);
  TSmtpSettings silent = settings(ntohs(address.sin_port));
  // The kernel completes the connection from the listen queue, so the connect time-out does not
  // apply and the wait for the greeting must end at this limit.
  silent.u32TotalTimeoutMs = 500;
  const String strCause = strSendSmtpMail(silent, "s", "b", "ops@plant.test");
  close(fdSilent);
  EXPECT_NE(strCause.find("timed out"), String::npos) << strCause;
}

TEST_F(SmtpMailTest, BadInputIsRefusedBeforeConnecting) {
  // Port 9 on loopback: any connection attempt would fail with another text.
  struct TCase {
    const char* pServer;
    const char* pSender;
    const char* pReceivers;
    const char* pCause;
  };
  // The first seven rows fail on the server address, 65536 being one above the highest port. The
  // last three have a valid server, so the address checks are reached.
  const std::vector<TCase> cases = {
      {"", "a@b.test", "c@d.test", "Invalid SMTP server address ''"},
      {"smtp://host", "a@b.test", "c@d.test", "Invalid SMTP server address 'smtp://host'"},
      {"host:0", "a@b.test", "c@d.test", "Invalid SMTP server address 'host:0'"},
      {"host:65536", "a@b.test", "c@d.test", "Invalid SMTP server address 'host:65536'"},
      {"host:25:1", "a@b.test", "c@d.test", "Invalid SMTP server address 'host:25:1'"},
      {"host/path", "a@b.test", "c@d.test", "Invalid SMTP server address 'host/path'"},
      {"[fe80::1%eth0]", "a@b.test", "c@d.test", "Invalid SMTP server address '[fe80::1%eth0]'"},
      {"127.0.0.1:9", "a@b.test", " , ", "No receiver address"},
      {"127.0.0.1:9", "a@b.test\r\nRCPT TO:<x@y>", "c@d.test", "Invalid address: line break or NUL in an address"},
      {"127.0.0.1:9", "a@b.test", "c@d.test\n", "Invalid address: line break or NUL in an address"},
  };
  for (const TCase& testCase : cases) {
    TSmtpSettings given;
    given.strServerAddress = testCase.pServer;
    given.strSenderAddress = testCase.pSender;
    EXPECT_EQ(strSendSmtpMail(given, "s", "b", testCase.pReceivers), testCase.pCause) << testCase.pServer;
  }
  TSmtpSettings nul;
  nul.strServerAddress = "127.0.0.1:9";
  EXPECT_EQ(strSendSmtpMail(nul, "s", "b", String("c@d.test\0x", 10)), "Invalid address: line break or NUL in an address");
}

}  // namespace
