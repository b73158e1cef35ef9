/*
 * Checks the zlib wrapper in three forms: in place on a stream buffer, on whole strings, and by a
 * head that picks the output limit. Expected streams come from zlib called directly, so the tests
 * compare bytes and not just round trips. Failing input must give a negative code, an empty output
 * and the same code from i32GetResult. One compressor object serves all cases of a test, so a
 * failed call must not disturb the next one.
 */
#include "foundation/Tcompressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

// A fixed seed makes the generator give the same bytes on each run, so a failure can be repeated.
String strRandomBytes(std::size_t nSize, unsigned uSeed) {
  std::mt19937 generator(uSeed);
  String strBytes(nSize, '\0');
  for (char& c : strBytes) c = static_cast<char>(generator() & 0xFF);
  return strBytes;
}

// zlib's own deflate with the parameters the system's files and frames use.
String strReferenceDeflate(const String& strText, int iLevel = 8) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, iLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives an upper limit for the compressed size, so a single deflate call with
  // Z_FINISH can reach Z_STREAM_END. It needs the initialised stream, since the bound depends on
  // the chosen parameters.
  String strOut(deflateBound(&stream, strText.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strText.data()));
  stream.avail_in = static_cast<uInt>(strText.size());
  stream.next_out = reinterpret_cast<Bytef*>(strOut.data());
  stream.avail_out = static_cast<uInt>(strOut.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // The buffer was sized for the worst case, so it is cut to the bytes really written before it is
  // compared.
  strOut.resize(stream.total_out);
  deflateEnd(&stream);
  return strOut;
}

// A zlib stream of u64Size zero bytes, built without holding them all.
String strZeroBomb(std::uint64_t u64Size) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
  // One block of 1 MiB is fed again and again, so memory use doesn't grow with the size of the
  // input.
  const String strZeros(1 << 20, '\0');
  String strOut;
  char acOut[65536];
  std::uint64_t u64Left = u64Size;
  int iFlush = Z_NO_FLUSH;
  do {
    // New input is handed over once the last chunk is used up. While output is still pending, the
    // loop comes round with the old input untouched.
    if (stream.avail_in == 0 && u64Left > 0) {
      const auto uChunk = static_cast<uInt>(std::min<std::uint64_t>(u64Left, strZeros.size()));
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strZeros.data()));
      stream.avail_in = uChunk;
      u64Left -= uChunk;
    }
    // The switch to Z_FINISH comes in the same round that hands over the last chunk, because
    // u64Left has just reached 0.
    iFlush = u64Left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_out = reinterpret_cast<Bytef*>(acOut);
    stream.avail_out = sizeof acOut;
    deflate(&stream, iFlush);
    // avail_out is what deflate left unused, so the difference is the number of bytes it wrote. A
    // completely full buffer may mean more output is waiting, which is why the loop ends only when
    // finishing leaves some room.
    strOut.append(acOut, sizeof acOut - stream.avail_out);
  } while (!(iFlush == Z_FINISH && stream.avail_out != 0));
  deflateEnd(&stream);
  return strOut;
}

// Runs the buffer form and copies out whatever the buffer holds afterwards, also on failure, so
// callers can check that a refused stream leaves nothing behind.
std::int32_t i32Inflate(TCompressor& compressor, const String& strInput, String& strOutput,
                        std::uint32_t u32Limit = TCompressor::DEFAULT_OUTPUT_LIMIT) {
  TStreamBuffer buffer;
  buffer.vWriteString(strInput);
  const std::int32_t i32Result = compressor.i32Decompress(buffer, u32Limit);
  strOutput = buffer.strGetString();
  return i32Result;
}

TEST(Compressor, RoundTripsAndMatchesZlibWithTheSystemsParameters) {
  // The third text needs the explicit length 5, since its NUL bytes would otherwise end the string
  // at once.
  const String kTexts[] = {
      "",
      "a",
      String("\0\x01\x02\xFF\0", 5),
      String(20000, 'x') + "tail",        // compressible, several output buffers
      strRandomBytes(3 * 8191 + 17, 1),   // incompressible, several input buffers
  };
  TCompressor compressor;
  for (const String& strText : kTexts) {
    TStreamBuffer buffer;
    buffer.vWriteString(strText);
    ASSERT_EQ(compressor.i32Compress(buffer), 0);
    const String strCompressed = buffer.strGetString();
    // Level 8, window 15, memory level 8: byte-identical to zlib's own.
    EXPECT_EQ(strCompressed, strReferenceDeflate(strText)) << strText.size();
    EXPECT_EQ(compressor.strCompress(strText), strCompressed);
    // Given as a head and the rest, the same stream.
    const std::string_view strView(strText);
    // The cut points cover an empty head, a cut in the middle and an empty rest. For "a" they are
    // 0, 0 and 1.
    for (const std::size_t szHead : {std::size_t{0}, strText.size() / 2, strText.size()}) {
      EXPECT_EQ(compressor.strCompress(strView.substr(0, szHead), strView.substr(szHead)), strCompressed)
          << strText.size() << " in pieces of " << szHead;
    }

    // The buffer still holds the compressed stream from above, so this call turns the same buffer
    // back into the text.
    ASSERT_EQ(compressor.i32Decompress(buffer), 0);
    EXPECT_EQ(buffer.strGetString(), strText);
    EXPECT_EQ(compressor.i32GetResult(), 0);
  }
}

