/*
 * Drives a panel of icons and links through its public calls and its mouse and key handlers, then
 * checks positions, selection, fired events and single pixels. A fixture holds one panel and a
 * list that the panel's callbacks append strings to, so comparing the list checks both which
 * events fired and in what order. Mouse handlers take points in the visible view, while icon
 * positions are points on the larger back plane; the two agree until a test scrolls. Many expected
 * numbers rest on the defaults: a margin of 28, a panel 300 wide and a plane of 2000.
 */
#include "components/Drawpanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/Txmlnode.h"
#include "platform/Forms.h"
#include "platform/InputSimulation.h"
#include "platform/StringList.h"
#include "tests/components/PinnedFont.h"

namespace {

// Exposes the input handlers the platform calls.
class TProbePanel : public TDrawPanel {
 public:
  using TDrawPanel::TDrawPanel;
  using TDrawPanel::DblClick;
  using TDrawPanel::MouseDown;
  using TDrawPanel::MouseMove;
  using TDrawPanel::MouseUp;
};

// The shift state while the left button is held. Releases are sent with kNone, because by then the
// button is no longer down.
const TShiftState kLeft{ssLeft};
const TShiftState kNone;

// Width and height of a text in the panel's default label font.
TPoint LabelTextSize(const String& strText) {
  // The size is measured on a scratch bitmap, so size 10 and bold must match the panel's own
  // default label font. If that default changes, the label boxes computed from this result no
  // longer line up with what the panel draws.
  TBitmap measure;
  measure.Canvas()->Font.SetSize(10);
  measure.Canvas()->Font.SetStyle(TFontStyles{fsBold});
  return TPoint(measure.Canvas()->TextWidth(strText), measure.Canvas()->TextHeight(strText));
}

class DrawpanelTest : public ::testing::Test {
 protected:
  // The font is pinned before any text is measured or drawn, so that text sizes are repeatable.
  // Each handler writes a short word plus the names involved; tests that care about one action
  // clear the list just before it, to drop the "created" entries from their setup.
  DrawpanelTest() {
    vPinTestFont();
    panel.OnIconActive = [this](TObject*) { events.push_back("iconActive"); };
    panel.OnLinkActive = [this](TObject*) { events.push_back("linkActive"); };
    panel.OnIconDoubleClicked = [this](TDPIconObject* p) { events.push_back("iconDbl " + p->strName); };
    panel.OnLinkDoubleClicked = [this](TDPLinkObject* p) { events.push_back("linkDbl " + p->strLabel); };
    panel.OnIconCreated = [this](TDPIconObject* p) { events.push_back("created " + p->strName); };
    panel.AfterIconDelete = [this](const String& n) { events.push_back("deleted " + n); };
    panel.OnLinkCreated = [this](TDPLinkObject* p) { events.push_back("linkCreated " + p->strLabel); };
    panel.AfterLinkDelete = [this](const String& s, const String& t) {
      events.push_back("linkDeleted " + s + ":" + t);
    };
    panel.FixedIconPosition = [this](TDPIconObject* p) { events.push_back("fixed " + p->strName); };
  }

  // A left click: press and release at a client point.
  void vClick(int x, int y, TShiftState extra = kNone) {
    // Ctrl is the one modifier copied into the press; anything else in extra reaches the release
    // alone. With extra = {ssCtrl} the press sees left and Ctrl, and the release sees Ctrl.
    TShiftState held = kLeft;
    if (extra.Contains(ssCtrl)) held <<= ssCtrl;
    panel.MouseDown(mbLeft, held, x, y);
    panel.MouseUp(mbLeft, extra, x, y);
  }
  void vDrag(TPoint from, TPoint to) {
    // Two moves are sent because the first one starts the drag. From (100,100) to (150,180) the
    // first goes to (125,140) and the second to the end point.
    panel.MouseDown(mbLeft, kLeft, from.x, from.y);
    panel.MouseMove(kLeft, (from.x + to.x) / 2, (from.y + to.y) / 2);
    panel.MouseMove(kLeft, to.x, to.y);
    panel.MouseUp(mbLeft, kNone, to.x, to.y);
  }
  TColor tdPlane(int x, int y) {
    // The redraw comes first so that a change made just before the call shows in the pixel. It
    // costs a whole redraw per call, and anything a draw alters in the panel is altered here too.
    panel.ReDrawPlane();
    return panel.pGetBackPlane()->Canvas()->Pixels(x, y);
  }
  // The icon must exist, since the lookup result is dereferenced unchecked. The result is a copy;
  // tests that place an icon by hand write to GetIconObject(...)->Pos instead.
  TPoint Pos(const String& strName) { return panel.GetIconObject(strName)->Pos; }

