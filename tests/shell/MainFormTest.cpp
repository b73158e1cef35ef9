/*
 * Drives the real main window, together with its tool windows, through its buttons, menu items and
 * setters, then checks what reaches the status bar, the slave list, the address and id lists and
 * the data tracker. Each test gets a fresh form in a temporary program directory, already shown
 * before the test body runs. Message boxes go to a recorder: a test queues the operator's answer
 * before the action that asks, and reads the texts afterwards. One case also opens a serial port
 * against a simulated modem and pumps events until the traffic shows.
 */
#include "shell/Main.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>

#include "comm/Tcommstack.h"
#include "comm/Tcomport.h"
#include "foundation/Crc16ccitt.h"
#include "foundation/Tsidlist.h"
#include "platform/Bars.h"
#include "platform/Menus.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"
#include "tests/comm/SerialPeers.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/ProgramDir.h"
#include "tests/shell/ToolWindows.h"

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  // The tool windows must exist before Show, because the first showing is when the main window
  // hands them the shared objects.
  MainFormTest() {
    pForm = new TMainForm(Application);
    pTools = std::make_unique<TToolWindows>();
    pForm->Show();
  }
  ~MainFormTest() override {
    // As at the program's end: the slave windows closed, the tool windows
    // gone before the main window.
    if (!pForm->bGetShuttingDown()) pForm->Close();
    pTools.reset();
    delete pForm;
  }

  String strPanel(int iIndex) const { return pForm->StatusBar->Panels()->Items(iIndex)->Text(); }
  TMDIChild* pWindow(std::uint32_t u32Index) const { return pForm->pGetSlaveList()->pGetItem(u32Index); }
  std::vector<String> Boxes() const { return TMessageBoxRecorder::pGetInstalled()->GetTexts(); }

  // Showing the tracker is a side effect of every call, so a test that polls through bTrackerHas
  // leaves it visible. The lines are copied, so later traffic does not change a result already
  // taken.
  std::vector<String> TrackerLines() const {
    std::vector<String> lines;
    DataTracker->Show();  // a hidden tracker fills its memo when shown
    TStrings* pLines = DataTracker->Memo->Lines();
    for (int i = 0; i < pLines->Count(); ++i) lines.push_back(pLines->Strings(i));
    return lines;
  }
  // regex_match wants the whole line to fit, not a part of it, so a pattern has to cover the time
  // stamp and needs .* wherever the rest may vary.
  bool bTrackerHas(const std::regex& line) const {
    for (const String& strLine : TrackerLines()) {
      if (std::regex_match(strLine, line)) return true;
    }
    return false;
  }

  // As a member it is built before the constructor body creates the form and destroyed after the
  // destructor body deletes it, so the form has its directory for its whole life.
  TTestProgramDir programDir;
  TMainForm* pForm;
  std::unique_ptr<TToolWindows> pTools;
};

TEST_F(MainFormTest, StartsMaximisedWithCaptionMasterAddressAndProgramId) {
  EXPECT_EQ(pForm->Caption(), "PARVOLANE RO Rev v1.21.1");
  EXPECT_EQ(Application->Title(), "PARVOLANE RO Rev v1.21.1");
  EXPECT_EQ(pForm->WindowState(), wsMaximized);
  EXPECT_EQ(pForm->Constraints()->MinWidth(), 786);
  EXPECT_EQ(pForm->FormStyle(), fsMDIForm);

  ASSERT_EQ(pForm->StatusBar->Panels()->Count(), 3);
  EXPECT_EQ(pForm->StatusBar->Panels()->Items(0)->Width(), 300);
  EXPECT_EQ(pForm->StatusBar->Panels()->Items(1)->Width(), 110);
  EXPECT_EQ(pForm->StatusBar->Panels()->Items(2)->Width(), 50);
  EXPECT_EQ(strPanel(1), "Master address: 0");
  // Only the shape is checked, four upper-case hex digits, as the test does not fix the id of a
  // fresh program directory.
  EXPECT_TRUE(std::regex_match(strPanel(2), std::regex("Program ID: [0-9A-F]{4}"))) << strPanel(2);
  EXPECT_EQ(pForm->pGetCommStack()->strGetProgramId(), pForm->strGetProgramId());

  // The program directory is the current one; the release carries no BETA notice.
  EXPECT_EQ(GetCurrentDir() + "/", programDir.strPath());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainFormTest, ProgramIdAndMasterAddressReachStatusBarAndCommStack) {
  pForm->vSetProgramId("A1B2");
  pForm->vSetMasterAddress(17);
  EXPECT_EQ(strPanel(1), "Master address: 17");
  EXPECT_EQ(strPanel(2), "Program ID: A1B2");
  EXPECT_EQ(pForm->pGetCommStack()->strGetProgramId(), "A1B2");
  EXPECT_EQ(pForm->Caption(), "PARVOLANE RO Rev v1.21.1");
}

