/*
 * Translates NMS value types and list kinds between number and name, and packs "G.N" identifier
 * texts into 16 bits. Both name tables are indexed by the code itself, so the forward lookups are
 * a bounds check and the reverse ones share one linear search. The predefined identifiers go
 * through the same text parser at start-up.
 */
#include "foundation/Nms.h"

#include <cstddef>

namespace NorvaNms {

namespace {

// Position is the value, so a name may not be moved. A missing one would leave a null pointer in
// the last row.
constexpr std::array<const char*, NMS_VALUE_TYPE_COUNT> kValueTypeNames = {
    "NONE",
    "UINT8",
    "UINT16",
    "UINT32",
    "UINT64",
    "BOOLEAN",
    "INT8",
    "INT16",
    "INT32",
    "WORD",
    "STRING",
    "RSSI RECORD TYPE 1",
    "RSSI RECORD TYPE 2",
    "BYTE",
    "VIRTUAL ROUTE",
    "SOURCE ROUTE",
    "IDENTIFIER LIST",
    "DATE",
    "DATETIME",
    "ALARM BITS 1",
    "DIAGNOSTICS MESSAGE 1",
    "RSSI CALIBRATION VALUES",
    "ACCESS 1",
    "PACKET FILTER NAME",
    "PACKET FILTER HEADER",
    "PACKET FILTER LINES",
    "MIXED STRING",
    "PACKET FILTER EXTENSION",
    "ARRAY",
    "PRROUTE_ARRAY",
    "IP_ROUTE_ARRAY",
    "IP_ADDR_ARRAY",
};

constexpr std::array<const char*, NMS_LIST_KIND_COUNT> kListKindNames = {"DYNAMIC", "STATIC"};

template <std::size_t N>
std::uint8_t u8IndexOfName(const std::array<const char*, N>& table, const String& strName) {
  for (std::size_t i = 0; i < N; ++i) {
    if (strName == table[i]) return static_cast<std::uint8_t>(i);
  }
  // No match looks the same as a match on row 0.
  return 0;
}

}  // namespace

String strGetNmsValueTypeName(TdNmsValueType u8ValueType) {
  return u8ValueType < kValueTypeNames.size() ? kValueTypeNames[u8ValueType] : "";
}

TdNmsValueType u8GetNmsValueTypeByName(const String& strName) {
  return u8IndexOfName(kValueTypeNames, strName);
}

bool bIsNmsIntegerType(TdNmsValueType u8ValueType) {
  // These are row numbers of kValueTypeNames; 10, left out, is "STRING".
  switch (u8ValueType) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:
    case 11: case 12: case 13: case 19: case 20:
      return true;
    default:
      return false;
  }
}

String strGetNmsListKindName(TdNmsListKind u8ListKind) {
  return u8ListKind < kListKindNames.size() ? kListKindNames[u8ListKind] : "";
}

TdNmsListKind u8GetNmsListKindByName(const String& strName) {
  return u8IndexOfName(kListKindNames, strName);
}

std::uint16_t u16NmsIdFromText(const String& strText) {
  if (strText.size() <= 2) return 0;
  const std::size_t nPoint = strText.find('.');
  // A text without a point fails here too, as npos is neither 1 nor 2.
  if (nPoint != 1 && nPoint != 2) return 0;
  const auto u32Group = static_cast<std::uint32_t>(StrToInt(strText.substr(0, nPoint)));
  const auto u32Number = static_cast<std::uint32_t>(StrToInt(strText.substr(nPoint + 1)));
  // A number above 4095 carries into the group: "1.5000" and "2.904" both give 9096.
  return static_cast<std::uint16_t>((u32Group << 12) + u32Number);
}

const std::array<std::uint16_t, 9> NMS_PREDEFINED_IDS = {
    u16NmsIdFromText("1.3100"), u16NmsIdFromText("1.3101"), u16NmsIdFromText("1.3102"),
    u16NmsIdFromText("1.3103"), u16NmsIdFromText("1.3104"), u16NmsIdFromText("1.3105"),
    u16NmsIdFromText("1.3106"), u16NmsIdFromText("1.3107"), u16NmsIdFromText("1.3108"),
};

}  // namespace NorvaNms
