// A tree of root nodes in the tree text format, with its text form, its
// file form and the reader that turns lines back into a tree.
#pragma once

#include <cstdint>

#include "foundation/Txmllines.h"
#include "foundation/Txmlnode.h"
#include "platform/SysUtils.h"

// Ownership: the file owns its roots (and through them the whole tree); the
// creator owns the file. Threads: one thread at a time.
// Bad input: the reader never fails. Lines it cannot use are skipped, missing
// or stray close lines only change the nesting. Nesting deeper than
// MAX_DEPTH is dropped with everything inside it, so a crafted text cannot
// build a tree that a recursive walker of its users would overflow on; the
// reader, the writer and the destructors never recurse. A parse builds at
// most MAX_ITEMS nodes and attributes and ignores the lines after that, so a
// small compressed text cannot unfold into gigabytes of tree. Parsing is
// linear in the text. File errors throw Exception ("Cannot open file ..." /
// "Cannot create file ...").
class TXMLFile {
 public:
  // Far beyond the few levels of any tree the system writes.
  static constexpr std::uint32_t MAX_DEPTH = MAX_XML_INDENT;
  // Several times the 220,000 items of a workspace of 126 slaves.
  static constexpr std::uint32_t MAX_ITEMS = 1'000'000;

  TXMLFile();
  ~TXMLFile();
  TXMLFile(const TXMLFile&) = delete;
  TXMLFile& operator=(const TXMLFile&) = delete;

  // Deletes every root; the line list stays.
  void Clear();
  // Deletes the roots, reads the file's lines (a NUL byte ends the text) and
  // parses them. A missing or unreadable file throws with the roots gone.
  void LoadFromFile(const String& strFileName);
  // Writes the tree, indented, CR LF after each line. The text goes to a
  // temporary file beside the target that then replaces it, so a failed
  // save leaves the previous file as it was.
  void SaveToFile(const String& strFileName);
  // The tree, indented, CR LF after each line (the line list is rebuilt).
  String strGetAsText();
  // Replaces the line list by the text's lines, unless the text is empty
  // (then the lines of the last load, save or conversion are parsed again),
  // trims them and parses them into a fresh tree.
  void vSetAsText(std::string_view strText);

  // Appends a root of that name.
  TXMLNode* AddNode(const String& strName);
  // Appends a node with an empty name to the parent, or to the roots when
  // the parent is null.
  TXMLNode* AddNode(TXMLNode* pParent);
  // Root by root: the root if it has the name, else its first child of that
  // name; when nothing matches and bCreate, a new root of that name.
  TXMLNode* GetNode(const String& strName, bool bCreate = false);
  // The root at the index or the first root of the name; null when none.
  TXMLNode* operator[](std::uint32_t u32Index) const { return pGetNode(u32Index); }
  TXMLNode* operator[](const String& strName) const;
  TXMLNode* pGetNode(std::uint32_t u32Index) const { return m_Nodes.pGetItem(u32Index); }
  std::uint32_t u32GetNodeCount() const { return m_Nodes.u32GetCount(); }
  // A new empty attribute of the first root of that name; null when none.
  TXMLAttribute* AddAttribute(const String& strName);

  // Parse position / line count x 100 of the last parse; 0 before any lines.
  std::uint32_t u32GetProgressStatus() const;

  TXMLNodes* pGetNodes() { return &m_Nodes; }
  TXMLLines* pGetLines() { return &m_Lines; }

 private:
  void vWriteLines();
  void vParseLines();

  TXMLNodes m_Nodes;
  TXMLLines m_Lines;
  std::uint32_t m_u32ParsePosition = 0;
  std::uint32_t m_u32LineCount = 0;
};
