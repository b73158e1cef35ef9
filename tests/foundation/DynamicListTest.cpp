/*
 * Checks a keyed list of object pointers that can own its objects, draws free hex keys and reports
 * changes through an event. The fixture counts live objects and fired events, so the tests can
 * tell what a call freed and whether it reported a change. Ownership can be switched while the
 * list is in use and counts at the moment an item is removed. Null objects are allowed and still
 * take up a place and a key.
 */
#include "foundation/DynamicList.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "foundation/NorvaBase.h"

namespace {

// Counts its live instances so a test can see which objects the list freed.
struct TTracked {
  // The default null pointer lets the list build such an object itself in pAddNewItem. An object
  // made that way is not counted.
  explicit TTracked(int* piAlive = nullptr) : piAlive_(piAlive) {
    if (piAlive_ != nullptr) ++*piAlive_;
  }
  ~TTracked() {
    if (piAlive_ != nullptr) --*piAlive_;
  }
  int* piAlive_;
};

class DynamicListTest : public ::testing::Test {
 protected:
  DynamicListTest() {
    // The handler counts events. Tests that need more detail bind their own in its place.
    list.OnChange = [this] { ++iChanges; };
  }

  // The caller gets a bare pointer. The list takes over its deletion when the object is added, as
  // long as it owns its objects.
  TTracked* pNew() { return new TTracked(&iAlive); }
  void vAddThree() {
    for (const char* key : {"A", "B", "C"}) list.strAddItem(pNew(), key);
  }

