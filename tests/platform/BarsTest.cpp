// The bars along a window's edge: status bar fields, tool bar buttons.
#include <gtest/gtest.h>

#include "platform/Bars.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/InputSimulation.h"
#include "platform/StdCtrls.h"

namespace {

TEST(StatusBar, PanelsKeepTheirWidthsAndTheLastTakesTheRest) {
  TPanel form(nullptr);
  form.SetBounds(0, 0, 600, 200);
  auto* pBar = new TStatusBar(&form);
  pBar->SetParent(&form);
  EXPECT_EQ(pBar->Align(), alBottom);
  EXPECT_EQ(pBar->Top(), 200 - pBar->Height());
  EXPECT_EQ(pBar->Width(), 600);

  const struct {
    const char* text;
    int width;
  } kPanels[] = {{"Manual", 50}, {"00:00:00", 60}, {"1", 20}, {"ComPort1", 125}, {"Disconnected", 80}, {"", 50}};
  for (const auto& entry : kPanels) {
    TStatusPanel* pPanel = pBar->Panels()->Add();
    pPanel->SetText(entry.text);
    pPanel->SetWidth(entry.width);
  }
  ASSERT_EQ(pBar->Panels()->Count(), 6);
  EXPECT_EQ(pBar->Panels()->Items(3)->Text(), "ComPort1");
  EXPECT_EQ(pBar->Panels()->Items(1)->Width(), 60);
  EXPECT_EQ(pBar->Panels()->Items(6), nullptr);
  pBar->Panels()->Items(4)->SetText("Connected");
  EXPECT_EQ(pBar->Panels()->Items(4)->Text(), "Connected");

  pBar->SetSimplePanel(true);
  pBar->SetSimpleText("Ready");
  EXPECT_EQ(pBar->SimpleText(), "Ready");
  pBar->Panels()->Clear();
  EXPECT_EQ(pBar->Panels()->Count(), 0);
}

}  // namespace

namespace {

TEST(ToolBar, ButtonsLineUpAndFireTheirClicks) {
  TPanel form(nullptr);
  form.SetBounds(0, 0, 600, 300);
  auto* pBar = new TToolBar(&form);
  pBar->SetParent(&form);
  EXPECT_EQ(pBar->Align(), alTop);
  EXPECT_EQ(pBar->Top(), 0);
  EXPECT_EQ(pBar->Width(), 600);

  std::vector<String> log;
  const auto add = [&](const char* caption, TToolButtonStyle style) {
    auto* pButton = new TToolButton(&form);
    pButton->SetCaption(caption);
    pButton->SetStyle(style);
    pButton->SetHint(String("Hint of ") + caption);
    pButton->OnClick = [&log, pButton](TObject* sender) {
      EXPECT_EQ(sender, pButton);
      log.push_back(pButton->Caption() + (pButton->Down() ? " down" : ""));
    };
    pButton->SetParent(pBar);
    return pButton;
  };
  TToolButton* pNew = add("&New", tbsButton);
  TToolButton* pGap = add("", tbsSeparator);
  TToolButton* pCascade = add("&Cascade", tbsButton);
  TToolButton* pLock = add("Lock", tbsCheck);
  auto* pOther = new TPanel(&form);  // any control may sit on the bar
  pOther->SetBounds(0, 0, 100, 40);
  pOther->SetParent(pBar);

  // Left to right in order, the separator a narrow gap, other controls
  // keeping their width and no taller than the buttons.
  EXPECT_LT(pNew->Left(), pGap->Left());
  EXPECT_EQ(pGap->Width(), 8);
  EXPECT_EQ(pCascade->Left(), pGap->Left() + 8);
  EXPECT_EQ(pLock->Left(), pCascade->Left() + pCascade->Width());
  EXPECT_EQ(pOther->Left(), pLock->Left() + pLock->Width());
  EXPECT_EQ(pOther->Width(), 100);
  EXPECT_EQ(pOther->Height(), pBar->ButtonHeight());
  EXPECT_GE(pNew->Width(), pBar->ButtonWidth());

  // A hidden button gives its room to the next.
  const int iCascadeLeft = pCascade->Left();
  pNew->SetVisible(false);
  EXPECT_LT(pCascade->Left(), iCascadeLeft);
  pNew->SetVisible(true);

  vSimulateMouse(pNew, smPress, mbLeft, {}, 3, 3);
  vSimulateMouse(pNew, smRelease, mbLeft, {}, 3, 3);
  pCascade->Click();
  pLock->Click();
  pLock->Click();
  pGap->Click();  // a separator does nothing
  pCascade->SetEnabled(false);
  pCascade->Click();
  EXPECT_EQ(log, (std::vector<String>{"&New", "&Cascade", "Lock down", "Lock"}));
  pNew->SetDown(true);
  EXPECT_TRUE(pNew->Down());

  // Hidden, the bar gives its room to the controls below.
  auto* pClient = new TPanel(&form);
  pClient->SetParent(&form);
  pClient->SetAlign(alClient);
  EXPECT_EQ(pClient->Top(), pBar->Height());
  pBar->SetVisible(false);
  EXPECT_EQ(pClient->Top(), 0);
}

// Controls that would pass the bar's end wrap to a new row, and the bar
// grows by a row to hold them; it shrinks back when they fit again.
TEST(ToolBar, ControlsWrapIntoRowsThatTheBarGrowsBy) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 300);
  form.Show();
  auto* pBar = new TToolBar(&form);
  pBar->SetParent(&form);
  const int iOneRow = pBar->Height();
  std::vector<TButton*> buttons;
  for (const int iWidth : {300, 110, 130, 100}) {
    auto* pButton = new TButton(&form);
    pButton->SetParent(pBar);
    pButton->SetWidth(iWidth);
    buttons.push_back(pButton);
  }
  EXPECT_EQ(buttons[2]->Top(), buttons[0]->Top());
  EXPECT_EQ(buttons[3]->Left(), 2);
  EXPECT_EQ(buttons[3]->Top(), buttons[0]->Top() + pBar->ButtonHeight());
  EXPECT_EQ(pBar->Height(), iOneRow + pBar->ButtonHeight());
  for (TButton* pButton : buttons) EXPECT_LE(pButton->Left() + pButton->Width(), pBar->Width());
  form.SetWidth(700);
  EXPECT_EQ(buttons[3]->Top(), buttons[0]->Top());
  EXPECT_EQ(pBar->Height(), iOneRow);
}

}  // namespace
