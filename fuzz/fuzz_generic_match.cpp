// Matches arbitrary received texts against packet definitions generated from
// the same input: any definition, references looping or not, must either
// refuse a text or cut it into blocks that give the text back when joined,
// and a match never changes a definition's format. No crash, no hang.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "components/Genericprotocol.h"
#include "platform/MessageBoxRecorder.h"

namespace {

// Reads the input front to back; past the end it gives zeros.
class TReader {
 public:
  TReader(const std::uint8_t* pu8Data, std::size_t szSize) : pu8Data_(pu8Data), szSize_(szSize) {}
  std::uint8_t u8Next() { return szPos_ < szSize_ ? pu8Data_[szPos_++] : 0; }
  String strRest() {
    const String strRest(reinterpret_cast<const char*>(pu8Data_) + szPos_, szSize_ - szPos_);
    szPos_ = szSize_;
    return strRest;
  }

 private:
  const std::uint8_t* pu8Data_;
  std::size_t szSize_;
  std::size_t szPos_ = 0;
};

// Everything of a definition but the data its Dynamic blocks took.
String strFormatOf(const TGPDataPacket* pPacket) {
  String strFormat = pPacket->strGetPacketName() + "|";
  for (std::uint32_t i = 0; i < pPacket->u32GetBlockCount(); ++i) {
    const TGPDataBlock* pBlock = pPacket->pGetBlock(i);
    strFormat += pBlock->strGetBlockName() + ":" + char(pBlock->u8GetBlockType()) + char(pBlock->u8GetDataType()) +
                 char(pBlock->u8GetDataLengthType()) + char(pBlock->u8GetDataFormat()) +
                 std::to_string(pBlock->u32GetDataLength()) + ":" +
                 (pBlock->bIsStatic() ? pBlock->vstrGetBlockData().strGetString() : String()) + ":" +
                 (pBlock->bHasReferencePacket() ? pBlock->pGetReferencePacket()->strGetPacketName() : String()) +
                 "|";
  }
  return strFormat;
}

String strJoinedData(const TGPDataPacket* pPacket) {
  String strJoined;
  for (std::uint32_t i = 0; i < pPacket->u32GetBlockCount(); ++i) {
    strJoined += pPacket->pGetBlock(i)->vstrGetBlockData().strGetString();
  }
  return strJoined;
}

TMessageBoxRecorder* pRecorder() {
  static TMessageBoxRecorder* pInstalled = [] {
    auto* p = new TMessageBoxRecorder;
    vInstallMessageBoxSeam(p);
    return p;
  }();
  return pInstalled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  pRecorder()->vReset();
  TReader reader(pu8Data, nSize);
  TGenericProtocol protocol(nullptr);
  std::size_t szPublished = 0;
  protocol.OnPacketReceived = [&](TGPDataPacket*, bool&) { ++szPublished; };

  const std::uint32_t u32Packets = 1 + reader.u8Next() % 4;
  std::vector<TGPDataPacket*> packets;
  for (std::uint32_t p = 0; p < u32Packets; ++p) {
    // Layouts 0 to 5: the default ones, or blocks made below.
    const auto u8Layout = static_cast<TdGeneralPacketType>(reader.u8Next() % 6);
    TGPDataPacket* pPacket = protocol.CreatePacket("P" + std::to_string(p), u8Layout);
    const std::uint32_t u32Blocks = reader.u8Next() % 6;
    for (std::uint32_t b = 0; b < u32Blocks; ++b) {
      TGPDataBlock* pBlock = pPacket->pAddBlock("B" + std::to_string(b));
      pBlock->vSetBlockType(reader.u8Next() % 6);
      pBlock->vSetDataType(reader.u8Next() % 4);
      pBlock->vSetDataLengthType(reader.u8Next() % 5);
      pBlock->vSetDataFormat(reader.u8Next() % 5);
      pBlock->vSetDataLength(reader.u8Next());
      if (pBlock->bIsStatic()) {
        String strContent;
        for (std::uint8_t n = reader.u8Next() % 4; n > 0; --n) strContent += static_cast<char>(reader.u8Next());
        pBlock->vSetBlockData(strContent);
      }
    }
    pPacket->vUpdatePacket();
    packets.push_back(pPacket);
  }
  // References between the definitions, loops included.
  for (TGPDataPacket* pPacket : packets) {
    for (std::uint32_t b = 0; b < pPacket->u32GetBlockCount(); ++b) {
      const std::uint8_t u8Target = reader.u8Next() % (packets.size() + 2);
      if (u8Target < packets.size()) pPacket->pGetBlock(b)->vSetReferencePacket(packets[u8Target]);
    }
  }

  const String strText = reader.strRest();
  std::vector<String> formats;
  for (const TGPDataPacket* pPacket : packets) formats.push_back(strFormatOf(pPacket));

  protocol.AddData(strText);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (strFormatOf(packets[i]) != formats[i]) std::abort();
    protocol.DisablePacketEvents();
    const bool bMatched = packets[i]->u32GetBlockCount() > 0 && packets[i]->bTryPacketData(strText);
    protocol.EnablePacketEvents();
    if (bMatched && strJoinedData(packets[i]) != strText) std::abort();
    if (strFormatOf(packets[i]) != formats[i]) std::abort();
  }
  if (szPublished > packets.size()) std::abort();
  return 0;
}
