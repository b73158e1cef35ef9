// The channel selector window, driven through its controls offscreen, with
// the simulated modem and its slaves on a pseudo-terminal; boxes answered
// through the message-box seam.
#include "shell/Form_channelselector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "comm/Tcommstackpacket.h"
#include "comm/Tcomport.h"
#include "foundation/Crc16ccitt.h"
#include "platform/ExtCtrls.h"
#include "platform/InputSimulation.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/ModemRig.h"

namespace {

// Drives the channel selector form by clicking its controls and then compares four things: the
// commands sent to the modem, the boxes raised, the form's own texts and the channels the
// simulator reports. The fixture ties the form to the rig's port and gives it its slaves and
// master address through callbacks. Most tests go through vShow, which keeps the wizard out of the
// way; the wizard tests show and paint the form themselves. Until the current channel has been
// read, the scan controls are disabled, so tests that change channels click CheckChannelButton
// first.
constexpr int COM_NUMBER = 60;  // this binary's port; other binaries use others

const TChannelSlave SLAVE_5{"Vexon 100 5", 5, "FFF"};

class ChannelSelectorTest : public ::testing::Test {
 protected:
  // The master and slave 5 on 869.4125 (sub band 6, channel 1).
  explicit ChannelSelectorTest(std::vector<std::string> extra = {})
      : m_Rig(COM_NUMBER, strArgs(std::move(extra))), m_pForm(std::make_unique<TChannelSelector>(nullptr)) {
    m_pForm->vSetCommPort(&m_Rig.Port);
    m_pForm->vSetDataTracker(m_Rig.Modem.OnTrackerLine);
    // The callback returns m_Slaves as it stands at the call, so a test can fill the list after
    // the fixture has built the form.
    m_pForm->GetSlaves() = [this] { return m_Slaves; };
    m_pForm->GetMasterAddress() = [] { return 0u; };
  }
  static std::vector<std::string> strArgs(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--freq", "869.4125", "--slave", "5"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // Checked here rather than in the constructor because a fatal failure in SetUp makes GoogleTest
  // skip the test body, which would otherwise run without a working modem.
  void SetUp() override { ASSERT_TRUE(m_Rig.bReady()); }
  void TearDown() override {
    if (m_pForm->Visible()) m_pForm->Close();
  }

  // Shown as the main window shows it; the wizard is left to the test.
  void vShow() {
    m_pForm->Show();
    // With the timer left on, the wizard could raise its question in the middle of a test and add
    // a box to the recorded ones.
    m_pForm->WizardTimer->SetEnabled(false);
  }
  void vSelectRow(int iRow) { m_pForm->ChannelListView->SetItemIndex(iRow); }
  // Holds the seven controls that need a known current channel. CheckChannelButton and
  // SubBandSelect are left out because they stay enabled without one.
  std::vector<bool> ScanControlsEnabled() const {
    return {m_pForm->ChannelListView->Enabled(),     m_pForm->ChangeToChannelButton->Enabled(),
            m_pForm->FastScanAllButton->Enabled(),    m_pForm->DeepScanAllButton->Enabled(),
            m_pForm->ChangeMasterChannelButton->Enabled(), m_pForm->PingAllSlavesButton->Enabled(),
            m_pForm->FindSlavesButton->Enabled()};
  }
  String strStatusText() const { return m_pForm->CSStatusBar->Panels()->Items(0)->Text(); }

  // Declared before the form, so it is built first and destroyed last: the form holds a pointer to
  // the rig's port.
  TModemRig m_Rig;
  std::unique_ptr<TChannelSelector> m_pForm;
  std::vector<TChannelSlave> m_Slaves;
};

TEST_F(ChannelSelectorTest, ShowingWithoutACurrentChannel) {
  vShow();
  EXPECT_FALSE(m_Rig.Port.bGetEventsEnabled());
  ASSERT_EQ(m_pForm->SubBandSelect->Items()->Count(), 8);
  EXPECT_EQ(m_pForm->SubBandSelect->Items()->Strings(5), "Sub Band 6  (869.4125 - 869.6375 MHz)");
  // List indexes count from 0 and sub bands from 1, so index 5 is sub band 6, the one holding the
  // master's 869.4125. In the same way row 2 is channel 3: 869.4125 + 2 * 0.025 = 869.4625.
  EXPECT_EQ(m_pForm->SubBandSelect->ItemIndex(), 5);
  ASSERT_EQ(m_pForm->ChannelListView->ItemCount(), 10);
  EXPECT_EQ(m_pForm->ChannelListView->ItemText(2, 1), "Channel 3 (869.4625 MHz)");
  EXPECT_EQ(m_pForm->ChannelListView->ItemText(2, 2), "Not scanned");
  EXPECT_EQ(m_pForm->ChannelListView->ItemText(2, 3), "????");
  EXPECT_EQ(m_pForm->ChannelListView->ItemImageIndex(2), 0);
  EXPECT_EQ(m_pForm->Width(), TChannelSelector::FORM_WIDTH);
  EXPECT_EQ(strStatusText(), "Current Channel ? (???? MHz)");
  EXPECT_EQ(ScanControlsEnabled(), std::vector<bool>(7, false));
  EXPECT_TRUE(m_pForm->CheckChannelButton->Enabled());
  EXPECT_TRUE(m_pForm->SubBandSelect->Enabled());
  vSelectRow(2);
  // The handler is called directly, as no menu is opened here; the item states are read after it
  // has run.
  m_pForm->ChannelListMenu->OnPopup(m_pForm->ChannelListMenu);
  EXPECT_FALSE(m_pForm->ChListMenuItem01->Enabled());
  EXPECT_FALSE(m_pForm->ChListMenuItem03->Enabled());

  // Index 4 is sub band 5, which has no channels in the plan, so the list must end up empty rather
  // than keep the ten rows of sub band 6.
  m_pForm->SubBandSelect->SetItemIndex(4);
  m_pForm->SubBandSelect->OnChange(m_pForm->SubBandSelect);
  EXPECT_EQ(m_pForm->ChannelListView->ItemCount(), 0);
  // Without a Close button, Escape does what the close box does.
  vSimulateKey(m_pForm->SubBandSelect, VK_ESCAPE, 0);
  EXPECT_FALSE(m_pForm->Visible());
  EXPECT_TRUE(m_Rig.Port.bGetEventsEnabled());
}

TEST_F(ChannelSelectorTest, CheckCurrentChannel) {
  vShow();
  m_pForm->CheckChannelButton->Click();
  // The simulator logs received commands as hex, so the expected text is converted before it is
  // compared.
  EXPECT_EQ(m_Rig.Sim.strWaitLine("CMD "), strHex("SL&F?\r\n"));
  EXPECT_EQ(m_Rig.Sim.strWaitLine("CMD "), strHex("SL&F?\r\n"));
  EXPECT_EQ(strStatusText(), "Current Channel 1 (869.4125 MHz)");
  EXPECT_EQ(ScanControlsEnabled(), std::vector<bool>(7, true));
  vSelectRow(2);
  m_pForm->ChannelListMenu->OnPopup(m_pForm->ChannelListMenu);
  EXPECT_TRUE(m_pForm->ChListMenuItem02->Enabled());
  EXPECT_TRUE(m_Rig.Boxes().empty());

  ASSERT_TRUE(m_Rig.Sim.bSet("modem-silent", "1"));
  m_pForm->CheckChannelButton->Click();
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"Check current channel error (No response from modem)!"});
  // A reading once made stays.
  EXPECT_EQ(strStatusText(), "Current Channel 1 (869.4125 MHz)");
}

