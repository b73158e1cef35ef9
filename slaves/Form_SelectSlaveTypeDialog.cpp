/*
 * Offers three device types as buttons and reports whether the operator confirmed one. The type
 * buttons only record a choice through vSelectType; OK and Cancel close the window, and bExecute
 * returns the result. The form is kept between runs, so the choice carries over while the result
 * starts afresh.
 */
#include "slaves/Form_SelectSlaveTypeDialog.h"

#include "platform/Accessibility.h"
#include "platform/StdCtrls.h"

TSelectSlaveTypeDialogForm* SelectSlaveTypeDialogForm = nullptr;

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

}  // namespace

TSelectSlaveTypeDialogForm::TSelectSlaveTypeDialogForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Choose Slave Type");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(192);
  SetClientHeight(91);
  // Read after the client size is set, so that the limits pin the window to exactly that size.
  Constraints()->SetMinWidth(Width());
  Constraints()->SetMaxWidth(Width());
  Constraints()->SetMinHeight(Height());
  Constraints()->SetMaxHeight(Height());

  // Takes the handler as a member pointer, so that one helper can create and wire buttons with
  // different click methods.
  auto button = [this](const char* pszName, const char* pszCaption, int iLeft, int iTop,
                       void (TSelectSlaveTypeDialogForm::*handler)(TObject*)) {
    auto* pButton = new TButton(this);
    pButton->Name = pszName;
    pButton->SetParent(this);
    pButton->SetCaption(pszCaption);
    pButton->SetBounds(iLeft, iTop, kButtonWidth, kButtonHeight);
    pButton->OnClick = [this, handler](TObject* Sender) { (this->*handler)(Sender); };
    return pButton;
  };
  Vexon100Button = button("Vexon100Button", "Vexon 100", 4, 4, &TSelectSlaveTypeDialogForm::Vexon100ButtonClick);
  Dravik100Button = button("Dravik100Button", "Dravik 100", 4, 32, &TSelectSlaveTypeDialogForm::Dravik100ButtonClick);
  Lumo100Button = button("Lumo100Button", "Lumo", 4, 60, &TSelectSlaveTypeDialogForm::Lumo100ButtonClick);
  Button4 = button("Button4", "OK", 110, 32, &TSelectSlaveTypeDialogForm::Button4Click);
  Button5 = button("Button5", "Cancel", 110, 60, &TSelectSlaveTypeDialogForm::Button5Click);
  // Return on a choice takes it, as OK does.
  Button4->SetDefault(true);
  // Must follow the creation of the buttons, because vSelectType changes their fonts.
  vSelectType(1);
}

bool TSelectSlaveTypeDialogForm::bExecute() {
  // Cleared on each run, or an earlier OK would make a later Cancel return true. Closing the
  // window by its title bar also gives false.
  m_bResult = false;
  ShowModal();
  return m_bResult;
}

// The type is stored before the check, so 2 would be kept as selected while the bold caption stays
// on the earlier choice.
void TSelectSlaveTypeDialogForm::vSelectType(std::uint8_t u8Type) {
  m_u8SelectedType = u8Type;
  const std::pair<std::uint8_t, TButton*> choices[] = {{1, Vexon100Button}, {4, Dravik100Button}, {5, Lumo100Button}};
  const bool bKnown = u8Type == 1 || u8Type == 4 || u8Type == 5;
  if (!bKnown) return;
  for (const auto& [u8ButtonType, pButton] : choices) {
    pButton->Font.SetStyle(u8ButtonType == u8Type ? TFontStyles{fsBold} : TFontStyles{});
    // What the bold caption shows, told to assistive technology.
    vSetAccessibleChosen(pButton, u8ButtonType == u8Type);
  }
}

void TSelectSlaveTypeDialogForm::Vexon100ButtonClick(TObject*) { vSelectType(1); }

void TSelectSlaveTypeDialogForm::Dravik100ButtonClick(TObject*) { vSelectType(4); }

void TSelectSlaveTypeDialogForm::Lumo100ButtonClick(TObject*) { vSelectType(5); }

void TSelectSlaveTypeDialogForm::Button4Click(TObject*) {
  m_bResult = true;
  Close();
}

// Does not undo the choice: picking type 5 and then cancelling leaves 5 selected for the next run.
void TSelectSlaveTypeDialogForm::Button5Click(TObject*) { Close(); }
