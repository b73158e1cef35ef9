/*
 * Pins the constant texts, lookup tables and small conversion routines that other code relies on
 * by exact value. Most table tests read the first and last valid rows and then step just outside,
 * because the answer for an unknown index or name differs from table to table: an empty text,
 * "None", "0", 0, 0xFFFF or the row count. Tables with an end row are also checked for where
 * counting and searching stop. The conversion tests cover refused input and what it leaves
 * unchanged.
 */
#include "foundation/Definitions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Txmllines.h"

namespace {

TEST(Constants, HoldTheirExactTexts) {
  EXPECT_EQ(STX, String(1, '\x02'));
  EXPECT_EQ(ETX, String(1, '\x03'));
  EXPECT_EQ(CR, "\r");
  EXPECT_EQ(LF, "\n");
  EXPECT_EQ(HELP_FILE_KEY.size(), 35u);
  // The literal is split because f is a hex digit and would otherwise be read as part of the \xE4
  // escape. The tail is four bytes, which with the 31 before it makes 35.
  EXPECT_EQ(HELP_FILE_KEY.substr(31), "\xE4" "fij");
  EXPECT_EQ(VERSION_TEXT, "v1.21.1");
  EXPECT_EQ(VERSION_NUMBER, "121010");
  EXPECT_EQ(PRODUCT_TITLE, "PARVOLANE RO Rev");
  EXPECT_EQ(SETTINGS_FILE_ID, "Parvolan RO Rev Settings File");
  EXPECT_EQ(WORKSPACE_FILE_ID, "Parvolane RO Rev Workspace File");
  EXPECT_EQ(SLAVE_FILE_ID, "Norva_Vexon_PC_Slave_File");
  EXPECT_EQ(MAX_SLAVE_COUNT, 126u);
  EXPECT_EQ(KEY_STEM_WORKSPACE.size(), 23u);
  EXPECT_EQ(KEY_STEM_SETTINGS.size(), 27u);
  EXPECT_EQ(KEY_STEM_SLAVE.size(), 33u);
}

TEST(TextHolders, StartAsNulsAndIgnoreIndexesOutsideTheFour) {
  // An unset holder is 64 NUL characters long and not empty, so a test for an empty text would not
  // recognise it.
  EXPECT_EQ(strGetTextHolder(thSlaveKey), String(64, '\0'));
  // The holders are reached through free functions, so the caption set here outlives this test.
  vSetTextHolder(thCaption, PRODUCT_TITLE + " " + VERSION_TEXT);
  EXPECT_EQ(strGetTextHolder(thCaption), "PARVOLANE RO Rev v1.21.1");
  // Valid indexes are 0 to 3. Writing to index 4 is dropped without an error, and reading it gives
  // an empty text.
  vSetTextHolder(4, "x");
  EXPECT_EQ(strGetTextHolder(4), "");
}

// Row counts and first/last rows of every index table, and the lookups'
// answers outside them.
TEST(IndexLookups, GiveTheRowsAndDefinedTextsOutside) {
  // Slave types answer "None" for an unknown index, while the other lookups here answer with an
  // empty text. Negative values are tried where the index can be signed.
  const struct {
    String got;
    const char* expected;
  } cases[] = {
      {strGetPacketTypeName(0), "NONE"},
      {strGetPacketTypeName(4), "SET"},
      {strGetPacketTypeName(16), "P2P_NACK"},
      {strGetPacketTypeName(25), "RST"},
      {strGetPacketTypeName(26), ""},
      {strGetPacketTypeDescription(0), "None"},
      {strGetPacketTypeDescription(10), "Get Safe-Mode Settings"},
      {strGetPacketTypeDescription(25), "Reset Counter Ports"},
      {strGetPacketTypeDescription(26), ""},
      {strGetSlaveTypeName(4), "Dravik 100"},
      {strGetSlaveTypeName(5), "Lumo"},
      {strGetSlaveTypeName(6), "None"},
      {strGetSlaveTypeName(-1), "None"},
      {strGetSafeModeName(4), "Defined Ports"},
      {strGetSafeModeName(5), ""},
      {strGetSafeModeName(-128), ""},
      {strGetCommAlarmText(3), "Invalid response from slave!"},
      {strGetCommAlarmText(4), ""},
      {strGetAnalogAlarmText(1), "Critically high value (>20mA)!"},
      {strGetAnalogAlarmText(4), "Low value (User defined low alarm)!"},
      {strGetAnalogAlarmText(0xFFFF), ""},
      {strGetConnectionStateName(0), "Idle"},
      {strGetConnectionStateName(7), "Ping"},
      {strGetConnectionStateName(8), ""},
      {strGetGeneralPacketTypeName(4), "<STX><DATA LEN><DATA>"},
      {strGetGeneralPacketTypeName(5), "Custom DataPacket"},
      {strGetGeneralPacketTypeName(6), ""},
      {strGetBlockTypeName(4), "Length"},
      {strGetBlockTypeName(5), ""},
      {strGetDataFormatName(3), "Ascii Hex"},
      {strGetDataFormatName(4), ""},
      {strGetLengthTypeName(2), "Static"},
      {strGetLengthTypeName(3), ""},
      {strGetBlockDataLengthTypeName(3), "Defined by Block"},
      {strGetBlockDataLengthTypeName(4), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  // These tables are indexed directly, with no lookup to catch a bad index, so the caller has to
  // stay inside the rows.
  EXPECT_STREQ(VEXON_PACKET_TYPES[13].acDescription, "Set Version");
  EXPECT_STREQ(VEXON_PACKET_TYPES[22].acDescription, "Get Lumo Data");
  EXPECT_STREQ(PORT_TYPE_CHARS, "FF12FF");
  EXPECT_EQ(MODULE_DATA_LENGTHS[4], 18);
  EXPECT_STREQ(ACTION_TRIGGER_TYPE_NAMES[13], "Critically High analog value alarm OFF");
  EXPECT_STREQ(ACTION_TIME_TYPE_NAMES[2], "Daily");
  EXPECT_STREQ(POPUP_TYPE_NAMES[2], "Warning");
  EXPECT_STREQ(ACTION_TYPE_NAMES[6], "Show PopUp Message");
}

TEST(LineKinds, NamedByTheirKind) {
  const struct {
    TdXMLLineType tdType;
    const char* expected;
  } cases[] = {
      {xltNodeOpen, "NODE OPEN"}, {xltNodeClose, "NODE_CLOSE"}, {xltAttribute, "ATTRIBUTE"},
      {xltComment, "COMMENT"},    {xltText, "TEXT"},             {xltUnknown, "UNKNOWN"},
      {xltNone, "NONE"},
  };
  // The enum value is itself the row number, so the names must stay in the order of the enum.
  for (const auto& c : cases) EXPECT_STREQ(XML_LINE_TYPE_NAMES[c.tdType], c.expected);
}

TEST(MessageTypes, EveryRowCarriesItsRowNumber) {
  for (std::uint16_t id = 0; id < 48; ++id) {
    EXPECT_EQ(NET_PACKET_TYPES[id].u16Id, id);
    // The way back also proves that the 48 names differ: two rows sharing a name could not both
    // get their own number.
    EXPECT_EQ(u16GetPacketTypeIdByName(strGetNetPacketTypeName(id)), id);
  }
  // The end row sits at index 48, directly after the last message type. Its special id and empty
  // name keep it apart from the real rows.
  EXPECT_EQ(NET_PACKET_TYPES[48].u16Id, TABLE_END_ID);
  EXPECT_EQ(NET_PACKET_TYPES[48].strGetTableEntryName(), "");
  // The serial rows follow the command codes, without the three P2P ones.
  EXPECT_EQ(strGetNetPacketTypeName(23), "OLDSET");
  EXPECT_EQ(strGetNetPacketTypeName(33), "GCD");
}

TEST(MessageTypes, SearchesAreExactAndStopAtTheEndRow) {
  const struct {
    const char* name;
    std::uint16_t id;
  } byName[] = {{"Error", 0},        {"SlaveRemoteSetResponse", 47}, {"ServerAck", 2},
                {"serverack", 0},    {"SERVERACK", 0},               {"", 0},
                {"ServerAck ", 0},   {"ServerAuthenticationRequestResponse", 15}};
  // A name that isn't found gives 0, which is also the number of "Error", so the result alone
  // can't tell the two apart. Case and trailing blanks count.
  for (const auto& c : byName) EXPECT_EQ(u16GetPacketTypeIdByName(c.name), c.id) << c.name;
  EXPECT_EQ(strGetNetPacketTypeName(0), "Error");
  EXPECT_EQ(strGetNetPacketTypeName(47), "SlaveRemoteSetResponse");
  // A number outside the table gives the text "0", not an empty one as in the index tables above.
  EXPECT_EQ(strGetNetPacketTypeName(48), "0");
  EXPECT_EQ(strGetNetPacketTypeName(0xFFFF), "0");
}

TEST(MessageVariables, MatchWithoutRegardToCase) {
  const struct {
    const char* name;
    std::uint16_t id;
  } cases[] = {{"$PortValue", 5},      {"$portVALUE", 5}, {"$SlaveAlarmType", 6},
               {"$PortAlarmType", 7},  {"$SlaveName", 0}, {"$Nothing", 0xFFFF},
               {"", 0xFFFF},           {"PortValue", 0xFFFF}};
  // 0 is a real id here, held by "$SlaveName", so an unknown name gives 0xFFFF instead. The dollar
  // sign is part of the name.
  for (const auto& c : cases) EXPECT_EQ(u16GetMessageVariableId(c.name), c.id) << c.name;
}

TEST(ColumnTables, CountTheTitlesBeforeLast) {
  EXPECT_EQ(u32GetConnectionColumnCount(), 7u);
  EXPECT_EQ(u32GetPacketColumnCount(), 8u);
  EXPECT_STREQ(CONNECTION_COLUMN_TITLES[6], "Bytes In Buffer");
  EXPECT_STREQ(PACKET_COLUMN_TITLES[7], "VTTL");
}

TEST(PairTables, CountAndSearchStopAtTheEndPair) {
  // The seven rows are 0 to 6. A search without a match returns the count, so the result must be
  // compared with the count before it is used as an index.
  EXPECT_EQ(u32GetPairCount(COUNTER_PAIR_TABLE_1), 7u);
  EXPECT_EQ(u32GetPairIndex(COUNTER_PAIR_TABLE_1, 10), 3u);
  EXPECT_EQ(u32GetPairIndex(COUNTER_PAIR_TABLE_1, 3), 7u);
  EXPECT_EQ(u32GetPairIndex(COUNTER_PAIR_TABLE_1, 0), 0u);
  // The end pair's device value is never found.
  EXPECT_EQ(u32GetPairIndex(COUNTER_PAIR_TABLE_1, PAIR_END), 7u);
  // Row 0 holds device value 0 and is left out of the division rule. In row 3 the device value 10
  // belongs to the shown value 5, since 50 / 5 = 10.
  for (std::uint32_t i = 1; i < 7; ++i) {
    EXPECT_EQ(COUNTER_PAIR_TABLE_1[i].u32Device, 50 / COUNTER_PAIR_TABLE_1[i].u32Shown);
  }
  // A table without an end pair is counted to its last row, never past it.
  const TCounterPair unterminated[] = {{1, 2}, {3, 4}};
  EXPECT_EQ(u32GetPairCount(unterminated), 2u);
  EXPECT_EQ(u32GetPairIndex(unterminated, 9), 2u);
}

TEST(PairTables, SecondTableKeepsItsKnownRowsAndItsRule) {
  // A reference keeps the array type, and with it the table's length, where a plain auto would
  // leave just a pointer.
  const auto& table = COUNTER_PAIR_TABLE_2;
  ASSERT_EQ(u32GetPairCount(table), 2055u);
  EXPECT_EQ(table[0].u32Shown, 0u);
  EXPECT_EQ(table[0].u32Device, 0u);
  const struct {
    std::uint32_t row;
    std::uint32_t shown;
    std::uint32_t device;
  } known[] = {{1, 20, 62835},    {2, 23, 60103},    {3, 24, 57598},   {4, 25, 55295},
               {29, 50, 27647},   {79, 100, 13823},  {479, 500, 2764}, {979, 1000, 1382},
               {1179, 1200, 1151}, {1180, 1202, 1150}, {2052, 4955, 278}, {2053, 4973, 277},
               {2054, 4991, 276}};
  for (const auto& k : known) {
    EXPECT_EQ(table[k.row].u32Shown, k.shown) << "row " << k.row;
    EXPECT_EQ(table[k.row].u32Device, k.device) << "row " << k.row;
    // Finding each known device value at its own row shows that no earlier row holds the same one.
    EXPECT_EQ(u32GetPairIndex(table, k.device), k.row);
  }
  // The loop starts at 2 because row 1 fits neither rule: its device value is above that of row 0,
  // and 1382400 / 20 - 1 is 69119, not 62835.
  for (std::uint32_t row = 2; row < 2055; ++row) {
    const TCounterPair& pair = table[row];
    ASSERT_GT(pair.u32Shown, table[row - 1].u32Shown) << "row " << row;
    ASSERT_LT(pair.u32Device, table[row - 1].u32Device) << "row " << row;
    // For 1000 the formula gives 1382.4 - 1 = 1381.4 and the table holds 1382, which is within the
    // allowed distance of 1.
    const double dIdeal = 1382400.0 / pair.u32Shown - 1;
    ASSERT_LE(std::abs(pair.u32Device - dIdeal), 1.0) << "row " << row;
    // Whole hertz up to 1200, then every device value down to 276.
    if (row <= 1179) {
      // Row 979 shows 1000, since 979 + 21 = 1000.
      ASSERT_EQ(pair.u32Shown, row + 21) << "row " << row;
    }
    if (row >= 1180) {
      // The last row, 2054, gives 1150 - 874 = 276.
      ASSERT_EQ(pair.u32Device, 1150 - (row - 1180)) << "row " << row;
    }
  }
  EXPECT_EQ(table[2055].u32Shown, PAIR_END);
  EXPECT_EQ(table[2055].u32Device, PAIR_END);
}

TEST(RadioBands, HoldTheChannelPlan) {
  const struct {
    const char* name;
    std::uint16_t channels;
    std::uint32_t first;
  } bands[] = {{"868.0125 - 868.5875 MHz", 24, 868012500}, {"868.6125 - 868.6875 MHz", 4, 868612500},
               {"868.7125 - 869.1875 MHz", 20, 868712500}, {"869.2625 - 869.2875 MHz", 2, 869262500},
               {"Not available", 0, 0},                    {"869.4125 - 869.6375 MHz", 10, 869412500},
               {"869.6625 - 869.6875 MHz", 2, 869662500},  {"869.7125 - 869.9875 MHz", 12, 869712500}};
  for (std::size_t b = 0; b < 8; ++b) {
    const TSubBand& band = SubBandTable[b];
    EXPECT_STREQ(band.acName, bands[b].name);
    EXPECT_EQ(band.u16ChannelCount, bands[b].channels);
    // The second field is 100 for a band with channels and 0 for the one that has none.
    EXPECT_EQ(band.u16SecondField, bands[b].channels == 0 ? 0 : 100) << b;
    for (std::uint32_t i = 0; i < SUB_BAND_SLOTS; ++i) {
      // Channels lie 25000 Hz apart, and slots past the channel count must be 0. Band 7 has 12
      // channels, so its last is 869712500 + 11 * 25000 = 869987500.
      const std::uint32_t expected = i < bands[b].channels ? bands[b].first + i * 25000 : 0;
      EXPECT_EQ(band.au32Frequencies[i], expected) << "band " << b << " slot " << i;
    }
  }
  // The band names state their own last channel.
  EXPECT_EQ(SubBandTable[0].au32Frequencies[23], 868587500u);
  EXPECT_EQ(SubBandTable[7].au32Frequencies[11], 869987500u);
}

TEST(ComPortIndex, ReadsTheNumberAfterThreeLetters) {
  // The index is the port number less one, so COM3 gives 2.
  EXPECT_EQ(i32GetComPortIndex("COM3"), 2);
  EXPECT_EQ(i32GetComPortIndex("COM1"), 0);
  EXPECT_EQ(i32GetComPortIndex("COM12"), 11);
  // COM0 is not refused but gives -1, so callers have to check for a negative index.
  EXPECT_EQ(i32GetComPortIndex("COM0"), -1);
  // Missing digits, trailing letters and numbers beyond 32 bits throw. The smallest 32-bit number
  // is among them because taking one from it would overflow.
  for (const char* bad : {"COM", "", "COMx", "COM1a", "COM-2147483648", "COM99999999999"}) {
    EXPECT_THROW(i32GetComPortIndex(bad), EConvertError) << bad;
  }
}

TEST(SmallRoutines, PortTypeCodesAndRectangles) {
  EXPECT_EQ(u8GetPortTypeCode("1"), 2);
  // The first character decides and the rest is ignored, so "2x" counts as 2 and gives 3. Other
  // characters and an empty text give 0.
  EXPECT_EQ(u8GetPortTypeCode("2x"), 3);
  EXPECT_EQ(u8GetPortTypeCode("F"), 0);
  EXPECT_EQ(u8GetPortTypeCode(""), 0);

  // All four edges belong to the rectangle: x from 10 to 30 and y from 20 to 40, both ends
  // included.
  TRectangle rect{10, 20, 30, 40};
  const struct {
    std::int32_t x, y;
    bool inside;
  } points[] = {{10, 20, true},  {30, 40, true},  {10, 40, true},  {30, 20, true},  {20, 30, true},
                {9, 30, false},  {31, 30, false}, {20, 19, false}, {20, 41, false}};
  for (const auto& p : points) EXPECT_EQ(bIsPointInRect(rect, p.x, p.y), p.inside) << p.x << "," << p.y;
  vResetRect(rect);
  // After the reset all edges are 0, and because edges count as inside, the point 0, 0 is still a
  // hit.
  EXPECT_TRUE(bIsPointInRect(rect, 0, 0));
  EXPECT_FALSE(bIsPointInRect(rect, 1, 0));
}

TEST(ModeValue, TextFormRoundTripsAndRefusesOtherLengths) {
  TModeValue record{2, 0x1F};
  // The text has one digit for the mode and four for the value, five in all: 2 and 1F become "2"
  // and "001F".
  EXPECT_EQ(strGetModeValueText(record), "2001F");
  // Both fields are cleared first, so the values below can come only from the text.
  record = {0, 0};
  vSetModeValueFromText(record, "2001F");
  EXPECT_EQ(record.mode, 2);
  EXPECT_EQ(record.value, 31u);
  // Wider values keep their most significant digits.
  EXPECT_EQ(strGetModeValueText(TModeValue{0x1A, 0x12345}), "11234");

  // Texts of 4, 6 or 0 characters are ignored without an exception, so the caller gets no sign
  // that nothing was stored.
  for (const char* text : {"3001", "300100", ""}) {
    vSetModeValueFromText(record, text);
    EXPECT_EQ(record.mode, 2) << text;
    EXPECT_EQ(record.value, 31u) << text;
  }
  // A bad field throws and changes neither field.
  EXPECT_THROW(vSetModeValueFromText(record, "A0001"), EConvertError);
  try {
    // The mode digit 3 is valid here and the value is not. The mode must still stay 2, so both
    // parts have to be converted before either is stored.
    vSetModeValueFromText(record, "300G1");
    ADD_FAILURE() << "bad hex accepted";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message.find("Invalid HexString"), String::npos);
  }
  EXPECT_EQ(record.mode, 2);
  EXPECT_EQ(record.value, 31u);
}

}  // namespace