// Click does not return until the check has ended, yet the timer fires meanwhile, so the form
// handles events while it waits. That is what lets a second command or a close arrive in the
// middle of one. The 500 ms must stay shorter than the wait for a silent modem, or bClicked
// remains false.
TEST_F(ChannelSelectorTest, NoCommandStartsInsideAnotherAndACloseWaitsForItsEnd) {
  vShow();
  ASSERT_TRUE(m_Rig.Sim.bSet("modem-silent", "1"));
  // The operator clicks and closes while the check waits for the modem.
  TTimer operatorClicks(nullptr);
  operatorClicks.SetInterval(500);
  bool bClicked = false;
  operatorClicks.OnTimer = [&](TObject*) {
    // Switched off first so that the clicks happen once, even if the handlers called below let
    // further timer events through.
    operatorClicks.SetEnabled(false);
    EXPECT_TRUE(m_pForm->bGetBusy());
    // Enabled by hand because no current channel is known yet. On a disabled button the click
    // would prove nothing about the busy check.
    m_pForm->FastScanAllButton->SetEnabled(true);
    m_pForm->FastScanAllButton->Click();
    m_pForm->CheckChannelButton->Click();
    m_pForm->Close();
    EXPECT_TRUE(m_pForm->Visible());
    bClicked = true;
  };
  operatorClicks.SetEnabled(true);
  m_pForm->CheckChannelButton->Click();
  EXPECT_TRUE(bClicked);
  // A single query shows that neither the scan nor the second check sent anything.
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), std::vector<String>{"(SL&F?)"});
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"Check current channel error (No response from modem)!"});
  // The operator's close, kept while the check ran, comes after it.
  EXPECT_FALSE(m_pForm->Visible());
  EXPECT_TRUE(m_Rig.Port.bGetEventsEnabled());
}

