// The keys every window obeys, whoever made it: the focus stays where the
// operator put it, Escape leaves a dialog as its Cancel or Close does, Tab
// leaves a memo, Ctrl+Tab turns the pages, F10 opens the menu bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Bars.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/QtHost.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "tests/components/ModalDriver.h"
#include "tests/platform/EventPump.h"

namespace {

QWidget* pWidget(TControl* pControl) { return pWidgetOf<QWidget>(pControl); }

QWidget* pFocusIn(TForm* pForm) { return pWidget(pForm)->window()->focusWidget(); }

// A key pressed and released where the window's focus is, as the window
// system gives it (Tab types a tab character).
void vKey(TForm* pForm, int iKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString qsText = {}) {
  if (iKey == Qt::Key_Tab || iKey == Qt::Key_Backtab) qsText = QStringLiteral("\t");
  QWidget* pTo = pFocusIn(pForm) != nullptr ? pFocusIn(pForm) : pWidget(pForm)->window();
  QKeyEvent press(QEvent::KeyPress, iKey, modifiers, qsText);
  QApplication::sendEvent(pTo, &press);
  QKeyEvent release(QEvent::KeyRelease, iKey, modifiers, qsText);
  QApplication::sendEvent(pTo, &release);
}

void vFocus(TControl* pControl) {
  QWidget* pTarget = pWidget(pControl);
  QApplication::setActiveWindow(pTarget->window());
  pTarget->setFocus(Qt::TabFocusReason);
}

TButton* pNewButton(TWinControl* pParent, const String& caption, int iTop, int& iClicks) {
  auto* pButton = new TButton(pParent);
  pButton->SetParent(pParent);
  pButton->SetCaption(caption);
  pButton->SetBounds(8, iTop, 75, 25);
  pButton->OnClick = [&iClicks](TObject*) { ++iClicks; };
  return pButton;
}

// Three buttons in a row of Tab stops, the middle one in a panel.
struct TThreeButtons {
  TThreeButtons() : form(nullptr) {
    form.SetBounds(100, 100, 300, 200);
    first = pNewButton(&form, "First", 8, iFirst);
    panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 40, 200, 40);
    middle = pNewButton(panel, "Middle", 8, iMiddle);
    last = pNewButton(&form, "Last", 88, iLast);
    form.Show();
  }
  TForm form;
  int iFirst = 0, iMiddle = 0, iLast = 0;
  TButton* first;
  TPanel* panel;
  TButton* middle;
  TButton* last;
};