  // The counters stand before the list because members are destroyed in reverse order: the list
  // frees its objects first, and their destructors still write to iAlive.
  int iAlive = 0;
  int iChanges = 0;
  TDynamicList<TTracked> list;
};

bool bIsFourUpperHex(const String& strKey) {
  return strKey.size() == 4 && strKey.find_first_not_of("0123456789ABCDEF") == String::npos;
}

TEST_F(DynamicListTest, EmptyListAnswersNullAndFiresNothing) {
  EXPECT_EQ(list.u32GetCount(), 0u);
  EXPECT_EQ(list.pGetItem(0), nullptr);
  EXPECT_EQ(list.pGetListItem(0), nullptr);
  EXPECT_EQ(list.pGetItemByKey(""), nullptr);
  EXPECT_FALSE(list.bItemExists("A"));
  EXPECT_FALSE(list.bDelete(0));
  EXPECT_FALSE(list.bDeleteByKey("A"));
  // Clearing an empty list is not a change, and neither is a failed deletion, so the event count
  // stays 0.
  list.vClear();
  EXPECT_EQ(iChanges, 0);
}

TEST_F(DynamicListTest, IndexAccessAndOutOfRange) {
  vAddThree();
  EXPECT_EQ(list.pGetListItem(1)->strGetKey(), "B");
  EXPECT_EQ(list.pGetItem(2), list.pGetListItem(2)->pGetObject());
  // A "negative" index arrives as a huge unsigned one.
  EXPECT_EQ(list.pGetItem(static_cast<std::uint32_t>(-1)), nullptr);
  // The count itself is the first index outside the list.
  EXPECT_EQ(list.pGetListItem(3), nullptr);
}

TEST_F(DynamicListTest, KeysAreExactFirstMatchAndDuplicatesAreKept) {
  TTracked* pFirst = pNew();
  TTracked* pSecond = pNew();
  EXPECT_EQ(list.strAddItem(pFirst, "ComPort1"), "ComPort1");
  EXPECT_EQ(list.strAddItem(pSecond, "ComPort1"), "ComPort1");
  EXPECT_EQ(list.u32GetCount(), 2u);
  EXPECT_EQ(list.pGetItemByKey("ComPort1"), pFirst);
  EXPECT_EQ(list.pGetItemByKey("comport1"), nullptr);
  EXPECT_EQ(list.pGetItemByKey("ComPort1 "), nullptr);
  EXPECT_EQ(list.pGetItemByKey("ComPort"), nullptr);
}

TEST_F(DynamicListTest, EmptyKeyDrawsFreshHexKeyOnlyWithUniqueKeys) {
  vAddThree();
  std::set<String> keys;
  for (int i = 0; i < 50; ++i) {
    const String strKey = list.strAddItem(pNew(), "");
    EXPECT_TRUE(bIsFourUpperHex(strKey)) << strKey;
    // insert reports false in second when the key is already in the set, which would mean a
    // repeated draw.
    EXPECT_TRUE(keys.insert(strKey).second) << "key drawn twice: " << strKey;
    // The new item stands last, so finding it by its key shows that no earlier item, "A", "B" and
    // "C" included, holds that key.
    EXPECT_EQ(list.pGetItemByKey(strKey), list.pGetItem(list.u32GetCount() - 1));
  }
  // With unique keys off, the empty key is stored as it is and no key is drawn.
  list.u8UniqueKeys = 0;
  EXPECT_EQ(list.strAddItem(pNew(), ""), "");
  EXPECT_EQ(list.pGetListItem(list.u32GetCount() - 1)->strGetKey(), "");
}

TEST_F(DynamicListTest, InsertPlacesBeforeIndexOrAppends) {
  vAddThree();
  TTracked* pFront = pNew();
  TTracked* pAtEnd = pNew();
  TTracked* pFarEnd = pNew();
  // After the first insertion the list has four items, so index 4 equals the count and appends.
  // Index 99 is past the end and appends too.
  list.strInsertItem(pFront, 0, "F");
  list.strInsertItem(pAtEnd, 4, "E");
  list.strInsertItem(pFarEnd, 99, "X");
  const char* expected[] = {"F", "A", "B", "C", "E", "X"};
  ASSERT_EQ(list.u32GetCount(), 6u);
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(list.pGetListItem(i)->strGetKey(), expected[i]);
  EXPECT_EQ(list.pGetItem(0), pFront);
  EXPECT_EQ(list.pGetItem(5), pFarEnd);
}

TEST_F(DynamicListTest, DeleteFreesObjectOnlyWhenOwned) {
  vAddThree();
  EXPECT_TRUE(list.bDelete(1));
  EXPECT_EQ(iAlive, 2);
  EXPECT_EQ(list.pGetListItem(1)->strGetKey(), "C");

  // Turning ownership off affects items added earlier as well, so the object at index 0 survives
  // its removal and must be deleted by the test.
  list.vSetOwnsObjects(false);
  TTracked* pKept = list.pGetItem(0);
  EXPECT_TRUE(list.bDelete(0));
  EXPECT_EQ(iAlive, 2);
  EXPECT_EQ(list.pGetItemByKey("A"), nullptr);
  delete pKept;
  // Ownership goes back on so that the remaining object is freed with the list.
  list.vSetOwnsObjects(true);
}

TEST_F(DynamicListTest, DeleteByKeyRemovesFirstHolderOnly) {
  TTracked* pFirst = pNew();
  TTracked* pSecond = pNew();
  list.strAddItem(pFirst, "K");
  list.strAddItem(pSecond, "K");
  EXPECT_TRUE(list.bDeleteByKey("K"));
  EXPECT_EQ(iAlive, 1);
  // The first holder has been freed, and the second one moves up to become the match for the key.
  EXPECT_EQ(list.pGetItemByKey("K"), pSecond);
  EXPECT_FALSE(list.bDeleteByKey("k"));
  EXPECT_EQ(list.u32GetCount(), 1u);
}

TEST_F(DynamicListTest, ClearFreesOwnedObjectsAndFiresOnce) {
  vAddThree();
  // A null object must not upset the clearing of owned objects.
  list.strAddItem(nullptr, "N");
  list.vClear();
  EXPECT_EQ(iAlive, 0);
  EXPECT_EQ(list.u32GetCount(), 0u);
  EXPECT_EQ(iChanges, 5);  // four adds, one clear
}

TEST_F(DynamicListTest, DestructorFreesOwnedObjectsAndFiresNoEvent) {
  int iFired = 0;
  {
    TDynamicList<TTracked> owning;
    owning.strAddItem(pNew(), "A");
    owning.strAddItem(nullptr, "B");
    // The handler is bound after the additions, so an event could come only from the destructor.
    // iFired lives outside the block and is still valid then.
    owning.OnChange = [&] { ++iFired; };
  }
  EXPECT_EQ(iFired, 0);
  EXPECT_EQ(iAlive, 0);
}

TEST_F(DynamicListTest, NonOwningListLeavesObjectsAlive) {
  // This object is on the stack, so a list that owned it would delete memory that was not
  // allocated with new.
  TTracked kept(&iAlive);
  {
    TDynamicList<TTracked> refs;
    refs.vSetOwnsObjects(false);
    refs.strAddItem(&kept, "A");
    refs.vClear();
    // The second addition leaves an item in the list, so the destructor is tested as well as
    // vClear.
    refs.strAddItem(&kept, "A");
  }
  EXPECT_EQ(iAlive, 1);
}

TEST_F(DynamicListTest, NullObjectIsCountedButLooksAbsent) {
  list.strAddItem(nullptr, "N");
  EXPECT_EQ(list.u32GetCount(), 1u);
  EXPECT_EQ(list.pGetItem(0), nullptr);
  EXPECT_FALSE(list.bItemExists("N"));
  // It still hides a later item of its key, and a drawn key never lands on it.
  list.strAddItem(pNew(), "N");
  // The search stops at the first holder of the key and returns its null object, so the real
  // object behind it can't be reached by key.
  EXPECT_EQ(list.pGetItemByKey("N"), nullptr);
}

TEST_F(DynamicListTest, FindItemGivesTheFirstAcceptedObjectAndSkipsNulls) {
  list.strAddItem(nullptr, "N");
  TTracked* pFirst = pNew();
  TTracked* pSecond = pNew();
  list.strAddItem(pFirst, "A");
  list.strAddItem(pSecond, "B");
  int iAsked = 0;
  // The condition accepts whatever it is given, so one call shows that the null item was skipped
  // and that the search ended at the first match.
  EXPECT_EQ(list.pFindItem([&](const TTracked&) { return ++iAsked > 0; }), pFirst);
  EXPECT_EQ(iAsked, 1);
  EXPECT_EQ(list.pFindItem([&](const TTracked& item) { return &item == pSecond; }), pSecond);
  EXPECT_EQ(list.pFindItem([](const TTracked&) { return false; }), nullptr);
}

TEST_F(DynamicListTest, ChangeEventFiresAfterEachChangeWithCountUpdated) {
  std::vector<std::uint32_t> counts;
  // This replaces the fixture's handler and reads the count inside the event, which shows that the
  // list is already updated when the event fires.
  list.OnChange = [&] { counts.push_back(list.u32GetCount()); };
  list.strAddItem(pNew(), "A");
  list.strInsertItem(pNew(), 0, "B");
  list.pAddNewItem("C");
  list.bDelete(0);
  // There is no index 7, so this call adds no entry: six calls give five counts.
  list.bDelete(7);
  list.vClear();
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2, 3, 2, 0}));
}

