/*
 * Implements the diagram's icons and links, the lists that own them, and their conversion to and
 * from tree nodes. A link is saved by the names of its icons but works at run time through
 * pointers to their positions. Loading therefore has an order: icons first, then links, then
 * vResolveEnds, which turns names into pointers and drops links that lack an icon. After that,
 * moving an icon moves its link ends with no further call, and the icon must outlive its links.
 */
#include "components/Drawpanelitems.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"

namespace {

using NorvaBase::strIntToText;

// The item a child node describes, or null when a number in it is no integer.
template <typename T>
std::unique_ptr<T> pLoadItem(const TXMLNode* pChild) {
  auto pItem = std::make_unique<T>();
  try {
    pItem->SetSaveData(pChild);
  } catch (const EConvertError&) {
    // The half-read item is destroyed with pItem, so none of its fields reach a list. Other
    // exceptions pass through to the caller.
    return nullptr;
  }
  return pItem;
}

}  // namespace

// ---------------------------------------------------------------- icon

void TDPIconObject::GetSaveData(TXMLNode* pNode) const {
  pNode->AddAttribute("ICON_LABEL", strLabel);
  pNode->AddAttribute("ICON_NAME", strName);
  pNode->AddAttribute("ICON_INDEX", strIntToText(i32ImageIndex));
  pNode->AddAttribute("ICON_XPOS", strIntToText(Pos.x));
  pNode->AddAttribute("ICON_YPOS", strIntToText(Pos.y));
}

void TDPIconObject::SetSaveData(const TXMLNode* pNode) {
  strLabel = pNode->strGetAttributeValue("ICON_LABEL", strLabel);
  strName = pNode->strGetAttributeValue("ICON_NAME", strName);
  i32ImageIndex = pNode->i32GetAttributeValue("ICON_INDEX", strIntToText(i32ImageIndex));
  Pos.x = pNode->i32GetAttributeValue("ICON_XPOS", strIntToText(Pos.x));
  Pos.y = pNode->i32GetAttributeValue("ICON_YPOS", strIntToText(Pos.y));
}

TPoint TDPIconObject::GetLabelPos(int iTextHeight, int iTextWidth, int iRadius) const {
  // Both halves of the height are cut separately, so an odd height counts as one less. With Pos
  // (100, 100), text 13 high and 41 wide and radius 30, the corner is x = 100 - 20 = 80 and y =
  // 100 + 30 - 3 - 6 - 6 = 115.
  return TPoint(Pos.x - iTextWidth / 2, Pos.y + iRadius - 3 - iTextHeight / 2 - iTextHeight / 2);
}

// ---------------------------------------------------------------- link

TPoint DPPointTowards(TPoint a, TPoint b, int iDistance) {
  // Works with absolute differences, so the angle lies between 0 and 90 degrees and the
  // comparisons below choose the direction on each axis. From (0, 0) towards (30, 40) at distance
  // 12 the offsets are 7.2 and 9.6, giving (7, 9). The distance is not limited to the gap between
  // the points, so a large one runs past b.
  const double dx = std::abs(static_cast<double>(a.x) - b.x);
  const double dy = std::abs(static_cast<double>(a.y) - b.y);
  // Vertical lines are handled apart because dx is the divisor below. Two equal points also end
  // here and give a point iDistance below a.
  if (dx == 0) return TPoint(a.x, a.y > b.y ? a.y - iDistance : a.y + iDistance);
  const double t = std::atan(dy / dx);
  const double x = a.x > b.x ? a.x - std::cos(t) * iDistance : a.x + std::cos(t) * iDistance;
  const double y = a.y > b.y ? a.y - std::sin(t) * iDistance : a.y + std::sin(t) * iDistance;
  return TPoint(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

void TDPLinkObject::GetSaveData(TXMLNode* pNode) const {
  pNode->AddAttribute("SOURCE_ICON_NAME", strSourceName);
  pNode->AddAttribute("TARGET_ICON_NAME", strTargetName);
  pNode->AddAttribute("LINK_LABEL", strLabel);
  pNode->AddAttribute("LINK_COLOR", strIntToText(tdColor));
}

void TDPLinkObject::SetSaveData(const TXMLNode* pNode) {
  // The old ends belong to the old names. Until vResolveEnds sets new ones, bHasEnds is false.
  pSourcePos = nullptr;
  pTargetPos = nullptr;
  strSourceName = pNode->strGetAttributeValue("SOURCE_ICON_NAME", strSourceName);
  strTargetName = pNode->strGetAttributeValue("TARGET_ICON_NAME", strTargetName);
  strLabel = pNode->strGetAttributeValue("LINK_LABEL", strLabel);
  tdColor = pNode->i32GetAttributeValue("LINK_COLOR", strIntToText(tdColor));
}

std::int32_t TDPLinkObject::GetLength() const {
  if (!bHasEnds()) return 0;
  const double dx = std::abs(static_cast<double>(pSourcePos->x) - pTargetPos->x);
  const double dy = std::abs(static_cast<double>(pSourcePos->y) - pTargetPos->y);
  return static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy));
}

