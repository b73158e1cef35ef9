/*
 * Builds requests to the slaves, sends them over the master modem's port and combines these
 * exchanges into channel operations on the whole network. An exchange runs from pNewRequest
 * through vSendSlavePacket to vAwaitAnswer, which matches incoming packets against the addressed
 * slave. Request and answer share the one packet inside Prot, so a request is used up once the
 * waiting begins. A slave is reached on the channel it listens on, so the operations retune the
 * master and rely on the modem's current frequency staying unchanged as the way back. Gathering
 * with vMoveAllSlaves needs the frequencies that bFindSlaves puts into the entries.
 */
#include "shell/Slavechannels.h"

#include "comm/Commport.h"
#include "foundation/NorvaBase.h"
#include "shell/Channelplan.h"
#include "shell/Channelscan.h"
#include "shell/Radiomodem.h"

using NorvaBase::bAskQuestion;
using NorvaBase::vShowErrorMessage;
using NorvaBase::vShowInfoMessage;

namespace {

// The first column of the result lists: the text padded with blanks to 32
// characters (a longer text is kept whole).
String strPadded(String strText) {
  if (strText.size() < 32) strText.append(32 - strText.size(), ' ');
  return strText;
}

// The separator goes in front of a line once there is text, so the result has no trailing line
// break.
String strJoinLines(const std::vector<String>& lines) {
  String strText;
  for (const String& strLine : lines) strText += (strText.empty() ? "" : "\r\n") + strLine;
  return strText;
}

// Does the parsed answer carry the address of the slave that sent it?
bool bNamesSender(const TVexonProtocolDataPacket& answer) {
  // The two P2P types are treated as carrying no sender address, so vAwaitAnswer cannot check them
  // against a slave.
  const std::uint8_t u8Type = answer.u8GetPacketType();
  return u8Type != vptNONE && u8Type != vptP2P_ACK && u8Type != vptP2P_NACK;
}

}  // namespace

TSlaveChannels::TSlaveChannels(TRadioModem& modem, TChannelScanner& scanner) : m_Modem(modem), m_Scanner(scanner) {}

// Without a GetSlaves callback the operations see an empty network instead of calling an empty
// function object.
std::vector<TChannelSlave> TSlaveChannels::Slaves() const { return GetSlaves ? GetSlaves() : std::vector<TChannelSlave>{}; }

void TSlaveChannels::vMakeEntries(TSlaveChannelEntries& entries) const {
  // Must come before the adding, because the entries all go in under the same key. Entries already
  // in the list are not removed here.
  entries.u8UniqueKeys = 0;
  for (const TChannelSlave& slave : Slaves()) {
    auto* pEntry = new TSlaveChannelEntry;
    pEntry->Slave = slave;
    entries.strAddItem(pEntry, "");
  }
}

// Returns Prot's own packet, not a new object: it holds the request only until the next parse or
// the next pNewRequest, so build and send one request at a time.
TVexonProtocolDataPacket* TSlaveChannels::pNewRequest(std::uint8_t u8Type, const TChannelSlave& slave) {
  TVexonProtocolDataPacket* pPacket = Prot.pGetPacket();
  // The packet may still hold the previous answer, whose fields would otherwise leak into this
  // request.
  pPacket->vClearData();
  pPacket->vSetPacketType(u8Type);
  pPacket->vSetMasterAddress(GetMasterAddress ? GetMasterAddress() : 0);
  pPacket->vSetSlaveAddress(slave.u32Address);
  if (u8Type != vptPNG) pPacket->vSetPortTypesFromText(slave.strExtensions);
  return pPacket;
}

