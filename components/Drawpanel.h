// TDrawPanel: the diagram panel. Named icons and directed, labelled links
// between them on a large back plane seen through a scrolled window,
// optionally over a background picture. The operator selects icons and
// links with the mouse, moves single icons or groups, selects groups with a
// rubber band, opens a popup menu per kind and double-clicks items; the
// owner reacts through the events. The map view and the Vod Odavovi view
// each hold one.
//
// Coordinates: mouse positions are client coordinates; item positions are
// back-plane coordinates (client point plus the scroll positions).
//
// Ownership: the panel owns its icons, links, pictures, scroll bars and drag
// thread; the image list and popup menus are the owner's. The active icon
// and link are looked up by name whenever they are asked for, so nothing the
// panel hands out or keeps outlives a deleted item; every deletion also
// removes the item from the selection and the active link.
//
// Threads: GUI thread only, but for the drag thread (DrawpanelThread.h),
// which reads the last shift state (an atomic) and does everything else
// through Synchronize.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "components/Drawpanelitems.h"
#include "platform/Accessibility.h"
#include "platform/CustomControls.h"
#include "platform/Graphics.h"
#include "platform/ImgList.h"
#include "platform/Menus.h"
#include "platform/Mouse.h"
#include "platform/Picture.h"
#include "platform/ScrollBars.h"
#include "platform/StringList.h"

class TXMLNode;
class TDPThread;

struct TActiveIconInfo {
  TPoint Pos;
  String strName;
  String strLabel;
  std::int32_t i32ImageIndex = 0;
};

struct TActiveLinkInfo {
  String strSourceName;
  String strTargetName;
  String strLabel;
};

using TDPIconEvent = std::function<void(TDPIconObject* pIcon)>;
using TDPLinkEvent = std::function<void(TDPLinkObject* pLink)>;
using TDPIconDeleteEvent = std::function<void(const String& strName)>;
using TDPLinkDeleteEvent = std::function<void(const String& strSource, const String& strTarget)>;

class TDrawPanel : public TCustomControl {
 public:
  explicit TDrawPanel(TComponent* AOwner);
  // Stops and joins the drag thread before anything else goes.
  ~TDrawPanel() override;

  // ---- Appearance (each setter repaints unless said otherwise)
  TColor tdGetColor_Background() const { return tdBackground_; }
  TColor tdGetColor_Border() const { return tdBorder_; }
  TColor tdGetColor_HiLite() const { return tdHiLite_; }
  TColor tdGetColor_Link() const { return tdLink_; }
  TColor tdGetColor_Path() const { return tdPath_; }
  TColor tdGetColor_IconLabel() const { return tdIconLabel_; }
  TColor tdGetColor_IconLabelBg() const { return tdIconLabelBg_; }
  TColor tdGetColor_LinkLabel() const { return tdLinkLabel_; }
  TColor tdGetColor_LinkLabelBg() const { return tdLinkLabelBg_; }
  TColor tdGetColor_MultiSelect() const { return tdMultiSelect_; }
  void vSetColor_Background(TColor tdColor) { vSetAndRepaint(tdBackground_, tdColor); }
  void vSetColor_Border(TColor tdColor) { vSetAndRepaint(tdBorder_, tdColor); }
  void vSetColor_HiLite(TColor tdColor) { vSetAndRepaint(tdHiLite_, tdColor); }
  void vSetColor_Link(TColor tdColor) { vSetAndRepaint(tdLink_, tdColor); }
  void vSetColor_Path(TColor tdColor) { vSetAndRepaint(tdPath_, tdColor); }
  void vSetColor_IconLabel(TColor tdColor) { vSetAndRepaint(tdIconLabel_, tdColor); }
  void vSetColor_IconLabelBg(TColor tdColor) { vSetAndRepaint(tdIconLabelBg_, tdColor); }
  void vSetColor_LinkLabel(TColor tdColor) { vSetAndRepaint(tdLinkLabel_, tdColor); }
  void vSetColor_LinkLabelBg(TColor tdColor) { vSetAndRepaint(tdLinkLabelBg_, tdColor); }
  void vSetColor_MultiSelect(TColor tdColor) { vSetAndRepaint(tdMultiSelect_, tdColor); }

