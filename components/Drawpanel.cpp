/*
 * Shows a diagram of named icons joined by labelled arrows, drawn on an off-screen bitmap (the
 * back plane) of which the scrolled part is copied to the control. Calls, mouse and keys change
 * the icon list, the link list or the selection and then mostly ask for a repaint; Paint draws
 * from that state. A link works through pointers to its icons' positions, so links are deleted
 * before their icons and resolved again after loading. The last name in the selection is the
 * active icon, and a copy of its data is kept beside it. A helper thread is told the scroll step
 * and whether there are icons, and is stopped before the panel goes.
 */
#include "components/Drawpanel.h"

#include <algorithm>
#include <cmath>

#include "components/DrawpanelThread.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmlnode.h"
#include "platform/Accessibility.h"

namespace {

// The back plane is never larger than this on either side.
constexpr int kMaxBackPlaneSide = 2000;
// Besides sizing the bars, this strip is kept free at the right and bottom when FreeIconPos looks
// for a place.
constexpr int kScrollBarThickness = 17;

// A coordinate kept r inside a plane side; on a side under 2r it is r.
int iKeptInside(int v, int iSide, int r) { return std::max(std::min(v, iSide - r), r); }

}  // namespace

// The order of construction matters: the bars must exist before SetBounds, whose override lays
// them out, and both the bars and the thread before vSetPanelScrollSpeed, which hands its value to
// all three. The thread starts last, when the panel is fully set up.
TDrawPanel::TDrawPanel(TComponent* AOwner)
    : TCustomControl(AOwner),
      pBackPlane_(std::make_unique<TBitmap>()),
      backPlaneSize_(kMaxBackPlaneSide, kMaxBackPlaneSide) {
  vSetAccessibleRole(this, arGraphic);
  // The parts are computed from the icons whenever they are asked for, so no second list has to be
  // kept in step.
  vSetAccessibleParts(this, [this] { return AccessibleIcons(); });
  // Its icons are chosen through assistive technology and moved by the keys.
  SetTabStop(true);
  pVertBar_ = new TScrollBar(this);
  pVertBar_->SetKind(sbVertical);
  pHorzBar_ = new TScrollBar(this);
  for (TScrollBar* pBar : {pVertBar_, pHorzBar_}) {
    pBar->SetParent(this);
    pBar->OnChange = [this](TObject* Sender) { vScrollBarOnChange(Sender); };
  }
  // The lists report creations and deletions through these handlers, so the selection and the
  // active link are tidied whichever method caused the deletion.
  icons_.OnCreated = [this](TDPIconObject* pIcon) { vDoOnIconCreated(pIcon); };
  icons_.OnDeleted = [this](const String& strName) { vDoAfterIconDelete(strName); };
  links_.OnCreated = [this](TDPLinkObject* pLink) { vDoOnLinkCreated(pLink); };
  links_.OnDeleted = [this](const String& s, const String& t) { vDoAfterLinkDelete(s, t); };
  pThread_ = std::make_unique<TDPThread>(this, 20);
  vSetPanelScrollSpeed(10);
  vDefaultIconPicture();
  SetCursor(crCross);
  SetBounds(Left(), Top(), 300, 300);
  pThread_->Start();
}

TDrawPanel::~TDrawPanel() {
  // The thread's last step may be waiting for the GUI thread; vStop serves
  // it (the step sees the stop and does nothing) before the panel goes.
  pThread_->vStop();
}

// ---------------------------------------------------------------- setters

std::int32_t TDrawPanel::i32GetBackPlaneWidth() const { return backPlaneSize_.x; }
std::int32_t TDrawPanel::i32GetBackPlaneHeight() const { return backPlaneSize_.y; }

void TDrawPanel::vSetBackPlaneWidth(std::int32_t i32Width) { vSetBackPlaneSide(&TPoint::x, i32Width); }
void TDrawPanel::vSetBackPlaneHeight(std::int32_t i32Height) { vSetBackPlaneSide(&TPoint::y, i32Height); }

// One routine serves both axes; pAxis picks x or y in the plane's size and in the icon positions
// alike. A side below the panel's or from 2000 up is ignored without a repaint: with a virtual
// plane and a panel 300 wide, 299 and 2000 are refused, 300 and 1999 taken.
void TDrawPanel::vSetBackPlaneSide(std::int32_t TPoint::*pAxis, std::int32_t i32Side) {
  const bool bWidth = pAxis == &TPoint::x;
  const int iPanelSide = bWidth ? Width() : Height();
  // Without a virtual plane the requested value is dropped and the plane takes the panel's own
  // side.
  if (!bVirtualBackPlane_) i32Side = iPanelSide;
  if (i32Side < iPanelSide || i32Side >= kMaxBackPlaneSide) return;
  backPlaneSize_.*pAxis = i32Side;
  vLayoutScrollBars();
  const int r = GetMaxRadius();
  for (std::uint32_t i = 0; i < icons_.u32GetCount(); ++i) {
    std::int32_t& v = icons_.GetByIndex(i)->Pos.*pAxis;
    // Only the far edge can cut icons off when the plane shrinks. With a side of 500 and a radius
    // of 40, an icon at 480 moves to 460.
    if (v > i32Side - r) v = i32Side - r;
  }
  Repaint();
}

// A path is drawn under the links, so it has to stay at least 2 wider to be seen. A link width of
// 5 raises a path width of 4 to 7; a wider path keeps its width. Zero counts as 1.
void TDrawPanel::vSetLinkWidth(std::uint16_t u16Width) {
  u16LinkWidth_ = u16Width == 0 ? 1 : u16Width;
  if (u16LinkWidth_ + 2 > u16PathWidth_) u16PathWidth_ = static_cast<std::uint16_t>(u16LinkWidth_ + 2);
  Repaint();
}

void TDrawPanel::vSetPathWidth(std::uint16_t u16Width) {
  // Values that would not stand out around a link are ignored: with links 5 wide, 7 is refused and
  // 8 is taken.
  if (u16Width <= u16LinkWidth_ + 2) return;
  u16PathWidth_ = u16Width;
  Repaint();
}

void TDrawPanel::vSetLabelFontSize(std::uint16_t u16Size) {
  u16LabelFontSize_ = std::clamp<std::uint16_t>(u16Size, 9, 30);
  Repaint();
}

// The thread's step and the arrow steps of both bars have to agree, so the speed must be changed
// here and not by writing the field; SetSaveData calls this after loading for that reason.
void TDrawPanel::vSetPanelScrollSpeed(std::uint16_t u16Speed) {
  u16ScrollSpeed_ = u16Speed;
  pThread_->vSetStep(u16Speed);
  pHorzBar_->SetSmallChange(u16Speed);
  pVertBar_->SetSmallChange(u16Speed);
}

void TDrawPanel::vSetVirtualBackPlane(bool bVirtual) {
  // The flag is set first because vSetBackPlaneSide reads it: once it is off, both calls below
  // shrink or grow the plane to the panel. Switching it on keeps the present plane size.
  bVirtualBackPlane_ = bVirtual;
  vLayoutScrollBars();
  if (!bVirtual) {
    vSetBackPlaneWidth(Width());
    vSetBackPlaneHeight(Height());
  }
  Repaint();
}

void TDrawPanel::vSetScroll(int x, int y) {
  // The positions are read back from the bars afterwards, because a bar may hold its position
  // within its range and so not move at all.
  const TPoint before(iGetScrollX(), iGetScrollY());
  // One repaint for both bars, and none when the view stays.
  bInPaint_ = true;
  pHorzBar_->SetPosition(x);
  pVertBar_->SetPosition(y);
  bInPaint_ = false;
  if (!(before == TPoint(iGetScrollX(), iGetScrollY()))) Repaint();
}

