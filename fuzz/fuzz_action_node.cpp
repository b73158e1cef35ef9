// Reads an ACTION node from arbitrary tree text: the reader must never
// crash or throw, and whatever it accepted must survive a write and a
// re-read through the tree text unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "automation/Tactionitem.h"
#include "foundation/Txmlfile.h"

namespace {

String strWrittenText(const TActionItem& action) {
  TXMLFile file;
  action.vWriteXml(file.AddNode("ACTION"));
  return file.strGetAsText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t szSize) {
  TXMLFile input;
  input.vSetAsText(std::string_view(reinterpret_cast<const char*>(pData), szSize));
  TXMLNode* pNode = input.GetNode("ACTION");
  if (pNode == nullptr) pNode = input.pGetNode(0);
  if (pNode == nullptr) return 0;

  TActionItem first;
  first.vReadXml(pNode);
  const String strFirst = strWrittenText(first);

  TXMLFile stored;
  stored.vSetAsText(strFirst);
  TActionItem second;
  second.vReadXml(stored.GetNode("ACTION"));
  if (strWrittenText(second) != strFirst) std::abort();
  return 0;
}
