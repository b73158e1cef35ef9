/*
 * Checks how a TSIDList hands out numbers: a free request returns the smallest unrecorded number
 * from 1 and records it at once, so the expected values depend on the order of the calls.
 */
#include "foundation/Tsidlist.h"

#include <gtest/gtest.h>

namespace {

TEST(SidList, FreeAddressIsTheSmallestUnusedFromOne) {
  TSIDList ids;
  EXPECT_EQ(ids.u32AddFreeSID(), 1u);
  EXPECT_EQ(ids.u32AddFreeSID(), 2u);

  TSIDList gaps;
  for (std::uint32_t id : {1u, 2u, 4u}) gaps.vAddSID(id);
  // With 1, 2 and 4 recorded, 3 fills the gap; now 1 to 4 are taken, so the next is 5.
  EXPECT_EQ(gaps.u32AddFreeSID(), 3u);
  EXPECT_EQ(gaps.u32AddFreeSID(), 5u);
  EXPECT_TRUE(gaps.bContainsSID(3));

  // 0 is recorded when added but never handed out.
  TSIDList zero;
  zero.vAddSID(0);
  EXPECT_TRUE(zero.bContainsSID(0));
  EXPECT_EQ(zero.u32AddFreeSID(), 1u);
}

TEST(SidList, DuplicatesAreRemovedOneAtATime) {
  TSIDList ids;
  ids.vAddSID(7);
  ids.vAddSID(7);
  ids.vRemoveSID(7);
  EXPECT_TRUE(ids.bContainsSID(7));
  ids.vRemoveSID(7);
  EXPECT_FALSE(ids.bContainsSID(7));
  // Removing a number that was not recorded is a no-op, here on an empty list and below beside 8.
  ids.vRemoveSID(9);
  ids.vAddSID(8);
  ids.vRemoveSID(9);
  EXPECT_TRUE(ids.bContainsSID(8));
}

TEST(SidList, NoAddressAbove127IsHandedOut) {
  TSIDList ids;
  // 500 lies above the range, so recording it uses up none of 1 to 127.
  ids.vAddSID(500);
  for (std::uint32_t id = 1; id <= 127; ++id) ASSERT_EQ(ids.u32AddFreeSID(), id);
  EXPECT_EQ(ids.u32AddFreeSID(), TSIDList::NO_FREE_SID);
  // The refused request recorded nothing, neither the next number nor the failure value.
  EXPECT_FALSE(ids.bContainsSID(128));
  EXPECT_FALSE(ids.bContainsSID(TSIDList::NO_FREE_SID));
  ids.vRemoveSID(64);
  EXPECT_EQ(ids.u32AddFreeSID(), 64u);
}

}  // namespace
