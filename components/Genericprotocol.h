// The generic packet-format model: user-defined packet definitions
// (TGPDataPacket), each an ordered list of data blocks (TGPDataBlock), held by
// the non-visual component TGenericProtocol, which matches received texts
// against them and publishes a finished packet for every definition a text
// fits.
//
// How a text is cut. The blocks take their characters in order and the text
// must be used up exactly; otherwise the definition refuses it and keeps
// everything as it was.
// - A Static block (STX and ETX blocks always are) must find its own content
//   at its position. Its content is the format: a match never changes it.
// - A Dynamic block of length type Constant takes its configured length.
// - A Dynamic block of length type Defined by Block takes the length given by
//   the nearest Length block before it.
// - A Variable block takes what the blocks after it leave over.
// Lengths count bytes: a block of format Ascii Hex writes every byte as two
// hex digits, so it takes twice as many characters, and they must be hex
// digits. A Length block reads its value big-endian (Binary), as decimal
// digits (Ascii) or as hex digits (Ascii Hex).
// Only after a whole text fits does a match store the pieces of the Dynamic
// blocks (their data of the last match) and fire the received callback.
//
// References. A block may refer to another definition; in a finished packet
// it stands for that definition's blocks. A chain of references that comes
// back to a definition on it is refused, never followed.
//
// Errors. Nothing here throws: errors are shown in the shared error box with
// their "Exception Error => " texts, and processing goes on.
//
// Ownership: the component owns its packet list, the list its definitions, a
// definition its block list and blocks; reference packets are only pointed
// to, and are dropped when their definition leaves the list. GUI thread only;
// nothing locks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/DynamicList.h"
#include "foundation/ValueString.h"
#include "platform/Classes.h"

enum TdGeneralPacketType : std::uint8_t {
  gptUndefined = 0,
  gptStxDataEtx = 1,     // "<STX><DATA...><ETX>"
  gptStxData = 2,        // "<STX><DATA>"
  gptDataEtx = 3,        // "<DATA><ETX>"
  gptStxLengthData = 4,  // "<STX><DATA LEN><DATA>"
  gptCustom = 5,         // "Custom DataPacket": never matched
};

enum TdBlockType : std::uint8_t { btUndefined = 0, btData = 1, btSTX = 2, btETX = 3, btLength = 4 };
enum TdDataFormat : std::uint8_t { dfUndefined = 0, dfBinary = 1, dfAscii = 2, dfAsciiHex = 3 };
enum TdDataType : std::uint8_t { dtUndefined = 0, dtDynamic = 1, dtStatic = 2 };
enum TdDataLengthType : std::uint8_t {
  dltUndefined = 0,
  dltConstant = 1,
  dltVariable = 2,
  dltDefinedByBlock = 3,
};

class TGPDataPacket;
class TGPDataBlock;

using TDynamicBlockList = TDynamicList<TGPDataBlock>;
using TDynamicPacketList = TDynamicList<TGPDataPacket>;
using TGPBlockEvent = std::function<void(TGPDataBlock* p_DataBlock)>;
using TGPPacketEvent = std::function<void(TGPDataPacket* p_DataPacket)>;
using TGPPacketBlockEvent = std::function<void(TGPDataPacket* p_DataPacket, TGPDataBlock* p_DataBlock)>;
using TGPPacketReceivedEvent = std::function<void(TGPDataPacket* p_DataPacket, bool& _pb_delete_packet)>;

// One field of a packet definition. The kind setters follow fixed rules (a
// block type brings its format, data type and length type; an STX or ETX
// block gets its framing byte as content), and each fires the change
// callback while events are on.
class TGPDataBlock {
 public:
  explicit TGPDataBlock(const String& strName);
  // A copy of kinds, length, content, name and reference; no callback.
  TGPDataBlock(const TGPDataBlock& source);
  TGPDataBlock& operator=(const TGPDataBlock&) = delete;

  TGPBlockEvent OnChange;

  void vSetBlockType(std::uint8_t u8Type);
  void vSetDataFormat(std::uint8_t u8Format);
  void vSetDataType(std::uint8_t u8Type);
  void vSetDataLengthType(std::uint8_t u8Type);
  std::uint8_t u8GetBlockType() const { return u8BlockType_; }
  std::uint8_t u8GetDataFormat() const { return u8DataFormat_; }
  std::uint8_t u8GetDataType() const { return u8DataType_; }
  std::uint8_t u8GetDataLengthType() const { return u8DataLengthType_; }
  bool bIsStatic() const { return u8DataType_ == dtStatic; }

  // The configured length in bytes of a Constant block, kept within
  // 0..u32GetMaxLength for Data and Length blocks.
  void vSetDataLength(std::uint32_t u32Length);
  std::uint32_t u32GetDataLength() const { return u32DataLength_; }

