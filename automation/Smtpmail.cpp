/*
 * Sends one plain-text mail through libcurl and returns "" or a one-line cause. strSendSmtpMail
 * first turns the server address into a URL, splits the receivers and checks the addresses, so bad
 * input fails before any connection. It then builds the whole message in memory and lets libcurl
 * fetch it piece by piece through szReadUpload. Two more callbacks serve the transfer: one keeps
 * the server's last reply for the cause, the other ends the transfer when the program closes.
 */
#include "automation/Smtpmail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Thread.h"

namespace {

bool bIsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// "host", "host:port", "[v6]" or "[v6]:port" as an smtp:// URL; "" when the
// text is none of these.
String strServerUrl(const String& strAddress) {
  String strPort = "25";
  std::size_t szHostEnd = 0;
  if (!strAddress.empty() && strAddress[0] == '[') {
    // "[::1]:2525" has its bracket at 4, so the text inside is "::1"; the step past the bracket
    // leaves szHostEnd at 5, on the colon before the port. "[]" is refused.
    szHostEnd = strAddress.find(']');
    if (szHostEnd == String::npos || szHostEnd == 1) return "";
    const String strInside = strAddress.substr(1, szHostEnd - 1);
    const bool bIpv6 = std::all_of(strInside.begin(), strInside.end(), [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
    });
    if (!bIpv6) return "";
    ++szHostEnd;
  } else {
    // An IPv6 address without brackets fails: "::1" has an empty host, and "fe80::1" leaves ":1"
    // as its port, which is no number.
    szHostEnd = strAddress.find(':');
    if (szHostEnd == String::npos) szHostEnd = strAddress.size();
    if (szHostEnd == 0 || !std::all_of(strAddress.begin(), strAddress.begin() + szHostEnd, bIsHostCharacter)) {
      return "";
    }
  }
  if (szHostEnd < strAddress.size()) {
    if (strAddress[szHostEnd] != ':') return "";
    strPort = strAddress.substr(szHostEnd + 1);
    std::uint32_t u32Port = 0;
    const char* pEnd = strPort.data() + strPort.size();
    const auto result = std::from_chars(strPort.data(), pEnd, u32Port);
    // Comparing with pEnd refuses trailing text such as "25x"; a number too large for 32 bits
    // comes back as an error, and 0 and 65536 fail the range.
    if (strPort.empty() || result.ec != std::errc() || result.ptr != pEnd || u32Port == 0 || u32Port > 65535) {
      return "";
    }
  }
  return "smtp://" + strAddress.substr(0, szHostEnd) + ":" + strPort;
}

// The explicit length 3 keeps the NUL in the searched set; without it the string would end before
// the NUL.
bool bHasLineBreakOrNul(const String& strText) { return strText.find_first_of(String("\r\n\0", 3)) != String::npos; }

String strTrimBlanks(const String& strText) {
  const std::size_t szFirst = strText.find_first_not_of(" \t");
  if (szFirst == String::npos) return "";
  return strText.substr(szFirst, strText.find_last_not_of(" \t") - szFirst + 1);
}

// Empty entries vanish: "a@x, ,b@y," gives two receivers. At the last entry szComma is npos, and
// substr cuts the huge count down to what is left.
std::vector<String> SplitReceivers(const String& strReceivers) {
  std::vector<String> receivers;
  std::size_t szFrom = 0;
  for (;;) {
    const std::size_t szComma = strReceivers.find(',', szFrom);
    const String strOne = strTrimBlanks(strReceivers.substr(szFrom, szComma - szFrom));
    if (!strOne.empty()) receivers.push_back(strOne);
    if (szComma == String::npos) break;
    szFrom = szComma + 1;
  }
  return receivers;
}

String strBase64(const String& strBytes) {
  static const char acDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  String strText;
  for (std::size_t i = 0; i < strBytes.size(); i += 3) {
    // The casts to unsigned char matter: a Latin-1 byte from 128 up could otherwise be
    // sign-extended and spoil the neighbouring digits. The single byte "A" (0x41) gives the group
    // 0x410000 and the text "QQ==".
    std::uint32_t u32Group = static_cast<unsigned char>(strBytes[i]) << 16;
    if (i + 1 < strBytes.size()) u32Group |= static_cast<unsigned char>(strBytes[i + 1]) << 8;
    if (i + 2 < strBytes.size()) u32Group |= static_cast<unsigned char>(strBytes[i + 2]);
    strText += acDigits[(u32Group >> 18) & 63];
    strText += acDigits[(u32Group >> 12) & 63];
    strText += i + 1 < strBytes.size() ? acDigits[(u32Group >> 6) & 63] : '=';
    strText += i + 2 < strBytes.size() ? acDigits[u32Group & 63] : '=';
  }
  return strText;
}

// Printable ASCII stands as it is; anything else (Latin-1 letters, and
// control bytes, which would otherwise break the header apart) goes into
// encoded words of at most 75 characters, on folded lines.
String strSubjectHeader(const String& strSubject) {
  const bool bPlain = std::all_of(strSubject.begin(), strSubject.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127;
  });
  if (bPlain) return strSubject;
  // 45 bytes give 60 base64 characters: with "=?ISO-8859-1?B?" and "?=" 77 is
  // too long, so 42 bytes (56 characters, 73 in all) per word.
  constexpr std::size_t BYTES_PER_WORD = 42;
  String strHeader;
  for (std::size_t i = 0; i < strSubject.size(); i += BYTES_PER_WORD) {
    // The blank after the line break marks a continuation of the same header. A cut after 42 bytes
    // cannot split a character, as Latin-1 has one byte for each.
    if (i > 0) strHeader += "\r\n ";
    strHeader += "=?ISO-8859-1?B?" + strBase64(strSubject.substr(i, BYTES_PER_WORD)) + "?=";
  }
  return strHeader;
}

