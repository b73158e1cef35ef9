/*
 * Collects port readings and short notes as single text lines in memory, shows them in a grid that
 * can be narrowed to one slave, and can copy them to a log file as they arrive. A new line goes
 * into the view list and, while streaming is on, into a second queue. One timer redraws the grid
 * when the list has changed, and a slower one appends the queue to the file. File problems end in
 * turning streaming off and telling the user, while the lines in memory stay. The workspace stores
 * the window place, the file name and the switches.
 */
#include "automation/Form_actionlog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/NorvaBase.h"
#include "foundation/Safefile.h"
#include "foundation/Txmlnode.h"
#include "foundation/Windowplace.h"
#include "platform/Accessibility.h"
#include "slaves/TSlave.h"

TActionLogForm* ActionLogForm = nullptr;

namespace {

constexpr const char* kAccessError = "Error while trying to access log file!";
constexpr const char* kStreamError = "Error during streamed log! Setting stream to off.";
constexpr int kColumnCount = 5;
const char* const kHeaders[kColumnCount] = {"Time", "Slave", "Port", "Value [mA]", "Value [Converted]"};

// The LED is used as a button that does not toggle itself on a click. The click handler computes
// the new value and vSetSwitch then lights the LED, so the picture follows the stored field.
TLed* pNewSwitch(TForm* pForm, TToolBar* pBar, int iWidth, TNotifyEvent onClick) {
  auto* pLed = new TLed(pForm, "", lsRectangle);
  pLed->SetParent(pBar);
  pLed->SetWidth(iWidth);
  pLed->vSetChangeStateOnClick(false);
  pLed->OnLedClick = std::move(onClick);
  return pLed;
}

TButton* pNewButton(TForm* pForm, TToolBar* pBar, const String& strCaption, TNotifyEvent onClick) {
  auto* pButton = new TButton(pForm);
  pButton->SetParent(pBar);
  pButton->SetCaption(strCaption);
  pButton->SetWidth(90);
  pButton->OnClick = std::move(onClick);
  return pButton;
}

// Reduces a condition to exactly 0 or 1. vAddLogEntry compares m_u8LogChanges with 1, so another
// non-zero value would light the LED but log nothing.
std::uint8_t u8Flag(bool bOn) { return bOn ? 1 : 0; }

}  // namespace

// Order matters here: the controls come before the switch setters, which write to the LEDs, and
// the header cells come before the accessible name, which is read from one of them.
TActionLogForm::TActionLogForm(TComponent* owner) : TForm(owner) {
  SetCaption("Action Log");
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  Constraints()->SetMinHeight(400);
  SetClientWidth(720);
  SetClientHeight(420);

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  SlaveListCombo = new TComboBox(this);
  SlaveListCombo->SetParent(ToolBar1);
  SlaveListCombo->SetStyle(csDropDownList);
  SlaveListCombo->SetWidth(160);
  SlaveListCombo->OnClick = [this](TObject* sender) { SlaveListComboClick(sender); };
  LogChangesLed = pNewSwitch(this, ToolBar1, 100, [this](TObject* sender) { LogButtonPressed(sender); });
  SaveLogButton = pNewButton(this, ToolBar1, "Save Log", [this](TObject* sender) { SaveLogButtonClick(sender); });
  ClearLogButton = pNewButton(this, ToolBar1, "Clear Log", [this](TObject* sender) { ClearLogButtonClick(sender); });
  ClearLogFileButton =
      pNewButton(this, ToolBar1, "Clear Log File", [this](TObject* sender) { ClearLogFileButtonClick(sender); });
  StreamToFileCheck = new TCheckBox(this);
  StreamToFileCheck->SetParent(ToolBar1);
  StreamToFileCheck->SetCaption("Stream to file");
  StreamToFileCheck->SetWidth(110);
  StreamToFileCheck->OnClick = [this](TObject* sender) { StreamToFileCheckClick(sender); };

  ToolBar2 = new TToolBar(this);
  ToolBar2->SetParent(this);
  ForceLogButton = pNewSwitch(this, ToolBar2, 230, [this](TObject* sender) { ForceLogButtonLedClick(sender); });
  LogDigitalButton = pNewSwitch(this, ToolBar2, 120, [this](TObject* sender) { LogDigitalButtonLedClick(sender); });
  LogAnalogButton = pNewSwitch(this, ToolBar2, 120, [this](TObject* sender) { LogAnalogButtonLedClick(sender); });
  LogCounterButton = pNewSwitch(this, ToolBar2, 125, [this](TObject* sender) { LogCounterButtonLedClick(sender); });

  LogStatusBar = new TStatusBar(this);
  LogStatusBar->SetParent(this);
  LogStatusBar->Panels()->Add()->SetWidth(500);

  LogListGrid = new TStringGrid(this);
  LogListGrid->SetParent(this);
  LogListGrid->SetColCount(kColumnCount);
  // One header row plus one data row is the smallest grid used; vRefreshGrid keeps to the same
  // minimum when there is nothing to show.
  LogListGrid->SetRowCount(2);
  LogListGrid->SetFixedCols(0);
  LogListGrid->SetFixedRows(1);
  LogListGrid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect});
  for (int i = 0; i < kColumnCount; ++i) LogListGrid->SetCells(i, 0, kHeaders[i]);
  // No label stands by the filter: it is heard by the heading of the column
  // it narrows.
  vSetAccessibleName(SlaveListCombo, LogListGrid->Cells(1, 0));

  SaveLogDialog = new TSaveDialog(this);
  SaveLogDialog->DefaultExt = ".log";
  SaveLogDialog->Filter = "Vexon PC Log [*,log]|*.log";

  LogSaveTimer = new TTimer(this);
  LogSaveTimer->SetInterval(5000);
  LogSaveTimer->OnTimer = [this](TObject* sender) { LogSaveTimerTimer(sender); };
  LogGridUpdate = new TTimer(this);
  LogGridUpdate->SetInterval(1000);
  LogGridUpdate->OnTimer = [this](TObject* sender) { LogGridUpdateTimer(sender); };

  // Logging is on from the start, as every workspace load leaves it.
  vSetLogChanges(1);
  vSetForceLog(m_u8ForceLog);
  vSetLogDigital(m_u8LogDigital);
  vSetLogAnalog(m_u8LogAnalog);
  vSetLogCounter(m_u8LogCounter);

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
}

