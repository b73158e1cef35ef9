// The route list editor driven through its buttons and combo boxes over real
// slave windows: its look, every refusal, the closed-port path, editing,
// deleting, the text export and the workspace section. Routes that must not
// write are entered with Loading set; writes on the line are the forwarding
// test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "comm/Commportsetupdialog.h"
#include "foundation/Txmlnode.h"
#include "platform/FileDialogRecorder.h"
#include "platform/InputSimulation.h"
#include "platform/Menus.h"
#include "platform/MessageBoxRecorder.h"
#include "shell/Main.h"
#include "tests/automation/RouteRig.h"
#include "tests/components/ModalDriver.h"
#include "tests/components/PinnedFont.h"
#include "tests/shell/ProgramDir.h"
#include "tests/shell/ToolWindows.h"

namespace {

// Drives the editor's own controls and reads the outcome from the grid, the route list in the rig
// and the two recorders, which answer message boxes and file dialogs so that a click never blocks
// on them. The port setup dialog is not among these; the one test that meets it brings its own
// driver.
class RouteEditorTest : public ::testing::Test {
 protected:
  // Both recorders are dereferenced straight away, so they must be installed before the fixture is
  // built.
  RouteEditorTest() : boxes(*TMessageBoxRecorder::pGetInstalled()), files(*TFileDialogRecorder::pGetInstalled()) {
    vPinTestFont();
  }

  // Borrowed pointer: the rig keeps ownership of the editor.
  TRouteListEditor* editor() { return rig.pEditor.get(); }
  // Routes entered without a write or a dialog.
  void vRouteQuietly(const TVexonPort* pSource, const TVexonPort* pTarget) {
    // With Loading at 0 the same call on a closed port opens the setup dialog, as the closed-port
    // test shows. Afterwards the flag is set to 0 rather than put back, so this helper must not be
    // used where Loading has to stay 1.
    editor()->Loading = 1;
    rig.vEnterRoute(pSource, pTarget);
    editor()->Loading = 0;
  }
  // The three cells of a grid row: source text, arrow, target text. Row 0 is the header, so the
  // route at list index i is read with row i + 1.
  std::vector<String> GridRow(int iRow) {
    return {editor()->RouteListGrid->Cells(0, iRow), editor()->RouteListGrid->Cells(1, iRow),
            editor()->RouteListGrid->Cells(2, iRow)};
  }
  // Clicks 3 pixels inside the cell's top left corner. The assertion ends only this helper, not
  // the calling test, which goes on after a failure.
  void vSelectRow(int iRow) {
    const TRect cell = editor()->RouteListGrid->CellRect(0, iRow);
    vSimulateClick(editor()->RouteListGrid, mbLeft, cell.left + 3, cell.top + 3);
    ASSERT_EQ(editor()->SelectedRow, iRow);
  }
  // The process id in the directory name keeps test processes running side by side apart. Nothing
  // here removes the directory; the calling test does that.
  std::filesystem::path TempFile(const char* pszName) {
    const auto dir = std::filesystem::temp_directory_path() / ("route_editor_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / pszName;
  }

  TRouteRig rig;
  TMessageBoxRecorder& boxes;
  TFileDialogRecorder& files;
};

TEST_F(RouteEditorTest, WindowShowsItsTextsAndBrowsingControls) {
  TRouteListEditor* pEditor = editor();
  EXPECT_EQ(pEditor->Caption(), "Route List Editor");
  EXPECT_EQ(pEditor->FormStyle(), fsStayOnTop);
  // The smallest allowed size is the size the window starts with, so it can be made larger but not
  // smaller.
  EXPECT_EQ(pEditor->Constraints()->MinWidth(), pEditor->Width());
  EXPECT_EQ(pEditor->Constraints()->MinHeight(), pEditor->Height());
  EXPECT_EQ(pEditor->AddNewRouteButton->Caption(), "New");
  EXPECT_EQ(pEditor->EditRouteButton->Caption(), "Edit");
  EXPECT_EQ(pEditor->DeleteRouteButton->Caption(), "Delete");
  EXPECT_EQ(pEditor->ClearButton->Caption(), "Clear All");
  EXPECT_EQ(pEditor->SaveTextButton->Caption(), "Save as Text");
  EXPECT_EQ(pEditor->CloseButton->Caption(), "Close");
  EXPECT_EQ(pEditor->OkButton->Caption(), "Ok");
  EXPECT_EQ(pEditor->CancelButton->Caption(), "Cancel");
  EXPECT_EQ(pEditor->SaveDialog->DefaultExt, ".TXT");

  pEditor->Show();
  EXPECT_EQ(GridRow(0), (std::vector<String>{"Source Port", "", "Target Port"}));
  // Header plus one blank row. The grid shows two rows for an empty list as well as for a single
  // route, so a row count of 2 alone does not prove that a route exists.
  EXPECT_EQ(pEditor->RouteListGrid->RowCount(), 2);
  EXPECT_FALSE(pEditor->OkButton->Visible());
  EXPECT_FALSE(pEditor->CancelButton->Visible());
  EXPECT_FALSE(pEditor->SourcePortList->Visible());
  EXPECT_FALSE(pEditor->TargetPortList->Visible());
  // Without slave windows nothing is offered.
  EXPECT_EQ(pEditor->SourcePortList->Text(), "No ports available...");
  EXPECT_EQ(pEditor->TargetPortList->Text(), "No ports available...");
  // Columns 0 and 2 are each half the grid less 10 pixels.
  const int iHalf = pEditor->RouteListGrid->ClientWidth() / 2 - 10;
  EXPECT_EQ(pEditor->RouteListGrid->ColWidths(0), iHalf);
  EXPECT_EQ(pEditor->RouteListGrid->ColWidths(2), iHalf);

  // Close has to hide the editor, not free it: the form is read again on the next line and still
  // belongs to the rig.
  pEditor->CloseButton->Click();
  EXPECT_FALSE(pEditor->Visible());
}

TEST_F(RouteEditorTest, NewLaysTheComboBoxesOverTheEntryRowAgainOnResize) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  TMDIChild* pB = rig.pAddSlave("Slave B", 2);
  editor()->Show();
  // One route is there first, so that the entry row must land behind it: header in row 0, the
  // route in row 1, the entry in row 2.
  vRouteQuietly(TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pB, "DO1"));
  ASSERT_EQ(editor()->RouteListGrid->RowCount(), 2);

