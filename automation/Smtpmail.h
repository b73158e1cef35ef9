// One plain-text e-mail sent over SMTP: no authentication, no encryption,
// the smtp:// scheme only. The e-mail window calls it for e-mail actions.
#pragma once

#include <cstdint>

#include "platform/SysUtils.h"

struct TSmtpSettings {
  // A host name, an IPv4 address or a bracketed IPv6 address, with an
  // optional ":port" (25 when none).
  String strServerAddress;
  // MAIL FROM and the From header; may be empty.
  String strSenderAddress;
  std::uint32_t u32ConnectTimeoutMs = 10000;
  std::uint32_t u32TotalTimeoutMs = 30000;
};

// Sends one message to every comma-separated address of strReceivers (one
// RCPT TO each), with the headers From, To, Subject, Date, MIME-Version and
// a Latin-1 text/plain content in 8 bits; a subject with bytes outside
// printable ASCII is written as RFC 2047 encoded words. The body's line
// ends become CR LF. Returns "" when the server took the message, else the
// cause, one line. A server address that is not host[:port], no receiver,
// or CR, LF or NUL in an address refuses the send before any connection.
// Threads: any thread; blocks for the whole exchange (at most the total
// time-out).
String strSendSmtpMail(const TSmtpSettings& settings, const String& strSubject, const String& strBody,
                       const String& strReceivers);
