// The Vod Odavovi frames: encoding, decoding and cutting a byte stream that
// arrives in pieces of any size, with garbage and bad headers in it.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "comm/Netmessagetypes.h"
#include "comm/Tnetportframe.h"
#include "foundation/Definitions.h"

namespace {

// A header is the start byte 0x02 and the length as four bytes, highest first: 13 gives 02 00 00
// 00 0D, and 1,000,000 gives 02 00 0F 42 40. The length is written unchecked, so the tests can
// also claim lengths that the reader must reject. The shift counter has to be signed, or the loop
// would not end after the shift by 0.
String strHeader(std::uint32_t u32Length) {
  String strResult(1, '\x02');
  for (int iShift = 24; iShift >= 0; iShift -= 8) strResult.push_back(static_cast<char>(u32Length >> iShift));
  return strResult;
}

// The length counts the payload without the five header bytes: "0002K123" is announced as 8 and
// takes 13 bytes on the wire.
String strFrame(const String& strPayload) {
  return strHeader(static_cast<std::uint32_t>(strPayload.size())) + strPayload;
}

// Feeds the stream in pieces of the given sizes (the last piece takes the rest).
std::vector<String> CutFrames(const String& strStream, const std::vector<std::size_t>& pieces = {}) {
  // One reader takes every piece, since it has to keep an unfinished header or payload from one
  // feed to the next.
  TNetFrameReader reader;
  std::vector<String> frames;
  auto onFrame = [&](const String& strPayload) { frames.push_back(strPayload); };
  const auto* pu8 = reinterpret_cast<const std::uint8_t*>(strStream.data());
  std::size_t szAt = 0;
  for (std::size_t szPiece : pieces) {
    // Clamped to what is left, so sizes that add up to more than the stream end in empty feeds
    // instead of reading past its end.
    szPiece = std::min(szPiece, strStream.size() - szAt);
    reader.vFeed(pu8 + szAt, szPiece, onFrame);
    szAt += szPiece;
  }
  // Without piece sizes this feeds the whole stream at once; when the pieces have used it up, it
  // is a feed of zero bytes, which must add no frame.
  reader.vFeed(pu8 + szAt, strStream.size() - szAt, onFrame);
  return frames;
}

// The stray start byte is the hardest row. The reader sees 02 02 00 00 00 08 and takes the length
// as 0x02000000, about 33 million, which is out of range. It must then search again from the byte
// right after the stray one: skipping all five header bytes would also skip the real start byte
// and lose the frame.
TEST(NetFrameReaderTest, CutsFramesFromAnyStream) {
  const String strA = strFrame("0006ABCDhello");
  const String strB = strFrame("0002K123");
  struct TCase {
    const char* pszName;
    String strStream;
    std::vector<String> expected;
  } cases[] = {
      {"one frame", strA, {"0006ABCDhello"}},
      {"two frames in one read, in order", strA + strB, {"0006ABCDhello", "0002K123"}},
      {"garbage before the first start", String("xyz\x01\x03", 5) + strA, {"0006ABCDhello"}},
      {"length 0, then a frame right after", strHeader(0) + strB, {"0002K123"}},
      {"length 1,000,000, then a frame", strHeader(1000000) + strB, {"0002K123"}},
      {"huge length, then a frame", strHeader(0xFFFFFFFF) + strB, {"0002K123"}},
      {"stray start byte, then a frame", String("\x02", 1) + strB, {"0002K123"}},
      {"incomplete frame waits", strA.substr(0, strA.size() - 1), {}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CutFrames(c.strStream), c.expected) << c.pszName;
  }
}

TEST(NetFrameReaderTest, StrayStartSwallowsOnlyWhatItsLengthClaims) {
  // A lone 0x02 makes the next four bytes a length; the frame after a
  // well-formed stream is never lost once the reader is back in step.
  const String strB = strFrame("0002K123");
  // A length of 0 delivers no empty payload and takes no bytes after its header, so just the two
  // real frames come out.
  const auto frames = CutFrames(strHeader(0) + strHeader(0) + strB + strB);
  EXPECT_EQ(frames, (std::vector<String>{"0002K123", "0002K123"}));
}

TEST(NetFrameReaderTest, ReassemblesFramesSplitAnywhere) {
  // The stream is 331 bytes: 5 of noise, a frame of 5 + 308 and one of 5 + 8. The splits from 0 to
  // 331 therefore cut inside the noise, both headers and both payloads, and at either end leave
  // one feed empty.
  const String strStream = String("noise") + strFrame("000DKEY1" + String(300, 'x')) + strFrame("0002ZZZZ");
  for (std::size_t szSplit = 0; szSplit <= strStream.size(); ++szSplit) {
    const auto frames = CutFrames(strStream, {szSplit});
    // Must stop the test on a mismatch, because the next line indexes the second frame.
    ASSERT_EQ(frames.size(), 2u) << "split at " << szSplit;
    EXPECT_EQ(frames[1], "0002ZZZZ");
  }
  std::vector<std::size_t> bytewise(strStream.size(), 1);
  EXPECT_EQ(CutFrames(strStream, bytewise).size(), 2u);
}

TEST(NetFrameReaderTest, TakesTheLargestAllowedLength) {
  const String strPayload(NetFrame::MAX_FRAME_LENGTH - 1, 'p');
  // The first piece ends two bytes into the payload, the second is a large block, the third a few
  // bytes, and the rest comes in a final feed.
  const auto frames = CutFrames(strFrame(strPayload), {7, 65536, 3});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].size(), strPayload.size());
}

