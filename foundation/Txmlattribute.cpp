/*
 * Converts a name/value pair to its line and back; characters the format cannot carry come back as
 * blanks.
 */
#include "foundation/Txmlattribute.h"

#include "foundation/Txmllines.h"

String TXMLAttribute::strGetAsText() const {
  String strLine;
  vAppendAsText(strLine);
  return strLine;
}

void TXMLAttribute::vAppendAsText(String& strLine) const {
  strLine.push_back('<');
  const std::size_t nTag = strLine.size();
  vAppendWritableXMLText(strLine, strName, xtrAttributeName);
  const std::size_t nTagLength = strLine.size() - nTag;
  strLine.push_back('>');
  vAppendWritableXMLText(strLine, strValue, xtrValue);
  strLine.append("</");
  // Copied from the open tag by offset, so the name is blanked once and both tags agree.
  strLine.append(strLine, nTag, nTagLength);
  strLine.push_back('>');
}

void TXMLAttribute::vSetFromLine(std::string_view strLine) {
  strName = strGetTagName(strLine);
  strValue = strGetTagValue(strLine);
}
