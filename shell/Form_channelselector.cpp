/*
 * Turns the operator's clicks into exchanges with a master radio modem that check, scan and change
 * the channel it shares with its slaves. Button and menu handlers hand a closure to vRunCommand,
 * which lets one run at a time and holds back a close until it is over. The closures work through
 * the modem, scanner and slave members, whose callbacks refresh the progress bar, status bar and
 * list. A current frequency of 0 means unknown and keeps the scan controls disabled. Showing the
 * window takes the port over from its connection and closing hands it back, so the two must stay
 * paired.
 */
#include "shell/Form_channelselector.h"

#include "comm/Commport.h"
#include "comm/Tcomportconnection.h"
#include "foundation/NorvaBase.h"
#include "platform/Accessibility.h"
#include "platform/SysUtils.h"
#include "shell/Channelplan.h"
#include "shell/Form_visualdelay.h"

using NorvaBase::bAskQuestion;
using NorvaBase::vShowErrorMessage;
using NorvaBase::vShowInfoMessage;

TChannelSelector* ChannelSelector = nullptr;

namespace {

constexpr TColor PROGRESS_GREEN = 4259584;
// Sub bands count from 1 while the entries of SubBandSelect count from 0, so this default is entry
// 5 there.
constexpr std::uint32_t DEFAULT_SUB_BAND = 6;
// The list's column of the channel's name, after its lamp's; its other
// texts follow.
constexpr int NAME_COLUMN = 1;

}  // namespace

