#include "foundation/Txmlfile.h"

#include <fstream>
#include <vector>

#include "foundation/Safefile.h"

TXMLFile::TXMLFile() = default;

TXMLFile::~TXMLFile() { Clear(); }

void TXMLFile::Clear() { vDeleteXMLNodes(m_Nodes); }

void TXMLFile::LoadFromFile(const String& strFileName) {
  Clear();
  const Exception error("Cannot open file \"" + strFileName + "\"");
  String strText;
  try {
    std::ifstream file(strFileName, std::ios::binary);
    if (!file) throw error;
    // Reading a directory throws from inside the stream buffer.
    strText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) throw error;
  } catch (const std::exception&) {
    throw error;
  }
  // Split lines come trimmed: no trimming pass before the parse.
  m_Lines.vAssignText(strText);
  vParseLines();
}

void TXMLFile::SaveToFile(const String& strFileName) { vReplaceFile(strFileName, strGetAsText()); }

String TXMLFile::strGetAsText() {
  vWriteLines();
  return m_Lines.strGetText();
}

void TXMLFile::vSetAsText(std::string_view strText) {
  // Lines split from a text are stored trimmed; held lines may have been
  // changed through the line list since.
  if (!strText.empty()) {
    m_Lines.vAssignText(strText);
  } else {
    vTrimXMLLines(&m_Lines);
  }
  vParseLines();
}

TXMLNode* TXMLFile::AddNode(const String& strName) { return pAppendXMLNode(m_Nodes, strName); }

TXMLNode* TXMLFile::AddNode(TXMLNode* pParent) {
  return pParent ? pParent->AddNode(String()) : AddNode(String());
}

TXMLNode* TXMLFile::GetNode(const String& strName, bool bCreate) {
  for (std::uint32_t i = 0; i < m_Nodes.u32GetCount(); ++i) {
    TXMLNode* pRoot = m_Nodes.pGetItem(i);
    if (pRoot->strName == strName) return pRoot;
    if (TXMLNode* pChild = pRoot->GetNode(strName, false)) return pChild;
  }
  return bCreate ? AddNode(strName) : nullptr;
}

TXMLNode* TXMLFile::operator[](const String& strName) const { return pFindNamed(m_Nodes, strName); }

TXMLAttribute* TXMLFile::AddAttribute(const String& strName) {
  TXMLNode* pRoot = (*this)[strName];
  return pRoot ? pRoot->AddAttribute() : nullptr;
}

std::uint32_t TXMLFile::u32GetProgressStatus() const {
  if (m_u32LineCount == 0) return 0;
  return static_cast<std::uint32_t>(std::uint64_t{m_u32ParsePosition} * 100 / m_u32LineCount);
}

void TXMLFile::vWriteLines() {
  m_Lines.Clear();
  for (std::uint32_t i = 0; i < m_Nodes.u32GetCount(); ++i) vWriteXMLNode(m_Nodes.pGetItem(i), &m_Lines);
  vIndentXMLLines(&m_Lines);
}

// Any close line closes the innermost open node, whatever its name; lines of
// other kinds, and everything at the top level but open lines, are skipped.
// A node still open at the end takes every line after it.
void TXMLFile::vParseLines() {
  Clear();
  m_u32ParsePosition = 0;
  m_u32LineCount = m_Lines.u32GetCount();
  std::vector<TXMLNode*> open;
  // Open lines past MAX_DEPTH not yet closed: their content is dropped.
  std::uint32_t u32Dropped = 0;
  std::uint32_t u32Items = 0;
  for (; m_u32ParsePosition < m_u32LineCount && u32Items < MAX_ITEMS; ++m_u32ParsePosition) {
    const std::string_view strLine = m_Lines.svGetLine(m_u32ParsePosition);
    switch (GetXMLLineType(strLine)) {
      case xltNodeOpen:
        if (open.empty()) {
          open.push_back(AddNode(strStripTags(strLine)));
          ++u32Items;
        } else if (open.size() < MAX_DEPTH && u32Dropped == 0) {
          open.push_back(open.back()->AddNode(strStripTags(strLine)));
          ++u32Items;
        } else {
          ++u32Dropped;
        }
        break;
      case xltNodeClose:
        if (u32Dropped > 0) {
          --u32Dropped;
        } else if (!open.empty()) {
          open.pop_back();
        }
        break;
      case xltAttribute:
        if (!open.empty() && u32Dropped == 0) {
          open.back()->AddAttribute(strGetTagName(strLine), strGetTagValue(strLine));
          ++u32Items;
        }
        break;
      default:
        break;
    }
  }
  // Each node left open counts the step past the end that closes it, as a
  // reader that recursed per level would count it; a parse cut at MAX_ITEMS
  // counts as one that reached the end.
  m_u32ParsePosition = m_u32LineCount + static_cast<std::uint32_t>(open.size()) + u32Dropped;
}
