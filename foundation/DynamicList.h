// The keyed list: the one container for every collection of domain objects.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/NorvaBase.h"
#include "platform/SysUtils.h"

// One record of a keyed list: a key text and a pointer to an object.
// The record never frees its object; the list decides that by its flags.
template <typename T>
class TDynamicListItemClass {
 public:
  TDynamicListItemClass(T* pObject, String strKey)
      : strKey_(std::move(strKey)), pObject_(pObject) {}

  String strGetKey() const { return strKey_; }
  // The key without a copy, for the list's own searches.
  const String& strGetKeyRef() const { return strKey_; }
  void vSetKey(String strKey) { strKey_ = std::move(strKey); }
  T* pGetObject() const { return pObject_; }

 private:
  String strKey_;
  T* pObject_;
};

// An ordered list of (key, object) items, reached by 0-based index or by key.
//
// Ownership: while u8OwnsObjects is 1 the list deletes an item's object when
// the item is deleted or the list is cleared or destroyed; with the flag at 0
// the owner frees the object itself. Each flag counts as set only when it
// equals 1. The item records are held by value in the list's own storage (no
// allocation per item, which a tree of 200,000 attributes would feel), so
// they go with their items whatever u8OwnsItems says: a record outside the
// list is not reachable by its owner, and keeping it would only leak. A
// record from pGetListItem is valid until the next change of the list.
// Keys: compared byte for byte, case-sensitively; the first match in list
// order wins. A non-empty key is stored as given, duplicates included. An
// empty key while u8UniqueKeys is 1 is replaced by four random upper-case hex
// digits that no item of the list holds; when all 65,536 are taken the add
// throws Exception and the list is unchanged.
// Events: OnChange fires after add, insert, delete and the clearing of a
// non-empty list, while bound and while u8EventsEnabled is 1, on the thread
// that made the change.
// Threads: no lock of its own; an owner shared between threads serialises.
// Bad input: an index at or past the end yields null or false, never a fault.
template <typename T>
class TDynamicList {
 public:
  using TItem = TDynamicListItemClass<T>;

  TDynamicList() = default;
  explicit TDynamicList(String strName) : strName_(std::move(strName)) {}
  TDynamicList(const TDynamicList&) = delete;
  TDynamicList& operator=(const TDynamicList&) = delete;

  ~TDynamicList() {
    u8EventsEnabled = 0;
    vClear();
  }

  std::function<void()> OnChange;
  std::uint8_t u8EventsEnabled = 1;
  std::uint8_t u8OwnsObjects = 1;
  std::uint8_t u8OwnsItems = 1;
  std::uint8_t u8UniqueKeys = 1;

  String strGetName() const { return strName_; }
  void vSetOwnsObjects(bool bOwns) { u8OwnsObjects = bOwns ? 1 : 0; }

  std::uint32_t u32GetCount() const { return static_cast<std::uint32_t>(items_.size()); }

  T* pGetItem(std::uint32_t u32Index) const {
    return u32Index < items_.size() ? items_[u32Index].pGetObject() : nullptr;
  }

  const TItem* pGetListItem(std::uint32_t u32Index) const {
    return u32Index < items_.size() ? &items_[u32Index] : nullptr;
  }

  // The object of the first item holding the key; an item whose object is
  // null therefore hides any later item of the same key.
  T* pGetItemByKey(const String& strKey) const {
    const std::size_t index = szFindKey(strKey);
    return index < items_.size() ? items_[index].pGetObject() : nullptr;
  }

  bool bItemExists(const String& strKey) const { return pGetItemByKey(strKey) != nullptr; }

  // The first object, in list order, that bMatches(const T&) accepts; null
  // objects are passed over. Null when none is accepted.
  template <typename F>
  T* pFindItem(F bMatches) const {
    for (const TItem& item : items_) {
      if (item.pGetObject() != nullptr && bMatches(*item.pGetObject())) return item.pGetObject();
    }
    return nullptr;
  }