TChannelSelector::TChannelSelector(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Channel Selector");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetWidth(FORM_WIDTH);
  SetHeight(420);

  ResultImageList = new TImageList(this);
  vMakeResultImages();

  FactoryToolBar = pNewToolBar();
  SubBandSelect = new TComboBox(this);
  SubBandSelect->SetParent(FactoryToolBar);
  SubBandSelect->SetStyle(csDropDownList);
  SubBandSelect->SetWidth(260);
  SubBandSelect->SetText("Select Sub Band");
  // No label stands by the list; its entries tell a sub band each.
  vSetAccessibleName(SubBandSelect, "Sub Band");
  SubBandSelect->OnChange = [this](TObject* sender) { SubBandSelectChange(sender); };
  ChangeMasterChannelButton = pNewButton(FactoryToolBar, "Change Master Channel",
                                         [this](TObject* sender) { ChangeMasterChannelButtonClick(sender); });
  FactoryToolBar->SetVisible(false);

  ToolBar2 = pNewToolBar();
  CheckChannelButton =
      pNewButton(ToolBar2, "Check Current Channel", [this](TObject* sender) { CheckChannelButtonClick(sender); });
  ChangeToChannelButton = pNewButton(ToolBar2, "Change To Selected Channel",
                                     [this](TObject* sender) { ChangeToChannelButtonClick(sender); });
  FastScanAllButton =
      pNewButton(ToolBar2, "Fast Scan All Channels", [this](TObject* sender) { FastScanAllButtonClick(sender); });

  ProToolBar = pNewToolBar();
  DeepScanAllButton =
      pNewButton(ProToolBar, "Deep Scan All Channels", [this](TObject* sender) { DeepScanAllButtonClick(sender); });
  PingAllSlavesButton =
      pNewButton(ProToolBar, "Ping Slaves", [this](TObject* sender) { PingAllSlavesButtonClick(sender); });
  FindSlavesButton = pNewButton(ProToolBar, "Find Slaves", [this](TObject* sender) { FindSlavesButtonClick(sender); });

  ProgressToolBar = pNewToolBar();
  ProgressValueBar = new TValueBar(this);
  ProgressValueBar->SetParent(ProgressToolBar);
  ProgressValueBar->SetHeight(20);
  ProgressValueBar->vSetMax(100);
  ProgressValueBar->vSetLowPoint(0);
  ProgressValueBar->vSetHighPoint(100);
  ProgressValueBar->vSetTextFontStyle(TFontStyles{fsBold});
  ProgressValueBar->vSetBGColor(clWhite);
  ProgressValueBar->vSetLowColor(clYellow);
  ProgressValueBar->vSetMainColor(PROGRESS_GREEN);
  ProgressValueBar->vSetHighColor(clRed);
  ProgressValueBar->vSetNeedleEnabled(true);
  ProgressValueBar->vSetTextEnabled(true);
  // The modem reports into m_Progress, and the scanner and slaves are built on that modem; this
  // closure redraws the bar whenever the shared object changes.
  m_Progress.OnChange = [this] { vShowProgress(); };

  CSStatusBar = new TStatusBar(this);
  CSStatusBar->SetParent(this);
  CSStatusBar->Panels()->Add();

  ChannelListMenu = new TPopupMenu(this);
  ChannelListMenu->OnPopup = [this](TObject* sender) { ChannelListMenuPopup(sender); };
  const TNotifyEvent onMenuItem = [this](TObject* sender) { ChannelMenuItemClicked(sender); };
  ChListMenuItem01 = ChannelListMenu->pAddItem("Change To Channel", onMenuItem);
  // The name is data: ChannelMenuItemClicked takes the command number from its last two
  // characters, so a renamed or added item needs a two-digit ending that the handler knows.
  ChListMenuItem01->Name = "ChListMenuItem01";
  ChListMenuItem02 = ChannelListMenu->pAddItem("Fast Scan Channel", onMenuItem);
  ChListMenuItem02->Name = "ChListMenuItem02";
  ChListMenuItem03 = ChannelListMenu->pAddItem("Deep Scan Channel", onMenuItem);
  ChListMenuItem03->Name = "ChListMenuItem03";

  ChannelListView = new TListView(this);
  ChannelListView->SetParent(this);
  ChannelListView->SetAlign(alClient);
  ChannelListView->AddColumn("", 20);
  ChannelListView->AddColumn("Channel", 150);
  ChannelListView->AddColumn("Last Scan Time", 120);
  ChannelListView->AddColumn("RSSI", 80);
  // The last column takes what is left of the fixed form width: 553 - 20 - 150 - 120 - 80 - 30 =
  // 153.
  ChannelListView->AddColumn("", FORM_WIDTH - 20 - 150 - 120 - 80 - 30);
  ChannelListView->SetSmallImages(ResultImageList);
  // The lamp of each result class, in the order of the classes.
  ChannelListView->SetImageNames({"Not scanned", "Busy", "Usable", "Good"});
  ChannelListView->SetPopupMenu(ChannelListMenu);

  WizardTimer = new TTimer(this);
  // Stays off until FormPaint wants the wizard; the interval of 1 ms then makes it fire almost as
  // soon as the message loop is free again.
  WizardTimer->SetEnabled(false);
  WizardTimer->SetInterval(1);
  WizardTimer->OnTimer = [this](TObject* sender) { WizardTimerTimer(sender); };

  // These hooks keep the window in step with its work objects. The ping hook calls vPingSlaves
  // directly and not through vRunCommand, so it is not dropped when a command is already running.
  m_Modem.OnCurrentChannelChecked = [this] { vPaintCurrentChannel(); };
  m_Scanner.OnShownChanged = [this] { vUpdateChannelList(); };
  m_Slaves.OnPingSlavesCommand = [this] { vPingSlaves(); };

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  OnPaint = [this](TObject* sender) { FormPaint(sender); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
}

TChannelSelector::~TChannelSelector() {
  // The rows refer to the image list, which goes with the form.
  ChannelListView->SetSmallImages(nullptr);
  // These closures capture the form and write to its controls, so they are cut before the
  // destruction of the members begins.
  m_Progress.OnChange = nullptr;
  m_Scanner.OnShownChanged = nullptr;
}

TToolBar* TChannelSelector::pNewToolBar() {
  auto* pBar = new TToolBar(this);
  pBar->SetParent(this);
  pBar->SetShowCaptions(true);
  pBar->SetButtonHeight(24);
  return pBar;
}

TToolButton* TChannelSelector::pNewButton(TToolBar* pBar, const String& strCaption, TNotifyEvent onClick) {
  auto* pButton = new TToolButton(this);
  pButton->SetParent(pBar);
  pButton->SetCaption(strCaption);
  pButton->OnClick = std::move(onClick);
  return pButton;
}

// Draws one lamp per result class, so that the image index equals the class and vUpdateChannelList
// can pass u8ResultClass on unchanged. Fuchsia fills the corners around the ellipse and is the
// mask colour, which makes them transparent; no lamp may use it.
void TChannelSelector::vMakeResultImages() {
  // Grey, red, yellow and green lamps for the result classes 0 to 3.
  const TColor colours[] = {clGray, clRed, clYellow, clLime};
  for (const TColor colour : colours) {
    TBitmap lamp;
    lamp.SetSize(16, 16);
    TCanvas* pCanvas = lamp.Canvas();
    pCanvas->Brush.SetColor(clFuchsia);
    pCanvas->FillRect(TRect(0, 0, 16, 16));
    pCanvas->Pen.SetColor(clBlack);
    pCanvas->Brush.SetColor(colour);
    pCanvas->Ellipse(1, 1, 15, 15);
    ResultImageList->AddMasked(&lamp, clFuchsia);
  }
}

void TChannelSelector::vShowProgress() {
  ProgressValueBar->vSetMax(m_Progress.i32GetMax());
  // The high point moves along with the maximum, as in the constructor, where both are 100.
  ProgressValueBar->vSetHighPoint(m_Progress.i32GetMax());
  ProgressValueBar->vSetValue(m_Progress.i32GetValue());
  ProgressValueBar->vSetText(m_Progress.strGetText());
}

// Runs the closure in place, so the work is over when this returns. A command asked for meanwhile
// is dropped, not queued.
void TChannelSelector::vRunCommand(const std::function<void()>& command) {
  // The pauses of a command serve events, the operator's clicks included:
  // a second command must not start inside the first.
  if (m_bBusy) return;
  {
    // The flag is held in this inner block only. It must be down again before Close below, since
    // FormClose turns a close away while it is set.
    const TFlagHeld busy(m_bBusy);
    command();
  }
  // A close asked for meanwhile (the operator's, or the wizard's No) comes
  // once the command is over, not in the middle of its exchange.
  if (m_bCloseWhenDone) {
    // Cleared before closing, or the next command of a later showing would close the window again.
    m_bCloseWhenDone = false;
    Close();
  }
}

// Gives false without a port and otherwise the outcome of OpenDialog. Commands ask it just before
// they talk to the modem, so a failed opening ends them with a message and no exchange.
bool TChannelSelector::bPortOpens() {
  TCommPort* pPort = m_Modem.pGetCommPort();
  return pPort != nullptr && pPort->OpenDialog();
}

// Relies on row n of the list being item n of the scanner's shown channels, an order
// vUpdateChannelList keeps. An index below 0 means no selection and gives null, which callers have
// to test.
TChannelItem* TChannelSelector::pGetSelectedChannel() {
  const int iRow = ChannelListView->ItemIndex();
  return iRow < 0 ? nullptr : m_Scanner.ShownChannels().pGetItem(static_cast<std::uint32_t>(iRow));
}

// Null is allowed and leaves the modem without a port, so that bPortOpens fails. Change the
// connection only while the window is hidden: FormClose releases the one stored here, which must
// be the one FormShow held.
void TChannelSelector::vSetConnection(TComPortConnection* pConnection) {
  m_pConnection = pConnection;
  m_Modem.vSetCommPort(pConnection == nullptr ? nullptr : pConnection->pGetCommPort());
}

// ---- Window events ------------------------------------------------------------

void TChannelSelector::FormShow(TObject*) {
  if (m_pConnection != nullptr) {
    // A slave's poll or a routed write would otherwise take the modem's
    // replies, or its answer be taken here.
    m_pConnection->vSetHeld(true);
    while (!m_pConnection->bGetIdle()) vServeEventsFor(10);
  }
  // Comes after the wait, so that a request still in flight has the port's events until it ends.
  if (TCommPort* pPort = m_Modem.pGetCommPort()) pPort->DisableEvents();
  SubBandSelect->Items()->Clear();
  for (std::uint32_t u32Band = 1; u32Band <= SUB_BAND_COUNT; ++u32Band) {
    SubBandSelect->Items()->Add(strSubBandText(u32Band));
  }
  SubBandSelect->SetItemIndex(static_cast<int>(DEFAULT_SUB_BAND) - 1);
  // Filled explicitly, so the list matches the selected sub band without depending on OnChange
  // firing for a selection made in code.
  m_Scanner.vFillChannelList(DEFAULT_SUB_BAND);
  ProgressValueBar->SetWidth(ProgressToolBar->Width());
  m_Progress.vSetMax(100);
  m_Progress.vSetText("");
  ProToolBar->SetVisible(true);
  ChListMenuItem03->SetVisible(true);
  // An equal minimum and maximum fix the width, which the column widths are worked out for; the
  // height stays free.
  Constraints()->SetMinWidth(FORM_WIDTH);
  Constraints()->SetMaxWidth(FORM_WIDTH);
  SetWidth(FORM_WIDTH);
  FactoryToolBar->SetVisible(true);
  m_bShown = true;
  // Set afresh at each showing; the first paint that finds it set starts the wizard's timer.
  m_bWizardPending = true;
  // The order matters: vPaintCurrentChannel has the last word and disables the controls again when
  // the current frequency is 0.
  vEnableScanControls();
  vPaintCurrentChannel();
}

void TChannelSelector::FormClose(TObject*, TCloseAction& Action) {
  // The close is refused for now and remembered. vRunCommand calls Close again when the command
  // ends, and that second pass gets beyond this test.
  if (m_bBusy) {
    m_bCloseWhenDone = true;
    Action = caNone;
    return;
  }
  WizardTimer->SetEnabled(false);
  m_bShown = false;
  // Undoes FormShow in reverse: the port's events are back on before the connection may send
  // again, so its first reply meets a working port.
  if (TCommPort* pPort = m_Modem.pGetCommPort()) pPort->EnableEvents();
  if (m_pConnection != nullptr) m_pConnection->vSetHeld(false);
}

void TChannelSelector::FormPaint(TObject*) {
  // Asking from inside a paint would open a modal box in the middle of it:
  // the wizard runs once the paint is over.
  if (m_bWizardPending && !m_bBusy) WizardTimer->SetEnabled(true);
}

// Fires once per start in the normal case. If a command is running, the timer is left on and tries
// again at the next tick, so the wizard is put off and not lost.
void TChannelSelector::WizardTimerTimer(TObject*) {
  if (m_bBusy) return;
  WizardTimer->SetEnabled(false);
  vRunCommand([this] { vRunChannelWizard(); });
}

void TChannelSelector::FormResize(TObject*) { ProgressValueBar->SetWidth(ProgressToolBar->Width()); }

void TChannelSelector::SubBandSelectChange(TObject*) {
  const int iIndex = SubBandSelect->ItemIndex();
  // Entry 0 is sub band 1, hence the + 1; a negative index means nothing is selected and leaves
  // the list alone.
  if (iIndex >= 0) m_Scanner.vFillChannelList(static_cast<std::uint32_t>(iIndex) + 1);
}

void TChannelSelector::vUpdateChannelList() {
  // The rows change in place, so that a reader following the list keeps
  // its place and hears what a scan changed; rows are added or deleted at
  // the end only as the number of channels shown changes (a sub band chosen
  // empties the list and fills it anew).
  const String strSelected = ChannelListView->ItemText(ChannelListView->ItemIndex(), NAME_COLUMN);
  TDynamicList<TChannelItem>& shown = m_Scanner.ShownChannels();
  const int iCount = static_cast<int>(shown.u32GetCount());
  while (ChannelListView->ItemCount() > iCount) ChannelListView->DeleteItem(ChannelListView->ItemCount() - 1);
  // Stays -1, which is no selection, when the channel selected before is not among those shown
  // now, as after a change of sub band.
  int iSelected = -1;
  for (int iRow = 0; iRow < iCount; ++iRow) {
    const TChannelItem* pItem = shown.pGetItem(static_cast<std::uint32_t>(iRow));
    const std::vector<String> texts = {pItem->strName, pItem->strLastScanTime, strRssiText(pItem->u32Rssi), ""};
    // True only just past the last existing row. With 3 rows present and 5 channels to show, rows
    // 0 to 2 are rewritten and rows 3 and 4 are appended.
    if (iRow == ChannelListView->ItemCount()) {
      ChannelListView->AddItem("", texts, pItem->u8ResultClass);
    } else {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        // Text i belongs to column 1 + i: the name goes to 1, the scan time to 2, the RSSI to 3
        // and the empty text to 4. Column 0 holds just the lamp.
        ChannelListView->SetItemText(iRow, NAME_COLUMN + static_cast<int>(i), texts[i]);
      }
      ChannelListView->SetItemImageIndex(iRow, pItem->u8ResultClass);
    }
    if (pItem->strName == strSelected) iSelected = iRow;
  }
  // The selection stays with its channel.
  if (iSelected != ChannelListView->ItemIndex()) ChannelListView->SetItemIndex(iSelected);
}

