/*
 * Lets the operator set a time of day with up to three number fields, none of which can take the
 * result below a lowest time. The arrows hold the working values: FormShow loads them from the
 * given time, each arrow step is tested against the minimum together with the other two fields,
 * and Set collects them again. Hidden fields take part as well, so their part of the time is kept.
 * vSetUp must come before showing, because FormShow reads what it stores.
 */
#include "components/Selecttimedialog.h"

#include <memory>

#include "platform/Screen.h"

namespace {

constexpr int kFullWidth = 297;
constexpr int kBoxWidth = 61;

}  // namespace

TSelectTimeDialogForm::TSelectTimeDialogForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(0, 0, kFullWidth, 120);
  // The box, edit and arrows are references to the form's pointer members, so the loop below fills
  // those members while it builds the three groups alike.
  struct TField {
    TGroupBox*& box;
    TEdit*& edit;
    TUpDown*& arrows;
    const char* caption;
    int max;
  };
  TField fields[] = {{HourBox, HourEdit, HourArrows, "Hours", 23},
                     {MinBox, MinEdit, MinArrows, "Minutes", 59},
                     {SecBox, SecEdit, SecArrows, "Seconds", 59}};
  int left = 8;
  for (TField& field : fields) {
    field.box = new TGroupBox(this);
    field.box->SetParent(this);
    field.box->SetCaption(field.caption);
    field.box->SetBounds(left, 8, kBoxWidth - 4, 50);
    field.edit = new TEdit(this);
    field.edit->SetParent(field.box);
    field.edit->SetBounds(6, 18, 26, 22);
    field.arrows = new TUpDown(this);
    field.arrows->SetParent(field.box);
    field.arrows->SetBounds(33, 18, 17, 22);
    // Only the upper limit differs between fields: 23 for hours, 59 for minutes and seconds.
    field.arrows->SetMax(field.max);
    field.arrows->SetAssociate(field.edit);
    left += kBoxWidth;
  }
  HourArrows->OnChangingEx = [this](TObject* s, bool& a, int v, TUpDownDirection d) { HourArrowsChangingEx(s, a, v, d); };
  MinArrows->OnChangingEx = [this](TObject* s, bool& a, int v, TUpDownDirection d) { MinArrowsChangingEx(s, a, v, d); };
  SecArrows->OnChangingEx = [this](TObject* s, bool& a, int v, TUpDownDirection d) { SecArrowsChangingEx(s, a, v, d); };
  SetButton = new TButton(this);
  SetButton->SetParent(this);
  SetButton->SetCaption("Set");
  SetButton->SetBounds(8, 66, 75, 25);
  SetButton->OnClick = [this](TObject* s) { SetButtonClick(s); };
  // Return in a field sets the time, as a click on Set does.
  SetButton->SetDefault(true);
  CancelButton = new TButton(this);
  CancelButton->SetParent(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(90, 66, 75, 25);
  CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TSelectTimeDialogForm::vSetUp(TdTimeSelectionItems items, const TTimeOfDay& time,
                                   const TTimeOfDay& minTime) {
  items_ = items;
  time_ = time;
  minTime_ = minTime;
}

void TSelectTimeDialogForm::FormShow(TObject*) {
  // Raised before the arrows are loaded, so the window does not open on a time below the minimum.
  if (time_ < minTime_) time_ = minTime_;
  HourArrows->SetPosition(static_cast<int>(time_.u32GetHour()));
  MinArrows->SetPosition(static_cast<int>(time_.u32GetMinute()));
  SecArrows->SetPosition(static_cast<int>(time_.u32GetSecond()));
  int width = kFullWidth;
  const std::pair<TGroupBox*, TdTimeSelectionItem> boxes[] = {
      {HourBox, tsiHOUR}, {MinBox, tsiMIN}, {SecBox, tsiSEC}};
  int left = 8;
  for (const auto& [pBox, item] : boxes) {
    // A hidden box takes no room, and the next shown one moves into its place. With hours and
    // seconds only, the boxes stand at 8 and 69 and the width is 297 - 61 = 236.
    const bool bShown = items_.Contains(item);
    pBox->SetVisible(bShown);
    if (bShown) {
      pBox->SetLeft(left);
      left += kBoxWidth;
    } else {
      width -= kBoxWidth;
    }
  }
  SetWidth(width);
  // Comes after the width is final, since the origin is worked out from the window's size.
  if (bCenterOnScreen) {
    const TPoint origin = ScreenCentredOrigin(Width(), Height());
    SetBounds(origin.x, origin.y, Width(), Height());
  }
}

// Compares the whole time, not one field, and accepts the minimum itself. With a minimum of
// 08:30:00 and 09:10:00 showing, stepping the hour down gives 08:10:00 and is refused until the
// minutes reach 30.
bool TSelectTimeDialogForm::bAtLeastMin(int iHour, int iMinute, int iSecond) const {
  TTimeOfDay candidate;
  candidate.vSetTime(static_cast<std::uint32_t>(iHour), static_cast<std::uint32_t>(iMinute),
                     static_cast<std::uint32_t>(iSecond));
  return !(candidate < minTime_);
}

void TSelectTimeDialogForm::HourArrowsChangingEx(TObject*, bool& AllowChange, int NewValue, TUpDownDirection) {
  // The arrow still holds its old position here, so the proposed value is passed for this field
  // and current positions for the others.
  AllowChange = bAtLeastMin(NewValue, MinArrows->Position(), SecArrows->Position());
}

void TSelectTimeDialogForm::MinArrowsChangingEx(TObject*, bool& AllowChange, int NewValue, TUpDownDirection) {
  AllowChange = bAtLeastMin(HourArrows->Position(), NewValue, SecArrows->Position());
}

void TSelectTimeDialogForm::SecArrowsChangingEx(TObject*, bool& AllowChange, int NewValue, TUpDownDirection) {
  AllowChange = bAtLeastMin(HourArrows->Position(), MinArrows->Position(), NewValue);
}

void TSelectTimeDialogForm::SetButtonClick(TObject*) {
  // All three positions are read, including those of hidden fields, which still hold what FormShow
  // loaded.
  time_.vSetSecond(static_cast<std::uint32_t>(SecArrows->Position()));
  time_.vSetMinute(static_cast<std::uint32_t>(MinArrows->Position()));
  time_.vSetHour(static_cast<std::uint32_t>(HourArrows->Position()));
  // A time typed into the edits may be below the lowest one.
  if (time_ < minTime_) time_ = minTime_;
  bResult_ = true;
  Close();
}

void TSelectTimeDialogForm::CancelButtonClick(TObject*) {
  bResult_ = false;
  Close();
}

bool TSelectTimeDialog::Execute() {
  std::unique_ptr<TSelectTimeDialogForm> window(new TSelectTimeDialogForm(Application));
  window->vSetUp(TimeSelectionItems, Time, minTime_);
  window->SetCaption(Caption);
  window->bCenterOnScreen = Centered;
  // The constructor's size is kept here; FormShow narrows the window later if fields are hidden.
  if (!Centered) window->SetBounds(Left, Top, window->Width(), window->Height());
  pWindow_ = window.get();
  window->ShowModal();
  // Cleared while the window still exists, so pGetWindow gives null once the modal run is over.
  pWindow_ = nullptr;
  Time = window->GetTime();
  return window->bGetResult();
}
