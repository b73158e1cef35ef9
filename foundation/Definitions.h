// Shared definitions: the global constants, the fixed name tables of the
// system's enumerations, two small records with their text forms, and the
// lookups over the tables.
//
// Every table is an array of fixed-size rows in a fixed order; a text slot
// holds its text followed by NUL characters. The tables and constants are
// constant-initialised (no start-up order to respect) and read-only, so any
// thread may read them. The only mutable state, the four text holders, sits
// behind a lock. Every lookup checks its index or stops at the end of its
// table: a value outside a table gets the result named at the routine.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/SysUtils.h"

// ---------------------------------------------------------------- constants

inline const String STX("\x02");
inline const String ETX("\x03");
inline const String CR("\x0D");
inline const String LF("\x0A");

// Windows-1252 bytes (the key seals the help file that ships with the
// program), 35 characters; the string break keeps 'f' out of the escape.
inline const String HELP_FILE_KEY("qzu4hr7x0mwpl+b\xF6nv\xE5tc3ke+da81rs\xE4" "fij");
inline const String HELP_FILE_ID("Help File Editor File");
inline const String HELP_FILE_NAME("Parvolane_RO_Rev.help");

inline const String VERSION_TEXT("v1.21.1");
inline const String VERSION_NUMBER("121010");
inline const String PRODUCT_TITLE("PARVOLANE RO Rev");

inline const String SETTINGS_FILE_ID("Parvolan RO Rev Settings File");
inline const String WORKSPACE_FILE_ID("Parvolane RO Rev Workspace File");
inline const String SLAVE_FILE_ID("Norva_Vexon_PC_Slave_File");

// The most slave windows that may be open at once.
inline constexpr std::uint32_t MAX_SLAVE_COUNT = 126;

// Material from which the main window builds the run-time keys of the
// protected files; changing one makes the files sealed with it unreadable.
inline const String KEY_STEM_WORKSPACE("J65mncaLHXuuMnoIz9rwkxz");
inline const String KEY_STEM_SETTINGS("CZvo8SfdcG12WGSPmaNLb3mR9KB");
inline const String KEY_STEM_SLAVE("YpoCAWYNL7WfN8VDLQ0LR4KVDz9rtCp9r");

// ------------------------------------------------------------- text holders

// Four texts, each 64 NUL characters until written. The main window writes
// them once in its constructor; readers may be on any thread (the lock makes
// a late write safe too). An index outside the four: a write does nothing,
// a read gives the empty text.
enum TdTextHolder : std::uint32_t {
  thCaption = 0,
  thWorkspaceKey = 1,
  thSettingsKey = 2,
  thSlaveKey = 3,
};
inline constexpr std::uint32_t TEXT_HOLDER_COUNT = 4;
inline constexpr std::uint32_t TEXT_HOLDER_LENGTH = 64;

void vSetTextHolder(std::uint32_t u32Holder, const String& strText);
String strGetTextHolder(std::uint32_t u32Holder);

// ----------------------------------------------------------- row types

// A row of the tables that carry an identifier: message types and message
// variables. Such a table ends with the row {TABLE_END_ID, ""}.
struct TTableEntry {
  std::uint16_t u16Id;
  char acName[64];

  String strGetTableEntryName() const;
};
inline constexpr std::uint16_t TABLE_END_ID = 0xFFFF;

// A device command code: its mnemonic in the Vexon packet and its display name.
struct TVexonPacketType {
  char acMnemonic[10];
  char acDescription[64];
};

// A counter output frequency: the value the operator sees and the value sent
// to the device. A pair table ends with {PAIR_END, PAIR_END}.
struct TCounterPair {
  std::uint32_t u32Shown;
  std::uint32_t u32Device;
};
inline constexpr std::uint32_t PAIR_END = 0xFFFFFFFF;

// A sub band of the radio channel plan; frequency slots past the channel
// count hold 0. The second field is stored for the table's layout only.
inline constexpr std::uint32_t SUB_BAND_SLOTS = 32;
inline constexpr std::uint32_t CHANNEL_SPACING_HZ = 25000;
struct TSubBand {
  std::uint16_t u16ChannelCount;
  std::uint16_t u16SecondField;
  char acName[64];
  std::uint32_t au32Frequencies[SUB_BAND_SLOTS];
};

// ------------------------------------------------------------- name tables