// Sets the status text and the scan controls from the modem's current frequency, so both always
// change together.
void TChannelSelector::vPaintCurrentChannel() {
  const std::uint32_t u32Current = m_Modem.u32GetCurrentFrequency();
  TStatusPanel* pPanel = CSStatusBar->Panels()->Items(0);
  if (u32Current != 0) {
    pPanel->SetText("Current Channel " + strChannelText(u32Current));
    vEnableScanControls();
  } else {
    pPanel->SetText("Current Channel ? (???? MHz)");
    vDisableScanControls();
  }
}

// The Check Current Channel button and the sub band list are left out on purpose of this set: with
// the channel unknown, the check is the way to get the other controls back.
void TChannelSelector::vSetScanControlsEnabled(bool bEnabled) {
  for (TControl* pControl : std::initializer_list<TControl*>{ChannelListView, ChangeToChannelButton, FastScanAllButton,
                                                             DeepScanAllButton, ChangeMasterChannelButton,
                                                             PingAllSlavesButton, FindSlavesButton}) {
    pControl->SetEnabled(bEnabled);
  }
}

void TChannelSelector::vEnableScanControls() { vSetScanControlsEnabled(true); }

void TChannelSelector::vDisableScanControls() { vSetScanControlsEnabled(false); }

// ---- Commands -------------------------------------------------------------------

