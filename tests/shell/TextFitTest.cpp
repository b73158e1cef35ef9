// Every window of the desk, shown in the default face at its designed size,
// holds its texts whole: the main window with slave windows of each device
// type carrying extensions, their popup menus, and the other eighteen
// windows.
#include <gtest/gtest.h>

#include <memory>

#include "shell/Form_timeset.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "tests/shell/MainWindowRig.h"
#include "tests/shell/TextFit.h"

namespace {

class TextFitTest : public ::testing::Test {
 protected:
  TextFitTest() {
    UnitConversion = new TUnitConversion(Application);
    SafeModeSettingsForm = new TSafeModeSettingsForm(Application);
    TimeSet = new TTimeSet(Application);
    run.vStart();
  }
  ~TextFitTest() override {
    for (TForm** ppForm : {reinterpret_cast<TForm**>(&TimeSet), reinterpret_cast<TForm**>(&SafeModeSettingsForm),
                           reinterpret_cast<TForm**>(&UnitConversion)}) {
      delete *ppForm;
      *ppForm = nullptr;
    }
  }

  // The widest texts each status panel holds: a three-digit address, the
  // longest states.
  TMDIChild* pNewSlave(std::uint8_t u8Type, const String& strExtensions) {
    run.pForm->vCreateSlaveWindow(u8Type);
    TMDIChild* pSlave = run.pWindow(run.u32WindowCount() - 1);
    pSlave->vSetExtensions(strExtensions);
    pSlave->vSetAddress(120);
    return pSlave;
  }

  void vExpectWhole(TForm* pForm) {
    pForm->Show();
    walker.vWalk(pForm);
  }

  TTestProgramDir dir;
  TMainWindowRun run;
  TTextFitWalker walker;
};

TEST_F(TextFitTest, MainWindowAndSlaveWindowsOfEveryType) {
  run.pForm->vSetMasterAddress(127);
  for (std::uint8_t u8Type = 1; u8Type <= 5; ++u8Type) {
    TMDIChild* pSlave = pNewSlave(u8Type, "121");
    vExpectWhole(pSlave);
    walker.vWalkMenu(pSlave->Caption(), pSlave->PopupMenu);
    pSlave->Close();
  }
  vExpectWhole(run.pForm);
  EXPECT_EQ(walker.faults, std::vector<std::string>{});
}

TEST_F(TextFitTest, ToolWindowsAndDialogs) {
  TMDIChild* pSlave = pNewSlave(1, "12F");
  UnitConversion->vSetExtensions(pSlave);
  SafeModeSettingsForm->vSetSlave(pSlave);
  for (TForm* pForm : std::initializer_list<TForm*>{
           SettingsForm, DataTracker, AboutBox, UnitConversion, RouteListEditor, VisualDelay, ActionLogForm, ChannelSelector,
           SelectSlaveTypeDialogForm, SafeModeSettingsForm, SendEMailForm, ActionEditorForm, ActionListViewForm,
           ProNetworkView, CommStackView, CommPortDataLogForm, MapViewForm, TimeSet}) {
    vExpectWhole(pForm);
    pForm->Hide();
  }
  // The settings window's pages, each in turn.
  for (int i = 0; i < SettingsForm->PageControl->PageCount(); ++i) {
    SettingsForm->PageControl->SetActivePage(SettingsForm->PageControl->Pages(i));
    vExpectWhole(SettingsForm);
  }
  SettingsForm->Hide();
  EXPECT_EQ(walker.faults, std::vector<std::string>{});
}

// The sizes a workspace may store for the map view, down to what holds its
// widest tool bar control: its tool bars wrap to keep every button whole.
TEST_F(TextFitTest, MapViewAtTheSizesAWorkspaceStores) {
  for (const auto& [iWidth, iHeight] : {std::pair{600, 400}, {200, 150}, {1000, 700}}) {
    SCOPED_TRACE(iWidth);
    TXMLNode node("MAP_VIEW");
    node.AddAttribute("WIDTH", IntToStr(iWidth));
    node.AddAttribute("HEIGHT", IntToStr(iHeight));
    node.AddAttribute("VISIBLE", "1");
    MapViewForm->vLoadFromNode(&node);
    vExpectWhole(MapViewForm);
  }
  MapViewForm->Hide();
  EXPECT_EQ(walker.faults, std::vector<std::string>{});
}

}  // namespace