  // A Static block's content, or a Dynamic block's bytes of the last match.
  void vSetBlockData(const TValueString& vstrData);
  const TValueString& vstrGetBlockData() const { return vstrBlockData_; }
  std::uint32_t u32GetBlockDataLength() const { return vstrBlockData_.u32GetLength(); }
  void vClearBlockData() { vstrBlockData_.vClear(); }
  void vClearDynamicData();

  void vSetBlockName(const String& strName);
  String strGetBlockName() const { return strName_; }

  // By block type: Data 100, STX 1, ETX 1, Length 4; an Undefined block
  // shows the error box and gives 0.
  std::uint32_t u32GetMaxLength() const;

  void vSetReferencePacket(TGPDataPacket* pPacket) { pReferencePacket_ = pPacket; }
  TGPDataPacket* pGetReferencePacket() const { return pReferencePacket_; }
  bool bHasReferencePacket() const { return pReferencePacket_ != nullptr; }

  void vEnableEvents() { u8EventsOn_ = 1; }
  void vDisableEvents() { u8EventsOn_ = 0; }
  void vDoChange();

  // The characters this block takes from a text when that is known before
  // the text is seen: Static content, or a Constant length (doubled for
  // Ascii Hex); 0 for Variable and Defined by Block.
  std::uint32_t u32GetKnownTextLength() const;
  // The characters a length of u32Bytes bytes takes in this block's format.
  std::uint64_t u64GetTextLength(std::uint64_t u64Bytes) const;

 private:
  // u32GetMaxLength without the box, for sums over blocks of any type.
  std::uint32_t u32GetMaxLengthQuiet() const;
  // Data, STX, ETX or Length: the block types the rules know.
  bool bHasKnownType() const { return u8BlockType_ != btUndefined && u8BlockType_ <= btLength; }

  TGPDataPacket* pReferencePacket_ = nullptr;
  std::uint8_t u8BlockType_ = btUndefined;
  std::uint8_t u8DataFormat_ = dfUndefined;
  std::uint8_t u8DataType_ = dtUndefined;
  std::uint8_t u8DataLengthType_ = dltUndefined;
  std::uint32_t u32DataLength_ = 1;
  TValueString vstrBlockData_;
  String strName_;
  std::uint8_t u8EventsOn_ = 1;

  friend class TGPDataPacket;
};

// One packet definition: a name, a general type and its blocks in order.
class TGPDataPacket {
 public:
  TGPDataPacket();
  TGPDataPacket(const String& strName, TdGeneralPacketType u8Type);
  TGPDataPacket(const TGPDataPacket&) = delete;
  TGPDataPacket& operator=(const TGPDataPacket&) = delete;
  ~TGPDataPacket();

  TGPPacketEvent OnPacketReceived;
  TGPPacketEvent OnPacketChanged;
  TGPPacketBlockEvent OnBlockChanged;

  void vSetPacketName(const String& strName);
  String strGetPacketName() const { return strName_; }
  // Replaces every block by the type's default layout.
  void vSetGeneralPacketType(std::uint8_t u8Type);
  std::uint8_t u8GetGeneralPacketType() const { return u8GeneralType_; }

  // Rebinds the blocks, recomputes the length summary, fires the changed callback.
  void vUpdatePacket();
  void vDoBlockChanged(TGPDataBlock* pBlock);

  // Null (or false) when a block of that name exists.
  TGPDataBlock* pAddBlock(const String& strName);
  bool bAddBlockCopy(const TGPDataBlock* pSource);
  TGPDataBlock* pGetBlock(std::uint32_t u32Index) const { return pBlocks_->pGetItem(u32Index); }
  TGPDataBlock* pGetBlockByName(const String& strName) const { return pBlocks_->pGetItemByKey(strName); }
  bool bBlockExists(const String& strName) const { return pGetBlockByName(strName) != nullptr; }
  TGPDataBlock* pGetLastBlock() const;
  std::uint32_t u32GetBlockCount() const { return pBlocks_->u32GetCount(); }
  // The block's index; the block count when this packet does not hold it.
  std::uint32_t u32GetBlockIndex(const TGPDataBlock* pBlock) const;
  // Deletes the block and its record; false when the list has no such block.
  bool bDeleteBlock(const TGPDataBlock* pBlock);
  // Gives the block a new name and key; false (nothing changed) for an
  // empty name or one another block of this packet holds.
  bool bRenameBlock(TGPDataBlock* pBlock, const String& strName);
  void vClearBlocks() { pBlocks_->vClear(); }
  TDynamicBlockList* pGetBlockList() const { return pBlocks_; }

  // Every Static block's content occurs somewhere in the text (a quick
  // pre-test; the cut checks positions). True with no Static block.
  bool bStaticDataFound(const String& strText) const;
  // Cuts the text into the blocks and fires the received callback when it
  // fits; a definition without blocks shows the error box.
  void vSetPacketData(const String& strText);
  bool bTryPacketData(const String& strText);
  // The characters the blocks after the index need at least; the error box
  // and 0 for an index past the last block.
  std::uint32_t u32GetLengthBeforeDataBlock(std::uint32_t u32Index) const;

