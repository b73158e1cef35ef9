#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/Txmlfile.h"
#include "foundation/Xmlfilecomponent.h"

namespace {

String strLines(std::initializer_list<const char*> lines) {
  String strText;
  for (const char* pszLine : lines) strText += String(pszLine) + "\r\n";
  return strText;
}

TEST(XmlFileTest, WritesTheDocumentedExample) {
  TXMLFile file;
  TXMLNode* pA = file.AddNode("A");
  pA->AddAttribute("X", "1");
  pA->AddNode("B")->AddAttribute("Y", "2");
  EXPECT_EQ(file.strGetAsText(),
            strLines({"<A>", "\t<X>1</X>", "\t<B>", "\t\t<Y>2</Y>", "\t</B>", "</A>"}));
}

TEST(XmlFileTest, RoundTripKeepsOrderDuplicatesAndBlanks) {
  TXMLFile file;
  TXMLNode* pRoot = file.AddNode("ROOT");
  pRoot->AddAttribute("K", "first");
  pRoot->AddAttribute("K", "second");
  pRoot->AddAttribute("EMPTY", "");
  pRoot->AddAttribute("", "no name");
  pRoot->AddAttribute("SPACED", "  a\tb  ");
  pRoot->AddNode("C1")->AddNode("C2")->AddAttribute("V", "x");
  pRoot->AddNode("C1");
  file.AddNode("SECOND");

  TXMLFile copy;
  copy.vSetAsText(file.strGetAsText());
  EXPECT_EQ(copy.strGetAsText(), file.strGetAsText());
  ASSERT_EQ(copy.u32GetNodeCount(), 2u);
  TXMLNode* pCopy = copy[0u];
  EXPECT_EQ(pCopy->u32GetAttributeCount(), 5u);
  EXPECT_EQ(pCopy->strGetAttributeValue("K", "?"), "first");
  EXPECT_EQ(pCopy->strGetAttributeValue("EMPTY", "?"), "");
  EXPECT_EQ(pCopy->strGetAttributeValue("", "?"), "no name");
  EXPECT_EQ(pCopy->strGetAttributeValue("SPACED", "?"), "  a\tb  ");
  EXPECT_EQ(pCopy->u32GetNodeCount(), 2u);
  EXPECT_EQ(pCopy->GetNode("C1")->GetNode("C2")->strGetAttributeValue("V", ""), "x");
  EXPECT_EQ(copy.u32GetProgressStatus(), 100u);
}

}  // namespace
