// The protected file container around the settings, workspace, slave and
// help files: an optional identifier line, optional zlib compression, a
// byte-pair scrambling with a key and fresh random bytes, a 48-byte header
// and a CRC-16 trailer.
//
// File layout (integers little-endian), N = payload bytes after the
// identifier line and compression:
//   0  u32 705 | 4 u32 256 | 8 u32 N | 12 u32 compressed (0/1)
//   16 u32 length of FileID (written whether or not UseFileID is set)
//   20 28 zero bytes
//   48 for each payload byte P(i): a random byte R(i), then P(i)^K(i)^R(i),
//      K being Key repeated end to end
//   48+2N CRC-16 (init 1234, poly 1021, reflected in and out, xor EEEE) of
//      all bytes before it, high byte first.
// The CRC covers the scrambled bytes: it detects damage, not a wrong key; a
// wrong key shows in the identifier check or in the decompression.
#pragma once

#include <cstdint>

#include "foundation/Safefile.h"
#include "platform/Component.h"
#include "platform/SysUtils.h"

// A non-visual component, owned by its owner; GUI thread only, one operation
// at a time. LoadFromFile never throws: a missing, damaged, crafted or foreign
// file (or an empty Key) gives ValidKeyFile false, and it reads at most
// MAX_FILE_SIZE bytes and inflates at most MAX_PAYLOAD_SIZE. SaveToFile throws
// Exception on an empty Key, on a payload or FileID over the limits and on
// file system errors; it writes a temporary file beside the target, flushed
// to the disk, and renames it over, so a failed save or a power cut leaves
// the previous file intact.
class TProtector : public TComponent {
 public:
  static constexpr std::uint32_t HEADER_SIZE = 48;
  static constexpr std::uint32_t SIGNATURE = 705;
  static constexpr std::uint32_t FORMAT_VERSION = 256;
  // Far above any settings, workspace or help text; bounds what a load reads.
  static constexpr std::uint32_t MAX_PAYLOAD_SIZE = 64u * 1024u * 1024u;
  static constexpr std::uint64_t MAX_FILE_SIZE = 2ull * MAX_PAYLOAD_SIZE + HEADER_SIZE + 2;
  static constexpr std::uint32_t MAX_FILE_ID_LENGTH = 1024;

  explicit TProtector(TComponent* pOwner = nullptr);

  const String& strGetKey() const { return m_strKey; }
  void vSetKey(const String& strKey) { m_strKey = strKey; }
  const String& strGetFileID() const { return m_strFileID; }
  void vSetFileID(const String& strFileID) { m_strFileID = strFileID; }
  // The payload of the last load; meaningful only when ValidKeyFile is true.
  const String& strGetData() const { return m_strData; }
  bool bGetValidKeyFile() const { return m_bValidKeyFile; }
  bool bGetUseFileID() const { return m_bUseFileID; }
  void vSetUseFileID(bool bValue) { m_bUseFileID = bValue; }
  // When set, a load takes FileID from the file instead of comparing it.
  bool bGetPassiveFileID() const { return m_bPassiveFileID; }
  void vSetPassiveFileID(bool bValue) { m_bPassiveFileID = bValue; }
  bool bGetCompressData() const { return m_bCompressData; }
  void vSetCompressData(bool bValue) { m_bCompressData = bValue; }

  // Seals the text into the file, replacing it durably (vReplaceFile) with
  // the permission bits u32Mode; Clear runs first, so Data is empty and
  // ValidKeyFile false afterwards.
  void SaveToFile(const String& strFileName, const String& strText, std::uint32_t u32Mode = FILE_MODE_DEFAULT);
  // The bytes SaveToFile writes for the text, with its exceptions but the
  // file system's.
  String strSeal(const String& strText);
  // On success Data holds the text (without the identifier line) and
  // ValidKeyFile is true.
  void LoadFromFile(const String& strFileName);
  // Empties Data, its memory included, and clears ValidKeyFile; Key,
  // FileID and the flags stay.
  void Clear();

 private:
  // Steps of a load after the file was read; true when the container opens.
  bool bOpen(const String& strFile);
  bool bTakeFileID(std::uint32_t u32Length);

  String m_strKey;
  String m_strData;
  String m_strFileID;
  bool m_bValidKeyFile = false;
  bool m_bUseFileID = false;
  bool m_bPassiveFileID = false;
  bool m_bCompressData = false;
};