// RFC 5322 date in English whatever the process locale says.
String strDateHeader() {
  static const char* const apDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const apMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Mails are sent from a worker thread, so the time goes into a local buffer rather than the one
  // localtime shares.
  localtime_r(&now, &local);
  const long lOffsetMinutes = local.tm_gmtoff / 60;
  char acText[64];
  // The sign comes from the whole offset and the digits from its absolute value: -210 minutes
  // gives "-0330", and -30 still gives "-0030" although its hour part is 0.
  std::snprintf(acText, sizeof(acText), "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", apDays[local.tm_wday],
                local.tm_mday, apMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, lOffsetMinutes < 0 ? '-' : '+', std::labs(lOffsetMinutes) / 60,
                std::labs(lOffsetMinutes) % 60);
  return acText;
}

// Every line end (CR LF, lone LF, lone CR) as CR LF.
String strCrLfLines(const String& strText) {
  String strLines;
  for (std::size_t i = 0; i < strText.size(); ++i) {
    if (strText[i] == '\r' || strText[i] == '\n') {
      strLines += "\r\n";
      // Takes the LF of a CR LF pair along with its CR, which would otherwise count as two line
      // ends; LF followed by CR does count as two.
      if (strText[i] == '\r' && i + 1 < strText.size() && strText[i + 1] == '\n') ++i;
    } else {
      strLines += strText[i];
    }
  }
  return strLines;
}

// Reading position in a message that is referenced, not copied, so the message must outlive the
// transfer.
struct TUpload {
  const String& strData;
  std::size_t szSent = 0;
};

std::size_t szReadUpload(char* pBuffer, std::size_t szSize, std::size_t szCount, void* pUser) {
  auto* pUpload = static_cast<TUpload*>(pUser);
  // szSent never passes the message size, so the subtraction cannot wrap. At the end it yields 0,
  // which libcurl takes as the end of the data.
  const std::size_t szTaken = std::min(szSize * szCount, pUpload->strData.size() - pUpload->szSent);
  std::memcpy(pBuffer, pUpload->strData.data() + pUpload->szSent, szTaken);
  pUpload->szSent += szTaken;
  return szTaken;
}

// Keeps the server's last reply line, for a failure's cause: libcurl's own
// text does not always carry it ("Weird server reply" for a refused DATA).
int iKeepServerReply(CURL*, curl_infotype type, char* pData, std::size_t szSize, void* pUser) {
  if (type == CURLINFO_HEADER_IN) {
    // libcurl's data has no closing NUL, hence the explicit size.
    String strLine(pData, szSize);
    while (!strLine.empty() && (strLine.back() == '\r' || strLine.back() == '\n')) strLine.pop_back();
    if (!strLine.empty()) *static_cast<String*>(pUser) = strLine;
  }
  return 0;
}

// At the application's end a send still running is asked to stop: libcurl
// asks this about once a second even while the server says nothing.
int iStopWhenAsked(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return bOffGuiWorkStopping() ? 1 : 0; }

void vInitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

String strSendSmtpMail(const TSmtpSettings& settings, const String& strSubject, const String& strBody,
                       const String& strReceivers) {
  const String strUrl = strServerUrl(settings.strServerAddress);
  if (strUrl.empty()) return "Invalid SMTP server address '" + settings.strServerAddress + "'";
  const std::vector<String> receivers = SplitReceivers(strReceivers);
  if (receivers.empty()) return "No receiver address";
  // Addresses go into the headers and the SMTP commands as they stand. A line break would start a
  // new line there, and a NUL would end the c_str() given to libcurl early. The subject needs no
  // such check, since strSubjectHeader encodes control bytes.
  if (bHasLineBreakOrNul(settings.strSenderAddress) ||
      std::any_of(receivers.begin(), receivers.end(), bHasLineBreakOrNul)) {
    return "Invalid address: line break or NUL in an address";
  }

  String strTo;
  for (const String& strReceiver : receivers) strTo += (strTo.empty() ? "" : ", ") + strReceiver;
  const String strMessage = "From: " + settings.strSenderAddress + "\r\nTo: " + strTo +
                            "\r\nSubject: " + strSubjectHeader(strSubject) + "\r\nDate: " + strDateHeader() +
                            "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"
                            "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                            strCrLfLines(strBody);

  vInitCurlOnce();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> pCurl(curl_easy_init(), curl_easy_cleanup);
  if (!pCurl) return "Cannot start the mail transfer";
  curl_slist* pRecipients = nullptr;
  for (const String& strReceiver : receivers) pRecipients = curl_slist_append(pRecipients, strReceiver.c_str());
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(pRecipients, curl_slist_free_all);

  TUpload upload{strMessage};
  // Starts empty so that, after a failure, an untouched buffer shows that libcurl left no text of
  // its own.
  char acError[CURL_ERROR_SIZE] = "";
  CURL* pHandle = pCurl.get();
  curl_easy_setopt(pHandle, CURLOPT_URL, strUrl.c_str());
  curl_easy_setopt(pHandle, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(pHandle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
  curl_easy_setopt(pHandle, CURLOPT_MAIL_FROM, settings.strSenderAddress.c_str());
  curl_easy_setopt(pHandle, CURLOPT_MAIL_RCPT, pRecipients);
  curl_easy_setopt(pHandle, CURLOPT_READFUNCTION, szReadUpload);
  curl_easy_setopt(pHandle, CURLOPT_READDATA, &upload);
  curl_easy_setopt(pHandle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(pHandle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(strMessage.size()));
  // curl_easy_setopt is variadic and converts nothing: number options must arrive as long, the
  // _LARGE size above as curl_off_t.
  curl_easy_setopt(pHandle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.u32ConnectTimeoutMs));
  curl_easy_setopt(pHandle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.u32TotalTimeoutMs));
  // No SIGALRM for name look-ups: other threads of ours must not see it.
  curl_easy_setopt(pHandle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(pHandle, CURLOPT_ERRORBUFFER, acError);
  String strServerReply;
  curl_easy_setopt(pHandle, CURLOPT_DEBUGFUNCTION, iKeepServerReply);
  curl_easy_setopt(pHandle, CURLOPT_DEBUGDATA, &strServerReply);
  // libcurl calls the debug function only in verbose mode; without this strServerReply would stay
  // empty.
  curl_easy_setopt(pHandle, CURLOPT_VERBOSE, 1L);
  // A non-zero return makes the transfer fail, so a stopped mail comes back with a cause. The
  // callback runs only while NOPROGRESS is 0.
  curl_easy_setopt(pHandle, CURLOPT_XFERINFOFUNCTION, iStopWhenAsked);
  curl_easy_setopt(pHandle, CURLOPT_NOPROGRESS, 0L);
  const CURLcode result = curl_easy_perform(pHandle);
  if (result == CURLE_OK) return "";
  String strCause = acError[0] != '\0' ? String(acError) : String(curl_easy_strerror(result));
  // A last reply such as "550 No such user" is added as "(server: 550 No such user)". One starting
  // with 2 reports success and explains no failure, and a reply already in libcurl's text is not
  // repeated.
  if (!strServerReply.empty() && !strServerReply.starts_with("2") && strCause.find(strServerReply) == String::npos) {
    strCause += " (server: " + strServerReply + ")";
  }
  std::replace_if(strCause.begin(), strCause.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return strCause;
}
