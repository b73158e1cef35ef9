#include "shell/Form_datatracker.h"

TDataTracker* DataTracker = nullptr;

namespace {

TCheckBox* pNewCheck(TDataTracker* pForm, TToolBar* pBar, const String& strCaption, int iWidth) {
  auto* pCheck = new TCheckBox(pForm);
  pCheck->SetParent(pBar);
  pCheck->SetCaption(strCaption);
  pCheck->SetWidth(iWidth);
  pCheck->SetChecked(true);
  return pCheck;
}

}  // namespace

TDataTracker::TDataTracker(TComponent* owner) : TForm(owner) {
  SetCaption("DataTracker");
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetClientWidth(428);
  SetClientHeight(268);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  LogRx = pNewCheck(this, ToolBar, "Log received", 100);
  LogTx = pNewCheck(this, ToolBar, "Log sent", 80);
  LogErr = pNewCheck(this, ToolBar, "Log errors", 90);
  ClearLogButton = new TButton(this);
  ClearLogButton->SetParent(ToolBar);
  ClearLogButton->SetCaption("Clear");
  ClearLogButton->SetWidth(60);
  ClearLogButton->OnClick = [this](TObject* sender) { ClearLogButtonClick(sender); };

  Memo = new TMemo(this);
  Memo->SetParent(this);
  Memo->SetAlign(alClient);
  Memo->SetScrollBars(ssVertical);

  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TDataTracker::vAddLine(const String& strText, std::uint8_t u8Kind) {
  TStrings* pLines = Memo->Lines();
  while (pLines->Count() >= MAX_LINES) pLines->Delete(0);
  static const char* const kTags[] = {"] RX: ", "] TX: ", "] ERR: "};
  const TCheckBox* gates[] = {LogRx, LogTx, LogErr};
  if (u8Kind > DT_ERR || !gates[u8Kind]->Checked()) return;
  pLines->Add("[" + TimeToStr(Time()) + kTags[u8Kind] + strText);
}

void TDataTracker::ClearLogButtonClick(TObject*) { Memo->Lines()->Clear(); }

void TDataTracker::FormClose(TObject*, TCloseAction& Action) { Action = caHide; }