  TProbePanel panel{nullptr};
  std::vector<String> events;
};

// Setters don't report a refused or adjusted value, so each check reads the value back through its
// getter.
TEST_F(DrawpanelTest, DefaultsAndClampingSetters) {
  EXPECT_EQ(panel.Width(), 300);
  EXPECT_EQ(panel.i32GetBackPlaneWidth(), 2000);
  EXPECT_EQ(panel.GetMaxRadius(), 28);
  EXPECT_EQ(panel.tdGetColor_Background(), clWhite);
  EXPECT_EQ(panel.tdGetColor_HiLite(), clBlue);
  EXPECT_EQ(panel.u16GetPanelScrollSpeed(), 10);
  EXPECT_EQ(panel.pGetHorzScrollBar()->SmallChange(), 10);

  // The accepted font range is 9 to 30: 4 is raised to 9, 40 is lowered to 30 and 12 passes
  // unchanged.
  const struct { int iIn, iOut; } fonts[] = {{4, 9}, {40, 30}, {12, 12}};
  for (const auto& f : fonts) {
    panel.vSetLabelFontSize(static_cast<std::uint16_t>(f.iIn));
    EXPECT_EQ(panel.u16GetLabelFontSize(), f.iOut);
  }
  // The path has to stay wider than the links it covers. A width of 3 reads back as 6, and raising
  // the link width to 5 pushes the path up to 7. A link width of 0 becomes 1.
  panel.vSetPathWidth(3);
  EXPECT_EQ(panel.u16GetLineWidth_Path(), 6);
  panel.vSetLinkWidth(5);
  EXPECT_EQ(panel.u16GetLineWidth_Path(), 7);
  panel.vSetLinkWidth(0);
  EXPECT_EQ(panel.u16GetLineWidth_Link(), 1);

  // The plane can shrink but not grow past 2000 or fall below the panel's width of 300, which is
  // why 2500 and 299 change nothing; 2000 is the width already.
  panel.CreateIcon("far", "", 1900, 100, 0);
  for (int iRefused : {2000, 2500, 299, -1}) {
    panel.vSetBackPlaneWidth(iRefused);
    EXPECT_EQ(panel.i32GetBackPlaneWidth(), 2000) << iRefused;
  }
  // Shrinking pulls icons back inside. "far" stood at 1900, beyond the new plane of 1000, and ends
  // at 1000 - 28 = 972.
  panel.vSetBackPlaneWidth(1000);
  EXPECT_EQ(panel.i32GetBackPlaneWidth(), 1000);
  EXPECT_EQ(Pos("far").x, 1000 - panel.GetMaxRadius());
}

// A coordinate of -1 asks for the middle of the panel, 300 / 2 = 150. Other values are clamped to
// the margin: 0 becomes 28, and both 5000 and 1990 become 2000 - 28 = 1972. The created event
// fires whether or not the position was adjusted.
TEST_F(DrawpanelTest, CreateIconPlacement) {
  panel.CreateIcon("centre", "", -1, -1, 0);
  panel.CreateIcon("corner", "", 0, 0, 0);
  panel.CreateIcon("beyond", "", 5000, 1990, 0);
  EXPECT_EQ(Pos("centre"), TPoint(150, 150));
  EXPECT_EQ(Pos("corner"), TPoint(28, 28));
  EXPECT_EQ(Pos("beyond"), TPoint(1972, 1972));
  EXPECT_EQ(events, (std::vector<String>{"created centre", "created corner", "created beyond"}));
  EXPECT_EQ(panel.strGetIconName(28 + 19, 28), "corner");  // the hit box is twice the picture
  // The box is half open: 19 to the right of the centre still hits, 20 doesn't. A miss is reported
  // as the string "0", not as an empty one.
  EXPECT_EQ(panel.strGetIconName(28 + 20, 28), "0");
}

TEST_F(DrawpanelTest, DrawsLinksWithArrowsAndLabelBoxes) {
  // With centres at 100 and 300 and a margin of 28, the link runs from x = 128 to x = 272. The
  // label sits on the midpoint, x = 200, so x = 160 is bare line, clear of both the label and the
  // arrow.
  panel.CreateIcon("S", "", 100, 100, 0);
  panel.CreateIcon("T", "", 300, 100, 0);
  ASSERT_TRUE(panel.CreateLink("S", "T", "L"));
  // A link needs both of its icons; an unknown name makes the call return false.
  EXPECT_FALSE(panel.CreateLink("S", "nobody", ""));
  EXPECT_EQ(tdPlane(200 - 40, 100), clGreen);  // on the line
  EXPECT_EQ(tdPlane(128 - 3, 100), clWhite);    // the line stops R short of S
  // The arrow getters hold the points computed last, so they need a draw first, and the plane must
  // have a single link for the points to be its own. The wings lie 8 below and 9 above the line,
  // so they aren't exact mirror images.
  EXPECT_EQ(panel.GetArrowTip(), TPoint(272, 100));
  EXPECT_EQ(panel.GetArrowWing1(), TPoint(253, 108));
  EXPECT_EQ(panel.GetArrowWing2(), TPoint(253, 91));
  // The wing runs from (272,100) to (253,108). At x = 262 it has gone 10 of 19 columns, so it has
  // dropped about 4 rows.
  EXPECT_EQ(tdPlane(262, 104), clGreen);  // on a wing

  const auto [tw, th] = LabelTextSize("L");
  const TRect box(200 - tw / 2, 100 - th / 2, 200 + tw / 2, 100 + th / 2);
  EXPECT_EQ(tdPlane(box.left, box.top), clYellow);  // the label cell is filled
  EXPECT_EQ(tdPlane(box.left - 3, box.top - 3), clWhite);

  // The active link gets a frame in the highlight colour around its box.
  panel.vSetActiveLink("S", "T");
  // One row below the box's top edge keeps this point away from the link line at y = 100, so blue
  // here comes from the frame.
  EXPECT_EQ(tdPlane(box.left - 3, box.top + 1), clBlue);
}

// Source and target share x = 100, so the slope has a zero denominator and the direction can't
// come from a plain dy / dx. The tip is 300 - 28 = 272, and both wings lie 20 further back at y =
// 252.
TEST_F(DrawpanelTest, VerticalArrowGeometry) {
  panel.CreateIcon("S", "", 100, 100, 0);
  panel.CreateIcon("T", "", 100, 300, 0);
  panel.CreateLink("S", "T", "");
  panel.pGetBackPlane();  // draws the plane now
  EXPECT_EQ(panel.GetArrowTip(), TPoint(100, 272));
  EXPECT_EQ(panel.GetArrowWing1(), TPoint(109, 252));
  EXPECT_EQ(panel.GetArrowWing2(), TPoint(91, 252));
  // The result lies on the side facing the second point: 100 + 28 going right, 300 - 28 going
  // left.
  EXPECT_EQ(TDrawPanel::CountRPos(TPoint(100, 100), TPoint(300, 100), 28), TPoint(128, 100));
  EXPECT_EQ(TDrawPanel::CountRPos(TPoint(300, 100), TPoint(100, 100), 28), TPoint(272, 100));
}

// Every case has sides of 200 and 150, so the distance is 250 and the direction is 0.8 and 0.6. A
// radius of 28 then gives offsets of 22.4 and 16.8. In the first case the tip is (277.6, 233.2),
// cut to (277, 233); cutting, not rounding, is what gives 277.
TEST_F(DrawpanelTest, DiagonalArrowGeometryInEachQuadrant) {
  // a: the arrow's end, b: the other end; r 28, arrow size 20. The tip is
  // the point r from a towards b.
  const struct { TPoint a, b, tip, wing1, wing2; } cases[] = {
      {TPoint(300, 250), TPoint(100, 100), TPoint(277, 233), TPoint(267, 215), TPoint(257, 229)},
      {TPoint(100, 100), TPoint(300, 250), TPoint(122, 116), TPoint(131, 133), TPoint(141, 119)},
      {TPoint(100, 250), TPoint(300, 100), TPoint(122, 233), TPoint(131, 215), TPoint(141, 229)},
      {TPoint(300, 100), TPoint(100, 250), TPoint(277, 116), TPoint(267, 133), TPoint(257, 119)},
  };
  for (const auto& c : cases) {
    panel.vCountArrowPoints(c.a, c.b, 28);
    EXPECT_EQ(panel.GetArrowTip(), c.tip) << c.a.x << "," << c.a.y;
    EXPECT_EQ(panel.GetArrowWing1(), c.wing1) << c.a.x << "," << c.a.y;
    EXPECT_EQ(panel.GetArrowWing2(), c.wing2) << c.a.x << "," << c.a.y;
    // Both functions must agree on the tip, or the line and its arrowhead would meet at different
    // points.
    EXPECT_EQ(TDrawPanel::CountRPos(c.a, c.b, 28), c.tip) << c.a.x << "," << c.a.y;
  }
}

TEST_F(DrawpanelTest, DrawsIconsSelectionLabelsAndPath) {
  // The yellow cell checked further down is filled when the label background is opaque, so this
  // has to be set before drawing.
  panel.vSetIconLabelBgTransparent(false);
  panel.CreateIcon("A", "lbl", 100, 100, 0);
  panel.CreateIcon("B", "", 300, 300, 0);
  EXPECT_EQ(tdPlane(100, 100), clRed);    // default picture: a red disc
  // x = 89 is 11 left of the centre, just outside the red disc, where the selection frame runs.
  // The same offset on B stays white after A is selected, so the frame belongs to A alone.
  EXPECT_EQ(tdPlane(89, 100), clWhite);   // no frame while unselected
  panel.vSetActiveIcon("A");
  EXPECT_EQ(tdPlane(89, 100), clBlue);    // selection frame
  EXPECT_EQ(tdPlane(300 - 11, 300), clWhite);

  const auto [tw, th] = LabelTextSize("lbl");
  // GetLabelPos takes the text height before the width. Swapping the two would still compile.
  const TPoint at = panel.GetIconObject("A")->GetLabelPos(th, tw, 28);
  EXPECT_EQ(tdPlane(at.x, at.y), clYellow);  // opaque label cell
  EXPECT_EQ(tdPlane(at.x + tw - 1, at.y + th - 1), clYellow);

  TStringList path;
  path.Add("A");
  path.Add("B");
  // The path goes from (100,100) to (300,300), so its midpoint is (200,200), far from both icons.
  panel.DrawPath(&path);
  EXPECT_EQ(tdPlane(200, 200), clRed);  // the path, under the icons
  // One unknown name drops the whole path, including the valid leg from A to B. The draw also
  // resets the flag that gets saved, so a stale path isn't stored.
  path.Add("ghost");
  panel.DrawPath(&path);
  EXPECT_EQ(tdPlane(200, 200), clWhite);
  TXMLNode node;
  panel.GetSaveData(&node);
  EXPECT_EQ(node.strGetAttributeValue("DRAW_PATH", "?"), "0");  // cleared by the draw
}

// A label centred under an icon near the plane's edge (a new icon sits at
// the corner) is kept whole on the plane, its full width from the edge.
TEST_F(DrawpanelTest, LabelsNearThePlanesEdgeStayWhole) {
  panel.vSetIconLabelBgTransparent(false);
  const String strLabel = "Pump house->Digital Output 1";
  const auto [tw, th] = LabelTextSize(strLabel);
  // One icon is at the left edge and one at the right, so that centring the label would push half
  // of it off the plane in either direction.
  for (const TPoint icon : {TPoint(0, 0), TPoint(panel.pGetBackPlane()->Width(), 40)}) {
    SCOPED_TRACE(icon.x);
    // Without this, the first icon's label would still be drawn and its yellow columns would be
    // counted in the second round.
    panel.Clear();
    panel.CreateIcon("A", strLabel, icon.x, icon.y, 0);
    // CreateIcon clamps to the margin, so the position is written directly afterwards to get the
    // icon onto the very edge.
    panel.GetIconObject("A")->Pos = icon;
    // The plane is fetched once and its pixels are read straight from it. Going through tdPlane
    // would redraw for every pixel, up to 2000 columns of 60 rows.
    const TCanvas* pPlane = panel.pGetBackPlane()->Canvas();  // drawn now
    int iLabelColumns = 0;
    for (int x = 0; x < panel.pGetBackPlane()->Width(); ++x) {
      bool bLabel = false;
      for (int y = 0; y < 60 && !bLabel; ++y) bLabel = pPlane->Pixels(x, y) == clYellow;
      iLabelColumns += bLabel ? 1 : 0;
    }
    // A column counts as soon as it holds one yellow pixel. A label cut off at the edge would give
    // fewer columns than the measured text width.
    EXPECT_EQ(iLabelColumns, tw);
  }
}

TEST_F(DrawpanelTest, AutoFixAndAutoScrollArea) {
  panel.CreateIcon("A", "", 100, 100, 0);
  // Writing Pos directly skips the clamping, which leaves the icon outside the margin for the draw
  // to correct.
  panel.GetIconObject("A")->Pos = TPoint(0, 0);
  panel.AutoFixIconPosition = true;
  events.clear();
  panel.pGetBackPlane();  // draws the plane now
  // The second draw finds the icon already at (28,28) and must not report it again, hence the
  // single "fixed A" below.
  panel.pGetBackPlane();  // draws the plane now
  EXPECT_EQ(Pos("A"), TPoint(28, 28));
  EXPECT_EQ(events, (std::vector<String>{"fixed A"}));

  panel.vSetShowAutoScrollArea(true);
  int iBlack = 0;
  // Ten neighbouring pixels along the row y = 50 hold five black ones, so every other pixel of the
  // border is set.
  for (int x = 50; x < 60; ++x) iBlack += tdPlane(x, 50) == clBlack;
  EXPECT_EQ(iBlack, 5);  // dotted
}

// Icon and link selection exclude each other: choosing the link clears the icon, and a click on
// empty plane clears both without firing an event. The first click is 5 off the centre in both
// directions, which is still inside the icon's hit box.
TEST_F(DrawpanelTest, ClickSelectsIconsAndLinks) {
  panel.CreateIcon("A", "", 100, 100, 0);
  panel.CreateIcon("B", "", 100, 250, 0);
  panel.CreateLink("A", "B", "AB");
  events.clear();
  vClick(105, 95);
  EXPECT_TRUE(panel.bGetIconActive());
  EXPECT_EQ(panel.pGetActiveIcon()->strName, "A");
  EXPECT_EQ(events, (std::vector<String>{"iconActive"}));
  events.clear();
  vClick(100, 175);  // the label box in the middle of the link
  EXPECT_FALSE(panel.bGetIconActive());
  EXPECT_TRUE(panel.bGetLinkActive());
  EXPECT_EQ(panel.pGetActiveLink()->strLabel, "AB");
  EXPECT_EQ(events, (std::vector<String>{"linkActive"}));
  events.clear();
  vClick(250, 20);
  EXPECT_FALSE(panel.bGetIconActive());
  EXPECT_FALSE(panel.bGetLinkActive());
  EXPECT_TRUE(events.empty());
}

// Space and Return choose the icons in turn, as a click does; an arrow
// chooses the first when none is chosen, and then moves it.
TEST_F(DrawpanelTest, KeysChooseIconsInTurnAndMoveTheChosen) {
  // The link starts out active to show that choosing an icon by key also drops the link selection.
  panel.CreateIcon("A", "", 100, 100, 0);
  panel.CreateIcon("B", "", 200, 100, 0);
  panel.CreateIcon("C", "", 100, 200, 0);
  panel.CreateLink("A", "B", "AB");
  panel.vSetActiveLink("A", "B");
  events.clear();
  const TShiftState kShift{ssShift};
  const TShiftState kCtrl{ssCtrl};
  struct TStep {
    std::uint16_t u16Key;
    TShiftState shift;
    const char* pChosen;
    TPoint moved;  // where the chosen icon is then
  };
  // The first Right finds no chosen icon, so it picks A and moves nothing. Space after C wraps
  // round to A, and Shift+Space steps back from A to C. Later arrows move by 10, or by 1 with
  // Ctrl: x goes 100, 110, then 109, and y goes 200, 190, then 191.
  const std::vector<TStep> steps = {
      {VK_RIGHT, kNone, "A", TPoint(100, 100)}, {VK_SPACE, kNone, "B", TPoint(200, 100)},
      {VK_RETURN, kNone, "C", TPoint(100, 200)}, {VK_SPACE, kNone, "A", TPoint(100, 100)},
      {VK_SPACE, kShift, "C", TPoint(100, 200)}, {VK_RIGHT, kNone, "C", TPoint(110, 200)},
      {VK_UP, kNone, "C", TPoint(110, 190)},      {VK_DOWN, kCtrl, "C", TPoint(110, 191)},
      {VK_LEFT, kCtrl, "C", TPoint(109, 191)}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.u16Key);
    vSimulateKey(&panel, step.u16Key, step.u16Key == VK_SPACE ? ' ' : 0, step.shift);
    ASSERT_NE(panel.pGetActiveIcon(), nullptr);
    EXPECT_EQ(panel.pGetActiveIcon()->strName, step.pChosen);
    EXPECT_EQ(panel.u32GetActiveIconCount(), 1u);
    EXPECT_EQ(Pos(step.pChosen), step.moved);
  }
  EXPECT_FALSE(panel.bGetLinkActive());
  EXPECT_EQ(Pos("A"), TPoint(100, 100));
  // Five of the nine steps change the chosen icon, and each fires one event. The four steps that
  // just move it fire none.
  EXPECT_EQ(events, std::vector<String>(5, "iconActive"));
}

