// TActionLogForm: the log of port values of the slaves. Every slave window
// hands it the values stored into its input ports; it keeps the newest 501
// as timestamped lines, shows them in a grid that can be narrowed to one
// slave, saves them as text and can append new ones to a log file every
// 5 seconds (streaming).
#pragma once

#include <cstdint>

#include "components/Led.h"
#include "foundation/DynamicList.h"
#include "platform/Bars.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "platform/StringList.h"

class TMDIChild;
class TVexonPort;
class TXMLNode;

// GUI thread only. The slave window list is the main window's, lent for the
// form's life. Lines live in memory; a log file is touched only by Save Log,
// Clear Log File, streaming and the status bar's size read, each opening and
// closing it within the one operation.
// Files: Save Log replaces the file whole or not at all; a streamed batch
// is appended whole or the file is cut back to its old size and the lines
// stay waiting. Waiting lines go to the file they were logged for before the
// log file changes and when the form is destroyed; Clear Log drops them.
// A file that cannot be read or created gives "Error while trying to access
// log file!", forgets the file and unticks streaming; a failed append gives
// "Error during streamed log! Setting stream to off.".
class TActionLogForm : public TForm {
 public:
  explicit TActionLogForm(TComponent* owner);
  ~TActionLogForm() override;

  static constexpr int MAX_LOG_LINES = 501;
  static constexpr const char* FIELD_SEPARATOR = "#LOG#";

  TToolBar* ToolBar1;
  TComboBox* SlaveListCombo;
  TLed* LogChangesLed;
  TButton* SaveLogButton;
  TButton* ClearLogButton;
  TButton* ClearLogFileButton;
  TCheckBox* StreamToFileCheck;
  TToolBar* ToolBar2;
  TLed* ForceLogButton;
  TLed* LogDigitalButton;
  TLed* LogAnalogButton;
  TLed* LogCounterButton;
  TStringGrid* LogListGrid;
  TStatusBar* LogStatusBar;
  TSaveDialog* SaveLogDialog;
  TTimer* LogSaveTimer;
  TTimer* LogGridUpdate;

  void vSetSlaveList(TDynamicList<TMDIChild>* pSlaveList) { m_pSlaveList = pSlaveList; }

  // The slave windows' port-event callback. Never opens a box: the status
  // bar (which reads the file's size) follows on the next grid refresh.
  void vAddLogEntry(TMDIChild* pSlave, TVexonPort* pPort);
  // A line of the program's own, whatever the switches say: its text in the
  // last field, the slave and port fields empty (an action's work that was
  // not done).
  void vAddNote(const String& strText);
  // Refills the slave filter, keeping the chosen slave while its caption is
  // still among the slave windows.
  void vUpdateSlaveList();
  // Empties the log and drops lines waiting for the file; with streaming on
  // the file is emptied too.
  void vResetLog();
  void vRefreshGrid();
  void vUpdateStatusBar();
  // Writes the whole log, one TAB between fields, to LogFileName.
  void vSaveLogToFile();
  // Keeps the name only when such a file exists; else no file and streaming
  // off.
  void vSetLogFileName(const String& strFileName);
  String strGetLogFileName() const { return m_strLogFileName; }
  std::uint32_t u32GetLastFileSize() const { return m_u32LastFileSize; }
  std::uint32_t u32GetLineCount() const { return static_cast<std::uint32_t>(m_LogLines.Count()); }

  // The switches: each sets its field, its LED's state and "[ON]"/"[OFF]" text.
  void vSetLogChanges(std::uint8_t u8On);
  void vSetForceLog(std::uint8_t u8On);
  void vSetLogDigital(std::uint8_t u8On);
  void vSetLogAnalog(std::uint8_t u8On);
  void vSetLogCounter(std::uint8_t u8On);
  std::uint8_t u8GetLogChanges() const { return m_u8LogChanges; }
  std::uint8_t u8GetForceLog() const { return m_u8ForceLog; }
  std::uint8_t u8GetLogDigital() const { return m_u8LogDigital; }
  std::uint8_t u8GetLogAnalog() const { return m_u8LogAnalog; }
  std::uint8_t u8GetLogCounter() const { return m_u8LogCounter; }

  // The workspace section ACTION_LOG. Reading: a missing or non-numeric
  // position, size or visibility keeps the window's own; streaming is ticked
  // only for an existing file, without a dialog.
  void vSaveToNode(TXMLNode* pNode) const;
  void vLoadFromNode(TXMLNode* pNode);
  // Settings changed: the log has none.
  void vUpdate() {}

  // ---- Event handlers
  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
  void SlaveListComboClick(TObject* Sender);
  void LogButtonPressed(TObject* Sender);
  void ForceLogButtonLedClick(TObject* Sender);
  void LogDigitalButtonLedClick(TObject* Sender);
  void LogAnalogButtonLedClick(TObject* Sender);
  void LogCounterButtonLedClick(TObject* Sender);
  void SaveLogButtonClick(TObject* Sender);
  void ClearLogButtonClick(TObject* Sender);
  void ClearLogFileButtonClick(TObject* Sender);
  void StreamToFileCheckClick(TObject* Sender);
  void LogSaveTimerTimer(TObject* Sender);
  void LogGridUpdateTimer(TObject* Sender);

 private:
  // Into the log, the oldest line dropped past MAX_LOG_LINES, and waiting
  // for the file when streaming.
  void vAppendLine(const String& strLine);
  void vSetSwitch(std::uint8_t& u8Field, TLed* pLed, const char* pszText, std::uint8_t u8On);
  bool bNamesExistingFile() const;
  // Changes the log file, first appending the lines waiting for the old one.
  void vChangeLogFileName(const String& strFileName);
  // Creates the file anew, empty.
  void vTruncateLogFile();
  // Opens the file for reading and writing to take its size.
  bool bReadLogFileSize();
  void vReportAccessFault();
  // Appends every waiting line as one batch; false (file as it was, lines
  // still waiting) when the file cannot take it whole.
  bool bAppendStreamLines();

  TDynamicList<TMDIChild>* m_pSlaveList = nullptr;
  TStringList m_LogLines;
  TStringList m_StreamLines;
  String m_strLogFileName;
  std::uint32_t m_u32LastFileSize = 0;
  std::uint8_t m_u8LogChanges = 1;
  std::uint8_t m_u8StreamPending = 0;
  std::uint8_t m_u8GridDirty = 0;
  std::uint8_t m_u8ForceLog = 0;
  std::uint8_t m_u8LogDigital = 1;
  std::uint8_t m_u8LogAnalog = 1;
  std::uint8_t m_u8LogCounter = 1;
};

// The one instance, created at start-up.
extern TActionLogForm* ActionLogForm;

// Names an action's work that was not done (a mail not sent, a program not
// run) in the action log, when there is one, so none vanishes untold.
void vNoteNotDone(const String& strText);