  // The back plane's size. A new size is taken only from the panel's size
  // up to 1999 (any other value changes nothing); icons beyond the new edge
  // less GetMaxRadius are moved to it. Without a virtual back plane the
  // panel's own size is taken instead of the argument.
  std::int32_t i32GetBackPlaneWidth() const;
  std::int32_t i32GetBackPlaneHeight() const;
  void vSetBackPlaneWidth(std::int32_t i32Width);
  void vSetBackPlaneHeight(std::int32_t i32Height);

  std::uint16_t u16GetLineWidth_Link() const { return u16LinkWidth_; }
  std::uint16_t u16GetLineWidth_Path() const { return u16PathWidth_; }
  std::uint16_t u16GetLineWidth_HiLite() const { return u16HiLiteWidth_; }
  std::uint16_t u16GetLineWidth_Border() const { return u16BorderWidth_; }
  std::uint16_t u16GetLineWidth_FreeLine() const { return u16FreeLineWidth_; }
  std::uint16_t u16GetLineWidth_MultiSelect() const { return u16MultiSelectWidth_; }
  // 0 is taken as 1; the path stays at least 2 wider than a link.
  void vSetLinkWidth(std::uint16_t u16Width);
  // Taken only when more than 2 wider than a link; otherwise ignored.
  void vSetPathWidth(std::uint16_t u16Width);
  void vSetHiLiteWidth(std::uint16_t u16Width) { vSetAndRepaint(u16HiLiteWidth_, u16Width); }
  void vSetBorderWidth(std::uint16_t u16Width) { vSetAndRepaint(u16BorderWidth_, u16Width); }
  void vSetFreeLineWidth(std::uint16_t u16Width) { vSetAndRepaint(u16FreeLineWidth_, u16Width); }
  void vSetMultiSelectWidth(std::uint16_t u16Width) { vSetAndRepaint(u16MultiSelectWidth_, u16Width); }
  std::uint16_t u16GetHiLiteDistance() const { return u16HiLiteDistance_; }
  void vSetHiLiteDistance(std::uint16_t u16Distance) { vSetAndRepaint(u16HiLiteDistance_, u16Distance); }
  std::uint16_t u16GetLabelFontSize() const { return u16LabelFontSize_; }
  // Kept within 9..30.
  void vSetLabelFontSize(std::uint16_t u16Size);
  std::uint16_t u16GetPanelScrollSpeed() const { return u16ScrollSpeed_; }
  // The drag step and the scroll bars' small change; no repaint.
  void vSetPanelScrollSpeed(std::uint16_t u16Speed);
  std::uint16_t u16GetArrowSize() const { return u16ArrowSize_; }
  void vSetArrowSize(std::uint16_t u16Size) { vSetAndRepaint(u16ArrowSize_, u16Size); }
  std::uint16_t u16GetAutoScrollWidth() const { return u16AutoScrollWidth_; }
  void vSetAutoScrollWidth(std::uint16_t u16Width) { vSetAndRepaint(u16AutoScrollWidth_, u16Width); }
  bool bGetShowAutoScrollArea() const { return bShowAutoScrollArea_; }
  void vSetShowAutoScrollArea(bool bShow) { vSetAndRepaint(bShowAutoScrollArea_, bShow); }
  bool bGetIconLabelBgTransparent() const { return bIconLabelBgTransparent_; }
  void vSetIconLabelBgTransparent(bool bTransparent) { vSetAndRepaint(bIconLabelBgTransparent_, bTransparent); }
  bool bGetVirtualBackPlane() const { return bVirtualBackPlane_; }
  // Off: the back plane takes the panel's size.
  void vSetVirtualBackPlane(bool bVirtual);
  bool bGetUseBackgroundImage() const { return bUseBackgroundImage_; }

  // Icons drawn outside the plane are moved back in (FixedIconPosition).
  bool AutoFixIconPosition = false;
  // Not owned; may be null.
  TImageList* IconImageList = nullptr;
  // What each image of IconImageList means (an output's "on"), told as the
  // value of an icon showing it; an image without a meaning tells none.
  std::vector<String> IconImageMeanings;
  TPopupMenu* IconPopupMenu = nullptr;
  TPopupMenu* LinkPopupMenu = nullptr;

  // ---- Events
  TNotifyEvent OnIconActive;
  TNotifyEvent OnLinkActive;
  TDPIconEvent OnIconDoubleClicked;
  TDPLinkEvent OnLinkDoubleClicked;
  TDPIconEvent OnIconCreated;
  TDPIconDeleteEvent AfterIconDelete;
  TDPLinkEvent OnLinkCreated;
  TDPLinkDeleteEvent AfterLinkDelete;
  TDPIconEvent FixedIconPosition;