// A new icon's free place: down the view's first column, then in the next
// one, clear of the labels before it.
TEST_F(DrawpanelTest, FreePlacesKeepIconsAndLabelsApart) {
  // FreeIconPos proposes a place and creates nothing. It starts at the margin of the visible view,
  // so with a scroll of (300,40) the first place is (328,68).
  const int r = panel.GetMaxRadius();
  EXPECT_EQ(panel.FreeIconPos("first"), TPoint(r, r));
  panel.vSetScroll(300, 40);
  EXPECT_EQ(panel.FreeIconPos(""), TPoint(300 + r, 40 + r));
  panel.vSetScroll(0, 0);
  panel.SetBounds(0, 0, 800, 600);
  const String strLong = "Slave 1->Ext 2->Digital Output 3";
  const int iLabel = LabelTextSize(strLong).x;
  std::vector<TRect> boxes;
  // Icons follow each other 56 apart, from y = 28 to y = 84 and on. A view 600 high has room for
  // about ten of them at that step, so fourteen force a second column.
  for (int i = 0; i < 14; ++i) {
    const TPoint at = panel.FreeIconPos(strLong);
    panel.CreateIcon(IntToStr(i), strLong, at, 0);
    // The hit box and the label under it, kept on the plane.
    const int iLabelLeft = std::max(0, at.x - iLabel / 2);
    // The box covers the hit area, 20 to each side, together with the label. A long label on an
    // icon at x = 28 would start left of 0, so it is shifted to start at 0 and reaches further
    // right; the next column has to clear that shifted edge.
    boxes.push_back(TRect(std::min(at.x - 20, iLabelLeft), at.y - 20, std::max(at.x + 20, iLabelLeft + iLabel),
                          std::max(at.y + 20, at.y + r - 3)));
    EXPECT_LE(at.x, panel.ClientWidth() - r);
    EXPECT_LE(at.y, panel.ClientHeight() - r);
  }
  EXPECT_EQ(Pos("0"), TPoint(r, r));
  EXPECT_EQ(Pos("1"), TPoint(r, 3 * r));
  // Starting j at i + 1 compares each pair once and keeps a box from being compared with itself.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const TRect& a = boxes[i];
      const TRect& b = boxes[j];
      // Side by side, a radius apart.
      EXPECT_FALSE(a.left < b.right + r && b.left < a.right + r && a.top < b.bottom && b.top < a.bottom) << i << " " << j;
    }
  }
}

