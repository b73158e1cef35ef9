/*
 * Incoming text is matched against a list of packet definitions, and each fit is handed to the
 * application as a separate finished packet. The component passes the text to its definitions one
 * by one; each makes a quick search for its fixed content, cuts the text into a scratch vector and
 * stores the pieces once the whole text fits. The received callback then leads back to the
 * component, which copies the blocks, with references expanded, into a new packet for the handler.
 * Structural edits run through vUpdatePacket, which renews the block callbacks and the length
 * summary; changes to the list renew the packet callbacks and drop dead references.
 */
#include "components/Genericprotocol.h"

#include <algorithm>
#include <memory>

#include "components/Genericprotocoleditor.h"
#include "foundation/NorvaBase.h"

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

// Gives 0 to 15 for a hex digit of either case and -1 for any other character; bReadLengthValue
// tests the sign to refuse the piece.
int iHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value a Length block's piece gives in the block's format; false for a
// piece that is no number of that format.
bool bReadLengthValue(const String& strPiece, std::uint8_t u8Format, std::uint64_t& u64Value) {
  if (strPiece.empty()) return false;
  u64Value = 0;
  // The first character weighs most. Ascii "12" goes 1, then 1 * 10 + 2 = 12; Ascii Hex "1F" gives
  // 1 * 16 + 15 = 31; the bytes 01 02 give 1 * 256 + 2 = 258. A format that is neither Ascii nor
  // Ascii Hex is read as bytes.
  for (char c : strPiece) {
    // Without the unsigned step a byte of 0x80 or more could turn negative where char is signed,
    // and would be refused below as a bad digit.
    int iDigit = static_cast<unsigned char>(c);
    int iBase = 256;
    if (u8Format == dfAscii) {
      iDigit = NorvaBase::bIsDigit(c) ? c - '0' : -1;
      iBase = 10;
    } else if (u8Format == dfAsciiHex) {
      iDigit = iHexDigit(c);
      iBase = 16;
    }
    if (iDigit < 0) return false;
    u64Value = u64Value * static_cast<std::uint64_t>(iBase) + static_cast<std::uint64_t>(iDigit);
    // Far beyond any text: stop before the value can overflow.
    if (u64Value > 0xFFFFFFFFu) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- TGPDataBlock

TGPDataBlock::TGPDataBlock(const String& strName) : strName_(strName) {}

// The event switch is not taken over: a copy starts with events on even when the source has them
// off. The reference is copied as a pointer, so both blocks point to the same definition.
TGPDataBlock::TGPDataBlock(const TGPDataBlock& source)
    : pReferencePacket_(source.pReferencePacket_),
      u8BlockType_(source.u8BlockType_),
      u8DataFormat_(source.u8DataFormat_),
      u8DataType_(source.u8DataType_),
      u8DataLengthType_(source.u8DataLengthType_),
      u32DataLength_(source.u32DataLength_),
      vstrBlockData_(source.vstrBlockData_),
      strName_(source.strName_) {}

void TGPDataBlock::vSetBlockType(std::uint8_t u8Type) {
  // Stored before the switch because the Length case asks u32GetMaxLengthQuiet for its limit,
  // which depends on the new type.
  u8BlockType_ = u8Type;
  switch (u8Type) {
    case btData:
      u8DataFormat_ = dfBinary;
      u8DataType_ = dtDynamic;
      u8DataLengthType_ = dltVariable;
      vstrBlockData_.vClear();
      break;
    case btSTX:
    case btETX:
      // The framing byte is the content, so the default layouts match framed texts.
      u8DataFormat_ = dfBinary;
      u8DataType_ = dtStatic;
      u8DataLengthType_ = dltConstant;
      vstrBlockData_ = String(1, u8Type == btSTX ? kStx : kEtx);
      break;
    case btLength:
      u8DataFormat_ = dfBinary;
      u8DataType_ = dtDynamic;
      u8DataLengthType_ = dltConstant;
      vstrBlockData_.vClear();
      // A length set under another type may exceed the limit here: 10 becomes 4, while 2 stays 2.
      u32DataLength_ = std::min<std::uint32_t>(u32DataLength_, u32GetMaxLengthQuiet());
      break;
    default:
      break;
  }
  vDoChange();
}

void TGPDataBlock::vSetDataFormat(std::uint8_t u8Format) {
  u8DataFormat_ = u8Format;
  vDoChange();
}

// For a Data block this resets the length type to Constant and empties the content, even when the
// type stays the same, so length type and content must be set afterwards. Other block types ignore
// the requested value and get their fixed one.
void TGPDataBlock::vSetDataType(std::uint8_t u8Type) {
  if (u8BlockType_ == btData) {
    if (u8Type == dtDynamic || u8Type == dtStatic) {
      u8DataType_ = u8Type;
      u8DataLengthType_ = dltConstant;
      vstrBlockData_.vClear();
    }
  } else if (u8BlockType_ == btLength) {
    u8DataType_ = dtDynamic;
  } else {
    u8DataType_ = dtStatic;
  }
  vDoChange();
}

void TGPDataBlock::vSetDataLengthType(std::uint8_t u8Type) {
  // Dynamic Data blocks alone have a choice of length type. A Static block's size comes from its
  // content, and a Length block must have a size known before its value can be read.
  if (u8BlockType_ == btData && u8DataType_ == dtDynamic) {
    u8DataLengthType_ = u8Type;
  } else {
    u8DataLengthType_ = dltConstant;
  }
  vDoChange();
}

void TGPDataBlock::vSetDataLength(std::uint32_t u32Length) {
  // A request of 250 becomes 100 on a Data block, and 9 becomes 4 on a Length block. Other types
  // keep the number as given; for STX and ETX the cut uses the content's length instead.
  if (u8BlockType_ == btData || u8BlockType_ == btLength) {
    u32Length = std::min(u32Length, u32GetMaxLengthQuiet());
  }
  u32DataLength_ = u32Length;
  vDoChange();
}

void TGPDataBlock::vSetBlockData(const TValueString& vstrData) {
  vstrBlockData_ = vstrData;
  vDoChange();
}

void TGPDataBlock::vClearDynamicData() {
  // Fires no change callback, unlike the setters. Everything that is not Static is emptied, a
  // block with an Undefined data type included.
  if (u8DataType_ != dtStatic) vstrBlockData_.vClear();
}

void TGPDataBlock::vSetBlockName(const String& strName) {
  strName_ = strName;
  vDoChange();
}

std::uint32_t TGPDataBlock::u32GetMaxLengthQuiet() const {
  switch (u8BlockType_) {
    case btData: return 100;
    case btSTX:
    case btETX: return 1;
    case btLength: return 4;
    default: return 0;
  }
}

std::uint32_t TGPDataBlock::u32GetMaxLength() const {
  if (!bHasKnownType()) {
    NorvaBase::vShowExceptionMessage("Cannot get maximum length of block which type is UNDEFINED",
               "__fastcall TGPDataBlock::vSetBlockData");
  }
  return u32GetMaxLengthQuiet();
}

void TGPDataBlock::vDoChange() {
  // The callback is tested as well as the switch because calling an empty std::function throws.
  if (u8EventsOn_ == 1 && OnChange) OnChange(this);
}

std::uint64_t TGPDataBlock::u64GetTextLength(std::uint64_t u64Bytes) const {
  // Three bytes take six characters in Ascii Hex and three otherwise. The result is 64 bits wide
  // because a length read from a text can reach 0xFFFFFFFF, which would overflow 32 bits when
  // doubled.
  return u8DataFormat_ == dfAsciiHex ? 2 * u64Bytes : u64Bytes;
}

std::uint32_t TGPDataBlock::u32GetKnownTextLength() const {
  if (!bHasKnownType()) return 0;
  if (u8DataType_ == dtStatic) return vstrBlockData_.u32GetLength();
  if (u8DataLengthType_ == dltVariable || u8DataLengthType_ == dltDefinedByBlock) return 0;
  return static_cast<std::uint32_t>(u64GetTextLength(u32DataLength_));
}

// --------------------------------------------------------------- TGPDataPacket

TGPDataPacket::TGPDataPacket() : pBlocks_(new TDynamicBlockList("TGPDataPacket")) {}

TGPDataPacket::TGPDataPacket(const String& strName, TdGeneralPacketType u8Type)
    : pBlocks_(new TDynamicBlockList("TGPDataPacket")) {
  // Both setters reach vUpdatePacket, which walks the block list, so the list has to exist before
  // the body runs. No changed callback can fire yet, since none has been assigned.
  vSetPacketName(strName);
  vSetGeneralPacketType(u8Type);
}

TGPDataPacket::~TGPDataPacket() { delete pBlocks_; }

void TGPDataPacket::vSetPacketName(const String& strName) {
  strName_ = strName;
  vUpdatePacket();
}

void TGPDataPacket::vSetGeneralPacketType(std::uint8_t u8Type) {
  u8GeneralType_ = u8Type;
  if (pBlocks_->u32GetCount() > 0) pBlocks_->vClear();
  auto add = [this](const String& strName, std::uint8_t u8BlockType) {
    // The list has just been emptied and the names within a layout differ, so pAddBlock finds no
    // duplicate and does not return null here.
    TGPDataBlock* pBlock = pAddBlock(strName);
    pBlock->vSetBlockType(u8BlockType);
    return pBlock;
  };
  // The block type must be set first, since it overwrites format and length type. Passing
  // dfUndefined keeps the Binary format that the Data type brings.
  auto addData = [&](std::uint8_t u8Format, std::uint8_t u8LengthType) {
    TGPDataBlock* pBlock = add("DATA", btData);
    if (u8Format != dfUndefined) pBlock->vSetDataFormat(u8Format);
    pBlock->vSetDataLengthType(u8LengthType);
  };
  switch (u8Type) {
    case gptStxDataEtx:
      add("STX", btSTX);
      addData(dfAscii, dltVariable);
      add("ETX", btETX);
      break;
    case gptStxData:
      add("STX", btSTX);
      // The length starts at 1, so until another is set this layout fits texts of exactly two
      // characters: the STX byte and one more.
      addData(dfAscii, dltConstant);
      break;
    case gptDataEtx:
      addData(dfAscii, dltConstant);
      add("ETX", btETX);
      break;
    case gptStxLengthData:
      add("STX", btSTX);
      // The Length block must stand before the data it measures. By default it is one binary byte,
      // so the bytes 02 03 followed by "abc" fit.
      add("DATA LEN", btLength);
      addData(dfUndefined, dltDefinedByBlock);
      break;
    default:
      // Custom and Undefined have no default layout: the definition stays empty until blocks are
      // added.
      break;
  }
  vUpdatePacket();
}

void TGPDataPacket::vBindBlock(TGPDataBlock* pBlock) {
  // Replaces whatever handler the block had. The lambda holds this packet's address, which works
  // because a packet cannot be copied and its blocks belong to it.
  pBlock->OnChange = [this](TGPDataBlock* pChanged) { vDoBlockChanged(pChanged); };
}

void TGPDataPacket::vUpdatePacket() {
  for (std::uint32_t i = 0; i < u32GetBlockCount(); ++i) vBindBlock(pGetBlock(i));
  // Comes before the callback so that a handler reads figures that match the current blocks.
  vComputeLengthSummary();
  if (u8EventsOn_ == 1 && OnPacketChanged) OnPacketChanged(this);
}

void TGPDataPacket::vDoBlockChanged(TGPDataBlock* pBlock) {
  // Passes the event on without touching the length summary, which keeps its figures until the
  // next vUpdatePacket.
  if (u8EventsOn_ == 1 && OnBlockChanged) OnBlockChanged(this, pBlock);
}

void TGPDataPacket::vComputeLengthSummary() {
  u8LengthClass_ = 0;
  u32FixedLength_ = 0;
  u32MinLength_ = 0;
  u32MaxLength_ = 0;
  u32StaticBlockCount_ = 0;
  const std::uint32_t u32Count = u32GetBlockCount();
  std::uint32_t u32Constant = 0;
  std::uint32_t u32Defined = 0;
  std::uint32_t u32Min = 0;
  std::uint32_t u32Max = 0;
  for (std::uint32_t i = 0; i < u32Count; ++i) {
    const TGPDataBlock* pBlock = pGetBlock(i);
    if (pBlock->u8DataLengthType_ == dltConstant) ++u32Constant;
    if (pBlock->u8DataLengthType_ == dltDefinedByBlock) ++u32Defined;
    if (pBlock->bIsStatic()) ++u32StaticBlockCount_;
    // For STX, a one-byte binary Length block and DATA defined by it, the minimum is 1 + 1 + 0 = 2
    // and the maximum 1 + 4 + 100 = 105. The 1 for a Variable block never shows, because such a
    // definition ends in class 0 with its totals left at zero.
    u32Min += pBlock->u8DataLengthType_ == dltVariable ? 1 : pBlock->u32GetKnownTextLength();
    u32Max += pBlock->u32GetMaxLengthQuiet();
  }
  // Without this, zero Constant blocks out of zero would count as all Constant and give an empty
  // definition class 2.
  if (u32Count == 0) return;
  if (u32Constant == u32Count) {
    u8LengthClass_ = 2;
    u32FixedLength_ = u32Min;
  } else if (u32Constant + u32Defined == u32Count) {
    u8LengthClass_ = 1;
    u32MinLength_ = u32Min;
    u32MaxLength_ = u32Max;
  }
}

TGPDataBlock* TGPDataPacket::pAddBlock(const String& strName) {
  if (bBlockExists(strName)) return nullptr;
  auto* pBlock = new TGPDataBlock(strName);
  // The new block goes to the end, which is why the last block is returned. The length summary is
  // not renewed here; a caller that needs it calls vUpdatePacket after its additions.
  pBlocks_->strAddItem(pBlock, strName);
  vBindBlock(pBlock);
  return pGetLastBlock();
}

bool TGPDataPacket::bAddBlockCopy(const TGPDataBlock* pSource) {
  if (pSource == nullptr || bBlockExists(pSource->strGetBlockName())) return false;
  auto* pBlock = new TGPDataBlock(*pSource);
  pBlocks_->strAddItem(pBlock, pBlock->strGetBlockName());
  vBindBlock(pBlock);
  return true;
}

TGPDataBlock* TGPDataPacket::pGetLastBlock() const {
  const std::uint32_t u32Count = u32GetBlockCount();
  return u32Count == 0 ? nullptr : pGetBlock(u32Count - 1);
}

std::uint32_t TGPDataPacket::u32GetBlockIndex(const TGPDataBlock* pBlock) const {
  std::uint32_t i = 0;
  while (i < u32GetBlockCount() && pGetBlock(i) != pBlock) ++i;
  return i;
}

bool TGPDataPacket::bDeleteBlock(const TGPDataBlock* pBlock) {
  // For a block of another packet the index equals the block count, which names no record, and the
  // list is relied on to refuse it. After success the caller's pointer is dead.
  if (!pBlocks_->bDelete(u32GetBlockIndex(pBlock))) return false;
  vUpdatePacket();
  return true;
}

bool TGPDataPacket::bRenameBlock(TGPDataBlock* pBlock, const String& strName) {
  if (strName.empty()) return false;
  const TGPDataBlock* pHolder = pGetBlockByName(strName);
  // The block itself may already hold the name, so renaming it to its present name is accepted.
  if (pHolder != nullptr && pHolder != pBlock) return false;
  // The key goes first because that step can fail; the name follows only on success, so lookup key
  // and block name stay the same.
  if (!pBlocks_->bSetKey(u32GetBlockIndex(pBlock), strName)) return false;
  pBlock->vSetBlockName(strName);
  return true;
}

void TGPDataPacket::EnableBlockEvents() {
  for (std::uint32_t i = 0; i < u32GetBlockCount(); ++i) pGetBlock(i)->vEnableEvents();
}

void TGPDataPacket::DisableBlockEvents() {
  for (std::uint32_t i = 0; i < u32GetBlockCount(); ++i) pGetBlock(i)->vDisableEvents();
}

bool TGPDataPacket::bStaticDataFound(const String& strText) const {
  for (std::uint32_t i = 0; i < u32GetBlockCount(); ++i) {
    const TGPDataBlock* pBlock = pGetBlock(i);
    if (!pBlock->bIsStatic()) continue;
    const String strContent = pBlock->vstrBlockData_.strGetString();
    // Searching for an empty string always succeeds, so empty content is tested separately: a
    // definition with an empty Static block fails this pre-test for every text.
    if (strContent.empty() || strText.find(strContent) == String::npos) return false;
  }
  return true;
}

std::uint32_t TGPDataPacket::u32GetLengthBeforeDataBlock(std::uint32_t u32Index) const {
  const std::uint32_t u32Count = u32GetBlockCount();
  if (u32Index >= u32Count) {
    NorvaBase::vShowExceptionMessage("There are no DataBlock[" + NorvaBase::strIntToText(u32Index) + "] (DataBlockCount:+" +
                   NorvaBase::strIntToText(u32Count) + " )",
               "__fastcall TGPDataPacket::u32GetLengthBeforeDataBlock");
    return 0;
  }
  std::uint32_t u32Sum = 0;
  // In STX, DATA, ETX, index 1 gives 1: the character that must be left for ETX. Blocks whose size
  // is not known in advance add 0.
  for (std::uint32_t i = u32Index + 1; i < u32Count; ++i) u32Sum += pGetBlock(i)->u32GetKnownTextLength();
  return u32Sum;
}

bool TGPDataPacket::bSplitText(const String& strText, std::vector<String>& pieces) const {
  const std::uint32_t u32Count = u32GetBlockCount();
  // A refusal part way leaves some pieces filled, so the vector means something only when the
  // result is true.
  pieces.assign(u32Count, String());
  std::size_t szPos = 0;
  bool bHaveLength = false;
  std::uint64_t u64Length = 0;  // bytes, from the last Length block
  for (std::uint32_t i = 0; i < u32Count; ++i) {
    const TGPDataBlock* pBlock = pGetBlock(i);
    // Cannot wrap below zero: each take is checked against the rest before the position moves on.
    const std::size_t szRest = strText.size() - szPos;
    std::uint64_t u64Take = 0;
    if (!pBlock->bHasKnownType()) {
      u64Take = 0;
    } else if (pBlock->bIsStatic()) {
      u64Take = pBlock->vstrBlockData_.u32GetLength();
    } else if (pBlock->u8BlockType_ == btData && pBlock->u8DataLengthType_ == dltVariable) {
      // For STX, DATA, ETX and a text of five characters, four remain at DATA and one is held back
      // for ETX, so DATA takes three. With two Variable blocks, the first takes all the spare
      // characters and the second gets none.
      const std::uint32_t u32After = u32GetLengthBeforeDataBlock(i);
      if (u32After > szRest) return false;
      u64Take = szRest - u32After;
    } else if (pBlock->u8BlockType_ == btData && pBlock->u8DataLengthType_ == dltDefinedByBlock) {
      // Such a block cannot be measured until a Length block has been read, so a definition that
      // lacks one before it refuses every text.
      if (!bHaveLength) return false;
      u64Take = pBlock->u64GetTextLength(u64Length);
    } else {
      u64Take = pBlock->u64GetTextLength(pBlock->u32DataLength_);
    }
    // Compared in 64 bits before the narrowing cast, so a huge announced length is refused and not
    // cut down to a small one.
    if (u64Take > szRest) return false;
    String strPiece = strText.substr(szPos, static_cast<std::size_t>(u64Take));
    if (pBlock->bIsStatic()) {
      if (strPiece != pBlock->vstrBlockData_.strGetString()) return false;
    } else if (pBlock->u8DataFormat_ == dfAsciiHex && !NorvaBase::bIsHexString(strPiece)) {
      return false;
    }
    if (pBlock->u8BlockType_ == btLength) {
      // A later Length block replaces the value, so each Data block uses the nearest one before
      // it. A value of 0 is valid and makes the Data block take nothing.
      if (!bReadLengthValue(strPiece, pBlock->u8DataFormat_, u64Length)) return false;
      bHaveLength = true;
    }
    pieces[i] = std::move(strPiece);
    szPos += static_cast<std::size_t>(u64Take);
  }
  // Leftover characters refuse the text: with an announced length of 3, "abcd" after the Length
  // block leaves one over.
  return szPos == strText.size();
}

void TGPDataPacket::vStorePieces(const std::vector<String>& pieces) {
  for (std::uint32_t i = 0; i < u32GetBlockCount() && i < pieces.size(); ++i) {
    TGPDataBlock* pBlock = pGetBlock(i);
    if (pBlock->bIsStatic()) continue;  // the format's own content stays
    // Events are off while the piece is stored, so a match is not reported as an edit of the
    // definition.
    pBlock->vDisableEvents();
    pBlock->vSetBlockData(pieces[i]);
    pBlock->vEnableEvents();
  }
}

bool TGPDataPacket::bTakeText(const String& strText) {
  std::vector<String> pieces;
  // Cutting into a local vector first keeps the blocks unchanged on a refusal. Storing comes
  // before the callback because vPacketReceived copies the blocks' data from this packet.
  if (!bSplitText(strText, pieces)) return false;
  vStorePieces(pieces);
  if (u8EventsOn_ == 1 && OnPacketReceived) OnPacketReceived(this);
  return true;
}

void TGPDataPacket::vSetPacketData(const String& strText) {
  if (u32GetBlockCount() == 0) {
    NorvaBase::vShowExceptionMessage("Cannot set PacketData (DataBlockCount:0)", "__fastcall TGPDataPacket::vSetPacketData");
    return;
  }
  // The result is dropped: a text that does not fit passes silently, and a fit is seen through
  // OnPacketReceived.
  bTakeText(strText);
}

bool TGPDataPacket::bTryPacketData(const String& strText) {
  if (!bStaticDataFound(strText)) return false;
  // An empty definition gets this far because the pre-test passes when there is no Static block.
  // The true returned here does not mean that a text was stored.
  if (u32GetBlockCount() == 0) {
    vSetPacketData(strText);  // shows why a definition without blocks takes nothing
    return true;
  }
  return bTakeText(strText);
}

// Walks the references with an explicit stack. The target is compared with references and not with
// the start, so asking a definition about itself gives true just when a chain leads back to it, as
// in A to B to A.
bool TGPDataPacket::bRefersTo(const TGPDataPacket* pTarget) const {
  std::vector<const TGPDataPacket*> seen;
  std::vector<const TGPDataPacket*> open{this};
  while (!open.empty()) {
    const TGPDataPacket* pPacket = open.back();
    open.pop_back();
    if (std::find(seen.begin(), seen.end(), pPacket) != seen.end()) continue;
    seen.push_back(pPacket);
    for (std::uint32_t i = 0; i < pPacket->u32GetBlockCount(); ++i) {
      const TGPDataPacket* pReference = pPacket->pGetBlock(i)->pGetReferencePacket();
      if (pReference == nullptr) continue;
      if (pReference == pTarget) return true;
      open.push_back(pReference);
    }
  }
  return false;
}

bool bListHolds(const TDynamicPacketList* pPackets, const TGPDataPacket* pPacket) {
  if (pPackets == nullptr || pPacket == nullptr) return false;
  for (std::uint32_t i = 0; i < pPackets->u32GetCount(); ++i) {
    // Compares addresses and never looks inside pPacket, so a pointer to a definition that is
    // already deleted may be passed; vDropStaleReferences depends on this.
    if (pPackets->pGetItem(i) == pPacket) return true;
  }
  return false;
}

void vDropStaleReferences(TDynamicPacketList* pPackets) {
  for (std::uint32_t i = 0; i < pPackets->u32GetCount(); ++i) {
    const TGPDataPacket* pPacket = pPackets->pGetItem(i);
    for (std::uint32_t b = 0; b < pPacket->u32GetBlockCount(); ++b) {
      TGPDataBlock* pBlock = pPacket->pGetBlock(b);
      if (pBlock->bHasReferencePacket() && !bListHolds(pPackets, pBlock->pGetReferencePacket())) {
        // Setting a reference fires no callback, so this can run inside the list's change handling
        // without starting another round.
        pBlock->vSetReferencePacket(nullptr);
      }
    }
  }
}

// ------------------------------------------------------------ TGenericProtocol

TGenericProtocol::TGenericProtocol(TComponent* AOwner)
    : TComponent(AOwner), pPackets_(new TDynamicPacketList("TGenericProtocol")) {
  pPackets_->OnChange = [this] { vPacketListChanged(); };
}

TGenericProtocol::~TGenericProtocol() {
  // Detached first so that a change reported while the list is being deleted cannot call into a
  // component that is going away.
  pPackets_->OnChange = nullptr;
  delete pPackets_;
}

TGPDataPacket* TGenericProtocol::CreatePacket(const String& strName, TdGeneralPacketType u8Type) {
  auto* pPacket = new TGPDataPacket(strName, u8Type);
  // Bound before it joins the list, so its callbacks are in place when handlers of the list change
  // see it.
  vBindPacket(pPacket);
  pPackets_->strAddItem(pPacket, strName);
  return pPackets_->pGetItem(pPackets_->u32GetCount() - 1);
}

void TGenericProtocol::AddData(const String& strText) {
  // By index, so that a handler that changes the list ends the walk safely.
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) {
    TGPDataPacket* pPacket = pPackets_->pGetItem(i);
    // Definitions of type Undefined are tried too, and one without blocks shows the error box for
    // each text. The result is ignored because one text may fit several definitions.
    if (pPacket->u8GetGeneralPacketType() != gptCustom) pPacket->bTryPacketData(strText);
  }
}

void TGenericProtocol::ShowPacketEditor() {
  auto pEditor = std::make_unique<TGenericProtocolEditorForm>(Owner());
  pEditor->vSetPacketList(pPackets_);
  pEditor->ShowModal();
  // The editor lets go of the callbacks as it goes, so it goes first.
  pEditor.reset();
  // The editor works on the live list and takes over its callbacks, so they are claimed back here.
  // Rebinding also clears references to definitions deleted in the editor. OnPacketListChanged is
  // not fired by these two lines.
  pPackets_->OnChange = [this] { vPacketListChanged(); };
  vBindPackets();
}

void TGenericProtocol::vBindPackets() {
  vDropStaleReferences(pPackets_);
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) vBindPacket(pPackets_->pGetItem(i));
}

