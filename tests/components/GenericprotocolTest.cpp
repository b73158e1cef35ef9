/*
 * Runs texts against packet definitions, which are ordered lists of blocks, and checks what is
 * accepted, what the blocks then hold and which events and error boxes follow. Blocks take their
 * pieces of the text in order, and a packet with blocks matches only when the text is used up
 * exactly. A block's type decides its data type, length type, format and maximum length, so the
 * type is set before the rest. The component tests go one level up: added text is offered to the
 * stored definitions, and a fit is published as a finished packet in which references are replaced
 * by the referenced blocks.
 */
#include "components/Genericprotocol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/MessageBoxRecorder.h"

namespace {

std::vector<String> vBoxTexts() { return TMessageBoxRecorder::pGetInstalled()->GetTexts(); }

// One block of a definition under test.
struct TBlockLayout {
  String strName;
  std::uint8_t u8Type;
  std::uint8_t u8DataType = dtUndefined;     // left to the kind rules when Undefined
  std::uint8_t u8LengthType = dltUndefined;  // likewise
  std::uint8_t u8Format = dfUndefined;       // likewise
  // Set on each block, but for a Static one the content given later decides the length.
  std::uint32_t u32Length = 1;
  String strStatic{};  // content of a Static block
};

// Builds blocks in the order the setters need: the block type first, because it resets data type,
// length type, format and content, then the overrides, then the length, which is capped by the
// type. Static content goes last and brings its own length.
void vAddBlocks(TGPDataPacket& packet, const std::vector<TBlockLayout>& layouts) {
  for (const TBlockLayout& layout : layouts) {
    // Null means the name is already taken. The assertion leaves only this helper, so the calling
    // test goes on with the blocks added so far.
    TGPDataBlock* pBlock = packet.pAddBlock(layout.strName);
    ASSERT_NE(pBlock, nullptr);
    pBlock->vSetBlockType(layout.u8Type);
    if (layout.u8DataType != dtUndefined) pBlock->vSetDataType(layout.u8DataType);
    if (layout.u8LengthType != dltUndefined) pBlock->vSetDataLengthType(layout.u8LengthType);
    if (layout.u8Format != dfUndefined) pBlock->vSetDataFormat(layout.u8Format);
    pBlock->vSetDataLength(layout.u32Length);
    if (!layout.strStatic.empty()) pBlock->vSetBlockData(layout.strStatic);
  }
  packet.vUpdatePacket();
}

std::vector<String> vBlockData(const TGPDataPacket& packet) {
  std::vector<String> data;
  for (std::uint32_t i = 0; i < packet.u32GetBlockCount(); ++i) {
    data.push_back(packet.pGetBlock(i)->vstrGetBlockData().strGetString());
  }
  return data;
}

// Framing bytes as strings, so that + joins them to literals without running into a following hex
// digit.
const String STX(1, '\x02');
const String ETX(1, '\x03');

struct TMatchCase {
  const char* pName;
  // With gptCustom the packet is created as gptUndefined, which starts without blocks, and then
  // filled from the list below.
  std::uint8_t u8Layout;            // a default layout, or gptCustom for the blocks below
  std::vector<TBlockLayout> blocks;   // used with gptCustom
  std::uint32_t u32DataLength;      // for a Constant DATA block of a default layout
  String strText;
  bool bMatch;
  // Not used when bMatch is false: the data must then equal what the blocks held before.
  std::vector<String> data;         // every block's data after a match
};

TEST(GenericProtocolMatch, EveryBlockKindAndFraming) {
  // Two digits give the count, then the data takes as many characters: "03abc" splits into "03"
  // and "abc".
  const std::vector<TBlockLayout> lengthThenData = {
      {"LEN", btLength, dtUndefined, dltUndefined, dfAscii, 2},
      {"DATA", btData, dtDynamic, dltDefinedByBlock, dfAscii},
  };
  // Lengths count bytes, and a byte is two hex characters: the one-byte length reads "02", so the
  // data takes the four characters "BEEF".
  const std::vector<TBlockLayout> hexLengthHexData = {
      {"LEN", btLength, dtUndefined, dltUndefined, dfAsciiHex, 1},
      {"DATA", btData, dtDynamic, dltDefinedByBlock, dfAsciiHex},
      {"ETX", btETX},
  };
  // HEAD takes two characters, so AB is expected at index 2 exactly. In "xyA_Brest" the third and
  // fourth characters are "A_", and the match fails.
  const std::vector<TBlockLayout> staticInMiddle = {
      {"HEAD", btData, dtDynamic, dltConstant, dfAscii, 2},
      {"MARK", btData, dtStatic, dltUndefined, dfAscii, 1, "AB"},
      {"REST", btData, dtDynamic, dltVariable, dfAscii},
  };
  // The high byte comes first: 00 02 means two bytes of data.
  const std::vector<TBlockLayout> binaryLength = {
      {"LEN", btLength, dtUndefined, dltUndefined, dfBinary, 2},
      {"DATA", btData, dtDynamic, dltDefinedByBlock, dfBinary},
  };
  const std::vector<TBlockLayout> definedWithoutLength = {
      {"DATA", btData, dtDynamic, dltDefinedByBlock, dfAscii},
  };
  const std::vector<TBlockLayout> undefinedBlock = {
      {"NOTHING", btUndefined},
      {"DATA", btData, dtDynamic, dltVariable, dfAscii},
  };
  // A length byte and the payload after it must stay separate literals: in "\x03abc" the letters
  // would be read as part of the hex escape. Texts with a zero byte are built with an explicit
  // count, because a plain literal would end there.
  const std::vector<TMatchCase> cases = {
      {"framed", gptStxDataEtx, {}, 0, STX + "hello" + ETX, true, {STX, "hello", ETX}},
      {"framed empty", gptStxDataEtx, {}, 0, STX + ETX, true, {STX, "", ETX}},
      {"framed with lead", gptStxDataEtx, {}, 0, "x" + STX + "hi" + ETX, false, {}},
      {"framed with tail", gptStxDataEtx, {}, 0, STX + "hi" + ETX + "x", false, {}},
      {"framed without ETX", gptStxDataEtx, {}, 0, STX + "hi", false, {}},
      {"STX and constant", gptStxData, {}, 3, STX + "abc", true, {STX, "abc"}},
      {"STX and constant short", gptStxData, {}, 3, STX + "ab", false, {}},
      {"STX and constant long", gptStxData, {}, 3, STX + "abcd", false, {}},
      {"constant and ETX", gptDataEtx, {}, 2, "ab" + ETX, true, {"ab", ETX}},
      {"binary length", gptStxLengthData, {}, 0, STX + "\x03" + "abc", true, {STX, "\x03", "abc"}},
      {"binary length too long", gptStxLengthData, {}, 0, STX + "\x05" + "abc", false, {}},
      {"binary length zero", gptStxLengthData, {}, 0, STX + String(1, '\0'), true, {STX, String(1, '\0'), ""}},
      {"two-byte binary length", gptCustom, binaryLength, 0, String("\x00\x02", 2) + "xy", true,
       {String("\x00\x02", 2), "xy"}},
      {"ascii length", gptCustom, lengthThenData, 0, "03abc", true, {"03", "abc"}},
      {"ascii length not digits", gptCustom, lengthThenData, 0, "x3abc", false, {}},
      {"hex length, hex payload", gptCustom, hexLengthHexData, 0, "02BEEF" + ETX, true, {"02", "BEEF", ETX}},
      {"hex payload lower case", gptCustom, hexLengthHexData, 0, "02beef" + ETX, true, {"02", "beef", ETX}},
      {"hex payload not hex", gptCustom, hexLengthHexData, 0, "02BEEG" + ETX, false, {}},
      {"hex length not hex", gptCustom, hexLengthHexData, 0, "0GBEEF" + ETX, false, {}},
      {"static at its place", gptCustom, staticInMiddle, 0, "xyABrest", true, {"xy", "AB", "rest"}},
      {"static elsewhere", gptCustom, staticInMiddle, 0, "ABxyrest", false, {}},
      {"static split apart", gptCustom, staticInMiddle, 0, "xyA_Brest", false, {}},
      {"defined without length block", gptCustom, definedWithoutLength, 0, "abc", false, {}},
      {"undefined block takes nothing", gptCustom, undefinedBlock, 0, "abc", true, {"", "abc"}},
  };
  for (const TMatchCase& c : cases) {
    SCOPED_TRACE(c.pName);
    TMessageBoxRecorder::pGetInstalled()->vReset();
    TGPDataPacket packet("P", c.u8Layout == gptCustom ? gptUndefined : static_cast<TdGeneralPacketType>(c.u8Layout));
    vAddBlocks(packet, c.blocks);
    if (c.u32DataLength > 0) packet.pGetBlockByName("DATA")->vSetDataLength(c.u32DataLength);
    // Taken after the definition is complete, so it holds the static contents, for example STX, an
    // empty DATA and ETX. A failed match must leave exactly this, even if its first blocks did
    // fit.
    const std::vector<String> before = vBlockData(packet);
    int iReceived = 0;
    packet.OnPacketReceived = [&](TGPDataPacket* p) {
      EXPECT_EQ(p, &packet);
      ++iReceived;
    };
    EXPECT_EQ(packet.bTryPacketData(c.strText), c.bMatch);
    EXPECT_EQ(iReceived, c.bMatch ? 1 : 0);
    EXPECT_EQ(vBlockData(packet), c.bMatch ? c.data : before);
    EXPECT_TRUE(vBoxTexts().empty());
  }
}

TEST(GenericProtocolMatch, MatchingNeverRewritesTheDefinition) {
  TGPDataPacket packet("P", gptStxDataEtx);
  const std::uint32_t u32Fixed = packet.u32GetMinLength();
  ASSERT_TRUE(packet.bTryPacketData(STX + "one" + ETX));
  // The framing stays the format: the same kind of text matches again, and
  // a text framed otherwise still does not.
  EXPECT_EQ(packet.pGetBlockByName("STX")->vstrGetBlockData().strGetString(), STX);
  EXPECT_TRUE(packet.bTryPacketData(STX + "two" + ETX));
  // A refused text leaves the data of the last match, so DATA still reads "two" below.
  EXPECT_FALSE(packet.bTryPacketData("<two>"));
  EXPECT_EQ(packet.pGetBlockByName("DATA")->vstrGetBlockData().strGetString(), "two");
  EXPECT_EQ(packet.u32GetMinLength(), u32Fixed);

  // A Constant block's length is configured, not taken from the last text.
  TGPDataPacket constant("C", gptStxData);
  constant.pGetBlockByName("DATA")->vSetDataLength(2);
  ASSERT_TRUE(constant.bTryPacketData(STX + "ab"));
  EXPECT_TRUE(constant.bTryPacketData(STX + "cd"));
  EXPECT_EQ(constant.pGetBlockByName("DATA")->u32GetDataLength(), 2u);
}

TEST(GenericProtocolMatch, SplitFiresNoBlockChangeAndKeepsEventsOn) {
  TGPDataPacket packet("P", gptStxDataEtx);
  int iBlockChanges = 0;
  // Counts changes made through the setters. Storing matched data must not count, or a match would
  // look like an edit of the definition.
  packet.OnBlockChanged = [&](TGPDataPacket*, TGPDataBlock*) { ++iBlockChanges; };
  ASSERT_TRUE(packet.bTryPacketData(STX + "x" + ETX));
  EXPECT_EQ(iBlockChanges, 0);
  packet.pGetBlockByName("DATA")->vSetDataFormat(dfBinary);
  EXPECT_EQ(iBlockChanges, 1);
}

TEST(GenericProtocolMatch, ErrorBoxesAndTheirTexts) {
  TGPDataPacket empty("E", gptUndefined);
  EXPECT_TRUE(empty.bTryPacketData("anything"));
  TGPDataPacket framed("F", gptStxDataEtx);
  EXPECT_EQ(framed.u32GetLengthBeforeDataBlock(7), 0u);
  EXPECT_EQ(framed.u32GetLengthBeforeDataBlock(2), 0u);  // the last block: nothing after it
  // Counts the blocks that follow the given one: ETX after DATA makes 1. Like the lookup of the
  // last block it raises no box, while index 7 does.
  EXPECT_EQ(framed.u32GetLengthBeforeDataBlock(1), 1u);
  TGPDataBlock undefined("U");
  EXPECT_EQ(undefined.u32GetMaxLength(), 0u);
  EXPECT_EQ(vBoxTexts(),
            (std::vector<String>{
                "Exception Error => Cannot set PacketData (DataBlockCount:0) => [__fastcall "
                "TGPDataPacket::vSetPacketData]",
                "Exception Error => There are no DataBlock[7] (DataBlockCount:+3 ) => [__fastcall "
                "TGPDataPacket::u32GetLengthBeforeDataBlock]",
                "Exception Error => Cannot get maximum length of block which type is UNDEFINED => "
                "[__fastcall TGPDataBlock::vSetBlockData]",
            }));
}

// Expected state of a block after its type is set, starting from a Static Ascii block that holds
// "keep".
struct TKindCase {
  std::uint8_t u8Type;
  std::uint8_t u8Format;
  std::uint8_t u8DataType;
  std::uint8_t u8LengthType;
  String strData;
  std::uint32_t u32Max;
};

TEST(GenericProtocolBlock, KindRules) {
  const std::vector<TKindCase> cases = {
      {btData, dfBinary, dtDynamic, dltVariable, "", 100},
      {btSTX, dfBinary, dtStatic, dltConstant, STX, 1},
      {btETX, dfBinary, dtStatic, dltConstant, ETX, 1},
      {btLength, dfBinary, dtDynamic, dltConstant, "", 4},
      {9, dfAscii, dtStatic, dltConstant, "keep", 0},  // unknown type: only the type byte changes
  };
  for (const TKindCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.u8Type));
    TGPDataBlock block("B");
    // Ascii format and the content "keep" are not what the four known types leave behind, so a
    // rule that is skipped shows up.
    block.vSetDataFormat(dfAscii);
    block.vSetDataType(dtStatic);  // on an Undefined block: Static
    block.vSetDataLengthType(dltVariable);
    block.vSetBlockData(String("keep"));
    EXPECT_EQ(block.u8GetDataLengthType(), dltConstant);  // not a Dynamic Data block
    block.vSetDataLengthType(dltVariable);
    int iChanges = 0;
    // Connected after the setup so that its setters are not counted. Setting the type may change
    // several properties at once, yet it must report a single change.
    block.OnChange = [&](TGPDataBlock* p) {
      EXPECT_EQ(p, &block);
      ++iChanges;
    };
    block.vSetBlockType(c.u8Type);
    EXPECT_EQ(iChanges, 1);
    EXPECT_EQ(block.u8GetBlockType(), c.u8Type);
    EXPECT_EQ(block.u8GetDataFormat(), c.u8Format);
    EXPECT_EQ(block.u8GetDataType(), c.u8DataType);
    EXPECT_EQ(block.u8GetDataLengthType(), c.u8LengthType);
    EXPECT_EQ(block.vstrGetBlockData().strGetString(), c.strData);
    EXPECT_EQ(block.u32GetMaxLength(), c.u32Max);
  }
}

