/*
 * Tests the line-based tree text of TXMLFile, in which a node is an open line, its attribute and
 * child lines, and a close line. Writing turns the tree into held lines and then into text;
 * reading classifies each line and rebuilds the tree from the result. strShape flattens a tree
 * into one string, so a whole parse is compared in a single check. Deep, wide and repeated inputs
 * exercise the limits MAX_DEPTH and MAX_ITEMS. The disk tests cover saving, loading and their
 * failures, and the last test shows that TXMLFileComponent passes its calls on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/Txmlfile.h"
#include "foundation/Xmlfilecomponent.h"

using namespace std::string_literals;

namespace {

// Every line gets its CR LF, the last one too, because the writer ends its text that way.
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
  // Blanks inside the tags belong to the value and survive, although blanks around a whole line
  // are trimmed.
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
  // Both K attributes were kept, as the count of 5 shows; a lookup by name returns the first.
  EXPECT_EQ(pCopy->strGetAttributeValue("K", "?"), "first");
  EXPECT_EQ(pCopy->strGetAttributeValue("EMPTY", "?"), "");
  EXPECT_EQ(pCopy->strGetAttributeValue("", "?"), "no name");
  EXPECT_EQ(pCopy->strGetAttributeValue("SPACED", "?"), "  a\tb  ");
  EXPECT_EQ(pCopy->u32GetNodeCount(), 2u);
  EXPECT_EQ(pCopy->GetNode("C1")->GetNode("C2")->strGetAttributeValue("V", ""), "x");
  EXPECT_EQ(copy.u32GetProgressStatus(), 100u);
}

}  // namespace

namespace {

// The roots and their subtrees as one line per node: name{attr=value,...}[children].
String strShape(const TXMLNode* pNode) {
  String strOut = pNode->strName + "{";
  for (std::uint32_t i = 0; i < pNode->u32GetAttributeCount(); ++i) {
    strOut += (i ? "," : "") + pNode->pGetAttribute(i)->strName + "=" + pNode->pGetAttribute(i)->strValue;
  }
  strOut += "}";
  if (pNode->u32GetNodeCount() == 0) return strOut;
  strOut += "[";
  // One call per tree level, so this suits shallow trees only; the depth test walks its long chain
  // with a loop.
  for (std::uint32_t i = 0; i < pNode->u32GetNodeCount(); ++i) strOut += (i ? " " : "") + strShape(pNode->pGetNode(i));
  return strOut + "]";
}

String strShape(const TXMLFile& file) {
  String strOut;
  for (std::uint32_t i = 0; i < file.u32GetNodeCount(); ++i) strOut += (i ? " " : "") + strShape(file[i]);
  return strOut;
}

String strParsedShape(const String& strText) {
  TXMLFile file;
  file.vSetAsText(strText);
  return strShape(file);
}

TEST(XmlLineTest, ClassifierAndExtractors) {
  // The rows mark the borders between the types. A comment must both start and end as one on the
  // same line, "<?" turns even a tagged line into text, and one more "<" inside a value makes an
  // attribute line count as a node opening.
  const struct {
    const char* pszLine;
    TdXMLLineType tdType;
  } kLines[] = {
      {"<A>", xltNodeOpen},          {"<>", xltNodeOpen},          {"<A/>", xltNodeOpen},
      {"<A B=1>", xltNodeOpen},      {"</A>", xltNodeClose},       {"</>", xltNodeClose},
      {"<A>1</A>", xltAttribute},    {"<></>", xltAttribute},      {"<A>1</B>", xltAttribute},
      {"<!-- c -->", xltComment},    {"<!-- c", xltText},          {"<!-- c -->x", xltText},
      {"<?xml?>", xltText},          {"<A><?</A>", xltText},       {"text", xltText},
      {"<A", xltText},               {"A>", xltText},              {"<A>1<</A>", xltNodeOpen},
  };
  for (const auto& line : kLines) EXPECT_EQ(GetXMLLineType(line.pszLine), line.tdType) << line.pszLine;

  EXPECT_EQ(strGetTagName("<NAME>value</NAME>"), "NAME");
  EXPECT_EQ(strGetTagValue("<NAME>value</NAME>"), "value");
  EXPECT_EQ(strGetTagValue("<NAME></NAME>"), "");
  // The extractors do not check the line type first: a missing part gives an empty text, and an
  // unclosed tag still gives its name.
  EXPECT_EQ(strGetTagName("no tag"), "");
  EXPECT_EQ(strGetTagValue("<open only"), "");
  EXPECT_EQ(strGetTagName("<unclosed"), "unclosed");

  const struct {
    const char* pszIn;
    const char* pszOut;
  } kStrips[] = {{"<NAME>", "NAME"}, {"</NAME>", "NAME"}, {"<X/>", "X"},   {"<a b>", "a b"},
                 {"<>", ""},         {"</>", ""},         {"<a>b>", "a>b>"}, {"<", ""}};
  // Only the outer marks go, and with a second ">" in the line, as in "<a>b>", just the leading
  // "<" is removed.
  for (const auto& strip : kStrips) EXPECT_EQ(strStripTags(strip.pszIn), strip.pszOut) << strip.pszIn;

  // Only the first character of the second argument is counted, so the x plays no part.
  EXPECT_EQ(u32CountChar("a<b<c", "<x"), 2u);
  EXPECT_EQ(u32CountChar("abc", ""), 0u);
}

TEST(XmlFileTest, ReaderFollowsTheLineRules) {
  const struct {
    const char* pszName;
    // A String rather than a pointer, because one row holds a NUL with more text behind it that
    // must reach the parser.
    String strText;
    const char* pszShape;
  } kCases[] = {
      {"empty", "", ""},
      {"blank lines", " \r\n\t\r\n\r\n", ""},
      {"unclosed node takes what follows", strLines({"<A>", "<B>", "</B>"}), "A{}[B{}]"},
      {"any close line closes", strLines({"<A>", "</Z>", "<C>", "</C>"}), "A{} C{}"},
      {"stray close lines at the top", strLines({"</X>", "</Y>", "<A>", "</A>", "</A>"}), "A{}"},
      {"no self-closing nodes", strLines({"<X/>", "<Y>1</Y>", "</X>", "<Z>", "</Z>"}), "X{Y=1} Z{}"},
      {"blanks around lines", strLines({"  \t<A>\t ", "\t\t<V> a b </V>  ", " </A>"}), "A{V= a b }"},
      {"comments, text and <? lines",
       strLines({"<?xml version=\"1.0\"?>", "<A>", "<!-- one line -->", "<!-- open", "some text",
                 "<B>2</B><?", "<C>3</C>", "</A>"}),
       "A{C=3}"},
      {"top-level attributes dropped", strLines({"<V>1</V>", "<A>", "</A>"}), "A{}"},
      {"CR, LF and CR LF line ends", "<A>\r<B>1</B>\n<C>2</C>\r\n</A>", "A{B=1,C=2}"},
      {"NUL ends the text", "<A>\r\n<B>1</B>\0<C>2</C>\r\n"s, "A{B=1}"},
      {"attribute close name not compared", strLines({"<A>", "<B>1</C>", "</A>"}), "A{B=1}"},
  };
  // Nesting follows from line order alone. After "<A>", the line "</Z>" closes A, so C becomes a
  // second root, while "<X/>" opens X and takes the following Y as its attribute.
  for (const auto& c : kCases) EXPECT_EQ(strParsedShape(c.strText), c.pszShape) << c.pszName;
}

TEST(XmlFileTest, ProgressCountsTheStepsOfUnclosedNodes) {
  // The percentage is lines plus nodes left open, divided by lines. For "<A>", "<B>", "</B>" that
  // is (3 + 1) / 3, cut to 133; a lone "<A>" gives (1 + 1) / 1, so 200.
  const struct {
    String strText;
    std::uint32_t u32Progress;
  } kCases[] = {
      {"", 0},
      {strLines({"<A>", "</A>"}), 100},
      {strLines({"<A>"}), 200},
      {strLines({"<A>", "<B>"}), 200},
      {strLines({"<A>", "<B>", "</B>"}), 133},
  };
  for (const auto& c : kCases) {
    TXMLFile file;
    file.vSetAsText(c.strText);
    EXPECT_EQ(file.u32GetProgressStatus(), c.u32Progress) << c.strText;
  }
}

TEST(XmlFileTest, EmptyTextParsesTheHeldLinesAgain) {
  TXMLFile file;
  file.vSetAsText(strLines({"<A>", "<V>1</V>", "</A>"}));
  // Clearing drops the nodes but not the held lines, which is why the empty text below brings A
  // back.
  file.Clear();
  EXPECT_EQ(file.u32GetNodeCount(), 0u);
  file.vSetAsText("");
  EXPECT_EQ(strShape(file), "A{V=1}");
  file.AddNode("B");
  file.strGetAsText();  // rebuilds the lines from the tree
  // The parse reads the lines and not the tree, so B survives only because it was written into
  // them first.
  file.vSetAsText("");
  EXPECT_EQ(strShape(file), "A{V=1} B{}");
  // Lines changed through the line list are trimmed before the parse.
  file.pGetLines()->Insert(0, " \t<Z>\t");
  // A line of blanks only is empty after trimming and adds nothing to the tree.
  file.pGetLines()->Insert(1, " \t ");
  file.pGetLines()->Insert(2, "</Z>  ");
  file.vSetAsText("");
  EXPECT_EQ(strShape(file), "Z{} A{V=1} B{}");
}

TEST(XmlFileTest, LookupsByName) {
  TXMLFile file;
  file.vSetAsText(strLines({"<R1>", "<K>1</K>", "<K>2</K>", "<N>x</N>", "<B>", "<V>child</V>", "</B>",
                            "</R1>", "<B>", "<V>root</V>", "</B>"}));
  TXMLNode* pR1 = file.GetNode("R1");
  ASSERT_NE(pR1, nullptr);
  EXPECT_EQ(pR1->strGetAttributeValue("K", "?"), "1");
  EXPECT_EQ(pR1->strGetAttributeValue("missing", "dflt"), "dflt");
  EXPECT_EQ(pR1->i32GetAttributeValue("K", "0"), 1);
  // The default is a text that goes through the same conversion as a stored value, so an empty
  // default throws as well.
  EXPECT_EQ(pR1->i32GetAttributeValue("missing", "5"), 5);
  EXPECT_THROW(pR1->i32GetAttributeValue("N", "0"), EConvertError);
  EXPECT_THROW(pR1->i32GetAttributeValue("missing", ""), EConvertError);

  // Each root with its children before the next root.
  EXPECT_EQ(file.GetNode("B")->strGetAttributeValue("V", ""), "child");
  // Indexing by name looks at the roots only, whereas GetNode above went into R1 first and found
  // its child B.
  EXPECT_EQ(file["B"]->strGetAttributeValue("V", ""), "root");
  EXPECT_EQ(file[1u], file["B"]);
  EXPECT_EQ(file[2u], nullptr);
  EXPECT_EQ(file["none"], nullptr);
  EXPECT_EQ(file.GetNode("none", false), nullptr);
  EXPECT_EQ(file.u32GetNodeCount(), 2u);
  // The created node is appended as the last root, hence index 2; asking again finds it instead of
  // adding another.
  TXMLNode* pCreated = file.GetNode("none", true);
  EXPECT_EQ(file.u32GetNodeCount(), 3u);
  EXPECT_EQ(file[2u], pCreated);
  EXPECT_EQ(file.GetNode("none", true), pCreated);

  EXPECT_EQ(pR1->GetNode("B", true), pR1->pGetNode(0));  // loaded child found, none created
  TXMLNode* pNew = pR1->GetNode("C", true);
  EXPECT_EQ(pR1->GetNode("C", true), pNew);
  EXPECT_EQ(pR1->u32GetNodeCount(), 2u);
  EXPECT_EQ(pR1->pGetNode(2), nullptr);
  // R1 holds K, K and N at indexes 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(pR1->pGetAttribute(3), nullptr);

  EXPECT_EQ(pR1->GetAttribute("K")->strValue, "1");
  EXPECT_EQ(pR1->GetAttribute("Z"), nullptr);
  TXMLAttribute* pZ = pR1->GetAttribute("Z", true);
  EXPECT_EQ(pR1->GetAttribute("Z", true), pZ);
  // The three loaded attributes and one Z: the second request for Z created nothing.
  EXPECT_EQ(pR1->u32GetAttributeCount(), 4u);

  // The argument names the node, not the attribute, so the new attribute starts without a name. If
  // no such node exists the result is null.
  TXMLAttribute* pAdded = file.AddAttribute("R1");
  ASSERT_NE(pAdded, nullptr);
  EXPECT_EQ(pAdded->strName, "");
  EXPECT_EQ(file.AddAttribute("nothing"), nullptr);
}

TEST(XmlFileTest, UnnamedNodesWriteOnlyTheirContent) {
  TXMLFile file;
  TXMLNode* pUnnamed = file.AddNode(nullptr);
  pUnnamed->AddAttribute("A", "1");
  EXPECT_EQ(file.strGetAsText(), "<A>1</A>\r\n");

  TXMLNode* pNamed = file.AddNode("N");
  // Given a parent, AddNode returns a new unnamed node below it, so CHILD sits two levels under N
  // in this tree.
  file.AddNode(pNamed)->AddNode("CHILD");
  TXMLFile copy;
  copy.vSetAsText(file.strGetAsText());
  // The unnamed level wrote no lines, so CHILD reads back directly under N. The line of A stood
  // outside any node and was dropped.
  EXPECT_EQ(strShape(copy), "N{}[CHILD{}]");

  TXMLNode node;  // made by a caller: a message body
  node.AddNode("SLAVE")->AddAttribute("ID", "7");
  node.AddNode("SLAVE");
  EXPECT_EQ(node.strGetAsText(), strLines({"<SLAVE>", "<ID>7</ID>", "</SLAVE>", "<SLAVE>", "</SLAVE>"}));
  EXPECT_EQ(strParsedShape(node.strGetAsText()), "SLAVE{ID=7} SLAVE{}");
}

// Texts the line format cannot hold are blanked by the writer, so they never
// disturb the lines around them.
TEST(XmlFileTest, UnwritableTextsNeverCorruptTheRest) {
  // Each unwritable character becomes one blank, so CR LF gives two. Names are held to more rules
  // than values because of how lines are read: a leading "?" would turn the line into text, a
  // leading "/" would make a node's open line a close line, and a trailing "/" would be stripped,
  // since "<N/>" reads as N.
  const struct {
    const char* pszName;
    String strNodeName;
    String strAttributeName;
    String strValue;
    const char* pszShape;
  } kCases[] = {
      {"CR LF in a value", "N", "V", "a\r\nb", "N{V=a  b,AFTER=1} NEXT{}"},
      {"brackets in a value", "N", "V", "<x>", "N{V= x ,AFTER=1} NEXT{}"},
      {"<? in a value", "N", "V", "a<?b", "N{V=a ?b,AFTER=1} NEXT{}"},
      {"NUL in a value", "N", "V", "a\0b"s, "N{V=a b,AFTER=1} NEXT{}"},
      {"bracket in a name", "N>", "V<", "1", "N {V =1,AFTER=1} NEXT{}"},
      {"leading ? in names", "?N", "?V", "1", " N{ V=1,AFTER=1} NEXT{}"},
      {"leading ? and / in a value kept", "N", "V", "?/x", "N{V=?/x,AFTER=1} NEXT{}"},
      {"names that would open a comment", "!--", "!--", "--", " --{ --=--,AFTER=1} NEXT{}"},
      {"leading / in a node name", "/N", "/V", "1", " N{/V=1,AFTER=1} NEXT{}"},
      {"trailing / in a node name", "N/", "V/", "1", "N {V/=1,AFTER=1} NEXT{}"},
      {"LF in a node name", "N\nM", "V", "1", "N M{V=1,AFTER=1} NEXT{}"},
      {"plain blanks kept", " N ", " V ", " 1 ", " N { V = 1 ,AFTER=1} NEXT{}"},
  };
  for (const auto& c : kCases) {
    TXMLFile file;
    TXMLNode* pNode = file.AddNode(c.strNodeName);
    pNode->AddAttribute(c.strAttributeName, c.strValue);
    // AFTER and NEXT follow the difficult item as sibling attribute and next root, so damage
    // spilling over to later lines would show in the shape.
    pNode->AddAttribute("AFTER", "1");
    file.AddNode("NEXT");
    EXPECT_EQ(strParsedShape(file.strGetAsText()), c.pszShape) << c.pszName;
    // The tree itself keeps what the caller stored.
    EXPECT_EQ(pNode->strGetAttributeValue(c.strAttributeName, "?"), c.strValue) << c.pszName;
  }
}

TEST(XmlFileTest, DeepTreesNeedNoDeepStack) {
  // Returns the deepest node, so a caller can hang an attribute at the very end of the chain.
  const auto pBuildChain = [](TXMLFile& file, std::uint32_t u32Depth) {
    TXMLNode* pNode = file.AddNode("D");
    for (std::uint32_t i = 1; i < u32Depth; ++i) pNode = pNode->AddNode("D");
    return pNode;
  };
  {
    // Far deeper than a stack could take with one frame per level.
    TXMLFile file;
    // The file is destroyed at the end of this block, and that is the check: freeing a million
    // nested nodes with one call per level would exhaust the stack.
    pBuildChain(file, 1'000'000);
  }

  // Writing indents at most MAX_DEPTH levels; reading stops nesting at the
  // bound and drops what lies deeper, and reads the nodes after it as usual.
  constexpr std::uint32_t kDepth = 50'000;
  TXMLFile file;
  pBuildChain(file, kDepth)->AddAttribute("LEAF", "1");
  const String strText = file.strGetAsText();
  EXPECT_EQ(strText.substr(0, 10), "<D>\r\n\t<D>\r");
  // There are two lines per node, each with at most MAX_DEPTH tabs and a few characters of tag and
  // line end. Without the limit on indenting, the tabs would grow with the square of the depth, to
  // about 2.5 billion here.
  EXPECT_LT(strText.size(), std::size_t{kDepth} * 2 * (TXMLFile::MAX_DEPTH + 8));

  TXMLFile copy;
  copy.vSetAsText(strText + strLines({"<AFTER>", "<V>1</V>", "</AFTER>"}));
  ASSERT_EQ(copy.u32GetNodeCount(), 2u);
  // Starts at 1 for the root, then adds one for each step down.
  std::uint32_t u32Depth = 1;
  for (const TXMLNode* p = copy[0u]; p->u32GetNodeCount() > 0; p = p->pGetNode(0)) ++u32Depth;
  EXPECT_EQ(u32Depth, TXMLFile::MAX_DEPTH);
  // AFTER is a root again, so the close lines of the dropped levels must not be taken for those of
  // the kept ones.
  EXPECT_EQ(strShape(copy[1u]), "AFTER{V=1}");
  EXPECT_EQ(copy.u32GetProgressStatus(), 100u);

  String strUnclosed;
  for (std::uint32_t i = 0; i < 1000; ++i) strUnclosed += "<A>\n";
  copy.vSetAsText(strUnclosed);
  EXPECT_EQ(copy.u32GetNodeCount(), 1u);
  // 1000 lines and 1000 nodes left open make 2000 steps over 1000 lines, hence 200.
  EXPECT_EQ(copy.u32GetProgressStatus(), 200u);
}

// More items than the keyed list has random keys (65,536): tree items do
// not depend on free keys.
TEST(XmlFileTest, ListsLargerThanTheKeySpace) {
  constexpr std::uint32_t kCount = 70'000;
  String strText = "<WIDE>\r\n";
  for (std::uint32_t i = 0; i < kCount; ++i) strText += "<A>" + std::to_string(i) + "</A>\r\n<N>\r\n</N>\r\n";
  strText += "</WIDE>\r\n";
  TXMLFile file;
  file.vSetAsText(strText);
  ASSERT_EQ(file.u32GetNodeCount(), 1u);
  EXPECT_EQ(file[0u]->u32GetAttributeCount(), kCount);
  EXPECT_EQ(file[0u]->u32GetNodeCount(), kCount);
  // The last value matches its position, so none of the items was lost or reordered on the way.
  EXPECT_EQ(file[0u]->pGetAttribute(kCount - 1)->strValue, std::to_string(kCount - 1));
  file[0u]->AddNode("LAST");
  EXPECT_EQ(file[0u]->GetNode("LAST"), file[0u]->pGetNode(kCount));
}

// A compressed text can be small and unfold into many lines; the tree it
// gives stays bounded.
TEST(XmlFileTest, ParseStopsAtTheItemBound) {
  String strText;
  // Each round adds two items, a node and an attribute with empty name and value, so MAX_ITEMS / 2
  // rounds fill the limit. The ten further rounds and LAST must then be missing from the tree.
  for (std::uint32_t i = 0; i < TXMLFile::MAX_ITEMS / 2 + 10; ++i) strText += "<N>\n<></>\n</N>\n";
  strText += "<LAST>\n</LAST>\n";
  TXMLFile file;
  file.vSetAsText(strText);
  EXPECT_EQ(file.u32GetNodeCount(), TXMLFile::MAX_ITEMS / 2);
  EXPECT_EQ(file.GetNode("LAST"), nullptr);
  EXPECT_EQ(file.u32GetProgressStatus(), 100u);
}

// Gives each test its own directory, named from the seed and the test name, and removes it
// afterwards.
class XmlFileOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("xmlfile-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early may have left this directory behind, and the entry count in the save
    // test needs an empty start.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  String strPath(const char* pszName) const { return (m_dir / pszName).string(); }
  static String strRead(const String& strFile) {
    // Binary mode keeps CR LF as stored, so the comparison sees the exact bytes of the file.
    std::ifstream file(strFile, std::ios::binary);
    return String(std::istreambuf_iterator<char>(file), {});
  }

  std::filesystem::path m_dir;
};

TEST_F(XmlFileOnDiskTest, SavesAndLoads) {
  TXMLFile file;
  file.AddNode("A")->AddAttribute("X", "1");
  file.SaveToFile(strPath("tree.txt"));
  EXPECT_EQ(strRead(strPath("tree.txt")), strLines({"<A>", "\t<X>1</X>", "</A>"}));

  // The suffix s makes the literal carry its full length, so the bytes behind the NUL really reach
  // the disk. Loading stops at the NUL, which loses Z and the close line, yet B keeps its Y.
  std::ofstream(strPath("nul.txt"), std::ios::binary) << "<B>\n<Y>2</Y>\n\0<Z>3</Z>\n</B>\n"s;
  file.LoadFromFile(strPath("nul.txt"));
  EXPECT_EQ(strShape(file), "B{Y=2}");
  file.LoadFromFile(strPath("tree.txt"));
  EXPECT_EQ(strShape(file), "A{X=1}");

  EXPECT_THROW(file.LoadFromFile(strPath("missing.txt")), Exception);
  // A failed load leaves an empty tree, not the previous one. The reload below makes the tree
  // non-empty again, so that the second failure has something to clear.
  EXPECT_EQ(file.u32GetNodeCount(), 0u);
  file.LoadFromFile(strPath("tree.txt"));
  EXPECT_THROW(file.LoadFromFile(m_dir.string()), Exception);  // a directory
  EXPECT_EQ(file.u32GetNodeCount(), 0u);
}

TEST_F(XmlFileOnDiskTest, FailedSaveKeepsThePreviousFile) {
  TXMLFile file;
  file.AddNode("OLD");
  file.SaveToFile(strPath("tree.txt"));
  const String strBefore = strRead(strPath("tree.txt"));
  file.AddNode("NEW");
  // A directory with content cannot be replaced by a file, which makes the first save fail; the
  // second fails because its parent directory does not exist.
  std::filesystem::create_directories(m_dir / "occupied" / "inside");
  EXPECT_THROW(file.SaveToFile(strPath("occupied")), Exception);
  EXPECT_THROW(file.SaveToFile(strPath("no-dir/tree.txt")), Exception);
  EXPECT_EQ(strRead(strPath("tree.txt")), strBefore);
  std::size_t nEntries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir)) nEntries += entry.exists() ? 1 : 0;
  EXPECT_EQ(nEntries, 2u);  // the file and the occupied directory, no temporary left
}

TEST(XmlFileComponentTest, ForwardsToItsFile) {
  TXMLFileComponent component;
  TXMLNode* pNode = component.AddNode(nullptr);
  // The node is named only after it was added, so the lookup below must compare the current name.
  pNode->strName = "A";
  EXPECT_EQ(component.GetNode("A"), pNode);
  EXPECT_EQ(component[0u], pNode);
  EXPECT_NE(component.AddAttribute("A"), nullptr);
  EXPECT_EQ(component.u32GetNodeCount(), 1u);
  EXPECT_EQ(component.strGetAsText(), strLines({"<A>", "\t<></>", "</A>"}));
  // Count and Strings see the held lines, which strGetAsText has just built from the tree.
  EXPECT_EQ(component.pGetFile()->Count(), 3);
  EXPECT_EQ(component.pGetFile()->Strings(1), "\t<></>");
}

}  // namespace
