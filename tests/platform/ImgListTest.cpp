// Image lists cut their pictures to one size and leave transparent pixels
// undrawn, whether a colour or a mask marks them.
#include "platform/ImgList.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 4 picture: a red square of 2 x 2 in the middle of a fuchsia frame.
TBitmap MakeIcon() {
  TBitmap icon;
  icon.SetSize(4, 4);
  icon.Canvas()->Brush.SetColor(clFuchsia);
  icon.Canvas()->FillRect(TRect(0, 0, 4, 4));
  icon.Canvas()->Brush.SetColor(clRed);
  icon.Canvas()->FillRect(TRect(1, 1, 3, 3));
  return icon;
}

TEST(ImgListTest, TransparentPixelsLetTheCanvasShowThrough) {
  TImageList images(nullptr);
  images.SetSize(4, 4);
  const TBitmap icon = MakeIcon();
  TBitmap mask;  // white marks the transparent pixels: here the left half
  mask.SetSize(4, 4);
  mask.Canvas()->Brush.SetColor(clBlack);
  mask.Canvas()->FillRect(TRect(2, 0, 4, 4));
  EXPECT_EQ(images.Add(&icon), 0);
  EXPECT_EQ(images.AddMasked(&icon, clFuchsia), 1);
  EXPECT_EQ(images.Add(&icon, &mask), 2);
  EXPECT_EQ(images.Count(), 3);

  const struct {
    int index;
    TColor corner, centre, rightEdge;
  } cases[] = {{0, clFuchsia, clRed, clFuchsia}, {1, clTeal, clRed, clTeal}, {2, clTeal, clTeal, clFuchsia}};
  for (const auto& c : cases) {
    TBitmap target;
    target.SetSize(6, 6);
    target.Canvas()->Brush.SetColor(clTeal);
    target.Canvas()->FillRect(TRect(0, 0, 6, 6));
    images.Draw(target.Canvas(), 1, 1, c.index);
    EXPECT_EQ(target.Canvas()->Pixels(1, 1), c.corner) << c.index;
    EXPECT_EQ(target.Canvas()->Pixels(2, 2), c.centre) << c.index;
    EXPECT_EQ(target.Canvas()->Pixels(3, 2), clRed) << c.index;  // the square's right half
    EXPECT_EQ(target.Canvas()->Pixels(4, 2), c.rightEdge) << c.index;
    EXPECT_EQ(target.Canvas()->Pixels(0, 0), clTeal) << c.index;
  }
  // Drawing a missing image draws nothing.
  TBitmap target;
  target.SetSize(2, 2);
  images.Draw(target.Canvas(), 0, 0, 3);
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_EQ(images.pGetImage(3), nullptr);
}

}  // namespace