// The margin an icon needs around its centre: half the picture's diagonal, rounded up, plus
// highlight width, highlight distance and label font size. A 20 by 20 picture gives 15 (from
// 14.14); with a highlight of 2 at distance 3 and font size 10 the result is 30. It depends on the
// picture loaded last, so load the picture before placing an icon.
int TDrawPanel::GetMaxRadius() const {
  const double hw = iconPicture_.Width() / 2;
  const double hh = iconPicture_.Height() / 2;
  return static_cast<int>(std::ceil(std::sqrt(hw * hw + hh * hh))) + u16HiLiteWidth_ +
         u16HiLiteDistance_ + u16LabelFontSize_;
}

int TDrawPanel::iInsidePlane(int v, int iSide) const { return iKeptInside(v, iSide, GetMaxRadius()); }

// ---------------------------------------------------------------- selection

void TDrawPanel::vSelectionAdd(const String& strName) {
  // The new name goes to the end, which makes it the active icon.
  selection_.Add(strName);
  vActiveIconsListOnChange();
}

void TDrawPanel::vSelectionRemove(const String& strName) {
  // A band over two icons of one name lists the name twice.
  const int iBefore = selection_.Count();
  for (int index = selection_.IndexOf(strName); index >= 0; index = selection_.IndexOf(strName)) {
    selection_.Delete(index);
  }
  // Listeners hear of a change only if the name was in the selection.
  if (selection_.Count() != iBefore) vActiveIconsListOnChange();
}

void TDrawPanel::vClearSelection() {
  selection_.Clear();
  vActiveIconsListOnChange();
}

// Must run after every change to the selection. It takes the last name as the active icon and
// copies that icon's data; since this is a copy, code that moves the active icon has to update
// activeIconInfo_.Pos as well.
void TDrawPanel::vActiveIconsListOnChange() {
  if (selection_.Count() == 0) {
    vClearActiveIcon();
  } else {
    bIconActive_ = true;
    const TDPIconObject* pIcon = icons_.GetByName(selection_[selection_.Count() - 1]);
    activeIconInfo_ = pIcon != nullptr
                          ? TActiveIconInfo{pIcon->Pos, pIcon->strName, pIcon->strLabel, pIcon->i32ImageIndex}
                          : TActiveIconInfo();
  }
  // The active icon has the focus while the panel has it.
  vNotifyAccessibleCurrentPart(this);
}

// Drops the active mark and the copied data but leaves the selection's names alone.
void TDrawPanel::vClearActiveIcon() {
  bIconActive_ = false;
  activeIconInfo_ = TActiveIconInfo();
}

void TDrawPanel::vClearActiveLink() {
  bLinkActive_ = false;
  activeLinkInfo_ = TActiveLinkInfo();
}

// The icon is looked up by name on each call and no pointer is stored, so after a deletion the
// answer is null and not a stale address.
TDPIconObject* TDrawPanel::pGetActiveIcon() const {
  if (!bIconActive_ || selection_.Count() == 0) return nullptr;
  return icons_.GetByName(selection_[selection_.Count() - 1]);
}

// Found again by its two names, so a deleted link yields null.
TDPLinkObject* TDrawPanel::pGetActiveLink() const {
  if (!bLinkActive_) return nullptr;
  return links_.GetByKey(activeLinkInfo_.strSourceName, activeLinkInfo_.strTargetName);
}

// ---------------------------------------------------------------- list events

void TDrawPanel::vDoOnIconCreated(TDPIconObject* pIcon) {
  if (OnIconCreated) OnIconCreated(pIcon);
}

void TDrawPanel::vDoAfterIconDelete(const String& strName) {
  // A repeated name may still name another icon; the selection keeps it then.
  if (!icons_.Exists(strName)) vSelectionRemove(strName);
  // The handler runs after the selection has been tidied, so it does not meet a deleted icon
  // there.
  if (AfterIconDelete) AfterIconDelete(strName);
}

void TDrawPanel::vDoOnLinkCreated(TDPLinkObject* pLink) {
  if (OnLinkCreated) OnLinkCreated(pLink);
}

void TDrawPanel::vDoAfterLinkDelete(const String& strSource, const String& strTarget) {
  if (bIsActiveLink(strSource, strTarget)) vClearActiveLink();
  if (AfterLinkDelete) AfterLinkDelete(strSource, strTarget);
}

void TDrawPanel::vScrollBarOnChange(TObject*) {
  // Laying out the bars during a paint can move them and fire this event; without the flag the
  // paint would ask for another paint. vSetScroll borrows the flag to merge two bar changes into
  // one repaint.
  if (!bInPaint_) Repaint();
}

// The thread has work only while there are icons, so each method that changes their number calls
// this.
void TDrawPanel::vUpdateThreadState() { pThread_->vSetRunning(icons_.u32GetCount() > 0); }

// ---------------------------------------------------------------- icons

void TDrawPanel::CreateIcon(const String& strName, const String& strLabel, TPoint pos, int iImageIndex) {
  // The picture comes first because its size enters the margin that iInsidePlane keeps below.
  if (IconImageList != nullptr) vLoadIconPicture(iImageIndex);
  // Both coordinates negative ask for the middle of the view: with a client area of 300 by 300
  // scrolled 100 to the right, (-1, -1) becomes (250, 150). If only one is negative, the point is
  // merely pulled inside the plane.
  if (pos.x < 0 && pos.y < 0) {
    pos = TPoint(ClientWidth() / 2 + iGetScrollX(), ClientHeight() / 2 + iGetScrollY());
  } else {
    pos = TPoint(iInsidePlane(pos.x, i32GetBackPlaneWidth()), iInsidePlane(pos.y, i32GetBackPlaneHeight()));
  }
  icons_.Add(strName, strLabel, iImageIndex, pos.x, pos.y);
  vUpdateThreadState();
  Repaint();
}

void TDrawPanel::CreateIcon(const String& strName, const String& strLabel, int x, int y, int iImageIndex) {
  CreateIcon(strName, strLabel, TPoint(x, y), iImageIndex);
}

// Tries places column by column from the left, each from top to bottom, and returns the first
// whose icon and label overlap no existing box. With r = 40 and an unscrolled view of 300 by 300,
// it tries x = 40, 60, 80 and so on up to 240, each with y = 40, 120 and 200. The label font is
// set first because the boxes depend on the text's measured size.
TPoint TDrawPanel::FreeIconPos(const String& strLabel) {
  const int r = GetMaxRadius();
  TCanvas* pCanvas = pBackPlane_->Canvas();
  vLabelFont(pCanvas);
  std::vector<TRect> taken;
  for (std::uint32_t i = 0; i < icons_.u32GetCount(); ++i) taken.push_back(IconBox(pCanvas, *icons_.GetByIndex(i), r));
  // Side by side, labels closer than this read as one.
  const int iGap = r;
  // The gap applies sideways only; boxes that just touch one above the other count as free.
  const auto bOverlaps = [iGap](const TRect& a, const TRect& b) {
    return a.left < b.right + iGap && b.left < a.right + iGap && a.top < b.bottom && b.top < a.bottom;
  };
  // Rows are an icon with its label apart; the columns' small step lets a
  // column follow the labels before it closely.
  const TRect view = VisibleArea();
  // The step is at least 1, so a tiny radius cannot keep the loop in place.
  for (int x = view.left + r; x <= view.right - kScrollBarThickness - r; x += std::max(1, r / 2)) {
    for (int y = view.top + r; y <= view.bottom - kScrollBarThickness - r; y += 2 * r) {
      const TRect box = IconBox(pCanvas, TDPIconObject(String(), strLabel, 0, TPoint(x, y)), r);
      if (std::none_of(taken.begin(), taken.end(), [&](const TRect& other) { return bOverlaps(box, other); })) {
        return TPoint(x, y);
      }
    }
  }
  // With no free place in view, the top left one is returned even though it overlaps something.
  return TPoint(view.left + r, view.top + r);
}