TEST(GenericProtocolBlock, DataTypeAndLengthTypeRules) {
  TGPDataBlock data("D");
  data.vSetBlockType(btData);
  data.vSetDataType(dtStatic);
  EXPECT_EQ(data.u8GetDataType(), dtStatic);
  EXPECT_EQ(data.u8GetDataLengthType(), dltConstant);
  data.vSetDataLengthType(dltVariable);  // a Static block stays Constant
  EXPECT_EQ(data.u8GetDataLengthType(), dltConstant);
  data.vSetDataType(7);  // not a data type: nothing changes
  EXPECT_EQ(data.u8GetDataType(), dtStatic);
  data.vSetDataType(dtDynamic);
  // Accepted because the block is Dynamic again; the same setter had no effect while it was
  // Static.
  data.vSetDataLengthType(dltDefinedByBlock);
  EXPECT_EQ(data.u8GetDataLengthType(), dltDefinedByBlock);
  // Capped at the maximum for the block type: 100 for Data here, 4 for Length below.
  data.vSetDataLength(500);
  EXPECT_EQ(data.u32GetDataLength(), 100u);

  TGPDataBlock length("L");
  length.vSetBlockType(btLength);
  length.vSetDataType(dtStatic);
  EXPECT_EQ(length.u8GetDataType(), dtDynamic);
  length.vSetDataLength(9);
  EXPECT_EQ(length.u32GetDataLength(), 4u);

  TGPDataBlock stx("S");
  stx.vSetBlockType(btSTX);
  stx.vSetDataType(dtDynamic);
  EXPECT_EQ(stx.u8GetDataType(), dtStatic);

  // A copy has the same kinds, length, content, name and reference, no callback.
  TGPDataPacket referenced("R", gptUndefined);
  data.vSetReferencePacket(&referenced);
  // Set after the last change to data itself, which could otherwise trip it. Renaming the copy is
  // the change that would call a callback copied along.
  data.OnChange = [](TGPDataBlock*) { FAIL() << "the copy must not call the source's callback"; };
  TGPDataBlock copy(data);
  copy.vSetBlockName("C");
  EXPECT_EQ(copy.u8GetDataLengthType(), dltDefinedByBlock);
  EXPECT_EQ(copy.u32GetDataLength(), 100u);
  EXPECT_EQ(copy.pGetReferencePacket(), &referenced);
}

