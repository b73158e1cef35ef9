/*
 * Turns one moment into a line's date and time texts beside its message.
 */
#include "foundation/Tbasiclogitem.h"

TBasicLogItem::TBasicLogItem(const String& strMessage) : TBasicLogItem(strMessage, Now()) {}

TBasicLogItem::TBasicLogItem(const String& strMessage, TDateTime dtStamp)
    : strDate(DateToStr(dtStamp)), strTime(TimeToStr(dtStamp)), strText(strMessage) {}
