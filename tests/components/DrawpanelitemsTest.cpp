/*
 * Exercises the icon and link lists of a drawing panel and the geometry of single links and icons.
 * Links are keyed by the ordered pair of source and target names, icons by name, and both lists
 * report changes through callbacks. Saved data travels through XML nodes, where a link carries the
 * names of its ends but not their positions. So icons are loaded first, links second, and the
 * links are then tied to the icons' positions.
 */
#include "components/Drawpanelitems.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/Txmlnode.h"

namespace {

TEST(DrawpanelitemsTest, LinkPairsAreUniqueAndDirected) {
  TDPLinkObjectList links;
  // Counts accepted links only: the second A to B pair returns null and fires nothing, so three
  // calls to Add give two events.
  int iCreated = 0;
  links.OnCreated = [&](TDPLinkObject*) { ++iCreated; };
  TPoint a, b;
  EXPECT_NE(links.Add("A", "B", "first", &a, &b, clRed), nullptr);
  EXPECT_EQ(links.Add("A", "B", "second", &a, &b, clBlue), nullptr);
  EXPECT_NE(links.Add("B", "A", "", &b, &a, clBlue), nullptr);
  EXPECT_EQ(iCreated, 2);
  ASSERT_EQ(links.u32GetCount(), 2u);
  EXPECT_EQ(links.GetByKey("A", "B")->strLabel, "first");
  EXPECT_EQ(links.GetByKey("A", "B")->tdColor, clRed);
  // An empty label is replaced by the two names joined with a colon.
  EXPECT_EQ(links.GetByKey("B", "A")->strLabel, "B:A");
  EXPECT_TRUE(links.ExistsByNames("B", "A"));
  EXPECT_FALSE(links.ExistsByNames("A", "C"));
  EXPECT_EQ(links.pGetLinkNameList()->Text(), "A=B\r\nB=A\r\n");
  EXPECT_EQ(links.pGetLinkSourceNameList()->Text(), "A\r\nB\r\n");
}

TEST(DrawpanelitemsTest, DeleteIconLinksReportsEveryLinkOfTheIcon) {
  TDPLinkObjectList links;
  TPoint p;
  links.Add("A", "B", "", &p, &p, 0);
  links.Add("C", "A", "", &p, &p, 0);
  links.Add("B", "C", "", &p, &p, 0);
  std::vector<String> deleted;
  links.OnDeleted = [&](const String& s, const String& t) { deleted.push_back(s + ">" + t); };
  links.DeleteIconLinks("A");
  // The link that starts at A and the one that ends there are both reported, in list order.
  EXPECT_EQ(deleted, (std::vector<String>{"A>B", "C>A"}));
  EXPECT_EQ(links.u32GetCount(), 1u);
  links.Delete("X", "Y");  // missing: no report
  EXPECT_EQ(deleted.size(), 2u);
}

TEST(DrawpanelitemsTest, IconDeleteReportsOnlyOnANonEmptyList) {
  TDPIconObjectList icons;
  std::vector<String> deleted;
  icons.OnDeleted = [&](const String& strName) { deleted.push_back(strName); };
  icons.Delete("A");
  EXPECT_TRUE(deleted.empty());
  // From here the list holds an entry, so even a name it lacks is reported.
  icons.Add("A", "", 0, 1, 2);
  icons.Delete("missing");
  icons.Delete("A");
  EXPECT_EQ(deleted, (std::vector<String>{"missing", "A"}));
  EXPECT_EQ(icons.u32GetCount(), 0u);
}

TEST(DrawpanelitemsTest, SaveDataRoundTripAndDefaults) {
  TXMLNode node;
  TDPIconObject icon("N", "label", 3, TPoint(-5, 70));
  icon.GetSaveData(&node);
  TDPIconObject back;
  back.SetSaveData(&node);
  EXPECT_EQ(back.strName, "N");
  EXPECT_EQ(back.strLabel, "label");
  EXPECT_EQ(back.i32ImageIndex, 3);
  EXPECT_EQ(back.Pos, TPoint(-5, 70));

  TXMLNode onlyName;
  onlyName.AddAttribute("ICON_NAME", "X");
  TDPIconObject fresh;
  fresh.SetSaveData(&onlyName);
  EXPECT_EQ(fresh.strName, "X");
  EXPECT_EQ(fresh.strLabel, "");
  EXPECT_EQ(fresh.i32ImageIndex, 0);
  EXPECT_EQ(fresh.Pos, TPoint(0, 0));

  TPoint a, b;
  TDPLinkObject link("lbl", "S", &a, &b, clFuchsia, "T");
  TXMLNode linkNode;
  link.GetSaveData(&linkNode);
  // Starts with other names, label and colour, so a value left unread would show. Loading also
  // drops the ends given here: bHasEnds() is false until they are resolved again.
  TDPLinkObject linkBack("x", "y", &a, &b, 0, "z");
  linkBack.SetSaveData(&linkNode);
  EXPECT_EQ(linkBack.strSourceName, "S");
  EXPECT_EQ(linkBack.strTargetName, "T");
  EXPECT_EQ(linkBack.strLabel, "lbl");
  EXPECT_EQ(linkBack.tdColor, clFuchsia);
  EXPECT_FALSE(linkBack.bHasEnds());
}

TEST(DrawpanelitemsTest, ListsSkipBadChildrenAndLinksWithoutIcons) {
  TXMLNode iconList;
  TXMLNode* pGood = iconList.AddNode("ICON_ITEM");
  pGood->AddAttribute("ICON_NAME", "A");
  TXMLNode* pBad = iconList.AddNode("ICON_ITEM");
  pBad->AddAttribute("ICON_NAME", "B");
  // A position that is no number rejects the whole item, not just the attribute.
  pBad->AddAttribute("ICON_XPOS", "twelve");
  TDPIconObjectList icons;
  icons.SetSaveData(&iconList);
  EXPECT_EQ(icons.u32GetCount(), 1u);

  TXMLNode linkList;
  const char* const pairs[][2] = {{"A", "A"}, {"A", "Z"}, {"A", "A"}};
  for (const auto& pair : pairs) {
    TXMLNode* pItem = linkList.AddNode("LINK_ITEM");
    pItem->AddAttribute("SOURCE_ICON_NAME", pair[0]);
    pItem->AddAttribute("TARGET_ICON_NAME", pair[1]);
  }
  linkList.AddNode("LINK_ITEM")->AddAttribute("LINK_COLOR", "red");
  TDPLinkObjectList links;
  links.SetSaveData(&linkList);
  EXPECT_EQ(links.u32GetCount(), 2u);  // the repeat and the bad colour are skipped
  // A link takes a pointer to its icon's Pos, so the icons must be loaded before this call and
  // must outlive the use of that pointer.
  links.vResolveEnds(icons);
  ASSERT_EQ(links.u32GetCount(), 1u);  // "A:Z" has no target icon
  EXPECT_EQ(links.GetByIndex(0)->pSourcePos, &icons.GetByName("A")->Pos);
}

TEST(DrawpanelitemsTest, Geometry) {
  TPoint s(100, 100), t(100, 300);
  TDPLinkObject vertical("", "S", &s, &t, 0, "T");
  EXPECT_EQ(vertical.GetLength(), 200);
  EXPECT_EQ(vertical.GetMidPoint(), TPoint(100, 200));
  TPoint s2(100, 100), t2(300, 100);
  TDPLinkObject horizontal("", "S", &s2, &t2, 0, "T");
  EXPECT_EQ(horizontal.GetMidPoint(), TPoint(200, 100));
  // Height comes first, then width: 11 / 2 = 5 above and below, 21 / 2 = 10 to each side of the
  // middle (200, 100).
  EXPECT_EQ(horizontal.GetLabelRect(11, 21), TRect(190, 95, 210, 105));
  TPoint s3(0, 0), t3(30, 40);
  TDPLinkObject diagonal("", "S", &s3, &t3, 0, "T");
  EXPECT_EQ(diagonal.GetLength(), 50);
  EXPECT_EQ(diagonal.GetMidPoint(), TPoint(14, 20));  // truncated, as drawing positions are
  TPoint s4(100, 0), t4(37, 77);
  TDPLinkObject rising("", "S", &s4, &t4, 0, "T");
  // The exact middle is (68.5, 38.5); x goes down and y goes up, so a plain integer average, which
  // gives (68, 38), fails here.
  EXPECT_EQ(rising.GetMidPoint(), TPoint(68, 39));

  const TDPIconObject icon("I", "", 0, TPoint(100, 100));
  // Half of 41, cut to 20, centres the label on x = 100 and gives 80; y comes to 113.
  EXPECT_EQ(icon.GetLabelPos(13, 41, 28), TPoint(80, 100 + 28 - 3 - 6 - 6));

  const TRect r(0, 0, 10, 10);
  EXPECT_TRUE(TDPLinkObject::bPointInRect(r, TPoint(5, 5)));
  // One point on each side: the edges themselves count as outside.
  for (TPoint p : {TPoint(0, 5), TPoint(10, 5), TPoint(5, 0), TPoint(5, 10)}) {
    EXPECT_FALSE(TDPLinkObject::bPointInRect(r, p)) << p.x << "," << p.y;
  }
}

}  // namespace
