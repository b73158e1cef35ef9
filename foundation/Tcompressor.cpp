#include "foundation/Tcompressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int WINDOW_BITS = 15;  // zlib header and Adler-32 trailer
constexpr int MEMORY_LEVEL = 8;

}  // namespace

std::int32_t TCompressor::i32Run(bool bCompress, std::initializer_list<std::string_view> pieces,
                                 std::uint32_t u32OutputLimit, String& strOutput, std::uint32_t u32HeadCount,
                                 const THeadLimit* pLimitOf) {
  strOutput.clear();
  std::size_t szInputSize = 0;
  for (const std::string_view strPiece : pieces) szInputSize += strPiece.size();
  if (szInputSize > std::numeric_limits<std::uint32_t>::max()) return Z_BUF_ERROR;
  const auto u32InputSize = static_cast<std::uint32_t>(szInputSize);
  z_stream stream{};  // null allocators: zlib's own
  int iResult = bCompress ? deflateInit2(&stream, COMPRESSION_LEVEL, Z_DEFLATED, WINDOW_BITS,
                                         MEMORY_LEVEL, Z_DEFAULT_STRATEGY)
                          : inflateInit(&stream);
  if (iResult != Z_OK) return iResult;

  // zlib writes straight into the result, which grows by doubling up to one
  // byte past the limit: output in that byte means the limit was passed.
  // While a head is awaited, the result holds the head exactly.
  bool bHeadAwaited = pLimitOf != nullptr;
  std::size_t nCapacity = bHeadAwaited ? std::size_t{u32HeadCount} : std::size_t{u32OutputLimit} + 1;
  // Compressed, the texts sent are many times smaller than their bytes: a
  // block of the input's size would be many times what is written.
  const std::size_t nFirstGuess = bCompress ? deflateBound(&stream, u32InputSize) / COMPRESSED_GUESS_DIVISOR
                                            : std::size_t{u32InputSize} * 4;
  strOutput.resize(bHeadAwaited ? nCapacity : std::min(nCapacity, std::max(nFirstGuess, MINIMUM_OUTPUT_SIZE)));
  std::size_t nProduced = 0;
  const std::string_view* pNextPiece = pieces.begin();
  for (;;) {
    // The next piece once zlib has taken the last; the stream ends with the last one.
    while (stream.avail_in == 0 && pNextPiece != pieces.end()) {
      // zlib's input pointer is not const-qualified; it never writes through it.
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pNextPiece->data()));
      stream.avail_in = static_cast<uInt>(pNextPiece->size());
      ++pNextPiece;
    }
    const bool bLastPiece = pNextPiece == pieces.end();
    if (bHeadAwaited && nProduced == nCapacity) {
      bHeadAwaited = false;
      u32OutputLimit = (*pLimitOf)(std::string_view(strOutput.data(), nProduced));
      if (u32OutputLimit < nProduced) {
        iResult = COMPRESSOR_OUTPUT_LIMIT;
        break;
      }
      nCapacity = std::size_t{u32OutputLimit} + 1;
    }
    if (nProduced == strOutput.size()) {
      if (strOutput.size() == nCapacity) {
        iResult = COMPRESSOR_OUTPUT_LIMIT;
        break;
      }
      // A new block of just the size: growing the string itself could
      // double its capacity past the limit.
      String strGrown(std::min(nCapacity, std::max(2 * strOutput.size(), MINIMUM_OUTPUT_SIZE)), '\0');
      std::memcpy(strGrown.data(), strOutput.data(), nProduced);
      strOutput.swap(strGrown);
    }
    const std::size_t nWindow = std::min<std::size_t>(strOutput.size() - nProduced, MAXIMUM_WINDOW);
    stream.next_out = reinterpret_cast<Bytef*>(strOutput.data() + nProduced);
    stream.avail_out = static_cast<uInt>(nWindow);
    iResult = bCompress ? deflate(&stream, bLastPiece ? Z_FINISH : Z_NO_FLUSH) : inflate(&stream, Z_NO_FLUSH);
    nProduced += nWindow - stream.avail_out;
    if (!bHeadAwaited && nProduced > u32OutputLimit) {
      iResult = COMPRESSOR_OUTPUT_LIMIT;
      break;
    }
    if (iResult == Z_STREAM_END) {
      iResult = Z_OK;
      break;
    }
    if (iResult != Z_OK) break;  // zlib's error, or no progress was possible
    // Output space ran out, or a piece was all taken with more to come: go
    // on. Otherwise all input was taken and the stream has not ended: it is
    // cut short.
    if (stream.avail_out == 0 || !bLastPiece) continue;
    iResult = Z_BUF_ERROR;
    break;
  }
  if (bCompress) {
    deflateEnd(&stream);
  } else {
    inflateEnd(&stream);
  }
  if (iResult == Z_OK) {
    strOutput.resize(nProduced);
  } else {
    strOutput.clear();
  }
  return iResult;
}

std::int32_t TCompressor::i32InPlace(TStreamBuffer& buffer, bool bCompress,
                                     std::uint32_t u32OutputLimit) {
  // The buffer is emptied first, so it holds nothing on failure.
  const String strSource = buffer.strGetString();
  buffer.vClear();
  String strResult;
  m_i32Result = i32Run(bCompress, {strSource}, u32OutputLimit, strResult);
  if (m_i32Result == COMPRESSOR_OK) {
    buffer.vWrite(strResult.data(), static_cast<std::uint32_t>(strResult.size()));
  }
  return m_i32Result;
}

std::int32_t TCompressor::i32Compress(TStreamBuffer& buffer) {
  return i32InPlace(buffer, true, std::numeric_limits<std::uint32_t>::max());
}

std::int32_t TCompressor::i32Decompress(TStreamBuffer& buffer, std::uint32_t u32OutputLimit) {
  return i32InPlace(buffer, false, u32OutputLimit);
}

String TCompressor::strCompress(const String& strText) { return strCompress(std::string_view(), strText); }

String TCompressor::strCompress(std::string_view strHead, std::string_view strText) {
  String strResult;
  m_i32Result = i32Run(true, {strHead, strText}, std::numeric_limits<std::uint32_t>::max(), strResult);
  return strResult;
}

std::int32_t TCompressor::i32DecompressString(const String& strInput, String& strOutput,
                                              std::uint32_t u32OutputLimit) {
  return m_i32Result = i32Run(false, {strInput}, u32OutputLimit, strOutput);
}

String TCompressor::strGetErrorText(std::int32_t i32Code) {
  switch (i32Code) {
    case 0:
    case 1:
      return "Ok!";
    case 2:
      return "Preset dictionary is needed!";
    case -1:
      return "Num error!";
    case -2:
      return "Stream error!";
    case -3:
      return "Data error!";
    case -4:
      return "Memory error!";
    case -5:
      return "Buffer error!";
    case -6:
      return "Version error!";
    case -7:
      return "User abort!";
    default:
      return "Unkown...";
  }
}

std::int32_t TCompressor::i32DecompressByHead(std::string_view strInput, std::uint32_t u32HeadCount,
                                              const THeadLimit& limitOf, String& strOutput) {
  return m_i32Result = i32Run(false, {strInput}, 0, strOutput, u32HeadCount, &limitOf);
}