  editor()->AddNewRouteButton->Click();
  EXPECT_EQ(editor()->RouteListGrid->RowCount(), 3);
  EXPECT_EQ(editor()->i32GetEntryRow(), 2);
  EXPECT_EQ(editor()->RouteListGrid->Row(), 2);
  EXPECT_EQ(editor()->SourcePortList->Text(), "Select source...");
  EXPECT_EQ(editor()->TargetPortList->Text(), "Select target...");
  // The element type is spelled out because a braced list of differing control pointer types would
  // not deduce one.
  for (TControl* pHidden : std::initializer_list<TControl*>{
           editor()->AddNewRouteButton, editor()->EditRouteButton, editor()->DeleteRouteButton, editor()->ClearButton,
           editor()->SaveTextButton, editor()->CloseButton, editor()->Splitter1, editor()->Splitter2}) {
    EXPECT_FALSE(pHidden->Visible());
  }
  EXPECT_TRUE(editor()->OkButton->Visible());
  EXPECT_TRUE(editor()->CancelButton->Visible());
  // Reads the cell's rectangle anew on each call, so the same check holds before and after a
  // resize. The box starts one pixel right of and below the cell's corner and is one pixel wider:
  // a cell from 0 to 100 gives Left 1 and Width 101. Row 2 is fixed here because it is this test's
  // entry row.
  auto expectOver = [this](TComboBox* pBox, int iCol) {
    ASSERT_TRUE(pBox->Visible());
    const TRect cell = editor()->RouteListGrid->CellRect(iCol, 2);
    EXPECT_EQ(pBox->Left(), cell.left + 1);
    EXPECT_EQ(pBox->Top(), cell.top + 1);
    EXPECT_EQ(pBox->Width(), cell.right - cell.left + 1);
  };
  expectOver(editor()->SourcePortList, 0);
  expectOver(editor()->TargetPortList, 2);
  // Nothing but the resize happens between the two rounds of checks, so the editor itself has to
  // move the boxes along with the changed columns.
  editor()->SetBounds(editor()->Left(), editor()->Top(), editor()->Width() + 200, editor()->Height() + 50);
  expectOver(editor()->SourcePortList, 0);
  expectOver(editor()->TargetPortList, 2);
  // The routed target is not offered again; the routed source is.
  EXPECT_FALSE(TRouteRig::bPick(editor()->TargetPortList, editor()->TargetPorts, TRouteRig::pPort(pB, "DO1")));
  // bPick's result tells whether the port is among those offered. A source may feed several
  // routes, so being routed does not take it off the list, while a target can have one route only.
  EXPECT_TRUE(TRouteRig::bPick(editor()->SourcePortList, editor()->SourcePorts, TRouteRig::pPort(pA, "DI1")));

  // Cancel drops the entry row and returns to browsing.
  editor()->CancelButton->Click();
  EXPECT_EQ(editor()->RouteListGrid->RowCount(), 2);
  EXPECT_TRUE(editor()->AddNewRouteButton->Visible());
  EXPECT_FALSE(editor()->SourcePortList->Visible());
  // The route that was there before the aborted entry is untouched.
  EXPECT_EQ(rig.routes.u32GetRouteCount(), 1u);
}

