#include "foundation/Txmlattribute.h"

#include "foundation/Txmllines.h"

String TXMLAttribute::strGetAsText() const {
  const String strTag = strWritableXMLText(strName, xtrAttributeName);
  return "<" + strTag + ">" + strWritableXMLText(strValue, xtrValue) + "</" + strTag + ">";
}

void TXMLAttribute::vSetFromLine(std::string_view strLine) {
  strName = strGetTagName(strLine);
  strValue = strGetTagValue(strLine);
}