TEST(Compressor, EmptyTextGivesAnEightByteStream) {
  TCompressor compressor;
  const String strStream = compressor.strCompress("");
  // Two header bytes, two for an empty deflate block and four for the checksum make eight.
  ASSERT_EQ(strStream.size(), 8u);
  // CMF 78: deflate, 32 KiB window; FLG DA: maximum-compression level class.
  EXPECT_EQ(static_cast<std::uint8_t>(strStream[0]), 0x78);
  // The two header bytes read as one number must divide by 31: 0x78DA is 30938, which is 31 * 998.
  EXPECT_EQ(static_cast<std::uint8_t>(strStream[1]), 0xDA);
  String strOut = "junk";
  EXPECT_EQ(i32Inflate(compressor, strStream, strOut), 0);
  EXPECT_EQ(strOut, "");
}

TEST(Compressor, ReadsStreamsOfAnyZlibDeflater) {
  const String strText = strRandomBytes(5000, 2) + String(5000, 'q');
  TCompressor compressor;
  // Level 0 stores the bytes unpacked and level 9 searches hardest. Reading must not depend on the
  // level the writer chose.
  for (int iLevel : {0, 1, 6, 9}) {
    String strOut;
    EXPECT_EQ(i32Inflate(compressor, strReferenceDeflate(strText, iLevel), strOut), 0);
    EXPECT_EQ(strOut, strText) << iLevel;
  }
}

TEST(Compressor, BadStreamsFailAndLeaveTheBufferEmpty) {
  TCompressor compressor;
  const String strGood = compressor.strCompress(String(30000, 'z') + "end");
  String strBadChecksum = strGood;
  // Flipping one bit in the last byte damages the checksum at the end and leaves the packed data
  // intact, so the error can show only after all the text has been inflated.
  strBadChecksum.back() = static_cast<char>(strBadChecksum.back() ^ 1);
  const struct {
    const char* pszName;
    String strInput;
    std::int32_t i32Expected;
  } kCases[] = {
      {"not zlib", "this is not a zlib stream", -3},
      {"bad checksum", strBadChecksum, -3},
      {"truncated", strGood.substr(0, strGood.size() - 5), -5},
      {"header only", strGood.substr(0, 2), -5},
      {"empty", "", -5},
  };
  // Cutting 5 bytes removes the four checksum bytes and one more. Input that merely stops early
  // gives -5, while input that contradicts the format gives -3.
  for (const auto& c : kCases) {
    // The text starts as "junk" so that an output left untouched can't pass for an empty one.
    String strOut = "junk";
    EXPECT_EQ(i32Inflate(compressor, c.strInput, strOut), c.i32Expected) << c.pszName;
    EXPECT_EQ(strOut, "") << c.pszName;
    EXPECT_EQ(compressor.i32GetResult(), c.i32Expected) << c.pszName;
  }
}

TEST(Compressor, InflateStopsAtItsOutputLimit) {
  TCompressor compressor;
  const String strBomb = strZeroBomb(1 << 20);  // about a kilobyte that inflates to 1 MiB
  String strOut;
  // The limit here is 1048575, one byte less than the stream holds. Partial output is dropped and
  // not returned.
  EXPECT_EQ(i32Inflate(compressor, strBomb, strOut, (1 << 20) - 1), TCompressor::COMPRESSOR_OUTPUT_LIMIT);
  EXPECT_EQ(strOut, "");
  // A limit equal to the output size is accepted, and the refusal just before has left the
  // compressor usable.
  EXPECT_EQ(i32Inflate(compressor, strBomb, strOut, 1 << 20), 0);
  EXPECT_EQ(strOut.size(), 1u << 20);
}

