/*
 * Talks to a radio modem over a comm port with plain text commands, to read or set its frequency
 * and to measure signal strength. The public requests go through strSendModemCommand, which clears
 * old packets, writes the command and polls for an answer; the reply is then classified by
 * u8GetReplyType and, where it carries a number, parsed. The requests share one port and one
 * m_Progress, whose changes reach the user interface through OnChange. Failures are shown to the
 * user as well as returned.
 */
#include "shell/Radiomodem.h"

#include <algorithm>
#include <chrono>

#include "comm/Commport.h"
#include "foundation/NorvaBase.h"
#include "platform/EventDispatch.h"
#include "shell/Channelplan.h"

using NorvaBase::vShowErrorMessage;

namespace {

bool bContains(const String& strText, const char* pszPart) { return strText.find(pszPart) != String::npos; }

// A text shorter than the prefix compares as unequal, so no length check is needed here.
bool bStartsWith(const String& strText, const String& strPrefix) { return strText.compare(0, strPrefix.size(), strPrefix) == 0; }

bool bEndsWith(const String& strText, const String& strSuffix) {
  // The size test must come first: the unsigned subtraction would wrap for a shorter text and
  // compare would throw.
  return strText.size() >= strSuffix.size() &&
         strText.compare(strText.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

String strUnexpected(const String& strReply) { return NorvaBase::strEscapeText(strReply, 1); }

}  // namespace

void TChannelProgress::vSetText(const String& strText) {
  m_strText = strText;
  vChanged();
}

void TChannelProgress::vSetValue(std::int32_t i32Value) {
  // std::clamp needs a maximum of at least 0, which vSetMax ensures.
  m_i32Value = std::clamp(i32Value, 0, m_i32Max);
  vChanged();
}

void TChannelProgress::vSetMax(std::int32_t i32Max) {
  m_i32Max = std::max(i32Max, 0);
  // Lowering the maximum pulls the value down with it: a value of 80 becomes 50 when the maximum
  // drops to 50.
  m_i32Value = std::min(m_i32Value, m_i32Max);
  vChanged();
}

void TChannelProgress::vChanged() {
  if (OnChange) OnChange();
}

void vServeEventsFor(std::uint32_t u32Ms) {
  // The condition never holds, so the deadline ends the wait; the steady clock keeps it right when
  // the system time is changed.
  bWaitServingEvents([] { return false; }, std::chrono::steady_clock::now() + std::chrono::milliseconds(u32Ms));
}

// Appended rather than "(" + text: GCC 12 takes the insert at the front for
// an overlapping copy (a false -Wrestrict).
String strTrackedText(const String& strText) {
  return String("(").append(NorvaBase::strEscapeText(strText, 1)).append(")");
}

void TRadioModem::vTrack(const String& strText, std::uint8_t u8Kind) const {
  if (OnTrackerLine) OnTrackerLine(strText, u8Kind);
}

// An empty result means no port or no waiting packet. Dropped packets pass through here too, so
// the tracker shows them as received.
String TRadioModem::strTakePacket() {
  if (m_pCommPort == nullptr || m_pCommPort->u32GetPacketCount() == 0) return "";
  const String strPacket = m_pCommPort->GetPacket(0, true);
  vTrack(strTrackedText(strPacket), DATA_TRACKER_RX);
  return strPacket;
}

void TRadioModem::vDropWaitingPackets() {
  // A late answer of an earlier exchange would otherwise be taken for the
  // reply of the next one.
  while (m_pCommPort != nullptr && m_pCommPort->u32GetPacketCount() > 0) strTakePacket();
}

// Blocks until a modem reply arrives or the polls run out. An empty result means no reply, and
// without a port it comes only after all polls.
String TRadioModem::strSendModemCommand(const String& strCommand, bool bShowProgress) {
  vDropWaitingPackets();
  if (m_pCommPort != nullptr) {
    // The modem takes its commands as plain lines; only this one write goes
    // out without the packet framing.
    m_pCommPort->vSetPacketSentData(false);
    m_pCommPort->WriteString(strCommand + "\r\n");
    m_pCommPort->vSetPacketSentData(true);
  }
  vTrack(strTrackedText(strCommand), DATA_TRACKER_TX);
  if (bShowProgress) m_Progress.vSetValue(m_Progress.i32GetMax());
  for (std::uint32_t u32Poll = 0; u32Poll < MODEM_POLLS; ++u32Poll) {
    // The bar starts full and runs down as the polls are used up; the cast keeps the division
    // signed.
    if (bShowProgress) m_Progress.vAddValue(-m_Progress.i32GetMax() / static_cast<std::int32_t>(MODEM_POLLS));
    const String strPacket = strTakePacket();
    // A packet without the modem's marker is discarded, and its poll still counts.
    if (bIsModemReply(strPacket)) return strPacket;
    Pause(POLL_PAUSE_MS);
  }
  return "";
}

bool TRadioModem::bIsModemReply(const String& strText) { return bContains(strText, "SL:"); }

// The first match wins, so a reply with a unit counts as a measurement even if it also contains
// "OK".
std::uint8_t TRadioModem::u8GetReplyType(const String& strReply) {
  if (!bIsModemReply(strReply)) return REPLY_NOT_MODEM;
  if (bContains(strReply, "dBm")) return REPLY_RSSI;
  if (bContains(strReply, "MHz")) return REPLY_FREQUENCY;
  if (bContains(strReply, "OK")) return REPLY_OK;
  if (bContains(strReply, "ERROR")) return REPLY_ERROR;
  return REPLY_NONE;
}

// Yields the strength without its minus sign, so a larger number is a weaker signal; on failure it
// is 0.
bool TRadioModem::bParseRssi(const String& strReply, std::uint32_t& u32Rssi) {
  u32Rssi = 0;
  if (!bStartsWith(strReply, "SL:-") || !bEndsWith(strReply, " dBm")) return false;
  // Four characters go at each end: "SL:-87 dBm" has 10, which leaves the 2 digits "87".
  const String strDigits = strReply.substr(4, strReply.size() - 8);
  // Nine digits at most stay below the 32-bit limit, so neither stoul nor the cast can overflow.
  if (strDigits.empty() || strDigits.size() > 9) return false;
  if (!std::all_of(strDigits.begin(), strDigits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  u32Rssi = static_cast<std::uint32_t>(std::stoul(strDigits));
  return true;
}

std::uint32_t TRadioModem::u32ParseFrequency(const String& strReply) {
  if (!bStartsWith(strReply, "SL:") || !bEndsWith(strReply, " MHz") || strReply.size() < 7) return 0;
  // Cuts 3 characters in front and 4 behind: "SL:869.5 MHz" gives "869.5".
  return u32TextToFrequency(strReply.substr(3, strReply.size() - 7));
}

bool TRadioModem::bCheckCurrentChannel() {
  m_Progress.vSetText("Checking current channel... ");
  m_Progress.vSetValue(0);
  const String strReply = strSendModemCommand("SL&F?", false);
  const std::uint32_t u32Frequency = u32ParseFrequency(strReply);
  bool bResult = false;
  if (strReply.empty()) {
    vShowErrorMessage("Check current channel error (No response from modem)!");
  } else if (u8GetReplyType(strReply) != REPLY_FREQUENCY || u32Frequency == 0) {
    vShowErrorMessage("Check current channel Error (Unexpected response from modem)! [" + strUnexpected(strReply) + "]");
  } else {
    m_u32CurrentFrequency = u32Frequency;
    bResult = true;
  }
  m_Progress.vSetValue(100);
  m_Progress.vSetText("Check current channel finished...");
  // Fires after a failure too; m_u32CurrentFrequency then still holds its earlier value.
  if (OnCurrentChannelChecked) OnCurrentChannelChecked();
  return bResult;
}

// With bStore, false can also mean that the modem took the new frequency but did not confirm
// storing it.
bool TRadioModem::bSetMasterChannel(std::uint32_t u32Frequency, bool bStore) {
  const String strReply = strSendModemCommand("SL&F=" + strFrequencyToText(u32Frequency), false);
  bool bResult = u8GetReplyType(strReply) == REPLY_OK;
  if (!bResult) {
    vShowErrorMessage("Change Master Channel Error (Unexpected response from modem)! [" + strUnexpected(strReply) + "]");
  } else if (bStore) {
    Pause(POLL_PAUSE_MS);
    if (u8GetReplyType(strSendModemCommand("SL**>", true)) != REPLY_OK) {
      vShowErrorMessage("Cannot save current channel to master!");
      bResult = false;
    }
  }
  Pause(POLL_PAUSE_MS);
  return bResult;
}

// Returns the mean strength, rounded down: samples of 80, 81 and 83 give 244 / 3 = 81. One failed
// sample abandons the scan with 0, as does a sample count of 0.
std::uint32_t TRadioModem::u32ScanChannel(std::uint32_t u32Frequency, std::uint32_t u32Samples) {
  m_Progress.vSetText("Scanning Channel " + strChannelText(u32Frequency) + "...");
  m_Progress.vSetValue(0);
  if (u32Samples == 0) return 0;
  std::uint64_t u64Sum = 0;
  for (std::uint32_t u32Sample = 0; u32Sample < u32Samples; ++u32Sample) {
    m_Progress.vAddValue(m_Progress.i32GetMax() / static_cast<std::int32_t>(u32Samples));
    const String strReply = strSendModemCommand("SL@F?", false);
    std::uint32_t u32Rssi = 0;
    if (strReply.empty()) {
      vShowErrorMessage("Channel Scan Error (No response from modem)!");
      return 0;
    }
    if (u8GetReplyType(strReply) != REPLY_RSSI || !bParseRssi(strReply, u32Rssi)) {
      vShowErrorMessage("Channel Scan Error 'Unexpected response from modem!' [" + strUnexpected(strReply) + "]");
      return 0;
    }
    u64Sum += u32Rssi;
  }
  m_Progress.vSetText("Channel Scan finished...");
  return static_cast<std::uint32_t>(u64Sum / u32Samples);
}

// Returns 0 after an error, which the user has then already been shown.
std::uint32_t TRadioModem::u32RequestLastRssi() {
  m_Progress.vSetText("Requesting last RSSI...");
  m_Progress.vSetValue(0);
  const String strReply = strSendModemCommand("SL@R?", false);
  std::uint32_t u32Rssi = 0;
  if (strReply.empty()) {
    vShowErrorMessage("Request RSSI Error (No response from modem)!");
  } else if (u8GetReplyType(strReply) != REPLY_RSSI || !bParseRssi(strReply, u32Rssi)) {
    vShowErrorMessage("Rquest RSSI Error 'Unexpected response from modem!' [" + strUnexpected(strReply) + "]");
  }
  m_Progress.vSetText("Request RSSI finished...");
  return u32Rssi;
}
