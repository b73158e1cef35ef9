// TSelectRgbColorDialog: picks a colour with alpha from four sliders; its
// window TSelectRgbColorForm lives for one modal run.
#pragma once

#include "components/Trgbcolor.h"
#include "platform/CustomControls.h"
#include "platform/Forms.h"
#include "platform/Sliders.h"
#include "platform/StdCtrls.h"

// The colour preview: a face filled with one colour.
class TColorPreview : public TCustomControl {
 public:
  explicit TColorPreview(TComponent* AOwner) : TCustomControl(AOwner) {}
  TColor tdColor = clBlack;

 protected:
  void Paint() override;
};

// Edits the record it is given in place. Owned by the application for one
// Execute. GUI thread.
class TSelectRgbColorForm : public TForm {
 public:
  explicit TSelectRgbColorForm(TComponent* AOwner);

  void vSetUp(TRGBColor* pColor, bool bAdjustAlpha);
  bool bGetResult() const { return bResult_; }

  TLabel* CaptionLabel;
  // Indexed by their Tag: 0 alpha, 1 red, 2 green, 3 blue.
  TGroupBox* ComponentBoxes[4];
  TTrackBar* ComponentTrackBars[4];
  TEdit* ComponentEdits[4];
  TColorPreview* Preview;
  TButton* OkButton;
  TButton* CancelButton;

  void FormShow(TObject* Sender);
  void ComponentTrackBarChanged(TObject* Sender);
  void OkButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);

 private:
  std::uint8_t* pComponent(int iTag) const;

  TRGBColor* pColor_ = nullptr;
  bool bAdjustAlpha_ = false;
  bool bResult_ = false;
};

// GUI thread.
class TSelectRgbColorDialog : public TComponent {
 public:
  explicit TSelectRgbColorDialog(TComponent* AOwner) : TComponent(AOwner) {}

  TColor tdGetBgColor() const { return bgColor_.tdGetColor(); }
  TColor tdGetFgColor() const { return fgColor_.tdGetColor(); }
  void vSetBgColor(TColor tdColor) { bgColor_.vSetColor(static_cast<std::uint32_t>(tdColor)); }
  void vSetFgColor(TColor tdColor) { fgColor_.vSetColor(static_cast<std::uint32_t>(tdColor)); }
  // The edited record, alpha included.
  const TRGBColor& GetBgRecord() const { return bgColor_; }
  // Whether the alpha slider shows.
  bool AdjustAlpha = false;

  // Edits BgColor; true after Ok. Cancel leaves BgColor as it was.
  bool Execute();
  // The window while Execute runs, else null.
  TSelectRgbColorForm* pGetWindow() const { return pWindow_; }

 private:
  TRGBColor bgColor_;
  TRGBColor fgColor_;
  TSelectRgbColorForm* pWindow_ = nullptr;
};