TActionLogForm::~TActionLogForm() {
  // Timers first, so no tick runs into a half-destroyed form; then the lines
  // still waiting go to their file. There is no one left to tell of a
  // failure at this point.
  LogSaveTimer->SetEnabled(false);
  LogGridUpdate->SetEnabled(false);
  if (!m_strLogFileName.empty()) bAppendStreamLines();
}

// ---- Entries -----------------------------------------------------------------

void TActionLogForm::vAddLogEntry(TMDIChild* pSlave, TVexonPort* pPort) {
  if (m_u8LogChanges != 1 || !LogChangesLed->bGetLedState()) return;
  if (m_u8ForceLog == 0 && !pPort->bValueChanged()) return;
  // Each port kind has its own switch, and a port of a kind not listed here is never logged, not
  // even with force logging on.
  const bool bEnabled = (pPort->u8Kind == TVexonPort::KIND_ANALOG && m_u8LogAnalog != 0) ||
                        (pPort->u8Kind == TVexonPort::KIND_DIGITAL && m_u8LogDigital != 0) ||
                        (pPort->u8Kind == TVexonPort::KIND_COUNTER && m_u8LogCounter != 0);
  if (!bEnabled) return;

  const TDateTime now = Now();
  String strMilliAmps;
  String strConverted;
  // Only an analog port fills both value columns. The other kinds leave the milliamp field empty
  // and put their plain number in the last column, so the line still has five fields.
  if (pPort->u8Kind == TVexonPort::KIND_ANALOG) {
    strMilliAmps = NorvaBase::strFloatToText(pPort->dGetValueMilliAmps(), 2);
    strConverted = NorvaBase::strFloatToText(pPort->dGetConvertedValue(), 2);
  } else {
    strConverted = NorvaBase::strIntToText(pPort->u32GetValue());
  }
  const String strSeparator = FIELD_SEPARATOR;
  vAppendLine(DateToStr(now) + " " + TimeToStr(now) + strSeparator + pSlave->Caption() + strSeparator +
              pSlave->strGetPortDescription(pPort->strId) + strSeparator + strMilliAmps + strSeparator + strConverted);
}

// Notes skip the switches, so they are recorded even while logging is off. The four separators in
// a row leave slave, port and milliamps empty and put the text in the fifth column.
void TActionLogForm::vAddNote(const String& strText) {
  const TDateTime now = Now();
  const String strSeparator = FIELD_SEPARATOR;
  vAppendLine(DateToStr(now) + " " + TimeToStr(now) + strSeparator + strSeparator + strSeparator + strSeparator +
              strText);
}