void TChannelSelector::ChannelListMenuPopup(TObject*) {
  // Decided anew each time the menu opens, since both the selection and the known channel may have
  // changed since the last time.
  const bool bEnabled = pGetSelectedChannel() != nullptr && m_Modem.u32GetCurrentFrequency() != 0;
  for (TMenuItem* pItem : {ChListMenuItem01, ChListMenuItem02, ChListMenuItem03}) pItem->SetEnabled(bEnabled);
}

void TChannelSelector::ChannelMenuItemClicked(TObject* Sender) {
  const auto* pItem = dynamic_cast<const TMenuItem*>(Sender);
  if (pItem == nullptr || pItem->Name.size() < 2) return;
  // "ChListMenuItem02" gives "02" and so 2. std::stoi throws when the two characters do not start
  // a number, so the names set in the constructor must keep their digits.
  const int iNumber = std::stoi(pItem->Name.substr(pItem->Name.size() - 2));
  vRunCommand([this, iNumber] {
    // Looked up inside the command, so a click dropped by vRunCommand costs nothing and the
    // selection is the one in force when the work starts.
    TChannelItem* pChannel = pGetSelectedChannel();
    if (iNumber == 1) {
      if (!bPortOpens()) {
        vShowErrorMessage("Change channel aborted (Port 1 must be connected)!");
      } else if (pChannel == nullptr) {
        vShowInfoMessage("You must select channel from list!");
      } else {
        vChangeToChannel(pChannel->u32Frequency);
      }
    } else if (iNumber == 2) {
      if (!bPortOpens()) {
        vShowErrorMessage("Fast scan aborted (Port 1 must be connected)!");
      } else if (pChannel != nullptr) {
        m_Scanner.vFastScanSingleChannel(pChannel);
        // The scan writes its result into the list item; this brings the row's texts and lamp up
        // to date.
        vUpdateChannelList();
      }
    } else if (iNumber == 3) {
      if (pChannel == nullptr) {
        vShowErrorMessage("No channel selected!");
      } else {
        m_Scanner.vDeepScanSingleChannel(pChannel);
      }
    }
  });
}