TEST_F(RouteEditorTest, EveryRefusalShowsItsBoxAndChangesNothing) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  TMDIChild* pB = rig.pAddSlave("Slave B", 2);
  TMDIChild* pCounter = rig.pAddSlave("Slave C", 3, 4);
  TRouteRig::pPort(pA, "AI2")->vSetAdActive(true);
  struct TCase {
    const char* pszWhat;
    TVexonPort* pSource;
    TVexonPort* pTarget;
    const char* pszBox;
  };
  // A null port means that its combo box is left alone, which is how the first two cases reach the
  // missing selection messages. The other three pick both ports and fail on the pairing.
  const std::vector<TCase> cases = {
      {"no source", nullptr, TRouteRig::pPort(pB, "DO1"), "No source port selected!"},
      {"no target", TRouteRig::pPort(pA, "DI1"), nullptr, "No target port selected!"},
      {"digital to analog", TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pB, "AO1"),
       "Selected ports cannot be routed!"},
      {"analog to digital", TRouteRig::pPort(pA, "AI1"), TRouteRig::pPort(pB, "DO1"),
       "Selected ports cannot be routed!"},
      {"counter input", TRouteRig::pPort(pCounter, "CI1"), TRouteRig::pPort(pB, "DO1"),
       "Selected ports cannot be routed!"},
  };
  editor()->Show();
  for (const TCase& testCase : cases) {
    // Each round starts with an empty record, so the comparison below also proves that exactly one
    // box appeared.
    boxes.vReset();
    editor()->AddNewRouteButton->Click();
    if (testCase.pSource != nullptr) {
      ASSERT_TRUE(TRouteRig::bPick(editor()->SourcePortList, editor()->SourcePorts, testCase.pSource));
    }
    if (testCase.pTarget != nullptr) {
      ASSERT_TRUE(TRouteRig::bPick(editor()->TargetPortList, editor()->TargetPorts, testCase.pTarget));
    }
    editor()->OkButton->Click();
    EXPECT_EQ(boxes.GetTexts(), std::vector<String>{testCase.pszBox}) << testCase.pszWhat;
    // Still entering, the choice kept.
    EXPECT_TRUE(editor()->OkButton->Visible()) << testCase.pszWhat;
    // Compares two truth values: a picked source must still be selected after the refusal, and in
    // the case without one the index must still be negative.
    EXPECT_EQ(editor()->SourcePortList->ItemIndex() >= 0, testCase.pSource != nullptr) << testCase.pszWhat;
    EXPECT_EQ(rig.routes.u32GetRouteCount(), 0u);
    // Ends the entry the refusal left open, so the next case can press New from browsing.
    editor()->CancelButton->Click();
  }
  for (const char* pszPort : {"DI1", "AI1", "AI2"}) EXPECT_FALSE(TRouteRig::pPort(pA, pszPort)->bGetRouted());

  // Empty list: Clear All and Save as Text refuse.
  boxes.vReset();
  editor()->ClearButton->Click();
  editor()->SaveTextButton->Click();
  EXPECT_EQ(boxes.GetTexts(),
            (std::vector<String>{"Cannot clear routelist beacuse it's empty!", "No route information to save!"}));
  EXPECT_TRUE(files.GetRequests().empty());
}

TEST_F(RouteEditorTest, NewRefusesWithoutSlavesOrFreeTargets) {
  // No slave has been added yet, so New must refuse before it shows the entry controls.
  editor()->AddNewRouteButton->Click();
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"No slaves created!"});
  EXPECT_FALSE(editor()->OkButton->Visible());

  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  // Every output taken: one routed, the rest automated.
  vRouteQuietly(TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pA, "DO1"));
  // The slave has six outputs. DO1 is taken by the route and these five by automation, which
  // blocks a target just as a route does, so 6 - 1 - 5 leaves none to offer.
  for (const char* pszPort : {"DO2", "DO3", "DO4", "AO1", "AO2"}) TRouteRig::pPort(pA, pszPort)->vSetAutomated(true);
  // Drops the box of the first refusal, which would otherwise still be in the record compared
  // below.
  boxes.vReset();
  editor()->AddNewRouteButton->Click();
  EXPECT_EQ(boxes.GetTexts(),
            std::vector<String>{"Cannot create new routes because all routable target ports are in use!"});
  EXPECT_FALSE(editor()->OkButton->Visible());
  EXPECT_EQ(editor()->RouteListGrid->RowCount(), 2);  // no entry row left behind
}