// Polls until an answer of the slave arrives or the polls are used up. A rejected packet uses up a
// poll and its pause too, so 20 polls of 100 ms wait about 2 s at most, however much other traffic
// comes in.
TVexonProtocolDataPacket TSlaveChannels::vAwaitAnswer(std::uint16_t u16Polls, bool bShowProgress,
                                                      std::uint32_t u32Slave) {
  TChannelProgress& progress = m_Modem.Progress();
  if (bShowProgress) progress.vSetValue(progress.i32GetMax());
  String strAnswer;
  for (std::uint16_t u16Poll = 0; u16Poll < u16Polls && strAnswer.empty(); ++u16Poll) {
    // The bar counts down from full as the time runs out: with a maximum of 100 and 50 polls, a
    // poll takes off 2. The division is reached only inside the loop, so zero polls do no harm.
    if (bShowProgress) progress.vAddValue(-progress.i32GetMax() / u16Polls);
    const String strPacket = m_Modem.strTakePacket();
    if (!strPacket.empty()) {
      // A late answer of another slave, or a text that is no answer at all,
      // would otherwise count as this slave's.
      Prot.ParseData(strPacket);
      const TVexonProtocolDataPacket* pParsed = Prot.pGetPacket();
      // In an answer the master address field holds the sender, hence the comparison with the
      // slave's address. An answer type without a sender is accepted as it is.
      const bool bOwnAnswer = pParsed->u8GetPacketType() != vptNONE &&
                              (!bNamesSender(*pParsed) || pParsed->u32GetMasterAddress() == u32Slave);
      if (bOwnAnswer) strAnswer = strPacket;
    }
    if (strAnswer.empty()) m_Modem.Pause(TRadioModem::POLL_PAUSE_MS);
  }
  // Parsed again because Prot may still hold a rejected packet. After a timeout this resets it to
  // type 0, which callers test as vptNONE. The result is returned as a copy, so later exchanges do
  // not change it.
  Prot.ParseData(strAnswer);
  return *Prot.pGetPacket();
}

TVexonProtocolDataPacket TSlaveChannels::vSendSlavePacket(std::uint16_t u16Polls, bool bShowProgress,
                                                          TVexonProtocolDataPacket& packet) {
  // Type, address and text are taken out first: packet is usually Prot's own, and the parsing in
  // vAwaitAnswer overwrites it.
  const std::uint8_t u8Type = packet.u8GetPacketType();
  const std::uint32_t u32Slave = packet.u32GetSlaveAddress();
  const String strText = packet.strBuildPacketText();
  // Done before the write, so that a packet left from an earlier exchange cannot pass for the
  // answer to this one.
  m_Modem.vDropWaitingPackets();
  if (TCommPort* pPort = m_Modem.pGetCommPort()) {
    pPort->vSetPacketSentData(true);
    pPort->WriteString(strText);
  }
  m_Modem.vTrack(strGetPacketTypeName(u8Type) + " " + strTrackedText(strText), DATA_TRACKER_TX);
  TVexonProtocolDataPacket answer = vAwaitAnswer(u16Polls, bShowProgress, u32Slave);
  // Follows a channel change even when no answer came. It tests the saved type, as the packet no
  // longer holds the request.
  if (u8Type == vptCHC) m_Modem.Pause(CHANGE_SETTLE_MS);
  return answer;
}

// Drops no waiting packets, unlike vSendSlavePacket, so a second answer that arrived right behind
// the first is still found.
TVexonProtocolDataPacket TSlaveChannels::vReceiveSlavePacket(std::uint16_t u16Polls, bool bShowProgress,
                                                             std::uint32_t u32Slave) {
  return vAwaitAnswer(u16Polls, bShowProgress, u32Slave);
}

// The master must already be on the slave's present channel. An answer other than vptNACK counts
// as success, and the change is not stored until bStoreSlaveChannel.
bool TSlaveChannels::bChangeSlaveChannel(const TChannelSlave& slave, std::uint32_t u32Frequency, bool bShowErrors) {
  TVexonProtocolDataPacket* pRequest = pNewRequest(vptCHC, slave);
  // The record carries the sub-band as one hex digit and the channel as two, so channel 10 goes
  // out as "0A".
  pRequest->vSetChcRecord(NorvaBase::strIntToHexPadded(u16GetSubBandNumber(u32Frequency), 1),
                          NorvaBase::strIntToHexPadded(u16GetChannelNumber(u32Frequency), 2));
  const std::uint8_t u8Type = vSendSlavePacket(CHANGE_POLLS, false, *pRequest).u8GetPacketType();
  bool bResult = true;
  if (u8Type == vptNONE) {
    if (bShowErrors) vShowErrorMessage("No response from slave '" + slave.strCaption + "'!");
    bResult = false;
  } else if (u8Type == vptNACK) {
    if (bShowErrors) vShowErrorMessage("Unexpected response from slave '" + slave.strCaption + "'!");
    bResult = false;
  }
  m_Modem.Pause(TRadioModem::POLL_PAUSE_MS);
  return bResult;
}

