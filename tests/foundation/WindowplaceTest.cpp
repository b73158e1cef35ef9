/*
 * Checks how window bounds stored as node attributes are put back on a form: vRestoreWindowPlace
 * applies them and shows the form on request, and rcReadHeldBounds limits them to the work area.
 */
#include "foundation/Windowplace.h"

#include <gtest/gtest.h>

#include "platform/Screen.h"

namespace {

// A hidden tool window centred on showing, restored from nodes as a
// workspace load restores it.
class WindowplaceTest : public ::testing::Test {
 protected:
  WindowplaceTest() {
    form.SetPosition(poScreenCenter);
    form.SetBounds(10, 10, 200, 100);
  }
  TForm form{nullptr};
};

TEST_F(WindowplaceTest, AStoredPlaceOutlastsTheShowingAndAStoredSizeIsShownCentred) {
  TXMLNode placed("TOOL");
  placed.AddAttribute("LEFT", "30");
  placed.AddAttribute("TOP", "40");
  placed.AddAttribute("WIDTH", "300");
  placed.AddAttribute("HEIGHT", "150");
  // Showing would centre this form, so the stored LEFT and TOP must win over that.
  vRestoreWindowPlace(form, &placed, true);
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.Left(), 30);
  EXPECT_EQ(form.Top(), 40);
  EXPECT_EQ(form.Width(), 300);
  EXPECT_EQ(form.Height(), 150);

  form.Hide();
  TXMLNode sized("TOOL");
  sized.AddAttribute("WIDTH", "260");
  sized.AddAttribute("HEIGHT", "no number");
  // Without LEFT and TOP the form is centred by its new size; the unreadable HEIGHT keeps the
  // current 150.
  vRestoreWindowPlace(form, &sized, true);
  const TPoint centred = ScreenCentredOrigin(260, 150);
  EXPECT_EQ(form.Left(), centred.x);
  EXPECT_EQ(form.Top(), centred.y);
  EXPECT_EQ(form.Width(), 260);
  EXPECT_EQ(form.Height(), 150);

  // The place is applied even though the form stays hidden.
  vRestoreWindowPlace(form, &placed, false);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.Left(), 30);
}

TEST_F(WindowplaceTest, StoredBoundsAreHeldToTheScreen) {
  const TRect area = ScreenWorkArea();
  TXMLNode node("TOOL");
  node.AddAttribute("LEFT", "-2147483648");
  node.AddAttribute("WIDTH", "2147483647");
  // TOP and HEIGHT are absent and come from the given rectangle: 56 - 6 = 50.
  const TRect bounds = rcReadHeldBounds(&node, TRect(5, 6, 105, 56));
  EXPECT_EQ(bounds.left, area.left);
  EXPECT_EQ(bounds.top, 6);
  EXPECT_EQ(bounds.Width(), area.Width());
  EXPECT_EQ(bounds.Height(), 50);
}

}  // namespace