TEST_F(RouteEditorTest, AcceptedPairsMarkBothEndsAndCopyTheValue) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  TMDIChild* pB = rig.pAddSlave("Slave B", 2);
  // With its A/D state active AI2 may feed a digital output, a pairing the editor refuses for the
  // plain analog input AI1. It may still feed an analog output too, so the last two cases share it
  // as their source.
  TRouteRig::pPort(pA, "AI2")->vSetAdActive(true);
  // The values are set before the routes are entered because entering a route copies the source's
  // current value to the target.
  TRouteRig::pPort(pA, "AI1")->vSetValue(2000);
  TRouteRig::pPort(pA, "DI2")->vSetValue(1);
  struct TCase {
    const char* pszSource;
    const char* pszTarget;
    std::uint32_t u32Value;
  };
  const std::vector<TCase> cases = {
      // An analog output keeps its own range: the A/D state 0 becomes its lowest raw value.
      {"DI2", "DO1", 1},
      {"AI1", "AO1", 2000},
      {"AI2", "DO2", 0},
      {"AI2", "AO2", 660}};
  editor()->Show();
  for (const TCase& testCase : cases)
    vRouteQuietly(TRouteRig::pPort(pA, testCase.pszSource), TRouteRig::pPort(pB, testCase.pszTarget));
  // Checked first, since the loop below matches routes to cases by position.
  ASSERT_EQ(rig.routes.u32GetRouteCount(), cases.size());
  EXPECT_TRUE(boxes.GetTexts().empty());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TVexonPort* pSource = TRouteRig::pPort(pA, cases[i].pszSource);
    TVexonPort* pTarget = TRouteRig::pPort(pB, cases[i].pszTarget);
    EXPECT_TRUE(pTarget->bGetRouted()) << i;
    // The copy happens although Loading is set: the flag holds back the write to the line, not the
    // new value of the target port.
    EXPECT_EQ(pTarget->u32GetPortValue(), cases[i].u32Value) << i;
    EXPECT_EQ(pTarget->strGetRouteText(), "Slave A->" + pSource->strGetLabel()) << i;
    // Grid rows are one ahead of the case index because of the header: case 0 is in row 1 and case
    // 3 in row 4.
    EXPECT_EQ(GridRow(static_cast<int>(i) + 1),
              (std::vector<String>{pSource->strGetFullPortDescription(), "=>", pTarget->strGetFullPortDescription()}));
  }
  // A source feeding two routes shows the later target.
  EXPECT_EQ(TRouteRig::pPort(pA, "AI2")->strGetRouteText(), "Slave B->Analog Output 2");
  // The grid's row follows the route entered last, the fourth here.
  EXPECT_EQ(editor()->RouteListGrid->Row(), 4);
  EXPECT_EQ(rig.stack.u32GetPacketCount(), 0u);  // loading: nothing written
}

TEST_F(RouteEditorTest, AClosedPortOffersItsSetupDialogAndCancelGivesUpTheRoute) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  TMDIChild* pB = rig.pAddSlave("Slave B", 2);
  editor()->Show();
  // The setup dialog of the port the rig's slaves use. Its active form is null while no dialog is
  // open, which is what the driver's condition relies on.
  TCommPortSetupDialog* pDialog = rig.stack.pGetComPort()->pGetSetupDialog();
  bool bDialogShown = false;
  // Has to exist before the route is entered, because that call does not return until the modal
  // dialog is closed. Once the form appears, the second function presses Cancel on it. The flag it
  // sets is declared earlier and so outlives the driver.
  TModalDriver driver([pDialog] { return pDialog->pGetActiveForm() != nullptr; },
                      [pDialog, &bDialogShown] {
                        bDialogShown = true;
                        pDialog->pGetActiveForm()->CancelButton->Click();
                      });
  // Entered directly and not through vRouteQuietly: Loading has to be 0 for the port to matter.
  rig.vEnterRoute(TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pB, "DO1"));
  EXPECT_TRUE(bDialogShown);
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"No port open! Route creation canceled!"});
  EXPECT_EQ(rig.routes.u32GetRouteCount(), 0u);
  EXPECT_FALSE(TRouteRig::pPort(pA, "DI1")->bGetRouted());
  EXPECT_FALSE(TRouteRig::pPort(pB, "DO1")->bGetRouted());
  EXPECT_EQ(TRouteRig::pPort(pA, "DI1")->strGetRouteText(), "");
  // The entry row is blank again, so no half-entered pair stays in the grid.
  EXPECT_EQ(GridRow(1), (std::vector<String>{"", "", ""}));
  EXPECT_EQ(editor()->RouteListGrid->RowCount(), 2);
  EXPECT_TRUE(editor()->AddNewRouteButton->Visible());
  EXPECT_EQ(rig.stack.u32GetPacketCount(), 0u);
}

