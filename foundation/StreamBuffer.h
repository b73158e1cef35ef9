// The growable byte buffer for bulk data: files, compressed frames and
// socket input, consumed from the front.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/SysUtils.h"

// Contiguous bytes with a read position. Writes always append at the end;
// reads take from the position (or from a 1-based position, where named) and
// give only the bytes that exist, so a read past the end is short, never a
// fault. Position arithmetic is overflow-safe. Owned by one object and not
// shared between threads. File load and save failures throw Exception.
class TStreamBuffer {
 public:
  std::uint32_t u32GetSize() const;
  void vClear();

  // 0-based; a position past the end makes the next read empty.
  void vSeek(std::uint32_t u32Position);
  void vSeekStart();
  void vSeekEnd();

  void vWrite(const void* pBuffer, std::uint32_t u32Count);
  void vWriteString(const String& strData);
  void vWriteBuffer(const TStreamBuffer& other);

  // Up to u32Count bytes from the position into pBuffer; the number read.
  std::uint32_t u32Read(void* pBuffer, std::uint32_t u32Count);
  // Up to u32Count bytes from 1-based u32Position; "" when it is 0.
  String strRead(std::uint32_t u32Position, std::uint32_t u32Count);
  // Removes up to u32Count bytes from 1-based u32Position; nothing when it is 0.
  void vDelete(std::uint32_t u32Position, std::uint32_t u32Count);
  // strRead followed by vDelete of the same range.
  String strExtract(std::uint32_t u32Position, std::uint32_t u32Count);

  String strGetString() const;
  // The bytes in place; valid until the next change of the buffer.
  std::uint8_t* pGetMemory();
  // The byte at 0-based u32Index (0 past the end); moves the position past it.
  std::uint8_t u8GetByte(std::uint32_t u32Index);

  void vLoadFromFile(const String& strFileName);
  void vSaveToFile(const String& strFileName) const;

 private:
  std::vector<std::uint8_t> data_;
  std::uint32_t u32Position_ = 0;
};