TEST(GenericProtocolPacket, DefaultLayoutsAndLengthSummary) {
  struct TLayoutCase {
    TdGeneralPacketType u8Type;
    std::vector<String> names;
    std::uint8_t u8Class;
    // Fixed is filled for class 2, min and max for class 1; class 0 leaves all three at zero.
    std::uint32_t u32Fixed, u32Min, u32Max, u32Static;
  };
  // For gptStxLengthData the minimum is STX 1 + length byte 1 + no data = 2, and the maximum is 1
  // + 4 + 100 = 105, with the caps of the Length and Data types.
  const std::vector<TLayoutCase> cases = {
      {gptUndefined, {}, 0, 0, 0, 0, 0},
      {gptStxDataEtx, {"STX", "DATA", "ETX"}, 0, 0, 0, 0, 2},
      {gptStxData, {"STX", "DATA"}, 2, 2, 0, 0, 1},
      {gptDataEtx, {"DATA", "ETX"}, 2, 2, 0, 0, 1},
      {gptStxLengthData, {"STX", "DATA LEN", "DATA"}, 1, 0, 2, 105, 1},
      {gptCustom, {}, 0, 0, 0, 0, 0},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.u8Type));
    TGPDataPacket packet("P", c.u8Type);
    std::vector<String> names;
    for (std::uint32_t i = 0; i < packet.u32GetBlockCount(); ++i) names.push_back(packet.pGetBlock(i)->strGetBlockName());
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(packet.u8GetLengthClass(), c.u8Class);
    EXPECT_EQ(packet.u32GetFixedLength(), c.u32Fixed);
    EXPECT_EQ(packet.u32GetMinLength(), c.u32Min);
    EXPECT_EQ(packet.u32GetMaxLength(), c.u32Max);
    EXPECT_EQ(packet.u32GetStaticBlockCount(), c.u32Static);
  }
  TGPDataPacket packet("P", gptStxData);
  EXPECT_EQ(packet.pAddBlock("DATA"), nullptr);
  // The copy would bring a second STX: names are unique within a packet, since blocks are looked
  // up by name.
  EXPECT_FALSE(packet.bAddBlockCopy(packet.pGetBlock(0)));
  // The default layout sets Ascii; the type btData alone would leave Binary.
  EXPECT_EQ(packet.pGetBlockByName("DATA")->u8GetDataFormat(), dfAscii);
  EXPECT_FALSE(packet.bRenameBlock(packet.pGetBlock(0), "DATA"));
  EXPECT_FALSE(packet.bRenameBlock(packet.pGetBlock(0), ""));
  // The block object stays the same and only its name changes, so the old name finds nothing
  // afterwards.
  ASSERT_TRUE(packet.bRenameBlock(packet.pGetBlock(0), "START"));
  EXPECT_EQ(packet.pGetBlockByName("START"), packet.pGetBlock(0));
  EXPECT_EQ(packet.pGetBlockByName("STX"), nullptr);
}

