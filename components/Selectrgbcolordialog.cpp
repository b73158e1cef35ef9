/*
 * Shows a colour record as four vertical sliders and edits that record while they move. The tag of
 * a slider links it to its number field and, through pComponent, to one byte of the record; the
 * preview is refreshed from the whole record after each move. Execute passes its own background
 * record to the window, so it keeps a copy to restore unless Ok was clicked.
 */
#include "components/Selectrgbcolordialog.h"

#include <memory>

namespace {

constexpr int kWidthWithAlpha = 273;
// One box narrower than the full width: 273 - 62 = 211.
constexpr int kWidthWithoutAlpha = 211;
constexpr int kBoxWidth = 62;

}  // namespace

void TColorPreview::Paint() {
  Canvas()->Brush.SetColor(tdColor);
  Canvas()->FillRect(ClientRect());
}

TSelectRgbColorForm::TSelectRgbColorForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(0, 0, kWidthWithAlpha, 300);
  CaptionLabel = new TLabel(this);
  CaptionLabel->SetParent(this);
  CaptionLabel->SetCaption("Select Color");
  CaptionLabel->SetBounds(8, 4, 150, 16);
  const char* const captions[] = {"Alpha", "Red", "Green", "Blue"};
  for (int i = 0; i < 4; ++i) {
    ComponentBoxes[i] = new TGroupBox(this);
    ComponentBoxes[i]->SetParent(this);
    ComponentBoxes[i]->SetCaption(captions[i]);
    ComponentBoxes[i]->SetBounds(4 + i * kBoxWidth, 24, kBoxWidth - 4, 200);
    ComponentTrackBars[i] = new TTrackBar(this);
    ComponentTrackBars[i]->SetParent(ComponentBoxes[i]);
    ComponentTrackBars[i]->SetOrientation(trVertical);
    ComponentTrackBars[i]->SetBounds(12, 18, 30, 150);
    ComponentTrackBars[i]->SetRange(0, 255);
    // The tag doubles as the index into ComponentEdits and the selector for pComponent, so it must
    // match the order of the captions.
    ComponentTrackBars[i]->Tag = i;
    ComponentTrackBars[i]->OnChange = [this](TObject* s) { ComponentTrackBarChanged(s); };
    ComponentEdits[i] = new TEdit(this);
    ComponentEdits[i]->SetParent(ComponentBoxes[i]);
    ComponentEdits[i]->SetBounds(8, 172, 42, 22);
  }
  Preview = new TColorPreview(this);
  Preview->SetParent(this);
  Preview->SetBounds(8, 230, 60, 30);
  OkButton = new TButton(this);
  OkButton->SetParent(this);
  OkButton->SetCaption("Ok");
  OkButton->SetBounds(74, 232, 60, 25);
  OkButton->OnClick = [this](TObject* s) { OkButtonClick(s); };
  CancelButton = new TButton(this);
  CancelButton->SetParent(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(140, 232, 60, 25);
  CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TSelectRgbColorForm::vSetUp(TRGBColor* pColor, bool bAdjustAlpha) {
  pColor_ = pColor;
  bAdjustAlpha_ = bAdjustAlpha;
}

// Returns a pointer into the caller's record, so writing through it changes the colour at once. It
// is null before vSetUp has given a record and for tags outside 0 to 3.
std::uint8_t* TSelectRgbColorForm::pComponent(int iTag) const {
  if (pColor_ == nullptr) return nullptr;
  switch (iTag) {
    case 0: return &pColor_->u8Alpha;
    case 1: return &pColor_->u8Red;
    case 2: return &pColor_->u8Green;
    case 3: return &pColor_->u8Blue;
    default: return nullptr;
  }
}

void TSelectRgbColorForm::FormShow(TObject*) {
  ComponentBoxes[0]->SetVisible(bAdjustAlpha_);
  // Without alpha the other boxes move one place left: red goes from 66 to 4, green from 128 to 66
  // and blue from 190 to 128.
  const int shift = bAdjustAlpha_ ? 0 : kBoxWidth;
  for (int i = 1; i < 4; ++i) ComponentBoxes[i]->SetLeft(4 + i * kBoxWidth - shift);
  SetWidth(bAdjustAlpha_ ? kWidthWithAlpha : kWidthWithoutAlpha);
  // Read all four first: moving a slider writes its component back.
  std::uint8_t values[4] = {};
  for (int i = 0; i < 4; ++i) values[i] = pComponent(i) != nullptr ? *pComponent(i) : 0;
  for (int i = 0; i < 4; ++i) {
    // The top of a slider is 255.
    ComponentTrackBars[i]->SetPosition(255 - values[i]);
    // Written here as well as in the change handler, which returns early when there is no record;
    // the fields then show 0.
    ComponentEdits[i]->SetText(IntToStr(values[i]));
  }
  Preview->tdColor = pColor_ != nullptr ? pColor_->tdGetColor() : clBlack;
  Preview->Repaint();
}

// The slider runs downwards, so the value is its distance from 255: position 55 gives 200. A
// sender that is not a slider leaves pValue null, and the early return then also protects the
// later uses of pBar.
void TSelectRgbColorForm::ComponentTrackBarChanged(TObject* Sender) {
  auto* pBar = dynamic_cast<TTrackBar*>(Sender);
  std::uint8_t* pValue = pBar != nullptr ? pComponent(pBar->Tag) : nullptr;
  if (pValue == nullptr) return;
  *pValue = static_cast<std::uint8_t>(255 - pBar->Position());
  ComponentEdits[pBar->Tag]->SetText(IntToStr(*pValue));
  Preview->tdColor = pColor_->tdGetColor();
  Preview->Repaint();
}

void TSelectRgbColorForm::OkButtonClick(TObject*) {
  bResult_ = true;
  Close();
}

void TSelectRgbColorForm::CancelButtonClick(TObject*) {
  bResult_ = false;
  Close();
}

bool TSelectRgbColorDialog::Execute() {
  std::unique_ptr<TSelectRgbColorForm> window(new TSelectRgbColorForm(Application));
  window->vSetUp(&bgColor_, AdjustAlpha);
  // Must be taken before ShowModal, since the first slider move already overwrites bgColor_.
  const TRGBColor before = bgColor_;
  pWindow_ = window.get();
  window->ShowModal();
  pWindow_ = nullptr;
  // The sliders edit the record as they move; Cancel takes that back.
  if (!window->bGetResult()) bgColor_ = before;
  // bResult_ starts false, so closing the window without Ok counts as a cancel and restores the
  // copy too.
  return window->bGetResult();
}