  // ---- Icons
  // Both coordinates negative: the centre of the visible area; otherwise
  // kept GetMaxRadius inside the plane. Names are not checked for repeats.
  void CreateIcon(const String& strName, const String& strLabel, TPoint pos, int iImageIndex);
  // Where a new icon with this label covers no other icon nor its label,
  // its label a radius (GetMaxRadius) clear of those beside it: the first
  // such place down the visible area's columns from its top left, else
  // that top left.
  TPoint FreeIconPos(const String& strLabel);
  void CreateIcon(const String& strName, const String& strLabel, int x, int y, int iImageIndex);
  // Deletes the icon's links first, then the icon.
  void DelIcon(const String& strName);
  // Deletes every selected icon with its links.
  void DelActiveIcon();
  void vSetActiveIcon(int x, int y);
  void vSetActiveIcon(const String& strName);
  // "0" when no icon's hit box holds the point.
  String strGetIconName(int x, int y) const;
  TDPIconObject* pGetIconObject(int x, int y) const;
  TDPIconObject* GetIconObject(const String& strName) const;
  TDPIconObject* GetIconObjectByIndex(std::uint32_t u32Index) const { return icons_.GetByIndex(u32Index); }
  std::uint32_t u32GetIconCount() const { return icons_.u32GetCount(); }
  bool IconExists(const String& strName) const { return icons_.Exists(strName); }
  std::uint32_t u32GetActiveIconCount() const { return static_cast<std::uint32_t>(selection_.Count()); }
  // The names of the selected icons, in selection order.
  const TStringList* pGetActiveIconNameList() const { return &selection_; }
  TStringList* pGetIconNameList() { return icons_.pGetIconNameList(); }
  // The active icon (the last selected), or null.
  TDPIconObject* pGetActiveIcon() const;
  bool bGetIconActive() const { return bIconActive_; }
  const TActiveIconInfo& GetActiveIconInfo() const { return activeIconInfo_; }
  // The hit box is twice the icon picture's size around the centre.
  bool bCheckIconPos(TPoint p, TPoint icon) const;
  bool bCheckIconPos(int x, int y) const;
  void vGroupSelectIcons(TPoint a, TPoint b);

  // ---- Links
  // False when either icon is missing.
  bool CreateLink(const String& strSource, const String& strTarget, const String& strLabel);
  void DelLink(const String& strSource, const String& strTarget);
  void DelActiveLink();
  void vSetActiveLink(int x, int y);
  void vSetActiveLink(const String& strSource, const String& strTarget);
  bool bCheckLinkPos(int x, int y);
  TDPLinkObject* pGetLinkObject(int x, int y);
  TDPLinkObject* GetLinkObject(const String& strSource, const String& strTarget) const;
  TDPLinkObject* GetLinkObjectByIndex(std::uint32_t u32Index) const { return links_.GetByIndex(u32Index); }
  std::uint32_t u32GetLinkCount() const { return links_.u32GetCount(); }
  bool LinkExists(const String& strSource, const String& strTarget) const {
    return links_.ExistsByNames(strSource, strTarget);
  }
  TStringList* pGetLinkNameList() { return links_.pGetLinkNameList(); }
  TStringList* pGetLinkSourceNameList() { return links_.pGetLinkSourceNameList(); }
  TStringList* pGetLinkTargetNameList() { return links_.pGetLinkTargetNameList(); }
  // The active link, or null.
  TDPLinkObject* pGetActiveLink() const;
  bool bGetLinkActive() const { return bLinkActive_; }
  const TActiveLinkInfo& GetActiveLinkInfo() const { return activeLinkInfo_; }
  void ChangeActiveLinkColor(TColor tdColor);
  void ChangeActiveLinkColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void ChangeLinkColor(const String& strSource, const String& strTarget, TColor tdColor);
  void ChangeLinkColor(const String& strSource, const String& strTarget, std::uint8_t r,
                       std::uint8_t g, std::uint8_t b);