void TDrawPanel::DelIcon(const String& strName) {
  // Links go first: they point at this icon's Pos, which dies with the icon.
  links_.DeleteIconLinks(strName);
  icons_.Delete(strName);
  vUpdateThreadState();
  Repaint();
}

// Deletes every selected icon, not just the active one, each with its links.
void TDrawPanel::DelActiveIcon() {
  if (!bIconActive_) return;
  // A copy: each deletion takes the name out of the selection.
  TStringList names;
  for (int i = 0; i < selection_.Count(); ++i) names.Add(selection_[i]);
  for (int i = 0; i < names.Count(); ++i) {
    links_.DeleteIconLinks(names[i]);
    icons_.Delete(names[i]);
  }
  // A deleted name that another icon still bears survives in the selection, so the rest is emptied
  // here.
  vClearSelection();
  vUpdateThreadState();
  Repaint();
}

void TDrawPanel::vSetActiveIcon(int x, int y) {
  vClearActiveLink();
  vClearSelection();
  // Icons are drawn in list order, so searching from the end picks the one lying on top.
  for (std::uint32_t i = icons_.u32GetCount(); i-- > 0;) {
    const TDPIconObject* pIcon = icons_.GetByIndex(i);
    if (bCheckIconPos(TPoint(x, y), pIcon->Pos)) {
      vSelectionAdd(pIcon->strName);
      return;
    }
  }
}

void TDrawPanel::vSetActiveIcon(const String& strName) {
  vClearActiveLink();
  vClearSelection();
  if (icons_.Exists(strName)) vSelectionAdd(strName);
}

// Returns the text "0" when there is no icon at the point; MouseDown tests for exactly that.
String TDrawPanel::strGetIconName(int x, int y) const {
  const TDPIconObject* pIcon = pGetIconObject(x, y);
  return pIcon != nullptr ? pIcon->strName : String("0");
}

TDPIconObject* TDrawPanel::pGetIconObject(int x, int y) const {
  for (std::uint32_t i = 0; i < icons_.u32GetCount(); ++i) {
    TDPIconObject* pIcon = icons_.GetByIndex(i);
    if (bCheckIconPos(TPoint(x, y), pIcon->Pos)) return pIcon;
  }
  return nullptr;
}

TDPIconObject* TDrawPanel::GetIconObject(const String& strName) const {
  return strName.empty() ? nullptr : icons_.GetByName(strName);
}

// The hit area reaches a full picture width and height from the centre, twice the drawn size. For
// a 20 by 20 picture at (100, 100), x from 81 to 119 hits, while 80 and 120 miss. IconBox uses the
// same extent.
bool TDrawPanel::bCheckIconPos(TPoint p, TPoint icon) const {
  const int w = iconPicture_.Width();
  const int h = iconPicture_.Height();
  return icon.x - w < p.x && p.x < icon.x + w && icon.y - h < p.y && p.y < icon.y + h;
}

bool TDrawPanel::bCheckIconPos(int x, int y) const { return pGetIconObject(x, y) != nullptr; }

// The corners may come in any order. An icon is caught when its centre lies strictly inside the
// band, and the catch replaces the former selection. Names are added directly to the list so that
// the change is announced once, at the end; the last icon caught becomes the active one.
void TDrawPanel::vGroupSelectIcons(TPoint a, TPoint b) {
  const int l = std::min(a.x, b.x), r = std::max(a.x, b.x);
  const int t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
  selection_.Clear();
  vClearActiveIcon();
  for (std::uint32_t i = 0; i < icons_.u32GetCount(); ++i) {
    const TDPIconObject* pIcon = icons_.GetByIndex(i);
    if (l < pIcon->Pos.x && pIcon->Pos.x < r && t < pIcon->Pos.y && pIcon->Pos.y < btm) {
      selection_.Add(pIcon->strName);
    }
  }
  vActiveIconsListOnChange();
}

// ---------------------------------------------------------------- links

bool TDrawPanel::CreateLink(const String& strSource, const String& strTarget, const String& strLabel) {
  TDPIconObject* pSource = icons_.GetByName(strSource);
  TDPIconObject* pTarget = icons_.GetByName(strTarget);
  const bool bBoth = pSource != nullptr && pTarget != nullptr;
  // The link receives the addresses of both positions and not their values, so it follows its
  // icons when they move. This requires that an icon object stays where it is for as long as it
  // has links.
  if (bBoth) links_.Add(strSource, strTarget, strLabel, &pSource->Pos, &pTarget->Pos, tdLink_);
  Repaint();
  return bBoth;
}

void TDrawPanel::DelLink(const String& strSource, const String& strTarget) {
  if (!links_.Exists(strSource, strTarget)) return;
  links_.Delete(strSource, strTarget);
  Repaint();
}

void TDrawPanel::DelActiveLink() {
  if (!bLinkActive_) return;
  links_.Delete(activeLinkInfo_.strSourceName, activeLinkInfo_.strTargetName);
  vClearActiveLink();
  Repaint();
}

void TDrawPanel::vLabelFont(TCanvas* pCanvas) const {
  pCanvas->Font.SetSize(u16LabelFontSize_);
  pCanvas->Font.SetColor(tdIconLabel_);
  pCanvas->Font.SetStyle(TFontStyles{fsBold});
}

// The canvas must already carry the label font (see vLabelFont), or the measured rectangle will
// not match the drawn text.
TRect TDrawPanel::LinkLabelRect(TCanvas* pCanvas, const TDPLinkObject* pLink) const {
  return pLink->GetLabelRect(pCanvas->TextHeight(pLink->strLabel), pCanvas->TextWidth(pLink->strLabel));
}

// A link is hit through its label, not its line. Links whose end icons are unresolved have no
// place and are passed over.
TDPLinkObject* TDrawPanel::pGetLinkObject(int x, int y) {
  TCanvas* pCanvas = pBackPlane_->Canvas();
  // Measured in the font the labels are drawn with.
  vLabelFont(pCanvas);
  for (std::uint32_t i = 0; i < links_.u32GetCount(); ++i) {
    TDPLinkObject* pLink = links_.GetByIndex(i);
    if (pLink->bHasEnds() && TDPLinkObject::bPointInRect(LinkLabelRect(pCanvas, pLink), TPoint(x, y))) {
      return pLink;
    }
  }
  return nullptr;
}

bool TDrawPanel::bCheckLinkPos(int x, int y) { return pGetLinkObject(x, y) != nullptr; }

void TDrawPanel::vSetActiveLink(int x, int y) { vActivateLink(pGetLinkObject(x, y)); }

void TDrawPanel::vSetActiveLink(const String& strSource, const String& strTarget) {
  vActivateLink(links_.GetByKey(strSource, strTarget));
}

// Activating a link ends the icon's active state; null leaves neither active. The selection's
// names are not touched here: on a mouse press vSetActiveIcon has already emptied them.
void TDrawPanel::vActivateLink(const TDPLinkObject* pLink) {
  vClearActiveIcon();
  vClearActiveLink();
  if (pLink == nullptr) return;
  bLinkActive_ = true;
  activeLinkInfo_ = TActiveLinkInfo{pLink->strSourceName, pLink->strTargetName, pLink->strLabel};
}

TDPLinkObject* TDrawPanel::GetLinkObject(const String& strSource, const String& strTarget) const {
  if (strSource.empty() || strTarget.empty()) return nullptr;
  return links_.GetByKey(strSource, strTarget);
}

void TDrawPanel::ChangeActiveLinkColor(TColor tdColor) {
  TDPLinkObject* pLink = pGetActiveLink();
  if (pLink == nullptr) return;
  pLink->tdColor = tdColor;
  Repaint();
}

void TDrawPanel::ChangeActiveLinkColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  ChangeActiveLinkColor(RGB(r, g, b));
}

