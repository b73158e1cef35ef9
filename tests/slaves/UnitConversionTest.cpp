// The unit conversion window over real slave windows: what each tab shows,
// the checks of Use with their boxes (through the message-box seam), and what
// reaches the ports and their panels.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/Tsidlist.h"
#include "platform/Menus.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/Frame_counteroutputport.h"
#include "slaves/Frame_unitconversion.h"
#include "slaves/TSlave.h"
#include "slaves/Tslaveframe.h"
#include "tests/components/PinnedFont.h"

namespace {

// Holds one unit conversion window for the whole test and puts it in the global pointer, where
// slave windows find it. Tests type into the edits of the first tab, click Use, and compare the
// recorded boxes and the ports of module 0.
class UnitConversionTest : public ::testing::Test {
 protected:
  UnitConversionTest() : recorder(*TMessageBoxRecorder::pGetInstalled()) {
    vPinTestFont();
    // The recorder outlives a single test, so texts left by an earlier one are dropped first.
    recorder.vReset();
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1600, 900);
    UnitConversion = &window;
  }
  // Unbinds while both windows still exist. Members then die in reverse order, the conversion
  // window before the main form that owns the slave windows, so the global must already be null
  // when those go.
  ~UnitConversionTest() override {
    window.vSetExtensions(nullptr);
    UnitConversion = nullptr;
  }

  // A shown local slave window with the base module of that device type;
  // showing it binds the unit conversion window.
  TMDIChild* pNewSlave(std::uint8_t u8BaseType, const String& strExtensions = "FFF") {
    auto* pSlave = new TMDIChild(&mainForm, 10, 20, 1);
    // Both lists are attached before the address is set, since a local slave enters its address in
    // the used list.
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetIdList(&ids);
    pSlave->vSetAddress(1);
    pSlave->vSetName("Vexon 100 1");
    // The device type and extensions are settled before binding, so the window is loaded and shown
    // for the final set of modules.
    pSlave->pGetModule(0)->vSetDeviceType(u8BaseType);
    pSlave->vSetExtensions(strExtensions);
    window.vSetExtensions(pSlave);
    window.Show();
    return pSlave;
  }
  // Tab 0 belongs to the base module, the same module that pPort reads from, so edits and ports in
  // a test refer to each other.
  TUnitConversionFrame& base() { return *window.ExtFrames[0]; }
  TVexonPort* pPort(TMDIChild* pSlave, const char* pszId) { return pSlave->pGetModule(0)->pGetPort(pszId); }

  TMessageBoxRecorder& recorder;
  TForm mainForm{nullptr};
  TSIDList addresses;
  TStringList ids;
  TUnitConversion window{nullptr};
};

TEST_F(UnitConversionTest, ShowRoutineFollowsTheSlavesModules) {
  // 12F gives an analog extension of type 2, a digital one of type 3 and no third.
  TMDIChild* pSlave = pNewSlave(1, "12F");
  EXPECT_EQ(window.Caption(), pSlave->Caption());
  EXPECT_FALSE(base().UseButton->Enabled());
  EXPECT_TRUE(base().AI1.GroupBox->Visible());
  EXPECT_FALSE(base().CO1.GroupBox->Visible());
  EXPECT_EQ(window.Width(), 641);
  // An analog extension gets a tab, a digital one and an absent one do not.
  EXPECT_TRUE(window.ExtSheets[0]->TabVisible());
  EXPECT_TRUE(window.ExtSheets[1]->TabVisible());
  EXPECT_FALSE(window.ExtSheets[2]->TabVisible());
  EXPECT_FALSE(window.ExtSheets[3]->TabVisible());

  window.Close();
  pSlave->Close();
  // Type 5 has a single counter input, so only that group stays and the window shrinks from 641 to
  // 373 pixels.
  pNewSlave(5);
  EXPECT_EQ(window.Width(), 373);
  EXPECT_EQ(window.Height(), 180);
  EXPECT_TRUE(base().CI1.GroupBox->Visible());
  for (TGroupBox* pGroup : {base().CI2.GroupBox, base().CO1.GroupBox, base().AO1.GroupBox}) {
    EXPECT_FALSE(pGroup->Visible()) << pGroup->Name;
  }
  // The one remaining group sits at the top, and the Use button moves to fit the narrower window.
  EXPECT_EQ(base().CI1.GroupBox->Top(), 6);
  EXPECT_EQ(base().UseButton->Left(), 277);

  // A digital-only slave has nothing to convert but can still be closed.
  window.Close();
  pNewSlave(3);
  EXPECT_TRUE(base().CloseButton->Visible());
  EXPECT_FALSE(base().UseButton->Visible());
  for (TGroupBox* pGroup : {base().AI1.GroupBox, base().CO1.GroupBox, base().CI1.GroupBox}) {
    EXPECT_FALSE(pGroup->Visible()) << pGroup->Name;
  }
  // Close has to work even where Use is hidden, or such a window would offer no button to leave
  // it.
  base().CloseButton->Click();
  EXPECT_FALSE(window.Visible());
}

