// Forms as windows: outer and client size, multiple documents (children in
// the parent's client area, activation, cascade and tiling, closing), border
// styles, constraints and window states.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include "platform/Bars.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/QtHost.h"
#include "platform/Screen.h"
#include "tests/platform/EventPump.h"

namespace {

// A child form whose design marks it visible: it shows at the end of its
// constructor, once its handlers are bound.
class TChildForm : public TForm {
 public:
  TChildForm(TComponent* owner, std::vector<String>& log, const String& name) : TForm(owner) {
    Name = name;
    SetFormStyle(fsMDIChild);
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetCaption(name);
    SetClientWidth(300);
    SetClientHeight(120);
    OnShow = [&log, name](TObject*) { log.push_back("show " + name); };
    OnActivate = [&log, name](TObject*) { log.push_back("activate " + name); };
    Show();
  }
};

// The parent: a tool bar's room at the top, a status bar at the bottom, the
// children in what is left.
struct TParent {
  TParent() : form(nullptr) {
    form.SetFormStyle(fsMDIForm);
    form.SetBounds(0, 0, 1000, 700);
    bar = new TPanel(&form);
    bar->SetParent(&form);
    bar->SetHeight(30);
    bar->SetAlign(alTop);
    status = new TStatusBar(&form);
    status->SetParent(&form);
    form.Show();
  }
  TForm form;
  TPanel* bar;
  TStatusBar* status;
};

TEST(Forms, OuterSizeHoldsTheClientAreaAndBothCanBeSet) {
  TForm form(nullptr);
  form.SetClientWidth(1050);
  form.SetClientHeight(285);
  EXPECT_EQ(form.ClientWidth(), 1050);
  EXPECT_EQ(form.ClientHeight(), 285);
  form.Show();
  ASSERT_TRUE(bPumpUntil([&] { return form.Visible(); }));
  const int iFrameWidth = form.Width() - form.ClientWidth();
  const int iFrameHeight = form.Height() - form.ClientHeight();
  EXPECT_GE(iFrameWidth, 0);
  EXPECT_GE(iFrameHeight, 0);
  form.SetWidth(337);
  EXPECT_EQ(form.Width(), 337);
  EXPECT_EQ(form.ClientWidth(), 337 - iFrameWidth);

  // The outer size obeys the constraints.
  form.Constraints()->SetMinWidth(786);
  form.SetWidth(500);
  EXPECT_EQ(form.Width(), 786);
}

TEST(Forms, MDIChildrenLiveInTheParentsClientAreaAndTakeTurnsBeingActive) {
  std::vector<String> log;
  TParent parent;
  EXPECT_EQ(parent.form.MDIChildCount(), 0);
  EXPECT_EQ(parent.form.ActiveMDIChild(), nullptr);

  auto* pFirst = new TChildForm(nullptr, log, "first");
  auto* pSecond = new TChildForm(nullptr, log, "second");
  EXPECT_EQ(log, (std::vector<String>{"show first", "activate first", "show second", "activate second"}));
  ASSERT_EQ(parent.form.MDIChildCount(), 2);
  EXPECT_EQ(parent.form.MDIChildren(0), pSecond);  // the topmost first
  EXPECT_EQ(parent.form.MDIChildren(1), pFirst);
  EXPECT_EQ(parent.form.MDIChildren(2), nullptr);
  EXPECT_EQ(parent.form.ActiveMDIChild(), pSecond);

  // The child's frame surrounds its client area; bounds count from the
  // parent's client area, below the tool bar.
  EXPECT_EQ(pFirst->ClientWidth(), 300);
  EXPECT_EQ(pFirst->ClientHeight(), 120);
  EXPECT_GT(pFirst->Width(), 300);
  EXPECT_GT(pFirst->Height(), 120);
  pFirst->SetBounds(60, 40, 337, 212);
  EXPECT_EQ(pFirst->Left(), 60);
  EXPECT_EQ(pFirst->Top(), 40);
  EXPECT_EQ(pFirst->Width(), 337);
  EXPECT_EQ(pFirst->Height(), 212);
  QWidget* pFirstClient = pWidgetOf<QWidget>(pFirst);
  QWidget* pParentClient = pWidgetOf<QWidget>(&parent.form);
  EXPECT_GT(pFirstClient->mapTo(pParentClient, QPoint(0, 0)).y(), 30 + 40);

  // A single border keeps the operator from resizing; code still may.
  EXPECT_EQ(pFirst->Width(), 337);
  pFirst->SetWidth(666);
  EXPECT_EQ(pFirst->Width(), 666);

  log.clear();
  pFirst->Show();  // already shown: nothing
  EXPECT_TRUE(log.empty());

  // Without a minimise button, a close the child's handler does not decide
  // leaves it open; caFree deletes it later.
  pSecond->Close();
  vPumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(parent.form.MDIChildCount(), 2);
  EXPECT_TRUE(pSecond->Visible());
  bool bDestroyed = false;
  pSecond->OnDestroy = [&](TObject*) { bDestroyed = true; };
  pSecond->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  pSecond->Close();
  EXPECT_FALSE(bDestroyed);
  ASSERT_TRUE(bPumpUntil([&] { return bDestroyed; }));
  EXPECT_EQ(parent.form.MDIChildCount(), 1);
  EXPECT_EQ(parent.form.MDIChildren(0), pFirst);
  delete pFirst;
}

TEST(Forms, CascadeAndTileArrangeTheShownChildren) {
  std::vector<String> log;
  TParent parent;
  auto* pA = new TChildForm(&parent.form, log, "a");
  auto* pB = new TChildForm(&parent.form, log, "b");
  auto* pC = new TChildForm(&parent.form, log, "c");
  pB->SetBounds(400, 300, 200, 100);

  parent.form.Cascade();
  const int iStep = pB->Top() - pA->Top();
  EXPECT_GT(iStep, 0);
  EXPECT_EQ(pA->Left(), 0);
  EXPECT_EQ(pA->Top(), 0);
  EXPECT_EQ(pB->Left(), iStep);
  EXPECT_EQ(pC->Top(), 2 * iStep);
  EXPECT_EQ(pB->Width(), 200);  // cascading keeps sizes

  parent.form.SetTileMode(tbHorizontal);
  parent.form.Tile();
  EXPECT_EQ(pA->Top(), 0);
  EXPECT_EQ(pA->Left(), 0);
  EXPECT_EQ(pB->Top(), pA->Height());
  EXPECT_EQ(pC->Top(), pA->Height() + pB->Height());
  EXPECT_EQ(pA->Width(), pC->Width());
  const int iAreaHeight = pA->Height() + pB->Height() + pC->Height();
  // The client area is what the tool bar and the status bar leave.
  EXPECT_LE(iAreaHeight, parent.form.ClientHeight() - 30 - parent.status->Height());
  EXPECT_GE(iAreaHeight, parent.form.ClientHeight() - 30 - parent.status->Height() - 4);

  // A hidden child takes no room.
  pC->Hide();
  parent.form.SetTileMode(tbVertical);
  parent.form.Tile();
  EXPECT_EQ(pA->Left(), 0);
  EXPECT_EQ(pB->Left(), pA->Width());
  EXPECT_EQ(pA->Top(), 0);
  EXPECT_EQ(pB->Height(), pA->Height());
}

TEST(Forms, ChildWindowStateAndBorderIconsChangeAtRunTime) {
  std::vector<String> log;
  TParent parent;
  auto* pChild = new TChildForm(&parent.form, log, "x");
  pChild->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  EXPECT_TRUE(pChild->Visible());
  EXPECT_TRUE(pChild->BorderIcons().Contains(biMaximize));
  pChild->SetWindowState(wsMaximized);
  EXPECT_EQ(pChild->WindowState(), wsMaximized);
  pChild->SetWindowState(wsNormal);
  EXPECT_EQ(pChild->WindowState(), wsNormal);

  // With a minimise button an undecided close minimises the child.
  pChild->Close();
  EXPECT_EQ(pChild->WindowState(), wsMinimized);
}

TEST(Forms, MaximisedWindowFillsTheWorkAreaAndRestoresItsSize) {
  const TRect area = ScreenWorkArea();
  ASSERT_GT(area.Width(), 400);
  // Maximised before showing, and while shown.
  for (const bool bBeforeShow : {true, false}) {
    TForm form(nullptr);
    form.SetBounds(20, 30, 300, 200);
    if (bBeforeShow) form.SetWindowState(wsMaximized);
    form.Show();
    if (!bBeforeShow) form.SetWindowState(wsMaximized);
    QWidget* pWindow = pWidgetOf<QWidget>(&form)->window();
    auto outer = [pWindow] {
      const QRect frame = pWindow->frameGeometry();
      return TRect(frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1);
    };
    // A window system answers in its own time.
    bPumpUntil([&] { return outer() == area; });
    EXPECT_EQ(outer(), area) << bBeforeShow;
    EXPECT_EQ(form.WindowState(), wsMaximized) << bBeforeShow;
    // Restored, it takes its own size again.
    form.SetWindowState(wsNormal);
    bPumpUntil([&] { return form.Width() == 300; });
    EXPECT_EQ(form.Width(), 300) << bBeforeShow;
    EXPECT_EQ(form.Height(), 200) << bBeforeShow;
    form.Hide();
  }
}

// A modal window whose time is up while another is shown modally over it (a
// wait box that closes itself under a dialog opened from its loop) leaves the
// screen at once; its ShowModal returns once the one over it has ended.
TEST(Forms, AModalWindowClosedUnderAnotherLeavesTheScreenAtOnce) {
  TForm outer(nullptr);
  TForm inner(nullptr);
  bool bOuterVisibleOverInner = true;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      outer.Close();
      bOuterVisibleOverInner = pWidgetOf<QWidget>(&outer)->window()->isVisible();
      inner.Close();
    });
    EXPECT_EQ(inner.ShowModal(), mrCancel);
  });
  EXPECT_EQ(outer.ShowModal(), mrCancel);
  EXPECT_FALSE(bOuterVisibleOverInner);
  EXPECT_FALSE(pWidgetOf<QWidget>(&outer)->window()->isVisible());
}

TEST(Forms, NoMDIChildWithoutAnMDIForm) {
  TForm form(nullptr);
  EXPECT_THROW(form.SetFormStyle(fsMDIChild), Exception);
  EXPECT_EQ(form.FormStyle(), fsNormal);
}

}  // namespace
