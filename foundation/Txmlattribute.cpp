#include "foundation/Txmlattribute.h"

#include "foundation/Txmllines.h"

String TXMLAttribute::strGetAsText() const {
  const String strTag = strWritableXMLText(strName, false);
  return "<" + strTag + ">" + strWritableXMLText(strValue, false) + "</" + strTag + ">";
}

void TXMLAttribute::vSetFromLine(std::string_view strLine) {
  strName = strGetTagName(strLine);
  strValue = strGetTagValue(strLine);
}
