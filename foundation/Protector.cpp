#include "foundation/Protector.h"

#include <algorithm>
#include <fstream>

#include "foundation/Crc16ccitt.h"
#include "foundation/NorvaBase.h"
#include "foundation/Safefile.h"
#include "foundation/Tcompressor.h"

namespace {

constexpr std::uint32_t TRAILER_SIZE = 2;
// An empty payload is a valid container: a save of an empty text without
// identifier and compression writes one, and its load must open it.
constexpr std::uint32_t MIN_FILE_SIZE = TProtector::HEADER_SIZE + TRAILER_SIZE;

const String LINE_END = "\r\n";

std::uint16_t u16ContainerCrc(const String& strBytes, std::size_t nLength) {
  return u16CountCRC16(reinterpret_cast<const std::uint8_t*>(strBytes.data()), nLength, 0x1234,
                       0x1021, true, true, 0xEEEE);
}

void vAppendU32(String& strOut, std::uint32_t u32Value) {
  for (int i = 0; i < 4; ++i) strOut.push_back(static_cast<char>((u32Value >> (8 * i)) & 0xFF));
}

std::uint32_t u32ReadU32(const String& strBytes, std::size_t nOffset) {
  std::uint32_t u32Value = 0;
  for (int i = 3; i >= 0; --i) {
    u32Value = (u32Value << 8) | static_cast<std::uint8_t>(strBytes[nOffset + i]);
  }
  return u32Value;
}

Exception excSaveError(const String& strMessage) {
  return Exception(NorvaBase::strExceptionText(strMessage, "TProtector::SaveToFile"));
}

// The whole file, or false when it cannot be read or is larger than any
// container may be.
bool bReadFile(const String& strFileName, String& strBytes) {
  std::ifstream file(strFileName, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff nSize = file.tellg();
  if (nSize < 0 || static_cast<std::uint64_t>(nSize) > TProtector::MAX_FILE_SIZE) return false;
  file.seekg(0, std::ios::beg);
  strBytes.resize(static_cast<std::size_t>(nSize));
  file.read(strBytes.data(), nSize);
  return file.gcount() == nSize;
}

}  // namespace

TProtector::TProtector(TComponent* pOwner) : TComponent(pOwner) {}

void TProtector::Clear() {
  // Its room goes too: a loader kept for later loads would hold the last
  // text's megabytes.
  String().swap(m_strData);
  m_bValidKeyFile = false;
}

void TProtector::SaveToFile(const String& strFileName, const String& strText, std::uint32_t u32Mode) {
  const String strFile = strSeal(strText);
  try {
    vReplaceFile(strFileName, strFile, u32Mode);
  } catch (const Exception& error) {
    throw excSaveError(error.Message);
  }
}

String TProtector::strSeal(const String& strText) {
  Clear();
  // An empty key has no key stream to scramble with.
  if (m_strKey.empty()) throw excSaveError("Empty key");
  if (m_strFileID.size() > MAX_FILE_ID_LENGTH) throw excSaveError("File identifier too long");

  String strPayload = m_bUseFileID ? m_strFileID + LINE_END + strText : strText;
  // Checked before compression too, so every saved file inflates within the
  // limit its load applies.
  if (strPayload.size() > MAX_PAYLOAD_SIZE) throw excSaveError("Data too large");
  if (m_bCompressData) {
    TCompressor compressor;
    strPayload = compressor.strCompress(strPayload);
    if (compressor.i32GetResult() != TCompressor::COMPRESSOR_OK || strPayload.empty()) {
      throw excSaveError("Compression failed: " +
                      TCompressor::strGetErrorText(compressor.i32GetResult()));
    }
    if (strPayload.size() > MAX_PAYLOAD_SIZE) throw excSaveError("Data too large");
  }
  const auto u32Size = static_cast<std::uint32_t>(strPayload.size());

  String strFile;
  strFile.reserve(HEADER_SIZE + 2 * std::size_t{u32Size} + TRAILER_SIZE);
  vAppendU32(strFile, SIGNATURE);
  vAppendU32(strFile, FORMAT_VERSION);
  vAppendU32(strFile, u32Size);
  vAppendU32(strFile, m_bCompressData ? 1 : 0);
  vAppendU32(strFile, static_cast<std::uint32_t>(m_strFileID.size()));
  strFile.append(HEADER_SIZE - strFile.size(), '\0');
  for (std::uint32_t i = 0; i < u32Size; ++i) {
    const auto u8Random = static_cast<std::uint8_t>(Random(256));
    const auto u8Key = static_cast<std::uint8_t>(m_strKey[i % m_strKey.size()]);
    strFile.push_back(static_cast<char>(u8Random));
    strFile.push_back(static_cast<char>(static_cast<std::uint8_t>(strPayload[i]) ^ u8Key ^ u8Random));
  }
  const std::uint16_t u16Crc = u16ContainerCrc(strFile, strFile.size());
  strFile.push_back(static_cast<char>(u16Crc >> 8));
  strFile.push_back(static_cast<char>(u16Crc & 0xFF));
  return strFile;
}

void TProtector::LoadFromFile(const String& strFileName) {
  Clear();
  try {
    String strFile;
    m_bValidKeyFile = bReadFile(strFileName, strFile) && bOpen(strFile);
  } catch (...) {
    // Whatever fails inside a load only means the file does not open.
    m_bValidKeyFile = false;
  }
}

bool TProtector::bOpen(const String& strFile) {
  if (m_strKey.empty()) return false;
  if (strFile.size() < MIN_FILE_SIZE) return false;

  const std::uint64_t u64Size = u32ReadU32(strFile, 8);
  if (strFile.size() != 2 * u64Size + HEADER_SIZE + TRAILER_SIZE) return false;

  const std::size_t nCrcOffset = strFile.size() - TRAILER_SIZE;
  const std::uint16_t u16Stored = static_cast<std::uint16_t>(
      (static_cast<std::uint8_t>(strFile[nCrcOffset]) << 8) |
      static_cast<std::uint8_t>(strFile[nCrcOffset + 1]));
  if (u16Stored != u16ContainerCrc(strFile, nCrcOffset)) return false;

  m_strData.resize(static_cast<std::size_t>(u64Size));
  std::size_t nKey = 0;  // position in the key stream, Key repeated end to end
  for (std::size_t i = 0; i < m_strData.size(); ++i) {
    const std::size_t nPair = HEADER_SIZE + 2 * i;
    m_strData[i] = static_cast<char>(static_cast<std::uint8_t>(m_strKey[nKey]) ^
                                     static_cast<std::uint8_t>(strFile[nPair]) ^
                                     static_cast<std::uint8_t>(strFile[nPair + 1]));
    if (++nKey == m_strKey.size()) nKey = 0;
  }

  // The flag in the file decides, not CompressData.
  if (u32ReadU32(strFile, 12) == 1) {
    String strInflated;
    TCompressor compressor;
    // An empty result of a sound stream is an empty text, which a save of
    // one writes; only the result code tells a bad stream.
    if (compressor.i32DecompressString(m_strData, strInflated, MAX_PAYLOAD_SIZE) !=
        TCompressor::COMPRESSOR_OK) {
      return false;
    }
    m_strData.swap(strInflated);
  }
  return !m_bUseFileID || bTakeFileID(u32ReadU32(strFile, 16));
}

// Strips the identifier line from Data: compared with FileID, or, when
// passive, its first u32Length bytes (the header's count) taken into FileID.
// The two line-end characters are skipped, not compared.
bool TProtector::bTakeFileID(std::uint32_t u32Length) {
  if (m_bPassiveFileID) {
    if (u32Length > MAX_FILE_ID_LENGTH || std::size_t{u32Length} + 2 > m_strData.size()) {
      return false;
    }
    m_strFileID = m_strData.substr(0, u32Length);
    m_strData.erase(0, std::size_t{u32Length} + 2);
    return true;
  }
  const std::size_t nLength = m_strFileID.size();
  const bool bMatches =
      m_strData.size() >= nLength + 2 && m_strData.compare(0, nLength, m_strFileID) == 0;
  m_strData.erase(0, std::min(nLength + 2, m_strData.size()));
  return bMatches;
}