  // ---- Whole panel
  // Everything goes, without delete events.
  void Clear();
  // Draws a thick line through the named icons, in order (null: none).
  void DrawPath(const TStrings* pNames);
  // Picture errors (EInvalidGraphic) reach the caller, the panel unchanged.
  void LoadBackgroundImage(const String& strFileName);
  void ClearBackgroundImage();
  void SaveDrawPanelAs(const String& strFileName);
  void SaveVisibleDrawPanelAs(const String& strFileName);
  // Repaints now.
  void ReDrawPlane() { Repaint(); }
  TPoint GetMousePosOnBackPlane() const { return mouseOnBackPlane_; }
  TPoint GetMousePosOnParentPlane() const { return mouseOnParent_; }
  // Any thread.
  TShiftState GetShiftStateOnParentPlane() const {
    return TShiftState::FromBits(u32LastShift_.load(std::memory_order_relaxed));
  }
  // The margin that keeps icons inside the plane and the distance from an
  // icon's centre at which links end.
  int GetMaxRadius() const;
  // The back plane, drawn now; for saving and probing.
  TBitmap* pGetBackPlane();
  // Lays the scroll bars out for the new size at once.
  void SetBounds(int left, int top, int width, int height) override;
  int iGetScrollX() const { return pHorzBar_->Position(); }
  int iGetScrollY() const { return pVertBar_->Position(); }
  // Each position is kept within its bar's range; repaints when the view moved.
  void vSetScroll(int x, int y);
  TScrollBar* pGetHorzScrollBar() const { return pHorzBar_; }
  TScrollBar* pGetVertScrollBar() const { return pVertBar_; }

  // Appends the panel's settings as attributes and the children ICON_LIST
  // and LINK_LIST.
  void GetSaveData(TXMLNode* pNode) const;
  // Reads what GetSaveData writes; items are added to those held. An
  // attribute that is no integer, or out of its range, is skipped; so is an
  // icon with a bad number and a link that is a repeat, has a bad colour or
  // lacks an icon at either end. Never throws for bad content.
  void SetSaveData(const TXMLNode* pNode);

  // ---- Drawing helpers (exposed for the drawing rules' geometry)
  // The point at distance r from a towards b.
  static TPoint CountRPos(TPoint a, TPoint b, int r);
  // The arrowhead at a for a line from b: tip and wing ends.
  void vCountArrowPoints(TPoint a, TPoint b, int r);
  TPoint GetArrowTip() const { return arrowTip_; }
  TPoint GetArrowWing1() const { return arrowWing1_; }
  TPoint GetArrowWing2() const { return arrowWing2_; }

 protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  // Space and Return choose the next icon (with Shift the one before), as a
  // click on it does; an arrow key chooses the first icon when none is
  // chosen, and else moves the chosen icons ten pixels (one with Ctrl).
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;

 private:
  friend class TDPThread;
  // The keys, members and ranges of the settings GetSaveData writes.
  struct TSettings;

  template <typename T>
  void vSetAndRepaint(T& field, T value) {
    field = value;
    Repaint();
  }
  // Kept for the drag thread, which it wakes: the thread sleeps while the
  // left button is up.
  void vRememberShift(TShiftState Shift);
  // One side of the back plane (x: the width, y: the height), as the
  // public setters describe.
  void vSetBackPlaneSide(std::int32_t TPoint::*pAxis, std::int32_t i32Side);
  TPoint BackPlanePoint(int X, int Y) const { return TPoint(X + iGetScrollX(), Y + iGetScrollY()); }
  // The part of the back plane the client area shows.
  TRect VisibleArea() const {
    return TRect(iGetScrollX(), iGetScrollY(), iGetScrollX() + ClientWidth(), iGetScrollY() + ClientHeight());
  }
  // Keeps a coordinate GetMaxRadius inside a plane side.
  int iInsidePlane(int v, int iSide) const;

  // Selection bookkeeping: every change goes through here and then
  // vActiveIconsListOnChange.
  void vSelectionAdd(const String& strName);
  void vSelectionRemove(const String& strName);
  void vClearSelection();
  void vActiveIconsListOnChange();
  void vClearActiveLink();
  void vClearActiveIcon();
  // No icon is active afterwards, and the link only when it is not null.
  void vActivateLink(const TDPLinkObject* pLink);
  bool bIsActiveLink(const String& strSource, const String& strTarget) const {
    return bLinkActive_ && activeLinkInfo_.strSourceName == strSource &&
           activeLinkInfo_.strTargetName == strTarget;
  }
  bool bSelected(const String& strName) const { return selection_.IndexOf(strName) >= 0; }