// Indexed by the command code of the Vexon packet.
inline constexpr TVexonPacketType VEXON_PACKET_TYPES[26] = {
    {"NONE", "None"},
    {"6", "ACK"},
    {"F", "NACK"},
    {"PNG", "PING"},
    {"SET", "Old SET"},
    {"SET", "SET"},
    {"GET", "GET"},
    {"SLC", "SL Command"},
    {"SLR", "SL Response"},
    {"CHC", "Change Channel"},
    {"CFS", "Get Safe-Mode Settings"},
    {"CFG", "Set Safe-Mode Settings"},
    {"VER", "Get Version"},
    {"VRS", "Set Version"},
    {"P2P_SET", "P2P Set"},
    {"P2P_ACK", "P2P Ack"},
    {"P2P_NACK", "P2P Nack"},
    {"GCD", "Get Counter Data"},
    {"SCD", "Set Counter Data"},
    {"ICD", "Initial Counter Data"},
    {"SAM", "Set Auto Mode"},
    {"SDV", "Set Divider Value"},
    {"GMD", "Get Lumo Data"},
    {"SMD", "Set Lumo Data"},
    {"IMC", "Initial Lumo Data"},
    {"RST", "Reset Counter Ports"},
};

// Port type characters and module data lengths, indexed by the module code.
inline constexpr char PORT_TYPE_CHARS[7] = "FF12FF";
inline constexpr std::uint16_t MODULE_DATA_LENGTHS[6] = {0, 7, 7, 2, 18, 9};

inline constexpr char SLAVE_TYPE_NAMES[6][32] = {
    "None", "Vexon 100", "Vexon 200", "Vexon 300", "Dravik 100", "Lumo",
};

inline constexpr char SAFE_MODE_NAMES[5][32] = {
    "Normal", "Alarm Only", "Ports Low", "Ports High", "Defined Ports",
};

inline constexpr char COMM_ALARM_TEXTS[4][100] = {
    "No alarm!",
    "No response from slave!",
    "NACK response from slave!",
    "Invalid response from slave!",
};

inline constexpr char ANALOG_ALARM_TEXTS[5][100] = {
    "No alarm!",
    "Critically high value (>20mA)!",
    "Critically low value (<4mA)!",
    "High value (User defined high alarm)!",
    "Low value (User defined low alarm)!",
};

inline constexpr char ACTION_TRIGGER_TYPE_NAMES[14][64] = {
    "None",
    "Time",
    "No response from slave alarm ON",
    "No response from slave alarm OFF",
    "Digital input port state changed to UP",
    "Digital input port state changed to DOWN",
    "Low analog value alarm ON",
    "Low analog value alarm OFF",
    "High analog value alarm ON",
    "High analog value alarm OFF",
    "Critically Low analog value alarm ON",
    "Critically Low analog value alarm OFF",
    "Critically High analog value alarm ON",
    "Critically High analog value alarm OFF",
};

inline constexpr char ACTION_TIME_TYPE_NAMES[3][64] = {"None", "Once", "Daily"};

inline constexpr char POPUP_TYPE_NAMES[3][64] = {"Information", "Error", "Warning"};

inline constexpr char ACTION_TYPE_NAMES[7][64] = {
    "None",
    "Change digital output port UP",
    "Change digital output port DOWN",
    "Change digital output port STATE",
    "Execute external program",
    "Send E-Mail",
    "Show PopUp Message",
};

// Placeholder keywords of action texts; the identifiers are not in row order.
inline constexpr TTableEntry MESSAGE_VARIABLES[9] = {
    {0, "$SlaveName"},
    {1, "$PortName"},
    {2, "$FullPortDescription"},
    {3, "$Date"},
    {4, "$Time"},
    {6, "$SlaveAlarmType"},
    {7, "$PortAlarmType"},
    {5, "$PortValue"},
    {TABLE_END_ID, ""},
};

