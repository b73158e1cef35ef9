/*
 * Keeps a rolling trace of received, sent and error lines, each kind gated by its check box. The
 * lines live in one of two places, told by m_bMemoHoldsLines: the memo, or the m_HiddenLines queue
 * once a line arrives while the window is hidden. Showing the window moves them back in one go,
 * and both places follow the same limit and line splitting.
 */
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
  Memo->SetMaxLines(MAX_LINES);
  // A log: read, never typed into.
  Memo->SetReadOnly(true);

  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TDataTracker::vAddLine(const String& strText, std::uint8_t u8Kind) {
  if (!Visible() && m_bMemoHoldsLines) {
    // Hidden since the last line: the memo's lines move out of it.
    TStrings* pLines = Memo->Lines();
    for (int i = 0; i < pLines->Count(); ++i) m_HiddenLines.push_back(pLines->Strings(i));
    pLines->Clear();
    m_bMemoHoldsLines = false;
  }
  // Tags and check boxes are both indexed by kind, so they must keep the order DT_RX, DT_TX,
  // DT_ERR.
  static const char* const kTags[] = {"] RX: ", "] TX: ", "] ERR: "};
  const TCheckBox* gates[] = {LogRx, LogTx, LogErr};
  // The range test comes first and guards both array reads: kind 3 never reaches gates or kTags.
  const bool bAdded = u8Kind <= DT_ERR && gates[u8Kind]->Checked();
  const String strLine = bAdded ? "[" + TimeToStr(Time()) + kTags[u8Kind] + strText : String();
  if (m_bMemoHoldsLines) {
    // The memo is a ring of MAX_LINES: an added line drops the oldest.
    TStrings* pLines = Memo->Lines();
    if (bAdded) {
      pLines->Add(strLine);
    } else if (pLines->Count() >= MAX_LINES) {
      pLines->Delete(0);
    }
    return;
  }
  if (!bAdded) {
    if (m_HiddenLines.size() >= MAX_LINES) m_HiddenLines.pop_front();
    return;
  }
  // Split as the memo splits an added text, and kept as its ring keeps them.
  std::size_t szStart = 0;
  for (;;) {
    const std::size_t szBreak = strLine.find_first_of("\r\n", szStart);
    // With "a\r\nb" the first pass stores "a" and moves the start to 3, past both break
    // characters; the second finds no break and stores "b". A text ending in a break leaves an
    // empty last line.
    m_HiddenLines.push_back(strLine.substr(szStart, szBreak - szStart));
    if (szBreak == String::npos) break;
    szStart = szBreak + (strLine.compare(szBreak, 2, "\r\n") == 0 ? 2 : 1);
  }
  while (m_HiddenLines.size() > MAX_LINES) m_HiddenLines.pop_front();
}

void TDataTracker::ClearLogButtonClick(TObject*) {
  // Either place may hold the lines, so both are emptied.
  Memo->Lines()->Clear();
  m_HiddenLines.clear();
}

void TDataTracker::FormClose(TObject*, TCloseAction& Action) { Action = caHide; }

void TDataTracker::FormShow(TObject*) {
  // No line came while the window was hidden, so the memo is still complete.
  if (m_bMemoHoldsLines) return;
  String strText;
  for (const String& strLine : m_HiddenLines) strText += strLine + "\r\n";
  m_HiddenLines.clear();
  m_bMemoHoldsLines = true;
  // Setting the whole text at once replaces up to MAX_LINES single additions.
  Memo->SetText(strText);
  // Where the memo's caret and view would be after the last line added.
  Memo->SetSelStart(static_cast<int>(strText.size()));
}