void TChannelSelector::CheckChannelButtonClick(TObject*) {
  vRunCommand([this] {
    TCommPort* pPort = m_Modem.pGetCommPort();
    if (pPort != nullptr && !pPort->bGetConnected()) {
      // Opened here, not only set up: a port left closed could never be
      // checked.
      pPort->EnableEvents();
      // The delay is skipped when its window does not exist, so the check also works without it.
      if (pPort->OpenDialog() && VisualDelay != nullptr) {
        VisualDelay->vSetDelay(2000);
        VisualDelay->vExecute();
      }
      // Events were on only for the opening; off again, they leave the window the sole reader of
      // the port while it shows.
      pPort->DisableEvents();
    }
    // Tests the connection itself and not the result of OpenDialog, so one test covers no port, a
    // failed opening and a port that was open all along.
    if (pPort == nullptr || !pPort->bGetConnected()) {
      vShowErrorMessage("Channel Check Aborted (Port 1 must be connected)!");
      return;
    }
    if (m_Modem.bCheckCurrentChannel()) {
      const String strReply = m_Modem.strSendModemCommand("SL&F?", false);
      const std::uint32_t u32Frequency = TRadioModem::u32ParseFrequency(strReply);
      // Both tests are needed: the reply must be of the frequency type, and a parsed 0 would set
      // the channel back to unknown. Any other reply is shown escaped, so that its control
      // characters can be read.
      if (TRadioModem::u8GetReplyType(strReply) == REPLY_FREQUENCY && u32Frequency != 0) {
        m_Modem.vSetCurrentFrequency(u32Frequency);
      } else {
        vShowErrorMessage("Channel Scan Error (Unexpected response from modem)! [" +
                          NorvaBase::strEscapeText(strReply, 1) + "]");
      }
    }
    vPaintCurrentChannel();
  });
}