TEST_F(RouteEditorTest, EditOffersTheCurrentTargetFirstAndReplacesTheRoute) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  TMDIChild* pB = rig.pAddSlave("Slave B", 2);
  editor()->Show();
  vRouteQuietly(TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pB, "DO1"));
  vRouteQuietly(TRouteRig::pPort(pA, "DI2"), TRouteRig::pPort(pB, "DO2"));

  // Without a chosen row Edit and Delete do nothing.
  editor()->EditRouteButton->Click();
  EXPECT_FALSE(editor()->OkButton->Visible());
  editor()->DeleteRouteButton->Click();
  EXPECT_EQ(rig.routes.u32GetRouteCount(), 2u);

  // Entering routes does not choose one for Edit or Delete. It takes a click in the grid, which
  // sets SelectedRow.
  vSelectRow(2);
  editor()->EditRouteButton->Click();
  EXPECT_EQ(editor()->Editing, 1);
  EXPECT_EQ(editor()->i32GetEntryRow(), 2);
  // DO2 is routed and would normally not be offered. While its own route is edited it is put back
  // at index 0, so that Ok can keep the same target.
  EXPECT_EQ(editor()->TargetPortList->ItemIndex(), 0);
  // Combo box entries and the port list run in parallel, so an entry's index finds its port in
  // both.
  EXPECT_EQ(editor()->TargetPorts.pGetPort(0), TRouteRig::pPort(pB, "DO2"));
  EXPECT_EQ(editor()->TargetPortList->Items()->Strings(0), TRouteRig::pPort(pB, "DO2")->strGetFullPortDescription());
  EXPECT_EQ(editor()->SourcePorts.pGetPort(static_cast<std::uint32_t>(editor()->SourcePortList->ItemIndex())),
            TRouteRig::pPort(pA, "DI2"));
  // While editing, a click elsewhere keeps the edited row.
  const TRect other = editor()->RouteListGrid->CellRect(0, 1);
  vSimulateClick(editor()->RouteListGrid, mbLeft, other.left + 3, other.top + 3);
  EXPECT_EQ(editor()->RouteListGrid->Row(), 2);

  // The same source to a new target, on the manual slave with its port closed:
  // marked to send, no dialog, nothing written.
  ASSERT_TRUE(TRouteRig::bPick(editor()->TargetPortList, editor()->TargetPorts, TRouteRig::pPort(pB, "DO3")));
  editor()->OkButton->Click();
  EXPECT_TRUE(boxes.GetTexts().empty());
  EXPECT_EQ(editor()->Editing, 0);
  // The edited route is replaced in place: grid row 2 is list index 1 before and after.
  EXPECT_EQ(rig.routes.pGetRoute(1)->pGetTargetPort(), TRouteRig::pPort(pB, "DO3"));
  // The old target is released while DI2, the source of both the old and the new route, keeps its
  // mark.
  EXPECT_FALSE(TRouteRig::pPort(pB, "DO2")->bGetRouted());
  EXPECT_TRUE(TRouteRig::pPort(pB, "DO3")->bGetRouted());
  EXPECT_TRUE(TRouteRig::pPort(pA, "DI2")->bGetRouted());
  EXPECT_EQ(TRouteRig::pPort(pA, "DI2")->strGetRouteText(), "Slave B->Digital Output 3");
  // Loading is 0 here, so unlike a quiet entry the change leaves a send pending on the target's
  // slave.
  EXPECT_EQ(pB->u8GetSending(), 1);
  EXPECT_EQ(rig.stack.u32GetPacketCount(), 0u);
  EXPECT_EQ(editor()->RouteListGrid->Row(), 2);

  // The chosen route vanished while the window was open: Edit and Delete pass.
  rig.routes.vRemoveRouteAt(1);
  editor()->EditRouteButton->Click();
  EXPECT_FALSE(editor()->OkButton->Visible());
  editor()->DeleteRouteButton->Click();
  EXPECT_EQ(rig.routes.u32GetRouteCount(), 1u);
  // Header and the one remaining route.
  EXPECT_EQ(editor()->RouteListGrid->RowCount(), 2);

  vSelectRow(1);
  editor()->DeleteRouteButton->Click();
  EXPECT_EQ(rig.routes.u32GetRouteCount(), 0u);
  EXPECT_FALSE(TRouteRig::pPort(pA, "DI1")->bGetRouted());
  EXPECT_FALSE(TRouteRig::pPort(pB, "DO1")->bGetRouted());
}

TEST_F(RouteEditorTest, ASourceStaysRoutedWhileAnotherRouteFeedsIt) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  TMDIChild* pB = rig.pAddSlave("Slave B", 2);
  TVexonPort* pSource = TRouteRig::pPort(pA, "DI1");
  vRouteQuietly(pSource, TRouteRig::pPort(pB, "DO1"));
  vRouteQuietly(pSource, TRouteRig::pPort(pB, "DO2"));
  vRouteQuietly(pSource, TRouteRig::pPort(pB, "DO3"));

  // With DO3 gone the source falls back to its first remaining route, not the latest: DO1 is named
  // although DO2 was added after it. Removing index 0 then moves DO2 to the front, and the text
  // follows.
  rig.routes.vRemoveRouteAt(2);
  EXPECT_TRUE(pSource->bGetRouted());
  EXPECT_EQ(pSource->strGetRouteText(), "Slave B->Digital Output 1");
  rig.routes.vRemoveRouteAt(0);
  EXPECT_TRUE(pSource->bGetRouted());
  EXPECT_EQ(pSource->strGetRouteText(), "Slave B->Digital Output 2");
  // Replacing the last route's source frees the old one.
  rig.routes.vReplaceRoute(0, TRouteRig::pPort(pA, "DI2"), TRouteRig::pPort(pB, "DO2"));
  EXPECT_FALSE(pSource->bGetRouted());
  EXPECT_EQ(pSource->strGetRouteText(), "");
  EXPECT_TRUE(TRouteRig::pPort(pA, "DI2")->bGetRouted());
  EXPECT_TRUE(TRouteRig::pPort(pB, "DO2")->bGetRouted());
}