// The icon ends where the cursor does, and the active icon's info has to follow it. Dropping at
// (2,1) leaves it at the margin, (28,28).
TEST_F(DrawpanelTest, DragMovesTheIconWithinThePlane) {
  panel.CreateIcon("A", "", 100, 100, 0);
  vDrag(TPoint(100, 100), TPoint(150, 180));
  EXPECT_EQ(Pos("A"), TPoint(150, 180));
  EXPECT_EQ(panel.GetActiveIconInfo().Pos, TPoint(150, 180));
  vDrag(TPoint(150, 180), TPoint(2, 1));
  EXPECT_EQ(Pos("A"), TPoint(28, 28));
}

TEST_F(DrawpanelTest, RubberBandSelectsAndGroupDragKeepsIconsOnThePlane) {
  panel.CreateIcon("A", "", 100, 100, 0);
  panel.CreateIcon("B", "", 150, 120, 0);
  panel.CreateIcon("C", "", 250, 250, 0);
  events.clear();
  // The press at 59 and the first move at 60 differ on purpose. The band's top edge is then found
  // at y = 60, so its corner is where the first move was, not the press.
  panel.MouseDown(mbLeft, kLeft, 59, 59);
  panel.MouseMove(kLeft, 60, 60);  // the first move starts the band
  panel.MouseMove(kLeft, 180, 180);
  EXPECT_EQ(tdPlane(62, 60), clBlack);  // the band, dotted, over the plane
  EXPECT_EQ(tdPlane(63, 60), clWhite);
  panel.MouseUp(mbLeft, kNone, 180, 180);
  // A and B lie within 60 to 180 and C at 250 doesn't. The group fires one event, not one per
  // icon, and the active icon is the last one taken, B.
  EXPECT_EQ(panel.u32GetActiveIconCount(), 2u);
  EXPECT_EQ(panel.pGetActiveIcon()->strName, "B");
  EXPECT_EQ(events, (std::vector<String>{"iconActive"}));
  EXPECT_EQ(tdPlane(62, 60), clWhite);

  // Pressing on a selected icon keeps the group; the first move starts the drag.
  panel.MouseDown(mbLeft, kLeft, 100, 100);
  // This move stays on the press point, so the next one shifts the group by exactly (10,-10).
  panel.MouseMove(kLeft, 100, 100);
  panel.MouseMove(kLeft, 110, 90);
  EXPECT_EQ(Pos("A"), TPoint(110, 90));
  EXPECT_EQ(Pos("B"), TPoint(160, 110));
  EXPECT_EQ(Pos("C"), TPoint(250, 250));
  // Far past the left and top edges: every icon stops at the margin...
  panel.MouseMove(kLeft, -400, -400);
  EXPECT_EQ(Pos("A"), TPoint(28, 28));
  EXPECT_EQ(Pos("B"), TPoint(28, 28));
  // ...and none is lost on the way back.
  panel.MouseMove(kLeft, -300, -300);
  // The cursor went from (-400,-400) to (-300,-300), which adds 100 to the clamped 28. Steps apply
  // to the current positions, so the spacing A and B had before reaching the corner isn't
  // restored.
  EXPECT_EQ(Pos("A"), TPoint(128, 128));
  EXPECT_EQ(Pos("B"), TPoint(128, 128));
  panel.MouseUp(mbLeft, kNone, -300, -300);
}