// Lets code without access to the form leave a note. While no form exists the note is dropped
// silently.
void vNoteNotDone(const String& strText) {
  if (ActionLogForm != nullptr) ActionLogForm->vAddNote(strText);
}

// The one way into the log for both readings and notes. At MAX_LOG_LINES the oldest line goes
// first, so the count stays at the limit. The stream queue is separate: a line pushed out of the
// view before the next save still reaches the file.
void TActionLogForm::vAppendLine(const String& strLine) {
  if (m_LogLines.Count() >= MAX_LOG_LINES) m_LogLines.Delete(0);
  m_LogLines.Add(strLine);
  m_u8GridDirty = 1;
  if (StreamToFileCheck->Checked() && !m_strLogFileName.empty()) {
    m_StreamLines.Add(strLine);
    m_u8StreamPending = 1;
  }
  // The status bar reads the file and may have to report it missing: that
  // waits for the grid refresh, outside the slave's answer handling.
}

void TActionLogForm::LogGridUpdateTimer(TObject*) {
  // However many lines arrived since the last tick, the grid is rebuilt once. An empty list is
  // skipped too, so code that clears the list has to refresh the grid itself, as vResetLog does.
  if (m_LogLines.Count() == 0 || m_u8GridDirty != 1) return;
  m_u8GridDirty = 0;
  vRefreshGrid();
  vUpdateStatusBar();
}

// Rebuilds the grid from the whole list. Filter index 0 takes all lines, a higher one only those
// whose second field equals the chosen caption, and -1 (nothing selected) takes none.
void TActionLogForm::vRefreshGrid() {
  const int iFilter = SlaveListCombo->ItemIndex();
  const String strSlave = SlaveListCombo->Text();
  TStringList fields;
  std::vector<String> chosen;
  for (int i = 0; iFilter >= 0 && i < m_LogLines.Count(); ++i) {
    const String strLine = m_LogLines[i];
    if (iFilter != 0) {
      NorvaBase::vSplitText(strLine, FIELD_SEPARATOR, &fields);
      if (fields.Count() < 2 || fields[1] != strSlave) continue;
    }
    chosen.push_back(strLine);
  }
  // The rows go straight to their new count: the current row, where a
  // reader is in the log, stays unless the log got shorter than it.
  LogListGrid->SetRowCount(std::max(2, static_cast<int>(chosen.size()) + 1));
  // With no chosen lines, row 1 still exists and would go on showing the text of an earlier line
  // if it were not blanked.
  for (int i = 0; i < kColumnCount; ++i) LogListGrid->SetCells(i, 1, "");
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    NorvaBase::vSplitText(chosen[i], FIELD_SEPARATOR, &fields);
    for (int c = 0; c < kColumnCount && c < fields.Count(); ++c) {
      LogListGrid->SetCells(c, static_cast<int>(i) + 1, fields[c]);
    }
  }
}

// Refills the filter and keeps the user's choice by caption rather than by index, because
// positions shift when slaves come and go. If the caption is gone, the filter falls back to all
// slaves. A slave that was renamed counts as gone.
void TActionLogForm::vUpdateSlaveList() {
  const String strKept = SlaveListCombo->ItemIndex() > 0 ? SlaveListCombo->Text() : String();
  TStrings* pItems = SlaveListCombo->Items();
  pItems->Clear();
  pItems->Add("[All Slaves]");
  if (m_pSlaveList != nullptr) {
    for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) pItems->Add(m_pSlaveList->pGetItem(i)->Caption());
  }
  const int iKept = strKept.empty() ? -1 : pItems->IndexOf(strKept);
  // Index 0 is the entry for all slaves, so only a match above it counts as a slave found again.
  SlaveListCombo->SetItemIndex(iKept > 0 ? iKept : 0);
  vRefreshGrid();
}

void TActionLogForm::SlaveListComboClick(TObject*) { vRefreshGrid(); }

// Also serves as the check that the log file can still be reached: if its size cannot be read, the
// file is given up through vReportAccessFault, which calls back here to redraw the panel.
void TActionLogForm::vUpdateStatusBar() {
  const String strView = "[View: " + NorvaBase::strIntToText(m_LogLines.Count()) + " lines]";
  if (m_strLogFileName.empty()) {
    LogStatusBar->Panels()->Items(0)->SetText("[No file] " + strView);
    return;
  }
  if (!bReadLogFileSize()) {
    vReportAccessFault();
    return;
  }
  LogStatusBar->Panels()->Items(0)->SetText(m_strLogFileName + " (" + NorvaBase::strIntToText(m_u32LastFileSize) +
                                            " bytes)] " + strView);
}