TEST_F(ChannelSelectorTest, ChangeTheMasterAlone) {
  vShow();
  m_pForm->CheckChannelButton->Click();
  vSelectRow(2);
  // Drops the line logged by the check above, so that the list below starts with the change
  // itself.
  m_Rig.Lines.clear();
  m_pForm->ChangeMasterChannelButton->Click();
  // Move, store, read back: SL&F= sets the channel, SL**> makes the modem keep it and SL&F?
  // confirms it.
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX), (std::vector<String>{"(SL&F=869.4625)", "(SL**>)", "(SL&F?)"}));
  EXPECT_EQ(m_Rig.Boxes(), std::vector<String>{"Master successfully changed to channel 3 (869.4625 MHz)!"});
  EXPECT_EQ(strStatusText(), "Current Channel 3 (869.4625 MHz)");
  // Each pair is the channel in use and the stored one. Slave 5 stays on 869.4125 because this
  // button changes the master only.
  EXPECT_EQ(m_Rig.strStatus(), "master=869462500/869462500 5=869412500/869412500");
}

TEST_F(ChannelSelectorTest, ChangeMasterAndSlavesToAChannel) {
  m_Slaves = {SLAVE_5};
  vShow();
  m_pForm->CheckChannelButton->Click();
  vSelectRow(2);
  m_Rig.Lines.clear();
  TModemRig::vAnswerBoxes({mrYes});
  m_pForm->ChangeToChannelButton->Click();
  // The order matters. The slave is pinged and told to change (CHC) while the master is still on
  // the old channel, 869.4125. The master then has to follow to 869.4625 to reach it there with
  // SLC, which carries the store command SL**>. Only after a return to the old channel does the
  // master move for good, store its own channel and read it back.
  EXPECT_EQ(m_Rig.TakeLines(DATA_TRACKER_TX),
            (std::vector<String>{"(SL&F?)", "(SL&F=869.4125)", "PNG (050003PNG06F9)", "(SL&F=869.4125)",
                                 "(SL&F=869.4125)", "CHC (0500FFF06CHC6031F22)", "(SL&F=869.4625)",
                                 "SLC (0500FFF08SLC05SL**>001580)", "(SL&F=869.4125)", "(SL&F=869.4625)", "(SL**>)",
                                 "(SL&F?)"}));
  EXPECT_EQ(m_Rig.Boxes(), (std::vector<String>{"Are you sure you want to change channel to 3 (869.4625 MHz)?",
                                                "Successfully changed to Channel 3 (869.4625 MHz)"}));
  EXPECT_EQ(m_pForm->ProgressValueBar->strGetText(), "Channel Change finished...");
  // After a restart only stored channels survive, so equal values for both modems prove that both
  // stores worked.
  ASSERT_TRUE(m_Rig.bControl("power-cycle"));
  EXPECT_EQ(m_Rig.strStatus(), "master=869462500/869462500 5=869462500/869462500");
}

