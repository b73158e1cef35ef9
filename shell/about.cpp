/*
 * Builds the about box in code, draws its logo and lets a double click on that logo switch the
 * factory mode. The mode itself is a bool owned elsewhere and reached through m_pbFactoryMode, so
 * a change takes effect there at once. Both ways of switching end by closing the box.
 */
#include "shell/about.h"

#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "platform/Accessibility.h"
#include "platform/Dialogs.h"

TAboutBox* AboutBox = nullptr;

namespace {

// Keep this in upper case: the typed text is converted to upper case before the comparison.
const String FACTORY_PASSWORD("WPRUNDEL");

}  // namespace

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner) {
  SetCaption("About");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(370);
  SetClientHeight(385);
  // Equal minimum and maximum fix the window's size. They are taken from Width and Height, so the
  // client size must be set before.
  Constraints()->SetMinWidth(Width());
  Constraints()->SetMaxWidth(Width());
  Constraints()->SetMinHeight(Height());
  Constraints()->SetMaxHeight(Height());

  // First, so that the box opens at OK: the logo after it is the factory
  // mode's way in.
  OKButton = new TButton(this);
  OKButton->SetParent(this);
  OKButton->SetCaption("OK");
  OKButton->SetBounds(147, 349, 75, 25);
  OKButton->SetDefault(true);
  OKButton->ModalResult = mrOk;

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetBounds(8, 8, 354, 329);

  Image = new TImage(this);
  Image->SetParent(Panel1);
  Image->SetBounds(16, 16, 64, 64);
  Image->OnDblClick = [this](TObject* sender) { ImageDblClick(sender); };
  vSetAccessibleName(Image, "Logo");
  vPaintLogo();

  ProductName = new TLabel(this);
  ProductName->SetParent(Panel1);
  ProductName->SetBounds(96, 24, 240, 16);
  ProductName->Font.SetStyle(TFontStyles{fsBold});
  ProductName->SetCaption(PRODUCT_TITLE + " " + VERSION_TEXT);

  Comments = new TLabel(this);
  Comments->SetParent(Panel1);
  Comments->SetBounds(96, 48, 240, 16);
  Comments->SetCaption("Radio telemetry operator's console");
}

void TAboutBox::vPaintLogo() {
  // Radio waves leaving an antenna mast.
  TBitmap* pLogo = Image->Picture()->Bitmap();
  pLogo->SetSize(64, 64);
  TCanvas* pCanvas = pLogo->Canvas();
  pCanvas->Brush.SetColor(clNavy);
  pCanvas->FillRect(TRect{0, 0, 64, 64});
  pCanvas->Brush.SetStyle(bsClear);
  pCanvas->Pen.SetColor(clWhite);
  pCanvas->Pen.SetWidth(3);
  // Circles around (32, 24), the tip of the mast: radius 8 spans 24 to 40 across. The clear brush
  // keeps a larger circle from painting over a smaller one.
  for (int iRadius : {8, 18, 28}) pCanvas->Ellipse(32 - iRadius, 24 - iRadius, 32 + iRadius, 24 + iRadius);
  pCanvas->Brush.SetStyle(bsSolid);
  pCanvas->Brush.SetColor(clNavy);
  pCanvas->Pen.SetColor(clNavy);
  // Covers the circles from y = 30 down, leaving only the arcs above. The mast is drawn
  // afterwards, or it would be covered too.
  pCanvas->Rectangle(0, 30, 64, 64);
  pCanvas->Pen.SetColor(clWhite);
  pCanvas->MoveTo(32, 24);
  pCanvas->LineTo(32, 58);
  pCanvas->MoveTo(20, 58);
  pCanvas->LineTo(44, 58);
}

void TAboutBox::ImageDblClick(TObject*) {
  if (m_pbFactoryMode == nullptr) return;
  if (*m_pbFactoryMode) {
    NorvaBase::vShowInfoMessage("Factory settings mode deactivated!");
    *m_pbFactoryMode = false;
    Close();
    return;
  }
  String strPassword;
  // Cancel leaves before the flag is touched, and so does a wrong password below.
  if (!InputQuery("Activate factory mode", "Insert password", strPassword)) return;
  if (UpperCase(strPassword) != FACTORY_PASSWORD) return;
  NorvaBase::vShowInfoMessage("Factory settings mode activated!");
  *m_pbFactoryMode = true;
  Close();
}