// ---- Switches ----------------------------------------------------------------

void TActionLogForm::vSetSwitch(std::uint8_t& u8Field, TLed* pLed, const char* pszText, std::uint8_t u8On) {
  u8Field = u8On;
  pLed->vSetLedState(u8On != 0);
  pLed->vSetLedText(String(pszText) + (u8On != 0 ? " [ON]" : " [OFF]"));
}

void TActionLogForm::vSetLogChanges(std::uint8_t u8On) { vSetSwitch(m_u8LogChanges, LogChangesLed, "Loggin", u8On); }
void TActionLogForm::vSetForceLog(std::uint8_t u8On) {
  vSetSwitch(m_u8ForceLog, ForceLogButton, "Force loggin on every update", u8On);
}
void TActionLogForm::vSetLogDigital(std::uint8_t u8On) { vSetSwitch(m_u8LogDigital, LogDigitalButton, "Log Digital", u8On); }
void TActionLogForm::vSetLogAnalog(std::uint8_t u8On) { vSetSwitch(m_u8LogAnalog, LogAnalogButton, "Log Analog", u8On); }
void TActionLogForm::vSetLogCounter(std::uint8_t u8On) { vSetSwitch(m_u8LogCounter, LogCounterButton, "Log Counter", u8On); }

void TActionLogForm::LogButtonPressed(TObject*) { vSetLogChanges(u8Flag(m_u8LogChanges == 0)); }
void TActionLogForm::ForceLogButtonLedClick(TObject*) { vSetForceLog(u8Flag(m_u8ForceLog == 0)); }
void TActionLogForm::LogDigitalButtonLedClick(TObject*) { vSetLogDigital(u8Flag(m_u8LogDigital == 0)); }
void TActionLogForm::LogAnalogButtonLedClick(TObject*) { vSetLogAnalog(u8Flag(m_u8LogAnalog == 0)); }
void TActionLogForm::LogCounterButtonLedClick(TObject*) { vSetLogCounter(u8Flag(m_u8LogCounter == 0)); }

// ---- Files -------------------------------------------------------------------

bool TActionLogForm::bNamesExistingFile() const { return !m_strLogFileName.empty() && FileExists(m_strLogFileName); }

// Lines still queued belong to the old file, so they are appended there before the name changes.
// Choosing the same name again does nothing and leaves the queue for the timer.
void TActionLogForm::vChangeLogFileName(const String& strFileName) {
  if (strFileName == m_strLogFileName) return;
  if (!m_strLogFileName.empty() && !bAppendStreamLines()) {
    // Kept waiting; they go to the next file rather than nowhere.
    NorvaBase::vShowErrorMessage(kStreamError);
  }
  m_strLogFileName = strFileName;
}

// Accepts only a file that exists; otherwise the form ends up with no file and streaming off.
// Nothing is created here.
void TActionLogForm::vSetLogFileName(const String& strFileName) {
  if (!strFileName.empty() && FileExists(strFileName)) {
    vChangeLogFileName(strFileName);
  } else {
    vChangeLogFileName("");
    StreamToFileCheck->SetChecked(false);
  }
  vUpdateStatusBar();
}

bool TActionLogForm::bReadLogFileSize() {
  // Opening for both reading and writing fails on a missing file instead of creating it, and also
  // fails on one that may not be written, so a read-only log counts as an access fault.
  std::fstream file(m_strLogFileName, std::ios::in | std::ios::out | std::ios::binary);
  if (!file || !FileExists(m_strLogFileName)) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < 0) return false;
  m_u32LastFileSize = static_cast<std::uint32_t>(size);
  return true;
}

void TActionLogForm::vReportAccessFault() {
  // The name must be cleared before the status bar is updated. Otherwise vUpdateStatusBar would
  // try the same file, fail and call this method again without end.
  m_strLogFileName.clear();
  StreamToFileCheck->SetChecked(false);
  vUpdateStatusBar();
  NorvaBase::vShowErrorMessage(kAccessError);
}

// Empties the file, or creates it when it does not exist yet; StreamToFileCheckClick relies on
// this for a new name.
void TActionLogForm::vTruncateLogFile() {
  std::ofstream file(m_strLogFileName, std::ios::out | std::ios::trunc | std::ios::binary);
  // Closed before the test so that an error on closing is caught as well.
  file.close();
  if (!file || !FileExists(m_strLogFileName)) vReportAccessFault();
}

