// Time-of-day and mode/value texts on arbitrary input; the first byte picks
// the parser. Each either reads the text or raises the conversion (or hex)
// error it names, and a time it reads writes and reads back the same.
#include <cstdint>
#include <cstdlib>

#include "foundation/Definitions.h"
#include "foundation/TimeOfDay.h"

namespace {

void vTimeOfDay(const String& strText) {
  TTimeOfDay time;
  time.vSetTime(1, 2, 3);
  try {
    time.vSetFromText(strText);
  } catch (const EConvertError&) {
    // A bad hour changes nothing; a bad minute may keep the new hour only.
    if (time.u32GetMinute() != 2 || time.u32GetSecond() != 3) std::abort();
    return;
  }
  if (time.u32GetHour() < 100 && time.u32GetMinute() < 100 && time.u32GetSecond() < 100) {
    TTimeOfDay again;
    again.vSetFromText(time.strGetTime());
    if (again.u32GetSeconds() != time.u32GetSeconds() || again.u32GetHour() != time.u32GetHour()) {
      std::abort();
    }
  }
}

void vModeValue(const String& strText) {
  TModeValue record{7, 0xABCD};
  try {
    vSetModeValueFromText(record, strText);
  } catch (const Exception&) {
    if (strText.size() != 5 || record.mode != 7 || record.value != 0xABCD) std::abort();
    return;
  }
  if (strText.size() != 5 && (record.mode != 7 || record.value != 0xABCD)) std::abort();
  if (strText.size() == 5 && record.value > 0xFFFF) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  if (nSize == 0) return 0;
  const String strText(reinterpret_cast<const char*>(pu8Data) + 1, nSize - 1);
  if (pu8Data[0] % 2 == 0) {
    vTimeOfDay(strText);
  } else {
    vModeValue(strText);
  }
  return 0;
}
