// The comm stack's packet list: every packet in flight under a 4-character
// key, in the order it was listed, reached by index, by key or by packet in
// constant time whatever the traffic.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "comm/Tcommstackpacket.h"
#include "platform/SysUtils.h"

// One listed packet and where it travels.
class TCommStackEntry {
 public:
  TCommStackPacketRef pPacket;
  // The connection a received packet came on; 0 for a packet made here.
  std::uint32_t u32ReceivedOn = 0;
  // The connections a packet made here was queued on: only they may
  // acknowledge it.
  std::vector<std::uint32_t> sentOn;
  // Routed to a COM-port slot, whose queue may still refer to it.
  bool bRoutedToComPort = false;
  // Its linger has run out: it leaves at the end of the comm stack's pass.
  bool bExpired = false;
  // The key it is listed under; "" before it is listed.
  const String& strGetKey() const { return m_strKey; }

 private:
  friend class TCommStackEntryList;
  // Set by the list alone, which indexes by them: the key, always one it
  // gave, and the entry's place in the order of adding.
  String m_strKey;
  std::uint64_t m_u64Order = 0;
};

// Keys: four upper-case hex digits, as packets carry them on the wire, so
// at most 65,536 packets are listed at once. The list draws each new item a
// random key that no item holds, in constant time; a full list draws none
// and takes nothing (the comm stack makes room first). A key is free again
// once its item is deleted.
// Order: items keep the order in which they were added; deleting keeps the
// order of the rest.
// Ownership: owns its entries (and through them shares the packets).
// Events: OnChange fires after an add and the clearing of a non-empty
// list, while bound and u8EventsEnabled is 1. Taking entries out does not
// fire it: the caller first settles what it took (the links may still
// refer to the packets), then calls vNotifyChange.
// Threads: GUI thread only.
class TCommStackEntryList {
 public:
  static constexpr std::uint32_t KEY_COUNT = 0x10000;

  TCommStackEntryList();
  ~TCommStackEntryList();
  TCommStackEntryList(const TCommStackEntryList&) = delete;
  TCommStackEntryList& operator=(const TCommStackEntryList&) = delete;

  std::function<void()> OnChange;
  std::uint8_t u8EventsEnabled = 1;

  std::uint32_t u32GetCount() const { return static_cast<std::uint32_t>(m_Items.size()); }
  std::uint32_t u32GetFreeKeyCount() const { return m_u32FreeCount; }
  // Null past the end.
  TCommStackEntry* pGetItem(std::uint32_t u32Index) const;
  // "" past the end.
  String strGetKey(std::uint32_t u32Index) const;
  // Null when no item holds the key.
  TCommStackEntry* pGetItemByKey(const String& strKey) const;
  // The entry of a listed packet; null when the packet is not listed.
  TCommStackEntry* pFindEntry(const TCommStackPacket* pPacket) const;
  // Index of a listed entry; the count when it is not listed.
  std::uint32_t u32IndexOf(const TCommStackEntry* pEntry) const;

  // Appends the entry under a fresh key and returns the key; "" (and the
  // entry is let go) when every key is taken.
  String strAdd(std::unique_ptr<TCommStackEntry> pEntry);
  // Takes the entry at the index out and returns it; null past the end.
  std::unique_ptr<TCommStackEntry> pTake(std::uint32_t u32Index);
  // Takes out, in one pass, every entry that bRemove(const TCommStackEntry&)
  // accepts, in list order, and returns them.
  std::vector<std::unique_ptr<TCommStackEntry>> TakeIf(const std::function<bool(const TCommStackEntry&)>& bRemove);
  void vClear();
  void vNotifyChange();

 private:
  static std::uint32_t u32KeyNumber(const String& strKey);
  // Makes a taken-out entry's key free and forgets its packet.
  void vForget(const TCommStackEntry& entry);

  // Sorted by u64Order, which increases with every add.
  std::vector<std::unique_ptr<TCommStackEntry>> m_Items;
  std::uint64_t m_u64NextOrder = 0;
  // The free keys are m_FreeKeys[0 .. m_u32FreeCount); m_KeyAt[key] is the
  // key's place there, so a key is drawn and given back in constant time.
  std::vector<std::uint16_t> m_FreeKeys;
  std::vector<std::uint32_t> m_KeyAt;
  std::uint32_t m_u32FreeCount = KEY_COUNT;
  // The entry holding each key (null: free), and each listed packet's.
  std::vector<TCommStackEntry*> m_ByKey;
  std::unordered_map<const TCommStackPacket*, TCommStackEntry*> m_ByPacket;
};
