/*
 * Pins down TValueString, a byte string that carries its length and treats NUL as an ordinary
 * byte, and the small holders v8_data and v16_data. Spans for vstrSubString, vDelete and vstrCut
 * start at position 1 and are cut at the end of the value. The byte pointers give write access to
 * the stored bytes, which is how the copy test proves that two values are separate. Table rows
 * build a fresh value from kFive because deleting and cutting change it.
 */
#include "foundation/ValueString.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Position n holds the value n, so an expected result shows directly which positions survived.
const String kFive("\x01\x02\x03\x04\x05", 5);

TEST(ValueString, KeepsEveryByteOfEachSource) {
  const String strWithNuls("a\0b\0\0", 5);
  EXPECT_EQ(TValueString(strWithNuls).strGetString(), strWithNuls);
  EXPECT_EQ(TValueString(strWithNuls).u32GetLength(), 5u);
  // A plain literal arrives as a pointer without a length, so it ends at its first NUL, unlike the
  // String above.
  EXPECT_EQ(TValueString("ab\0cd").strGetString(), "ab");
  EXPECT_EQ(TValueString(static_cast<const char*>(nullptr)).u32GetLength(), 0u);
  EXPECT_EQ(TValueString().strGetString(), "");

  TValueString vstrText("ab");
  vstrText.vAppend(String("\0c", 2));
  vstrText.vAppend("de\0f", 4);
  // A length of 0 does not mean nothing to append: the text is taken up to its NUL, so "gh" ends
  // the result.
  vstrText.vAppend("gh", 0);
  EXPECT_EQ(vstrText.strGetString(), String("ab\0cde\0fgh", 10));
}

TEST(ValueString, CopiesAndAssignmentsNeverShareBytes) {
  TValueString vstrOriginal(kFive);
  // The next write goes through the copy's own pointer and must not show in the original.
  TValueString vstrCopy(vstrOriginal);
  *vstrCopy.pu8GetByteByIndex(0) = 0xEE;
  EXPECT_EQ(vstrOriginal.strGetString(), kFive);

  TValueString vstrAssigned("zz");
  vstrAssigned = vstrOriginal;
  EXPECT_EQ(vstrAssigned.strGetString(), kFive);
  auto& vstrSame = vstrAssigned;
  // Self-assignment must not release or clear the bytes before they have been copied.
  vstrAssigned = vstrSame;
  EXPECT_EQ(vstrAssigned.strGetString(), kFive);
  vstrAssigned = "xy";
  EXPECT_EQ(vstrAssigned.strGetString(), "xy");
  vstrAssigned = String("\0", 1);
  EXPECT_EQ(vstrAssigned.u32GetLength(), 1u);
  vstrAssigned.vClear();
  EXPECT_EQ(vstrAssigned.u32GetLength(), 0u);
}

TEST(ValueString, ByteAccessGivesTheStoredByteOrNull) {
  TValueString vstrData(kFive);
  ASSERT_NE(vstrData.pu8GetByteByIndex(4), nullptr);
  EXPECT_EQ(*vstrData.pu8GetByteByIndex(4), 5);
  EXPECT_EQ(*vstrData.pu8GetByteByPosition(1), 1);
  *vstrData.pu8GetByteByPosition(2) = 0x42;
  EXPECT_EQ(vstrData.strGetString()[1], 0x42);
  // Five bytes have indexes 0 to 4 and positions 1 to 5; anything outside gives null, so callers
  // must test the pointer before using it.
  EXPECT_EQ(vstrData.pu8GetByteByIndex(5), nullptr);
  EXPECT_EQ(vstrData.pu8GetByteByPosition(6), nullptr);
  EXPECT_EQ(vstrData.pu8GetByteByPosition(0), nullptr);
  EXPECT_EQ(vstrData.pu8GetByteByIndex(UINT32_MAX), nullptr);
}

