// The items of the diagram panel: icons (TDPIconObject) and directed links
// between them (TDPLinkObject), the two keyed lists that hold them, and the
// tree-node form in which they are saved (ICON_ITEM, LINK_ITEM).
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/DynamicList.h"
#include "platform/Graphics.h"
#include "platform/StringList.h"
#include "platform/Types.h"

class TXMLNode;

// One icon. Its position is the centre of its picture, in back-plane
// coordinates. Plain data, GUI thread.
class TDPIconObject {
 public:
  TDPIconObject() = default;
  TDPIconObject(String strNameIn, String strLabelIn, std::int32_t i32ImageIndexIn, TPoint posIn)
      : strName(std::move(strNameIn)), strLabel(std::move(strLabelIn)), Pos(posIn),
        i32ImageIndex(i32ImageIndexIn) {}

  String strName;
  String strLabel;
  TPoint Pos;
  std::int32_t i32ImageIndex = 0;
  // Given by the list that holds it: this icon's alone among the list's
  // for as long as it lasts, whatever its name (names may repeat). A
  // reader holds one object for the icon by it. Not saved.
  std::uint64_t u64Id = 0;

  // Appends ICON_LABEL, ICON_NAME, ICON_INDEX, ICON_XPOS, ICON_YPOS.
  void GetSaveData(TXMLNode* pNode) const;
  // Reads the same attributes, each defaulting to the current value. A
  // number that is no integer throws EConvertError; the fields read before
  // it keep their new values.
  void SetSaveData(const TXMLNode* pNode);
  // Top-left corner of the label box, centred under the icon.
  TPoint GetLabelPos(int iTextHeight, int iTextWidth, int iRadius) const;
};

// The point iDistance from a towards b, each coordinate truncated: where
// link lines end, where arrowheads point and where labels sit.
TPoint DPPointTowards(TPoint a, TPoint b, int iDistance);

// One directed link. Its ends follow the positions of its two icons by
// pointer: both are valid only while both icons exist, so whoever deletes
// an icon deletes its links first (the panel does). Never owns the icons.
class TDPLinkObject {
 public:
  TDPLinkObject() = default;
  TDPLinkObject(String strLabelIn, String strSourceNameIn, TPoint* pSourcePosIn,
                TPoint* pTargetPosIn, TColor tdColorIn, String strTargetNameIn)
      : strLabel(std::move(strLabelIn)), strSourceName(std::move(strSourceNameIn)),
        strTargetName(std::move(strTargetNameIn)), pSourcePos(pSourcePosIn),
        pTargetPos(pTargetPosIn), tdColor(tdColorIn) {}

  String strLabel;
  String strSourceName;
  String strTargetName;
  TPoint* pSourcePos = nullptr;
  TPoint* pTargetPos = nullptr;
  TColor tdColor = 0;

  // The list key of a link from source to target: "source:target".
  static String strKeyOf(const String& strSource, const String& strTarget) {
    return strSource + ":" + strTarget;
  }
  String strGetKey() const { return strKeyOf(strSourceName, strTargetName); }
  bool bHasEnds() const { return pSourcePos != nullptr && pTargetPos != nullptr; }

  // Appends SOURCE_ICON_NAME, TARGET_ICON_NAME, LINK_LABEL, LINK_COLOR.
  void GetSaveData(TXMLNode* pNode) const;
  // Clears both ends, then reads the attributes (defaults: current values).
  void SetSaveData(const TXMLNode* pNode);
  // The geometry below needs both ends (bHasEnds); without them it gives 0s.
  TPoint GetMidPoint() const;
  std::int32_t GetLength() const;
  TRect GetLabelRect(int iTextHeight, int iTextWidth) const;
  // Strictly inside on all four sides.
  static bool bPointInRect(const TRect& r, const TPoint& p);
};

using TDynamicIconList = TDynamicList<TDPIconObject>;
using TDynamicLinkList = TDynamicList<TDPLinkObject>;

// The icons, keyed by name (names may repeat: lookups find the first).
// Owns its icons. GUI thread.
class TDPIconObjectList {
 public:
  TDPIconObjectList() = default;
  TDPIconObjectList(const TDPIconObjectList&) = delete;
  TDPIconObjectList& operator=(const TDPIconObjectList&) = delete;

