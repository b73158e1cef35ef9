/*
 * Builds one item per plan channel up front; choosing a sub band refills the shown list with
 * pointers to the matching items. Scans write into those same items, so results survive a change
 * of sub band. A scan that moves the master first checks its current channel, then moves it,
 * samples and moves it back. vScanChannel does only the sampling and leaves the moving to its
 * callers.
 */
#include "shell/Channelscan.h"

#include "comm/Commport.h"
#include "foundation/NorvaBase.h"
#include "shell/Radiomodem.h"

using NorvaBase::vShowErrorMessage;

TChannelScanner::TChannelScanner(TRadioModem& modem) : m_Modem(modem) {
  // Called without a check after each sampling, so a replacement must not be an empty function,
  // which would throw.
  ScanTimeText = [] {
    const TDateTime now = Now();
    return DateToStr(now) + " " + TimeToStr(now);
  };
  m_AllChannels.u8UniqueKeys = 0;
  m_ShownChannels.u8UniqueKeys = 0;
  // m_AllChannels owns the items; an owning shown list would free them when cleared for another
  // sub band.
  m_ShownChannels.vSetOwnsObjects(false);
  m_ShownChannels.OnChange = [this] { vShownChanged(); };
  for (std::uint32_t u32Band = 0; u32Band < SUB_BAND_COUNT; ++u32Band) {
    const TSubBand& subBand = SubBandTable[u32Band];
    for (std::uint32_t u32Channel = 0; u32Channel < subBand.u16ChannelCount; ++u32Channel) {
      auto* pItem = new TChannelItem;
      pItem->u32SubBand = u32Band + 1;
      pItem->u32Frequency = subBand.au32Frequencies[u32Channel];
      pItem->strName = "Channel " + strChannelText(pItem->u32Frequency);
      m_AllChannels.strAddItem(pItem, "");
    }
  }
}

void TChannelScanner::vShownChanged() {
  if (OnShownChanged) OnShownChanged();
}

void TChannelScanner::vFillChannelList(std::uint32_t u32SubBand) {
  // Set before the clear, which already fires OnShownChanged: a handler asking for the sub band
  // then gets the new number.
  m_u32ShownSubBand = u32SubBand;
  m_ShownChannels.vClear();
  for (std::uint32_t i = 0; i < m_AllChannels.u32GetCount(); ++i) {
    TChannelItem* pItem = m_AllChannels.pGetItem(i);
    if (pItem->u32SubBand == u32SubBand) m_ShownChannels.strAddItem(pItem, "");
  }
}

void TChannelScanner::vScanChannel(TChannelItem* pItem, std::uint32_t u32Samples) {
  pItem->u8ResultClass = CHANNEL_NO_RESULT;
  pItem->u32Rssi = m_Modem.u32ScanChannel(pItem->u32Frequency, u32Samples);
  // A reading of 0 stays at no result, yet the scan time is still stamped.
  pItem->u8ResultClass = u8GetResultClass(pItem->u32Rssi);
  pItem->strLastScanTime = ScanTimeText();
  vShownChanged();
}

void TChannelScanner::vFastScanChannel(TChannelItem* pItem) { vScanChannel(pItem, FAST_SAMPLES); }

void TChannelScanner::vDeepScanChannel(TChannelItem* pItem) { vScanChannel(pItem, DEEP_SAMPLES); }

void TChannelScanner::vScanAll(std::uint32_t u32Samples, const String& strName) {
  TCommPort* pPort = m_Modem.pGetCommPort();
  if (pPort == nullptr || !pPort->OpenDialog()) {
    vShowErrorMessage(strName + " scan aborted (Port 1 must be connected)!");
    return;
  }
  if (!m_Modem.bCheckCurrentChannel()) {
    // Both scans name themselves "Fast" here.
    if (u32Samples == DEEP_SAMPLES) vShowErrorMessage("Fast scan aborted (Failed to Check current channel)!");
    return;
  }
  // Taken before the loop moves the master, so the way back does not depend on what the moves
  // change.
  const std::uint32_t u32Current = m_Modem.u32GetCurrentFrequency();
  for (std::uint32_t i = 0; i < m_ShownChannels.u32GetCount(); ++i) {
    TChannelItem* pItem = m_ShownChannels.pGetItem(i);
    // A refused move ends the run: this item and the later ones keep their earlier results, and
    // control still reaches the move back below.
    if (!m_Modem.bSetMasterChannel(pItem->u32Frequency, false)) {
      vShowErrorMessage(strName + " scan aborted!");
      break;
    }
    vScanChannel(pItem, u32Samples);
  }
  m_Modem.bSetMasterChannel(u32Current, false);
  vShownChanged();
}

void TChannelScanner::vFastScanAll() { vScanAll(FAST_SAMPLES, "Fast"); }

void TChannelScanner::vDeepScanAll() { vScanAll(DEEP_SAMPLES, "Deep"); }

void TChannelScanner::vFailSingleScan(TChannelItem* pItem, const String& strMessage) {
  // Clears class and reading together so they agree; strLastScanTime keeps the text of the last
  // completed scan.
  pItem->u8ResultClass = CHANNEL_NO_RESULT;
  pItem->u32Rssi = 0;
  vShowErrorMessage(strMessage);
}

void TChannelScanner::vFastScanSingleChannel(TChannelItem* pItem) {
  if (!m_Modem.bCheckCurrentChannel()) {
    vFailSingleScan(pItem, "Fast scan aborted (Cannot store master's channel)!");
    return;
  }
  if (!m_Modem.bSetMasterChannel(pItem->u32Frequency, false)) {
    vFailSingleScan(pItem, "Fast scan aborted (Cannot change master's channel)!");
    return;
  }
  vFastScanChannel(pItem);
  m_Modem.bSetMasterChannel(m_Modem.u32GetCurrentFrequency(), false);
}

void TChannelScanner::vDeepScanSingleChannel(TChannelItem* pItem) {
  TCommPort* pPort = m_Modem.pGetCommPort();
  if (pPort == nullptr || !pPort->OpenDialog()) {
    vShowErrorMessage("Deep scan aborted (Port 1 must be connected)!");
    return;
  }
  if (!m_Modem.bCheckCurrentChannel() || !m_Modem.bSetMasterChannel(pItem->u32Frequency, false)) {
    vFailSingleScan(pItem, "Deep scan aborted!");
    return;
  }
  vDeepScanChannel(pItem);
  m_Modem.bSetMasterChannel(m_Modem.u32GetCurrentFrequency(), false);
}