TEST_F(MainFormTest, NewSlaveWindowsTakeFreePositionsAddressesAndIds) {
  for (int i = 0; i < 3; ++i) pForm->vCreateSlaveWindow(1);
  ASSERT_EQ(pForm->pGetSlaveList()->u32GetCount(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    TMDIChild* pSlave = pWindow(i);
    // Each new window is offset by 20 pixels both ways: corners 0, 20 and 40 for the first three.
    // Addresses start at 1, so window i has address i + 1.
    const int iCorner = 20 * static_cast<int>(i);
    EXPECT_EQ(pSlave->Left(), iCorner);
    EXPECT_EQ(pSlave->Top(), iCorner);
    EXPECT_EQ(pSlave->u32GetAddress(), i + 1);
    EXPECT_EQ(pSlave->strGetName(), "Vexon 100 " + IntToStr(i + 1));
    // A slave id begins with the four characters of the program id. The same id is the window's
    // key in the slave list and an entry in the id list, so the three have to agree.
    EXPECT_EQ(pSlave->strGetSlaveId().substr(0, 4), pForm->strGetProgramId());
    EXPECT_EQ(pForm->pGetSlaveList()->pGetItemByKey(pSlave->strGetSlaveId()), pSlave);
    EXPECT_GE(pForm->pGetIdList()->IndexOf(pSlave->strGetSlaveId()), 0);
    EXPECT_TRUE(pForm->pGetUsedAddresses()->bContainsSID(i + 1));
  }
  pForm->vCreateSlaveWindow(1);
  EXPECT_EQ(pWindow(3)->Left(), 60);
  EXPECT_EQ(pWindow(3)->Top(), 60);
}

TEST_F(MainFormTest, AClosedSlaveWindowLeavesListAddressesAndIds) {
  pForm->vCreateSlaveWindow(1);
  pForm->vCreateSlaveWindow(1);
  TMDIChild* pFirst = pWindow(0);
  // Taken before the close, because afterwards pFirst is good only for comparing pointers and must
  // not be dereferenced.
  const String strId = pFirst->strGetSlaveId();
  TMessageBoxRecorder::pGetInstalled()->vQueueAnswer(mrYes);  // "Are you sure you want to close slave?"
  pFirst->Close();
  ASSERT_EQ(pForm->pGetSlaveList()->u32GetCount(), 1u);
  EXPECT_NE(pWindow(0), pFirst);
  // Only the closed window's address is given back: 1 is free again while 2 stays with the
  // remaining window.
  EXPECT_FALSE(pForm->pGetUsedAddresses()->bContainsSID(1));
  EXPECT_TRUE(pForm->pGetUsedAddresses()->bContainsSID(2));
  EXPECT_LT(pForm->pGetIdList()->IndexOf(strId), 0);
}

TEST_F(MainFormTest, TwoWindowsUnderOneSlaveIdEachLeaveAsThemselves) {
  pForm->vCreateSlaveWindow(1);
  pForm->vCreateSlaveWindow(1);
  TMDIChild* pFirst = pWindow(0);
  TMDIChild* pSecond = pWindow(1);
  // Gives the second window the key of the first, so a lookup by key can no longer tell them
  // apart. Closing the second must still take out its own entry; removal by the first matching key
  // would drop pFirst instead.
  pForm->pGetSlaveList()->bSetKey(1, pFirst->strGetSlaveId());
  pSecond->vSetClosedByMainWindow(1);
  pSecond->Close();
  ASSERT_EQ(pForm->pGetSlaveList()->u32GetCount(), 1u);
  EXPECT_EQ(pWindow(0), pFirst);
}

TEST_F(MainFormTest, ClosingAsksNothingAndEndsEvenWhenAWindowStaysOpen) {
  for (int i = 0; i < 3; ++i) pForm->vCreateSlaveWindow(1);
  TMDIChild* pStubborn = pWindow(1);
  // Replacing OnClose with a handler that answers caNone makes this window refuse to close. The
  // main window must still finish its shutdown, with the refusing window as the one left in the
  // list.
  pStubborn->OnClose = [](TObject*, TCloseAction& Action) { Action = caNone; };
  pForm->Close();
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(pForm->pGetSlaveList()->u32GetCount(), 1u);
  EXPECT_EQ(pWindow(0), pStubborn);
  EXPECT_TRUE(pForm->bGetShuttingDown());
}

TEST_F(MainFormTest, ToolBarAndMenuOfferNewAndTheWindowLayouts) {
  EXPECT_EQ(pForm->NewButton->Caption(), "&New");
  EXPECT_EQ(pForm->NewButton->Hint(), "Create new slave");
  EXPECT_EQ(pForm->CascadeButton->Caption(), "&Cascade");
  EXPECT_EQ(pForm->TileHorizontallyButton->Caption(), "Tile &Horizontally");
  EXPECT_EQ(pForm->TileVerticallyButton->Caption(), "Tile &Vertically");
  EXPECT_EQ(pForm->Menu(), pForm->MainMenu);
  EXPECT_EQ(pForm->MenuItem12->Caption(), "E&xit");
  EXPECT_EQ(ShortCutToText(pForm->MenuItem12->ShortCut()), "Ctrl+X");
  // The hints of menus and buttons show in the first panel.
  Application->SetHint("Create new slave");
  EXPECT_EQ(strPanel(0), "Create new slave");
  Application->SetHint("");
}

TEST_F(MainFormTest, TilingPlacesTheWindowsInListOrder) {
  for (int i = 0; i < 3; ++i) pForm->vCreateSlaveWindow(1);
  pForm->TileHorizontallyButton->Click();
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pWindow(i)->Left(), 0);
    // Windows are stacked from the top without gaps: with equal heights h the tops are 0, h and
    // 2h.
    EXPECT_EQ(pWindow(i)->Top(), pWindow(i)->Height() * static_cast<int>(i));
  }

  // Narrow windows go side by side; windows wider than half the main
  // window go one per row.
  for (std::uint32_t i = 0; i < 3; ++i) pWindow(i)->SetWidth(100);
  pForm->TileVerticallyButton->Click();
  for (std::uint32_t i = 0; i < 3; ++i) {
    // At width 100 the left edges are 0, 100 and 200, all in the first row.
    EXPECT_EQ(pWindow(i)->Left(), 100 * static_cast<int>(i));
    EXPECT_EQ(pWindow(i)->Top(), 0);
  }
  // Half the width plus one is the smallest size at which two windows no longer fit side by side:
  // for a main window of 786 that is 394, and two need 788. Each window therefore starts a row of
  // its own, at the summed height of those before it.
  for (std::uint32_t i = 0; i < 3; ++i) pWindow(i)->SetWidth(pForm->Width() / 2 + 1);
  pForm->WindowTileItem2->Click();
  int iTop = 0;
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pWindow(i)->Left(), 0);
    EXPECT_EQ(pWindow(i)->Top(), iTop);
    iTop += pWindow(i)->Height();
  }
}

