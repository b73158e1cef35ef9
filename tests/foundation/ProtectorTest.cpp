/*
 * Tests TProtector from both sides with a second, independent implementation of its file layout.
 * Containers built by strBuildContainer are loaded by the protector, and files it saves are opened
 * by strOpenByLayout, so an error made equally in saving and loading cannot hide in a round trip.
 * A container is a 48-byte header, two bytes for each payload byte, and a two-byte CRC. The
 * remaining tests feed in damaged, crafted or oversized files and check that failed saves leave
 * the previous file alone. After each load the validity flag has to be asked, since a refused file
 * is reported there.
 */
#include "foundation/Protector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

namespace fs = std::filesystem;

namespace {

// Containers built here follow the file layout on their own: a right-shifting
// CRC (reflected polynomial 8408, starting from the reflected 1234), their own
// header and scrambling, and zlib called directly.
std::uint16_t u16ReferenceCrc(const String& strBytes) {
  std::uint16_t u16Crc = 0x2C48;
  for (unsigned char c : strBytes) {
    u16Crc ^= c;
    for (int i = 0; i < 8; ++i) u16Crc = (u16Crc & 1) ? (u16Crc >> 1) ^ 0x8408 : u16Crc >> 1;
  }
  return u16Crc ^ 0xEEEE;
}

// Writes the low byte first, independent of the machine: 705, which is 2C1 hex, becomes C1 02 00
// 00.
void vPutU32(String& strOut, std::uint32_t u32Value) {
  for (int i = 0; i < 4; ++i) strOut += static_cast<char>(u32Value >> (8 * i));
}

std::uint32_t u32GetU32(const String& strBytes, std::size_t nOffset) {
  std::uint32_t u32Value = 0;
  for (int i = 0; i < 4; ++i) {
    // The cast to unsigned char comes first because a plain char may be signed, and a byte such as
    // C1 would then fill the upper bits with ones.
    u32Value |= std::uint32_t{static_cast<unsigned char>(strBytes[nOffset + i])} << (8 * i);
  }
  return u32Value;
}

// The level has to match the one used for saving, because a later test compares the compressed
// bytes themselves. The buffer starts at zlib's worst-case size and is cut to what was written.
String strZlib(const String& strText) {
  uLongf uSize = compressBound(strText.size());
  String strOut(uSize, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(strOut.data()), &uSize,
                      reinterpret_cast<const Bytef*>(strText.data()), strText.size(), 8),
            Z_OK);
  strOut.resize(uSize);
  return strOut;
}

// The fields are not checked against each other, so a test can build a container that contradicts
// itself and still has a correct CRC. The key must not be empty, as the builder takes a remainder
// by its length.
struct TContainerFields {
  String strPayload;  // after the identifier line and compression
  String strKey;
  std::uint32_t u32Compressed = 0;
  std::uint32_t u32FileIdLength = 0;
  std::optional<std::uint32_t> u32SizeField = std::nullopt;  // the payload's size when unset
};

String strBuildContainer(const TContainerFields& fields) {
  // The fixed seed gives the same filler bytes in every run, so a failure can be repeated.
  std::mt19937 generator(7);
  String strFile;
  vPutU32(strFile, 705);
  vPutU32(strFile, 256);
  vPutU32(strFile, fields.u32SizeField.value_or(static_cast<std::uint32_t>(fields.strPayload.size())));
  vPutU32(strFile, fields.u32Compressed);
  vPutU32(strFile, fields.u32FileIdLength);
  // The five numbers take 20 bytes, and 28 zero bytes fill the header up to 48.
  strFile.append(28, '\0');
  // Each payload byte becomes a pair: a random byte, then the payload byte XORed with the key byte
  // and that random byte. For payload 61, key 71 and random 55 hex the pair is 55 45, and 55 ^ 45
  // ^ 71 gives 61 again. The key repeats when the payload is longer.
  for (std::size_t i = 0; i < fields.strPayload.size(); ++i) {
    const auto cRandom = static_cast<char>(generator());
    strFile += cRandom;
    strFile += static_cast<char>(fields.strPayload[i] ^ fields.strKey[i % fields.strKey.size()] ^ cRandom);
  }
  // The CRC covers the header as well as the pairs and is stored high byte first, unlike the
  // numbers in the header.
  const std::uint16_t u16Crc = u16ReferenceCrc(strFile);
  strFile += static_cast<char>(u16Crc >> 8);
  strFile += static_cast<char>(u16Crc);
  return strFile;
}