TEST_F(ChannelSelectorTest, TheSlotSendsNothingWhileTheWindowShows) {
  // The connection opened below uses the same COM number, so the rig's own port has to release it
  // first.
  m_Rig.Port.Close();
  TComPort comPort;
  comPort.vAddConnection("ComPort1");
  TComPortConnection* pSlot = comPort.pGetConnection("ComPort1");
  // TdComPort values count from 0, hence COM_NUMBER - 1.
  pSlot->pGetCommPort()->vSetComPort(static_cast<TdComPort>(COM_NUMBER - 1));
  comPort.vOpenConnection("ComPort1");
  ASSERT_TRUE(pSlot->bGetConnected());
  m_pForm->vSetConnection(pSlot);
  vShow();
  TCommStackPacket poll;
  poll.strKey = "K001";
  poll.strDestination = "ComPort1";
  poll.strData = "050003GET" + strCountCRC16("050003GET");
  poll.vSetExpectsData(true);
  bool bAnswered = false;
  poll.OnAnswer = [&](TCommStackPacket*) { bAnswered = true; };
  comPort.vQueuePacket(&poll);
  m_pForm->CheckChannelButton->Click();
  EXPECT_EQ(strStatusText(), "Current Channel 1 (869.4125 MHz)");
  // The modem has just answered the check, so the poll is unanswered because the slot holds it
  // back, not because the line is dead. Closing the window releases it.
  EXPECT_FALSE(bAnswered);
  m_pForm->Close();
  EXPECT_TRUE(bPumpUntil([&] { return bAnswered; }));
  EXPECT_EQ(poll.u8GetStatus(), TCommStackPacket::STATUS_DELIVERED);
  // comPort is local and goes away before the fixture's form does, so the form must let go of the
  // slot here.
  m_pForm->vSetConnection(nullptr);
}

TEST_F(ChannelSelectorTest, WizardDeclinedAsksOnceAndWritesNothing) {
  m_pForm->Show();
  m_pForm->FormPaint(m_pForm.get());
  // Two paints before the timer has run must still lead to one question, as the single recorded
  // box shows.
  m_pForm->FormPaint(m_pForm.get());
  ASSERT_TRUE(bPumpUntil([&] { return !m_pForm->WizardTimer->Enabled() && !m_pForm->bGetBusy(); }));
  // Painted again, it has nothing left to ask: its timer, the only way to
  // the wizard, stays off.
  m_pForm->FormPaint(m_pForm.get());
  EXPECT_FALSE(m_pForm->WizardTimer->Enabled());
  EXPECT_EQ(m_Rig.Boxes(),
            std::vector<String>{"Your current channel is not known and therefore all the scan controls are "
                                "unavailable. Do you want to check it now? (Recommended)"});
  EXPECT_TRUE(m_Rig.Lines.empty());
  EXPECT_EQ(ScanControlsEnabled(), std::vector<bool>(7, false));
}

class ChannelSelectorWizardTest : public ChannelSelectorTest {
 protected:
  // Channel 2 of sub band 6 is quiet, the master's channel 1 only usable.
  ChannelSelectorWizardTest() : ChannelSelectorTest({"--rssi", "869.4125=90", "--rssi", "869.4375=110"}) {}
};

TEST_F(ChannelSelectorWizardTest, WizardMovesTheNetworkToTheBestChannel) {
  m_Slaves = {SLAVE_5};
  // The answers are used in the order of the boxes listed below: check now, scan all, pick the
  // best, acknowledge the success, and No to going on, which closes the window.
  TModemRig::vAnswerBoxes({mrYes, mrYes, mrYes, mrOk, mrNo});
  m_pForm->Show();
  m_pForm->FormPaint(m_pForm.get());
  // The wizard checks, scans the sub band and moves both modems through real exchanges on the
  // line, so it gets a long limit.
  ASSERT_TRUE(bPumpUntil([&] { return !m_pForm->WizardTimer->Enabled() && !m_pForm->bGetBusy(); },
                         std::chrono::seconds(60)));
  EXPECT_EQ(m_Rig.Boxes(),
            (std::vector<String>{"Your current channel is not known and therefore all the scan controls are "
                                 "unavailable. Do you want to check it now? (Recommended)",
                                 "Scan all channels now? (Recommended)",
                                 "All channels scanned. Automatically select best channel? (Recommended)",
                                 "Successfully changed to channel 2 (869.4375 MHz)",
                                 "Do you want to continue with to Channel Selector?"}));
  // A reading of 90 lies within 81 to 100 and is usable; 110 is above 100 and is good, so row 1
  // wins.
  EXPECT_EQ(m_pForm->ChannelListView->ItemImageIndex(0), CHANNEL_USABLE);
  EXPECT_EQ(m_pForm->ChannelListView->ItemImageIndex(1), CHANNEL_GOOD);
  // The master's new channel is not stored; the slave's is.
  EXPECT_EQ(m_Rig.strStatus(), "master=869437500/869412500 5=869437500/869437500");
  EXPECT_FALSE(m_pForm->Visible());
  EXPECT_TRUE(m_Rig.Port.bGetEventsEnabled());
}

}  // namespace
