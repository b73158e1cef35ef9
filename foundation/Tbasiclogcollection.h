// A set of logs found by name.
#pragma once

#include "foundation/DynamicList.h"
#include "foundation/Tbasiclog.h"
#include "platform/SysUtils.h"

using TBasicLogList = TDynamicList<TBasicLog>;

// Owns its logs, each stored under its name. Used on the thread of its logs'
// writer and readers (the GUI thread). Names compare byte for byte, case
// included; a log made with the empty name gets a random key and so can
// not be found by name.
class TBasicLogCollection {
 public:
  // Adds a log of that name with maximum 100, unless one of that name exists.
  void vAddLog(const String& strName);
  // The first log stored under exactly that name, or null.
  TBasicLog* pGetLog(const String& strName) const;

 private:
  static constexpr std::uint32_t kLogMaximum = 100;

  TBasicLogList logs_;
};
