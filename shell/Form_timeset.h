// TTimeSet: turns hours, minutes and seconds into a timer's interval and
// shows the time on a status bar panel.
#pragma once

#include "platform/Forms.h"
#include "platform/Sliders.h"
#include "platform/StdCtrls.h"

class TStatusPanel;
class TTimer;

// One instance, created at start-up; GUI thread only. The target timer and
// status panel are lent (either may be null: "Set" then skips it).
class TTimeSet : public TForm {
 public:
  explicit TTimeSet(TComponent* owner);

  void vSetTarget(TTimer* pTimer, TStatusPanel* pPanel);

  TGroupBox* HoursBox;
  TGroupBox* MinutesBox;
  TGroupBox* SecondsBox;
  TEdit* HEdit;
  TEdit* MEdit;
  TEdit* SEdit;
  TUpDown* HScroll;
  TUpDown* MScroll;
  TUpDown* SScroll;
  TButton* SetButton;
  TButton* CancelButton;

  void SetButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);
  // Seconds and minutes carry into the next field at 60.
  void SScrollClick(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
  void MScrollClick(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);

 private:
  TTimer* m_pTimer = nullptr;
  TStatusPanel* m_pPanel = nullptr;
};

// The time text of three fields as entered: each shorter than 2 characters
// gets a leading "0"; joined by ":".
String strTimeSetText(const String& strHours, const String& strMinutes, const String& strSeconds);

// The one instance, created at start-up.
extern TTimeSet* TimeSet;
