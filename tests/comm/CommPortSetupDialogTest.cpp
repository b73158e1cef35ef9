// The port setup dialog, driven offscreen while it runs modally.
#include "comm/Commportsetupdialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "comm/Commport.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/comm/SerialPeers.h"

namespace {

// The tests below turn this number into the enum by subtracting one, as TdComPort counts from
// cpCOM01 at zero: COM31 is value 30.
constexpr int COM_NUMBER = 31;  // this binary's port; other binaries use others

// Copies the items in list order, so that one comparison checks the texts, their order and their
// count together.
std::vector<String> Entries(TComboBox* pList) {
  std::vector<String> entries;
  for (int i = 0; i < pList->Items()->Count(); ++i) entries.push_back(pList->Items()->Strings(i));
  return entries;
}

// Runs the dialog; operate() plays the operator once the window is up.
class SetupDialogTest : public ::testing::Test {
 protected:
  // execute() blocks in the dialog's modal loop, so the operator's part has to come from a timer
  // that fires inside that loop. operate() must end by clicking OK or Cancel, as nothing here
  // closes the form otherwise and execute() would not return.
  bool bRun(const std::function<bool()>& execute, const std::function<void(TCommPortSetupDialogForm&)>& operate) {
    TTimer timer(nullptr);
    timer.SetInterval(5);
    bool bOperated = false;
    timer.OnTimer = [&](TObject*) {
      TCommPortSetupDialogForm* pForm = m_Dialog.pGetActiveForm();
      // Early ticks can find no form yet and simply wait for the next one. The flag is set before
      // operate() runs, so a tick that arrives while the operator is still busy does not start a
      // second round.
      if (pForm == nullptr || bOperated) return;
      bOperated = true;
      operate(*pForm);
    };
    const bool bResult = execute();
    // If the dialog returned without a form being seen, the expectations inside operate() would be
    // skipped silently; this turns that into a failure.
    EXPECT_TRUE(bOperated);
    return bResult;
  }
  // Takes the record by reference and hands it on to Execute, so the caller can look at what was
  // written back after the dialog has closed.
  bool bRun(TCommPortSetupRecord& record, TdSetupDialogItems items, TdBaudRates rates, TdComPorts ports,
            const std::function<void(TCommPortSetupDialogForm&)>& operate) {
    return bRun([&] { return m_Dialog.Execute(record, items, rates, ports); }, operate);
  }