TEST_F(DrawpanelTest, RubberBandIsAnOutlineOverLinksAndIcons) {
  // Neither icon has a label or a frame, so nothing clears the brush the
  // links leave behind before the band is drawn.
  panel.CreateIcon("A", "", 180, 100, 0);
  panel.CreateIcon("B", "", 400, 100, 0);
  panel.CreateLink("A", "B", "");
  panel.MouseDown(mbLeft, kLeft, 150, 50);
  panel.MouseMove(kLeft, 150, 50);
  panel.MouseMove(kLeft, 350, 150);
  // The link runs from 180 + 28 = 208 to 400 - 28 = 372, so x = 250 is plain line. A filled band
  // would paint over both this pixel and the icon.
  EXPECT_EQ(tdPlane(250, 100), clGreen);  // the link inside the band
  EXPECT_EQ(tdPlane(180, 100), clRed);    // the first icon inside the band
  EXPECT_EQ(tdPlane(150, 50), clBlack);   // the band's dotted corner
  panel.MouseUp(mbLeft, kNone, 350, 150);
}

TEST_F(DrawpanelTest, CtrlClickTogglesSelection) {
  panel.CreateIcon("A", "", 100, 100, 0);
  panel.CreateIcon("B", "", 200, 200, 0);
  vClick(100, 100);
  vClick(200, 200, TShiftState{ssCtrl});
  EXPECT_EQ(panel.u32GetActiveIconCount(), 2u);
  EXPECT_EQ(panel.pGetActiveIcon()->strName, "B");
  // Removing the active icon from the group hands the role back to one that is still selected,
  // here A. When the last one goes, the active icon is null.
  vClick(200, 200, TShiftState{ssCtrl});
  EXPECT_EQ(panel.u32GetActiveIconCount(), 1u);
  EXPECT_EQ(panel.pGetActiveIcon()->strName, "A");
  vClick(100, 100, TShiftState{ssCtrl});
  EXPECT_FALSE(panel.bGetIconActive());
  EXPECT_EQ(panel.pGetActiveIcon(), nullptr);
}