void TGenericProtocol::vBindPacket(TGPDataPacket* pPacket) {
  pPacket->OnPacketChanged = [this](TGPDataPacket* p) { vDataPacketChanged(p); };
  pPacket->OnPacketReceived = [this](TGPDataPacket* p) { vPacketReceived(p); };
}

void TGenericProtocol::vPacketListChanged() {
  // Runs before the application's handler, which therefore sees bound definitions and no dead
  // references.
  vBindPackets();
  if (OnPacketListChanged) OnPacketListChanged();
}

void TGenericProtocol::vDataPacketChanged(TGPDataPacket* pPacket) {
  if (OnDataPacketChanged) OnDataPacketChanged(pPacket);
}

void TGenericProtocol::vPacketReceived(TGPDataPacket* pPacket) {
  if (u8EventsOn_ != 1 || !OnPacketReceived) return;
  auto* pFinished = new TGPDataPacket(pPacket->strGetPacketName(),
                                      static_cast<TdGeneralPacketType>(pPacket->u8GetGeneralPacketType()));
  // The constructor built the default layout of the type; it is removed so that just the copied
  // blocks remain, while the type number is kept for the handler.
  pFinished->vClearBlocks();
  pFinished->vDisableEvents();
  bool bDelete = true;
  if (bCreatePublishedPacket(pFinished, pPacket)) {
    pFinished->DisableBlockEvents();
    // Adding copies does not renew the length summary, so it is computed here, before the handler
    // sees the packet.
    pFinished->vUpdatePacket();
    // A copy is called because the handler may assign a new OnPacketReceived, which would destroy
    // the function while it is running.
    const TGPPacketReceivedEvent handler = OnPacketReceived;
    handler(pFinished, bDelete);
  } else {
    NorvaBase::vShowExceptionMessage("Cannot create FinalDataPacket", "TGenericProtocol::vPacketReceived");
  }
  // The flag starts as true. A handler that wants to keep the packet sets it to false and then has
  // to delete it itself. A packet that could not be completed is deleted here too.
  if (bDelete) delete pFinished;
}

