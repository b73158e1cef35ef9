#include "foundation/Definitions.h"

#include <cstddef>
#include <limits>
#include <mutex>

#include "foundation/NorvaBase.h"

namespace {

// --------------------------------------------------- counter pair table 2
//
// CO2 drives a divider of a 1382400 Hz clock: a device value d gives about
// 1382400 / (d + 1) Hz. The table holds (0, 0), then (20, 62835), then:
//  - rows 2-1179: every frequency f from 23 to 1200 Hz, device value
//    1382400 / f - 1 rounded to the nearest integer (halves up), except the
//    two rows the device documentation gives otherwise, (24, 57598) and
//    (1000, 1382);
//  - rows 1180-2054: every device value d from 1150 down to 276, shown
//    frequency 1382400 / (d + 1) rounded up.
// Below 1200 Hz whole hertz lie more than one device step apart, above it
// device steps lie more than one hertz apart, so both ranges rise strictly in
// frequency and fall strictly in device value, and every device value lies
// within 1 of 1382400 / f - 1.

constexpr std::uint32_t kDividerClockHz = 1382400;

struct TPairOverride {
  std::uint32_t u32Shown;
  std::uint32_t u32Device;
};
constexpr TPairOverride kDocumentedRows[] = {{24, 57598}, {1000, 1382}};

constexpr std::uint32_t u32DeviceValueOf(std::uint32_t u32Hz) {
  for (const TPairOverride& row : kDocumentedRows) {
    if (row.u32Shown == u32Hz) return row.u32Device;
  }
  return (2 * kDividerClockHz + u32Hz) / (2 * u32Hz) - 1;
}

constexpr std::array<TCounterPair, COUNTER_PAIR_TABLE_2_ROWS + 1> MakeCounterPairTable2() {
  std::array<TCounterPair, COUNTER_PAIR_TABLE_2_ROWS + 1> table{};
  std::size_t row = 0;
  table[row++] = {0, 0};
  table[row++] = {20, 62835};
  for (std::uint32_t u32Hz = 23; u32Hz <= 1200; ++u32Hz) {
    table[row++] = {u32Hz, u32DeviceValueOf(u32Hz)};
  }
  for (std::uint32_t u32Device = 1150; u32Device >= 276; --u32Device) {
    const std::uint32_t u32Divisor = u32Device + 1;
    table[row++] = {(kDividerClockHz + u32Divisor - 1) / u32Divisor, u32Device};
  }
  table[row++] = {PAIR_END, PAIR_END};
  // A miscount fails the build here rather than leaving zero rows behind.
  if (row != table.size()) throw "counter pair table 2 miscounted";
  return table;
}

// ------------------------------------------------------------ text holders

// Made on first use, so a caller from any static initialiser finds them ready.
struct TTextHolders {
  std::mutex lock;
  std::array<String, TEXT_HOLDER_COUNT> texts;
  TTextHolders() { texts.fill(String(TEXT_HOLDER_LENGTH, '\0')); }
};

TTextHolders& GetTextHolders() {
  static TTextHolders holders;
  return holders;
}

// ------------------------------------------------------------------ helpers

// Every index type widens to 64 bits without loss; negatives are outside.
template <std::size_t Rows, std::size_t Slot>
String strRowText(const char (&table)[Rows][Slot], std::int64_t i64Index, const String& strOutside) {
  return i64Index >= 0 && static_cast<std::uint64_t>(i64Index) < Rows ? String(table[i64Index])
                                                                      : strOutside;
}

template <std::size_t Rows, std::size_t Slot>
std::uint32_t u32CountTitles(const char (&table)[Rows][Slot]) {
  std::uint32_t u32Count = 0;
  while (u32Count < Rows && String(table[u32Count]) != "LAST") ++u32Count;
  return u32Count;
}

String strUpperAscii(String strText) {
  for (char& c : strText) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return strText;
}

}  // namespace

constexpr std::array<TCounterPair, COUNTER_PAIR_TABLE_2_ROWS + 1> COUNTER_PAIR_TABLE_2 =
    MakeCounterPairTable2();

void vSetTextHolder(std::uint32_t u32Holder, const String& strText) {
  if (u32Holder >= TEXT_HOLDER_COUNT) return;
  TTextHolders& holders = GetTextHolders();
  std::lock_guard<std::mutex> guard(holders.lock);
  holders.texts[u32Holder] = strText;
}

String strGetTextHolder(std::uint32_t u32Holder) {
  if (u32Holder >= TEXT_HOLDER_COUNT) return String();
  TTextHolders& holders = GetTextHolders();
  std::lock_guard<std::mutex> guard(holders.lock);
  return holders.texts[u32Holder];
}

String TTableEntry::strGetTableEntryName() const { return String(acName); }

String strGetPacketTypeName(std::uint32_t u32Index) {
  return u32Index < std::size(VEXON_PACKET_TYPES) ? String(VEXON_PACKET_TYPES[u32Index].acMnemonic)
                                                  : String();
}

String strGetSlaveTypeName(std::int8_t i8Type) {
  return strRowText(SLAVE_TYPE_NAMES, i8Type, SLAVE_TYPE_NAMES[0]);
}

