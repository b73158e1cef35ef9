// Test helper: a local SMTP server (python3 aiosmtpd) on a free loopback
// port that records the envelope and the raw message in a folder, or
// refuses RCPT (550) or DATA (554); a loopback port nobody listens on; and a
// mail server that takes connections and never says a word.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/SysUtils.h"

inline const char* const SMTP_PEER_SCRIPT = R"PY(
import asyncio, os, sys
from aiosmtpd.smtp import SMTP

mode, folder = sys.argv[1], sys.argv[2]

class Handler:
    async def handle_RCPT(self, server, session, envelope, address, options):
        if mode == "refuse-rcpt":
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if mode == "refuse-data":
            return "554 5.6.0 Message refused"
        with open(os.path.join(folder, "envelope.txt"), "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        with open(os.path.join(folder, "content.bin"), "wb") as f:
            f.write(envelope.original_content)
        with open(os.path.join(folder, "receivers.txt"), "a") as f:
            f.write("\n".join(envelope.rcpt_tos) + "\n")
        return "250 Message accepted"

async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Handler()), "127.0.0.1", 0)
    print("PORT", server.sockets[0].getsockname()[1], "PID", os.getpid(), flush=True)
    await asyncio.sleep(3600)

asyncio.run(main())
)PY";

// mode: "ok", "refuse-rcpt" or "refuse-data". The peer writes
// envelope.txt (sender, then one receiver a line) and content.bin (the
// message as received) of the last message into the folder, and appends
// the receivers of each message to receivers.txt, in the order received.
class SmtpPeer {
 public:
  SmtpPeer(const String& strFolder, const char* pMode) {
    const String strScript = strFolder + "/smtp_peer.py";
    std::ofstream(strScript) << SMTP_PEER_SCRIPT;
    const String strCommand = "exec /usr/bin/python3 '" + strScript + "' " + pMode + " '" + strFolder + "'";
    pPipe_ = popen(strCommand.c_str(), "r");
    if (pPipe_ != nullptr && std::fscanf(pPipe_, " PORT %d PID %d", &iPort_, &iPid_) != 2) iPort_ = 0;
  }
  ~SmtpPeer() {
    if (iPid_ > 0) kill(iPid_, SIGTERM);
    if (pPipe_ != nullptr) pclose(pPipe_);
  }
  SmtpPeer(const SmtpPeer&) = delete;
  SmtpPeer& operator=(const SmtpPeer&) = delete;
  int iPort() const { return iPort_; }

 private:
  FILE* pPipe_ = nullptr;
  int iPort_ = 0;
  int iPid_ = 0;
};

// A loopback port that was free a moment ago: held, then closed.
inline int iClosedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return 0;
  }
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// A listener on a free loopback port that never accepts: the kernel
// completes a client's connection and the client then waits for a greeting
// that never comes. Closing it resets the connections waiting in its queue.
class SilentSmtpServer {
 public:
  SilentSmtpServer() : iFd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(iFd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(iFd_, 8) == 0 &&
        getsockname(iFd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      iPort_ = ntohs(address.sin_port);
    }
  }
  ~SilentSmtpServer() { vClose(); }
  SilentSmtpServer(const SilentSmtpServer&) = delete;
  SilentSmtpServer& operator=(const SilentSmtpServer&) = delete;
  int iPort() const { return iPort_; }
  // A client's connection waits in the queue, its greeting never coming.
  bool bConnectionWaiting() const {
    pollfd listener{iFd_, POLLIN, 0};
    return poll(&listener, 1, 0) == 1;
  }
  // Takes the connection waiting in the queue: whether its client has closed
  // it already (the end of its data has arrived).
  bool bWaitingConnectionClosed() const {
    const int iConnection = accept(iFd_, nullptr, nullptr);
    if (iConnection < 0) return false;
    char c = 0;
    const bool bClosed = recv(iConnection, &c, 1, MSG_DONTWAIT) == 0;
    close(iConnection);
    return bClosed;
  }
  void vClose() {
    if (iFd_ >= 0) close(iFd_);
    iFd_ = -1;
  }

 private:
  int iFd_;
  int iPort_ = 0;
};

inline String strReadSmtpFile(const String& strPath) {
  std::ifstream file(strPath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The message with its Date header's value replaced by "*"; "" when the
// message has no Date header of the RFC 5322 form.
inline String strWithoutDate(String strContent) {
  static const std::regex datePattern(
      "Date: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} [+-]\\d{4}\r\n");
  std::smatch date;
  if (!std::regex_search(strContent, date, datePattern)) return "";
  strContent.replace(date.position(0), date.length(0), "Date: *\r\n");
  return strContent;
}
