/*
 * Pins down a byte buffer whose writes append and whose reads, extractions and deletions are cut
 * to the bytes present. strRead, strExtract, vDelete and the expected texts count positions from
 * 1, with 0 selecting nothing, while vSeek and u8GetByte count from 0. u32Read moves a shared
 * position that vSeek sets, so the order of those calls matters. The last test sends data through
 * a temporary directory.
 */
#include "foundation/StreamBuffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

TStreamBuffer Buffer(const String& strData) {
  TStreamBuffer buffer;
  buffer.vWriteString(strData);
  return buffer;
}

TEST(StreamBuffer, WritesAppendWhereverThePositionIs) {
  TStreamBuffer buffer;
  buffer.vWriteString("AB");
  buffer.vSeekStart();
  buffer.vWrite("\0C", 2);
  TStreamBuffer other = Buffer("DE");
  buffer.vWriteBuffer(other);
  // Source and target are the same object here: its six bytes must be taken as they stood before
  // growing, giving twelve.
  buffer.vWriteBuffer(buffer);
  EXPECT_EQ(buffer.strGetString(), String("AB\0CDEAB\0CDE", 12));
  EXPECT_EQ(buffer.u32GetSize(), 12u);
  buffer.vWrite(nullptr, 5);
  EXPECT_EQ(buffer.u32GetSize(), 12u);
  buffer.vClear();
  EXPECT_EQ(buffer.u32GetSize(), 0u);
  EXPECT_EQ(buffer.strGetString(), "");
}

TEST(StreamBuffer, ReadsGiveOnlyTheBytesThatExist) {
  TStreamBuffer buffer = Buffer("ABCDEF");
  // Position plus count can wrap in 32 bits: 2 + UINT32_MAX is 1. The row with those numbers still
  // expects everything from B on.
  const struct {
    std::uint32_t position, count;
    const char* text;
  } cases[] = {{1, 2, "AB"},  {5, 9, "EF"},  {6, 1, "F"}, {7, 1, ""},
               {0, 2, ""},    {3, 0, ""},    {2, UINT32_MAX, "BCDEF"},
               {UINT32_MAX, UINT32_MAX, ""}};
  for (const auto& c : cases) EXPECT_EQ(buffer.strRead(c.position, c.count), c.text) << c.position;
  EXPECT_EQ(buffer.u32GetSize(), 6u);

  char acData[4] = {};
  // Offset 4 counts from 0, so only E and F remain: the request for four bytes yields 2 and the
  // next one 0.
  buffer.vSeek(4);
  EXPECT_EQ(buffer.u32Read(acData, 4), 2u);
  EXPECT_EQ(String(acData, 2), "EF");
  EXPECT_EQ(buffer.u32Read(acData, 4), 0u);
  buffer.vSeek(UINT32_MAX);
  EXPECT_EQ(buffer.u32Read(acData, 1), 0u);
  buffer.vSeekStart();
  EXPECT_EQ(buffer.u32Read(acData, 1), 1u);
  EXPECT_EQ(buffer.u32Read(nullptr, 1), 0u);

  EXPECT_EQ(buffer.u8GetByte(2), 'C');
  EXPECT_EQ(buffer.u8GetByte(6), 0);
  EXPECT_EQ(buffer.pGetMemory()[5], 'F');
}

TEST(StreamBuffer, ExtractAndDeleteConsumeTheNamedBytes) {
  TStreamBuffer buffer = Buffer("ABCDEF");
  EXPECT_EQ(buffer.strExtract(1, 2), "AB");
  EXPECT_EQ(buffer.strGetString(), "CDEF");
  EXPECT_EQ(buffer.strExtract(0, 2), "");
  EXPECT_EQ(buffer.strGetString(), "CDEF");
  // The bytes before the position stay.
  EXPECT_EQ(buffer.strExtract(2, 2), "DE");
  EXPECT_EQ(buffer.strGetString(), "CF");

  const struct {
    std::uint32_t position, count;
    const char* left;
  } cases[] = {{1, 10, ""},   {1, 0, "ABCDEF"}, {0, 3, "ABCDEF"}, {7, 1, "ABCDEF"},
               {6, 5, "ABCDE"}, {2, UINT32_MAX, "A"}, {UINT32_MAX, 2, "ABCDEF"}};
  for (const auto& c : cases) {
    TStreamBuffer data = Buffer("ABCDEF");
    data.vDelete(c.position, c.count);
    EXPECT_EQ(data.strGetString(), c.left) << c.position << "," << c.count;
  }
}

TEST(StreamBuffer, FilesRoundTripByteForByte) {
  char acDir[] = "/tmp/streambufferXXXXXX";
  ASSERT_NE(mkdtemp(acDir), nullptr);
  const String strFile = String(acDir) + "/data.bin";
  String strAll;
  // All 256 byte values, NUL and line ends included, would expose text translation or a stop at
  // NUL.
  for (int i = 0; i < 256; ++i) strAll.push_back(static_cast<char>(i));
  Buffer(strAll).vSaveToFile(strFile);
  // Loading must replace the earlier content, not append to it.
  TStreamBuffer loaded = Buffer("old");
  loaded.vLoadFromFile(strFile);
  EXPECT_EQ(loaded.strGetString(), strAll);

  // A failed load leaves the loaded bytes in place.
  EXPECT_THROW(loaded.vLoadFromFile(String(acDir) + "/missing"), Exception);
  EXPECT_EQ(loaded.strGetString(), strAll);
  EXPECT_THROW(loaded.vSaveToFile(String(acDir) + "/no/such/dir"), Exception);
  // The file goes first because rmdir removes only an empty directory.
  unlink(strFile.c_str());
  rmdir(acDir);
}

}  // namespace
