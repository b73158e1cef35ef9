// The slave type dialog run modally, its buttons pressed while it shows.
#include "slaves/Form_SelectSlaveTypeDialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/StdCtrls.h"
#include "tests/components/ModalDriver.h"
#include "tests/components/PinnedFont.h"

namespace {

// Checks that the dialog keeps its selected type from one run to the next, whether a run ends with
// OK, Cancel or the close box, and marks that type in bold. One dialog object serves a whole test:
// bRun sets up a driver, enters the modal loop and returns what bExecute gives, and the test then
// reads the type from the same object. A choice made in one run is therefore the starting point of
// the next.
class SelectSlaveTypeDialogTest : public ::testing::Test {
 protected:
  SelectSlaveTypeDialogTest() { vPinTestFont(); }

  // Runs the dialog, doing act while it shows.
  bool bRun(const std::function<void(TSelectSlaveTypeDialogForm*)>& act) {
    TSelectSlaveTypeDialogForm* pDialog = &dialog;
    // The driver has to exist before bExecute, which does not return until the dialog closes; act
    // must therefore end with something that closes it.
    TModalDriver driver([pDialog] { return pDialog->Visible(); }, [pDialog, act] { act(pDialog); });
    return dialog.bExecute();
  }
  static bool bBold(const TButton* pButton) { return pButton->Font.Style().Contains(fsBold); }
  // Which of Vexon 100, Dravik 100, Lumo is bold.
  static std::vector<bool> Bold(const TSelectSlaveTypeDialogForm* p) {
    return {bBold(p->Vexon100Button), bBold(p->Dravik100Button), bBold(p->Lumo100Button)};
  }

  TSelectSlaveTypeDialogForm dialog{nullptr};
};

TEST_F(SelectSlaveTypeDialogTest, AFixedSizeDialogOfThreeChoices) {
  EXPECT_EQ(dialog.Caption(), "Choose Slave Type");
  EXPECT_EQ(dialog.ClientWidth(), 192);
  EXPECT_EQ(dialog.ClientHeight(), 91);
  EXPECT_EQ(dialog.Constraints()->MinWidth(), dialog.Width());
  EXPECT_EQ(dialog.Constraints()->MaxWidth(), dialog.Width());
  EXPECT_EQ(dialog.Constraints()->MinHeight(), dialog.Height());
  EXPECT_EQ(dialog.Constraints()->MaxHeight(), dialog.Height());
  EXPECT_EQ(dialog.Vexon100Button->Caption(), "Vexon 100");
  EXPECT_EQ(dialog.Dravik100Button->Caption(), "Dravik 100");
  EXPECT_EQ(dialog.Lumo100Button->Caption(), "Lumo");
  EXPECT_EQ(dialog.Button4->Caption(), "OK");
  EXPECT_EQ(dialog.Button5->Caption(), "Cancel");
  EXPECT_EQ(dialog.u8GetSelectedType(), 1);
  EXPECT_EQ(Bold(&dialog), (std::vector<bool>{true, false, false}));
}

// Type 1 is the initial selection, so OK alone confirms it. Dravik 100 stores 4, and a later OK
// without a choice still gives 4.
TEST_F(SelectSlaveTypeDialogTest, OkAtOnceTakesTheLastChoice) {
  EXPECT_TRUE(bRun([](auto* p) { p->Button4->Click(); }));
  EXPECT_EQ(dialog.u8GetSelectedType(), 1);
  EXPECT_TRUE(bRun([](auto* p) {
    p->Dravik100Button->Click();
    p->Button4->Click();
  }));
  EXPECT_EQ(dialog.u8GetSelectedType(), 4);
  EXPECT_TRUE(bRun([](auto* p) { p->Button4->Click(); }));
  EXPECT_EQ(dialog.u8GetSelectedType(), 4);
}

// Each run starts without a result: after an OK, Cancel and the close box
// still give false.
TEST_F(SelectSlaveTypeDialogTest, CancelGivesFalseAndTheNextRunShowsTheChoiceBold) {
  EXPECT_TRUE(bRun([](auto* p) { p->Button4->Click(); }));
  EXPECT_FALSE(bRun([](auto* p) {
    p->Lumo100Button->Click();
    p->Button5->Click();
  }));
  EXPECT_EQ(dialog.u8GetSelectedType(), 5);
  std::vector<bool> shown;
  EXPECT_FALSE(bRun([&](auto* p) {
    // The bold flags are copied while the dialog shows, because the check runs after it has
    // closed.
    shown = Bold(p);
    p->Close();
  }));
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(dialog.u8GetSelectedType(), 5);
}

// No button stands for 3: the value is stored, but the bold stays on Dravik 100 from the earlier
// 4.
TEST_F(SelectSlaveTypeDialogTest, AnUnknownTypeIsStoredAndShowsNothing) {
  dialog.vSelectType(4);
  dialog.vSelectType(3);
  EXPECT_EQ(dialog.u8GetSelectedType(), 3);
  EXPECT_EQ(Bold(&dialog), (std::vector<bool>{false, true, false}));
}

}  // namespace
