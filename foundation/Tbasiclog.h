// A named, bounded log of time-stamped text lines held in memory.
#pragma once

#include <cstdint>

#include "foundation/DynamicList.h"
#include "foundation/Tbasiclogitem.h"
#include "platform/SysUtils.h"

using TLogItemList = TDynamicList<TBasicLogItem>;

// Owns its lines. Not locked: its writer and its readers share one thread
// (the GUI thread for the comm stack's log). A line got by pGetItem stays
// valid until the next vAddMessage, which may drop it.
// Bound: before each addition the oldest lines are dropped while more than
// maximum - 10 remain, so a log holds at most maximum - 9 lines (91 for a
// maximum of 100). A maximum below 10 is taken as 11.
class TBasicLog {
 public:
  TBasicLog(String strName, std::uint32_t u32Maximum);
  TBasicLog(const TBasicLog&) = delete;
  TBasicLog& operator=(const TBasicLog&) = delete;

  String strGetName() const { return name_; }

  // Trims, then appends a line stamped now.
  void vAddMessage(const String& strText);
  std::uint32_t u32GetCount() const;
  // 0 is the oldest line; null when the index is not below the count.
  TBasicLogItem* pGetItem(std::uint32_t u32Index) const;

 private:
  static constexpr std::uint32_t kStep = 10;

  TLogItemList items_;
  String name_;
  const std::uint32_t maximum_;
};
