// The keys every window obeys, whoever made it: the focus stays where the
// operator put it, Escape leaves a dialog as its Cancel or Close does, Tab
// leaves a memo, Ctrl+Tab turns the pages, F10 opens the menu bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/QtHost.h"
#include "platform/StdCtrls.h"
#include "tests/components/ModalDriver.h"
#include "tests/platform/EventPump.h"

namespace {

QWidget* pWidget(TControl* pControl) { return pWidgetOf<QWidget>(pControl); }

QWidget* pFocusIn(TForm* pForm) { return pWidget(pForm)->window()->focusWidget(); }

// A key pressed and released where the window's focus is, as the window
// system gives it.
void vKey(TForm* pForm, int iKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& qsText = {}) {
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
// work it waits for) keeps it: no other control takes the keys meanwhile,
// and it has the focus back once enabled, unless the operator moved on.
TEST(Keyboard, TheFocusWaitsOnADisabledControlAndComesBack) {
  TThreeButtons f;
  for (TControl* pDisabled : std::initializer_list<TControl*>{f.middle, f.panel}) {
    SCOPED_TRACE(pDisabled == f.panel ? "the panel around it" : "the button");
    vFocus(f.middle);
    pDisabled->SetEnabled(false);
    EXPECT_NE(pFocusIn(&f.form), pWidget(f.first));
    EXPECT_NE(pFocusIn(&f.form), pWidget(f.last));
    vKey(&f.form, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    vKey(&f.form, Qt::Key_Return);
    EXPECT_EQ(f.iFirst + f.iMiddle + f.iLast, 0);
    pDisabled->SetEnabled(true);
    EXPECT_EQ(pFocusIn(&f.form), pWidget(f.middle));
  }
  // Tab and Shift+Tab go on from the disabled control; enabled again, it
  // leaves the focus where the operator took it.
  for (const auto& [key, pNext] : {std::pair{Qt::Key_Tab, f.last}, std::pair{Qt::Key_Backtab, f.first}}) {
    vFocus(f.middle);
    f.middle->SetEnabled(false);
    vKey(&f.form, key);
    EXPECT_EQ(pFocusIn(&f.form), pWidget(pNext));
    f.middle->SetEnabled(true);
    EXPECT_EQ(pFocusIn(&f.form), pWidget(pNext));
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

// Escape in a dialog (a dialog window, or any window shown modally) does
// what its Cancel or Close button does, or, with neither, its close box;
// from whichever control has the focus. Other windows keep Escape.
TEST(Keyboard, EscapeLeavesADialogAsItsCancelOrCloseDoes) {
  const struct {
    const char* pszCase;
    TFormBorderStyle style;
    bool bModal;
    const char* pszButton;  // the button beside OK
    bool bCloses;
    int iClicks;  // of that button
  } cases[] = {{"dialog, Cancel", bsDialog, false, "Cancel", true, 1},
               {"dialog, Close", bsDialog, false, "Close", true, 1},
               {"dialog, close box", bsDialog, false, "Apply", true, 0},
               {"modal window, Cancel", bsSingle, true, "Cancel", true, 1},
               {"modal window, close box", bsSizeable, true, "Apply", true, 0},
               {"window", bsSizeable, false, "Cancel", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    TForm form(nullptr);
    form.SetBorderStyle(c.style);
    form.SetBounds(100, 100, 300, 300);
    int iOks = 0;
    int iClicks = 0;
    pNewButton(&form, "OK", 8, iOks)->ModalResult = mrOk;
    TButton* pButton = pNewButton(&form, c.pszButton, 40, iClicks);
    pButton->OnClick = [&iClicks, &form](TObject*) {
      ++iClicks;
      form.Close();
    };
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

}  // namespace