  std::function<void(TDPIconObject*)> OnCreated;
  std::function<void(const String&)> OnDeleted;

  // Adds and then calls OnCreated.
  TDPIconObject* Add(const String& strName, const String& strLabel, std::int32_t i32ImageIndex,
                     std::int32_t x, std::int32_t y);
  // Deletes the first icon of that name, if any, then calls OnDeleted with
  // the name whenever the list was not empty.
  void Delete(const String& strName);
  TDPIconObject* GetByIndex(std::uint32_t u32Index) const { return list_.pGetItem(u32Index); }
  TDPIconObject* GetByName(const String& strName) const { return list_.pGetItemByKey(strName); }
  bool Exists(const String& strName) const { return GetByName(strName) != nullptr; }
  std::uint32_t u32GetCount() const { return list_.u32GetCount(); }
  // No OnDeleted calls.
  void Clear() { list_.vClear(); }
  // Refilled on each call; owned by this list.
  TStringList* pGetIconNameList();
  // One ICON_ITEM child per icon.
  void GetSaveData(TXMLNode* pNode) const;
  // Adds an icon per child node (whatever its name), without OnCreated. A
  // child with a number that is no integer is skipped.
  void SetSaveData(const TXMLNode* pNode);

 private:
  // Gives the icon its id and takes it into the list.
  void vAdopt(TDPIconObject* pIcon);

  TDynamicIconList list_;
  TStringList names_;
  std::uint64_t u64LastId_ = 0;
};

// The links, keyed by "source:target": at most one link per ordered pair.
// Owns its links. GUI thread.
class TDPLinkObjectList {
 public:
  TDPLinkObjectList() = default;
  TDPLinkObjectList(const TDPLinkObjectList&) = delete;
  TDPLinkObjectList& operator=(const TDPLinkObjectList&) = delete;

  std::function<void(TDPLinkObject*)> OnCreated;
  std::function<void(const String& strSource, const String& strTarget)> OnDeleted;

  // An empty label becomes the key. An existing pair stays as it is (with
  // its label and colour) and the call gives null; else OnCreated fires and
  // the call gives the new link.
  TDPLinkObject* Add(const String& strSource, const String& strTarget, const String& strLabel,
                     TPoint* pSourcePos, TPoint* pTargetPos, TColor tdColor);
  // Deletes the link of that key, if any, then calls OnDeleted.
  void Delete(const String& strSource, const String& strTarget);
  // Every link whose source or target is the name, one by one through Delete.
  void DeleteIconLinks(const String& strName);
  TDPLinkObject* GetByIndex(std::uint32_t u32Index) const { return list_.pGetItem(u32Index); }
  TDPLinkObject* GetByKey(const String& strSource, const String& strTarget) const {
    return list_.pGetItemByKey(TDPLinkObject::strKeyOf(strSource, strTarget));
  }
  bool Exists(const String& strSource, const String& strTarget) const {
    return GetByKey(strSource, strTarget) != nullptr;
  }
  // By the name fields, not the key.
  bool ExistsByNames(const String& strSource, const String& strTarget) const;
  std::uint32_t u32GetCount() const { return list_.u32GetCount(); }
  void Clear() { list_.vClear(); }
  void SetColor(const String& strSource, const String& strTarget, TColor tdColor);
  // Refilled on each call; owned by this list.
  TStringList* pGetLinkNameList();        // "source=target"
  TStringList* pGetLinkSourceNameList();
  TStringList* pGetLinkTargetNameList();
  // One LINK_ITEM child per link.
  void GetSaveData(TXMLNode* pNode) const;
  // Adds a link per child node, without OnCreated and with no ends yet. A
  // child with a colour that is no integer, or whose pair is already
  // listed, is skipped.
  void SetSaveData(const TXMLNode* pNode);
  // Points every link's ends at its icons' positions; a link whose source
  // or target icon is missing is dropped (without OnDeleted), so no link is
  // left without both ends.
  void vResolveEnds(const TDPIconObjectList& icons);

 private:
  TDynamicLinkList list_;
  TStringList names_;
  TStringList sourceNames_;
  TStringList targetNames_;
};