TEST_F(DynamicListTest, DisabledEventsAndUnboundHandlerAreQuiet) {
  list.u8EventsEnabled = 0;
  vAddThree();
  list.strInsertItem(pNew(), 0, "D");
  list.bDelete(0);
  list.vClear();
  EXPECT_EQ(iChanges, 0);

  list.u8EventsEnabled = 1;
  // With no handler bound the list must test for one before firing, even though events are
  // enabled.
  list.OnChange = nullptr;
  vAddThree();
  list.vClear();
  EXPECT_EQ(list.u32GetCount(), 0u);
}

TEST(DynamicListKeys, NewItemIsDefaultConstructedAndOwned) {
  TDynamicList<std::string> list;
  std::string* pText = list.pAddNewItem("");
  ASSERT_NE(pText, nullptr);
  EXPECT_TRUE(pText->empty());
  EXPECT_EQ(list.pGetItem(0), pText);
  EXPECT_TRUE(bIsFourUpperHex(list.pGetListItem(0)->strGetKey()));
}

// All 65,536 keys but one held: the draw finds the last free key; with none
// free it fails with an exception and leaves the list as it was.
TEST(DynamicListKeys, DrawFindsLastFreeKeyAndFailsWhenNoneIsLeft) {
  TDynamicList<int> list;
  list.u8EventsEnabled = 0;
  for (std::int32_t i = 0; i < 0x10000; ++i) {
    // Null objects are enough to occupy a key, so the draw has to look at the keys and not at the
    // objects. The padding matters, since a drawn key has four digits.
    if (i != 0xBEEF) list.strAddItem(nullptr, NorvaBase::strIntToHexPadded(i, 4));
  }
  EXPECT_EQ(list.strAddItem(nullptr, ""), "BEEF");

  auto pOrphan = std::make_unique<int>(7);
  try {
    list.pAddNewItem("");
    FAIL() << "a full key space must be refused";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Exception Error => No free key => [TDynamicList::strAddItem]");
  }
  // The exception comes before the list takes the object, so pOrphan still owns it and frees it at
  // the end of the test.
  EXPECT_THROW(list.strAddItem(pOrphan.get(), ""), Exception);
  // The count is still 65536, so neither failed addition left an item behind.
  EXPECT_EQ(list.u32GetCount(), 0x10000u);
  // A non-empty key is still stored without a draw.
  EXPECT_EQ(list.strAddItem(nullptr, "BEEF"), "BEEF");
}

}  // namespace
