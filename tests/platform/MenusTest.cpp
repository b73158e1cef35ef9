// Menus: the main menu as a form's bar, sub-items, radio groups, shortcuts
// from the keyboard, popup menus on controls and the application hint.
#include <gtest/gtest.h>

#include "platform/Bars.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/InputSimulation.h"
#include "platform/MenuScopes.h"
#include "platform/Menus.h"

namespace {

TEST(Menus, ShortCutTextsConvertBothWays) {
  const struct {
    const char* text;
    TShortCut shortCut;
    const char* canonical;
  } kCases[] = {{"Ctrl+N", scCtrl | 'N', "Ctrl+N"},
                {"ctrl+x", scCtrl | 'X', "Ctrl+X"},
                {"Ctrl+Shift+F5", scCtrl | scShift | 0x74, "Shift+Ctrl+F5"},
                {"Alt+Del", scAlt | VK_DELETE, "Alt+Del"},
                {"F12", 0x7B, "F12"},
                {"Enter", VK_RETURN, "Enter"},
                {"Ctrl+", 0, ""},
                {"Ctrl+Banana", 0, ""},
                {"", 0, ""}};
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.text);
    EXPECT_EQ(TextToShortCut(entry.text), entry.shortCut);
    EXPECT_EQ(ShortCutToText(entry.shortCut), entry.canonical);
  }
}

// A form with the main window's kind of menu.
struct TMenuForm {
  TMenuForm() : form(nullptr) {
    menu = new TMainMenu(&form);
    file = menu->pAddItem("&File", nullptr);
    newSlave = file->pAddItem("&New Slave", [this](TObject* sender) { log.push_back("new"); EXPECT_EQ(sender, newSlave); });
    newSlave->SetShortCut(TextToShortCut("Ctrl+N"));
    newSlave->SetHint("Create new slave");
    file->pAddItem("-", nullptr);
    exitItem = file->pAddItem("E&xit", [this](TObject*) { log.push_back("exit"); });
    exitItem->SetShortCut(TextToShortCut("Ctrl+X"));
    view = menu->pAddItem("&View", nullptr);
    for (const char* caption : {"Auto", "Manual", "Time"}) {
      TMenuItem* pItem = view->pAddItem(caption, nullptr);
      pItem->SetRadioItem(true);
      pItem->SetGroupIndex(1);
    }
    other = view->pAddItem("Other group", nullptr);
    other->SetRadioItem(true);
    other->SetGroupIndex(2);
    form.SetMenu(menu);
    form.SetClientWidth(400);
    form.SetClientHeight(200);
    edit = new TPanel(&form);
    edit->SetParent(&form);
    form.Show();
  }
  TForm form;
  TMainMenu* menu;
  TMenuItem* file;
  TMenuItem* newSlave;
  TMenuItem* exitItem;
  TMenuItem* view;
  TMenuItem* other;
  TPanel* edit;
  std::vector<String> log;
};

TEST(Menus, MainMenuHoldsSubItemsAndTakesRoomAboveTheClientArea) {
  TMenuForm f;
  EXPECT_EQ(f.form.Menu(), f.menu);
  ASSERT_EQ(f.menu->ItemCount(), 2);
  ASSERT_EQ(f.file->Count(), 3);
  EXPECT_EQ(f.file->Items(2), f.exitItem);
  EXPECT_EQ(f.exitItem->Parent(), f.file);
  EXPECT_EQ(f.file->Items(3), nullptr);
  EXPECT_EQ(f.form.ClientWidth(), 400);
  EXPECT_EQ(f.form.ClientHeight(), 200);
  EXPECT_GT(f.form.Height(), 200);  // the bar sits above the client area
  // Without the bar the client area takes its room.
  const int iOuterHeight = f.form.Height();
  f.form.SetMenu(nullptr);
  EXPECT_EQ(f.form.Height(), iOuterHeight);
  EXPECT_GT(f.form.ClientHeight(), 200);

  // Moving an item to another parent leaves the first.
  f.view->Add(f.exitItem);
  EXPECT_EQ(f.file->Count(), 2);
  EXPECT_EQ(f.view->Items(f.view->Count() - 1), f.exitItem);
  // A deleted item leaves its parent.
  delete f.newSlave;
  EXPECT_EQ(f.file->Count(), 1);
}

TEST(Menus, CheckingARadioItemUnchecksItsGroupOnly) {
  TMenuForm f;
  TMenuItem* pAuto = f.view->Items(0);
  TMenuItem* pManual = f.view->Items(1);
  TMenuItem* pTime = f.view->Items(2);
  pAuto->SetChecked(true);
  f.other->SetChecked(true);
  pManual->SetChecked(true);
  EXPECT_FALSE(pAuto->Checked());
  EXPECT_TRUE(pManual->Checked());
  EXPECT_FALSE(pTime->Checked());
  EXPECT_TRUE(f.other->Checked());  // another group
  pManual->SetChecked(false);
  EXPECT_FALSE(pManual->Checked());

  // Plain items check independently.
  TMenuItem* pA = f.file->pAddItem("A", nullptr);
  TMenuItem* pB = f.file->pAddItem("B", nullptr);
  pA->SetChecked(true);
  pB->SetChecked(true);
  EXPECT_TRUE(pA->Checked());
}

