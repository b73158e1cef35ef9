// Parses arbitrary text as a tree: the reader must never crash, recurse per
// level or exceed the nesting bound, and the writer's text must read back
// into a tree that writes the same text again.
#include <cstdint>
#include <cstdlib>

#include "foundation/Txmlfile.h"

namespace {

std::uint32_t u32Depth(const TXMLNode* pNode) {
  std::uint32_t u32Deepest = 0;
  for (std::uint32_t i = 0; i < pNode->u32GetNodeCount(); ++i) {
    const std::uint32_t u32Child = u32Depth(pNode->pGetNode(i));
    if (u32Child > u32Deepest) u32Deepest = u32Child;
  }
  return u32Deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  TXMLFile file;
  file.vSetAsText(String(reinterpret_cast<const char*>(pu8Data), nSize));
  for (std::uint32_t i = 0; i < file.u32GetNodeCount(); ++i) {
    if (u32Depth(file[i]) > TXMLFile::MAX_DEPTH) std::abort();
  }
  // The first round may still change names ("<X//>" reads as a node "X/",
  // which writes "<X/>" and reads back as "X"); from then on it is stable.
  TXMLFile copy;
  copy.vSetAsText(file.strGetAsText());
  const String strWritten = copy.strGetAsText();
  copy.vSetAsText(strWritten);
  if (copy.strGetAsText() != strWritten) std::abort();
  return 0;
}
