// The class library's list of texts: TStrings, the interface that controls and
// routines take, and TStringList, the list held in memory.
#pragma once

#include <vector>

#include "platform/Component.h"

// Raised for an index outside the list: "List index out of bounds (i)".
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

// A list of texts with 0-based indexes. Text joins the lines, each followed by
// CR LF; assigning Text splits at CR LF, LF or CR. Files are read and written
// byte for byte. A list is used by one thread at a time.
class TStrings : public TObject {
 public:
  virtual int Count() const = 0;
  virtual String Strings(int index) const = 0;
  virtual void SetStrings(int index, const String& text) = 0;
  // index may equal Count (appends).
  virtual void Insert(int index, const String& text) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  String operator[](int index) const { return Strings(index); }
  // Appends a line; returns its index.
  int Add(const String& text);
  // The first line equal to text (case-sensitive), or -1.
  int IndexOf(const String& text) const;
  String Text() const;
  void SetText(const String& text);
  // Throw Exception "Cannot open file \"name\"" / "Cannot create file \"name\"".
  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName) const;

 protected:
  // Throws EStringListError unless 0 <= index < limit.
  static void vCheckIndex(int index, int limit);
};

class TStringList : public TStrings {
 public:
  int Count() const override { return static_cast<int>(m_Lines.size()); }
  String Strings(int index) const override;
  void SetStrings(int index, const String& text) override;
  void Insert(int index, const String& text) override;
  void Delete(int index) override;
  void Clear() override { m_Lines.clear(); }

 private:
  std::vector<String> m_Lines;
};