bool TSlaveChannels::bStoreSlaveChannel(const TChannelSlave& slave) {
  TVexonProtocolDataPacket* pRequest = pNewRequest(vptSLC, slave);
  pRequest->vSetRecordText("SL**>");
  pRequest->vSetRecordTail("00");
  bool bResult = false;
  if (vSendSlavePacket(STORE_POLLS, true, *pRequest).u8GetPacketType() == vptACK) {
    // The ACK only confirms receipt; the outcome comes in a separate report. Each wait has its own
    // 50 polls, so a store can take about 10 s.
    const TVexonProtocolDataPacket report = vReceiveSlavePacket(STORE_POLLS, true, slave.u32Address);
    bResult = report.u8GetPacketType() == vptSLR && report.strGetSlrText() == "OK";
  }
  m_Modem.Pause(TRadioModem::POLL_PAUSE_MS);
  return bResult;
}

// True for an answer of whatever type, even vptNACK; u8Type lets the caller be stricter, as
// bPingAllSlaves is.
bool TSlaveChannels::bPing(const TChannelSlave& slave, std::uint8_t& u8Type) {
  u8Type = vSendSlavePacket(PING_POLLS, false, *pNewRequest(vptPNG, slave)).u8GetPacketType();
  return u8Type != vptNONE;
}

// Writes to the entry only when the slave answers, so a miss on one channel keeps what was known
// before.
void TSlaveChannels::vPingSlave(std::uint32_t u32Frequency, TSlaveChannelEntry& entry) {
  if (!m_Modem.bSetMasterChannel(u32Frequency, false)) {
    vShowErrorMessage("Cannot ping slave (Change master freq failed)!");
    return;
  }
  std::uint8_t u8Type = vptNONE;
  if (bPing(entry.Slave, u8Type)) {
    entry.u32Frequency = u32Frequency;
    entry.u8Found = 1;
  }
  // bSetMasterChannel leaves the modem's current frequency alone, so it still names the channel to
  // return to.
  m_Modem.bSetMasterChannel(m_Modem.u32GetCurrentFrequency(), false);
}

bool TSlaveChannels::bPingAllSlaves(bool bShowList, bool bStopOnFailure) {
  const std::vector<TChannelSlave> slaves = Slaves();
  TChannelProgress& progress = m_Modem.Progress();
  bool bResult = true;
  std::vector<String> lines;
  progress.vSetValue(0);
  for (const TChannelSlave& slave : slaves) {
    progress.vSetText("Checking slaves [" + slave.strCaption + "]...");
    // Not reached with an empty list, so the division is valid. Three slaves give steps of 33 and
    // end at 99; the full value is set after the loop.
    progress.vAddValue(progress.i32GetMax() / static_cast<std::int32_t>(slaves.size()));
    std::uint8_t u8Type = vptNONE;
    if (!bPing(slave, u8Type) || u8Type == vptNACK) {
      lines.push_back(strPadded(slave.strCaption + ":") + "<FAILED>    ");
      bResult = false;
      if (bStopOnFailure) {
        vShowErrorMessage((u8Type == vptNONE ? "No response from slave '" : "Unexpected response from slave '") +
                          slave.strCaption + "'!");
        break;
      }
    } else {
      // Asked directly after the ping, since the modem reports the strength of the last message
      // received. The reading has no sign, so 95 is shown as "<-95 dBm>".
      const std::uint32_t u32Rssi = m_Modem.u32RequestLastRssi();
      lines.push_back(strPadded(slave.strCaption + ":") + "<OK><-" + std::to_string(u32Rssi) + " dBm>");
    }
  }
  progress.vSetValue(progress.i32GetMax());
  progress.vSetText("Slave Check finished...");
  if (bShowList) vShowInfoMessage(strJoinLines(lines));
  return bResult;
}