// Message types of the Vod Odavovi and the comm stack, identifier = row.
// Rows 0-17 travel between PCs, 18-41 are the serial messages (one per
// command code but the P2P ones), 42-47 concern slaves hosted elsewhere.
inline constexpr TTableEntry NET_PACKET_TYPES[49] = {
    {0, "Error"},
    {1, "ServerEmptyPacket"},
    {2, "ServerAck"},
    {3, "ServerNack"},
    {4, "ServerGetSlaveList"},
    {5, "ServerSlaveList"},
    {6, "ServerSlaveUpdate"},
    {7, "ServerSlaveClose"},
    {8, "ServerSlaveCreate"},
    {9, "ServerGetServerList"},
    {10, "ServerServerList"},
    {11, "ServerGetServerInfo"},
    {12, "ServerServerInfo"},
    {13, "ServerPing"},
    {14, "ServerAuthenticationRequest"},
    {15, "ServerAuthenticationRequestResponse"},
    {16, "ServerAuthenticationGranted"},
    {17, "ServerAuthenticationDenied"},
    {18, "CommEmptyPacket"},
    {19, "NONE"},
    {20, "ACK"},
    {21, "NACK"},
    {22, "PNG"},
    {23, "OLDSET"},
    {24, "SET"},
    {25, "GET"},
    {26, "SLC"},
    {27, "SLR"},
    {28, "CHC"},
    {29, "CFS"},
    {30, "CFG"},
    {31, "VER"},
    {32, "VRS"},
    {33, "GCD"},
    {34, "SCD"},
    {35, "ICD"},
    {36, "SAM"},
    {37, "SDV"},
    {38, "GMD"},
    {39, "SMD"},
    {40, "IMC"},
    {41, "RST"},
    {42, "SlaveEmptyPacket"},
    {43, "SlaveRemoteClose"},
    {44, "SlaveRemoteGet"},
    {45, "SlaveRemoteGetResponse"},
    {46, "SlaveRemoteSet"},
    {47, "SlaveRemoteSetResponse"},
    {TABLE_END_ID, ""},
};

inline constexpr char CONNECTION_STATE_NAMES[8][32] = {
    "Idle", "Connect", "Disconnect", "Send Data", "Send Packet", "Wait Packet", "Read Data", "Ping",
};

// Grid column titles, each table ended by "LAST".
inline constexpr char CONNECTION_COLUMN_TITLES[8][32] = {
    "Network ID", "Remote Address", "Local Port", "Remote Port",
    "Bytes Sent", "Bytes Received", "Bytes In Buffer", "LAST",
};
inline constexpr char PACKET_COLUMN_TITLES[9][32] = {
    "Description", "Name", "Id", "Sent", "Delivered", "Handled", "Timeout", "VTTL", "LAST",
};

// Counter output CO1: apart from the first row, device value = 50 / shown.
inline constexpr std::array<TCounterPair, 8> COUNTER_PAIR_TABLE_1 = {{
    {0, 0}, {1, 50}, {2, 25}, {5, 10}, {10, 5}, {25, 2}, {50, 1}, {PAIR_END, PAIR_END},
}};
// Counter output CO2: 2055 rows and the end row; how they are made is told
// at its definition.
inline constexpr std::uint32_t COUNTER_PAIR_TABLE_2_ROWS = 2055;
extern const std::array<TCounterPair, COUNTER_PAIR_TABLE_2_ROWS + 1> COUNTER_PAIR_TABLE_2;

namespace DefinitionsDetail {
constexpr TSubBand MakeSubBand(std::uint16_t u16Count, const char (&acName)[24],
                               std::uint32_t u32FirstHz) {
  TSubBand band{u16Count, 100, {}, {}};
  for (std::uint32_t i = 0; i < sizeof(acName); ++i) band.acName[i] = acName[i];
  for (std::uint32_t i = 0; i < u16Count && i < SUB_BAND_SLOTS; ++i) {
    band.au32Frequencies[i] = u32FirstHz + i * CHANNEL_SPACING_HZ;
  }
  return band;
}
}  // namespace DefinitionsDetail

// The radio channel plan, 74 channels in 8 sub bands; the fifth is empty.
inline constexpr TSubBand SubBandTable[8] = {
    DefinitionsDetail::MakeSubBand(24, "868.0125 - 868.5875 MHz", 868012500),
    DefinitionsDetail::MakeSubBand(4, "868.6125 - 868.6875 MHz", 868612500),
    DefinitionsDetail::MakeSubBand(20, "868.7125 - 869.1875 MHz", 868712500),
    DefinitionsDetail::MakeSubBand(2, "869.2625 - 869.2875 MHz", 869262500),
    TSubBand{0, 0, "Not available", {}},
    DefinitionsDetail::MakeSubBand(10, "869.4125 - 869.6375 MHz", 869412500),
    DefinitionsDetail::MakeSubBand(2, "869.6625 - 869.6875 MHz", 869662500),
    DefinitionsDetail::MakeSubBand(12, "869.7125 - 869.9875 MHz", 869712500),
};

