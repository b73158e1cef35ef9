/*
 * Creates logs by name and finds them again; adding an existing name leaves that log and its lines
 * untouched.
 */
#include "foundation/Tbasiclogcollection.h"

#include <memory>

void TBasicLogCollection::vAddLog(const String& strName) {
  if (pGetLog(strName) != nullptr) return;
  auto pLog = std::make_unique<TBasicLog>(strName, kLogMaximum);
  logs_.strAddItem(pLog.get(), strName);
  pLog.release();
}

TBasicLog* TBasicLogCollection::pGetLog(const String& strName) const {
  return logs_.pGetItemByKey(strName);
}