  String strAddItem(T* pObject, String strKey) {
    return strInsertItem(pObject, u32GetCount(), std::move(strKey));
  }

  // Inserts before the item at the index; an index at or past the end appends.
  String strInsertItem(T* pObject, std::uint32_t u32Index, String strKey) {
    if (u8UniqueKeys == 1 && strKey.empty()) strKey = strDrawFreeKey();
    // Lists seldom stay at one item: skip the first doublings of the storage.
    if (items_.capacity() == 0) items_.reserve(kFirstCapacity);
    if (u32Index < items_.size()) {
      items_.insert(items_.begin() + u32Index, TItem(pObject, strKey));
    } else {
      items_.emplace_back(pObject, strKey);
    }
    vNotifyChange();
    return strKey;
  }

  // Needs a default-constructible T; the new object is added as strAddItem does.
  T* pAddNewItem(String strKey) {
    T* pObject = new T();
    try {
      strAddItem(pObject, std::move(strKey));
    } catch (...) {
      delete pObject;
      throw;
    }
    return pObject;
  }

  bool bDelete(std::uint32_t u32Index) {
    if (u32Index >= items_.size()) return false;
    T* pObject = items_[u32Index].pGetObject();
    items_.erase(items_.begin() + u32Index);
    vReleaseObject(pObject);
    vNotifyChange();
    return true;
  }

  // Removes the first item whose key equals the text exactly, whatever its
  // object; false when no item holds the key.
  bool bDeleteByKey(const String& strKey) {
    const std::size_t index = szFindKey(strKey);
    return index < items_.size() && bDelete(static_cast<std::uint32_t>(index));
  }

  // Gives the item at the index a new key, keeping its object and place; no
  // change event, as the list holds the same objects. False past the end.
  bool bSetKey(std::uint32_t u32Index, const String& strKey) {
    if (u32Index >= items_.size()) return false;
    items_[u32Index].vSetKey(strKey);
    return true;
  }

  void vClear() {
    if (items_.empty()) return;
    // Taken out first so that a destructor that looks at the list sees it empty.
    std::vector<TItem> items;
    items.swap(items_);
    for (const TItem& item : items) vReleaseObject(item.pGetObject());
    vNotifyChange();
  }

 private:
  // Random draws find a free key at once while the list is sparse; the full
  // tally bounds the work when it is nearly full and detects a full list.
  static constexpr int kRandomDraws = 16;
  static constexpr std::int32_t kKeySpace = 0x10000;
  static constexpr std::size_t kFirstCapacity = 8;

  std::size_t szFindKey(const String& strKey) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].strGetKeyRef() == strKey) return i;
    }
    return items_.size();
  }

  // A drawn key must be held by no item at all: one behind an item with a
  // null object would otherwise be unreachable by key.
  String strDrawFreeKey() const {
    for (int draw = 0; draw < kRandomDraws; ++draw) {
      String strKey = NorvaBase::strRandomHex(4);
      if (szFindKey(strKey) == items_.size()) return strKey;
    }
    std::unordered_set<String> held;
    for (const TItem& item : items_) held.insert(item.strGetKey());
    std::vector<String> freeKeys;
    for (std::int32_t i32Key = 0; i32Key < kKeySpace; ++i32Key) {
      String strKey = NorvaBase::strIntToHexPadded(i32Key, 4);
      if (held.count(strKey) == 0) freeKeys.push_back(std::move(strKey));
    }
    if (freeKeys.empty()) {
      throw Exception(NorvaBase::strExceptionText("No free key", "TDynamicList::strAddItem"));
    }
    return freeKeys[static_cast<std::size_t>(Random(static_cast<int>(freeKeys.size())))];
  }

  void vReleaseObject(T* pObject) {
    if (u8OwnsObjects == 1) delete pObject;
  }

  void vNotifyChange() {
    if (u8EventsEnabled == 1 && OnChange) OnChange();
  }

  std::vector<TItem> items_;
  String strName_;
};