TEST(NetFrameCodecTest, RoundTripsThroughCompression) {
  TCompressor compressor;
  const String strData = "<SLAVE>\r\n\t<ADDRESS>5</ADDRESS>\r\n</SLAVE>\r\n";
  // The wire text is the header followed by the compressed type, key and data; CutFrames takes the
  // header off again, as decoding expects the bare payload.
  const String strWire = NetFrame::strEncodeFrame("ServerSlaveUpdate", "1A2B", strData, true, compressor);
  ASSERT_FALSE(strWire.empty());
  const auto frames = CutFrames(strWire);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].find("ADDRESS"), String::npos);  // never sent in the clear
  NetFrame::TMessage message;
  ASSERT_EQ(NetFrame::drDecodePayload(frames[0], true, compressor, message), NetFrame::TDecodeResult::drOk);
  // The type travels as a number: ServerSlaveUpdate is 6, written as "0006" at the head of the
  // payload.
  EXPECT_EQ(message.u16Type, 6);
  EXPECT_EQ(message.strKey, "1A2B");
  EXPECT_EQ(message.strData, strData);
}

// The head is four uppercase hex digits for the type, then exactly four characters of key.
// ServerPing is 13, so "000D"; an unknown type name becomes "0000", an empty key is filled up to
// "0000", and "ABCDEF" is cut to "ABCD".
TEST(NetFrameCodecTest, EncodesTypeAndKeyFields) {
  TCompressor compressor;
  struct TCase {
    const char* pszType;
    const char* pszKey;
    const char* pszPayload;
  } cases[] = {
      {"ServerPing", "00FF", "000D00FF"},
      {"SlaveRemoteSetResponse", "ABCD", "002FABCD"},
      {"NoSuchType", "ABCD", "0000ABCD"},
      {"ServerAck", "", "00020000"},
      {"ServerAck", "ABCDEF", "0002ABCD"},
  };
  for (const TCase& c : cases) {
    // Uncompressed and without data, the payload is just the eight-character head, so the whole
    // frame can be compared literally.
    EXPECT_EQ(NetFrame::strEncodeFrame(c.pszType, c.pszKey, "", false, compressor),
              strFrame(c.pszPayload))
        << c.pszType << " " << c.pszKey;
  }
}

// "0002ABC" is one character short of the eight-character head. The two bad types guard against a
// lenient number parser, which could stop at the G in "00G2" or accept the sign in "+002" as 2.
TEST(NetFrameCodecTest, RefusesBadPayloads) {
  TCompressor compressor;
  struct TCase {
    const char* pszName;
    String strPayload;
    bool bCompressed;
    NetFrame::TDecodeResult expected;
  } cases[] = {
      {"not a zlib stream", "0002ABCDdata", true, NetFrame::TDecodeResult::drInflateFailed},
      {"short", compressor.strCompress("0002ABC"), true, NetFrame::TDecodeResult::drTooShort},
      {"non-hex type", compressor.strCompress("00G2ABCDdata"), true, NetFrame::TDecodeResult::drBadType},
      {"signed type", compressor.strCompress("+002ABCD"), true, NetFrame::TDecodeResult::drBadType},
      {"plain, short", "0002", false, NetFrame::TDecodeResult::drTooShort},
  };
  for (const TCase& c : cases) {
    NetFrame::TMessage message;
    EXPECT_EQ(NetFrame::drDecodePayload(c.strPayload, c.bCompressed, compressor, message), c.expected)
        << c.pszName;
  }
}