TEST_F(RouteEditorTest, ClearAllAsksAndUnmarksEveryPort) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  vRouteQuietly(TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pA, "DO1"));
  // Answers are queued before the click because the box is raised and answered inside it.
  boxes.vQueueAnswer(mrNo);
  editor()->ClearButton->Click();
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Are you sure you want to clear all routing information?"});
  EXPECT_EQ(rig.routes.u32GetRouteCount(), 1u);
  boxes.vQueueAnswer(mrYes);
  editor()->ClearButton->Click();
  EXPECT_EQ(rig.routes.u32GetRouteCount(), 0u);
  EXPECT_FALSE(TRouteRig::pPort(pA, "DI1")->bGetRouted());
  EXPECT_FALSE(TRouteRig::pPort(pA, "DO1")->bGetRouted());
  // All six outputs of the slave are offered again, DO1 among them, without a call to refresh the
  // lists.
  EXPECT_EQ(editor()->TargetPortList->Items()->Count(), 6);
}

TEST_F(RouteEditorTest, SaveAsTextWritesTitleDashesOneLinePerRouteAndDashes) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  TMDIChild* pB = rig.pAddSlave("Slave B", 2);
  vRouteQuietly(TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pB, "DO1"));
  vRouteQuietly(TRouteRig::pPort(pA, "AI1"), TRouteRig::pPort(pB, "AO2"));
  const auto file = TempFile("routes.txt");
  {
    // The inner scope closes the stream, so the old content is on disk before the export replaces
    // it.
    std::ofstream old(file);
    old << "an older, longer file that is overwritten without a question\n";
  }
  // Stands in for the user's choice in the save dialog that the click opens.
  files.vQueueFile(file.string());
  editor()->SaveTextButton->Click();
  EXPECT_EQ(boxes.GetTexts(), std::vector<String>{"Route List saved successfully!"});
  // Read in binary so that the carriage returns are compared as written on every platform.
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string dashes(41, '-');
  EXPECT_EQ(text, "Norva Vexon RO Rev - Route List\r\n" + dashes + "\r\n" +
                      "Slave A->Digital Input 1\tSlave B->Digital Output 1\r\n" +
                      "Slave A->Analog Input 1\tSlave B->Analog Output 2\r\n" + dashes + "\r\n");

  // A cancelled dialog writes nothing; a place that cannot be written is
  // reported, never announced as saved.
  boxes.vReset();
  files.vQueueCancel();
  editor()->SaveTextButton->Click();
  EXPECT_TRUE(boxes.GetTexts().empty());
  // The directory "missing" is never created, so the file cannot be opened for writing.
  files.vQueueFile((file.parent_path() / "missing" / "routes.txt").string());
  editor()->SaveTextButton->Click();
  ASSERT_EQ(boxes.GetTexts().size(), 1u);
  // The wording of the failure is left open; what counts is that a single error box appears and
  // that it does not claim success.
  EXPECT_NE(boxes.GetTexts()[0], "Route List saved successfully!");
  EXPECT_EQ(boxes.GetRecords()[0].Box.Type, mtError);
  // Removes the directory made by TempFile together with the exported file.
  std::filesystem::remove_all(file.parent_path());
}