// Replaces the file with the lines now in memory, one tab between fields. Lines already trimmed
// from the view are therefore not in the result, and an empty log writes an empty file.
void TActionLogForm::vSaveLogToFile() {
  String strBytes;
  for (int i = 0; i < m_LogLines.Count(); ++i) {
    strBytes += NorvaBase::strReplaceAll(m_LogLines[i], FIELD_SEPARATOR, "\t") + "\r\n";
  }
  try {
    vReplaceFile(m_strLogFileName, strBytes);
  } catch (const Exception&) {
    vReportAccessFault();
    return;
  }
  vUpdateStatusBar();
}

// Writes the queue as one batch and empties it only after the file closed without error. On
// failure it returns false with the queue intact, so the caller can report it and the lines can be
// written later. An empty queue counts as success without touching the file.
bool TActionLogForm::bAppendStreamLines() {
  if (m_StreamLines.Count() == 0) return true;
  String strBytes;
  for (int i = 0; i < m_StreamLines.Count(); ++i) {
    strBytes += NorvaBase::strReplaceAll(m_StreamLines[i], FIELD_SEPARATOR, "\t\t") + "\r\n";
  }
  namespace fs = std::filesystem;
  std::error_code error;
  // Only an existing regular file takes lines: a vanished file is not
  // silently created again, a directory is refused.
  if (!FileExists(m_strLogFileName)) return false;
  // Taken before writing, as both the point to cut back to and the base of the new size: 1000
  // bytes plus a batch of 120 gives 1120 without reading the file again.
  const std::uintmax_t oldSize = fs::file_size(m_strLogFileName, error);
  if (error) return false;
  std::ofstream file(m_strLogFileName, std::ios::out | std::ios::app | std::ios::binary);
  if (!file) return false;
  file.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
  file.close();
  if (!file) {
    // A short write would leave half a line that the next batch then
    // continues: cut the file back so the whole batch can be retried.
    fs::resize_file(m_strLogFileName, oldSize, error);
    return false;
  }
  m_u32LastFileSize = static_cast<std::uint32_t>(oldSize + strBytes.size());
  m_StreamLines.Clear();
  return true;
}

void TActionLogForm::LogSaveTimerTimer(TObject*) {
  const bool bDue = StreamToFileCheck->Checked() && m_u8StreamPending == 1;
  m_u8StreamPending = 0;
  if (!bDue || bAppendStreamLines()) return;
  // Still waiting: the next tick after streaming is ticked again retries.
  m_u8StreamPending = 1;
  // Streaming goes off before the message appears, so a tick that comes while it is shown does not
  // try the file again and report a second time.
  StreamToFileCheck->SetChecked(false);
  NorvaBase::vShowErrorMessage(kStreamError);
}

// ---- Commands ----------------------------------------------------------------

void TActionLogForm::SaveLogButtonClick(TObject*) {
  if (!SaveLogDialog->Execute()) return;
  const String strChosen = SaveLogDialog->FileName;
  if (FileExists(strChosen) &&
      !NorvaBase::bAskQuestion("File already exists. Do you want to overwrite selected log file?")) {
    return;
  }
  // The chosen file also becomes the current log file, so later streaming appends to it.
  vChangeLogFileName(strChosen);
  vSaveLogToFile();
}

void TActionLogForm::ClearLogButtonClick(TObject*) {
  if (NorvaBase::bAskQuestion("Are you sure you want to clear log?")) vResetLog();
}

void TActionLogForm::vResetLog() {
  // The queue is emptied before the save, or lines from the cleared log would be appended to the
  // fresh file on a later tick. While streaming is on, saving the now empty list empties the file
  // too; with streaming off the file is left alone.
  m_StreamLines.Clear();
  m_u8StreamPending = 0;
  m_LogLines.Clear();
  m_u8GridDirty = 0;
  if (StreamToFileCheck->Checked() && !m_strLogFileName.empty()) vSaveLogToFile();
  vRefreshGrid();
  vUpdateStatusBar();
}

// Empties only the file. The lines in the view stay, and so do queued ones, which can still be
// appended afterwards.
void TActionLogForm::ClearLogFileButtonClick(TObject*) {
  if (m_strLogFileName.empty()) return;
  if (!NorvaBase::bAskQuestion("Are you sure you want to clear log file?")) return;
  vTruncateLogFile();
  vUpdateStatusBar();
}