// The show routine leaves nothing to use, also when the window is opened
// again while open; an edit enables Use. (A binding without a show, the
// slave window's activation, reloads the edits and leaves Use enabled.)
TEST_F(UnitConversionTest, OpeningLeavesUseDisabledUntilAnEdit) {
  for (const std::uint8_t u8Type : {1, 4, 5}) {
    SCOPED_TRACE(int{u8Type});
    TMDIChild* pSlave = pNewSlave(u8Type);
    // pNewSlave has already shown the window; it is closed so that the menu click below is a true
    // opening.
    window.Close();
    pSlave->UnitConversionMenuItem->Click();
    ASSERT_TRUE(window.Visible());
    EXPECT_FALSE(base().UseButton->Enabled()) << "on opening";
    // Calls the activation handler directly, which binds again without a show. The next menu click
    // must then disable Use although the window is already open.
    pSlave->OnActivate(pSlave);
    pSlave->UnitConversionMenuItem->Click();
    EXPECT_FALSE(base().UseButton->Enabled()) << "on opening again";
    // Type 1 has analog inputs, types 4 and 5 have counter inputs, so the edit is taken from a
    // group that is visible.
    TEdit* pEdit = u8Type == 1 ? base().AI1.UnitEdit : base().CI1.UnitEdit;
    // Appending a character makes the text differ whatever was loaded, so a change surely takes
    // place.
    pEdit->SetText(pEdit->Text() + "1");
    EXPECT_TRUE(base().UseButton->Enabled()) << "after an edit";
    window.Close();
    delete pSlave;
  }
}

TEST_F(UnitConversionTest, AnalogUseRefusesEachBadValueWithItsMessageAndStoresNothing) {
  TMDIChild* pSlave = pNewSlave(1);
  TUnitConversionFrame& frame = base();
  // This is -1e308, which a double can still hold, as its limit is about 1.8e308. Merely checking
  // that the text is a finite number would let it pass.
  const String strHuge = "-1" + String(308, '0');
  // Each row spoils one edit and names the whole text of the box it must raise, so a changed
  // wording in the program breaks the comparison.
  const struct {
    TEdit* pEdit;
    String strText;
    const char* pszMessage;
  } cases[] = {
      {frame.AO1.MaxEdit, "4", "Max Value cannot be same or less than Min Value in Analog Output 1"},
      {frame.AO1.MinEdit, "abc", "Invalid Min Value in Analog Output 1"},
      {frame.AO1.MinEdit, "99998.5", "Min Value cannot be more than 99998 in Analog Output 1"},
      {frame.AO2.MaxEdit, "100000", "Max Value cannot be more than 99999 in Analog Output 2"},
      {frame.AI1.MaxEdit, "99999.5", "Max Value cannot be more than 99999 in Analog Input 1"},
      {frame.AI2.LowAlarmEdit, "x", "Invalid Low Alarm Value in Analog Intput 2"},
      {frame.AI2.MaxEdit, "100000", "Value cannot be more than 99999 in Analog Input 2"},
      {frame.AI1.LowAlarmEdit, "-1", "Low Alarm Value cannot be less than Min Value in Analog Input 1"},
      {frame.AI1.HighAlarmEdit, "4", "High Alarm Value cannot be same or less than Low Alarm Value in Analog Input 1"},
      {frame.AO1.UnitEdit, "", "Invalid Unit Value in Analog Output 1! Unit Value must be 1 - 5 characters in length."},
      {frame.AI2.UnitEdit, "a<b", "Invalid Unit in Analog Input 2! A unit cannot hold line breaks, '<' or '>'."},
      // A span no double holds would make every converted value infinite.
      {frame.AO1.MinEdit, strHuge, "Invalid Min Value in Analog Output 1"},
  };
  // A valid starting set, chosen so that each row breaks a rule by itself. For example, 4 as AO1's
  // maximum equals its minimum, and 4 as AI1's high alarm equals its low alarm. The minimum
  // 99998.5 also exceeds the maximum 20, yet the box names the 99998 limit, so that limit is
  // checked first.
  frame.AO1.MinEdit->SetText("4");
  frame.AO1.MaxEdit->SetText("20");
  frame.AI1.MinEdit->SetText("0");
  frame.AI1.MaxEdit->SetText("100");
  frame.AI1.LowAlarmEdit->SetText("4");
  frame.AI1.HighAlarmEdit->SetText("90");
  frame.AO2.MaxEdit->SetText("50");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszMessage);
    const String strBefore = c.pEdit->Text();
    c.pEdit->SetText(c.strText);
    recorder.vReset();
    frame.UseButton->Click();
    // Exactly one box: Use stops at the first bad value instead of listing them all.
    EXPECT_EQ(recorder.GetTexts(), std::vector<String>{c.pszMessage});
    EXPECT_TRUE(frame.UseButton->Enabled());
    EXPECT_EQ(c.pEdit->Text(), c.strText) << "the edit keeps what was typed";
    // Puts the valid text back, otherwise the next row would meet this row's error first.
    c.pEdit->SetText(strBefore);
  }
  // The edit has held a valid 4 all along, but the port still has 0. Good values are not stored as
  // long as another one is refused.
  EXPECT_EQ(pPort(pSlave, "AO1")->dGetMinValue(), 0) << "nothing stored";

  // Limits on the edges pass: low alarm at the min, high at the max, 99999.
  frame.AO1.MaxEdit->SetText("99999");
  frame.AI1.LowAlarmEdit->SetText("0");
  frame.AI1.HighAlarmEdit->SetText("100");
  frame.AI1.UnitEdit->SetText("bar");
  recorder.vReset();
  frame.UseButton->Click();
  EXPECT_TRUE(recorder.GetTexts().empty());
  // A successful Use disables itself again, whereas a refused one stays enabled for a corrected
  // try.
  EXPECT_FALSE(frame.UseButton->Enabled());
  EXPECT_EQ(pPort(pSlave, "AO1")->dGetMinValue(), 4);
  EXPECT_EQ(pPort(pSlave, "AO1")->dGetMaxValue(), 99999);
  EXPECT_EQ(pPort(pSlave, "AI1")->strGetUnit(), "bar");
  EXPECT_EQ(frame.AI1.ValueBar->i32GetLowPoint(), 0);
  EXPECT_EQ(frame.AI1.ValueBar->i32GetHighPoint(), 100);
}