TPoint TDPLinkObject::GetMidPoint() const {
  if (!bHasEnds()) return TPoint();
  // Measured from the target, with the half length cut to an integer: for a source at (0, 0) and a
  // target at (7, 0) the length is 7, the half is 3 and the result is (4, 0).
  return DPPointTowards(*pTargetPos, *pSourcePos, GetLength() / 2);
}

TRect TDPLinkObject::GetLabelRect(int iTextHeight, int iTextWidth) const {
  const TPoint mid = GetMidPoint();
  // A link without ends still gets a box of the text's size, centred on the (0, 0) that
  // GetMidPoint returns, so test bHasEnds before using it.
  return TRect(mid.x - iTextWidth / 2, mid.y - iTextHeight / 2, mid.x + iTextWidth / 2,
               mid.y + iTextHeight / 2);
}

bool TDPLinkObject::bPointInRect(const TRect& r, const TPoint& p) {
  return r.left < p.x && p.x < r.right && r.top < p.y && p.y < r.bottom;
}

// ---------------------------------------------------------------- icon list

TDPIconObject* TDPIconObjectList::Add(const String& strName, const String& strLabel,
                                      std::int32_t i32ImageIndex, std::int32_t x, std::int32_t y) {
  auto* pIcon = new TDPIconObject(strName, strLabel, i32ImageIndex, TPoint(x, y));
  vAdopt(pIcon);
  // The icon is already listed and has its id when the handler runs. The handler must leave it in
  // the list, since the pointer is returned afterwards.
  if (OnCreated) OnCreated(pIcon);
  return pIcon;
}

void TDPIconObjectList::Delete(const String& strName) {
  if (list_.u32GetCount() == 0) return;
  // The name is read again after the icon is gone, so the caller must not pass a reference to that
  // icon's own strName.
  list_.bDeleteByKey(strName);
  if (OnDeleted) OnDeleted(strName);
}

void TDPIconObjectList::vAdopt(TDPIconObject* pIcon) {
  // Counting starts at 1, which leaves 0 for an icon no list has taken. Clear does not reset the
  // counter, so an id is not given out again after it.
  pIcon->u64Id = ++u64LastId_;
  list_.strAddItem(pIcon, pIcon->strName);
}

TStringList* TDPIconObjectList::pGetIconNameList() {
  names_.Clear();
  for (std::uint32_t i = 0; i < list_.u32GetCount(); ++i) names_.Add(list_.pGetListItem(i)->strGetKey());
  return &names_;
}

void TDPIconObjectList::GetSaveData(TXMLNode* pNode) const {
  for (std::uint32_t i = 0; i < list_.u32GetCount(); ++i) {
    list_.pGetItem(i)->GetSaveData(pNode->AddNode("ICON_ITEM"));
  }
}

void TDPIconObjectList::SetSaveData(const TXMLNode* pNode) {
  for (std::uint32_t i = 0; i < pNode->u32GetNodeCount(); ++i) {
    if (auto pIcon = pLoadItem<TDPIconObject>(pNode->pGetNode(i))) {
      vAdopt(pIcon.get());
      // Given up only after the list has taken the icon, so an exception before that still frees
      // it.
      pIcon.release();
    }
  }
}

// ---------------------------------------------------------------- link list

TDPLinkObject* TDPLinkObjectList::Add(const String& strSource, const String& strTarget,
                                      const String& strLabel, TPoint* pSourcePos,
                                      TPoint* pTargetPos, TColor tdColor) {
  const String strKey = TDPLinkObject::strKeyOf(strSource, strTarget);
  // The key is directed: A:B and B:A are different links and can both exist.
  if (list_.bItemExists(strKey)) return nullptr;
  auto* pLink = new TDPLinkObject(strLabel.empty() ? strKey : strLabel, strSource, pSourcePos,
                                  pTargetPos, tdColor, strTarget);
  list_.strAddItem(pLink, strKey);
  if (OnCreated) OnCreated(pLink);
  return pLink;
}