// Tries the missing slaves on one shown channel after another and stops early once they are all
// found. Expects fresh entries: one already marked as found is skipped but not counted. Without
// entries it returns true at once.
bool TSlaveChannels::bFindSlaves(TSlaveChannelEntries& entries, bool bShowList) {
  TChannelProgress& progress = m_Modem.Progress();
  TDynamicList<TChannelItem>& shown = m_Scanner.ShownChannels();
  const std::uint32_t u32Count = entries.u32GetCount();
  // One step per pair of channel and slave: 10 channels and 3 slaves make 30. Slaves already found
  // still advance the bar, and the usual maximum of 100 is put back afterwards.
  progress.vSetMax(static_cast<std::int32_t>(shown.u32GetCount() * u32Count));
  progress.vSetValue(0);
  std::uint32_t u32Found = 0;
  for (std::uint32_t c = 0; c < shown.u32GetCount() && u32Found < u32Count; ++c) {
    const std::uint32_t u32Frequency = shown.pGetItem(c)->u32Frequency;
    for (std::uint32_t e = 0; e < u32Count; ++e) {
      TSlaveChannelEntry* pEntry = entries.pGetItem(e);
      if (pEntry->u8Found == 0) {
        progress.vSetText("Scanning slave '" + pEntry->Slave.strCaption + "' from Channel " +
                          strChannelText(u32Frequency) + "...");
        vPingSlave(u32Frequency, *pEntry);
        if (pEntry->u8Found != 0) ++u32Found;
      }
      progress.vAddValue(1);
    }
  }
  progress.vSetMax(100);
  progress.vSetValue(progress.i32GetMax());
  if (bShowList && u32Count > 0) {
    std::vector<String> lines;
    for (std::uint32_t e = 0; e < u32Count; ++e) {
      const TSlaveChannelEntry* pEntry = entries.pGetItem(e);
      lines.push_back(strPadded(pEntry->Slave.strCaption) + ": Channel " +
                      (pEntry->u8Found != 0 ? strChannelText(pEntry->u32Frequency) : String("? (???? MHz)")));
    }
    vShowInfoMessage(strJoinLines(lines));
  }
  progress.vSetText("Slave Scan finished...");
  return u32Found == u32Count;
}

