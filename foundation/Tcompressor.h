// Whole-buffer deflate and inflate in the zlib stream format (level 8,
// window bits 15, memory level 8): the payload compression of the protected
// file container and of the Vod Odavovi frames.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "foundation/StreamBuffer.h"
#include "platform/SysUtils.h"

// Result codes are zlib's: 0 success (zlib's stream end is reported as 0),
// 2 dictionary needed, -1 to -6 zlib's errors; -7 is a user abort, which this
// system never raises. An inflate whose output would pass its limit ends with
// -4 ("Memory error!"), so a small input can never expand without bound.
//
// One object serves one thread and one run at a time. Nothing throws: bad
// input gives a negative code and an empty result.
class TCompressor {
 public:
  static constexpr std::int32_t COMPRESSOR_OK = 0;
  static constexpr std::int32_t COMPRESSOR_OUTPUT_LIMIT = -4;
  // Far above any payload the system stores or sends.
  static constexpr std::uint32_t DEFAULT_OUTPUT_LIMIT = 64u * 1024u * 1024u;

  TCompressor() = default;
  TCompressor(const TCompressor&) = delete;
  TCompressor& operator=(const TCompressor&) = delete;

  // Replace the buffer's content by its compressed or decompressed form. On
  // any result but 0 the buffer is left empty. The result is stored and
  // returned.
  std::int32_t i32Compress(TStreamBuffer& buffer);
  std::int32_t i32Decompress(TStreamBuffer& buffer,
                             std::uint32_t u32OutputLimit = DEFAULT_OUTPUT_LIMIT);

  // The zlib stream of the text's bytes as raw bytes; "" on failure.
  String strCompress(const String& strText);
  // One stream of the head's bytes followed by the text's, never joined in
  // a copy: a frame's head and its message.
  String strCompress(std::string_view strHead, std::string_view strText);
  // Inflates the bytes into strOutput, which is empty on any result but 0.
  // The result is stored and returned.
  std::int32_t i32DecompressString(const String& strInput, String& strOutput,
                                   std::uint32_t u32OutputLimit = DEFAULT_OUTPUT_LIMIT);

  // Inflates the bytes once, as one stream, into strOutput: the first
  // u32HeadCount bytes, then no more than the limit (head included) that
  // limitOf gives for them; a limit below the head's length inflates
  // nothing more and gives -4. A stream that ends within the head, or where
  // it ends, gives 0 and the bytes it held, limitOf unasked. Lets a reader learn what a
  // payload is, and bound it, before it pays for all of it.
  using THeadLimit = std::function<std::uint32_t(std::string_view strHead)>;
  std::int32_t i32DecompressByHead(std::string_view strInput, std::uint32_t u32HeadCount, const THeadLimit& limitOf,
                                   String& strOutput);

  // The result of the last run.
  std::int32_t i32GetResult() const { return m_i32Result; }
  // The text of a result code ("Ok!", "Data error!", ...).
  static String strGetErrorText(std::int32_t i32Code);

 private:
  // Runs one deflate or inflate over the bytes of the pieces, in order; on
  // success strOutput holds the result, else it is empty. Returns the result
  // code; an input past 32 bits, which zlib cannot count, gives Z_BUF_ERROR.
  // With pLimitOf, an inflate stops after u32HeadCount bytes and asks it for
  // the limit.
  std::int32_t i32Run(bool bCompress, std::initializer_list<std::string_view> pieces, std::uint32_t u32OutputLimit,
                      String& strOutput, std::uint32_t u32HeadCount = 0, const THeadLimit* pLimitOf = nullptr);
  std::int32_t i32InPlace(TStreamBuffer& buffer, bool bCompress, std::uint32_t u32OutputLimit);

  static constexpr std::size_t MINIMUM_OUTPUT_SIZE = 8191;
  static constexpr std::size_t COMPRESSED_GUESS_DIVISOR = 8;
  // zlib counts its window in an unsigned int.
  static constexpr std::size_t MAXIMUM_WINDOW = 1u << 30;
  static constexpr int COMPRESSION_LEVEL = 8;

  std::int32_t m_i32Result = COMPRESSOR_OK;
};