void TChannelSelector::ChangeToChannelButtonClick(TObject*) {
  vRunCommand([this] {
    const TChannelItem* pChannel = pGetSelectedChannel();
    if (pChannel == nullptr) {
      vShowInfoMessage("You must select channel from list!");
    } else if (!bPortOpens()) {
      vShowErrorMessage("Channel Change Aborted (ComPort1 must be connected)!");
    } else {
      vChangeToChannel(pChannel->u32Frequency);
    }
  });
}

void TChannelSelector::FastScanAllButtonClick(TObject*) {
  vRunCommand([this] { m_Scanner.vFastScanAll(); });
}

void TChannelSelector::DeepScanAllButtonClick(TObject*) {
  vRunCommand([this] { m_Scanner.vDeepScanAll(); });
}

// Moves the master alone and stores its new channel; the slaves are not told. vChangeToChannel is
// the command that takes them along.
void TChannelSelector::ChangeMasterChannelButtonClick(TObject*) {
  vRunCommand([this] {
    const TChannelItem* pChannel = pGetSelectedChannel();
    if (pChannel == nullptr) {
      vShowErrorMessage("No channel selected!");
      return;
    }
    m_Progress.vSetText("Changing Master Channel...");
    if (!m_Modem.bSetMasterChannel(pChannel->u32Frequency, true)) {
      vShowErrorMessage("Failed to change master's channel!");
    } else {
      // Asks the modem again, so that the window shows what the master reports and not what was
      // requested.
      m_Modem.bCheckCurrentChannel();
      vShowInfoMessage("Master successfully changed to channel " + strChannelText(pChannel->u32Frequency) + "!");
    }
    m_Progress.vSetText("Channel change finished...");
  });
}

