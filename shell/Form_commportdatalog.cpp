/*
 * Shows what the serial ports send and receive, with one tab and one read-only memo per
 * connection. vSetPorts builds the tabs and a list that pairs each port with its memo; once a
 * second the timer walks that list and has vLogChunk append the escaped text and trim overlong
 * memos. A mouse press in a memo records it as the current one, which the popup commands act on
 * and then forget.
 */
#include "shell/Form_commportdatalog.h"

#include "foundation/NorvaBase.h"
#include "foundation/Safefile.h"

TCommPortDataLogForm* CommPortDataLogForm = nullptr;

namespace {

// Parents the box to the form's ToolBar, which therefore has to exist before the first call.
TCheckBox* pNewCheck(TCommPortDataLogForm* pForm, const String& strCaption, int iWidth, bool bChecked) {
  auto* pCheck = new TCheckBox(pForm);
  pCheck->SetParent(pForm->ToolBar);
  pCheck->SetCaption(strCaption);
  pCheck->SetWidth(iWidth);
  pCheck->SetChecked(bChecked);
  return pCheck;
}

// Stream mode keeps at most this much of an overlong memo, from this offset.
constexpr std::size_t STREAM_KEEP_FROM = 499;
constexpr std::size_t STREAM_KEEP_AT_MOST = 10000;
// Time-stamp mode drops whole oldest lines until this much text has gone.
constexpr std::size_t STAMPED_DROP_AT_LEAST = 500;

}  // namespace

TCommPortDataLogForm::TCommPortDataLogForm(TComponent* owner) : TForm(owner) {
  SetCaption("CommPort Data Log");
  SetFormStyle(fsStayOnTop);
  SetClientWidth(899);
  SetClientHeight(587);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  LogCommPortDataCheck = pNewCheck(this, "Log Comm Port Data", 150, false);
  TimeStampModeCheck = pNewCheck(this, "Time Stamp -Mode", 140, true);
  AddDirectionTagCheck = pNewCheck(this, "Add Direction Tag", 140, true);
  LogRxOnlyCheck = pNewCheck(this, "Log Rx Only", 110, false);
  TimeStampModeCheck->OnClick = [this](TObject* sender) { TimeStampModeCheckClick(sender); };

  PageControl = new TPageControl(this);
  PageControl->SetParent(this);
  PageControl->SetAlign(alClient);

  LogTimer = new TTimer(this);
  // Stays off until vSetPorts has built the list that the ticks walk.
  LogTimer->SetEnabled(false);
  LogTimer->SetInterval(1000);
  LogTimer->OnTimer = [this](TObject* sender) { LogTimerTimer(sender); };

  LogPopupMenu = new TPopupMenu(this);
  LogPopupMenu->pAddItem("Clear Log", [this](TObject* sender) { ClearLogMenuItemClick(sender); });
  LogPopupMenu->pAddItem("Save Log To File", [this](TObject* sender) { SaveLogToFileMenuItemClick(sender); });

  SaveDialog = new TSaveDialog(this);
}

TCommPortDataLogForm::~TCommPortDataLogForm() {
  // Stopped first, so that no tick walks the list while it is being taken down.
  LogTimer->SetEnabled(false);
  m_pPorts = nullptr;
  m_pCurrentMemo = nullptr;
  m_LogList.vClear();
}

// May be called again to change the ports, and null just removes all tabs. The current memo and
// the list are dropped before the pages, because they point at memos that go with them.
void TCommPortDataLogForm::vSetPorts(TComPort* pPorts) {
  m_pPorts = pPorts;
  m_pCurrentMemo = nullptr;
  m_LogList.vClear();
  while (PageControl->PageCount() > 0) delete PageControl->Pages(0);
  const std::uint32_t u32Count = pPorts != nullptr ? pPorts->u32GetConnectionCount() : 0;
  for (std::uint32_t u32Index = 0; u32Index < u32Count; ++u32Index) {
    TComPortConnection* pConnection = pPorts->pGetConnectionAt(u32Index);
    const String strName = pConnection->strGetName();
    auto* pSheet = new TTabSheet(this);
    pSheet->SetPageControl(PageControl);
    pSheet->SetCaption(strName);
    auto* pMemo = new TMemo(this);
    // The name also serves as the suggested file name: a connection called ComPort1 is saved as
    // ComPort1LogMemo.txt.
    pMemo->Name = strName + "LogMemo";
    pMemo->SetParent(pSheet);
    pMemo->SetAlign(alClient);
    pMemo->SetScrollBars(ssVertical);
    // A log: read, never typed into.
    pMemo->SetReadOnly(true);
    pMemo->SetText("");
    pMemo->SetPopupMenu(LogPopupMenu);
    pMemo->OnKeyDown = [this](TObject* sender, std::uint16_t& key, TShiftState shift) {
      LogMemoKeyDown(sender, key, shift);
    };
    pMemo->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
      LogMemoMouseDown(sender, button, shift, x, y);
    };
    m_LogList.strAddItem(new TDataLogListItem{pConnection->pGetCommPort(), pMemo}, strName);
  }
  LogTimer->SetEnabled(true);
}

