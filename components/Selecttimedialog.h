// TSelectTimeDialog: picks a time of day or a time span as hours, minutes
// and seconds, never below a lowest allowed time; its window
// TSelectTimeDialogForm lives for one modal run.
#pragma once

#include <cstdint>

#include "foundation/TimeOfDay.h"
#include "platform/Sliders.h"
#include "platform/Forms.h"
#include "platform/Sets.h"
#include "platform/StdCtrls.h"

enum TdTimeSelectionItem { tsiHOUR, tsiMIN, tsiSEC };
using TdTimeSelectionItems = TSet<TdTimeSelectionItem>;

// Owned by the application for one Execute. GUI thread.
class TSelectTimeDialogForm : public TForm {
 public:
  explicit TSelectTimeDialogForm(TComponent* AOwner);

  // Before showing: the fields offered, the time shown and the lowest time.
  void vSetUp(TdTimeSelectionItems items, const TTimeOfDay& time, const TTimeOfDay& minTime);
  TTimeOfDay GetTime() const { return time_; }
  bool bGetResult() const { return bResult_; }
  // Centred on the screen once sized on showing; else where it was placed.
  bool bCenterOnScreen = false;

  TGroupBox* HourBox;
  TGroupBox* MinBox;
  TGroupBox* SecBox;
  TEdit* HourEdit;
  TEdit* MinEdit;
  TEdit* SecEdit;
  TUpDown* HourArrows;
  TUpDown* MinArrows;
  TUpDown* SecArrows;
  TButton* SetButton;
  TButton* CancelButton;

  void FormShow(TObject* Sender);
  void SetButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);
  // An arrow may move only while the whole time it shows stays at or above
  // the lowest time.
  void HourArrowsChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
  void MinArrowsChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
  void SecArrowsChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);

 private:
  bool bAtLeastMin(int iHour, int iMinute, int iSecond) const;

  TdTimeSelectionItems items_;
  TTimeOfDay time_;
  TTimeOfDay minTime_;
  bool bResult_ = false;
};

// The caller sets Time (and the lowest time), runs Execute, and reads Time
// back; it holds the window's time also after Cancel. GUI thread.
class TSelectTimeDialog : public TComponent {
 public:
  explicit TSelectTimeDialog(TComponent* AOwner) : TComponent(AOwner) {}

  TTimeOfDay Time;
  TdTimeSelectionItems TimeSelectionItems{tsiHOUR, tsiMIN, tsiSEC};
  String Caption = "Select time";
  int Left = 0;
  int Top = 0;
  // Centred on the screen; else at Left and Top.
  bool Centered = true;

  // Through the time-of-day setters: kept within 23, 59 and 59.
  void vSetMinHours(std::uint32_t u32Hours) { minTime_.vSetHour(u32Hours); }
  void vSetMinMins(std::uint32_t u32Minutes) { minTime_.vSetMinute(u32Minutes); }
  void vSetMinSecs(std::uint32_t u32Seconds) { minTime_.vSetSecond(u32Seconds); }
  std::uint32_t u32GetMinHours() const { return minTime_.u32GetHour(); }
  std::uint32_t u32GetMinMins() const { return minTime_.u32GetMinute(); }
  std::uint32_t u32GetMinSecs() const { return minTime_.u32GetSecond(); }

  // Shows the window modally; true after Set.
  bool Execute();
  // The window while Execute runs, else null.
  TSelectTimeDialogForm* pGetWindow() const { return pWindow_; }

 private:
  TTimeOfDay minTime_;
  TSelectTimeDialogForm* pWindow_ = nullptr;
};