void TChannelSelector::PingAllSlavesButtonClick(TObject*) {
  vRunCommand([this] { vPingSlaves(); });
}

void TChannelSelector::FindSlavesButtonClick(TObject*) {
  vRunCommand([this] {
    // The question is an argument, so it is answered before the search starts.
    vFindSlaves(bAskQuestion("Do you want to move all slaves to current channel? (Recommended)"));
    // Fills the bar to whatever maximum the work left behind, whether or not the slaves were
    // found.
    m_Progress.vSetValue(m_Progress.i32GetMax());
    m_Progress.vSetText("Slave find finished...");
  });
}

// Tests the cheap conditions first, so that the operator is asked about the result display only
// when there are slaves and an open port. The answer is passed on as the first argument of the
// ping.
void TChannelSelector::vPingSlaves() {
  if (m_Slaves.Slaves().empty()) {
    vShowErrorMessage("No slaves to ping!");
  } else if (!bPortOpens()) {
    vShowErrorMessage("Slave check aborted (ComPort1 must be connected)!");
  } else if (!m_Slaves.bPingAllSlaves(bAskQuestion("Do you want to see ping result? (Recommended)"), false)) {
    vShowErrorMessage("Slave check failed!");
  } else {
    vShowInfoMessage("All slaves responded properly!");
  }
}

// Searches first and moves only when every slave was found. The flag goes to bFindSlaves inverted:
// with bMove true it gets false, the same value vChangeToChannel passes before its own move.
void TChannelSelector::vFindSlaves(bool bMove) {
  TSlaveChannelEntries entries;
  m_Slaves.vMakeEntries(entries);
  if (entries.u32GetCount() == 0) {
    vShowErrorMessage("No slaves created!");
  } else if (!m_Slaves.bFindSlaves(entries, !bMove)) {
    vShowErrorMessage("Some slaves remain unfound!");
  } else if (!bMove) {
    vShowInfoMessage("All slaves successfully found!");
  } else {
    m_Slaves.vMoveAllSlaves(entries, false, false);
  }
}

// Changes the whole network: check the present channel, find the slaves, gather them, send them to
// the new channel, and change the master last, while they can still be reached through it. Each
// step runs only if the one before it succeeded.
void TChannelSelector::vChangeToChannel(std::uint32_t u32Frequency) {
  if (bAskQuestion("Are you sure you want to change channel to " + strChannelText(u32Frequency) + "?")) {
    // Carries the outcome through the slave steps; it also stays true with no slaves at all, and
    // then only the master changes.
    bool bMoved = m_Modem.bCheckCurrentChannel();
    if (bMoved) {
      TSlaveChannelEntries entries;
      m_Slaves.vMakeEntries(entries);
      if (entries.u32GetCount() > 0) {
        bMoved = m_Slaves.bFindSlaves(entries, false);
        if (bMoved) {
          m_Slaves.vMoveAllSlaves(entries, true, true);
          bMoved = m_Slaves.bMoveSlavesToChannel(u32Frequency);
        }
      }
    }
    if (!bMoved) {
      vShowErrorMessage("Channel Change Aborted!");
    } else {
      m_Progress.vSetText("Saving settings to master modem...");
      // True stores the new channel in the master, unlike the wizard's call, which passes false.
      if (!m_Modem.bSetMasterChannel(u32Frequency, true)) {
        vShowErrorMessage("Channel Change Aborted!");
      } else {
        m_Modem.bCheckCurrentChannel();
        vShowInfoMessage("Successfully changed to Channel " + strChannelText(u32Frequency));
      }
    }
  }
  // Reached on each path, also when the operator says no or a step fails, so the bar never stays
  // at a half-way value.
  m_Progress.vSetValue(m_Progress.i32GetMax());
  m_Progress.vSetText("Channel Change finished...");
}

// ---- The wizard -------------------------------------------------------------------

