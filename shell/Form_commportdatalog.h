// TCommPortDataLogForm: the raw serial traffic of the COM-port slots, one tab
// per slot, copied once a second from each serial port's debug buffers, and
// one slot's log saved as a text file.
#pragma once

#include <cstdint>

#include "comm/Commport.h"
#include "comm/Tcomport.h"
#include "foundation/DynamicList.h"
#include "platform/Bars.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

// One slot's log: its serial port (lent by the COM-port layer) and the memo
// showing it (owned by the form).
struct TDataLogListItem {
  TCommPort* pCommPort = nullptr;
  TMemo* pMemo = nullptr;
};
using TDataLogList = TDynamicList<TDataLogListItem>;

// One instance, created at start-up; GUI thread only. The COM-port layer is
// lent (null until vSetPorts) and must outlive the form's timer or be
// replaced by another vSetPorts.
class TCommPortDataLogForm : public TForm {
 public:
  // A memo longer than this loses its oldest part before the next chunk.
  static constexpr std::size_t TRIM_ABOVE = 5000;

  explicit TCommPortDataLogForm(TComponent* owner);
  ~TCommPortDataLogForm() override;

  // A tab and a memo per slot, in the layer's order; starts the copying.
  void vSetPorts(TComPort* pPorts);
  // The memo a mouse button was last pressed on since the last menu action.
  TMemo* pGetCurrentMemo() const { return m_pCurrentMemo; }
  TDataLogList* pGetLogList() { return &m_LogList; }

  TToolBar* ToolBar;
  TCheckBox* LogCommPortDataCheck;
  TCheckBox* TimeStampModeCheck;
  TCheckBox* AddDirectionTagCheck;
  TCheckBox* LogRxOnlyCheck;
  TPageControl* PageControl;
  TTimer* LogTimer;
  TPopupMenu* LogPopupMenu;
  TSaveDialog* SaveDialog;

  void LogTimerTimer(TObject* Sender);
  void TimeStampModeCheckClick(TObject* Sender);
  void ClearLogMenuItemClick(TObject* Sender);
  void SaveLogToFileMenuItemClick(TObject* Sender);
  void LogMemoKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void LogMemoMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

 private:
  // Escapes the chunk and adds it to the memo by the time-stamp mode.
  void vLogChunk(TMemo* pMemo, const String& strChunk, const String& strTag);

  TComPort* m_pPorts = nullptr;
  TDataLogList m_LogList{"TCommPortDataLogForm::LogList"};
  TMemo* m_pCurrentMemo = nullptr;
};

// The one instance, created at start-up.
extern TCommPortDataLogForm* CommPortDataLogForm;
