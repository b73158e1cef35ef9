// Definitions of the NMS identifier model: value types, list kinds, the
// identifier text form, and the identifiers, file name and tree keys of the
// NMS identifier file.
//
// Everything lives in the namespace NorvaNms; the framing characters STX,
// ETX, CR and LF are those of the shared definitions (foundation/Definitions.h).
// Constants and stateless lookups only: any thread may call them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/SysUtils.h"

namespace NorvaNms {

using TdNmsValueType = std::uint8_t;
using TdNmsListKind = std::uint8_t;

inline constexpr std::uint32_t NMS_VALUE_TYPE_COUNT = 32;
inline constexpr std::uint32_t NMS_LIST_KIND_COUNT = 2;

// The value type's name, e.g. 1 gives "UINT8"; "" for a value past the table.
String strGetNmsValueTypeName(TdNmsValueType u8ValueType);
// The value type whose name equals the text exactly (case-sensitive); 0
// ("NONE") when none does.
TdNmsValueType u8GetNmsValueTypeByName(const String& strName);
// True for the types that hold an integer: 1 to 9, 11, 12, 13, 19 and 20.
bool bIsNmsIntegerType(TdNmsValueType u8ValueType);

// "DYNAMIC" (0) or "STATIC" (1); "" for any other value.
String strGetNmsListKindName(TdNmsListKind u8ListKind);
// The list kind whose name equals the text exactly; 0 when none does.
TdNmsListKind u8GetNmsListKindByName(const String& strName);

// Parses "G.N" into G * 4096 + N, kept to 16 bits. A text of 2 characters or
// fewer, or whose first '.' is not its second or third character, gives 0;
// G or N that is no decimal integer throws EConvertError.
std::uint16_t u16NmsIdFromText(const String& strText);

// The NMS identifier file.
inline const String NMS_ID_FILE_NAME = "Norva NMS ID File";
inline const String NMS_ID_FILE_ID = "NORVA_NMS_ID_FILE_0001";
inline const String NMS_ID_FILE_DEFAULT_NAME = "NorvaNMS.ID";

// Tree keys of the NMS identifier file.
inline const String KEY_FILE_INFO = "FILE_INFO";
inline const String KEY_NMS_ERROR_LIST = "NMS_ERROR_LIST";
inline const String KEY_NMS_ERROR = "NMS_ERROR";
inline const String KEY_NMS_ID_LIST = "NMS_ID_LIST";
inline const String KEY_NMS_ID = "NMS_ID";
inline const String KEY_NMS_DESCRIPTION = "NMS_DESCRIPTION";
inline const String KEY_NMS_TYPE = "NMS_TYPE";
inline const String KEY_NMS_READABLE = "NMS_READABLE";
inline const String KEY_NMS_WRITABLE = "NMS_WRITABLE";
inline const String KEY_COMMAND = "COMMAND";
inline const String KEY_VALUE_TYPE = "VALUE_TYPE";
inline const String KEY_STATIC_CHOISES = "STATIC_CHOISES";
inline const String KEY_STATIC_VALUES = "STATIC_VALUES";
inline const String KEY_STATIC_DESCRIPTIONS = "STATIC_DESCRIPTIONS";
inline const String KEY_DESCRIPTION = "DESCRIPTION";
inline const String KEY_VALUE = "VALUE";
inline const String KEY_VALUE_DESCRIPTION = "VALUE_DESCRIPTION";
inline const String KEY_COMMAND_NAME = "COMMAND_NAME";
inline const String KEY_COMMAND_PARAMETERS = "COMMAND_PARAMETERS";
inline const String KEY_CREATION_DATE = "CREATION_DATE";
inline const String KEY_VERSION = "VERSION";
inline const String KEY_NMS_ERROR_COUNT = "NMS_ERROR_COUNT";
inline const String KEY_NMS_ID_COUNT = "NMS_ID_COUNT";

// The predefined identifiers "1.3100" to "1.3108" (7196 to 7204), parsed from
// their texts when the program starts.
extern const std::array<std::uint16_t, 9> NMS_PREDEFINED_IDS;

}  // namespace NorvaNms
