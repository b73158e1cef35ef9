// One name/value pair of a tree node; written as the line
// "<name>value</name>".
#pragma once

#include <string_view>

#include "platform/SysUtils.h"

// Plain data, owned by the node that holds it. Any bytes in either field;
// the writer blanks those the line format cannot carry (strWritableXMLText).
class TXMLAttribute {
 public:
  TXMLAttribute() = default;
  TXMLAttribute(String strNameIn, String strValueIn)
      : strName(std::move(strNameIn)), strValue(std::move(strValueIn)) {}

  String strName;
  String strValue;

  const String& strGetName() const { return strName; }
  const String& strGetValue() const { return strValue; }
  void vSetValue(const String& strNewValue) { strValue = strNewValue; }

  // The attribute's line, without indentation.
  String strGetAsText() const;
  // The same, appended to the text.
  void vAppendAsText(String& strLine) const;
  // Name and value from an attribute line: the text inside the first tag
  // and the text between that tag and the next "<".
  void vSetFromLine(std::string_view strLine);
};
