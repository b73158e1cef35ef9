// TDataTracker: the trace of the traffic between the program and the slaves,
// one time-stamped line per text sent, answer received, failed exchange or
// modem command. Closing the window only hides it; tracing goes on.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/Bars.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// Line kinds of vAddLine.
enum : std::uint8_t { DT_RX = 0, DT_TX = 1, DT_ERR = 2 };

// One instance, created at start-up; GUI thread only (the COM layer's events
// reach its callers through synchronous hand-overs).
class TDataTracker : public TForm {
 public:
  static constexpr int MAX_LINES = 500;

  explicit TDataTracker(TComponent* owner);

  // Appends "[hh:mm:ss] RX: ", "TX: " or "ERR: " and the text when that
  // kind's check box is checked; an unknown kind adds nothing. The memo keeps
  // the newest MAX_LINES lines (a text with line breaks adds several); a line
  // not added still drops the oldest when MAX_LINES are held.
  // While the window is hidden the lines wait outside the memo, which gets
  // them when shown: drawing a hidden log line by line cost the desk most
  // of its GUI thread.
  void vAddLine(const String& strText, std::uint8_t u8Kind);

  TMemo* Memo;
  TToolBar* ToolBar;
  TCheckBox* LogRx;
  TCheckBox* LogTx;
  TCheckBox* LogErr;
  TButton* ClearLogButton;

  void ClearLogButtonClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormShow(TObject* Sender);

 private:
  // The memo's lines while hidden, as the memo holds them (a text with line
  // breaks is several lines). Empty while m_bMemoHoldsLines.
  std::deque<String> m_HiddenLines;
  bool m_bMemoHoldsLines = true;
};

// The one instance, created at start-up.
extern TDataTracker* DataTracker;
