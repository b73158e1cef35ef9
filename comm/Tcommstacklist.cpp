/*
 * Holds listed packets in arrival order and hands each a random four-digit key. The ordered vector
 * owns the entries, while two side tables hold plain pointers to them by key and by packet, so
 * adding and removing must change all three together. Keys live in one permutation array split by
 * the free count: free ones in front, taken ones behind. Adding moves a key across that border,
 * and every removal passes through vForget, which moves it back.
 */
#include "comm/Tcommstacklist.h"

#include <algorithm>

TCommStackEntryList::TCommStackEntryList()
    : m_FreeKeys(KEY_COUNT), m_KeyAt(KEY_COUNT), m_ByKey(KEY_COUNT, nullptr) {
  for (std::uint32_t u32Key = 0; u32Key < KEY_COUNT; ++u32Key) {
    m_FreeKeys[u32Key] = static_cast<std::uint16_t>(u32Key);
    m_KeyAt[u32Key] = u32Key;
  }
}

// Events go off first, so that clearing does not call OnChange while the owner is being destroyed.
TCommStackEntryList::~TCommStackEntryList() {
  u8EventsEnabled = 0;
  vClear();
}

TCommStackEntry* TCommStackEntryList::pGetItem(std::uint32_t u32Index) const {
  return u32Index < m_Items.size() ? m_Items[u32Index].get() : nullptr;
}

String TCommStackEntryList::strGetKey(std::uint32_t u32Index) const {
  return u32Index < m_Items.size() ? m_Items[u32Index]->m_strKey : String();
}

// KEY_COUNT, one past the highest key, means "no such key". "01A0" runs through 0, 1, 26 and 416,
// while "01a0" is refused.
std::uint32_t TCommStackEntryList::u32KeyNumber(const String& strKey) {
  if (strKey.size() != 4) return KEY_COUNT;
  std::uint32_t u32Number = 0;
  for (const char c : strKey) {
    std::uint32_t u32Digit = 0;
    if (c >= '0' && c <= '9') {
      u32Digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      u32Digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return KEY_COUNT;  // no key this list gives
    }
    u32Number = u32Number * 16 + u32Digit;
  }
  return u32Number;
}

TCommStackEntry* TCommStackEntryList::pGetItemByKey(const String& strKey) const {
  const std::uint32_t u32Key = u32KeyNumber(strKey);
  return u32Key < KEY_COUNT ? m_ByKey[u32Key] : nullptr;
}

TCommStackEntry* TCommStackEntryList::pFindEntry(const TCommStackPacket* pPacket) const {
  const auto it = m_ByPacket.find(pPacket);
  return it != m_ByPacket.end() ? it->second : nullptr;
}

// The key lookup proves the entry is listed here; without it the binary search would return a
// neighbour's place. The search works because removals keep m_u64Order ascending.
std::uint32_t TCommStackEntryList::u32IndexOf(const TCommStackEntry* pEntry) const {
  if (pEntry == nullptr || pGetItemByKey(pEntry->m_strKey) != pEntry) return u32GetCount();
  const auto it = std::lower_bound(
      m_Items.begin(), m_Items.end(), pEntry->m_u64Order,
      [](const std::unique_ptr<TCommStackEntry>& pItem, std::uint64_t u64Order) { return pItem->m_u64Order < u64Order; });
  return static_cast<std::uint32_t>(it - m_Items.begin());
}

// Also refuses a null entry and a packet already listed, since m_ByPacket holds one entry per
// packet.
String TCommStackEntryList::strAdd(std::unique_ptr<TCommStackEntry> pEntry) {
  if (m_u32FreeCount == 0 || !pEntry || m_ByPacket.count(pEntry->pPacket.get()) != 0) return String();
  // A random one of the free keys, moved to the end of the free ones.
  const std::uint32_t u32At = static_cast<std::uint32_t>(Random(static_cast<std::int32_t>(m_u32FreeCount)));
  // With free keys [A, B, C] and place 0 drawn, the array becomes [C, B, A] and the count 2,
  // leaving A just behind the border.
  const std::uint16_t u16Key = m_FreeKeys[u32At];
  const std::uint16_t u16Last = m_FreeKeys[m_u32FreeCount - 1];
  m_FreeKeys[u32At] = u16Last;
  m_KeyAt[u16Last] = u32At;
  m_FreeKeys[m_u32FreeCount - 1] = u16Key;
  m_KeyAt[u16Key] = m_u32FreeCount - 1;
  --m_u32FreeCount;

  pEntry->m_strKey = IntToHex(u16Key, 4);
  pEntry->m_u64Order = m_u64NextOrder++;
  m_ByKey[u16Key] = pEntry.get();
  m_ByPacket[pEntry->pPacket.get()] = pEntry.get();
  // Copied because pEntry is empty after the move, and an OnChange handler might remove the entry.
  String strKey = pEntry->m_strKey;
  m_Items.push_back(std::move(pEntry));
  vNotifyChange();
  return strKey;
}

// The entry must still be alive and hold the packet it was added with, as both table slots are
// found through it.
void TCommStackEntryList::vForget(const TCommStackEntry& entry) {
  m_ByPacket.erase(entry.pPacket.get());
  const std::uint32_t u32Key = u32KeyNumber(entry.m_strKey);
  m_ByKey[u32Key] = nullptr;
  // Back among the free keys: swapped from its place to the first taken one.
  const std::uint32_t u32At = m_KeyAt[u32Key];
  const std::uint16_t u16First = m_FreeKeys[m_u32FreeCount];
  m_FreeKeys[u32At] = u16First;
  m_KeyAt[u16First] = u32At;
  m_FreeKeys[m_u32FreeCount] = static_cast<std::uint16_t>(u32Key);
  m_KeyAt[u32Key] = m_u32FreeCount;
  ++m_u32FreeCount;
}

std::unique_ptr<TCommStackEntry> TCommStackEntryList::pTake(std::uint32_t u32Index) {
  if (u32Index >= m_Items.size()) return nullptr;
  std::unique_ptr<TCommStackEntry> pEntry = std::move(m_Items[u32Index]);
  m_Items.erase(m_Items.begin() + u32Index);
  vForget(*pEntry);
  return pEntry;
}

// bRemove runs while the vector is being compacted and has empty slots, so it must judge by its
// argument and not walk the list.
std::vector<std::unique_ptr<TCommStackEntry>> TCommStackEntryList::TakeIf(
    const std::function<bool(const TCommStackEntry&)>& bRemove) {
  std::vector<std::unique_ptr<TCommStackEntry>> taken;
  auto itKept = m_Items.begin();
  for (auto& pItem : m_Items) {
    if (bRemove(*pItem)) {
      taken.push_back(std::move(pItem));
    } else {
      *itKept++ = std::move(pItem);
    }
  }
  m_Items.erase(itKept, m_Items.end());
  for (const auto& pEntry : taken) vForget(*pEntry);
  return taken;
}

void TCommStackEntryList::vClear() {
  if (m_Items.empty()) return;
  // Taken out first so that a packet's destructor that looks at the list sees it empty.
  std::vector<std::unique_ptr<TCommStackEntry>> items;
  items.swap(m_Items);
  for (const auto& pEntry : items) vForget(*pEntry);
  items.clear();
  vNotifyChange();
}

void TCommStackEntryList::vNotifyChange() {
  if (u8EventsEnabled == 1 && OnChange) OnChange();
}
