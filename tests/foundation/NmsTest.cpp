/*
 * Pins down the value type and list kind tables and the packing of identifiers from text. Names
 * and numbers are checked in both directions, because a failed lookup by name returns 0, which is
 * also a valid entry. Identifier texts are split into those that give a number, with 0 for some
 * malformed shapes, and those that throw.
 */
#include "foundation/Nms.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace NorvaNms;

TEST(NmsValueTypes, NamesAndLookupsAgree) {
  EXPECT_EQ(strGetNmsValueTypeName(0), "NONE");
  EXPECT_EQ(strGetNmsValueTypeName(21), "RSSI CALIBRATION VALUES");
  EXPECT_EQ(strGetNmsValueTypeName(31), "IP_ADDR_ARRAY");
  EXPECT_EQ(strGetNmsValueTypeName(32), "");
  // Going from number to name and back fails if two types share a name, since the lookup could
  // return just one of them.
  for (std::uint32_t u32Type = 0; u32Type < NMS_VALUE_TYPE_COUNT; ++u32Type) {
    const auto u8Type = static_cast<TdNmsValueType>(u32Type);
    const String strName = strGetNmsValueTypeName(u8Type);
    EXPECT_LT(strName.size(), 30u) << strName;  // fits its 30-character field
    EXPECT_EQ(u8GetNmsValueTypeByName(strName), u8Type) << strName;
  }
  EXPECT_EQ(u8GetNmsValueTypeByName("uint8"), 0);  // exact, case-sensitive
  EXPECT_EQ(u8GetNmsValueTypeByName("UINT8 "), 0);
}

TEST(NmsValueTypes, IntegerTypes) {
  const std::array<TdNmsValueType, 14> kIntegers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 19, 20};
  // The loop covers all 256 byte values, so numbers beyond the known types must be refused as
  // well.
  for (std::uint32_t u32Type = 0; u32Type < 256; ++u32Type) {
    const auto u8Type = static_cast<TdNmsValueType>(u32Type);
    const bool bExpected =
        std::find(kIntegers.begin(), kIntegers.end(), u8Type) != kIntegers.end();
    EXPECT_EQ(bIsNmsIntegerType(u8Type), bExpected) << u32Type;
  }
}

TEST(NmsListKinds, NamesAndLookups) {
  EXPECT_EQ(strGetNmsListKindName(0), "DYNAMIC");
  EXPECT_EQ(strGetNmsListKindName(1), "STATIC");
  EXPECT_EQ(strGetNmsListKindName(2), "");
  EXPECT_EQ(u8GetNmsListKindByName("STATIC"), 1);
  EXPECT_EQ(u8GetNmsListKindByName("static"), 0);
}

// The group is multiplied by 4096 and the number added: 1.3100 gives 4096 + 3100 = 7196. Group 16
// no longer fits in 16 bits, so 16.1 gives 65537, which wraps to 1.
TEST(NmsIdFromText, ParsesGroupAndNumber) {
  const struct {
    const char* pszText;
    std::uint16_t u16Expected;
  } kCases[] = {
      {"1.3100", 7196}, {"12.5", 49157}, {"0.0", 0},    {"15.4095", 65535},
      {"16.1", 1},      {"123.4", 0},    {"1.", 0},     {".12", 0},
      {"", 0},          {"1234", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(u16NmsIdFromText(c.pszText), c.u16Expected) << c.pszText;
  }
}

// These throw where the shapes above give 0. Note that "1." gives 0 but "12." throws, and that a
// number too large to convert throws too.
TEST(NmsIdFromText, NonDecimalPartsThrow) {
  for (const char* pszText : {"1.x", "a.5", "1.2.3", "12.", "1.5 ", "1.99999999999"}) {
    EXPECT_THROW(u16NmsIdFromText(pszText), EConvertError) << pszText;
  }
}

TEST(NmsConstants, PredefinedIdsAndFileKeys) {
  // The predefined identifiers run without gaps from 7196, which is 1.3100 in text form.
  for (std::size_t i = 0; i < NMS_PREDEFINED_IDS.size(); ++i) {
    EXPECT_EQ(NMS_PREDEFINED_IDS[i], 7196 + i);
  }
  EXPECT_EQ(NMS_ID_FILE_ID, "NORVA_NMS_ID_FILE_0001");
  EXPECT_EQ(NMS_ID_FILE_DEFAULT_NAME, "NorvaNMS.ID");
}
