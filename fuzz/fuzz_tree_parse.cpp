// Parses arbitrary text as a tree: the reader must never crash, recurse per
// level or exceed the nesting bound, and the writer's text must read back
// into a tree that writes the same text again. The same bytes also serve as
// names and values of a tree that is written and read back: whatever they
// hold, it keeps its shape.
#include <cstdint>
#include <cstdlib>
#include <vector>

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

// A root named by the first field, its attributes named and valued by the
// fields after it (fields end at 0xFF bytes), a child and a second root. Node
// names are never empty, as a node without a name writes no lines of its own.
void vCheckShapeKept(const String& strBytes) {
  std::vector<String> fields;
  std::size_t nFrom = 0;
  for (std::size_t nAt; (nAt = strBytes.find('\xFF', nFrom)) != String::npos; nFrom = nAt + 1) {
    fields.push_back(strBytes.substr(nFrom, nAt - nFrom));
  }
  fields.push_back(strBytes.substr(nFrom));
  TXMLFile file;
  TXMLNode* pRoot = file.AddNode(fields[0].empty() ? String("N") : fields[0]);
  for (std::size_t i = 1; i < fields.size(); i += 2) {
    pRoot->AddAttribute(fields[i], i + 1 < fields.size() ? fields[i + 1] : String());
  }
  pRoot->AddNode(fields.back().empty() ? String("C") : fields.back())->AddAttribute("X", "1");
  file.AddNode("NEXT");
  TXMLFile copy;
  copy.vSetAsText(file.strGetAsText());
  const TXMLNode* pCopy = copy[0u];
  if (copy.u32GetNodeCount() != 2 || copy[1u]->strName != "NEXT" ||
      pCopy->u32GetAttributeCount() != pRoot->u32GetAttributeCount() ||
      pCopy->u32GetNodeCount() != 1 || pCopy->pGetNode(0)->strGetAttributeValue("X", "") != "1") {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  TXMLFile file;
  file.vSetAsText(String(reinterpret_cast<const char*>(pu8Data), nSize));
  for (std::uint32_t i = 0; i < file.u32GetNodeCount(); ++i) {
    if (u32Depth(file[i]) > TXMLFile::MAX_DEPTH) std::abort();
  }
  // The first round may still change names ("<X//>" reads as a node "X/",
  // which is written as "<X >"); from then on it is stable.
  TXMLFile copy;
  copy.vSetAsText(file.strGetAsText());
  const String strWritten = copy.strGetAsText();
  copy.vSetAsText(strWritten);
  if (copy.strGetAsText() != strWritten) std::abort();
  vCheckShapeKept(String(reinterpret_cast<const char*>(pu8Data), nSize));
  return 0;
}