TEST_F(DrawpanelTest, RightClickPopsTheMenuOfItsKind) {
  TPopupMenu iconMenu(nullptr), linkMenu(nullptr);
  int iIconPopups = 0, iLinkPopups = 0;
  iconMenu.OnPopup = [&](TObject*) { ++iIconPopups; };
  linkMenu.OnPopup = [&](TObject*) { ++iLinkPopups; };
  panel.IconPopupMenu = &iconMenu;
  panel.LinkPopupMenu = &linkMenu;
  panel.CreateIcon("A", "", 100, 100, 0);
  panel.CreateIcon("B", "", 100, 250, 0);
  panel.CreateLink("A", "B", "AB");
  // A right press selects as well as opening a menu, so the menu's handlers can work on the active
  // item. The second click hits the link's midpoint, (100,175), and must leave the icon counter at
  // 1.
  panel.MouseDown(mbRight, TShiftState{ssRight}, 100, 100);
  panel.MouseUp(mbRight, kNone, 100, 100);
  EXPECT_EQ(panel.pGetActiveIcon()->strName, "A");
  EXPECT_EQ(iIconPopups, 1);
  panel.MouseDown(mbRight, TShiftState{ssRight}, 100, 175);
  panel.MouseUp(mbRight, kNone, 100, 175);
  EXPECT_EQ(iLinkPopups, 1);
  EXPECT_EQ(iIconPopups, 1);
}

TEST_F(DrawpanelTest, DoubleClickFiresOnceAndItsMarkEndsWithTheClick) {
  panel.CreateIcon("A", "", 100, 100, 0);
  events.clear();
  // As the platform delivers a double click: down, up, dblclick, down, up.
  vClick(100, 100);
  panel.DblClick();
  vClick(100, 100);
  // The second press falls on an icon that is already active, so it adds the double click and no
  // second "iconActive".
  EXPECT_EQ(events, (std::vector<String>{"iconActive", "iconDbl A"}));
  events.clear();
  // A double click on the empty plane leaves no mark behind.
  vClick(250, 250);
  panel.DblClick();
  vClick(250, 250);
  vClick(100, 100);
  EXPECT_EQ(events, (std::vector<String>{"iconActive"}));
}

TEST_F(DrawpanelTest, OperatorDoubleClickThroughThePlatform) {
  panel.CreateIcon("A", "", 100, 100, 0);
  events.clear();
  // No second press is sent here: the double-click message stands in its place. The expected
  // events are the same as when the handlers are called directly.
  vSimulateMouse(&panel, smPress, mbLeft, TShiftState(), 100, 100);
  vSimulateMouse(&panel, smRelease, mbLeft, TShiftState(), 100, 100);
  vSimulateMouse(&panel, smDoubleClick, mbLeft, TShiftState(), 100, 100);
  vSimulateMouse(&panel, smRelease, mbLeft, TShiftState(), 100, 100);
  EXPECT_EQ(events, (std::vector<String>{"iconActive", "iconDbl A"}));
}

TEST_F(DrawpanelTest, DeletionsLeaveNoActiveItemBehind) {
  panel.CreateIcon("A", "", 100, 100, 0);
  panel.CreateIcon("B", "", 100, 250, 0);
  panel.CreateIcon("C", "", 250, 100, 0);
  // A is the source of one link and the target of the other, so deleting it has to find links in
  // both directions. They are reported before the icon itself.
  panel.CreateLink("A", "B", "AB");
  panel.CreateLink("C", "A", "CA");
  panel.vSetActiveLink("A", "B");
  events.clear();
  panel.DelIcon("A");
  EXPECT_EQ(events, (std::vector<String>{"linkDeleted A:B", "linkDeleted C:A", "deleted A"}));
  EXPECT_FALSE(panel.bGetLinkActive());
  EXPECT_EQ(panel.pGetActiveLink(), nullptr);
  EXPECT_EQ(panel.u32GetLinkCount(), 0u);

  panel.vSetActiveIcon("B");
  panel.DelIcon("B");
  EXPECT_FALSE(panel.bGetIconActive());
  EXPECT_EQ(panel.pGetActiveIcon(), nullptr);
  EXPECT_EQ(panel.u32GetActiveIconCount(), 0u);

  events.clear();
  panel.DelIcon("nobody");
  // The event fires even for a name that matches no icon, so a handler can't take it as proof that
  // something was removed.
  EXPECT_EQ(events, (std::vector<String>{"deleted nobody"}));

  // C is still at (250,100) from the start, so the band from (200,50) to (400,400) catches it
  // together with D.
  panel.CreateIcon("D", "", 300, 300, 0);
  panel.MouseDown(mbLeft, kLeft, 200, 50);
  panel.MouseMove(kLeft, 200, 50);
  panel.MouseMove(kLeft, 400, 400);
  panel.MouseUp(mbLeft, kNone, 400, 400);
  EXPECT_EQ(panel.u32GetActiveIconCount(), 2u);
  panel.DelActiveIcon();
  EXPECT_EQ(panel.u32GetIconCount(), 0u);
  EXPECT_EQ(panel.pGetActiveIcon(), nullptr);

  panel.CreateIcon("E", "", 100, 100, 0);
  panel.CreateIcon("F", "", 200, 200, 0);
  panel.CreateLink("E", "F", "");
  panel.vSetActiveLink("E", "F");
  // The active link is among the items removed, so the pointer to it must be reset with them.
  panel.Clear();
  EXPECT_EQ(panel.pGetActiveLink(), nullptr);
  EXPECT_FALSE(panel.bGetLinkActive());
  EXPECT_EQ(panel.u32GetIconCount(), 0u);

  // Two icons of one name, both caught by a band: the name leaves the
  // selection with the last of them.
  panel.CreateIcon("G", "", 100, 100, 0);
  panel.CreateIcon("G", "", 200, 200, 0);
  panel.vGroupSelectIcons(TPoint(50, 50), TPoint(250, 250));
  ASSERT_EQ(panel.u32GetActiveIconCount(), 2u);
  panel.DelIcon("G");
  // One G is left on the plane here while the count still says 2, so the count is not the number
  // of selected icons that exist.
  EXPECT_EQ(panel.u32GetActiveIconCount(), 2u);
  panel.DelIcon("G");
  EXPECT_EQ(panel.u32GetActiveIconCount(), 0u);
  EXPECT_FALSE(panel.bGetIconActive());
}