TEST_F(UnitConversionTest, AdConversionOfARoutedInputIsRefusedButTheRestIsStored) {
  TMDIChild* pSlave = pNewSlave(1);
  TUnitConversionFrame& frame = base();
  // The port is marked as routed directly, without a route list, which is enough for the check in
  // Use.
  pPort(pSlave, "AI1")->vSetRouted(true, "route");
  // Ticking the box changes the controls at once, before Use: the unit is locked, inversion is
  // offered and the alarm label becomes a point label.
  frame.AI1.ADCheck->SetChecked(true);
  EXPECT_FALSE(frame.AI1.UnitEdit->Enabled());
  EXPECT_TRUE(frame.AI1.ADInvertedCheck->Enabled());
  EXPECT_EQ(frame.AI1.LowAlarmLabel->Caption(), "Low Point Value");
  frame.AI2.ADCheck->SetChecked(true);
  frame.AO2.UnitEdit->SetText("V");
  // Unlike a bad value, this refusal concerns AI1's conversion alone; Use goes on and stores AI2
  // and AO2.
  frame.UseButton->Click();
  EXPECT_EQ(recorder.GetTexts(),
            std::vector<String>{"AI1 is currently routed and therefore AD-conversion cannot be changed."});
  // The tick is taken back and the label follows, so the tab shows what the port really holds.
  EXPECT_FALSE(frame.AI1.ADCheck->Checked());
  EXPECT_EQ(frame.AI1.LowAlarmLabel->Caption(), "Low Alarm Value");
  EXPECT_FALSE(pPort(pSlave, "AI1")->bGetAdActive());
  EXPECT_TRUE(pPort(pSlave, "AI2")->bGetAdActive());
  EXPECT_EQ(pPort(pSlave, "AO2")->strGetUnit(), "V");
}

