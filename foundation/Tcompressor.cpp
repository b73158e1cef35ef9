#include "foundation/Tcompressor.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

constexpr int WINDOW_BITS = 15;  // zlib header and Adler-32 trailer
constexpr int MEMORY_LEVEL = 8;

}  // namespace

std::int32_t TCompressor::i32Run(bool bCompress, const std::uint8_t* pu8Input,
                                 std::uint32_t u32InputSize, std::uint32_t u32OutputLimit,
                                 String& strOutput) {
  strOutput.clear();
  z_stream stream{};  // null allocators: zlib's own
  int iResult = bCompress ? deflateInit2(&stream, COMPRESSION_LEVEL, Z_DEFLATED, WINDOW_BITS,
                                         MEMORY_LEVEL, Z_DEFAULT_STRATEGY)
                          : inflateInit(&stream);
  if (iResult != Z_OK) return iResult;

  std::uint32_t u32Handed = 0;  // input bytes given to zlib so far
  for (;;) {
    if (stream.avail_in == 0 && u32Handed < u32InputSize) {
      const std::uint32_t u32Chunk = std::min(BUFFER_SIZE, u32InputSize - u32Handed);
      // zlib's input pointer is not const-qualified; it never writes through it.
      stream.next_in = const_cast<Bytef*>(pu8Input + u32Handed);
      stream.avail_in = u32Chunk;
      u32Handed += u32Chunk;
    }
    const bool bAllHanded = u32Handed == u32InputSize;
    stream.next_out = m_au8Output.data();
    stream.avail_out = BUFFER_SIZE;
    iResult = bCompress ? deflate(&stream, bAllHanded ? Z_FINISH : Z_NO_FLUSH)
                        : inflate(&stream, Z_NO_FLUSH);
    const std::uint32_t u32Produced = BUFFER_SIZE - stream.avail_out;
    if (strOutput.size() + u32Produced > u32OutputLimit) {
      iResult = COMPRESSOR_OUTPUT_LIMIT;
      break;
    }
    strOutput.append(reinterpret_cast<const char*>(m_au8Output.data()), u32Produced);

    if (iResult == Z_STREAM_END) {
      iResult = Z_OK;
      break;
    }
    if (iResult != Z_OK) break;  // zlib's error, or inflate could make no progress
    // Deflate always moves on towards its stream end. Inflate moves on while
    // output may be pending or input is left; otherwise the stream is cut short.
    if (bCompress || stream.avail_out == 0 || stream.avail_in > 0 || !bAllHanded) continue;
    iResult = Z_BUF_ERROR;
    break;
  }
  if (bCompress) {
    deflateEnd(&stream);
  } else {
    inflateEnd(&stream);
  }
  if (iResult != Z_OK) strOutput.clear();
  return iResult;
}

std::int32_t TCompressor::i32InPlace(TStreamBuffer& buffer, bool bCompress,
                                     std::uint32_t u32OutputLimit) {
  // The buffer is emptied first, so it holds nothing on failure.
  const String strSource = buffer.strGetString();
  buffer.vClear();
  String strResult;
  m_i32Result = i32Run(bCompress, reinterpret_cast<const std::uint8_t*>(strSource.data()),
                       static_cast<std::uint32_t>(strSource.size()), u32OutputLimit, strResult);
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

String TCompressor::strCompress(const String& strText) {
  String strResult;
  if (strText.size() > std::numeric_limits<std::uint32_t>::max()) {
    m_i32Result = Z_BUF_ERROR;
    return strResult;
  }
  m_i32Result = i32Run(true, reinterpret_cast<const std::uint8_t*>(strText.data()),
                       static_cast<std::uint32_t>(strText.size()),
                       std::numeric_limits<std::uint32_t>::max(), strResult);
  return strResult;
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