void TCommPortDataLogForm::LogTimerTimer(TObject*) {
  if (!LogCommPortDataCheck->Checked() || m_pPorts == nullptr) return;
  try {
    for (std::uint32_t u32Index = 0; u32Index < m_LogList.u32GetCount(); ++u32Index) {
      const TDataLogListItem* pItem = m_LogList.pGetItem(u32Index);
      // A port that is missing or closed is passed over, and the others are still logged.
      if (pItem->pCommPort == nullptr || !pItem->pCommPort->bGetConnected()) continue;
      // Sent text is written ahead of received text in each tick, so the order inside one second
      // is not necessarily the order on the line.
      if (!LogRxOnlyCheck->Checked()) vLogChunk(pItem->pMemo, pItem->pCommPort->GetDebugWriteBuffer(), "TX: ");
      vLogChunk(pItem->pMemo, pItem->pCommPort->GetDebugReadBuffer(), "RX: ");
    }
  } catch (const std::exception&) {
    // A failed copy costs only this tick; the next one starts afresh.
  }
}

// Appends one chunk in one of two ways. Stream mode runs the chunks together without time or tag;
// time-stamp mode gives each chunk its own line, stamped with the time of the tick. An empty chunk
// adds nothing.
void TCommPortDataLogForm::vLogChunk(TMemo* pMemo, const String& strChunk, const String& strTag) {
  if (strChunk.empty()) return;
  const String strEscaped = NorvaBase::strEscapeText(strChunk, 1);
  if (!TimeStampModeCheck->Checked()) {
    String strText = pMemo->Text();
    // substr throws when its start lies beyond the end, so TRIM_ABOVE must not go below 498.
    if (strText.size() > TRIM_ABOVE) strText = strText.substr(STREAM_KEEP_FROM, STREAM_KEEP_AT_MOST);
    pMemo->SetText(strText + strEscaped);
    return;
  }
  const std::size_t sizeBefore = pMemo->Text().size();
  // Whole lines go, so more than the minimum may be lost: with lines of 120 characters, four make
  // 480 and a fifth brings it to 600. The subtraction cannot wrap, as the text only shrinks here.
  if (sizeBefore > TRIM_ABOVE) {
    TStrings* pLines = pMemo->Lines();
    while (pLines->Count() > 0 && sizeBefore - pMemo->Text().size() < STAMPED_DROP_AT_LEAST) pLines->Delete(0);
  }
  const String strShownTag = AddDirectionTagCheck->Checked() ? strTag : "";
  pMemo->Lines()->Add("[" + TimeToStr(Time()) + "] " + strShownTag + strEscaped);
}

void TCommPortDataLogForm::TimeStampModeCheckClick(TObject*) {
  // The tag is used in time-stamp mode only, so its box is greyed out in stream mode but keeps its
  // tick.
  AddDirectionTagCheck->SetEnabled(TimeStampModeCheck->Checked());
}

void TCommPortDataLogForm::ClearLogMenuItemClick(TObject*) {
  if (m_pCurrentMemo != nullptr) m_pCurrentMemo->SetText("");
  m_pCurrentMemo = nullptr;
}

void TCommPortDataLogForm::SaveLogToFileMenuItemClick(TObject*) {
  TMemo* pMemo = m_pCurrentMemo;
  // Forgotten before the dialog opens, so that a cancel or a failed write leaves no stale choice
  // either.
  m_pCurrentMemo = nullptr;
  if (pMemo == nullptr) return;
  SaveDialog->InitialDir = NorvaBase::strGetApplicationDir();
  SaveDialog->FileName = pMemo->Name + ".txt";
  if (!SaveDialog->Execute()) return;
  try {
    vReplaceFile(SaveDialog->FileName, pMemo->Lines()->Text());
  } catch (const Exception& error) {
    NorvaBase::vShowErrorMessage(error.Message);
  }
}

void TCommPortDataLogForm::LogMemoKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift) {
  // The cast is sound only because vSetPorts attaches this handler to memos alone; the same holds
  // for the mouse handler below.
  if ((Key == 'A' || Key == 'a') && Shift.Contains(ssCtrl)) static_cast<TMemo*>(Sender)->SelectAll();
}

void TCommPortDataLogForm::LogMemoMouseDown(TObject* Sender, TMouseButton, TShiftState, int, int) {
  // The press that opens the popup menu comes through here first, which is how the menu commands
  // know their memo.
  m_pCurrentMemo = static_cast<TMemo*>(Sender);
}