void TDrawPanel::ChangeLinkColor(const String& strSource, const String& strTarget, TColor tdColor) {
  links_.SetColor(strSource, strTarget, tdColor);
  Repaint();
}

void TDrawPanel::ChangeLinkColor(const String& strSource, const String& strTarget, std::uint8_t r,
                                 std::uint8_t g, std::uint8_t b) {
  ChangeLinkColor(strSource, strTarget, RGB(r, g, b));
}

// ---------------------------------------------------------------- whole panel

void TDrawPanel::Clear() {
  // Links go before the icons whose positions they point at. Colours, widths, plane size and
  // background image stay as they are.
  links_.Clear();
  icons_.Clear();
  vClearSelection();
  vClearActiveLink();
  bPathShown_ = false;
  path_.Clear();
  vUpdateThreadState();
  Repaint();
}

// The names are copied, so the caller keeps its list. They are not checked here: vDrawPath does
// that at each drawing and switches the path off if it is unusable, which is also how a null list
// ends.
void TDrawPanel::DrawPath(const TStrings* pNames) {
  bPathShown_ = true;
  path_.Clear();
  if (pNames != nullptr) {
    for (int i = 0; i < pNames->Count(); ++i) path_.Add(pNames->Strings(i));
  }
  Repaint();
}

void TDrawPanel::LoadBackgroundImage(const String& strFileName) {
  background_.LoadFromFile(strFileName);
  // Set after loading, so a load that throws does not switch the image on.
  bUseBackgroundImage_ = true;
}

void TDrawPanel::ClearBackgroundImage() {
  background_.SetGraphic(nullptr);
  bUseBackgroundImage_ = false;
}

void TDrawPanel::SaveDrawPanelAs(const String& strFileName) { pGetBackPlane()->SaveToFile(strFileName); }

void TDrawPanel::SaveVisibleDrawPanelAs(const String& strFileName) {
  TBitmap visible;
  visible.SetSize(ClientWidth(), ClientHeight());
  visible.Canvas()->CopyRect(ClientRect(), pGetBackPlane()->Canvas(), VisibleArea());
  visible.SaveToFile(strFileName);
}

// ---------------------------------------------------------------- save data

namespace {

// A saved setting: its attribute, its member and the range a loaded value
// must keep.
template <typename T>
struct TSettingField {
  const char* pKey;
  T TDrawPanel::*pField;
  // The default limits admit every 32-bit integer; colours and flags rely on this.
  std::int32_t i32Min = INT32_MIN;
  std::int32_t i32Max = INT32_MAX;
};

}  // namespace

// The settings saved as attributes, in their saved order; the plane's size
// stands between the colours and the widths.
struct TDrawPanel::TSettings {
  // GetSaveData and SetSaveData both walk these tables, so one new row makes a setting saved and
  // loaded. The keys are the names in stored data: a renamed key is no longer found there and the
  // setting keeps its current value.
  static constexpr TSettingField<TColor> kColours[] = {
      {"BACKGROUND_COLOR", &TDrawPanel::tdBackground_},     {"BORDER_COLOR", &TDrawPanel::tdBorder_},
      {"HILITE_COLOR", &TDrawPanel::tdHiLite_},             {"LINK_COLOR", &TDrawPanel::tdLink_},
      {"PATH_COLOR", &TDrawPanel::tdPath_},                 {"ICON_LABEL_COLOR", &TDrawPanel::tdIconLabel_},
      {"ICON_LABEL_BG_COLOR", &TDrawPanel::tdIconLabelBg_}, {"LINK_LABEL_COLOR", &TDrawPanel::tdLinkLabel_},
      {"LINK_LABEL_BG_COLOR", &TDrawPanel::tdLinkLabelBg_}, {"MULTI_SELECT_COLOR", &TDrawPanel::tdMultiSelect_}};
  // Widths and distances beyond these draw nothing sensible; the highlight
  // limits keep the icon margin below half the smallest plane.
  static constexpr TSettingField<std::uint16_t> kWords[] = {
      {"LINK_WIDTH", &TDrawPanel::u16LinkWidth_, 1, 100},
      {"HILITE_WIDTH", &TDrawPanel::u16HiLiteWidth_, 0, 50},
      {"PATH_WIDTH", &TDrawPanel::u16PathWidth_, 1, 100},
      {"BORDER_WIDTH", &TDrawPanel::u16BorderWidth_, 0, 100},
      {"HILITE_DISTANCE", &TDrawPanel::u16HiLiteDistance_, 0, 50},
      {"LABEL_FONT_SIZE", &TDrawPanel::u16LabelFontSize_, 9, 30},
      {"PANEL_SCROLL_SPEED", &TDrawPanel::u16ScrollSpeed_, 0, 1000},
      {"ARROW_SIZE", &TDrawPanel::u16ArrowSize_, 0, 1000},
      {"AUTO_SCROLL_WIDTH", &TDrawPanel::u16AutoScrollWidth_, 0, 1000},
      {"FREE_LINE_WIDTH", &TDrawPanel::u16FreeLineWidth_, 0, 100},
      {"MULTI_SELECT_WIDTH", &TDrawPanel::u16MultiSelectWidth_, 0, 100}};
  // A flag is loaded from any integer, and every value but 0 means true.
  static constexpr TSettingField<bool> kFlags[] = {
      {"DRAW_PATH", &TDrawPanel::bPathShown_},
      {"SHOW_AUTO_SCROLL_AREA", &TDrawPanel::bShowAutoScrollArea_},
      {"ICON_LABEL_BG_TRANSPARENT", &TDrawPanel::bIconLabelBgTransparent_},
      {"VIRTUAL_BACKPLANE", &TDrawPanel::bVirtualBackPlane_},
      {"AUTO_FIX_ICON_POS", &TDrawPanel::AutoFixIconPosition},
      {"USE_BACKGROUND_IMAGE", &TDrawPanel::bUseBackgroundImage_}};
};

void TDrawPanel::GetSaveData(TXMLNode* pNode) const {
  using NorvaBase::strIntToText;
  for (const auto& field : TSettings::kColours) pNode->AddAttribute(field.pKey, strIntToText(this->*field.pField));
  pNode->AddAttribute("BACKPLANE_WIDTH", strIntToText(i32GetBackPlaneWidth()));
  pNode->AddAttribute("BACKPLANE_HEIGHT", strIntToText(i32GetBackPlaneHeight()));
  for (const auto& field : TSettings::kWords) pNode->AddAttribute(field.pKey, strIntToText(this->*field.pField));
  for (const auto& field : TSettings::kFlags) {
    pNode->AddAttribute(field.pKey, NorvaBase::strBoolToText(this->*field.pField));
  }
  icons_.GetSaveData(pNode->AddNode("ICON_LIST"));
  links_.GetSaveData(pNode->AddNode("LINK_LIST"));
}

