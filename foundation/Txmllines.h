// The line level of the tree text format: the classifier, the tag
// extractors, trimming and indentation, the writer's guard against texts the
// format cannot hold, and the line list that a tree file keeps.
//
// The format is one element per line, attributes as child lines, no escaping:
//   <NODE>
//   \t<NAME>value</NAME>
//   </NODE>
// Every routine here accepts any bytes (the extractors give "" or the rest of
// the line where a bracket is missing) and holds no state: any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/StringList.h"
#include "platform/SysUtils.h"

enum TdXMLLineType : std::uint8_t {
  xltNodeOpen = 0,
  xltNodeClose = 1,
  xltAttribute = 2,
  xltComment = 3,
  xltText = 4,
  xltUnknown = 5,
  xltNone = 6,
};

// How many characters of the text equal the first character of the pattern
// (0 for an empty pattern).
std::uint32_t u32CountChar(std::string_view strText, std::string_view strPattern);
// Between the first "<" and the first ">" after it.
String strGetTagName(std::string_view strLine);
// Between the first ">" and the first "<" after it.
String strGetTagValue(std::string_view strLine);
// Drops a leading "</", then a leading "<", then a "/>" that is the first
// one and ends the text, then a ">" that is the first one and ends it.
String strStripTags(std::string_view strText);
// Classifies a trimmed, non-empty line; gives xltNodeOpen to xltText only.
TdXMLLineType GetXMLLineType(std::string_view strLine);

// The line without its leading and trailing blanks and TABs.
std::string_view svTrimXMLLine(std::string_view strLine);

// Where a text goes in a written line: a value follows a ">", a name a "<".
enum TdXMLTextRole : std::uint8_t {
  xtrValue = 0,
  xtrAttributeName = 1,
  xtrNodeName = 2,
};

// The text as the writer may put it in its line: CR, LF, NUL, "<" and ">"
// become blanks; so does the first character of a name that begins with "?"
// (which would make "<?") or "!--" (which may make a comment line) and, in a
// node name, a leading "/" (which would make a close line) and a trailing
// "/" (which the reader strips with the ">"). Anything else reads
// back unchanged, so a text that needs no change is kept as is.
String strWritableXMLText(std::string_view strText, TdXMLTextRole tdRole);
// The same, appended to a line being built (the writer's way: no text of
// its own per name or value).
void vAppendWritableXMLText(String& strLine, std::string_view strText, TdXMLTextRole tdRole);

// The lines of a tree file, kept in one text buffer with a (start, length)
// span per line, so that splitting a large text costs no allocation per
// line. It is also a TStrings for callers that want the lines as texts.
// Views from svGetLine stay valid until the next change of the list.
// One thread at a time.
class TXMLLines : public TStrings {
 public:
  int Count() const override { return static_cast<int>(m_Spans.size()); }
  String Strings(int index) const override;
  void SetStrings(int index, const String& text) override;
  void Insert(int index, const String& text) override;
  void Delete(int index) override;
  void Clear() override;

  std::uint32_t u32GetCount() const { return static_cast<std::uint32_t>(m_Spans.size()); }
  std::string_view svGetLine(std::uint32_t u32Index) const;
  void vAppend(std::string_view strLine);
  // Replaces the lines by those of the text: split at CR LF, CR or LF; a NUL
  // byte ends the text. Each line is kept trimmed and lines of nothing but
  // blanks and TABs are not kept, as vTrimXMLLines would leave them before
  // any parse; so a text of line ends costs no line records.
  void vAssignText(std::string_view strText);
  // The lines, each followed by CR LF.
  String strGetText() const;

 private:
  using TSpan = std::pair<std::size_t, std::size_t>;
  TSpan spanStore(std::string_view strLine);

  String m_strBuffer;
  std::vector<TSpan> m_Spans;

  friend void vTrimXMLLines(TXMLLines* pLines);
  friend void vIndentXMLLines(TXMLLines* pLines);
};

// Trims every line; lines that become empty are deleted.
void vTrimXMLLines(TXMLLines* pLines);
// One TAB per level in front of each line, at most MAX_XML_INDENT; the level
// follows the kinds of the lines (an open line raises it for the lines after
// it, a close line lowers it for itself), not the tree.
inline constexpr std::uint32_t MAX_XML_INDENT = 256;
void vIndentXMLLines(TXMLLines* pLines);