TEST(NetFrameCodecTest, CapsInflatedPayloads) {
  TCompressor compressor;
  // 20 MB of zeros compress to a few kilobytes: a small frame, a huge payload.
  const String strBomb = compressor.strCompress(String(20u * 1024u * 1024u, '0'));
  // Shows that the frame length alone would let this payload through, so the refusal below must
  // come from its inflated size. The text is the digit '0', so its head reads as type 0 with key
  // "0000" and is not refused as a bad type.
  ASSERT_LT(strBomb.size(), NetFrame::MAX_FRAME_LENGTH);
  NetFrame::TMessage message;
  EXPECT_EQ(NetFrame::drDecodePayload(strBomb, true, compressor, message), NetFrame::TDecodeResult::drTooLarge);
}

TEST(NetFrameCodecTest, EachTypeInflatesOnlyToItsOwnBound) {
  TCompressor compressor;
  struct TCase {
    const char* pszType;
    std::uint32_t u32Bound;
    bool bStrangerMay;  // a stranger may send it
  } cases[] = {
      {"ServerPing", NetFrame::SMALL_PAYLOAD_LENGTH, false},
      {"ServerAck", NetFrame::SMALL_PAYLOAD_LENGTH, true},
      {"ServerNack", NetFrame::SMALL_PAYLOAD_LENGTH, true},
      {"ServerAuthenticationRequest", NetFrame::SMALL_PAYLOAD_LENGTH, false},
      {"ServerAuthenticationRequestResponse", NetFrame::SMALL_PAYLOAD_LENGTH, true},
      {"ServerAuthenticationGranted", NetFrame::SMALL_PAYLOAD_LENGTH, false},
      {"ServerAuthenticationDenied", NetFrame::SMALL_PAYLOAD_LENGTH, false},
      {"ServerSlaveUpdate", NetFrame::SLAVE_NODE_PAYLOAD_LENGTH, false},
      {"ServerSlaveCreate", NetFrame::SLAVE_NODE_PAYLOAD_LENGTH, false},
      {"SlaveRemoteSet", NetFrame::SLAVE_NODE_PAYLOAD_LENGTH, false},
      {"ServerSlaveList", NetFrame::SLAVE_LIST_PAYLOAD_LENGTH, false},
      {"ServerServerInfo", NetFrame::SERVER_INFO_PAYLOAD_LENGTH, false},
      {"ServerServerList", NetFrame::SERVER_LIST_PAYLOAD_LENGTH, false},
      {"SET", NetFrame::SMALL_PAYLOAD_LENGTH, false},
  };
  for (const TCase& c : cases) {
    // A bound covers the head as well as the data, so this is the most data a type may carry; one
    // byte more must be refused.
    const std::uint32_t u32Data = c.u32Bound - NetFrame::PAYLOAD_HEAD_LENGTH;
    // Encoding without data and cutting off the header leaves the bare head, such as "000DKEY1"
    // for ServerPing.
    const String strHead = NetFrame::strEncodeFrame(c.pszType, "KEY1", "", false, compressor).substr(NetFrame::HEADER_LENGTH);
    // The bounds hold for plain payloads too, not just for inflated ones.
    for (const bool bCompressed : {true, false}) {
      NetFrame::TMessage message;
      // Every call decodes into the same message, so the size check after the first call has to
      // stay directly behind it.
      const auto drDecode = [&](std::uint32_t u32Size, NetFrame::TPayloadLimit limitOf) {
        const String strPlain = strHead + String(u32Size, 'd');
        return NetFrame::drDecodePayload(bCompressed ? compressor.strCompress(strPlain) : strPlain, bCompressed,
                                         compressor, message, limitOf);
      };
      EXPECT_EQ(drDecode(u32Data, NetFrame::u32PayloadLimit), NetFrame::TDecodeResult::drOk) << c.pszType;
      EXPECT_EQ(message.strData.size(), u32Data);
      EXPECT_EQ(drDecode(u32Data + 1, NetFrame::u32PayloadLimit), NetFrame::TDecodeResult::drTooLarge) << c.pszType;
      // Before the handshake every type has the handshake's bound.
      EXPECT_EQ(drDecode(NetFrame::HANDSHAKE_PAYLOAD_LENGTH - NetFrame::PAYLOAD_HEAD_LENGTH + 1,
                         NetFrame::u32HandshakePayloadLimit),
                NetFrame::TDecodeResult::drTooLarge)
          << c.pszType;
      // A stranger's acknowledges and password have it too, and no other
      // type of its is taken, however small.
      EXPECT_EQ(drDecode(NetFrame::HANDSHAKE_PAYLOAD_LENGTH - NetFrame::PAYLOAD_HEAD_LENGTH + 1,
                         NetFrame::u32StrangerPayloadLimit),
                c.bStrangerMay ? NetFrame::TDecodeResult::drTooLarge : NetFrame::TDecodeResult::drTypeRefused)
          << c.pszType;
      // With no data at all, size cannot be the reason for a refusal: the type alone decides.
      EXPECT_EQ(drDecode(0, NetFrame::u32StrangerPayloadLimit),
                c.bStrangerMay ? NetFrame::TDecodeResult::drOk : NetFrame::TDecodeResult::drTypeRefused)
          << c.pszType;
    }
  }
}