// A value that cannot be used leaves the present setting as it is, so partial data is accepted.
// The order counts: plane and margins first, then the icons that must fit them, then the links
// that need the icons.
void TDrawPanel::SetSaveData(const TXMLNode* pNode) {
  // The number under the key, or nothing when it is missing, no integer or
  // outside the range.
  auto read = [pNode](const char* pKey, std::int32_t i32Min, std::int32_t i32Max, std::int32_t& i32Value) {
    std::int32_t i32Read = 0;
    try {
      i32Read = pNode->i32GetAttributeValue(pKey, "");
    } catch (const EConvertError&) {
      return false;
    }
    if (i32Read < i32Min || i32Read > i32Max) return false;
    i32Value = i32Read;
    return true;
  };
  // Shared by all reads below and meaningful only right after read has returned true.
  std::int32_t v = 0;
  for (const auto& field : TSettings::kColours) {
    if (read(field.pKey, field.i32Min, field.i32Max, v)) this->*field.pField = v;
  }
  // The plane is at least the panel and at most the largest plane.
  int iPlaneW = i32GetBackPlaneWidth();
  int iPlaneH = i32GetBackPlaneHeight();
  // For a panel 300 wide, 300 to 2000 is taken; 299 or 2001 leaves the present width.
  if (read("BACKPLANE_WIDTH", std::max(Width(), 1), kMaxBackPlaneSide, v)) iPlaneW = v;
  if (read("BACKPLANE_HEIGHT", std::max(Height(), 1), kMaxBackPlaneSide, v)) iPlaneH = v;
  // Written directly because the setters go by bVirtualBackPlane_, which still holds its old value
  // here and might replace the loaded size with the panel's.
  backPlaneSize_ = TPoint(iPlaneW, iPlaneH);
  vLayoutScrollBars();
  for (const auto& field : TSettings::kWords) {
    // No range in the table goes below 0 or above 1000, so the cast loses nothing.
    if (read(field.pKey, field.i32Min, field.i32Max, v)) this->*field.pField = static_cast<std::uint16_t>(v);
  }
  // Passes the loaded speed on to the thread and both bars, which the plain field write above does
  // not reach.
  vSetPanelScrollSpeed(u16ScrollSpeed_);
  for (const auto& field : TSettings::kFlags) {
    if (read(field.pKey, field.i32Min, field.i32Max, v)) this->*field.pField = v != 0;
  }
  // The picture itself is not saved: without one loaded there is none to use.
  if (background_.Graphic() == nullptr) bUseBackgroundImage_ = false;

  if (const TXMLNode* pIcons = const_cast<TXMLNode*>(pNode)->GetNode("ICON_LIST")) icons_.SetSaveData(pIcons);
  // The plane and the margin may have changed: every icon is kept on it.
  for (std::uint32_t i = 0; i < icons_.u32GetCount(); ++i) {
    TPoint& pos = icons_.GetByIndex(i)->Pos;
    pos = TPoint(iInsidePlane(pos.x, iPlaneW), iInsidePlane(pos.y, iPlaneH));
  }
  if (const TXMLNode* pLinks = const_cast<TXMLNode*>(pNode)->GetNode("LINK_LIST")) {
    links_.SetSaveData(pLinks);
  }
  // Ties each link to the positions of the icons now in the list. It must follow both loads, since
  // loading icons can replace the objects that older pointers referred to.
  links_.vResolveEnds(icons_);
  vUpdateThreadState();
  Repaint();
}

// ---------------------------------------------------------------- mouse

void TDrawPanel::vRememberShift(TShiftState Shift) {
  // An atomic store lets another thread read the keys without a lock; relaxed order is enough
  // because no other data is published with it.
  u32LastShift_.store(Shift.u32GetBits(), std::memory_order_relaxed);
  pThread_->vWake();
}

