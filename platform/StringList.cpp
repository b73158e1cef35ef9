/*
 * TStrings builds its search, whole-text and file operations on the virtual Count, Strings, Insert
 * and Clear, so a derived list supplies the storage. Files pass through Text and SetText in one
 * piece. TStringList keeps its lines in a vector and checks an index before using it.
 */
#include "platform/StringList.h"

#include <fstream>
#include <sstream>

void TStrings::vCheckIndex(int index, int limit) {
  if (index < 0 || index >= limit) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

int TStrings::Add(const String& text) {
  const int index = Count();
  Insert(index, text);
  return index;
}

int TStrings::IndexOf(const String& text) const {
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    if (Strings(i) == text) return i;
  }
  return -1;
}

String TStrings::Text() const {
  String strText;
  const int count = Count();
  // The last line gets a break too, so a file loaded without one gains it when saved.
  for (int i = 0; i < count; ++i) strText += Strings(i) + "\r\n";
  return strText;
}

void TStrings::SetText(const String& text) {
  Clear();
  std::size_t start = 0;
  // A final break starts no further line: "a\n\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == String::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, stop - start));
    start = stop + ((text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1);
  }
}

void TStrings::LoadFromFile(const String& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  // Thrown before SetText clears anything, so the list keeps its lines.
  if (!file) throw Exception("Cannot open file \"" + fileName + "\"");
  std::ostringstream content;
  content << file.rdbuf();
  SetText(content.str());
}

void TStrings::SaveToFile(const String& fileName) const {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file) throw Exception("Cannot create file \"" + fileName + "\"");
  const String strText = Text();
  file.write(strText.data(), static_cast<std::streamsize>(strText.size()));
  // Flushing here brings out write errors that the stream's destructor would swallow.
  if (!file.flush()) throw Exception("Cannot create file \"" + fileName + "\"");
}

String TStringList::Strings(int index) const {
  vCheckIndex(index, Count());
  return m_Lines[static_cast<std::size_t>(index)];
}

void TStringList::SetStrings(int index, const String& text) {
  vCheckIndex(index, Count());
  m_Lines[static_cast<std::size_t>(index)] = text;
}

void TStringList::Insert(int index, const String& text) {
  // With 3 lines the limit is 4, so index 3 passes and inserts at the end.
  vCheckIndex(index, Count() + 1);
  m_Lines.insert(m_Lines.begin() + index, text);
}

void TStringList::Delete(int index) {
  vCheckIndex(index, Count());
  m_Lines.erase(m_Lines.begin() + index);
}
