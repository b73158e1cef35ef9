/*
 * Appends lines to an owned list, dropping from its front to stay bounded.
 */
#include "foundation/Tbasiclog.h"

#include <memory>
#include <utility>

// Keeps maximum_ - kStep from wrapping below zero: 5 becomes 11, which leaves 1.
TBasicLog::TBasicLog(String strName, std::uint32_t u32Maximum)
    : name_(std::move(strName)), maximum_(u32Maximum < kStep ? kStep + 1 : u32Maximum) {}

void TBasicLog::vAddMessage(const String& strText) {
  auto pLine = std::make_unique<TBasicLogItem>(strText);
  while (items_.u32GetCount() > maximum_ - kStep) items_.bDelete(0);
  // An empty key draws a random one that no line holds.
  items_.strAddItem(pLine.get(), "");
  // Released only once the list holds it, so a throw while adding frees the line.
  pLine.release();
}

std::uint32_t TBasicLog::u32GetCount() const { return items_.u32GetCount(); }

TBasicLogItem* TBasicLog::pGetItem(std::uint32_t u32Index) const {
  return items_.pGetItem(u32Index);
}