String strGetSafeModeName(std::int8_t i8Mode) { return strRowText(SAFE_MODE_NAMES, i8Mode, ""); }

String strGetCommAlarmText(std::uint16_t u16Alarm) {
  return strRowText(COMM_ALARM_TEXTS, u16Alarm, "");
}

String strGetAnalogAlarmText(std::uint16_t u16Alarm) {
  return strRowText(ANALOG_ALARM_TEXTS, u16Alarm, "");
}

String strGetConnectionStateName(std::int8_t i8State) {
  return strRowText(CONNECTION_STATE_NAMES, i8State, "");
}

String strGetGeneralPacketTypeName(std::uint16_t u16Type) {
  return strRowText(GENERAL_PACKET_TYPE_NAMES, u16Type, "");
}

String strGetBlockTypeName(std::uint16_t u16Type) {
  return strRowText(BLOCK_TYPE_NAMES, u16Type, "");
}

String strGetDataFormatName(std::uint16_t u16Format) {
  return strRowText(DATA_FORMAT_NAMES, u16Format, "");
}

String strGetLengthTypeName(std::uint16_t u16Type) {
  return strRowText(LENGTH_TYPE_NAMES, u16Type, "");
}

String strGetBlockDataLengthTypeName(std::uint16_t u16Type) {
  return strRowText(BLOCK_DATA_LENGTH_TYPE_NAMES, u16Type, "");
}

// The end row stops each search before it is compared, so neither the empty
// name nor TABLE_END_ID is ever found.
std::uint16_t u16GetPacketTypeIdByName(const String& strName) {
  for (const TTableEntry& row : NET_PACKET_TYPES) {
    if (row.u16Id == TABLE_END_ID) break;
    if (row.strGetTableEntryName() == strName) return row.u16Id;
  }
  return 0;
}

String strGetNetPacketTypeName(std::uint16_t u16Id) {
  for (const TTableEntry& row : NET_PACKET_TYPES) {
    if (row.u16Id == TABLE_END_ID) break;
    if (row.u16Id == u16Id) return row.strGetTableEntryName();
  }
  return "0";
}

std::uint16_t u16GetMessageVariableId(const String& strName) {
  const String strWanted = strUpperAscii(strName);
  for (const TTableEntry& row : MESSAGE_VARIABLES) {
    if (row.u16Id == TABLE_END_ID) break;
    if (strUpperAscii(row.strGetTableEntryName()) == strWanted) return row.u16Id;
  }
  return TABLE_END_ID;
}

std::uint32_t u32GetPairCount(std::span<const TCounterPair> table) {
  std::uint32_t u32Count = 0;
  while (u32Count < table.size() &&
         !(table[u32Count].u32Shown == PAIR_END && table[u32Count].u32Device == PAIR_END)) {
    ++u32Count;
  }
  return u32Count;
}

std::uint32_t u32GetPairIndex(std::span<const TCounterPair> table, std::uint32_t u32DeviceValue) {
  const std::uint32_t u32Count = u32GetPairCount(table);
  std::uint32_t u32Index = 0;
  while (u32Index < u32Count && table[u32Index].u32Device != u32DeviceValue) ++u32Index;
  return u32Index;
}

std::uint32_t u32GetConnectionColumnCount() { return u32CountTitles(CONNECTION_COLUMN_TITLES); }

std::uint32_t u32GetPacketColumnCount() { return u32CountTitles(PACKET_COLUMN_TITLES); }

std::int32_t i32GetComPortIndex(const String& strPort) {
  const String strNumber = strPort.size() > 3 ? strPort.substr(3) : String();
  const std::int32_t i32Number = StrToInt(strNumber);
  if (i32Number == std::numeric_limits<std::int32_t>::min()) {
    throw EConvertError("'" + strNumber + "' is no port number");
  }
  return i32Number - 1;
}

std::uint8_t u8GetPortTypeCode(char cType) {
  switch (cType) {
    case '1':
      return 2;
    case '2':
      return 3;
    default:
      return 0;
  }
}

std::uint8_t u8GetPortTypeCode(const String& strText) {
  return strText.empty() ? 0 : u8GetPortTypeCode(strText[0]);
}

void vResetRect(TRectangle& rect) { rect = TRectangle{0, 0, 0, 0}; }

bool bIsPointInRect(const TRectangle& rect, std::int32_t i32X, std::int32_t i32Y) {
  return rect.left <= i32X && i32X <= rect.right && rect.top <= i32Y && i32Y <= rect.bottom;
}

String strGetModeValueText(const TModeValue& modeValue) {
  return NorvaBase::strIntToHexPadded(modeValue.mode, 1) +
         NorvaBase::strIntToHexPadded(static_cast<std::int32_t>(modeValue.value), 4);
}

void vSetModeValueFromText(TModeValue& modeValue, const String& strText) {
  if (strText.size() != 5) return;
  // Both fields are read before either is stored, so a failure changes nothing.
  const std::int32_t i32Mode = StrToInt(strText.substr(0, 1));
  const std::int32_t i32Value = NorvaBase::StringHexToInt(strText.substr(1, 4));
  modeValue.mode = static_cast<std::uint8_t>(i32Mode);
  modeValue.value = static_cast<std::uint32_t>(i32Value);
}