TEST_F(RouteEditorTest, WorkspaceSectionRoundTripRestoresRoutesWithoutWritesOrDialogs) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  TMDIChild* pB = rig.pAddSlave("Slave B", 2);
  TRouteRig::pPort(pA, "AI1")->vSetValue(1500);
  vRouteQuietly(TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pB, "DO1"));
  vRouteQuietly(TRouteRig::pPort(pA, "AI1"), TRouteRig::pPort(pB, "AO1"));
  editor()->Show();
  // A size that the load has to bring back; the checks after it look for 700 by 350.
  editor()->SetBounds(30, 40, 700, 350);
  TXMLFile tree;
  TXMLNode* pNode = tree.AddNode("ROUTE_LIST_EDITOR");
  editor()->vSaveToNode(pNode);
  EXPECT_EQ(pNode->strGetAttributeValue("VISIBLE", ""), "1");
  EXPECT_EQ(pNode->strGetAttributeValue("WIDTH", ""), "700");
  const TXMLNode* pRoutes = pNode->GetNode("ROUTE_LIST");
  ASSERT_NE(pRoutes, nullptr);
  ASSERT_EQ(pRoutes->u32GetNodeCount(), 2u);
  // Routes are stored in list order, each end by its port id, so index 1 is the analog pair.
  EXPECT_EQ(pRoutes->pGetNode(1)->strGetAttributeValue("SOURCE_PORT_ID", ""), TRouteRig::pPort(pA, "AI1")->strId);
  EXPECT_EQ(pRoutes->pGetNode(1)->strGetAttributeValue("TARGET_PORT_ID", ""), TRouteRig::pPort(pB, "AO1")->strId);

  // Unrestorable routes are skipped: a missing slave, a missing port, a
  // target that already has a route, a pair the editor refuses.
  auto addStored = [pNode](const String& strSource, const String& strTarget) {
    // Appends to the list just saved, so the extra entries come after the two good ones.
    TXMLNode* pRoute = pNode->GetNode("ROUTE_LIST")->AddNode("ROUTE");
    pRoute->AddAttribute("SOURCE_PORT_ID", strSource);
    pRoute->AddAttribute("TARGET_PORT_ID", strTarget);
  };
  // A port id is the slave id followed by the port's own part. Cutting off the first 8 characters
  // and putting another slave id in front gives a known port on a slave that does not exist; the
  // next entry does the reverse, a known slave with an unknown port.
  addStored("ZZZZ9999" + TRouteRig::pPort(pA, "DI2")->strId.substr(8), TRouteRig::pPort(pB, "DO2")->strId);
  addStored(TRouteRig::pPort(pA, "DI2")->strId, pB->strGetSlaveId() + "FFFF");
  addStored(TRouteRig::pPort(pA, "DI3")->strId, TRouteRig::pPort(pB, "DO1")->strId);
  addStored(TRouteRig::pPort(pA, "DI3")->strId, TRouteRig::pPort(pB, "AO2")->strId);
  // A valid route after four bad ones shows that a skipped entry does not end the load. Of the
  // seven stored, the two saved ones and this one come back.
  addStored(TRouteRig::pPort(pA, "DI4")->strId, TRouteRig::pPort(pB, "DO4")->strId);

  // Frees the ports first. Targets still marked as routed would make the load skip the very routes
  // it should restore.
  rig.routes.vClearRoutes();
  editor()->Hide();
  ASSERT_FALSE(TRouteRig::pPort(pB, "AO1")->bGetRouted());
  // Differs from the source's 1500, so the value found after the load can only come from the
  // restored route.
  TRouteRig::pPort(pB, "AO1")->vSetValue(700);
  editor()->vLoadFromNode(pNode, 1);
  EXPECT_EQ(editor()->Loading, 0);
  ASSERT_EQ(rig.routes.u32GetRouteCount(), 3u);
  EXPECT_EQ(rig.routes.pGetRoute(0)->pGetTargetPort(), TRouteRig::pPort(pB, "DO1"));
  EXPECT_EQ(rig.routes.pGetRoute(1)->pGetTargetPort(), TRouteRig::pPort(pB, "AO1"));
  EXPECT_EQ(rig.routes.pGetRoute(2)->pGetTargetPort(), TRouteRig::pPort(pB, "DO4"));
  EXPECT_TRUE(TRouteRig::pPort(pA, "AI1")->bGetRouted());
  EXPECT_TRUE(TRouteRig::pPort(pB, "AO1")->bGetRouted());
  EXPECT_EQ(TRouteRig::pPort(pB, "AO1")->u32GetPortValue(), 1500u);
  EXPECT_TRUE(boxes.GetTexts().empty());
  EXPECT_EQ(rig.stack.u32GetPacketCount(), 0u);
  // Restoring leaves no send pending either, unlike an edit made by hand on a closed port.
  EXPECT_EQ(pB->u8GetSending(), 0);
  EXPECT_TRUE(editor()->Visible());
  EXPECT_EQ(editor()->Width(), 700);
  EXPECT_EQ(editor()->Height(), 350);

  // Missing or non-numeric geometry keeps the window's own.
  TXMLNode* pBad = tree.AddNode("BAD");
  // The width is not a number and the height is absent, so one node covers both cases.
  pBad->AddAttribute("WIDTH", "wide");
  pBad->AddAttribute("VISIBLE", "0");
  editor()->vLoadFromNode(pBad, 1);
  EXPECT_EQ(editor()->Width(), 700);
  EXPECT_EQ(editor()->Height(), 350);
  EXPECT_FALSE(editor()->Visible());
  // The node has no ROUTE_LIST, and loading it leaves the present routes as they are.
  EXPECT_EQ(rig.routes.u32GetRouteCount(), 3u);
}