TEST(Compressor, StringInflateAgreesWithTheBufferForm) {
  TCompressor compressor;
  const String strLarge(100000, 'x');
  const struct {
    const char* pszName;
    String strInput;
    std::uint32_t u32Limit;
  } kCases[] = {
      {"text", compressor.strCompress("tree text"), TCompressor::DEFAULT_OUTPUT_LIMIT},
      {"grows past its first guess", compressor.strCompress(strLarge), TCompressor::DEFAULT_OUTPUT_LIMIT},
      {"exactly at the limit", compressor.strCompress(strLarge), 100000},
      {"one past the limit", compressor.strCompress(strLarge), 99999},
      {"not zlib", "not a stream", TCompressor::DEFAULT_OUTPUT_LIMIT},
      {"cut short", compressor.strCompress(strLarge).substr(0, 20), TCompressor::DEFAULT_OUTPUT_LIMIT},
  };
  for (const auto& c : kCases) {
    String strFromBuffer;
    // The buffer form runs first and supplies the expected code and text. i32GetResult is read
    // after the string form, so it reports that later call.
    const std::int32_t i32Expected = i32Inflate(compressor, c.strInput, strFromBuffer, c.u32Limit);
    String strOut = "stale";
    EXPECT_EQ(compressor.i32DecompressString(c.strInput, strOut, c.u32Limit), i32Expected) << c.pszName;
    EXPECT_EQ(compressor.i32GetResult(), i32Expected) << c.pszName;
    EXPECT_EQ(strOut, strFromBuffer) << c.pszName;
  }
}

// One pass: the head is inflated first and chooses the limit of the rest.
TEST(Compressor, InflatesByHeadOncePayingOnlyForWhatTheHeadAllows) {
  TCompressor compressor;
  const String strLarge = "BIG!" + String(100000, 'x');
  const String strLargeStream = compressor.strCompress(strLarge);
  // The limit counts the head too: 4 bytes of "BIG!" and 100000 more make 100004. A stream that
  // ends at or before the fourth byte succeeds without asking, so its limit of 0 has no effect.
  // Bad data fails before there is a head to show, while the halved stream gets past its head and
  // fails later.
  const struct {
    const char* pszName;
    String strInput;
    std::uint32_t u32Limit;  // what the head is given
    std::int32_t i32Expected;
    std::size_t szOutput;
    int iAsked;  // times the limit was asked
  } kCases[] = {
      {"within its limit", compressor.strCompress(strLarge), 100004, 0, 100004, 1},
      {"one past it", compressor.strCompress(strLarge), 100003, TCompressor::COMPRESSOR_OUTPUT_LIMIT, 0, 1},
      {"a limit below the head", compressor.strCompress(strLarge), 0, TCompressor::COMPRESSOR_OUTPUT_LIMIT, 0, 1},
      {"ends with its head", compressor.strCompress("BIG!"), 0, 0, 4, 0},
      {"ends within its head", compressor.strCompress("BI"), 0, 0, 2, 0},
      {"not zlib", "not a stream", 100, Z_DATA_ERROR, 0, 0},
      {"cut short", strLargeStream.substr(0, strLargeStream.size() / 2), 200000, Z_BUF_ERROR, 0, 1},
  };
  for (const auto& c : kCases) {
    int iAsked = 0;
    String strOut = "stale";
    const std::int32_t i32Result = compressor.i32DecompressByHead(
        c.strInput, 4,
        [&](std::string_view strHead) {
          // The counter shows that the limit is requested at most once per stream, and only when
          // output goes on after the head.
          ++iAsked;
          EXPECT_EQ(strHead, "BIG!") << c.pszName;
          return c.u32Limit;
        },
        strOut);
    EXPECT_EQ(i32Result, c.i32Expected) << c.pszName;
    EXPECT_EQ(strOut.size(), c.szOutput) << c.pszName;
    EXPECT_EQ(iAsked, c.iAsked) << c.pszName;
  }
}

TEST(Compressor, DefaultLimitRefusesAStreamPastIt) {
  TCompressor compressor;
  String strOut;
  // The ull suffix makes the sum 64 bits wide, so adding 1 can't wrap round to a small size.
  EXPECT_EQ(i32Inflate(compressor, strZeroBomb(TCompressor::DEFAULT_OUTPUT_LIMIT + 1ull), strOut),
            TCompressor::COMPRESSOR_OUTPUT_LIMIT);
  EXPECT_EQ(strOut, "");
}

TEST(Compressor, ResultTexts) {
  // Codes 0 and 1 both count as success. 3 and -8 lie just outside the known range of -7 to 2 and
  // share one fallback text.
  const struct {
    std::int32_t i32Code;
    const char* pszText;
  } kTexts[] = {{0, "Ok!"},           {1, "Ok!"},
                {2, "Preset dictionary is needed!"},
                {-1, "Num error!"},   {-2, "Stream error!"},  {-3, "Data error!"},
                {-4, "Memory error!"}, {-5, "Buffer error!"}, {-6, "Version error!"},
                {-7, "User abort!"},  {-8, "Unkown..."},     {3, "Unkown..."}};
  for (const auto& t : kTexts) EXPECT_EQ(TCompressor::strGetErrorText(t.i32Code), t.pszText);
}

}  // namespace