void TChannelSelector::vRunChannelWizard() {
  // Taken before the pending flag is cleared below, since it depends on it. A known channel makes
  // the wizard do nothing but finish the bar.
  const bool bActs = m_bShown && m_bWizardPending && m_Modem.u32GetCurrentFrequency() == 0;
  // Cleared first: the wizard's own boxes repaint the window, and it runs
  // once per showing, also when the operator declines.
  m_bWizardPending = false;
  if (bActs) {
    if (bAskQuestion("Your current channel is not known and therefore all the scan controls are unavailable. Do "
                     "you want to check it now? (Recommended)")) {
      vWizardCheckScanAndChange();
    } else {
      m_Progress.vSetText("");
    }
  }
  if (m_Modem.u32GetCurrentFrequency() != 0) vEnableScanControls();
  m_Progress.vSetValue(m_Progress.i32GetMax());
}

void TChannelSelector::vWizardCheckScanAndChange() {
  if (!bPortOpens()) {
    vShowErrorMessage("Channel check aborted (ComPort1 must be connected)!");
  } else if (!m_Modem.bCheckCurrentChannel()) {
    vShowErrorMessage("Channel check aborted (Cannot check current frequency)!");
  }
  // Collects the failures above: a port that did not open or a check that found nothing leaves the
  // frequency at 0, and nothing can be scanned then.
  if (m_Modem.u32GetCurrentFrequency() == 0) return;
  if (!bAskQuestion("Scan all channels now? (Recommended)")) return;
  m_Scanner.vFastScanAll();
  if (!bAskQuestion("All channels scanned. Automatically select best channel? (Recommended)")) return;

  // A current channel outside the shown sub band was not scanned: it needs
  // a change as much as one found wanting.
  TDynamicList<TChannelItem>& shown = m_Scanner.ShownChannels();
  const TChannelItem* pBest = nullptr;
  const TChannelItem* pUsable = nullptr;
  // Takes the first good channel in list order, or else the first usable one. For busy, usable,
  // good, good it picks the third row; for busy, usable, usable the second. The current channel
  // being good ends the wizard wherever it stands in the list.
  for (std::uint32_t i = 0; i < shown.u32GetCount(); ++i) {
    const TChannelItem* pItem = shown.pGetItem(i);
    if (pItem->u32Frequency == m_Modem.u32GetCurrentFrequency() && pItem->u8ResultClass == CHANNEL_GOOD) {
      vShowInfoMessage("Current channel is ok. Therefore it doesn't need to be changed.");
      return;
    }
    if (pBest == nullptr && pItem->u8ResultClass == CHANNEL_GOOD) pBest = pItem;
    if (pUsable == nullptr && pItem->u8ResultClass == CHANNEL_USABLE) pUsable = pItem;
  }
  if (pBest == nullptr) pBest = pUsable;
  if (pBest == nullptr) {
    vShowErrorMessage(
        "No usable channels found and therefore channel cannot be changed automatically. You can manually choose "
        "channel from list.");
    return;
  }
  // Copied out of the list item, so the exchanges below do not depend on that item still being
  // there.
  const std::uint32_t u32Best = pBest->u32Frequency;
  // All slaves must answer before the first one is moved, or a silent one would be left behind on
  // the old channel.
  if (!m_Slaves.bPingAllSlaves(false, false)) {
    vShowErrorMessage(
        "Some of the slaves didn't respond to ping or responded incorrectly. Therefore channel cannot be changed.");
    return;
  }
  if (!m_Slaves.bMoveSlavesToChannel(u32Best)) {
    vShowErrorMessage("Some of the slaves failed to save their settings!");
    return;
  }
  // As the wizard has always done: the master's new channel is not stored.
  if (!m_Modem.bSetMasterChannel(u32Best, false)) return;
  // The message below shows the frequency known after this check, not the one that was asked for.
  m_Modem.bCheckCurrentChannel();
  vShowInfoMessage("Successfully changed to channel " + strChannelText(m_Modem.u32GetCurrentFrequency()));
  // Only a flag, because the wizard itself runs as a command and a direct Close would be refused;
  // vRunCommand closes the window afterwards.
  if (!bAskQuestion("Do you want to continue with to Channel Selector?")) m_bCloseWhenDone = true;
}