// Works in two passes: first each slave is fetched from its own channel, then the moved ones store
// the new channel. bQuiet suppresses only the closing boxes; errors and questions during the
// passes still appear.
void TSlaveChannels::vMoveAllSlaves(TSlaveChannelEntries& entries, bool bQuiet, bool bNoStore) {
  TChannelProgress& progress = m_Modem.Progress();
  const std::uint32_t u32Current = m_Modem.u32GetCurrentFrequency();
  const std::uint32_t u32Count = entries.u32GetCount();
  const std::int32_t i32Step = u32Count == 0 ? 0 : progress.i32GetMax() / static_cast<std::int32_t>(u32Count);
  std::uint32_t u32Moved = 0;
  std::uint32_t u32Unchanged = 0;
  std::uint32_t u32Stored = 0;
  bool bAllChanged = true;
  progress.vSetValue(0);
  for (std::uint32_t e = 0; e < u32Count; ++e) {
    TSlaveChannelEntry* pEntry = entries.pGetItem(e);
    progress.vSetText("Changing channel to slave '" + pEntry->Slave.strCaption + "'...");
    progress.vAddValue(i32Step);
    if (pEntry->u32Frequency == u32Current) {
      ++u32Unchanged;
      continue;
    }
    m_Modem.bSetMasterChannel(pEntry->u32Frequency, false);
    if (bChangeSlaveChannel(pEntry->Slave, u32Current, true)) {
      pEntry->u8MoveState = TSlaveChannelEntry::CHANGED;
      ++u32Moved;
    } else {
      pEntry->u8MoveState = TSlaveChannelEntry::CHANGE_FAILED;
      bAllChanged = false;
      if (!bAskQuestion("Slave '" + pEntry->Slave.strCaption +
                        "' failed to change channel! Continue with other slaves? (Recommended)")) {
        // The slaves not yet visited stay NOT_HANDLED, and those moved so far still go through the
        // store pass.
        break;
      }
    }
  }
  progress.vSetValue(0);
  bool bStore = true;
  if (!bAllChanged && !bNoStore) {
    bStore = bAskQuestion(
        "Some of the slaves failed to change channel. Make current channel permanent? If not, master and slaves "
        "will return to original channel when power is turned off.");
  }
  // The moved slaves now listen on the current channel, so the master has to be back there before
  // they can be told to store.
  m_Modem.bSetMasterChannel(u32Current, false);
  if (bStore && !bNoStore) {
    for (std::uint32_t e = 0; e < u32Count; ++e) {
      TSlaveChannelEntry* pEntry = entries.pGetItem(e);
      progress.vSetText("Saving current channel to slave '" + pEntry->Slave.strCaption + "'...");
      progress.vAddValue(i32Step);
      // Only a CHANGED slave is sent the store request; the others count as stored without an
      // exchange. A total equal to u32Count thus means that no store failed.
      if (pEntry->u8MoveState != TSlaveChannelEntry::CHANGED || bStoreSlaveChannel(pEntry->Slave)) ++u32Stored;
    }
  }
  if (bQuiet) return;
  if (u32Moved == 0 && u32Unchanged == 0) {
    vShowInfoMessage("None of the slaves were moved to current channel!");
  } else if (u32Moved == 0 && u32Unchanged == u32Count) {
    vShowInfoMessage("None of the slaves needed to be moved to current channel!");
  } else if (u32Moved == u32Count && u32Stored == u32Count) {
    vShowInfoMessage("All slaves successfully moved to current channel!");
  } else {
    // Also covers mixed results: with 3 slaves, 2 moved and 1 already in place, it reports 2.
    vShowInfoMessage(std::to_string(u32Moved) + " slaves were successfully moved to current channel!");
  }
  if (bAskQuestion("Do you want to ping all slaves? (Recommended)") && OnPingSlavesCommand) OnPingSlavesCommand();
}

// Assumes that the slaves listen on the master's current channel. They are all told to change
// before the master follows, because it could not reach the rest once it had left.
bool TSlaveChannels::bMoveSlavesToChannel(std::uint32_t u32Frequency) {
  const std::vector<TChannelSlave> slaves = Slaves();
  TChannelProgress& progress = m_Modem.Progress();
  const std::uint32_t u32Current = m_Modem.u32GetCurrentFrequency();
  const std::int32_t i32Step = slaves.empty() ? 0 : progress.i32GetMax() / static_cast<std::int32_t>(slaves.size());
  progress.vSetValue(0);
  for (std::size_t i = 0; i < slaves.size(); ++i) {
    progress.vSetText("Changing channel to slave '" + slaves[i].strCaption + "'...");
    progress.vSetValue(i32Step * static_cast<std::int32_t>(i));
    // Ends before the master has moved and before anything is stored; slaves that already changed
    // remain on the new channel.
    if (!bChangeSlaveChannel(slaves[i], u32Frequency, true)) return false;
  }
  m_Modem.bSetMasterChannel(u32Frequency, false);
  bool bResult = true;
  for (std::size_t i = 0; i < slaves.size(); ++i) {
    progress.vSetText("Saving current channel to slave '" + slaves[i].strCaption + "'...");
    // Set from the index instead of added up, because the countdown inside the previous store has
    // moved the bar.
    progress.vSetValue(i32Step * static_cast<std::int32_t>(i));
    if (!bStoreSlaveChannel(slaves[i])) {
      vShowErrorMessage("Slave '" + slaves[i].strCaption + "' failed to save settings!");
      bResult = false;
      break;
    }
  }
  // Reached after success and after a failed store alike, so the master ends on the channel it
  // started from.
  m_Modem.bSetMasterChannel(u32Current, false);
  return bResult;
}