  void vDoOnIconCreated(TDPIconObject* pIcon);
  void vDoAfterIconDelete(const String& strName);
  void vDoOnLinkCreated(TDPLinkObject* pLink);
  void vDoAfterLinkDelete(const String& strSource, const String& strTarget);
  void vScrollBarOnChange(TObject* Sender);
  void vUpdateThreadState();
  void vLayoutScrollBars();
  void vLabelFont(TCanvas* pCanvas) const;
  TRect LinkLabelRect(TCanvas* pCanvas, const TDPLinkObject* pLink) const;

  // Drawing
  void vDraw();
  // Tells assistive technology the diagram's icons (value) and links
  // (description); icons and links change behind the panel's back, so this
  // runs with every paint.
  void vReportAccessible();
  // An icon is known by its label, or by its name when it has none.
  String strIconText(const String& strName) const;
  // The icons as assistive technology reaches them: named, where they show,
  // a press selecting one as a click does, the active one current.
  std::vector<TAccessiblePart> AccessibleIcons() const;
  void vClearBackPlane();
  void vDefaultIconPicture();
  // Chooses the icon iStep places after the active one, round the list.
  void vChooseIcon(int iStep);
  // Where an icon's label is drawn, kept whole on the plane.
  TRect IconLabelRect(TCanvas* pCanvas, const TDPIconObject& icon, int r) const;
  // The icon's hit box and its label's rectangle together.
  TRect IconBox(TCanvas* pCanvas, const TDPIconObject& icon, int r) const;
  void vClearBitmap(TBitmap* pBitmap) const;
  void vLoadIconPicture(int iImageIndex);
  void vDrawPath(TCanvas* pCanvas, int r);
  void vDrawLinks(TCanvas* pCanvas, int r);
  void vDrawIcons(TCanvas* pCanvas, int r);

  TMouse mouse_;
  TPicture background_;
  std::unique_ptr<TBitmap> pBackPlane_;
  TPoint backPlaneSize_;
  TBitmap iconPicture_;
  TScrollBar* pVertBar_;  // children of the panel
  TScrollBar* pHorzBar_;
  TDPIconObjectList icons_;
  TDPLinkObjectList links_;
  TStringList path_;
  TStringList selection_;
  TActiveIconInfo activeIconInfo_;
  TActiveLinkInfo activeLinkInfo_;
  // Written by the GUI thread's mouse handlers, read by the drag thread.
  std::atomic<std::uint32_t> u32LastShift_{0};
  std::unique_ptr<TDPThread> pThread_;

  TColor tdBackground_ = clWhite;
  TColor tdBorder_ = clBlack;
  TColor tdHiLite_ = clBlue;
  TColor tdLink_ = clGreen;
  TColor tdPath_ = clRed;
  TColor tdIconLabel_ = clBlack;
  TColor tdIconLabelBg_ = clYellow;
  TColor tdLinkLabel_ = clRed;
  TColor tdLinkLabelBg_ = clYellow;
  TColor tdMultiSelect_ = clBlack;

  TPoint mouseOnBackPlane_;
  TPoint mouseOnParent_;
  TPoint bandStart_;
  TPoint bandEnd_;
  TPoint lastGroupDrag_;
  TPoint arrowTip_;
  TPoint arrowWing1_;
  TPoint arrowWing2_;

  std::uint16_t u16LinkWidth_ = 2;
  std::uint16_t u16HiLiteWidth_ = 2;
  std::uint16_t u16PathWidth_ = 6;
  std::uint16_t u16BorderWidth_ = 2;
  std::uint16_t u16HiLiteDistance_ = 1;
  std::uint16_t u16LabelFontSize_ = 10;
  std::uint16_t u16ScrollSpeed_ = 10;
  std::uint16_t u16ArrowSize_ = 20;
  std::uint16_t u16AutoScrollWidth_ = 50;
  std::uint16_t u16FreeLineWidth_ = 1;
  std::uint16_t u16MultiSelectWidth_ = 1;

  bool bIconActive_ = false;
  bool bLinkActive_ = false;
  bool bPathShown_ = false;
  bool bBandActive_ = false;
  bool bGroupDrag_ = false;
  bool bShowAutoScrollArea_ = false;
  bool bIconLabelBgTransparent_ = true;
  bool bVirtualBackPlane_ = true;
  bool bDoubleClickMark_ = false;
  bool bUseBackgroundImage_ = false;
  bool bInPaint_ = false;
};