TEST_F(MainFormTest, ExitAsksOnlyWhileSlaveWindowsAreOpen) {
  pForm->vCreateSlaveWindow(1);
  TMessageBoxRecorder::pGetInstalled()->vQueueAnswer(mrNo);
  pForm->MenuItem12->Click();
  // The No answer leaves both the program and its slave window as they were, so the same click can
  // be repeated below with Yes.
  EXPECT_EQ(Boxes(), std::vector<String>{"Are you sure?"});
  EXPECT_FALSE(pForm->bGetShuttingDown());
  EXPECT_EQ(pForm->pGetSlaveList()->u32GetCount(), 1u);

  TMessageBoxRecorder::pGetInstalled()->vQueueAnswer(mrYes);
  pForm->MenuItem12->Click();
  EXPECT_TRUE(pForm->bGetShuttingDown());
  EXPECT_EQ(pForm->pGetSlaveList()->u32GetCount(), 0u);
  // The recorder still holds the first question, so two boxes mean that the second click asked
  // exactly once and closing the slave window added no question.
  EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(MainFormTest, ExitWithoutSlaveWindowsClosesAtOnce) {
  pForm->MenuItem12->Click();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(pForm->bGetShuttingDown());
}

TEST_F(MainFormTest, ToolWindowsGetTheSharedObjectsAtTheFirstShowing) {
  pForm->vCreateSlaveWindow(1);
  pForm->vCreateSlaveWindow(1);
  pWindow(1)->vSetConnectionType(1);  // ComPort2: not behind the modem
  pForm->vSetMasterAddress(17);
  // The first call fetches a callable and the second runs it. The address was set after the form
  // was shown, so reading 17 proves that the selector asks for the current value and holds no copy
  // from the first showing.
  EXPECT_EQ(ChannelSelector->GetMasterAddress()(), 17u);
  const std::vector<TChannelSlave> slaves = ChannelSelector->GetSlaves()();
  ASSERT_EQ(slaves.size(), 1u);
  EXPECT_EQ(slaves[0].u32Address, 1u);
  EXPECT_EQ(slaves[0].strCaption, pWindow(0)->Caption());
  EXPECT_EQ(CommPortDataLogForm->PageControl->PageCount(), 8);

  // Every slave window writes its lines into the data tracker.
  pWindow(0)->OnDataTrackerLine("Error: Slave 1 failed response!", DT_ERR);
  // The tracker puts the time in brackets and the kind in front: DT_ERR comes out as "ERR: "
  // before the unchanged text.
  EXPECT_TRUE(bTrackerHas(std::regex(R"(\[\d\d:\d\d:\d\d\] ERR: Error: Slave 1 failed response!)")));
}

TEST_F(MainFormTest, AnOpenedPortShowsTheDelayThenItsWindowsConnectedAndItsTrafficInTheTracker) {
  TSimModem modem{1, {"--slave", "5"}};
  ASSERT_TRUE(modem.bStarted());
  pForm->vCreateSlaveWindow(1);
  EXPECT_EQ(pWindow(0)->StatusBar->Panels()->Items(4)->Text(), "Disconnected");

  const auto start = std::chrono::steady_clock::now();
  // The call returns only after the opened event has been handled, so the elapsed time measured
  // below includes the visual delay.
  pForm->pGetComPort()->vOpenConnection("ComPort1");
  // The opened event waits out the visual delay with its bar full.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(VisualDelay->ValueBar->i32GetValue(), 2000);
  EXPECT_FALSE(VisualDelay->Visible());
  EXPECT_EQ(pWindow(0)->StatusBar->Panels()->Items(4)->Text(), "Connected");

  TCommStackPacket* pRequest = pForm->pGetCommStack()->pNewPacket();
  pRequest->strTypeName = "GET";
  pRequest->strDestination = "ComPort1";
  // The checksum is taken over the same text it is appended to; its four hex digits are what the
  // pattern below expects after GET.
  pRequest->strData = "050003GET" + strCountCRC16("050003GET");
  pRequest->vSend();
  // Framed: the control bytes come out escaped.
  EXPECT_TRUE(bPumpUntil([&] {
    return bTrackerHas(std::regex(R"(\[\d\d:\d\d:\d\d\] TX: .*050003GET[0-9A-F]{4}.*)"));
  })) << ::testing::PrintToString(TrackerLines());
  for (const String& strLine : TrackerLines()) {
    // Printable ASCII runs from 0x20 to 0x7E, so a raw control byte or a byte above 0x7F in any
    // line fails here.
    for (char c : strLine) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << strLine;
  }

  pForm->pGetComPort()->vCloseConnection("ComPort1");
  EXPECT_TRUE(bPumpUntil([&] { return pWindow(0)->StatusBar->Panels()->Items(4)->Text() == "Disconnected"; }));
}

}  // namespace