void TDPLinkObjectList::Delete(const String& strSource, const String& strTarget) {
  // Unlike the icon list's Delete, an unknown pair does not reach OnDeleted.
  if (!list_.bDeleteByKey(TDPLinkObject::strKeyOf(strSource, strTarget))) return;
  if (OnDeleted) OnDeleted(strSource, strTarget);
}

void TDPLinkObjectList::DeleteIconLinks(const String& strName) {
  for (std::uint32_t i = 0; i < list_.u32GetCount();) {
    const TDPLinkObject* pLink = list_.pGetItem(i);
    if (pLink->strSourceName == strName || pLink->strTargetName == strName) {
      // Copies: the link goes in Delete.
      const String strSource = pLink->strSourceName;
      const String strTarget = pLink->strTargetName;
      Delete(strSource, strTarget);
      // Starts over because Delete has shifted the items and its OnDeleted handler may have
      // changed the list as well. Each restart follows a removal, so the loop ends as long as the
      // handler adds no links to this icon.
      i = 0;
    } else {
      ++i;
    }
  }
}

bool TDPLinkObjectList::ExistsByNames(const String& strSource, const String& strTarget) const {
  for (std::uint32_t i = 0; i < list_.u32GetCount(); ++i) {
    const TDPLinkObject* pLink = list_.pGetItem(i);
    // Comparing the fields separately tells apart pairs that share a key: source "a:b" with target
    // "c" and source "a" with target "b:c" both give "a:b:c".
    if (pLink->strSourceName == strSource && pLink->strTargetName == strTarget) return true;
  }
  return false;
}

void TDPLinkObjectList::SetColor(const String& strSource, const String& strTarget, TColor tdColor) {
  // An unknown pair is ignored, and no callback reports the change.
  if (TDPLinkObject* pLink = GetByKey(strSource, strTarget)) pLink->tdColor = tdColor;
}

TStringList* TDPLinkObjectList::pGetLinkNameList() {
  names_.Clear();
  for (std::uint32_t i = 0; i < list_.u32GetCount(); ++i) {
    const TDPLinkObject* pLink = list_.pGetItem(i);
    names_.Add(pLink->strSourceName + "=" + pLink->strTargetName);
  }
  return &names_;
}

TStringList* TDPLinkObjectList::pGetLinkSourceNameList() {
  sourceNames_.Clear();
  for (std::uint32_t i = 0; i < list_.u32GetCount(); ++i) sourceNames_.Add(list_.pGetItem(i)->strSourceName);
  return &sourceNames_;
}

TStringList* TDPLinkObjectList::pGetLinkTargetNameList() {
  targetNames_.Clear();
  for (std::uint32_t i = 0; i < list_.u32GetCount(); ++i) targetNames_.Add(list_.pGetItem(i)->strTargetName);
  return &targetNames_;
}

void TDPLinkObjectList::GetSaveData(TXMLNode* pNode) const {
  for (std::uint32_t i = 0; i < list_.u32GetCount(); ++i) {
    list_.pGetItem(i)->GetSaveData(pNode->AddNode("LINK_ITEM"));
  }
}

void TDPLinkObjectList::SetSaveData(const TXMLNode* pNode) {
  for (std::uint32_t i = 0; i < pNode->u32GetNodeCount(); ++i) {
    auto pLink = pLoadItem<TDPLinkObject>(pNode->pGetNode(i));
    // The null test has to come first, as the key is read from the link. Of two children with the
    // same pair the first one stays, and links listed before the load take precedence over both.
    if (pLink == nullptr || list_.bItemExists(pLink->strGetKey())) continue;
    list_.strAddItem(pLink.get(), pLink->strGetKey());
    pLink.release();
  }
}

void TDPLinkObjectList::vResolveEnds(const TDPIconObjectList& icons) {
  for (std::uint32_t i = 0; i < list_.u32GetCount();) {
    TDPLinkObject* pLink = list_.pGetItem(i);
    // Where icon names repeat, the link attaches to the first icon of that name.
    TDPIconObject* pSource = icons.GetByName(pLink->strSourceName);
    TDPIconObject* pTarget = icons.GetByName(pLink->strTargetName);
    if (pSource == nullptr || pTarget == nullptr) {
      list_.bDelete(i);
      // The index stays put, because the next link has moved into the freed place.
      continue;
    }
    // Points into the icon object itself, so these addresses end with the icon. After the icons
    // are replaced, this method has to run again before the links' geometry is used.
    pLink->pSourcePos = &pSource->Pos;
    pLink->pTargetPos = &pTarget->Pos;
    ++i;
  }
}