// A control disabled while it has the focus (a button whose press starts
// work it waits for), or hidden (a layout that hides its box), keeps it: no
// other control takes the keys meanwhile, and it has the focus back once it
// can take it again, unless the operator moved on.
TEST(Keyboard, TheFocusWaitsOnADisabledOrHiddenControlAndComesBack) {
  for (const auto& [pszWay, vSet] : {std::pair{"disabled", &TControl::SetEnabled},
                                     std::pair{"hidden", &TControl::SetVisible}}) {
    SCOPED_TRACE(pszWay);
    TThreeButtons f;
    for (TControl* pTaken : std::initializer_list<TControl*>{f.middle, f.panel}) {
      SCOPED_TRACE(pTaken == f.panel ? "the panel around it" : "the button");
      vFocus(f.middle);
      (pTaken->*vSet)(false);
      EXPECT_NE(pFocusIn(&f.form), pWidget(f.first));
      EXPECT_NE(pFocusIn(&f.form), pWidget(f.last));
      vKey(&f.form, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      vKey(&f.form, Qt::Key_Return);
      EXPECT_EQ(f.iFirst + f.iMiddle + f.iLast, 0);
      (pTaken->*vSet)(true);
      EXPECT_EQ(pFocusIn(&f.form), pWidget(f.middle));
    }
    // Tab and Shift+Tab go on from the control; back again, it leaves the
    // focus where the operator took it.
    for (const auto& [key, pNext] : {std::pair{Qt::Key_Tab, f.last}, std::pair{Qt::Key_Backtab, f.first}}) {
      vFocus(f.middle);
      (f.middle->*vSet)(false);
      vKey(&f.form, key);
      EXPECT_EQ(pFocusIn(&f.form), pWidget(pNext));
      (f.middle->*vSet)(true);
      EXPECT_EQ(pFocusIn(&f.form), pWidget(pNext));
    }
  }
}

// Each window keeps its own focus, so a control disabled in one window (a
// server's buttons in a tool window) leaves a wait in another (a slave
// window's output) alone: both come back, and Tab goes on from each, in
// whichever order they were taken.
TEST(Keyboard, EachWindowKeepsItsOwnFocusWait) {
  auto strFocusIn = [](TForm* pForm) -> std::string {
    QWidget* pFocus = pFocusIn(pForm);
    return pFocus != nullptr ? pFocus->metaObject()->className() : "nothing";
  };
  for (const bool bFirstTakenFirst : {true, false}) {
    SCOPED_TRACE(bFirstTakenFirst ? "window A first" : "window B first");
    for (const char* pszWay : {"enabled again", "Tab"}) {
      SCOPED_TRACE(pszWay);
      TThreeButtons a;
      TThreeButtons b;
      TThreeButtons* pOrder[] = {&a, &b};
      if (!bFirstTakenFirst) std::swap(pOrder[0], pOrder[1]);
      for (TThreeButtons* pWindow : pOrder) {
        vFocus(pWindow->middle);
        pWindow->middle->SetEnabled(false);
      }
      for (const auto& [pszWindow, pWindow] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
        TControl* pExpected = pWindow->middle;
        if (std::string(pszWay) == "Tab") {
          vKey(&pWindow->form, Qt::Key_Tab);
          pExpected = pWindow->last;
        } else {
          pWindow->middle->SetEnabled(true);
        }
        EXPECT_EQ(pFocusIn(&pWindow->form), pWidget(pExpected))
            << "window " << pszWindow << "'s focus is on " << strFocusIn(&pWindow->form);
      }
    }
  }
}

// A dialog opens at its first Tab stop each time, not where it was left
// (its Ok), and gives the focus back to where it was once closed.
TEST(Keyboard, ADialogStartsAtItsFirstStopAndGivesTheFocusBack) {
  TThreeButtons opener;
  TThreeButtons dialog;
  dialog.form.Hide();
  dialog.last->ModalResult = mrOk;
  for (int iRun = 0; iRun < 2; ++iRun) {
    SCOPED_TRACE(iRun);
    vFocus(opener.last);
    QWidget* pFocusAtStart = nullptr;
    TModalDriver driver([&dialog] { return QApplication::activeWindow() == pWidget(&dialog.form)->window(); },
                        [&] {
                          pFocusAtStart = QApplication::focusWidget();
                          vFocus(dialog.last);
                          vKey(&dialog.form, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                        });
    EXPECT_EQ(dialog.form.ShowModal(), mrOk);
    EXPECT_EQ(pFocusAtStart, pWidget(dialog.first));
    EXPECT_TRUE(bPumpUntil([&opener] { return QApplication::focusWidget() == pWidget(opener.last); }));
  }
}

// Escape in a dialog (a dialog window, a window of a fixed size outside the
// desk, or any window shown modally) does what its Cancel or Close button
// does, or, with neither, its close box; from whichever control has the
// focus. Other windows keep Escape.
TEST(Keyboard, EscapeLeavesADialogAsItsCancelOrCloseDoes) {
  const struct {
    const char* pszCase;
    TFormBorderStyle style;
    bool bModal;
    const char* pszButton;  // the button beside OK
    bool bTool;             // on a tool bar
    bool bCloses;
    int iClicks;  // of that button
  } cases[] = {{"dialog, Cancel", bsDialog, false, "Cancel", false, true, 1},
               {"dialog, Close", bsDialog, false, "Close", false, true, 1},
               {"dialog, Close on its tool bar", bsDialog, false, "Close", true, true, 1},
               {"dialog, close box", bsDialog, false, "Apply", false, true, 0},
               {"fixed window, Close", bsSingle, false, "Close", false, true, 1},
               {"fixed window, close box", bsSingle, false, "Apply", false, true, 0},
               {"modal window, Cancel", bsSingle, true, "Cancel", false, true, 1},
               {"modal window, close box", bsSizeable, true, "Apply", false, true, 0},
               {"window", bsSizeable, false, "Cancel", false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    TForm form(nullptr);
    form.SetBorderStyle(c.style);
    form.SetBounds(100, 100, 300, 300);
    int iOks = 0;
    int iClicks = 0;
    pNewButton(&form, "OK", 8, iOks)->ModalResult = mrOk;
    const TNotifyEvent onClick = [&iClicks, &form](TObject*) {
      ++iClicks;
      form.Close();
    };
    TControl* pButton = nullptr;
    if (c.bTool) {
      auto* pBar = new TToolBar(&form);
      pBar->SetParent(&form);
      pBar->SetAlign(alBottom);
      pBar->SetShowCaptions(true);
      auto* pTool = new TToolButton(&form);
      pTool->SetParent(pBar);
      pTool->SetCaption(c.pszButton);
      pTool->OnClick = onClick;
      pButton = pTool;
    } else {
      auto* pPush = pNewButton(&form, c.pszButton, 40, iClicks);
      pPush->OnClick = onClick;
      pButton = pPush;
    }
    auto* pEdit = new TEdit(&form);
    auto* pMemo = new TMemo(&form);
    auto* pCombo = new TComboBox(&form);
    pCombo->SetStyle(csDropDownList);
    pCombo->Items()->Add("one");
    auto* pCheck = new TCheckBox(&form);
    auto* pPainted = new TCustomControl(&form);
    pPainted->SetTabStop(true);
    int iTop = 72;
    for (TControl* pControl : std::initializer_list<TControl*>{pEdit, pMemo, pCombo, pCheck, pPainted}) {
      pControl->SetParent(&form);
      pControl->SetBounds(8, iTop, 100, 25);
      iTop += 32;
    }
    const std::pair<const char*, TControl*> focuses[] = {{"edit", pEdit},   {"memo", pMemo},
                                                         {"combo box", pCombo}, {"check box", pCheck},
                                                         {"painted", pPainted}, {"button", pButton}};
    for (const auto& [pszFocus, pFocusControl] : focuses) {
      TControl* pFocus = pFocusControl;
      iClicks = 0;
      iOks = 0;
      bool bShown = true;
      if (c.bModal) {
        TModalDriver driver([&form] { return form.Visible(); }, [&] {
          vFocus(pFocus);
          vKey(&form, Qt::Key_Escape);
          bShown = form.Visible() && form.ModalResult() == mrNone;
          if (bShown) form.SetModalResult(mrAbort);
        });
        form.ShowModal();
      } else {
        form.Show();
        vFocus(pFocus);
        vKey(&form, Qt::Key_Escape);
        bShown = form.Visible();
      }
      EXPECT_EQ(bShown, !c.bCloses) << pszFocus;
      EXPECT_EQ(iClicks, c.iClicks) << pszFocus;
      EXPECT_EQ(iOks, 0);
      form.Hide();
    }
  }
}

// Tab takes each panel's controls before the next panel's, the panels and
// the controls on each in the order they show, top to bottom and left to
// right, whatever order they were made in (a slave window's ports are made
// output 1, input 1, output 2...), and goes round the window with no stop
// on the window itself; a window inside the desk that takes the focus
// gives it to its first control, not to the one made first nor to itself.
TEST(Keyboard, TabGoesPanelByPanelAsTheyShowAndRoundTheWindow) {
  for (const bool bMDIChild : {false, true}) {
    SCOPED_TRACE(bMDIChild ? "window inside the desk" : "window");
    TForm desk(nullptr);
    desk.SetBounds(0, 0, 800, 600);
    if (bMDIChild) {
      desk.SetFormStyle(fsMDIForm);
      desk.Show();
      QApplication::setActiveWindow(pWidget(&desk)->window());
    }
    TForm form(nullptr);
    if (bMDIChild) form.SetFormStyle(fsMDIChild);
    form.SetBounds(0, 0, 300, 200);
    TPanel* panels[2];
    for (int i = 0; i < 2; ++i) {
      panels[i] = new TPanel(&form);
      panels[i]->SetParent(&form);
      panels[i]->SetBounds(8 + 110 * i, 8, 100, 100);
    }
    int iClicks = 0;
    TButton* pIn1 = pNewButton(panels[1], "In 1", 8, iClicks);
    TButton* pOut1 = pNewButton(panels[0], "Out 1", 8, iClicks);
    TButton* pOut2 = pNewButton(panels[0], "Out 2", 40, iClicks);
    TButton* pIn2 = pNewButton(panels[1], "In 2", 40, iClicks);
    // Controls whose focus goes to a part, or from a part to them.
    auto* pCombo = new TComboBox(&form);
    pCombo->SetParent(panels[1]);
    pCombo->SetStyle(csDropDown);
    pCombo->SetBounds(8, 72, 80, 21);
    auto* pSpin = new TSpinEdit(&form);
    pSpin->SetParent(panels[0]);
    pSpin->SetBounds(8, 72, 80, 21);
    TButton* pRight = pNewButton(&form, "Right", 120, iClicks);
    pRight->SetLeft(120);
    TButton* pLeft = pNewButton(&form, "Left", 120, iClicks);
    form.Show();
    if (!bMDIChild) {
      QApplication::setActiveWindow(pWidget(&form)->window());
      pOut1->SetFocus();
    }
    EXPECT_TRUE(bPumpUntil([&] { return QApplication::focusWidget() == pWidget(pOut1); }))
        << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->metaObject()->className() : "none");
    const std::vector<TControl*> order = {pOut1, pOut2, pSpin, pIn1, pIn2, pCombo, pLeft, pRight};
    const auto bFocused = [](TControl* pControl) {
      QWidget* pFocus = QApplication::focusWidget();
      return pFocus != nullptr && (pFocus == pWidget(pControl) || pWidget(pControl)->isAncestorOf(pFocus));
    };
    for (std::size_t i = 1; i <= order.size(); ++i) {
      vKey(&form, Qt::Key_Tab);
      EXPECT_TRUE(bFocused(order[i % order.size()])) << "Tab " << i;
    }
    for (std::size_t i = order.size(); i-- > 0;) {
      vKey(&form, Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_TRUE(bFocused(order[i])) << "Shift+Tab to " << i;
    }
  }
}

// Tab leaves a memo and Shift+Tab goes back, whether the operator edits it
// or it is a log, and Ctrl+Tab types nothing (it turns pages). A log takes
// no typing, but its caret moves for reading.
TEST(Keyboard, TabLeavesAMemo) {
  for (bool bReadOnly : {false, true}) {
    SCOPED_TRACE(bReadOnly ? "log" : "edited");
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 300);
    auto* pBefore = new TEdit(&form);
    auto* pMemo = new TMemo(&form);
    int iClicks = 0;
    TButton* pAfter = pNewButton(&form, "After", 200, iClicks);
    pBefore->SetParent(&form);
    pMemo->SetParent(&form);
    pMemo->SetBounds(8, 40, 200, 100);
    pMemo->SetReadOnly(bReadOnly);
    pMemo->SetText("first\r\nsecond");
    form.Show();
    for (const auto& [key, pNext] : {std::pair<int, TControl*>{Qt::Key_Tab, pAfter}, {Qt::Key_Backtab, pBefore}}) {
      vFocus(pMemo);
      vKey(&form, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      EXPECT_EQ(pFocusIn(&form), pWidget(pNext));
    }
    vFocus(pMemo);
    pMemo->SetSelStart(0);
    vKey(&form, Qt::Key_Tab, Qt::ControlModifier);
    vKey(&form, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(pMemo->Text(), bReadOnly ? "first\r\nsecond" : "xfirst\r\nsecond");
    pMemo->SetSelStart(0);
    vKey(&form, Qt::Key_Down);
    EXPECT_EQ(pMemo->SelStart(), static_cast<int>(pMemo->Text().find('\n') + 1));
  }
}

// Ctrl+Tab turns to the next page and Ctrl+Shift+Tab to the one before,
// round the pages whose tabs show, from the tab row, a control on a page or
// one beside the pages, as the operator's choice; the tab row then has the
// focus.
TEST(Keyboard, CtrlTabTurnsThePages) {
  TForm form(nullptr);
  form.SetBounds(100, 100, 400, 300);
  auto* pPages = new TPageControl(&form);
  pPages->SetParent(&form);
  pPages->SetBounds(0, 0, 300, 200);
  std::vector<TCheckBox*> checks;
  for (const char* pszCaption : {"One", "Hidden", "Three", "Four"}) {
    auto* pSheet = new TTabSheet(&form);
    pSheet->SetPageControl(pPages);
    pSheet->SetCaption(pszCaption);
    auto* pCheck = new TCheckBox(&form);
    pCheck->SetParent(pSheet);
    pCheck->SetBounds(8, 8, 100, 20);
    checks.push_back(pCheck);
  }
  pPages->Pages(1)->SetTabVisible(false);
  int iChanges = 0;
  pPages->OnChange = [&iChanges](TObject*) { ++iChanges; };
  form.Show();
  vFocus(checks[0]);
  const auto turn = [&form](bool bBack) {
    vKey(&form, bBack ? Qt::Key_Backtab : Qt::Key_Tab, bBack ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
  };
  turn(false);
  EXPECT_EQ(pPages->ActivePageIndex(), 2);
  EXPECT_NE(qobject_cast<QTabBar*>(pFocusIn(&form)), nullptr);
  turn(false);
  EXPECT_EQ(pPages->ActivePageIndex(), 3);
  turn(false);
  EXPECT_EQ(pPages->ActivePageIndex(), 0);
  turn(true);
  EXPECT_EQ(pPages->ActivePageIndex(), 3);
  vFocus(checks[3]);
  turn(true);
  EXPECT_EQ(pPages->ActivePageIndex(), 2);
  int iClicks = 0;
  vFocus(pNewButton(&form, "Close", 240, iClicks));
  turn(false);
  EXPECT_EQ(pPages->ActivePageIndex(), 3);
  EXPECT_EQ(iChanges, 6);
}

// F10 opens the window's menu bar at its first menu, from any control of
// the window, also one in an MDI child.
TEST(Keyboard, F10OpensTheMenuBar) {
  TForm form(nullptr);
  form.SetFormStyle(fsMDIForm);
  form.SetBounds(100, 100, 600, 400);
  TMainMenu menu(nullptr);
  TMenuItem* pFile = menu.pAddItem("&File", nullptr);
  menu.pAddItem("&Help", nullptr);
  pFile->pAddItem("&New", nullptr);
  form.SetMenu(&menu);
  auto* pEdit = new TEdit(&form);
  pEdit->SetParent(&form);
  pEdit->SetAlign(alTop);
  form.Show();
  TForm child(nullptr);
  child.SetFormStyle(fsMDIChild);
  auto* pChildEdit = new TEdit(&child);
  pChildEdit->SetParent(&child);
  child.Show();
  auto* pBar = pWidget(&form)->window()->findChild<QMenuBar*>();
  ASSERT_NE(pBar, nullptr);
  for (TEdit* pFrom : {pEdit, pChildEdit}) {
    vFocus(pFrom);
    vKey(&form, Qt::Key_F10);
    ASSERT_NE(pBar->activeAction(), nullptr);
    EXPECT_EQ(pBar->activeAction()->text(), "&File");
    EXPECT_TRUE(pBar->activeAction()->menu()->isVisible());
    pBar->activeAction()->menu()->hide();
  }
}

}  // namespace