bool TGenericProtocol::bCreatePublishedPacket(TGPDataPacket*& pTarget, TGPDataPacket* pSource) {
  std::vector<const TGPDataPacket*> chain;
  return bAddPublishedBlocks(pTarget, pSource, chain);
}

bool TGenericProtocol::bAddPublishedBlocks(TGPDataPacket* pTarget, TGPDataPacket* pSource,
                                           std::vector<const TGPDataPacket*>& chain) {
  if (pTarget == nullptr || pSource == nullptr) return false;
  // A definition already on the chain would be followed for ever.
  if (std::find(chain.begin(), chain.end(), pSource) != chain.end()) return false;
  chain.push_back(pSource);
  for (std::uint32_t i = 0; i < pSource->u32GetBlockCount(); ++i) {
    TGPDataBlock* pBlock = pSource->pGetBlock(i);
    // The referencing block is not copied; the other definition's blocks take its place. With STX,
    // a reference to a definition of X and Y, then ETX, the target receives STX, X, Y, ETX. Those
    // blocks carry the data they hold at this moment.
    const bool bAdded = pBlock->bHasReferencePacket()
                            ? bAddPublishedBlocks(pTarget, pBlock->pGetReferencePacket(), chain)
                            : pTarget->bAddBlockCopy(pBlock);
    // The target keeps what was added so far, so on false the caller has to discard it.
    if (!bAdded) return false;
  }
  // The chain holds the path from the start to the current definition, not everything visited, so
  // a repeat on it means a loop.
  chain.pop_back();
  return true;
}

bool TGenericProtocol::CreateCompleteDataPacket(TGPDataPacket*& pTarget, TGPDataPacket* pSource) {
  return bCreatePublishedPacket(pTarget, pSource);
}

void TGenericProtocol::EnablePacketEvents() {
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) pPackets_->pGetItem(i)->vEnableEvents();
}

// With its events off a definition still stores the pieces of a matching text, but does not report
// the match, so nothing is published for it.
void TGenericProtocol::DisablePacketEvents() {
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) pPackets_->pGetItem(i)->vDisableEvents();
}

void TGenericProtocol::EnableBlockEvents() {
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) pPackets_->pGetItem(i)->EnableBlockEvents();
}

void TGenericProtocol::DisableBlockEvents() {
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) pPackets_->pGetItem(i)->DisableBlockEvents();
}

std::uint32_t u32GetBigEndianValue(String strText) {
  std::uint32_t u32Value = 0;
  for (std::size_t i = 0; i < strText.size(); ++i) {
    // 24 - 8i modulo 32: every fifth byte starts again at bit 24.
    u32Value += static_cast<std::uint32_t>(static_cast<unsigned char>(strText[i])) << (24 - 8 * (i % 4));
  }
  return u32Value;
}