// Records what the component publishes. Names and data are copied inside the handler, because the
// finished packet is gone afterwards unless the handler keeps it.
class GenericProtocolComponent : public ::testing::Test {
 protected:
  struct TReceived {
    String strName;
    std::vector<String> names;
    std::vector<String> data;
  };

  GenericProtocolComponent() {
    protocol.OnPacketReceived = [this](TGPDataPacket* pPacket, bool& bDelete) {
      TReceived received{pPacket->strGetPacketName(), {}, vBlockData(*pPacket)};
      for (std::uint32_t i = 0; i < pPacket->u32GetBlockCount(); ++i) {
        received.names.push_back(pPacket->pGetBlock(i)->strGetBlockName());
      }
      this->received.push_back(received);
      // Clearing bDelete hands the packet to the handler. Without it both the component and kept
      // would free the same object.
      if (bKeep) {
        bDelete = false;
        kept.reset(pPacket);
      }
    };
  }

  TGenericProtocol protocol{nullptr};
  std::vector<TReceived> received;
  bool bKeep = false;
  std::unique_ptr<TGPDataPacket> kept;
};

TEST_F(GenericProtocolComponent, EveryFittingDefinitionPublishesButCustomOnesAreNeverTried) {
  protocol.CreatePacket("A", gptStxDataEtx);
  protocol.CreatePacket("B", gptStxDataEtx);
  // Its single Data block could take this text, so it is the gptCustom type that keeps it out.
  TGPDataPacket* pCustom = protocol.CreatePacket("C", gptCustom);
  pCustom->pAddBlock("ANY")->vSetBlockType(btData);
  protocol.AddData(STX + "x" + ETX);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].strName, "A");
  EXPECT_EQ(received[1].strName, "B");
  EXPECT_EQ(received[1].data, (std::vector<String>{STX, "x", ETX}));
  // An empty block shows that the definition was not even tried, rather than tried without an
  // event.
  EXPECT_EQ(pCustom->pGetBlock(0)->u32GetBlockDataLength(), 0u);
  EXPECT_TRUE(vBoxTexts().empty());
}