TEST_F(DrawpanelTest, SaveDataRoundTrip) {
  // The values set here differ from the defaults, so a setting that isn't saved or loaded shows up
  // as a mismatch. The link's olive also differs from the purple used for links in general, to
  // prove that its own colour is stored.
  panel.vSetColor_Link(clPurple);
  panel.vSetColor_IconLabel(clNavy);
  panel.vSetLinkWidth(4);
  panel.vSetPanelScrollSpeed(25);
  panel.vSetShowAutoScrollArea(true);
  panel.CreateIcon("A", "first", 100, 100, 0);
  panel.CreateIcon("B", "second", 400, 500, 1);
  panel.CreateLink("A", "B", "AB");
  panel.ChangeLinkColor("A", "B", clOlive);
  panel.vSetActiveIcon("A");
  TXMLNode node;
  panel.GetSaveData(&node);
  // The number of attributes is fixed, so adding a saved setting means changing it here. Colours
  // are written as decimal numbers: purple, hex 800080, is 8388736.
  EXPECT_EQ(node.u32GetAttributeCount(), 29u);
  EXPECT_EQ(node.strGetAttributeValue("LINK_COLOR", ""), "8388736");
  EXPECT_EQ(node.strGetAttributeValue("SHOW_AUTO_SCROLL_AREA", ""), "1");

  TProbePanel fresh(nullptr);
  fresh.SetSaveData(&node);
  EXPECT_EQ(fresh.tdGetColor_Link(), clPurple);
  EXPECT_EQ(fresh.tdGetColor_IconLabel(), clNavy);
  EXPECT_EQ(fresh.u16GetLineWidth_Link(), 4);
  EXPECT_EQ(fresh.u16GetLineWidth_Path(), 6);
  EXPECT_EQ(fresh.u16GetPanelScrollSpeed(), 25);
  EXPECT_TRUE(fresh.bGetShowAutoScrollArea());
  ASSERT_EQ(fresh.u32GetIconCount(), 2u);
  EXPECT_EQ(fresh.GetIconObject("B")->Pos, TPoint(400, 500));
  EXPECT_EQ(fresh.GetIconObject("B")->strLabel, "second");
  EXPECT_EQ(fresh.GetIconObject("B")->i32ImageIndex, 1);
  ASSERT_EQ(fresh.u32GetLinkCount(), 1u);
  const TDPLinkObject* pLink = fresh.GetLinkObject("A", "B");
  EXPECT_EQ(pLink->tdColor, clOlive);
  // A link points at its icon's position, so after loading it must refer to the new panel's own
  // icon. Comparing addresses checks this; comparing coordinates would not.
  EXPECT_EQ(pLink->pTargetPos, &fresh.GetIconObject("B")->Pos);
  // A was active when the data was saved, but the selection isn't carried over.
  EXPECT_EQ(fresh.u32GetActiveIconCount(), 0u);
  // The link is drawn from the loaded positions.
  fresh.ReDrawPlane();
  EXPECT_EQ(fresh.pGetBackPlane()->Canvas()->Pixels(400, 500), clRed);
}

TEST_F(DrawpanelTest, LoadingSkipsBadEntries) {
  TXMLNode node;
  node.AddAttribute("BACKGROUND_COLOR", "not a number");
  node.AddAttribute("BACKPLANE_WIDTH", "99999");
  node.AddAttribute("BACKPLANE_HEIGHT", "-5");
  // 70000 doesn't fit in 16 bits; cut down, it would become 4464. It is refused and the size stays
  // 10.
  node.AddAttribute("LABEL_FONT_SIZE", "70000");
  // Loading refuses a 0 and keeps the default of 2, while vSetLinkWidth(0) gives 1.
  node.AddAttribute("LINK_WIDTH", "0");
  node.AddAttribute("ARROW_SIZE", "12");
  TXMLNode* pIcons = node.AddNode("ICON_LIST");
  TXMLNode* pA = pIcons->AddNode("ICON_ITEM");
  pA->AddAttribute("ICON_NAME", "A");
  // An out-of-range position is clamped, so A is kept, at x = 28. An index with trailing
  // characters, such as "1x", drops the whole icon, and the link that refers to it goes too.
  pA->AddAttribute("ICON_XPOS", "-100000");
  pA->AddAttribute("ICON_YPOS", "50");
  TXMLNode* pBad = pIcons->AddNode("ICON_ITEM");
  pBad->AddAttribute("ICON_NAME", "Bad");
  pBad->AddAttribute("ICON_INDEX", "1x");
  TXMLNode* pLinks = node.AddNode("LINK_LIST");
  TXMLNode* pDangling = pLinks->AddNode("LINK_ITEM");
  pDangling->AddAttribute("SOURCE_ICON_NAME", "A");
  pDangling->AddAttribute("TARGET_ICON_NAME", "Bad");
  TXMLNode* pSelf = pLinks->AddNode("LINK_ITEM");
  pSelf->AddAttribute("SOURCE_ICON_NAME", "A");
  pSelf->AddAttribute("TARGET_ICON_NAME", "A");

  EXPECT_NO_THROW(panel.SetSaveData(&node));
  EXPECT_EQ(panel.tdGetColor_Background(), clWhite);
  EXPECT_EQ(panel.i32GetBackPlaneWidth(), 2000);
  EXPECT_EQ(panel.i32GetBackPlaneHeight(), 2000);
  EXPECT_EQ(panel.u16GetLabelFontSize(), 10);
  EXPECT_EQ(panel.u16GetLineWidth_Link(), 2);
  EXPECT_EQ(panel.u16GetArrowSize(), 12);
  ASSERT_EQ(panel.u32GetIconCount(), 1u);
  EXPECT_EQ(Pos("A"), TPoint(28, 50));
  ASSERT_EQ(panel.u32GetLinkCount(), 1u);
  EXPECT_NE(panel.GetLinkObject("A", "A"), nullptr);
  // The link from A to itself has length zero, so this draw covers the case where there is no
  // direction to compute an arrow from.
  EXPECT_NO_THROW(panel.pGetBackPlane());
}

