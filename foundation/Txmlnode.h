// A named node of the tree text format: attributes and child nodes, each in
// insertion order, names not unique (a lookup by name finds the first).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/DynamicList.h"
#include "foundation/Txmlattribute.h"
#include "platform/SysUtils.h"

class TXMLNode;
class TXMLLines;
using TXMLNodes = TDynamicList<TXMLNode>;
using TXMLAttributes = TDynamicList<TXMLAttribute>;

// Ownership: a node owns its children and attributes; deleting a node
// deletes its whole subtree, without recursion, so a tree of any depth can
// go. Nodes and attributes returned by the operations belong to the tree. A
// node a caller creates on its own is freed by that caller.
// Threads: one thread at a time per tree.
// Bad input: indexes past the end give null; i32GetAttributeValue throws
// EConvertError for a value that is no integer.
class TXMLNode {
 public:
  TXMLNode();
  explicit TXMLNode(String strNameIn);
  ~TXMLNode();
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;

  // Empty for a new node; a node with an empty name writes no lines of its
  // own, so its attributes and children read back into the enclosing node.
  String strName;
  const String& strGetName() const { return strName; }

  // Appends a child of that name, also when one exists already.
  TXMLNode* AddNode(const String& strNodeName);
  // The first direct child of that name; when none and bCreate, a new one.
  TXMLNode* GetNode(const String& strNodeName, bool bCreate = false);

  // Append always; an earlier attribute of the same name stays the one
  // that lookups find.
  TXMLAttribute* AddAttribute(String strAttributeName, String strValue);
  TXMLAttribute* AddAttribute(const String& strAttributeName);
  TXMLAttribute* AddAttribute();
  // The first attribute of that name; when none and bCreate, a new one with
  // an empty value.
  TXMLAttribute* GetAttribute(const String& strAttributeName, bool bCreate = false);
  // The value of the first attribute of that name, else the default.
  String strGetAttributeValue(const String& strAttributeName, const String& strDefault) const;
  // strGetAttributeValue converted by StrToInt (EConvertError when no integer).
  std::int32_t i32GetAttributeValue(const String& strAttributeName, const String& strDefault) const;
  // The value of the first attribute of that name as an integer; the
  // fallback when there is none or its value is no integer.
  std::int32_t i32GetAttributeInt(const String& strAttributeName, std::int32_t i32Fallback) const;
  bool bHasAttribute(const String& strAttributeName) const;

  std::uint32_t u32GetNodeCount() const { return m_Nodes.u32GetCount(); }
  std::uint32_t u32GetAttributeCount() const { return m_Attributes.u32GetCount(); }
  // By 0-based index; null past the end.
  TXMLNode* pGetNode(std::uint32_t u32Index) const { return m_Nodes.pGetItem(u32Index); }
  TXMLNode* operator[](std::uint32_t u32Index) const { return pGetNode(u32Index); }
  TXMLAttribute* pGetAttribute(std::uint32_t u32Index) const { return m_Attributes.pGetItem(u32Index); }
  TXMLNodes* pGetNodes() { return &m_Nodes; }
  TXMLAttributes* pGetAttributes() { return &m_Attributes; }

  // The node and its subtree as tree text, one CR LF after each line, not
  // indented.
  String strGetAsText() const;

 private:
  TXMLNodes m_Nodes;
  TXMLAttributes m_Attributes;
};

// Items of trees, and of lists read from trees, are found by name, never by
// key. A key made from the item's position spares the keyed list its search
// for a free random key, which would make adding n items cost n squared.
String strPositionKey(std::uint32_t u32Position);
// Appends the item under its position key; the list takes it over.
template <typename T>
T* pAppendItem(TDynamicList<T>& list, std::unique_ptr<T> pItem) {
  list.strAddItem(pItem.get(), strPositionKey(list.u32GetCount()));
  return pItem.release();
}

// The first item of the list whose strName is the name; null when none is.
template <typename T>
T* pFindNamed(const TDynamicList<T>& list, const String& strName) {
  return list.pFindItem([&strName](const T& item) { return item.strName == strName; });
}

// Shared by the file and the node.
// Appends a new node of that name to the list.
TXMLNode* pAppendXMLNode(TXMLNodes& nodes, String strNodeName);
// Deletes every node of the list with its subtree, without recursion.
void vDeleteXMLNodes(TXMLNodes& nodes);
// Appends the node's lines (unindented) to the line list, without recursion.
void vWriteXMLNode(const TXMLNode* pNode, TXMLLines* pLines);