TEST(NetFrameCodecTest, RefusesToEncodeWhatNoReceiverTakes) {
  TCompressor compressor;
  // The fixed seed gives the same noise on each run. Noise does not shrink when compressed, so the
  // payload stays too long either way, and an empty result is how the encoder reports that.
  std::mt19937 random(7);
  String strNoise(NetFrame::MAX_FRAME_LENGTH, '\0');
  for (char& c : strNoise) c = static_cast<char>(random());
  EXPECT_TRUE(NetFrame::strEncodeFrame("ServerSlaveList", "ABCD", strNoise, true, compressor).empty());
  EXPECT_TRUE(NetFrame::strEncodeFrame("ServerSlaveList", "ABCD", strNoise, false, compressor).empty());
}

TEST(NetFrameCodecTest, UnknownTypeNumberNamesZero) {
  // 0x30 has no row in the type table, and its name is the text "0" rather than an empty one; 13
  // is the counterpart that does have a row.
  EXPECT_EQ(strGetNetPacketTypeName(0x30), "0");
  EXPECT_EQ(strGetNetPacketTypeName(13), "ServerPing");
}

}  // namespace

// The constants and the table are separate lists that must agree: code that compares a received
// number with a constant would otherwise act on a different message than the one the sender named.
TEST(NetMessageTypes, NumbersNameTheirRowsInTheTypeTable) {
  const std::pair<TNetMessageType, const char*> cases[] = {
      {MT_SERVER_ACK, "ServerAck"},
      {MT_SERVER_NACK, "ServerNack"},
      {MT_SERVER_GET_SLAVE_LIST, "ServerGetSlaveList"},
      {MT_SERVER_SLAVE_LIST, "ServerSlaveList"},
      {MT_SERVER_SLAVE_UPDATE, "ServerSlaveUpdate"},
      {MT_SERVER_SLAVE_CLOSE, "ServerSlaveClose"},
      {MT_SERVER_SLAVE_CREATE, "ServerSlaveCreate"},
      {MT_GET_SERVER_LIST, "ServerGetServerList"},
      {MT_SERVER_LIST, "ServerServerList"},
      {MT_SERVER_GET_SERVER_INFO, "ServerGetServerInfo"},
      {MT_SERVER_SERVER_INFO, "ServerServerInfo"},
      {MT_PING, "ServerPing"},
      {MT_AUTH_REQUEST, "ServerAuthenticationRequest"},
      {MT_AUTH_RESPONSE, "ServerAuthenticationRequestResponse"},
      {MT_AUTH_GRANTED, "ServerAuthenticationGranted"},
      {MT_AUTH_DENIED, "ServerAuthenticationDenied"},
      {MT_FIRST_SERIAL, "ACK"},
      {MT_LAST_SERIAL, "RST"},
      {MT_SLAVE_REMOTE_GET, "SlaveRemoteGet"},
      {MT_SLAVE_REMOTE_SET, "SlaveRemoteSet"},
  };
  for (const auto& [u16Type, pcName] : cases) EXPECT_EQ(strGetNetPacketTypeName(u16Type), pcName) << u16Type;
}