TEST_F(GenericProtocolComponent, ReferencesStandForTheReferencedBlocks) {
  TGPDataPacket* pHeader = protocol.CreatePacket("Header", gptUndefined);
  vAddBlocks(*pHeader, {{"ADDR", btData, dtDynamic, dltConstant, dfAscii, 2}});
  TGPDataPacket* pFrame = protocol.CreatePacket("Frame", gptStxDataEtx);
  pFrame->pGetBlockByName("DATA")->vSetReferencePacket(pHeader);
  // Fills ADDR with "07" before the frame arrives. This match may be published as well, so the
  // record is cleared next.
  ASSERT_TRUE(pHeader->bTryPacketData("07"));
  received.clear();
  protocol.AddData(STX + "payload" + ETX);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].strName, "Frame");
  // DATA did match "payload", but the finished packet carries the current blocks of Header in its
  // place.
  EXPECT_EQ(received[0].names, (std::vector<String>{"STX", "ADDR", "ETX"}));
  EXPECT_EQ(received[0].data, (std::vector<String>{STX, "07", ETX}));

  // A handler that keeps the finished packet owns it.
  bKeep = true;
  protocol.AddData(STX + "again" + ETX);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->u32GetBlockCount(), 3u);
}

TEST_F(GenericProtocolComponent, LoopingReferencesAndRepeatedNamesAreRefused) {
  TGPDataPacket* pA = protocol.CreatePacket("A", gptStxDataEtx);
  TGPDataPacket* pB = protocol.CreatePacket("B", gptUndefined);
  vAddBlocks(*pB, {{"INNER", btData, dtDynamic, dltConstant, dfAscii, 1}});
  // A refers to B and B back to A, so expanding either would not end.
  pA->pGetBlockByName("DATA")->vSetReferencePacket(pB);
  pB->pGetBlockByName("INNER")->vSetReferencePacket(pA);
  EXPECT_TRUE(pA->bRefersTo(pA));
  EXPECT_TRUE(pB->bRefersTo(pA));
  protocol.DisablePacketEvents();
  pA->vEnableEvents();
  protocol.AddData(STX + "x" + ETX);
  EXPECT_TRUE(received.empty());
  const String strRefused =
      "Exception Error => Cannot create FinalDataPacket => [TGenericProtocol::vPacketReceived]";
  EXPECT_EQ(vBoxTexts(), std::vector<String>{strRefused});

  // Without the loop, a name that the referenced definition repeats fails too.
  pB->pGetBlockByName("INNER")->vSetReferencePacket(nullptr);
  // Expanding A now gives STX from A and STX from B, and a finished packet cannot hold one name
  // twice.
  ASSERT_TRUE(pB->bRenameBlock(pB->pGetBlockByName("INNER"), "STX"));
  protocol.AddData(STX + "x" + ETX);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(vBoxTexts(), (std::vector<String>{strRefused, strRefused}));
}