TEST(ValueString, SubStringDeleteAndCutClampAtTheEnd) {
  // In the row {4, 10} only positions 4 and 5 exist, so those two are returned or deleted and 1 to
  // 3 stay. Start 0 or count 0 selects nothing.
  const struct {
    std::uint32_t start, count;
    String sub;   // vstrSubString of the five bytes
    String left;  // what vDelete leaves
  } cases[] = {
      {4, 10, "\x04\x05", "\x01\x02\x03"},
      {1, 5, kFive, ""},
      {2, 2, "\x02\x03", "\x01\x04\x05"},
      {5, 1, "\x05", "\x01\x02\x03\x04"},
      {6, 1, "", kFive},
      {0, 3, "", kFive},
      {3, 0, "", kFive},
      {2, UINT32_MAX, "\x02\x03\x04\x05", "\x01"},
      {UINT32_MAX, UINT32_MAX, "", kFive},
  };
  for (const auto& c : cases) {
    TValueString vstrData(kFive);
    // Taking a substring leaves the value whole, so the deletion below still starts from all five
    // bytes.
    EXPECT_EQ(vstrData.vstrSubString(c.start, c.count).strGetString(), c.sub) << c.start << "," << c.count;
    vstrData.vDelete(c.start, c.count);
    EXPECT_EQ(vstrData.strGetString(), c.left) << c.start << "," << c.count;
  }
}

TEST(ValueString, CutReturnsTheBytesAndDropsTheExtraOnes) {
  const struct {
    // extra counts bytes behind the cut that are removed but not returned: {2, 2, 1} returns 2 and
    // 3, drops 4 and leaves 1 and 5. When the cut itself is empty, extra removes nothing either.
    std::uint32_t start, count, extra;
    String cut;
    String left;
  } cases[] = {
      {2, 2, 1, "\x02\x03", String("\x01\x05")},
      {1, 1, 0, "\x01", "\x02\x03\x04\x05"},
      {4, 9, 9, "\x04\x05", "\x01\x02\x03"},
      {3, 1, UINT32_MAX, "\x03", "\x01\x02"},
      {0, 2, 1, "", kFive},
      {6, 1, 1, "", kFive},
      {2, 0, 3, "", kFive},
  };
  for (const auto& c : cases) {
    TValueString vstrData(kFive);
    EXPECT_EQ(vstrData.vstrCut(c.start, c.count, c.extra).strGetString(), c.cut) << c.start;
    EXPECT_EQ(vstrData.strGetString(), c.left) << c.start;
  }
}

TEST(ValueString, ValueIsBigEndianUpToFourBytes) {
  // Two bytes 1 and 2 give 1 * 256 + 2 = 258. Five bytes do not fit and give 0 rather than a
  // truncated number.
  const struct {
    String bytes;
    std::uint32_t value;
  } cases[] = {{"", 0},
               {"\x01\x02", 258},
               {"\xFF\xFF\xFF\xFF", 4294967295u},
               {String("\x00\x00\x00\x07", 4), 7},
               {kFive, 0},
               {"\x7F", 127}};
  for (const auto& c : cases) EXPECT_EQ(TValueString(c.bytes).u32GetValue(), c.value);
}

TEST(ByteHolders, LayOutHighByteFirst) {
  EXPECT_EQ(v8_data().u8Byte, 0);
  v8_data byte(0x7E);
  EXPECT_EQ(byte.u8Byte, 0x7E);
  byte.vSetValue(3);
  EXPECT_EQ(byte.u8Byte, 3);

  v16_data word(0x1234);
  // The high byte comes first whatever the byte order of the machine.
  EXPECT_EQ(word.au8Bytes[0], 0x12);
  EXPECT_EQ(word.au8Bytes[1], 0x34);
  word.vSetValue(0xFF00);
  EXPECT_EQ(word.au8Bytes[0], 0xFF);
  EXPECT_EQ(word.au8Bytes[1], 0x00);
  EXPECT_EQ(v16_data().au8Bytes[0], 0);
}

}  // namespace