// The payload of a container read by the layout alone; "" when its CRC or
// size is wrong.
String strOpenByLayout(const String& strFile, const String& strKey) {
  // 50 bytes is the smallest container, a header and a CRC around no payload. Testing this first
  // keeps the reads below inside the string.
  if (strFile.size() < 50) return "";
  const std::uint32_t u32Size = u32GetU32(strFile, 8);
  // The multiplication is done in 64 bits, so a huge size field cannot wrap around to the real
  // file size.
  if (strFile.size() != 2ull * u32Size + 50) return "";
  const String strBody = strFile.substr(0, strFile.size() - 2);
  const std::uint16_t u16Crc = u16ReferenceCrc(strBody);
  if (static_cast<unsigned char>(strFile[strFile.size() - 2]) != (u16Crc >> 8) ||
      static_cast<unsigned char>(strFile.back()) != (u16Crc & 0xFF)) {
    return "";
  }
  String strPayload;
  for (std::uint32_t i = 0; i < u32Size; ++i) {
    strPayload += static_cast<char>(strFile[48 + 2 * i] ^ strFile[49 + 2 * i] ^ strKey[i % strKey.size()]);
  }
  return strPayload;
}

const String kKey = "qzu4hr7x0mwpl+b\xF6nv\xE5tc3ke";  // with bytes above 127
const String kFileID = "Parvolane RO Rev Workspace File";
const String kTree = "PROGRAM\r\n\tVERSION=v1.21.1\r\n";

class ProtectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("protector-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_strFile = (m_dir / "file.dat").string();
    // All tests start with this key and identifier. Whether the identifier line is used and
    // whether data is compressed is set by the tests that depend on it.
    m_protector.vSetKey(kKey);
    m_protector.vSetFileID(kFileID);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void vWrite(const String& strBytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything loads it.
    std::ofstream(m_strFile, std::ios::binary | std::ios::trunc) << strBytes;
  }
  String strRead() const {
    std::ifstream file(m_strFile, std::ios::binary);
    return String(std::istreambuf_iterator<char>(file), {});
  }
  // Writes the bytes, loads them with the fixture's protector and returns the validity flag, so a
  // test can change settings between calls.
  bool bLoads(const String& strBytes) {
    vWrite(strBytes);
    m_protector.LoadFromFile(m_strFile);
    return m_protector.bGetValidKeyFile();
  }

  fs::path m_dir;
  String m_strFile;
  TProtector m_protector;
};

TEST_F(ProtectorTest, OpensContainersBuiltFromTheLayout) {
  const String strLine = kFileID + "\r\n" + kTree;
  m_protector.vSetUseFileID(true);
  // The 31 is the length of the identifier without its line end. The text returned afterwards
  // starts behind that line.
  ASSERT_TRUE(bLoads(strBuildContainer({strLine, kKey, 0, 31})));
  EXPECT_EQ(m_protector.strGetData(), kTree);

  // Compressed: the flag in the file decides, whatever CompressData says.
  ASSERT_TRUE(bLoads(strBuildContainer({strZlib(strLine), kKey, 1, 31})));
  EXPECT_EQ(m_protector.strGetData(), kTree);

  m_protector.vSetUseFileID(false);
  // Without the identifier the payload is the text alone, and the length field is 0.
  ASSERT_TRUE(bLoads(strBuildContainer({strZlib(kTree), kKey, 1, 0})));
  EXPECT_EQ(m_protector.strGetData(), kTree);
}

// The CRC covers every byte before it, so even a change in the header's zero bytes must be
// noticed. The text is kept to two bytes because the container is loaded three times for each of
// its 120 bytes.
TEST_F(ProtectorTest, AnyChangedByteIsRefused) {
  m_protector.vSetUseFileID(true);
  const String strGood = strBuildContainer({kFileID + "\r\n" + "ab", kKey, 0, 31});
  ASSERT_TRUE(bLoads(strGood));
  for (std::size_t i = 0; i < strGood.size(); ++i) {
    for (unsigned char u8Mask : {0x01, 0x80, 0xFF}) {
      String strBad = strGood;
      strBad[i] = static_cast<char>(strBad[i] ^ u8Mask);
      EXPECT_FALSE(bLoads(strBad)) << "byte " << i << " mask " << int(u8Mask);
    }
  }
}