// A plain press picks the icon under the pointer, or failing that a link label, while Ctrl adds an
// icon to the selection or takes it out. A plain right press with two or more icons selected
// changes nothing, so the popup menu applies to the group.
void TDrawPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  vRememberShift(Shift);
  const TPoint p = BackPlanePoint(X, Y);
  const bool bCtrl = Shift.Contains(ssCtrl);
  if ((Button == mbLeft && !bCtrl) || (Button == mbRight && !bCtrl && selection_.Count() < 2)) {
    // Pressing on a member of a group keeps the group, as this may be the start of dragging it.
    // Pressing elsewhere selects anew.
    if (!(selection_.Count() >= 2 && bSelected(strGetIconName(p.x, p.y)))) {
      vSetActiveIcon(p.x, p.y);
      if (!bIconActive_) vSetActiveLink(p.x, p.y);
      Repaint();
    }
  } else if (bCtrl) {
    const String strName = strGetIconName(p.x, p.y);
    if (strName != "0") {
      if (bSelected(strName)) {
        vSelectionRemove(strName);
      } else {
        vSelectionAdd(strName);
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

// Space and Return walk through the icons, backwards with Shift; the arrows move all selected
// icons by 10, or by 1 with Ctrl. Other keys, and any key while there are no icons, go to the base
// class.
void TDrawPanel::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (icons_.u32GetCount() == 0) {
    TCustomControl::KeyDown(Key, Shift);
    return;
  }
  if (Key == VK_SPACE || Key == VK_RETURN) {
    vChooseIcon(Shift.Contains(ssShift) ? -1 : 1);
    // Zero marks the key as used up.
    Key = 0;
    return;
  }
  const int iStep = Shift.Contains(ssCtrl) ? 1 : 10;
  int dx = 0;
  int dy = 0;
  switch (Key) {
    case VK_LEFT: dx = -iStep; break;
    case VK_RIGHT: dx = iStep; break;
    case VK_UP: dy = -iStep; break;
    case VK_DOWN: dy = iStep; break;
    default: TCustomControl::KeyDown(Key, Shift); return;
  }
  Key = 0;
  // With nothing chosen, the first arrow press only chooses an icon and moves nothing.
  if (!bIconActive_ || selection_.Count() == 0) {
    vChooseIcon(1);
    return;
  }
  const int bw = i32GetBackPlaneWidth();
  const int bh = i32GetBackPlaneHeight();
  for (int i = 0; i < selection_.Count(); ++i) {
    if (TDPIconObject* pIcon = icons_.GetByName(selection_[i])) {
      pIcon->Pos = TPoint(iInsidePlane(pIcon->Pos.x + dx, bw), iInsidePlane(pIcon->Pos.y + dy, bh));
    }
  }
  // Keeps the copied position of the active icon in step with the move.
  if (const TDPIconObject* pIcon = pGetActiveIcon()) activeIconInfo_.Pos = pIcon->Pos;
  Repaint();
}

// Steps from the active icon to its neighbour in the list and wraps at both ends. Adding iCount
// keeps the remainder from going negative: with 5 icons, going back from 0 gives (0 - 1 + 5) % 5 =
// 4, and going on from 4 gives 0.
void TDrawPanel::vChooseIcon(int iStep) {
  const int iCount = static_cast<int>(icons_.u32GetCount());
  if (iCount == 0) return;
  // None chosen: the first, or going back the last.
  int iIndex = iStep > 0 ? 0 : iCount - 1;
  if (const TDPIconObject* pActive = pGetActiveIcon()) {
    for (int i = 0; i < iCount; ++i) {
      if (icons_.GetByIndex(static_cast<std::uint32_t>(i)) == pActive) iIndex = (i + iStep + iCount) % iCount;
    }
  }
  vSetActiveIcon(icons_.GetByIndex(static_cast<std::uint32_t>(iIndex))->strName);
  if (OnIconActive) OnIconActive(this);
  Repaint();
}

// With the left button down and no Ctrl, an active icon is dragged, alone or with its group.
// Otherwise a left drag opens the selection band, whose end follows the pointer until the release.
void TDrawPanel::MouseMove(TShiftState Shift, int X, int Y) {
  vRememberShift(Shift);
  const TPoint p = BackPlanePoint(X, Y);
  mouseOnBackPlane_ = p;
  mouseOnParent_ = TPoint(X, Y);
  if (bBandActive_) {
    bandEnd_ = p;
    Repaint();
  }
  const bool bLeft = Shift.Contains(ssLeft);
  if (bLeft && bIconActive_ && !Shift.Contains(ssCtrl)) {
    const int bw = i32GetBackPlaneWidth();
    const int bh = i32GetBackPlaneHeight();
    if (selection_.Count() == 1) {
      if (TDPIconObject* pIcon = pGetActiveIcon()) {
        // A single icon is centred on the pointer, so it jumps there from wherever it was gripped.
        pIcon->Pos = TPoint(iInsidePlane(p.x, bw), iInsidePlane(p.y, bh));
        activeIconInfo_.Pos = pIcon->Pos;
      }
    } else if (bGroupDrag_) {
      // Each icon stays inside the plane, so a group pushed against an edge
      // gathers there and comes back whole when dragged away.
      const int dx = lastGroupDrag_.x - p.x;
      // The differences are old minus new and are subtracted below: a pointer going from 100 to
      // 110 gives -10, and an icon at 50 moves to 60.
      const int dy = lastGroupDrag_.y - p.y;
      for (int i = 0; i < selection_.Count(); ++i) {
        if (TDPIconObject* pIcon = icons_.GetByName(selection_[i])) {
          pIcon->Pos = TPoint(iInsidePlane(pIcon->Pos.x - dx, bw), iInsidePlane(pIcon->Pos.y - dy, bh));
        }
      }
      lastGroupDrag_ = p;
    } else {
      // The first move of a group drag only notes the starting point; without it the first
      // difference would be taken from an earlier drag.
      lastGroupDrag_ = p;
      bGroupDrag_ = true;
    }
    Repaint();
  } else if (bLeft && !bBandActive_) {
    bBandActive_ = true;
    bandStart_ = p;
    bandEnd_ = p;
    Repaint();
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

// The band is closed first, so the events below already see the selection it made. Then come the
// activation or double-click event and, for the right button, the popup menu; last, the active
// icon is brought back into view.
void TDrawPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  vRememberShift(Shift);
  const TPoint p = BackPlanePoint(X, Y);
  if (bBandActive_ && Button == mbLeft) {
    bBandActive_ = false;
    vGroupSelectIcons(bandEnd_, bandStart_);
    Repaint();
  }
  // The next group drag has to note a starting point of its own.
  bGroupDrag_ = false;
  if ((Button == mbLeft || Button == mbRight) && !Shift.Contains(ssCtrl)) {
    if (bIconActive_) {
      // The release that ends a double click raises the double-click event in place of the
      // activation event, and only if an icon really lies under the pointer.
      if (bDoubleClickMark_) {
        bDoubleClickMark_ = false;
        TDPIconObject* pIcon = pGetIconObject(p.x, p.y);
        if (pIcon != nullptr && OnIconDoubleClicked) OnIconDoubleClicked(pIcon);
      } else if (OnIconActive) {
        OnIconActive(this);
      }
    }
    if (bLinkActive_) {
      if (bDoubleClickMark_) {
        bDoubleClickMark_ = false;
        TDPLinkObject* pLink = pGetLinkObject(p.x, p.y);
        if (pLink != nullptr && OnLinkDoubleClicked) OnLinkDoubleClicked(pLink);
      } else if (OnLinkActive) {
        OnLinkActive(this);
      }
    }
    Repaint();
    if (Button == mbRight) {
      const TPoint cursor = mouse_.CursorPos();
      if (selection_.Count() > 0 && IconPopupMenu != nullptr) IconPopupMenu->Popup(cursor.x, cursor.y);
      if (bLinkActive_ && LinkPopupMenu != nullptr) LinkPopupMenu->Popup(cursor.x, cursor.y);
    }
  }
  // The mark belongs to one double click: a release anywhere ends it.
  bDoubleClickMark_ = false;
  // With a client width of 300, r = 40 and no scrolling, an active icon at x = 350 is put at 260,
  // one at 330 stays, and one at 20 goes to 40. The scroll offsets turn plane coordinates into
  // client ones and back.
  if (TDPIconObject* pIcon = pGetActiveIcon()) {
    const int r = GetMaxRadius();
    const int sx = iGetScrollX(), sy = iGetScrollY();
    const TRect client = ClientRect();
    TPoint& pos = pIcon->Pos;
    if (pos.x - sx > client.right + r) pos.x = client.right - r + sx;
    if (pos.x - sx < client.left + r) pos.x = client.left + r + sx;
    if (pos.y - sy > client.bottom + r) pos.y = client.bottom - r + sy;
    if (pos.y - sy < client.top + r) pos.y = client.top + r + sy;
    activeIconInfo_.Pos = pos;
    Repaint();
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Only leaves a mark: this arrives before the second release, and MouseUp, which knows the
// pointer's position, raises the event.
void TDrawPanel::DblClick() {
  bDoubleClickMark_ = true;
  TCustomControl::DblClick();
}

// The bars follow the size at once, shown or not: scrolling and the drag
// steps read their ranges.
void TDrawPanel::SetBounds(int left, int top, int width, int height) {
  TCustomControl::SetBounds(left, top, width, height);
  vLayoutScrollBars();
}

void TDrawPanel::Resize() {
  // The panel must hold an icon with its margin between the two auto-scroll strips: r = 40 and
  // strips of 30 give at least 140.
  const int iMin = 2 * GetMaxRadius() + 2 * u16AutoScrollWidth_;
  if (Width() < iMin) SetWidth(iMin);
  if (Height() < iMin) SetHeight(iMin);
  if (!bVirtualBackPlane_) {
    vSetBackPlaneWidth(Width());
    vSetBackPlaneHeight(Height());
  } else {
    // With a virtual plane the panel yields instead: it may not become larger than the plane it
    // shows.
    if (i32GetBackPlaneWidth() < Width()) SetWidth(i32GetBackPlaneWidth());
    if (i32GetBackPlaneHeight() < Height()) SetHeight(i32GetBackPlaneHeight());
  }
  TCustomControl::Resize();
  Repaint();
}

// ---------------------------------------------------------------- drawing

TPoint TDrawPanel::CountRPos(TPoint a, TPoint b, int r) { return DPPointTowards(a, b, r); }

// Leaves its result in arrowTip_, arrowWing1_ and arrowWing2_, which the next call overwrites.
// Taken modulo a full turn, 35.0 radians is about 205 degrees, hence wings pointing backwards.
// With size 10, the tip at (100, 50) and a to the right of b on the same height, the wings land at
// (90, 54) and (90, 45).
void TDrawPanel::vCountArrowPoints(TPoint a, TPoint b, int r) {
  // The angles 55.0 and 35.0 are radians: the wings come out about 25
  // degrees either side of the line, which is the look the diagrams have.
  const double s = u16ArrowSize_;
  arrowTip_ = CountRPos(a, b, r);
  // The wings reach back from the tip, away from a.
  const double dBackX = a.x > b.x ? 1.0 : -1.0;
  const double dBackY = a.y > b.y ? 1.0 : -1.0;
  auto at = [this](double x, double y) {
    return TPoint(static_cast<std::int32_t>(arrowTip_.x + x), static_cast<std::int32_t>(arrowTip_.y + y));
  };
  // A vertical line would divide by zero in the slope below. Here the wings stand a fixed 9 pixels
  // to either side and about one arrow size back: size 10, tip (50, 100) and a below b give (59,
  // 90) and (41, 90).
  if (a.x == b.x) {
    const double y = dBackY * std::sin(55.0) * s;
    arrowWing1_ = at(9, y);
    arrowWing2_ = at(-9, y);
    return;
  }
  const double t = std::atan(std::abs(static_cast<double>(a.y) - b.y) / std::abs(static_cast<double>(a.x) - b.x));
  arrowWing1_ = at(dBackX * std::cos(t + 35.0) * s, dBackY * std::sin(t + 35.0) * s);
  arrowWing2_ = at(dBackX * std::cos(t - 35.0) * s, dBackY * std::sin(t - 35.0) * s);
}

// Needs the label font on the canvas. On a plane 300 wide, a label 80 wide that would start at 250
// starts at 220; one wider than the plane starts at 0, because the lower limit is applied last.
TRect TDrawPanel::IconLabelRect(TCanvas* pCanvas, const TDPIconObject& icon, int r) const {
  const int iWidth = pCanvas->TextWidth(icon.strLabel);
  const int iHeight = pCanvas->TextHeight(icon.strLabel);
  TPoint at = icon.GetLabelPos(iHeight, iWidth, r);
  // Centred under an icon near the plane's edge, a label would be cut
  // there (an icon at the corner): it is kept whole on the plane.
  at.x = std::max(0, std::min(at.x, i32GetBackPlaneWidth() - iWidth));
  at.y = std::max(at.y, 0);
  return TRect(at.x, at.y, at.x + iWidth, at.y + iHeight);
}

// The space an icon claims for FreeIconPos: its hit area, widened to take in the label if it has
// one.
TRect TDrawPanel::IconBox(TCanvas* pCanvas, const TDPIconObject& icon, int r) const {
  const int w = iconPicture_.Width();
  const int h = iconPicture_.Height();
  const TRect box(icon.Pos.x - w, icon.Pos.y - h, icon.Pos.x + w, icon.Pos.y + h);
  if (icon.strLabel.empty()) return box;
  const TRect label = IconLabelRect(pCanvas, icon, r);
  return TRect(std::min(box.left, label.left), std::min(box.top, label.top), std::max(box.right, label.right),
               std::max(box.bottom, label.bottom));
}

void TDrawPanel::vClearBitmap(TBitmap* pBitmap) const {
  TCanvas* pCanvas = pBitmap->Canvas();
  pCanvas->Pen.SetStyle(psClear);
  pCanvas->Brush.SetColor(tdBackground_);
  pCanvas->FillRect(TRect(0, 0, pBitmap->Width(), pBitmap->Height()));
  pCanvas->Pen.SetStyle(psSolid);
}

// Drawn again for each icon while there is no image list, so a new border colour or width shows at
// the next drawing.
void TDrawPanel::vDefaultIconPicture() {
  iconPicture_.SetSize(0, 0);
  iconPicture_.SetSize(20, 20);
  TCanvas* pCanvas = iconPicture_.Canvas();
  pCanvas->Pen.SetStyle(psSolid);
  pCanvas->Pen.SetWidth(u16BorderWidth_);
  pCanvas->Pen.SetColor(tdBorder_);
  pCanvas->Brush.SetColor(clRed);
  pCanvas->Ellipse(0, 0, 20, 20);
}

// The caller must have checked IconImageList. The picture's size changes with it, and so do
// GetMaxRadius and the hit area. Clearing first lets the plane's colour show wherever the image
// draws nothing.
void TDrawPanel::vLoadIconPicture(int iImageIndex) {
  iconPicture_.SetSize(IconImageList->Width(), IconImageList->Height());
  vClearBitmap(&iconPicture_);
  IconImageList->Draw(iconPicture_.Canvas(), 0, 0, iImageIndex);
}

void TDrawPanel::vClearBackPlane() {
  TCanvas* pCanvas = pBackPlane_->Canvas();
  const int sx = iGetScrollX(), sy = iGetScrollY();
  pCanvas->Pen.SetStyle(psSolid);
  pCanvas->Pen.SetWidth(1);
  pCanvas->Pen.SetColor(tdBackground_);
  pCanvas->Brush.SetColor(tdBackground_);
  // Just the part in view is wiped. The image below is placed at the plane's origin, so it scrolls
  // along with the icons.
  pCanvas->Rectangle(sx, sy, sx + Width(), sy + Height());
  if (bUseBackgroundImage_) pCanvas->Draw(0, 0, background_.Graphic());
}

// A path needs two names or more, and all of them must exist; otherwise it is forgotten, as
// happens at the first drawing after one of its icons was deleted. This check is what allows the
// lookups below to go without a null test.
void TDrawPanel::vDrawPath(TCanvas* pCanvas, int r) {
  bool bValid = path_.Count() >= 2;
  for (int i = 0; bValid && i < path_.Count(); ++i) bValid = icons_.Exists(path_[i]);
  if (!bValid) {
    bPathShown_ = false;
    path_.Clear();
    return;
  }
  pCanvas->Pen.SetWidth(u16PathWidth_);
  pCanvas->Pen.SetColor(tdPath_);
  for (int i = 1; i < path_.Count(); ++i) {
    const TPoint p = icons_.GetByName(path_[i - 1])->Pos;
    const TPoint q = icons_.GetByName(path_[i])->Pos;
    const TPoint from = CountRPos(q, p, r);
    const TPoint to = CountRPos(p, q, r);
    pCanvas->MoveTo(from.x, from.y);
    pCanvas->LineTo(to.x, to.y);
  }
}

void TDrawPanel::vDrawLinks(TCanvas* pCanvas, int r) {
  for (std::uint32_t i = 0; i < links_.u32GetCount(); ++i) {
    const TDPLinkObject* pLink = links_.GetByIndex(i);
    if (!pLink->bHasEnds()) continue;
    const TPoint s = *pLink->pSourcePos;
    const TPoint t = *pLink->pTargetPos;
    pCanvas->Pen.SetWidth(u16LinkWidth_);
    pCanvas->Pen.SetColor(pLink->tdColor);
    // Called with the target first, so the arrowhead sits at the target's end of the line, at the
    // same point as the line's own end below.
    vCountArrowPoints(t, s, r);
    pCanvas->MoveTo(arrowTip_.x, arrowTip_.y);
    pCanvas->LineTo(arrowWing1_.x, arrowWing1_.y);
    pCanvas->MoveTo(arrowTip_.x, arrowTip_.y);
    pCanvas->LineTo(arrowWing2_.x, arrowWing2_.y);
    const TPoint from = CountRPos(s, t, r);
    const TPoint to = CountRPos(t, s, r);
    pCanvas->MoveTo(from.x, from.y);
    pCanvas->LineTo(to.x, to.y);

    pCanvas->Brush.SetStyle(bsClear);
    pCanvas->Pen.SetWidth(u16HiLiteWidth_);
    pCanvas->Pen.SetColor(tdHiLite_);
    const TRect box = LinkLabelRect(pCanvas, pLink);
    if (bIsActiveLink(pLink->strSourceName, pLink->strTargetName)) {
      const int d = u16HiLiteDistance_;
      pCanvas->Brush.SetColor(tdBackground_);
      // Drawn before the text because the filled frame would otherwise cover the label.
      pCanvas->Rectangle(box.left - 2 - d, box.top - 2 - d, box.right + d + 2, box.bottom + d + 2);
    }
    pCanvas->Brush.SetColor(tdLinkLabelBg_);
    pCanvas->Font.SetColor(tdLinkLabel_);
    pCanvas->TextOut(box.left, box.top, pLink->strLabel);
    pCanvas->Brush.SetColor(tdBackground_);
  }
}

// Each icon is drawn as highlight, label and picture, in that order, and later icons cover earlier
// ones. All share iconPicture_, which is reloaded per icon and afterwards holds the last one's
// picture.
void TDrawPanel::vDrawIcons(TCanvas* pCanvas, int r) {
  const int bw = i32GetBackPlaneWidth(), bh = i32GetBackPlaneHeight();
  for (std::uint32_t i = 0; i < icons_.u32GetCount(); ++i) {
    TDPIconObject* pIcon = icons_.GetByIndex(i);
    if (AutoFixIconPosition) {
      // Uses the margin passed in and not iInsidePlane, whose radius could change as pictures are
      // loaded in this loop. The handler is told only of icons that really moved.
      const TPoint fixed(iKeptInside(pIcon->Pos.x, bw, r), iKeptInside(pIcon->Pos.y, bh, r));
      if (!(fixed == pIcon->Pos)) {
        pIcon->Pos = fixed;
        if (FixedIconPosition) FixedIconPosition(pIcon);
      }
    }
    if (IconImageList != nullptr) {
      vLoadIconPicture(pIcon->i32ImageIndex);
    } else {
      vDefaultIconPicture();
    }
    const int w = iconPicture_.Width(), h = iconPicture_.Height();
    const TPoint p = pIcon->Pos;
    if (bSelected(pIcon->strName)) {
      const int d = u16HiLiteDistance_;
      pCanvas->Brush.SetStyle(bsClear);
      pCanvas->Pen.SetWidth(u16HiLiteWidth_);
      pCanvas->Pen.SetColor(tdHiLite_);
      // The right and bottom edges of a rectangle are exclusive, hence the + 1: a 20 by 20 picture
      // at (100, 100) with distance 3 gives 87 to 114, whose last pixel 113 is as far from the
      // centre as 87.
      pCanvas->Rectangle(p.x - (w / 2 + d), p.y - (h / 2 + d), p.x + w / 2 + d + 1, p.y + h / 2 + d + 1);
    }
    if (!pIcon->strLabel.empty()) {
      if (bIconLabelBgTransparent_) {
        pCanvas->Brush.SetStyle(bsClear);
      } else {
        pCanvas->Brush.SetColor(tdIconLabelBg_);
      }
      pCanvas->Font.SetColor(tdIconLabel_);
      const TRect label = IconLabelRect(pCanvas, *pIcon, r);
      pCanvas->TextOut(label.left, label.top, pIcon->strLabel);
      pCanvas->Brush.SetStyle(bsClear);
    }
    pCanvas->Draw(p.x - w / 2, p.y - h / 2, &iconPicture_);
  }
  // Over all icons, and only an outline: the brush the links leave is solid.
  if (bBandActive_) {
    pCanvas->Pen.SetWidth(u16MultiSelectWidth_);
    pCanvas->Pen.SetColor(tdMultiSelect_);
    pCanvas->Pen.SetStyle(psDot);
    pCanvas->Brush.SetStyle(bsClear);
    pCanvas->Rectangle(bandStart_.x, bandStart_.y, bandEnd_.x, bandEnd_.y);
    pCanvas->Pen.SetStyle(psSolid);
  }
}

TBitmap* TDrawPanel::pGetBackPlane() {
  // The bars come first because a new range may shift the scroll position, which the drawing
  // reads.
  vLayoutScrollBars();
  vDraw();
  return pBackPlane_.get();
}

// Layers go from bottom to top: background, path, links, icons. The radius is taken once, so lines
// and icons of one drawing agree on it.
void TDrawPanel::vDraw() {
  // The plane's pixels exist from its first drawing: a panel never shown
  // (the map of a hidden window) holds none.
  pBackPlane_->SetSize(backPlaneSize_.x, backPlaneSize_.y);
  TCanvas* pCanvas = pBackPlane_->Canvas();
  vClearBackPlane();
  if (icons_.u32GetCount() > 0) {
    const int r = GetMaxRadius();
    vLabelFont(pCanvas);
    pCanvas->Brush.SetStyle(bsClear);
    if (bPathShown_) vDrawPath(pCanvas, r);
    vDrawLinks(pCanvas, r);
    vDrawIcons(pCanvas, r);
  }
  if (bShowAutoScrollArea_) {
    const int a = u16AutoScrollWidth_;
    pCanvas->Pen.SetWidth(u16MultiSelectWidth_);
    pCanvas->Pen.SetColor(tdMultiSelect_);
    pCanvas->Pen.SetStyle(psDot);
    pCanvas->Brush.SetStyle(bsClear);
    pCanvas->Rectangle(a, a, ClientWidth() - a, ClientHeight() - a);
    pCanvas->Pen.SetStyle(psSolid);
  }
}

// The range is the part of the plane that does not fit the panel: a plane of 500 in a panel of 300
// gives 200, and a plane that fits gives 1, never 0 or less. The horizontal bar ends short of the
// corner, which belongs to the vertical one.
void TDrawPanel::vLayoutScrollBars() {
  const int bw = i32GetBackPlaneWidth(), bh = i32GetBackPlaneHeight();
  const int w = Width(), h = Height();
  pHorzBar_->SetMax(bw - w > 0 ? bw - w : 1);
  pHorzBar_->SetBounds(0, h - kScrollBarThickness, w - kScrollBarThickness, kScrollBarThickness);
  pHorzBar_->SetLargeChange(ClientWidth());
  pHorzBar_->SetVisible(bVirtualBackPlane_);
  pVertBar_->SetMax(bh - h > 0 ? bh - h : 1);
  pVertBar_->SetBounds(w - kScrollBarThickness, 0, kScrollBarThickness, h);
  pVertBar_->SetLargeChange(ClientHeight());
  pVertBar_->SetVisible(bVirtualBackPlane_);
}

void TDrawPanel::Paint() {
  // Silences the bars' change events during the drawing. The flag is lowered after the catch, so a
  // drawing that failed with a standard exception does not leave the bars mute.
  bInPaint_ = true;
  try {
    vUpdateThreadState();
    Canvas()->CopyRect(ClientRect(), pGetBackPlane()->Canvas(), VisibleArea());
    vReportAccessible();
  } catch (const std::exception&) {
    NorvaBase::vShowErrorMessage("Exception error in TDrawPanel::Paint!");
  }
  bInPaint_ = false;
}

// What a reader is told for an icon: its label, or the name if the label is empty or no such icon
// exists.
String TDrawPanel::strIconText(const String& strName) const {
  const TDPIconObject* pIcon = GetIconObject(strName);
  return pIcon != nullptr && !pIcon->strLabel.empty() ? pIcon->strLabel : strName;
}

// Gives each icon as a part in client coordinates, with the drawn size and not the larger hit
// area. A 20 by 20 picture at plane x = 150, scrolled by 100, spans 40 to 60. Icons sharing a name
// are told apart by u64Id, and comparing pointers marks at most one as active.
std::vector<TAccessiblePart> TDrawPanel::AccessibleIcons() const {
  const int w = iconPicture_.Width();
  const int h = iconPicture_.Height();
  const int sx = iGetScrollX(), sy = iGetScrollY();
  const TDPIconObject* pActive = pGetActiveIcon();
  std::vector<TAccessiblePart> parts;
  for (std::uint32_t i = 0; i < u32GetIconCount(); ++i) {
    const TDPIconObject* pIcon = GetIconObjectByIndex(i);
    const int l = pIcon->Pos.x - sx - w / 2;
    const int t = pIcon->Pos.y - sy - h / 2;
    const auto u32Image = static_cast<std::size_t>(pIcon->i32ImageIndex);
    // The sign is tested before the size, because a negative index turns into a huge number in the
    // unsigned cast.
    const String strMeaning = pIcon->i32ImageIndex >= 0 && u32Image < IconImageMeanings.size() ? IconImageMeanings[u32Image] : String();
    parts.push_back({pIcon->u64Id, strIconText(pIcon->strName), TRect(l, t, l + w, t + h), strMeaning,
                     bSelected(pIcon->strName), pIcon == pActive});
  }
  return parts;
}

// Composes a text version of the diagram at each paint: icons as "A, B" and links as "A -> B
// (label); B -> C", with the brackets left out when a link has no label.
void TDrawPanel::vReportAccessible() {
  String strIcons;
  for (std::uint32_t i = 0; i < u32GetIconCount(); ++i) {
    if (!strIcons.empty()) strIcons += ", ";
    strIcons += strIconText(GetIconObjectByIndex(i)->strName);
  }
  String strLinks;
  for (std::uint32_t i = 0; i < u32GetLinkCount(); ++i) {
    const TDPLinkObject* pLink = GetLinkObjectByIndex(i);
    if (!strLinks.empty()) strLinks += "; ";
    strLinks += strIconText(pLink->strSourceName) + " -> " + strIconText(pLink->strTargetName);
    if (!pLink->strLabel.empty()) strLinks += " (" + pLink->strLabel + ")";
  }
  vSetAccessibleText(this, "Diagram", strIcons, strLinks);
}
