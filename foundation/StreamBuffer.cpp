/*
 * Stores bytes in one vector and walks through them with a single read position. Writing and
 * deleting both leave that position at the end, so a caller who has just filled the buffer must
 * seek back before u32Read finds anything. The position is 0-based, while strRead, vDelete and
 * strExtract take 1-based positions and turn them into existing byte ranges through one helper.
 */
#include "foundation/StreamBuffer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "foundation/NorvaBase.h"

namespace {

// The range [first, first + count) of a buffer of szSize bytes that exists,
// for a 1-based position; empty when the position is 0 or past the end.
struct TByteRange {
  std::size_t szFirst = 0;
  std::size_t szCount = 0;
};

// Checking the position against the size first keeps the subtraction from wrapping, and position
// and count are never added. With 10 bytes, position 8 and count 5, the range starts at 7 and
// holds min(5, 3) = 3 bytes.
TByteRange rangeOf(std::size_t szSize, std::uint32_t u32Position, std::uint32_t u32Count) {
  if (u32Position == 0 || u32Position > szSize) return {};
  const std::size_t szFirst = u32Position - 1;
  return {szFirst, std::min<std::size_t>(u32Count, szSize - szFirst)};
}

}  // namespace

std::uint32_t TStreamBuffer::u32GetSize() const { return static_cast<std::uint32_t>(data_.size()); }

void TStreamBuffer::vClear() {
  data_.clear();
  u32Position_ = 0;
}

void TStreamBuffer::vSeek(std::uint32_t u32Position) { u32Position_ = u32Position; }

void TStreamBuffer::vSeekStart() { u32Position_ = 0; }

void TStreamBuffer::vSeekEnd() { u32Position_ = u32GetSize(); }

void TStreamBuffer::vWrite(const void* pBuffer, std::uint32_t u32Count) {
  // An empty vector may hand in null as its data; nothing is appended then, yet the position still
  // goes to the end.
  if (pBuffer != nullptr) {
    const auto* pu8Bytes = static_cast<const std::uint8_t*>(pBuffer);
    data_.insert(data_.end(), pu8Bytes, pu8Bytes + u32Count);
  }
  vSeekEnd();
}

void TStreamBuffer::vWriteString(const String& strData) {
  vWrite(strData.data(), static_cast<std::uint32_t>(strData.size()));
}

void TStreamBuffer::vWriteBuffer(const TStreamBuffer& other) {
  // Copied first: appending a buffer to itself would read what it writes.
  const std::vector<std::uint8_t> bytes = other.data_;
  vWrite(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::uint32_t TStreamBuffer::u32Read(void* pBuffer, std::uint32_t u32Count) {
  // After vSeek the position may lie past the end; leaving here keeps the subtraction below from
  // wrapping.
  if (pBuffer == nullptr || u32Position_ >= data_.size()) return 0;
  const auto u32Read = static_cast<std::uint32_t>(
      std::min<std::size_t>(u32Count, data_.size() - u32Position_));
  std::copy_n(data_.begin() + u32Position_, u32Read, static_cast<std::uint8_t*>(pBuffer));
  u32Position_ += u32Read;
  return u32Read;
}

String TStreamBuffer::strRead(std::uint32_t u32Position, std::uint32_t u32Count) {
  if (u32Position == 0) return String();
  const TByteRange range = rangeOf(data_.size(), u32Position, u32Count);
  // With "ABCDE", position 4 and count 9, the range is {3, 2}: u32Read starts at 3, gives "DE" and
  // leaves the position at 5.
  u32Position_ = static_cast<std::uint32_t>(std::min<std::size_t>(u32Position - 1, data_.size()));
  String strData(range.szCount, '\0');
  u32Read(strData.data(), static_cast<std::uint32_t>(range.szCount));
  return strData;
}

void TStreamBuffer::vDelete(std::uint32_t u32Position, std::uint32_t u32Count) {
  // Only the named range goes: the bytes before the position stay.
  const TByteRange range = rangeOf(data_.size(), u32Position, u32Count);
  // An empty range is {0, 0}, so erase removes nothing.
  const auto itFirst = data_.begin() + static_cast<std::ptrdiff_t>(range.szFirst);
  data_.erase(itFirst, itFirst + static_cast<std::ptrdiff_t>(range.szCount));
  vSeekEnd();
}

String TStreamBuffer::strExtract(std::uint32_t u32Position, std::uint32_t u32Count) {
  // Must come before the deletion; the size does not change in between, so both calls work out the
  // same range.
  String strData = strRead(u32Position, u32Count);
  vDelete(u32Position, u32Count);
  return strData;
}

String TStreamBuffer::strGetString() const { return String(data_.begin(), data_.end()); }

std::uint8_t* TStreamBuffer::pGetMemory() { return data_.data(); }

std::uint8_t TStreamBuffer::u8GetByte(std::uint32_t u32Index) {
  // Stays 0 when u32Read finds no byte at the index.
  std::uint8_t u8Byte = 0;
  vSeek(u32Index);
  u32Read(&u8Byte, 1);
  return u8Byte;
}

void TStreamBuffer::vLoadFromFile(const String& strFileName) {
  std::ifstream file(strFileName, std::ios::binary);
  if (!file) {
    throw Exception(NorvaBase::strExceptionText("Cannot open file \"" + strFileName + "\"",
                                                "TStreamBuffer::vLoadFromFile"));
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    throw Exception(NorvaBase::strExceptionText("Cannot read file \"" + strFileName + "\"",
                                                "TStreamBuffer::vLoadFromFile"));
  }
  // Replaced only after the reading, so a throw above keeps the old content.
  data_ = std::move(bytes);
  u32Position_ = 0;
}

void TStreamBuffer::vSaveToFile(const String& strFileName) const {
  std::ofstream file(strFileName, std::ios::binary | std::ios::trunc);
  // A failed open skips the write and reaches the same check below.
  if (file) file.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
  if (!file) {
    throw Exception(NorvaBase::strExceptionText("Cannot create file \"" + strFileName + "\"",
                                                "TStreamBuffer::vSaveToFile"));
  }
}
