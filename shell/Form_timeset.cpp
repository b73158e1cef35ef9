/*
 * Turns a time picked in three number fields into the interval of a lent timer and the text of a
 * lent status bar panel. Each field pairs an edit with arrows; a step up from 59 is refused and
 * carried into the next field, from seconds to minutes to hours. vSetTarget has to come before the
 * Set button can have an effect on either target.
 */
#include "shell/Form_timeset.h"

#include "platform/Bars.h"
#include "platform/ExtCtrls.h"

TTimeSet* TimeSet = nullptr;

namespace {

// A group box at the left with its edit field and arrows.
TGroupBox* pNewField(TTimeSet* pForm, const String& strCaption, int iLeft, int iMax, TEdit*& pEdit,
                     TUpDown*& pArrows) {
  // The form owns all three controls while the parent only places them, so the edit and the arrows
  // take coordinates inside the box.
  auto* pBox = new TGroupBox(pForm);
  pBox->SetParent(pForm);
  pBox->SetCaption(strCaption);
  pBox->SetBounds(iLeft, 4, 65, 50);
  pEdit = new TEdit(pForm);
  pEdit->SetParent(pBox);
  pEdit->SetBounds(8, 20, 32, 21);
  pEdit->SetMaxLength(2);
  pArrows = new TUpDown(pForm);
  pArrows->SetParent(pBox);
  pArrows->SetBounds(40, 18, 17, 25);
  pArrows->SetMin(0);
  pArrows->SetMax(iMax);
  pArrows->SetAssociate(pEdit);
  pEdit->SetText("0");
  return pBox;
}

String strTwoDigits(const String& strField) {
  return strField.size() < 2 ? "0" + strField : strField;
}

}  // namespace

String strTimeSetText(const String& strHours, const String& strMinutes, const String& strSeconds) {
  return strTwoDigits(strHours) + ":" + strTwoDigits(strMinutes) + ":" + strTwoDigits(strSeconds);
}

TTimeSet::TTimeSet(TComponent* owner) : TForm(owner) {
  SetCaption("Set automatic update time");
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetBorderStyle(bsDialog);
  SetWidth(281);
  SetHeight(99);
  // Neither the operator nor a later change of its contents resizes it.
  Constraints()->SetMinWidth(281);
  Constraints()->SetMaxWidth(281);
  Constraints()->SetMinHeight(99);
  Constraints()->SetMaxHeight(99);

  HoursBox = pNewField(this, "Hours", 4, 23, HEdit, HScroll);
  // The range ends at 60, not 59, so that a step up from 59 reaches OnChangingEx with the value
  // 60, which the handler turns into a carry. The hours stop at 23 and carry nowhere.
  MinutesBox = pNewField(this, "Minutes", 73, 60, MEdit, MScroll);
  SecondsBox = pNewField(this, "Seconds", 142, 60, SEdit, SScroll);
  SetButton = new TButton(this);
  SetButton->SetParent(this);
  SetButton->SetCaption("Set");
  SetButton->SetBounds(212, 10, 61, 25);
  CancelButton = new TButton(this);
  CancelButton->SetParent(this);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(212, 40, 61, 25);

  SetButton->OnClick = [this](TObject* sender) { SetButtonClick(sender); };
  CancelButton->OnClick = [this](TObject* sender) { CancelButtonClick(sender); };
  SScroll->OnChangingEx = [this](TObject* sender, bool& allow, int value, TUpDownDirection direction) {
    SScrollClick(sender, allow, value, direction);
  };
  MScroll->OnChangingEx = [this](TObject* sender, bool& allow, int value, TUpDownDirection direction) {
    MScrollClick(sender, allow, value, direction);
  };
}

void TTimeSet::vSetTarget(TTimer* pTimer, TStatusPanel* pPanel) {
  m_pTimer = pTimer;
  m_pPanel = pPanel;
}

void TTimeSet::SetButtonClick(TObject*) {
  // 1, 30 and 5 give 3600 + 1800 + 5 = 5405 seconds, an interval of 5405000 ms.
  const int iSeconds = StrToInt(HEdit->Text()) * 3600 + StrToInt(MEdit->Text()) * 60 + StrToInt(SEdit->Text());
  if (m_pTimer != nullptr) m_pTimer->SetInterval(static_cast<std::uint32_t>(iSeconds) * 1000);
  if (m_pPanel != nullptr) m_pPanel->SetText(strTimeSetText(HEdit->Text(), MEdit->Text(), SEdit->Text()));
  Close();
}

void TTimeSet::CancelButtonClick(TObject*) { Close(); }

void TTimeSet::SScrollClick(TObject*, bool& AllowChange, int NewValue, TUpDownDirection) {
  if (NewValue < 60) return;
  // The step to 60 is refused because the handler sets the position itself: 59 goes to 0 and the
  // minutes take one step up.
  AllowChange = false;
  SScroll->SetPosition(0);
  MScroll->Click(btNext);
}

void TTimeSet::MScrollClick(TObject*, bool& AllowChange, int NewValue, TUpDownDirection) {
  if (NewValue < 60) return;
  AllowChange = false;
  MScroll->SetPosition(0);
  HScroll->Click(btNext);
}