// The menu draws an item from its action: a separator without a text (one
// with a text shows it as a heading), radio items as radio buttons (which
// Qt does for members of an exclusive group), plain checked items as checks;
// a click leaves the checks to code.
TEST(Menus, SeparatorsAndRadioItemsLookAsSuch) {
  TMenuForm f;
  const QAction& separator = f.file->Items(1)->pGetImpl()->action;
  EXPECT_TRUE(separator.isSeparator());
  EXPECT_TRUE(separator.text().isEmpty());

  const auto pGroupOf = [](TMenuItem* pItem) { return pItem->pGetImpl()->action.actionGroup(); };
  QActionGroup* pGroup = pGroupOf(f.view->Items(0));
  ASSERT_NE(pGroup, nullptr);
  EXPECT_TRUE(pGroup->isExclusive());
  EXPECT_EQ(pGroupOf(f.view->Items(2)), pGroup);
  EXPECT_NE(pGroupOf(f.other), pGroup);
  EXPECT_NE(pGroupOf(f.other), nullptr);
  f.other->SetGroupIndex(1);
  EXPECT_EQ(pGroupOf(f.other), pGroup);
  f.other->SetRadioItem(false);
  f.other->SetChecked(true);
  EXPECT_EQ(pGroupOf(f.other), nullptr);

  TMenuItem* pAuto = f.view->Items(0);
  TMenuItem* pManual = f.view->Items(1);
  pAuto->SetChecked(true);
  pManual->pGetImpl()->action.trigger();
  EXPECT_TRUE(pAuto->pGetImpl()->action.isChecked());
  EXPECT_FALSE(pManual->pGetImpl()->action.isChecked());
}

TEST(Menus, ShortCutsChooseEnabledVisibleItemsBeforeTheFocusedControl) {
  TMenuForm f;
  vSimulateKey(f.edit, 'N', 0, TShiftState{ssCtrl});
  vSimulateKey(f.edit, 'X', 0, TShiftState{ssCtrl});
  vSimulateKey(f.edit, 'N', 'n', TShiftState{});  // no modifier: no shortcut
  EXPECT_EQ(f.log, (std::vector<String>{"new", "exit"}));

  f.log.clear();
  f.newSlave->SetEnabled(false);
  f.exitItem->SetVisible(false);
  vSimulateKey(f.edit, 'N', 0, TShiftState{ssCtrl});
  vSimulateKey(f.edit, 'X', 0, TShiftState{ssCtrl});
  f.newSlave->SetEnabled(true);
  f.file->SetEnabled(false);  // a disabled parent hides its items' shortcuts
  vSimulateKey(f.edit, 'N', 0, TShiftState{ssCtrl});
  EXPECT_TRUE(f.log.empty());

  // The main menu answers in an MDI child too.
  f.file->SetEnabled(true);
  f.form.SetFormStyle(fsMDIForm);
  TForm child(nullptr);
  child.SetFormStyle(fsMDIChild);
  auto* pChildControl = new TPanel(&child);
  pChildControl->SetParent(&child);
  child.Show();
  vSimulateKey(pChildControl, 'N', 0, TShiftState{ssCtrl});
  EXPECT_EQ(f.log, (std::vector<String>{"new"}));

  // A control's popup menu answers its own shortcuts first.
  TPopupMenu popup(nullptr);
  TMenuItem* pPopupItem = popup.pAddItem("Popup new", [&](TObject*) { f.log.push_back("popup"); });
  pPopupItem->SetShortCut(scCtrl | 'N');
  pChildControl->SetPopupMenu(&popup);
  EXPECT_EQ(pChildControl->PopupMenu(), &popup);
  vSimulateKey(pChildControl, 'N', 0, TShiftState{ssCtrl});
  vSimulateKey(f.edit, 'N', 0, TShiftState{ssCtrl});
  EXPECT_EQ(f.log, (std::vector<String>{"new", "popup", "new"}));
}

TEST(Menus, PopupMenuLeavesItsControlWhenDeleted) {
  TPanel panel(nullptr);
  auto* pMenu = new TPopupMenu(nullptr);
  panel.SetPopupMenu(pMenu);
  EXPECT_EQ(panel.PopupMenu(), pMenu);
  delete pMenu;
  EXPECT_EQ(panel.PopupMenu(), nullptr);
  vSimulateMouse(&panel, smPress, mbRight, {}, 2, 2);  // nothing to show, no crash
}

TEST(Menus, HintsReachTheApplicationAndTheAutoHintStatusBar) {
  TForm form(nullptr);
  auto* pBar = new TStatusBar(&form);
  pBar->SetParent(&form);
  pBar->Panels()->Add()->SetWidth(300);
  pBar->Panels()->Add()->SetText("Master address: 0");
  pBar->SetAutoHint(true);
  Application->SetHint("Create new slave");
  EXPECT_EQ(Application->Hint(), "Create new slave");
  EXPECT_EQ(pBar->Panels()->Items(0)->Text(), "Create new slave");
  EXPECT_EQ(pBar->Panels()->Items(1)->Text(), "Master address: 0");

  // A bound OnHint takes the hints instead.
  std::vector<String> hints;
  Application->OnHint = [&](TObject*) { hints.push_back(Application->Hint()); };
  Application->SetHint("Exit");
  Application->SetHint("");
  Application->OnHint = nullptr;
  EXPECT_EQ(hints, (std::vector<String>{"Exit", ""}));
  EXPECT_EQ(pBar->Panels()->Items(0)->Text(), "Create new slave");
}

}  // namespace