TEST_F(ProtectorTest, WrongSizesAreRefused) {
  const String strGood = strBuildContainer({"payload", kKey});
  ASSERT_TRUE(bLoads(strGood));
  EXPECT_FALSE(bLoads(""));
  EXPECT_FALSE(bLoads(strGood.substr(0, 49)));
  EXPECT_FALSE(bLoads(strGood.substr(0, strGood.size() - 1)));
  EXPECT_FALSE(bLoads(strGood + "x"));
  // Size fields that match the file only where 2N + 50 wraps in 32 bits.
  for (std::uint32_t u32Field : {0x80000007u, 0xFFFFFFFFu, 0u}) {
    EXPECT_FALSE(bLoads(strBuildContainer({"payload", kKey, 0, 0, u32Field}))) << u32Field;
  }
  // The last container was refused too, so these two loads show that a path which cannot be read
  // as a file is reported through the flag and does not throw.
  m_protector.LoadFromFile((m_dir / "missing.dat").string());
  EXPECT_FALSE(m_protector.bGetValidKeyFile());
  m_protector.LoadFromFile(m_dir.string());  // a directory
  EXPECT_FALSE(m_protector.bGetValidKeyFile());
}

TEST_F(ProtectorTest, OversizedFileIsRefusedUnread) {
  {
    std::ofstream(m_strFile, std::ios::binary) << "x";
  }
  // Growing the file this way needs hardly any disk space, while its reported size is over the
  // limit.
  fs::resize_file(m_strFile, TProtector::MAX_FILE_SIZE + 2);  // sparse
  m_protector.LoadFromFile(m_strFile);
  EXPECT_FALSE(m_protector.bGetValidKeyFile());
}

// The builder gives these containers a correct CRC and size, so the refusal has to come from the
// later steps, inflating or comparing the identifier line. In one case a single letter of the
// identifier differs, in others the line is incomplete or there is no payload at all.
TEST_F(ProtectorTest, CraftedPayloadsAreRefused) {
  m_protector.vSetUseFileID(true);
  const struct {
    const char* pszName;
    TContainerFields fields;
  } kCases[] = {
      {"not zlib", {"plain bytes", kKey, 1, 31}},
      {"zlib of nothing, no identifier line", {strZlib(""), kKey, 1, 31}},
      {"identifier differs", {"Parvolane RO Rev Workspace Filf\r\n" + kTree, kKey, 0, 31}},
      {"identifier cut short", {kFileID.substr(0, 20), kKey, 0, 31}},
      {"identifier without line end", {kFileID, kKey, 0, 31}},
      {"empty payload", {"", kKey, 0, 31}},
  };
  for (const auto& c : kCases) EXPECT_FALSE(bLoads(strBuildContainer(c.fields))) << c.pszName;

  // A small stream that inflates past the payload limit.
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
  const String strZeros(1 << 20, '\0');
  String strBomb;
  char acOut[1 << 16];
  // Each round feeds one MiB of zeros, and the loop runs one round more than the limit holds in
  // whole MiB, so the inflated size is above it.
  for (std::uint32_t i = 0; i <= TProtector::MAX_PAYLOAD_SIZE >> 20; ++i) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strZeros.data()));
    stream.avail_in = static_cast<uInt>(strZeros.size());
    const int iFlush = i == TProtector::MAX_PAYLOAD_SIZE >> 20 ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer means that zlib may have more to deliver, so the same
    // input is continued until some space is left. The last round passes Z_FINISH, which writes
    // the end of the stream.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(acOut);
      stream.avail_out = sizeof acOut;
      deflate(&stream, iFlush);
      strBomb.append(acOut, sizeof acOut - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  EXPECT_FALSE(bLoads(strBuildContainer({strBomb, kKey, 1, 0})));
}

TEST_F(ProtectorTest, PassiveIdentifierIsTakenFromTheFileWithinItsBounds) {
  m_protector.vSetUseFileID(true);
  m_protector.vSetPassiveFileID(true);
  // With its own identifier empty, the protector can get the expected one from the file alone, cut
  // out by the length in the header.
  m_protector.vSetFileID("");
  ASSERT_TRUE(bLoads(strBuildContainer({strZlib("Help File Editor File\r\n" + kTree), kKey, 1, 21})));
  EXPECT_EQ(m_protector.strGetFileID(), "Help File Editor File");
  EXPECT_EQ(m_protector.strGetData(), kTree);

  const String strPayload = "ID\r\nrest";
  // The payload has eight bytes, and the identifier length plus two for the line end must fit in
  // it. 7 needs nine bytes, and 8 needs ten. The two huge values wrap to 1 and 0 when two is added
  // in 32 bits, so they would get past a careless check.
  for (std::uint32_t u32Length : {7u, 8u, 0xFFFFFFFFu, 0xFFFFFFFEu}) {
    EXPECT_FALSE(bLoads(strBuildContainer({strPayload, kKey, 0, u32Length}))) << u32Length;
  }
  // 6 + 2 is exactly the payload's size, so the identifier part takes everything and the remaining
  // text is empty but valid.
  ASSERT_TRUE(bLoads(strBuildContainer({strPayload, kKey, 0, 6})));  // all of it: empty text
  EXPECT_EQ(m_protector.strGetData(), "");
}

