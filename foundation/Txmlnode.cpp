/*
 * Builds, searches, writes and deletes the nodes of a tree. Writing and deleting walk the tree
 * with a stack or list of their own instead of recursion, so depth costs heap, not call stack.
 * Lookups by name go through pFindNamed and see only a node's own children or attributes, not
 * deeper levels.
 */
#include "foundation/Txmlnode.h"

#include <memory>
#include <vector>

#include "foundation/Txmllines.h"

// Written out by hand: the general hex conversion (IntToHex) made a tree
// parse about a third slower.
String strPositionKey(std::uint32_t u32Position) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  String strKey(4, '0');
  // Fills from the right, lowest digit first: 26 gives "001A". Only the low 16 bits count, so
  // 65536 gives "0000" again.
  for (int i = 3; i >= 0; --i) {
    strKey[static_cast<std::size_t>(i)] = kHex[u32Position & 0xF];
    u32Position >>= 4;
  }
  return strKey;
}

TXMLNode* pAppendXMLNode(TXMLNodes& nodes, String strNodeName) {
  return pAppendItem(nodes, std::make_unique<TXMLNode>(std::move(strNodeName)));
}

void vDeleteXMLNodes(TXMLNodes& nodes) {
  // Each node's children are taken out before the node is deleted, so no
  // destructor ever recurses into a subtree.
  std::vector<TXMLNode*> pending;
  auto vTakeOut = [&pending](TXMLNodes& list) {
    for (std::uint32_t i = 0; i < list.u32GetCount(); ++i) pending.push_back(list.pGetItem(i));
    // Ownership is off during vClear, so the list lets go of the nodes that pending now holds
    // instead of deleting them.
    list.u8OwnsObjects = 0;
    list.vClear();
    list.u8OwnsObjects = 1;
  };
  vTakeOut(nodes);
  while (!pending.empty()) {
    TXMLNode* pNode = pending.back();
    pending.pop_back();
    // Must come before the delete: the destructor calls vDeleteXMLNodes again and then finds an
    // empty list.
    vTakeOut(*pNode->pGetNodes());
    delete pNode;
  }
}

void vWriteXMLNode(const TXMLNode* pNode, TXMLLines* pLines) {
  struct TFrame {
    const TXMLNode* pNode;
    String strTag;  // the written name; empty: the node has no lines of its own
    std::uint32_t u32NextChild;
  };
  std::vector<TFrame> stack;
  // Each line is built in this one text and copied into the list.
  String strLine;
  auto vEnter = [&](const TXMLNode* pEntered) {
    String strTag = strWritableXMLText(pEntered->strName, xtrNodeName);
    // A node without a name writes only its attributes and children, which therefore read back as
    // belonging to the enclosing node.
    if (!pEntered->strName.empty()) {
      strLine = '<';
      strLine.append(strTag).push_back('>');
      pLines->vAppend(strLine);
    }
    for (std::uint32_t i = 0; i < pEntered->u32GetAttributeCount(); ++i) {
      strLine.clear();
      pEntered->pGetAttribute(i)->vAppendAsText(strLine);
      pLines->vAppend(strLine);
    }
    stack.push_back({pEntered, std::move(strTag), 0});
  };
  vEnter(pNode);
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (frame.u32NextChild < frame.pNode->u32GetNodeCount()) {
      // vEnter pushes onto the stack and may move its frames, so the child index is advanced
      // before the call and frame is not used after it.
      vEnter(frame.pNode->pGetNode(frame.u32NextChild++));
      continue;
    }
    if (!frame.pNode->strName.empty()) {
      strLine.assign("</").append(frame.strTag).push_back('>');
      pLines->vAppend(strLine);
    }
    stack.pop_back();
  }
}

TXMLNode::TXMLNode() = default;

TXMLNode::TXMLNode(String strNameIn) : strName(std::move(strNameIn)) {}

TXMLNode::~TXMLNode() { vDeleteXMLNodes(m_Nodes); }

TXMLNode* TXMLNode::AddNode(const String& strNodeName) { return pAppendXMLNode(m_Nodes, strNodeName); }

TXMLNode* TXMLNode::GetNode(const String& strNodeName, bool bCreate) {
  if (TXMLNode* pChild = pFindNamed(m_Nodes, strNodeName)) return pChild;
  return bCreate ? AddNode(strNodeName) : nullptr;
}

TXMLAttribute* TXMLNode::AddAttribute(String strAttributeName, String strValue) {
  return pAppendItem(m_Attributes,
                     std::make_unique<TXMLAttribute>(std::move(strAttributeName), std::move(strValue)));
}

TXMLAttribute* TXMLNode::AddAttribute(const String& strAttributeName) {
  return AddAttribute(strAttributeName, String());
}

TXMLAttribute* TXMLNode::AddAttribute() { return AddAttribute(String(), String()); }

// An attribute created here has an empty value and counts as present from then on:
// strGetAttributeValue returns "" for it, not the default.
TXMLAttribute* TXMLNode::GetAttribute(const String& strAttributeName, bool bCreate) {
  if (TXMLAttribute* pAttribute = pFindNamed(m_Attributes, strAttributeName)) return pAttribute;
  return bCreate ? AddAttribute(strAttributeName) : nullptr;
}

String TXMLNode::strGetAttributeValue(const String& strAttributeName, const String& strDefault) const {
  const TXMLAttribute* pAttribute = pFindNamed(m_Attributes, strAttributeName);
  return pAttribute ? pAttribute->strValue : strDefault;
}

std::int32_t TXMLNode::i32GetAttributeValue(const String& strAttributeName,
                                            const String& strDefault) const {
  // The default passes through StrToInt too, so a missing attribute with a default that is no
  // number throws just as a bad value does.
  return StrToInt(strGetAttributeValue(strAttributeName, strDefault));
}

std::int32_t TXMLNode::i32GetAttributeInt(const String& strAttributeName, std::int32_t i32Fallback) const {
  const TXMLAttribute* pAttribute = pFindNamed(m_Attributes, strAttributeName);
  // Unlike i32GetAttributeValue, a value that is no number gives the fallback, as a missing
  // attribute does.
  return pAttribute ? StrToIntDef(pAttribute->strValue, i32Fallback) : i32Fallback;
}

bool TXMLNode::bHasAttribute(const String& strAttributeName) const {
  return pFindNamed(m_Attributes, strAttributeName) != nullptr;
}

String TXMLNode::strGetAsText() const {
  TXMLLines lines;
  // The lines stay without indentation, since vIndentXMLLines is not run on them.
  vWriteXMLNode(this, &lines);
  return lines.strGetText();
}