TEST_F(RouteEditorTest, RefreshWhileEnteringEndsTheEntry) {
  TMDIChild* pA = rig.pAddSlave("Slave A", 1);
  editor()->Show();
  editor()->AddNewRouteButton->Click();
  ASSERT_TRUE(editor()->OkButton->Visible());
  // The slave goes while its ports are still offered in the open entry. The refresh has to drop
  // them, or the combo boxes would go on listing ports of a deleted slave.
  rig.slaves.bDelete(0);
  editor()->vRefresh();
  EXPECT_FALSE(editor()->OkButton->Visible());
  EXPECT_FALSE(editor()->SourcePortList->Visible());
  EXPECT_EQ(editor()->SourcePorts.u32GetCount(), 0u);
  EXPECT_EQ(editor()->SourcePortList->Text(), "No ports available...");
  (void)pA;
}

// The main window's wiring: the menu item, the refresh on slave changes, and
// the routes of a closing window or a changed module taken along.
class RouteMainWindowTest : public ::testing::Test {
 protected:
  // The main form is created before the tool windows, and the destructor takes them down the other
  // way round. Loading stays 1 for the whole test, so routes added on the closed port are not
  // written.
  RouteMainWindowTest() {
    pForm = new TMainForm(Application);
    pTools = std::make_unique<TToolWindows>();
    pForm->Show();
    RouteListEditor->Loading = 1;
  }
  ~RouteMainWindowTest() override {
    RouteListEditor->Loading = 0;
    // A test may already have closed the main form, and it must not be closed a second time.
    if (!pForm->bGetShuttingDown()) pForm->Close();
    pTools.reset();
    delete pForm;
  }
  TMDIChild* pWindow(std::uint32_t u32Index) const { return pForm->pGetSlaveList()->pGetItem(u32Index); }

  // Declared first, so it is in place before the constructor's body creates the main form and is
  // torn down after the form is deleted.
  TTestProgramDir programDir;
  TMainForm* pForm;
  std::unique_ptr<TToolWindows> pTools;
};

TEST_F(RouteMainWindowTest, ShowRouteListAndSlaveChangesReachTheEditor) {
  EXPECT_EQ(pForm->MenuItem33->Caption(), "Show Route List");
  pForm->MenuItem33->Click();
  EXPECT_TRUE(RouteListEditor->Visible());
  // The editor works on the main form's own lists, not on copies, so routes added below through
  // the form's list are the ones it shows.
  EXPECT_EQ(RouteListEditor->RouteList, pForm->pGetRouteList());
  EXPECT_EQ(RouteListEditor->SlaveList, pForm->pGetSlaveList());

  pForm->vCreateSlaveWindow(1);
  pForm->vCreateSlaveWindow(1);
  // Each new window's ports are offered at once.
  EXPECT_EQ(RouteListEditor->SourcePorts.u32GetCount(), 2u * 6u);
  TMDIChild* pA = pWindow(0);
  TMDIChild* pB = pWindow(1);
  // The new name has to reach the combo box texts without a refresh from the test.
  pA->vSetName("Renamed");
  EXPECT_EQ(RouteListEditor->SourcePortList->Items()->Strings(0), "Renamed->Digital Input 1");

  TVexonRouteObjectList* pRoutes = pForm->pGetRouteList();
  // One route in each direction, so that closing the second window has to remove both a route that
  // ends there and one that starts there.
  pRoutes->vAddRoute(TRouteRig::pPort(pA, "DI1"), TRouteRig::pPort(pB, "DO1"));
  pRoutes->vAddRoute(TRouteRig::pPort(pB, "DI1"), TRouteRig::pPort(pA, "DO1"));
  EXPECT_TRUE(TRouteRig::pPort(pA, "DI1")->bGetRouted());
  // A module that changes its device type takes its routes along.
  pB->vSetExtensions("1FF");
  // The target sits on the extension module, so changing the module's type from 1 to 2 must remove
  // this route and leave the other two: 3 becomes 2.
  pRoutes->vAddRoute(TRouteRig::pPort(pA, "DI2"), pB->Ext1->pGetPort("DO1"));
  ASSERT_EQ(pRoutes->u32GetRouteCount(), 3u);
  pB->vSetExtensions("2FF");
  EXPECT_EQ(pRoutes->u32GetRouteCount(), 2u);
  EXPECT_FALSE(TRouteRig::pPort(pA, "DI2")->bGetRouted());

  // A closing window takes its routes along and unmarks the other ends.
  pB->vSetClosedByMainWindow(1);
  pB->Close();
  // Both remaining routes had one end on the closed window.
  EXPECT_EQ(pRoutes->u32GetRouteCount(), 0u);
  EXPECT_FALSE(TRouteRig::pPort(pA, "DI1")->bGetRouted());
  EXPECT_FALSE(TRouteRig::pPort(pA, "DO1")->bGetRouted());
  // Of the twelve sources offered before, the six of the remaining slave are left.
  EXPECT_EQ(RouteListEditor->SourcePorts.u32GetCount(), 6u);

  pForm->Close();
  // The route list is still readable here because the form is closed but not yet deleted; that
  // happens in the fixture's destructor. Closing has to switch the list's clear notification off.
  EXPECT_EQ(pRoutes->NotifyOnClear, 0);
}

}  // namespace