TEST_F(ProtectorTest, SavesTheLayout) {
  m_protector.vSetUseFileID(false);  // the identifier length is written all the same
  m_protector.vSetCompressData(false);
  m_protector.SaveToFile(m_strFile, kTree);
  const String strFile = strRead();
  // Uncompressed and without the identifier line, the file size follows from the text alone: two
  // bytes for each byte of text plus 50.
  ASSERT_EQ(strFile.size(), 2 * kTree.size() + 50);
  EXPECT_EQ(u32GetU32(strFile, 0), 705u);
  EXPECT_EQ(u32GetU32(strFile, 4), 256u);
  EXPECT_EQ(u32GetU32(strFile, 8), kTree.size());
  EXPECT_EQ(u32GetU32(strFile, 12), 0u);
  EXPECT_EQ(u32GetU32(strFile, 16), kFileID.size());
  EXPECT_EQ(strFile.substr(20, 28), String(28, '\0'));
  EXPECT_EQ(strOpenByLayout(strFile, kKey), kTree);

  m_protector.vSetUseFileID(true);
  m_protector.vSetCompressData(true);
  m_protector.SaveToFile(m_strFile, kTree);
  const String strCompressed = strRead();
  EXPECT_EQ(u32GetU32(strCompressed, 12), 1u);
  const String strPayload = strOpenByLayout(strCompressed, kKey);
  // The identifier line is put in front before compressing, so it is inside the compressed stream.
  // Comparing the exact bytes also fixes the compression level.
  EXPECT_EQ(strPayload, strZlib(kFileID + "\r\n" + kTree));
  // Saving does not make the protector hold the text: the flag and the data stay empty until a
  // load.
  EXPECT_FALSE(m_protector.bGetValidKeyFile());
  EXPECT_EQ(m_protector.strGetData(), "");
}

TEST_F(ProtectorTest, RoundTripsWithAndWithoutIdentifierAndCompression) {
  String strBinary(20000, '\0');
  // Multiplying by 7 runs through all 256 byte values, so the text contains zero bytes and line
  // ends that must survive unchanged.
  for (std::size_t i = 0; i < strBinary.size(); ++i) strBinary[i] = static_cast<char>(i * 7);
  for (bool bUseFileID : {false, true}) {
    for (bool bCompress : {false, true}) {
      // The empty text is a valid one, so an empty result does not by itself mean a refused file
      // and the flag has to be checked separately.
      for (const String& strText : {String(), kTree, strBinary}) {
        m_protector.vSetUseFileID(bUseFileID);
        m_protector.vSetCompressData(bCompress);
        m_protector.SaveToFile(m_strFile, strText);
        m_protector.LoadFromFile(m_strFile);
        EXPECT_TRUE(m_protector.bGetValidKeyFile())
            << bUseFileID << bCompress << " size " << strText.size();
        EXPECT_EQ(m_protector.strGetData(), strText);
      }
    }
  }
  // A loader kept for later loads holds nothing of the last text once cleared.
  m_protector.Clear();
  EXPECT_FALSE(m_protector.bGetValidKeyFile());
  // The last text loaded had 20000 bytes, so a small capacity shows that the buffer was released
  // and not just set to length zero.
  EXPECT_LT(m_protector.strGetData().capacity(), 100u);
}

// The payloads read back by the layout are equal, so the difference between the files comes from
// the random bytes and the values that depend on them. Two saves of one text therefore cannot be
// compared byte by byte.
TEST_F(ProtectorTest, TwoSavesDifferInTheirRandomBytesOnly) {
  m_protector.vSetCompressData(true);
  m_protector.SaveToFile(m_strFile, kTree);
  const String strFirst = strRead();
  m_protector.SaveToFile(m_strFile, kTree);
  const String strSecond = strRead();
  EXPECT_EQ(strFirst.size(), strSecond.size());
  EXPECT_NE(strFirst, strSecond);
  EXPECT_EQ(strOpenByLayout(strFirst, kKey), strOpenByLayout(strSecond, kKey));
}