  TCommPortSetupDialog m_Dialog{nullptr};
  const TdSetupDialogItems ALL_ITEMS = {sdiCOMPORT, sdiBAUDRATE, sdiBYTESIZE, sdiSTOPBITS, sdiPARITYBITS, sdiFLOWCONTROL};
  const TdBaudRates ALL_RATES = {br1200,  br2400,  br4800,   br9600,   br14400,  br19200,
                                 br38400, br56000, br57600, br115200, br128000, br256000};
};

TEST_F(SetupDialogTest, ShowsTheRecordAndWritesBackTheChoices) {
  TCommPortSetupRecord record;
  record.ComPort = cpCOM12;
  record.BaudRate = br19200;
  record.ByteSize = bs7;
  // Only two ports and two rates are offered, so list positions count within the allowed sets:
  // COM12 sits at index 1 although its enum value is 11.
  const bool bOk = bRun(record, {sdiBAUDRATE}, {br9600, br19200}, {cpCOM03, cpCOM12}, [&](TCommPortSetupDialogForm& form) {
    EXPECT_EQ(form.Caption(), "CommPort Setup Dialog");
    EXPECT_EQ(Entries(form.PortList), (std::vector<String>{"COM03", "COM12"}));
    EXPECT_EQ(form.PortList->ItemIndex(), 1);
    EXPECT_EQ(Entries(form.BaudRateList), (std::vector<String>{"9600", "19200"}));
    EXPECT_EQ(form.BaudRateList->Text(), "19200");
    EXPECT_EQ(form.ByteSizeList->Text(), "7");
    EXPECT_EQ(Entries(form.ParityBitsList), (std::vector<String>{"None", "Odd", "Even", "Mark", "Space"}));
    // Only the allowed item can be changed; the others show, disabled.
    EXPECT_TRUE(form.BaudRateList->Enabled());
    for (TComboBox* pList : {form.PortList, form.ByteSizeList, form.StopBitsList, form.ParityBitsList,
                             form.FlowControlList}) {
      EXPECT_FALSE(pList->Enabled());
    }
    // Position 0 is 9600 here because the list holds just the two allowed rates; with ALL_RATES
    // the same position would be 1200.
    form.BaudRateList->SetItemIndex(0);
    form.OkButton->Click();
  });
  EXPECT_TRUE(bOk);
  EXPECT_EQ(record.BaudRate, br9600);
  EXPECT_EQ(record.ComPort, cpCOM12);  // written back as displayed
  EXPECT_EQ(record.ByteSize, bs7);
  EXPECT_EQ(record.ParityBits, pbNoParity);
}

TEST_F(SetupDialogTest, OpensFixedOnTopAndCentredOnTheMainWindow) {
  TForm* pMain = nullptr;
  // The form has to be the application's main form, since that is the window the dialog is
  // expected to centre on; the assertion below makes sure no other form already holds that role.
  Application->CreateForm(pMain);
  ASSERT_EQ(Application->MainForm(), pMain);
  pMain->SetBounds(200, 150, 800, 600);
  pMain->Show();
  TCommPortSetupRecord record;
  bRun(record, ALL_ITEMS, ALL_RATES, {cpCOM01}, [&](TCommPortSetupDialogForm& form) {
    // With the bounds above the main window's centre is x = 200 + 400 = 600 and y = 150 + 300 =
    // 450. The position is compared by centre, so the test does not depend on the dialog's own
    // size.
    EXPECT_EQ(form.Left() + form.Width() / 2, 200 + 800 / 2);
    EXPECT_EQ(form.Top() + form.Height() / 2, 150 + 600 / 2);
    EXPECT_EQ(form.FormStyle(), fsStayOnTop);
    const int iWidth = form.Width();
    // The size is fixed even against code: a wider value is asked for and the old width has to
    // remain.
    form.SetWidth(iWidth + 40);
    EXPECT_EQ(form.Width(), iWidth);
    form.CancelButton->Click();
  });
  pMain->Hide();
}

TEST_F(SetupDialogTest, ListPositionsMapToTheirValues) {
  // One row holds the positions to pick and the enum values they must give. Parity 3 is Mark
  // because the list runs None, Odd, Even, Mark, Space; byte sizes start at four bits, so position
  // 0 is bs4 and position 4 is bs8.
  struct TCase {
    int iParity, iStopBits, iFlow, iByteSize;
    TdParityBits tdParity;
    TdStopBits tdStopBits;
    TdFlowControl tdFlow;
    TdByteSize tdByteSize;
  };
  const std::vector<TCase> cases = {
      {3, 1, 1, 0, pbMark, sbOnePointFive, fcHardware, bs4},
      {4, 2, 2, 4, pbSpace, sbTwo, fcSoftware, bs8},
      {1, 0, 0, 1, pbOdd, sbOne, fcNone, bs5},
  };
  for (const auto& c : cases) {
    // A fresh record for each row keeps a choice from the row before from passing for a value
    // written by this one.
    TCommPortSetupRecord record;
    EXPECT_TRUE(bRun(record, ALL_ITEMS, ALL_RATES, {cpCOM01}, [&](TCommPortSetupDialogForm& form) {
      form.ParityBitsList->SetItemIndex(c.iParity);
      form.StopBitsList->SetItemIndex(c.iStopBits);
      form.FlowControlList->SetItemIndex(c.iFlow);
      form.ByteSizeList->SetItemIndex(c.iByteSize);
      form.OkButton->Click();
    }));
    EXPECT_EQ(record.ParityBits, c.tdParity);
    EXPECT_EQ(record.StopBits, c.tdStopBits);
    EXPECT_EQ(record.FlowControl, c.tdFlow);
    EXPECT_EQ(record.ByteSize, c.tdByteSize);
  }
}

TEST_F(SetupDialogTest, CancelAndEmptyListsLeaveTheRecordAlone) {
  TCommPortSetupRecord record;
  record.ComPort = cpCOM07;
  EXPECT_FALSE(bRun(record, ALL_ITEMS, ALL_RATES, {cpCOM02}, [](TCommPortSetupDialogForm& form) {
    // Both lists are moved away from the record's values first, so a Cancel that still wrote back
    // would show up as COM02 or even parity.
    form.PortList->SetItemIndex(0);
    form.ParityBitsList->SetItemIndex(2);
    form.CancelButton->Click();
  }));
  EXPECT_EQ(record.ComPort, cpCOM07);
  EXPECT_EQ(record.ParityBits, pbNoParity);

  // No port available and a rate that is not allowed: nothing to select, the
  // old values stay.
  record.BaudRate = br57600;
  // OK still returns true when a list has no selection. Index -1 then means keep the field, so
  // COM07 and 57600 survive although neither was on offer.
  EXPECT_TRUE(bRun(record, ALL_ITEMS, {br9600}, {}, [](TCommPortSetupDialogForm& form) {
    EXPECT_EQ(form.PortList->ItemIndex(), -1);
    EXPECT_EQ(form.BaudRateList->ItemIndex(), -1);
    form.OkButton->Click();
  }));
  EXPECT_EQ(record.ComPort, cpCOM07);
  EXPECT_EQ(record.BaudRate, br57600);
}

TEST_F(SetupDialogTest, TheComponentAppliesTheChoicesAndOpens) {
  // Declared before the port, so the port is destroyed first and its far end outlives it.
  TPtyPeer peer(COM_NUMBER);
  TCommPort port(nullptr);
  EXPECT_FALSE(port.OpenSetupDialog());  // no dialog assigned: nothing shown
  // This must be the fixture's own dialog, because the timer in bRun looks for the active form in
  // m_Dialog and nowhere else.
  port.SetupDialog = &m_Dialog;

  // Cancel changes nothing.
  EXPECT_FALSE(bRun([&] { return port.OpenDialog(); }, [](TCommPortSetupDialogForm& form) {
    form.CancelButton->Click();
  }));
  EXPECT_EQ(port.tdGetComPort(), cpCOM01);

  const bool bOpen = bRun([&] { return port.OpenDialog(); }, [](TCommPortSetupDialogForm& form) {
    // Looked up by name, because the position depends on which other ports the machine has.
    const int iPort = form.PortList->Items()->IndexOf("COM" + std::to_string(COM_NUMBER));
    ASSERT_GE(iPort, 0);
    form.PortList->SetItemIndex(iPort);
    form.BaudRateList->SetItemIndex(form.BaudRateList->Items()->IndexOf("115200"));
    form.ParityBitsList->SetItemIndex(2);
    form.FlowControlList->SetItemIndex(2);
    form.OkButton->Click();
  });
  // One OK both applies the settings and opens the port, so the result, the connection and each
  // chosen setting are checked.
  EXPECT_TRUE(bOpen);
  EXPECT_TRUE(port.bGetConnected());
  EXPECT_EQ(port.tdGetComPort(), static_cast<TdComPort>(COM_NUMBER - 1));
  EXPECT_EQ(port.tdGetBaudRate(), br115200);
  EXPECT_EQ(port.tdGetParityBits(), pbEven);
  EXPECT_EQ(port.tdGetFlowControl(), fcSoftware);
}

}  // namespace