TEST_F(GenericProtocolComponent, ReferencesToADeletedDefinitionAreDropped) {
  TGPDataPacket* pA = protocol.CreatePacket("A", gptStxDataEtx);
  TGPDataPacket* pB = protocol.CreatePacket("B", gptStxData);
  pA->pGetBlockByName("DATA")->vSetReferencePacket(pB);
  int iListChanges = 0;
  protocol.OnPacketListChanged = [&] { ++iListChanges; };
  // Deletion also clears A's pointer to B; left in place, it would lead to a freed packet at the
  // next match.
  ASSERT_TRUE(protocol.pGetPacketList()->bDeleteByKey("B"));
  EXPECT_EQ(iListChanges, 1);
  EXPECT_FALSE(pA->pGetBlockByName("DATA")->bHasReferencePacket());
  protocol.AddData(STX + "x" + ETX);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].names, (std::vector<String>{"STX", "DATA", "ETX"}));
}

TEST_F(GenericProtocolComponent, HandlerMayClearTheDefinitionsWhileAMatchRuns) {
  protocol.CreatePacket("A", gptStxDataEtx);
  protocol.CreatePacket("B", gptStxDataEtx);
  // Keeps a copy of the fixture's handler, which the next statement replaces.
  const TGPPacketReceivedEvent record = protocol.OnPacketReceived;
  protocol.OnPacketReceived = [&](TGPDataPacket* pPacket, bool& bDelete) {
    record(pPacket, bDelete);
    // Removes the definition whose match is still running and B, which has not been tried yet.
    // AddData must survive both, and B must not publish.
    protocol.pGetPacketList()->vClear();
  };
  protocol.AddData(STX + "x" + ETX);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].strName, "A");
  EXPECT_EQ(protocol.pGetPacketList()->u32GetCount(), 0u);
}