// Names of the generic packet-format model.
inline constexpr char GENERAL_PACKET_TYPE_NAMES[6][100] = {
    "Undefined", "<STX><DATA...><ETX>", "<STX><DATA>", "<DATA><ETX>", "<STX><DATA LEN><DATA>",
    "Custom DataPacket",
};
inline constexpr char BLOCK_TYPE_NAMES[5][50] = {"Undefined", "Data", "STX", "ETX", "Length"};
inline constexpr char DATA_FORMAT_NAMES[4][50] = {"Undefined", "Binary", "Ascii", "Ascii Hex"};
inline constexpr char LENGTH_TYPE_NAMES[3][50] = {"Undefined", "Dynamic", "Static"};
inline constexpr char BLOCK_DATA_LENGTH_TYPE_NAMES[4][50] = {
    "Undefined", "Constant", "Variable", "Defined by Block",
};

// Display names of the tree text line kinds (TdXMLLineType), index = kind.
inline constexpr char XML_LINE_TYPE_NAMES[7][32] = {
    "NODE OPEN", "NODE_CLOSE", "ATTRIBUTE", "COMMENT", "TEXT", "UNKNOWN", "NONE",
};

// ------------------------------------------------------------ small records

// Bounds are inclusive.
struct TRectangle {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// Safe-mode setting of the Vexon packet; text form "MVVVV" (hex digits).
struct TModeValue {
  std::uint8_t mode;
  std::uint32_t value;
};

// ------------------------------------------------------------------ lookups

// Index lookups. Outside its table each gives the empty text, except
// strGetSlaveTypeName, which gives "None".
String strGetPacketTypeName(std::uint32_t u32Index);
// The device command's display name ("Set Safe-Mode Settings").
String strGetPacketTypeDescription(std::uint32_t u32Index);
String strGetSlaveTypeName(std::int8_t i8Type);
String strGetSafeModeName(std::int8_t i8Mode);
String strGetCommAlarmText(std::uint16_t u16Alarm);
String strGetAnalogAlarmText(std::uint16_t u16Alarm);
String strGetConnectionStateName(std::int8_t i8State);
String strGetGeneralPacketTypeName(std::uint16_t u16Type);
String strGetBlockTypeName(std::uint16_t u16Type);
String strGetDataFormatName(std::uint16_t u16Format);
String strGetLengthTypeName(std::uint16_t u16Type);
String strGetBlockDataLengthTypeName(std::uint16_t u16Type);
String strGetActionTriggerTypeName(std::uint8_t u8Type);
String strGetActionTimeTypeName(std::uint8_t u8Type);
String strGetActionTypeName(std::uint8_t u8Type);

// The identifier of the first message type named exactly so; 0 when none is.
std::uint16_t u16GetPacketTypeIdByName(const String& strName);
// The name of the first message type with that identifier; "0" when none has it.
String strGetNetPacketTypeName(std::uint16_t u16Id);
// The identifier of the placeholder keyword, compared without regard to
// (ASCII) case; TABLE_END_ID when no row holds it.
std::uint16_t u16GetMessageVariableId(const String& strName);

// The pairs before the end pair (all of them when the span holds none).
std::uint32_t u32GetPairCount(std::span<const TCounterPair> table);
// The index of the first pair with that device value; the pair count when
// no pair before the end pair has it.
std::uint32_t u32GetPairIndex(std::span<const TCounterPair> table, std::uint32_t u32DeviceValue);

// The titles before "LAST": 7 and 8.
std::uint32_t u32GetConnectionColumnCount();
std::uint32_t u32GetPacketColumnCount();

// ------------------------------------------------------------ small routines

// "COM3" gives 2: the first three characters dropped, the rest read as a
// decimal integer, less 1. Throws EConvertError when the rest is no 32-bit
// decimal integer or the result would not fit one.
std::int32_t i32GetComPortIndex(const String& strPort);

// Port type code of a port type character: '1' gives 2, '2' gives 3, any
// other (and the empty text) 0.
std::uint8_t u8GetPortTypeCode(char cType);
std::uint8_t u8GetPortTypeCode(const String& strText);

void vResetRect(TRectangle& rect);
bool bIsPointInRect(const TRectangle& rect, std::int32_t i32X, std::int32_t i32Y);

// The mode as 1 and the value as 4 upper-case hex digits, each cut to its
// most significant digits when it needs more.
String strGetModeValueText(const TModeValue& modeValue);
// A text of exactly 5 characters sets the mode from character 1 read as a
// decimal digit and the value from characters 2-5 read as hex; any other
// length leaves the record as it is. A bad mode digit throws EConvertError,
// bad hex the Exception "Invalid HexString"; either way the record is unchanged.
void vSetModeValueFromText(TModeValue& modeValue, const String& strText);