// Ticking the box needs a file that exists. If the current name has none, the user picks one: a
// new name is created empty, and for an existing file the answer decides between clearing it and
// appending after its present content.
void TActionLogForm::StreamToFileCheckClick(TObject*) {
  if (!StreamToFileCheck->Checked()) return;
  if (!bNamesExistingFile() && SaveLogDialog->Execute()) {
    vChangeLogFileName(SaveLogDialog->FileName);
    if (!FileExists(m_strLogFileName) ||
        NorvaBase::bAskQuestion("File already exists. Do you want to clear current log file?")) {
      vTruncateLogFile();
    }
  }
  // Catches a cancelled dialog as well as a file that could not be created, so streaming does not
  // stay ticked without a file.
  if (!bNamesExistingFile()) StreamToFileCheck->SetChecked(false);
  vUpdateStatusBar();
}

// ---- Window ------------------------------------------------------------------

void TActionLogForm::FormShow(TObject*) {
  // The grid fills the client area before FormResize divides its width into columns.
  LogListGrid->SetAlign(alClient);
  vUpdateSlaveList();
  vUpdateStatusBar();
  vSetForceLog(m_u8ForceLog);
  vSetLogDigital(m_u8LogDigital);
  vSetLogAnalog(m_u8LogAnalog);
  vSetLogCounter(m_u8LogCounter);
  FormResize(this);
}

void TActionLogForm::FormResize(TObject*) {
  // Whole-number division: a grid 718 wide gives five columns of 143 and leaves 3 unused.
  const int iWidth = LogListGrid->Width() / kColumnCount;
  for (int i = 0; i < kColumnCount; ++i) LogListGrid->SetColWidths(i, iWidth);
}

// ---- Workspace ---------------------------------------------------------------

void TActionLogForm::vSaveToNode(TXMLNode* pNode) const {
  pNode->AddAttribute("TOP", NorvaBase::strIntToText(Top()));
  pNode->AddAttribute("LEFT", NorvaBase::strIntToText(Left()));
  pNode->AddAttribute("WIDTH", NorvaBase::strIntToText(Width()));
  pNode->AddAttribute("HEIGHT", NorvaBase::strIntToText(Height()));
  pNode->AddAttribute("VISIBLE", Visible() ? "1" : "0");
  pNode->AddAttribute("LOG_FILENAME", m_strLogFileName);
  pNode->AddAttribute("STREAM_TO_FILE", StreamToFileCheck->Checked() ? "1" : "0");
  pNode->AddAttribute("LOG_CHANGES", NorvaBase::strBoolToText(m_u8LogChanges));
  pNode->AddAttribute("FORCE_LOG", NorvaBase::strBoolToText(m_u8ForceLog));
  pNode->AddAttribute("LOG_DIGITAL", NorvaBase::strBoolToText(m_u8LogDigital));
  pNode->AddAttribute("LOG_ANALOG", NorvaBase::strBoolToText(m_u8LogAnalog));
  pNode->AddAttribute("LOG_COUNTER", NorvaBase::strBoolToText(m_u8LogCounter));
}

// Restores what vSaveToNode wrote. When attributes are missing, logging of changes, force logging
// and streaming come out off, while the three port kinds come out on.
void TActionLogForm::vLoadFromNode(TXMLNode* pNode) {
  vRestoreWindowPlace(*this, pNode, pNode->i32GetAttributeInt("VISIBLE", Visible() ? 1 : 0) != 0);
  vSetLogFileName(pNode->strGetAttributeValue("LOG_FILENAME", ""));
  // Must follow vSetLogFileName, because the box is ticked only if the restored name points to an
  // existing file. A workspace whose log file has since been deleted loads with streaming off.
  StreamToFileCheck->SetChecked(pNode->i32GetAttributeInt("STREAM_TO_FILE", 0) != 0 && bNamesExistingFile());
  vSetLogChanges(u8Flag(pNode->i32GetAttributeInt("LOG_CHANGES", 0) != 0));
  vSetForceLog(u8Flag(pNode->i32GetAttributeInt("FORCE_LOG", 0) != 0));
  vSetLogDigital(u8Flag(pNode->i32GetAttributeInt("LOG_DIGITAL", 1) != 0));
  vSetLogAnalog(u8Flag(pNode->i32GetAttributeInt("LOG_ANALOG", 1) != 0));
  vSetLogCounter(u8Flag(pNode->i32GetAttributeInt("LOG_COUNTER", 1) != 0));
}