TEST_F(GenericProtocolComponent, EventSwitchesAndPlaceholders) {
  protocol.CreatePacket("A", gptStxDataEtx);
  // Two independent switches: the component's own and that of the packets. Either one being off is
  // enough to stop the publishing.
  protocol.vDisableEvents();
  protocol.AddData(STX + "x" + ETX);
  EXPECT_TRUE(received.empty());
  protocol.vEnableEvents();
  protocol.DisablePacketEvents();
  protocol.AddData(STX + "x" + ETX);
  EXPECT_TRUE(received.empty());
  protocol.EnablePacketEvents();
  protocol.AddData(STX + "x" + ETX);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_TRUE(protocol.SavePacketToFile("never-written.gpp", "P"));
  EXPECT_FALSE(std::filesystem::exists("never-written.gpp"));
  EXPECT_TRUE(protocol.LoadPacketFromFile("never-read.gpp"));
  EXPECT_TRUE(protocol.bFastCC(protocol.pGetPacketList()->pGetItem(0)));
  EXPECT_EQ(received.size(), 1u);
}

TEST(GenericProtocolBigEndian, Values) {
  // The first byte goes to bits 24 to 31, so a short text fills the high end: 01 02 gives
  // 0x01020000, not 258.
  const struct {
    String strText;
    std::uint32_t u32Value;
  } cases[] = {
      {String("\x00\x00\x01\x02", 4), 258},
      {String("\x00\x01\x00\x00", 4), 65536},
      {String("\xFF\xFF\xFF\xFF", 4), 0xFFFFFFFFu},
      {String("\x01\x02", 2), 0x01020000u},
      {"", 0},
      {String("\x00\x00\x00\x00\x01", 5), 0x01000000u},  // the fifth byte wraps to bit 24
  };
  for (const auto& c : cases) EXPECT_EQ(u32GetBigEndianValue(c.strText), c.u32Value);
}

}  // namespace
