// Inflates arbitrary bytes: any input must end in a result code, never a
// crash or an output past the limit; what inflates must deflate and inflate
// back to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "foundation/StreamBuffer.h"
#include "foundation/Tcompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  constexpr std::uint32_t u32Limit = 1u << 20;
  TCompressor compressor;
  TStreamBuffer buffer;
  buffer.vWrite(pu8Data, static_cast<std::uint32_t>(nSize));
  const std::int32_t i32Result = compressor.i32Decompress(buffer, u32Limit);
  if (i32Result != TCompressor::COMPRESSOR_OK) {
    if (buffer.u32GetSize() != 0) std::abort();
    return 0;
  }
  if (buffer.u32GetSize() > u32Limit) std::abort();
  const String strInflated = buffer.strGetString();
  if (compressor.i32Compress(buffer) != TCompressor::COMPRESSOR_OK) std::abort();
  if (compressor.i32Decompress(buffer, u32Limit) != TCompressor::COMPRESSOR_OK) std::abort();
  if (buffer.strGetString() != strInflated) std::abort();
  return 0;
}
