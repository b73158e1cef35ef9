// Aligned controls share their parent's area as the class library lays it
// out, and follow it when it changes.
#include <gtest/gtest.h>

#include <QAccessible>

#include "platform/Accessibility.h"
#include "platform/Bars.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Frames.h"
#include "platform/InputSimulation.h"
#include "platform/QtHost.h"
#include "tests/platform/EventPump.h"

namespace {

TRect Bounds(const TControl& control) {
  return TRect(control.Left(), control.Top(), control.Left() + control.Width(), control.Top() + control.Height());
}

TEST(ControlsAlign, EdgesStackInwardsAndTheClientTakesTheRest) {
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 400, 300);
  TPanel top1(&parent), top2(&parent), bottom(&parent), left(&parent), right(&parent), client(&parent);
  const struct {
    TPanel* pPanel;
    TAlign align;
    int size;
  } kLayout[] = {{&top1, alTop, 20}, {&client, alClient, 5}, {&top2, alTop, 30}, {&bottom, alBottom, 19},
                 {&left, alLeft, 50}, {&right, alRight, 60}};
  for (const auto& entry : kLayout) {
    entry.pPanel->SetBounds(7, 7, entry.size, entry.size);
    entry.pPanel->SetParent(&parent);
    entry.pPanel->SetAlign(entry.align);
  }
  EXPECT_EQ(Bounds(top1), TRect(0, 0, 400, 20));
  EXPECT_EQ(Bounds(top2), TRect(0, 20, 400, 50));
  EXPECT_EQ(Bounds(bottom), TRect(0, 281, 400, 300));
  EXPECT_EQ(Bounds(left), TRect(0, 50, 50, 281));
  EXPECT_EQ(Bounds(right), TRect(340, 50, 400, 281));
  EXPECT_EQ(Bounds(client), TRect(50, 50, 340, 281));

  // The parent grows; a hidden bar gives its room away; a resized one keeps
  // its edge.
  parent.SetBounds(0, 0, 500, 400);
  top2.SetVisible(false);
  bottom.SetHeight(25);
  EXPECT_EQ(Bounds(top1), TRect(0, 0, 500, 20));
  EXPECT_EQ(Bounds(bottom), TRect(0, 375, 500, 400));
  EXPECT_EQ(Bounds(client), TRect(50, 20, 440, 375));

  // A control leaving the parent, or losing its alignment, frees its room.
  left.SetAlign(alNone);
  right.SetParent(nullptr);
  EXPECT_EQ(Bounds(client), TRect(0, 20, 500, 375));
}

TEST(ExtCtrls, PanelAndImageFireTheirClicks) {
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  auto* pPanel = new TPanel(&parent);
  pPanel->SetParent(&parent);
  pPanel->SetBounds(0, 0, 100, 50);
  pPanel->SetCaption("Comm Port 1");
  EXPECT_EQ(pPanel->Caption(), "Comm Port 1");
  int iPanelClicks = 0;
  pPanel->OnClick = [&](TObject* pSender) {
    EXPECT_EQ(pSender, pPanel);
    ++iPanelClicks;
  };
  vSimulateMouse(pPanel, smPress, mbLeft, {}, 10, 10);
  vSimulateMouse(pPanel, smRelease, mbLeft, {}, 10, 10);
  EXPECT_EQ(iPanelClicks, 1);

  auto* pImage = new TImage(&parent);
  pImage->SetParent(&parent);
  pImage->SetBounds(100, 0, 100, 50);
  pImage->Picture()->Bitmap()->SetSize(30, 20);
  EXPECT_EQ(pImage->Picture()->Width(), 30);
  int iDoubleClicks = 0;
  pImage->OnDblClick = [&](TObject* pSender) {
    EXPECT_EQ(pSender, pImage);
    ++iDoubleClicks;
  };
  vSimulateMouse(pImage, smPress, mbLeft, {}, 5, 5);
  vSimulateMouse(pImage, smRelease, mbLeft, {}, 5, 5);
  vSimulateMouse(pImage, smDoubleClick, mbLeft, {}, 5, 5);
  vSimulateMouse(pImage, smRelease, mbLeft, {}, 5, 5);
  EXPECT_EQ(iDoubleClicks, 1);
  // Its press action does what Space does: a picture that acts on a double
  // click only (About's logo) did nothing on the one click it sent.
  QAccessibleInterface* pPicture = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(pImage));
  pPicture->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(bPumpPosted());
  EXPECT_EQ(iDoubleClicks, 2);
}

TEST(ExtCtrls, FrameFindsItsControlsByName) {
  TFrame frame(nullptr);
  auto* pLed = new TPanel(&frame);
  pLed->Name = "ComPort1ConnectionLed";
  pLed->SetParent(&frame);
  EXPECT_EQ(frame.FindComponent("comport1connectionled"), pLed);
  EXPECT_EQ(frame.FindComponent("ComPort2ConnectionLed"), nullptr);
}

}  // namespace

namespace {

// What a screen reader (or a test driver over the accessibility bus) reads.
TEST(WindowKitAccessibility, CaptionsAndTextsAreTheAccessibleNames) {
  TForm form(nullptr);
  form.SetCaption("Vexon 100 5");
  auto* pPanel = new TPanel(&form);
  pPanel->SetParent(&form);
  pPanel->SetCaption("Comm Port 1");
  pPanel->SetHint("Port 1 state");
  auto* pBar = new TToolBar(&form);
  pBar->SetParent(&form);
  auto* pButton = new TToolButton(&form);
  pButton->SetParent(pBar);
  pButton->SetCaption("&New");
  auto* pStatus = new TStatusBar(&form);
  pStatus->SetParent(&form);
  form.Show();
  EXPECT_EQ(strAccessibleName(&form), "Vexon 100 5");
  EXPECT_EQ(strAccessibleName(pPanel), "Comm Port 1");
  EXPECT_EQ(strAccessibleDescription(pPanel), "Port 1 state");
  EXPECT_EQ(strAccessibleName(pButton), "New");
}

}  // namespace