TEST_F(UnitConversionTest, CounterUseStoresCountsUnitsAndModes) {
  TMDIChild* pSlave = pNewSlave(4);
  TUnitConversionFrame& frame = base();
  // The long count is 1e300, a finite number, but times a count near 4294967295 it is about
  // 4.3e309, beyond the range of a double. An initial value of 4294967295, the largest unsigned
  // 32-bit number, is refused as well.
  const struct {
    TEdit* pEdit;
    String strText;
    const char* pszMessage;
  } refused[] = {
      {frame.CO2.UnitCountEdit, "z", "Invalid Min Value in Counter Output 2"},
      // A count per unit that makes a count's converted value infinite.
      {frame.CI1.UnitCountEdit, "1" + String(300, '0'), "Invalid Unit Value in Counter Input 1"},
      {frame.CI1.InitialValueEdit, "-1", "Invalid Initial Value in Counter Input 1"},
      {frame.CI2.InitialValueEdit, "4294967295", "Invalid Initial Value in Counter Input 2"},
      {frame.CO1.UnitEdit, "", "Invalid Value in Counter Output 1! Unit Value must be 1 - 5 characters in length."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.pszMessage);
    const String strBefore = c.pEdit->Text();
    c.pEdit->SetText(c.strText);
    recorder.vReset();
    frame.UseButton->Click();
    EXPECT_EQ(recorder.GetTexts(), std::vector<String>{c.pszMessage});
    c.pEdit->SetText(strBefore);
  }

  frame.CI1.UnitCountEdit->SetText("1E3");
  frame.CI1.InitialValueEdit->SetText("25");
  frame.CI1.UnitEdit->SetText("l");
  frame.CI2.AdditiveCountCheck->SetChecked(false);
  // Auto mode fixes the unit to Hz and the count to 1.00 and locks the unit edit, so those texts
  // come from the tick and not from typing.
  frame.CO1.AutoModeCheck->SetChecked(true);
  EXPECT_EQ(frame.CO1.UnitEdit->Text(), "Hz");
  EXPECT_EQ(frame.CO1.UnitCountEdit->Text(), "1.00");
  EXPECT_FALSE(frame.CO1.UnitEdit->Enabled());
  recorder.vReset();
  frame.UseButton->Click();
  EXPECT_TRUE(recorder.GetTexts().empty());
  EXPECT_EQ(pPort(pSlave, "CI1")->dGetUnitCountValue(), 0) << "a text with E reads as 0";
  EXPECT_EQ(pPort(pSlave, "CI1")->u32GetInitialValue(), 25u);
  EXPECT_EQ(pPort(pSlave, "CI1")->strGetUnit(), "l");
  EXPECT_EQ(pPort(pSlave, "CI2")->u8AdditiveCount, 0);
  // The counter output's panel switches to frequency mode on its first row.
  EXPECT_TRUE(pPort(pSlave, "CO1")->bGetAutoMode());
  EXPECT_EQ(pPort(pSlave, "CO1")->u32GetPortValue(), 50u);
  // The panel of the slave window shows 1 while the port value is 50, so the text in frequency
  // mode is not the raw port value.
  EXPECT_EQ(pSlave->pGetModule(0)->CounterOutputPortFrames[0]->ValueEdit->Text(), "1");

  // Reloading shows what the ports hold.
  frame.vUpdate();
  EXPECT_EQ(frame.CI1.InitialValueEdit->Text(), "25");
  EXPECT_EQ(frame.CI1.UnitCountEdit->Text(), "0.00");
  EXPECT_TRUE(frame.CO1.AutoModeCheck->Checked());
}

TEST_F(UnitConversionTest, AlarmBarShowsTheZonesOfTheStoredAlarms) {
  pNewSlave(1);
  base().AI1.MinEdit->SetText("0");
  base().AI1.MaxEdit->SetText("100");
  base().AI1.LowAlarmEdit->SetText("20");
  base().AI1.HighAlarmEdit->SetText("80");
  base().UseButton->Click();
  TValueBar* pBar = base().AI1.ValueBar;
  // The bar is painted before its canvas is read, so the pixels show the new alarms.
  pBar->Repaint();
  const int iWidth = pBar->Width();
  // With limits 0 to 100 and alarms at 20 and 80, the samples at 10, 50 and 90 percent of the
  // width fall below, between and above the alarms.
  EXPECT_EQ(pBar->Canvas()->Pixels(iWidth * 10 / 100, 10), clYellow);
  EXPECT_EQ(pBar->Canvas()->Pixels(iWidth / 2, 10), clTeal);
  EXPECT_EQ(pBar->Canvas()->Pixels(iWidth * 90 / 100, 10), clRed);
}

TEST_F(UnitConversionTest, AlarmBarOfLimitsWithoutSpanMarksTheWholeBar) {
  TMDIChild* pSlave = pNewSlave(1);
  TVexonPort* pAi1 = pPort(pSlave, "AI1");
  // Equal limits are written straight to the port, because Use refuses a maximum that is not above
  // the minimum.
  pAi1->vSetMinValue(50);
  pAi1->vSetMaxValue(50);
  base().vUpdate();
  // No percentage can be taken of a span of 0, so the points go to the two ends, 0 and 100.
  EXPECT_EQ(base().AI1.ValueBar->i32GetLowPoint(), 0);
  EXPECT_EQ(base().AI1.ValueBar->i32GetHighPoint(), 100);
}

TEST_F(UnitConversionTest, ClosingTheBoundSlaveWindowUnbindsTheWindow) {
  TMDIChild* pSlave = pNewSlave(1);
  EXPECT_EQ(window.pGetSlave(), pSlave);
  // Deleting skips the closing question and tests the destructor's path. The module must read as
  // null too, since the frames go with the window.
  delete pSlave;
  EXPECT_EQ(window.pGetSlave(), nullptr);
  EXPECT_EQ(window.pGetModule(0), nullptr);
}

}  // namespace
