/*
 * Checks how a colour record splits a 32-bit number into its four components and joins them again.
 */
#include <gtest/gtest.h>

#include "components/Trgbcolor.h"

namespace {

TEST(RgbColorTest, NewRecordIsZero) {
  const TRGBColor color;
  EXPECT_EQ(color.u8Alpha, 0);
  EXPECT_EQ(color.tdGetColor(), 0);
}

TEST(RgbColorTest, SetColorSplitsTheBytesAndGetColorDropsAlpha) {
  TRGBColor color;
  // Alpha comes from the top byte and red from the lowest.
  color.vSetColor(0x11223344u);
  EXPECT_EQ(color.u8Alpha, 0x11);
  EXPECT_EQ(color.u8Blue, 0x22);
  EXPECT_EQ(color.u8Green, 0x33);
  EXPECT_EQ(color.u8Red, 0x44);
  EXPECT_EQ(color.tdGetColor(), 0x223344);
}

TEST(RgbColorTest, PackedIsRecordOrderFromTheLowByte) {
  TRGBColor color;
  // Here alpha comes from the lowest byte, so red is 0x22, where vSetColor would take 0x33 as
  // red's neighbour, green.
  color.vSetPacked(0x44332211u);
  EXPECT_EQ(color.u8Alpha, 0x11);
  EXPECT_EQ(color.u8Red, 0x22);
  EXPECT_EQ(color.u8Green, 0x33);
  EXPECT_EQ(color.u8Blue, 0x44);
}

TEST(RgbColorTest, SetRgbaAndRedInTheLowByte) {
  TRGBColor color;
  color.vSetRGBA(1, 2, 3, 4);
  EXPECT_EQ(color.u8Alpha, 4);
  EXPECT_EQ(color.tdGetColor(), RGB(1, 2, 3));
  EXPECT_EQ(GetRValue(color.tdGetColor()), 1);
}

}  // namespace