  // True when following references from this definition comes to pTarget;
  // a chain that loops without reaching it ends the walk.
  bool bRefersTo(const TGPDataPacket* pTarget) const;

  // Length summary: class 2 all Constant, 1 all Constant or Defined by
  // Block, 0 otherwise.
  std::uint8_t u8GetLengthClass() const { return u8LengthClass_; }
  std::uint32_t u32GetFixedLength() const { return u32FixedLength_; }
  std::uint32_t u32GetMinLength() const { return u32MinLength_; }
  std::uint32_t u32GetMaxLength() const { return u32MaxLength_; }
  std::uint32_t u32GetStaticBlockCount() const { return u32StaticBlockCount_; }

  void vEnableEvents() { u8EventsOn_ = 1; }
  void vDisableEvents() { u8EventsOn_ = 0; }
  bool bEventsEnabled() const { return u8EventsOn_ == 1; }
  void EnableBlockEvents();
  void DisableBlockEvents();

 private:
  void vBindBlock(TGPDataBlock* pBlock);
  void vComputeLengthSummary();
  // The text cut into one piece per block; false when it does not fit.
  bool bSplitText(const String& strText, std::vector<String>& pieces) const;
  void vStorePieces(const std::vector<String>& pieces);
  // Splits, stores and reports the text when it fits.
  bool bTakeText(const String& strText);

  TDynamicBlockList* pBlocks_;
  std::uint8_t u8GeneralType_ = gptUndefined;
  std::uint8_t u8LengthClass_ = 0;
  std::uint32_t u32FixedLength_ = 0;
  std::uint32_t u32MinLength_ = 0;
  std::uint32_t u32MaxLength_ = 0;
  std::uint32_t u32StaticBlockCount_ = 0;
  String strName_;
  std::uint8_t u8EventsOn_ = 1;
};

// True when the list holds that very definition; false for a null list or
// definition.
bool bListHolds(const TDynamicPacketList* pPackets, const TGPDataPacket* pPacket);
// Clears every block reference, in the list's definitions, to a definition
// that is no longer in the list.
void vDropStaleReferences(TDynamicPacketList* pPackets);

// The non-visual component that holds the definitions and matches texts.
class TGenericProtocol : public TComponent {
 public:
  explicit TGenericProtocol(TComponent* AOwner);
  ~TGenericProtocol() override;

  TGPPacketReceivedEvent OnPacketReceived;
  TGPPacketEvent OnPacketReady;
  std::function<void()> OnPacketListChanged;
  TGPPacketEvent OnDataPacketChanged;
  TGPPacketBlockEvent OnBlockChanged;

  TDynamicPacketList* pGetPacketList() const { return pPackets_; }
  // Appends a definition with the type's default layout; returns the last
  // definition of the list.
  TGPDataPacket* CreatePacket(const String& strName, TdGeneralPacketType u8Type);
  // Tries the text against every definition but the Custom ones; every
  // definition it fits is published.
  void AddData(const String& strText);
  // Opens the packet editor modally on the packet list.
  void ShowPacketEditor();

  void vPacketListChanged();
  void vDataPacketChanged(TGPDataPacket* pPacket);
  void vPacketReceived(TGPDataPacket* pPacket);
  void vPacketReady(TGPDataPacket*) {}

  // Appends to pTarget copies of the source's blocks, a referencing block
  // standing for the referenced definition's blocks. False when a name
  // repeats or the references loop.
  bool bCreatePublishedPacket(TGPDataPacket*& pTarget, TGPDataPacket* pSource);
  bool CreateCompleteDataPacket(TGPDataPacket*& pTarget, TGPDataPacket* pSource);

  void EnablePacketEvents();
  void DisablePacketEvents();
  void EnableBlockEvents();
  void DisableBlockEvents();
  void vEnableEvents() { u8EventsOn_ = 1; }
  void vDisableEvents() { u8EventsOn_ = 0; }

  // No file format exists for definitions: both do nothing.
  bool LoadPacketFromFile(const String&) { return true; }
  bool SavePacketToFile(const String&, const String&) { return true; }
  // A quick check of a definition that no format asks for yet: every
  // definition passes, and nothing changes.
  bool bFastCC(TGPDataPacket*) { return true; }

 private:
  void vBindPackets();
  void vBindPacket(TGPDataPacket* pPacket);
  bool bAddPublishedBlocks(TGPDataPacket* pTarget, TGPDataPacket* pSource,
                           std::vector<const TGPDataPacket*>& chain);

  TDynamicPacketList* pPackets_;
  std::uint8_t u8EventsOn_ = 1;
};

// The big-endian value of up to four bytes: character i adds its byte
// shifted left by 24 - 8i bits (shift count modulo 32).
std::uint32_t u32GetBigEndianValue(String strText);
