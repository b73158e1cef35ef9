// TChannelSelector: the radio modem's channel selector window, one global
// instance created at start-up. It reads and sets the master modem's channel,
// scans the channels of a sub band, pings and finds the slaves and moves the
// whole network to another channel; while no channel is known, a wizard
// leads through check, scan and change once per showing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "components/Valuebar.h"
#include "platform/Bars.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "shell/Channelscan.h"
#include "shell/Radiomodem.h"
#include "shell/Slavechannels.h"

class TComPortConnection;
class TCommPort;

// GUI thread. The "ComPort1" slot, the data tracker's line sink, the slaves
// behind the master modem and the master address are the main window's,
// handed over by vSetConnection and the closures below. While the window
// shows, the slot sends nothing (a request in flight ends first; later ones
// wait) and the port's events stay disabled, so that the window alone reads
// the port's packets. Every command blocks the
// window until it ends (serving repaints, timers and hand-overs in its
// pauses); a command asked for meanwhile is ignored and a close request
// refused.
class TChannelSelector : public TForm {
 public:
  explicit TChannelSelector(TComponent* AOwner);
  ~TChannelSelector() override;

  // The "ComPort1" slot: its serial port component is the modem's, and its
  // own traffic is held while the window shows.
  void vSetConnection(TComPortConnection* pConnection);
  // The serial port component alone, without a slot to hold.
  void vSetCommPort(TCommPort* pCommPort) { m_Modem.vSetCommPort(pCommPort); }
  void vSetDataTracker(TDataTrackerLineEvent onLine) { m_Modem.OnTrackerLine = std::move(onLine); }
  // The local slaves on the master modem's port, as they are at the call.
  std::function<std::vector<TChannelSlave>()>& GetSlaves() { return m_Slaves.GetSlaves; }
  // The master address in force at the call.
  std::function<std::uint32_t()>& GetMasterAddress() { return m_Slaves.GetMasterAddress; }

  std::uint32_t u32GetCurrentFrequency() const { return m_Modem.u32GetCurrentFrequency(); }
  TRadioModem& Modem() { return m_Modem; }
  TChannelScanner& Scanner() { return m_Scanner; }
  TSlaveChannels& SlaveChannels() { return m_Slaves; }
  // True while a command runs.
  bool bGetBusy() const { return m_bBusy; }

  TToolBar* FactoryToolBar;
  TComboBox* SubBandSelect;
  TToolButton* ChangeMasterChannelButton;
  TToolBar* ToolBar2;
  TToolButton* CheckChannelButton;
  TToolButton* ChangeToChannelButton;
  TToolButton* FastScanAllButton;
  TToolBar* ProToolBar;
  TToolButton* DeepScanAllButton;
  TToolButton* PingAllSlavesButton;
  TToolButton* FindSlavesButton;
  TToolBar* ProgressToolBar;
  TValueBar* ProgressValueBar;
  TListView* ChannelListView;
  TStatusBar* CSStatusBar;
  TPopupMenu* ChannelListMenu;
  TMenuItem* ChListMenuItem01;
  TMenuItem* ChListMenuItem02;
  TMenuItem* ChListMenuItem03;
  TImageList* ResultImageList;
  // Runs the wizard once the first paint of a showing is over.
  TTimer* WizardTimer;

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormPaint(TObject* Sender);
  void FormResize(TObject* Sender);
  void SubBandSelectChange(TObject* Sender);
  void ChannelListMenuPopup(TObject* Sender);
  void ChannelMenuItemClicked(TObject* Sender);
  void CheckChannelButtonClick(TObject* Sender);
  void ChangeToChannelButtonClick(TObject* Sender);
  void FastScanAllButtonClick(TObject* Sender);
  void DeepScanAllButtonClick(TObject* Sender);
  void ChangeMasterChannelButtonClick(TObject* Sender);
  void PingAllSlavesButtonClick(TObject* Sender);
  void FindSlavesButtonClick(TObject* Sender);
  void WizardTimerTimer(TObject* Sender);

  void vPaintCurrentChannel();
  void vEnableScanControls();
  void vDisableScanControls();
  void vUpdateChannelList();
  void vChangeToChannel(std::uint32_t u32Frequency);
  void vPingSlaves();
  void vFindSlaves(bool bMove);
  void vRunChannelWizard();

  static constexpr int FORM_WIDTH = 553;

 private:
  TToolBar* pNewToolBar();
  TToolButton* pNewButton(TToolBar* pBar, const String& strCaption, TNotifyEvent onClick);
  void vMakeResultImages();
  void vShowProgress();
  // Runs a command unless one is running.
  void vRunCommand(const std::function<void()>& command);
  void vSetScanControlsEnabled(bool bEnabled);
  // The channel of the selected row; null without one.
  TChannelItem* pGetSelectedChannel();
  bool bPortOpens();
  // The wizard's steps after the operator agreed to a check.
  void vWizardCheckScanAndChange();

  TComPortConnection* m_pConnection = nullptr;
  TChannelProgress m_Progress;
  TRadioModem m_Modem{m_Progress};
  TChannelScanner m_Scanner{m_Modem};
  TSlaveChannels m_Slaves{m_Modem, m_Scanner};
  bool m_bShown = false;
  bool m_bWizardPending = false;
  bool m_bBusy = false;
  // A close asked for while a command runs (the operator's, or the wizard's
  // No): done once the command is over.
  bool m_bCloseWhenDone = false;
};

extern TChannelSelector* ChannelSelector;