TEST_F(ProtectorTest, WrongKeyIsRefused) {
  m_protector.vSetUseFileID(true);
  for (bool bCompress : {false, true}) {
    m_protector.vSetKey(kKey);
    m_protector.vSetCompressData(bCompress);
    m_protector.SaveToFile(m_strFile, kTree);
    // The CRC is computed over the sealed bytes and matches under any key, so it cannot detect a
    // wrong one. The key with an added "x" is the hardest case: the first 24 bytes still open
    // correctly, and the 25th, inside the 31-byte identifier, is the first to differ.
    for (const String& strKey : {String("another key"), kKey + "x", kKey.substr(1)}) {
      m_protector.vSetKey(strKey);
      m_protector.LoadFromFile(m_strFile);
      EXPECT_FALSE(m_protector.bGetValidKeyFile()) << bCompress << strKey;
    }
  }
  // The wrong identifier too.
  m_protector.vSetKey(kKey);
  m_protector.vSetFileID("Parvolan RO Rev Settings File");
  m_protector.LoadFromFile(m_strFile);
  EXPECT_FALSE(m_protector.bGetValidKeyFile());
}

TEST_F(ProtectorTest, EmptyKeyNeitherSealsNorOpens) {
  m_protector.SaveToFile(m_strFile, kTree);
  const String strBefore = strRead();
  m_protector.vSetKey("");
  // The exception has to come before the target is touched, which the comparison with the earlier
  // bytes confirms.
  EXPECT_THROW(m_protector.SaveToFile(m_strFile, kTree), Exception);
  EXPECT_EQ(strRead(), strBefore);
  m_protector.LoadFromFile(m_strFile);
  EXPECT_FALSE(m_protector.bGetValidKeyFile());
}

TEST_F(ProtectorTest, FailedSaveKeepsThePreviousFileAndLeavesNoTemporary) {
  m_protector.SaveToFile(m_strFile, kTree);
  const String strBefore = strRead();
  // A directory in the target's place: the rename over it fails.
  const fs::path target = m_dir / "occupied";
  // The directory is given content because an empty one might be easier to replace or remove, and
  // the content must still be there afterwards.
  fs::create_directories(target / "inside");
  EXPECT_THROW(m_protector.SaveToFile(target.string(), "text"), Exception);
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_THROW(m_protector.SaveToFile((m_dir / "no-such-dir" / "f.dat").string(), "text"),
               Exception);
  // One byte over the payload limit, and below one byte over the identifier limit, are refused
  // before the existing file changes.
  EXPECT_THROW(m_protector.SaveToFile(m_strFile, String(TProtector::MAX_PAYLOAD_SIZE + 1, 'a')),
               Exception);
  m_protector.vSetFileID(String(TProtector::MAX_FILE_ID_LENGTH + 1, 'i'));
  EXPECT_THROW(m_protector.SaveToFile(m_strFile, kTree), Exception);
  EXPECT_EQ(strRead(), strBefore);
  // Counting the entries reveals a temporary file that a failed save left in this directory,
  // whatever its name.
  std::size_t nEntries = 0;
  for (const auto& entry : fs::directory_iterator(m_dir)) {
    (void)entry;
    ++nEntries;
  }
  EXPECT_EQ(nEntries, 2u);  // file.dat and occupied/
}

TEST_F(ProtectorTest, AnOwnerOnlySaveLeavesTheFileReadableByItsOwnerAlone) {
  // The mask is fixed so that an ordinary save gives 0644 on any machine. It applies to the whole
  // process and is put back below.
  const mode_t previousMask = ::umask(022);
  m_protector.SaveToFile(m_strFile, kTree);
  EXPECT_EQ(fs::status(m_strFile).permissions(), fs::perms(0644));
  // Replacing a readable file does not keep its bits.
  m_protector.SaveToFile(m_strFile, kTree, FILE_MODE_OWNER_ONLY);
  EXPECT_EQ(fs::status(m_strFile).permissions(), fs::perms(0600));
  ::umask(previousMask);
  // The narrower permissions do not get in the owner's way: the same protector can still load the
  // file.
  m_protector.LoadFromFile(m_strFile);
  EXPECT_TRUE(m_protector.bGetValidKeyFile());
  EXPECT_EQ(m_protector.strGetData(), kTree);
}

}  // namespace
