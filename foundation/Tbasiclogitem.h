// One line of a log: the date and time it was made, and its message.
#pragma once

#include "platform/SysUtils.h"

// A plain record owned by its log; readers use the fields directly. Date
// ("dd.mm.yyyy") and time ("hh:nn:ss") come from one clock reading, so a
// line made across midnight never pairs one day's date with the other's time.
class TBasicLogItem {
 public:
  explicit TBasicLogItem(const String& strMessage);
  // The line as made at the given moment.
  TBasicLogItem(const String& strMessage, TDateTime dtStamp);

  String strDate;
  String strTime;
  String strText;
};