TEST_F(DrawpanelTest, ScrollingShiftsTheViewAndTheBackPlanePoint) {
  panel.CreateIcon("A", "", 500, 400, 0);
  // The icon at (500,400) now appears at (100,100) in the view, which is where the canvas is read
  // and the click is sent.
  panel.vSetScroll(400, 300);
  EXPECT_EQ(panel.iGetScrollX(), 400);
  EXPECT_EQ(panel.Canvas()->Pixels(100, 100), clRed);
  vClick(100, 100);
  EXPECT_EQ(panel.pGetActiveIcon()->strName, "A");
  EXPECT_EQ(panel.GetMousePosOnBackPlane(), TPoint(0, 0));  // no move yet
  // The plane point is the view point plus the scroll: 10 + 400 and 20 + 300. The earlier click
  // didn't set it; a move does.
  panel.MouseMove(kNone, 10, 20);
  EXPECT_EQ(panel.GetMousePosOnBackPlane(), TPoint(410, 320));
  EXPECT_EQ(panel.GetMousePosOnParentPlane(), TPoint(10, 20));
  // Scrolling stops at 2000 - 300 = 1700 and at 0.
  panel.vSetScroll(5000, -3);
  EXPECT_EQ(panel.iGetScrollX(), 1700);  // the plane less the panel
  EXPECT_EQ(panel.iGetScrollY(), 0);
}

TEST_F(DrawpanelTest, BackgroundPictureAndSavedViews) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/drawpanelXXXXXX";
  const String dir = mkdtemp(pattern);
  panel.CreateIcon("A", "", 100, 100, 0);
  panel.ReDrawPlane();
  panel.SaveVisibleDrawPanelAs(dir + "/visible.bmp");
  panel.SaveDrawPanelAs(dir + "/whole.bmp");
  TBitmap whole;
  whole.LoadFromFile(dir + "/whole.bmp");
  EXPECT_EQ(whole.Width(), 2000);

  TProbePanel other(nullptr);
  EXPECT_FALSE(other.bGetUseBackgroundImage());
  other.LoadBackgroundImage(dir + "/visible.bmp");
  EXPECT_TRUE(other.bGetUseBackgroundImage());
  other.ReDrawPlane();
  EXPECT_EQ(other.pGetBackPlane()->Canvas()->Pixels(100, 100), clRed);  // from the picture
  TStringList garbage;
  garbage.Add("not a picture");
  garbage.SaveToFile(dir + "/bad.jpg");
  // A failed load throws and keeps the picture that was there before.
  EXPECT_THROW(other.LoadBackgroundImage(dir + "/bad.jpg"), EInvalidGraphic);
  EXPECT_TRUE(other.bGetUseBackgroundImage());
  other.ClearBackgroundImage();
  EXPECT_FALSE(other.bGetUseBackgroundImage());
  other.ReDrawPlane();
  EXPECT_EQ(other.pGetBackPlane()->Canvas()->Pixels(100, 100), clWhite);
  std::filesystem::remove_all(dir);
}

TEST_F(DrawpanelTest, IconsFromTheImageList) {
  TImageList images(nullptr);
  images.SetSize(32, 32);
  TBitmap picture;
  picture.SetSize(32, 32);
  // The order of adding sets the index: blue is 0 and lime is 1, so icon A with index 1 must be
  // lime.
  for (TColor tdColor : {clBlue, clLime}) {
    picture.Canvas()->Brush.SetColor(tdColor);
    picture.Canvas()->FillRect(TRect(0, 0, 32, 32));
    images.Add(&picture);
  }
  panel.IconImageList = &images;
  panel.CreateIcon("A", "", 100, 100, 1);
  panel.CreateIcon("B", "", 200, 100, 7);  // no such image: background only
  // Half the diagonal of a 32 by 32 picture is about 22.6, hence the 23. The margin grows from 28
  // to 36.
  EXPECT_EQ(panel.GetMaxRadius(), 23 + 2 + 1 + 10);
  // The picture covers 84 to 115 on each axis, 32 pixels, so the two corners tested are its first
  // and last. The hit box is 64 wide and still contains x = 131.
  EXPECT_EQ(tdPlane(100 - 16, 100 - 16), clLime);
  EXPECT_EQ(tdPlane(100 + 15, 100 + 15), clLime);
  EXPECT_EQ(tdPlane(200, 100), clWhite);
  EXPECT_EQ(panel.strGetIconName(100 + 31, 100), "A");
}

TEST_F(DrawpanelTest, ResizeKeepsRoomForAnIconAndTheScrollBands) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 700, 700);
  form.Show();
  // The form is given as owner, so the panel isn't deleted here.
  auto* pPanel = new TProbePanel(&form);
  pPanel->SetParent(&form);
  pPanel->SetBounds(0, 0, 100, 400);
  // A requested width of 100 is raised to 156, while the height of 400 is large enough to stand.
  EXPECT_EQ(pPanel->Width(), 2 * 28 + 2 * 50);
  EXPECT_EQ(pPanel->Height(), 400);
  // Without a virtual plane, the plane takes the panel's own size, which leaves nothing to scroll
  // and hides the bar.
  pPanel->vSetVirtualBackPlane(false);
  EXPECT_EQ(pPanel->i32GetBackPlaneWidth(), 156);
  EXPECT_EQ(pPanel->i32GetBackPlaneHeight(), 400);
  EXPECT_FALSE(pPanel->pGetHorzScrollBar()->Visible());
}

}  // namespace
