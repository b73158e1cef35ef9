#include "foundation/Txmllines.h"

#include <algorithm>

std::uint32_t u32CountChar(std::string_view strText, std::string_view strPattern) {
  if (strPattern.empty()) return 0;
  return static_cast<std::uint32_t>(std::count(strText.begin(), strText.end(), strPattern[0]));
}

namespace {

// The text between the first cOpen and the first cClose after it; "" without
// cOpen, the rest of the line without cClose.
String strBetween(std::string_view strLine, char cOpen, char cClose) {
  const std::size_t nOpen = strLine.find(cOpen);
  if (nOpen == std::string_view::npos) return String();
  const std::size_t nStart = nOpen + 1;
  const std::size_t nClose = strLine.find(cClose, nStart);
  const std::size_t nLength = nClose == std::string_view::npos ? String::npos : nClose - nStart;
  return String(strLine.substr(nStart, nLength));
}

bool bIsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

String strGetTagName(std::string_view strLine) { return strBetween(strLine, '<', '>'); }

String strGetTagValue(std::string_view strLine) { return strBetween(strLine, '>', '<'); }

String strStripTags(std::string_view strText) {
  if (strText.starts_with("</")) strText.remove_prefix(2);
  if (strText.starts_with("<")) strText.remove_prefix(1);
  if (strText.size() >= 2 && strText.find("/>") == strText.size() - 2) strText.remove_suffix(2);
  if (!strText.empty() && strText.find('>') == strText.size() - 1) strText.remove_suffix(1);
  return String(strText);
}

TdXMLLineType GetXMLLineType(std::string_view strLine) {
  if (!strLine.starts_with('<') || !strLine.ends_with('>')) return xltText;
  // A line holds few "<": visit each for what follows it.
  std::uint32_t u32Opening = 0;
  bool bQuery = false;  // holds "<?"
  bool bSlash = false;  // holds "</"
  for (std::size_t nAt = 0; nAt != std::string_view::npos; nAt = strLine.find('<', nAt + 1)) {
    ++u32Opening;
    const char cNext = nAt + 1 < strLine.size() ? strLine[nAt + 1] : '\0';
    bQuery = bQuery || cNext == '?';
    bSlash = bSlash || cNext == '/';
  }
  if (bQuery) return xltText;
  if (strLine.starts_with("<!--") && strLine.find("-->") != std::string_view::npos) return xltComment;
  if (u32Opening == 2 && bSlash && u32CountChar(strLine, ">") == 2) return xltAttribute;
  if (strLine[1] == '/') return xltNodeClose;
  return xltNodeOpen;
}

std::string_view svTrimXMLLine(std::string_view strLine) {
  while (!strLine.empty() && bIsBlank(strLine.front())) strLine.remove_prefix(1);
  while (!strLine.empty() && bIsBlank(strLine.back())) strLine.remove_suffix(1);
  return strLine;
}

String strWritableXMLText(std::string_view strText, TdXMLTextRole tdRole) {
  String strResult;
  vAppendWritableXMLText(strResult, strText, tdRole);
  return strResult;
}

void vAppendWritableXMLText(String& strLine, std::string_view strText, TdXMLTextRole tdRole) {
  auto bUnwritable = [](char c) { return c == '\r' || c == '\n' || c == '\0' || c == '<' || c == '>'; };
  const bool bNodeName = tdRole == xtrNodeName;
  const bool bName = tdRole != xtrValue;
  const bool bBadLead = (bName && (strText.starts_with('?') || strText.starts_with("!--"))) ||
                        (bNodeName && strText.starts_with('/'));
  const bool bBadEnd = bNodeName && strText.ends_with('/');
  const std::size_t nStart = strLine.size();
  strLine.append(strText);
  if (!bBadLead && !bBadEnd && std::none_of(strText.begin(), strText.end(), bUnwritable)) return;
  const auto itStart = strLine.begin() + static_cast<std::ptrdiff_t>(nStart);
  std::replace_if(itStart, strLine.end(), bUnwritable, ' ');
  if (bBadLead) *itStart = ' ';
  if (bBadEnd) strLine.back() = ' ';
}

// ---------------------------------------------------------------- TXMLLines

String TXMLLines::Strings(int index) const {
  vCheckIndex(index, Count());
  return String(svGetLine(static_cast<std::uint32_t>(index)));
}

// Changed and inserted texts go to the end of the buffer; the space of a
// replaced line is not reused (these calls are rare, the bulk comes through
// vAssignText and vAppend).
void TXMLLines::SetStrings(int index, const String& text) {
  vCheckIndex(index, Count());
  m_Spans[static_cast<std::size_t>(index)] = spanStore(text);
}

void TXMLLines::Insert(int index, const String& text) {
  vCheckIndex(index, Count() + 1);
  m_Spans.insert(m_Spans.begin() + index, spanStore(text));
}

void TXMLLines::Delete(int index) {
  vCheckIndex(index, Count());
  m_Spans.erase(m_Spans.begin() + index);
}

void TXMLLines::Clear() {
  m_strBuffer.clear();
  m_Spans.clear();
}

std::string_view TXMLLines::svGetLine(std::uint32_t u32Index) const {
  const TSpan& span = m_Spans[u32Index];
  return std::string_view(m_strBuffer).substr(span.first, span.second);
}

void TXMLLines::vAppend(std::string_view strLine) { m_Spans.push_back(spanStore(strLine)); }

TXMLLines::TSpan TXMLLines::spanStore(std::string_view strLine) {
  const std::size_t nStart = m_strBuffer.size();
  m_strBuffer.append(strLine);
  return {nStart, strLine.size()};
}

void TXMLLines::vAssignText(std::string_view strText) {
  strText = strText.substr(0, strText.find('\0'));
  // Assigned, not moved in: the buffer keeps its capacity from parse to parse.
  m_strBuffer.assign(strText);
  m_Spans.clear();
  const std::string_view strAll(m_strBuffer);
  // The next CR and the next LF, each searched again only once passed, so
  // that a text with one kind of line end only is still read in one pass.
  std::size_t nCr = strAll.find('\r');
  std::size_t nLf = strAll.find('\n');
  std::size_t nLine = 0;
  while (nLine < strAll.size()) {
    if (nCr < nLine) nCr = strAll.find('\r', nLine);
    if (nLf < nLine) nLf = strAll.find('\n', nLine);
    const std::size_t nStop = std::min({nCr, nLf, strAll.size()});
    const std::string_view strTrimmed = svTrimXMLLine(strAll.substr(nLine, nStop - nLine));
    if (!strTrimmed.empty()) m_Spans.emplace_back(strTrimmed.data() - strAll.data(), strTrimmed.size());
    if (nStop == strAll.size()) break;
    nLine = nStop + ((nStop == nCr && nLf == nStop + 1) ? 2 : 1);
  }
}

String TXMLLines::strGetText() const {
  String strText;
  std::size_t nSize = 0;
  for (const TSpan& span : m_Spans) nSize += span.second + 2;
  strText.reserve(nSize);
  for (std::uint32_t i = 0; i < u32GetCount(); ++i) {
    strText.append(svGetLine(i));
    strText.append("\r\n");
  }
  return strText;
}

void vTrimXMLLines(TXMLLines* pLines) {
  std::size_t nKept = 0;
  for (std::uint32_t i = 0; i < pLines->u32GetCount(); ++i) {
    const std::string_view strLine = pLines->svGetLine(i);
    const std::string_view strTrimmed = svTrimXMLLine(strLine);
    if (strTrimmed.empty()) continue;
    const std::size_t nStart = pLines->m_Spans[i].first + (strTrimmed.data() - strLine.data());
    pLines->m_Spans[nKept++] = {nStart, strTrimmed.size()};
  }
  pLines->m_Spans.resize(nKept);
}

void vIndentXMLLines(TXMLLines* pLines) {
  TXMLLines indented;
  // Sized for a few levels at once: a large tree is indented without the
  // buffer growing (and being copied) again and again.
  indented.m_Spans.reserve(pLines->m_Spans.size());
  indented.m_strBuffer.reserve(pLines->m_strBuffer.size() + 4 * pLines->m_Spans.size());
  std::uint32_t u32Depth = 0;
  for (std::uint32_t i = 0; i < pLines->u32GetCount(); ++i) {
    const std::string_view strText = pLines->svGetLine(i);
    if (strText.empty()) {
      indented.vAppend(strText);
      continue;
    }
    const TdXMLLineType tdType = GetXMLLineType(strText);
    if (tdType == xltNodeClose && u32Depth > 0) --u32Depth;
    // The indentation of deeper levels stays at the bound: a text would
    // otherwise grow with the square of its depth.
    const std::size_t nStart = indented.m_strBuffer.size();
    indented.m_strBuffer.append(std::min(u32Depth, MAX_XML_INDENT), '\t');
    indented.m_strBuffer.append(strText);
    indented.m_Spans.emplace_back(nStart, indented.m_strBuffer.size() - nStart);
    if (tdType == xltNodeOpen) ++u32Depth;
  }
  pLines->m_strBuffer.swap(indented.m_strBuffer);
  pLines->m_Spans.swap(indented.m_Spans);
}
