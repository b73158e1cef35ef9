// The class library's up-down arrows and track bar (slider), as the select
// dialogs use them.
#pragma once

#include <algorithm>
#include <functional>

#include "platform/Controls.h"

class TEdit;

enum TUpDownDirection { updNone, updUp, updDown };
enum TUDBtnType { btNext, btPrev };
using TUDChangingEvent =
    std::function<void(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)>;
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// Up and down arrows over Min..Max. A press of an arrow (by the operator, or
// Click from code) moves the position by Increment, stopping at the end of
// the range; it asks OnChangingEx whether the new position is allowed and,
// when it is, Position changes, the associated edit shows it and OnClick
// fires. An arrow at its end of the range does nothing. Setting Position
// from code asks nobody and fires nothing. A number typed into the
// associated edit within Min..Max is the position, as with the class
// library's buddy edit. GUI thread only.
class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);

  int Min() const { return m_iMin; }
  int Max() const { return m_iMax; }
  void SetMin(int min) { m_iMin = min; }
  void SetMax(int max) { m_iMax = max; }
  // Below 1 counts as 1.
  int Increment() const { return m_iIncrement; }
  void SetIncrement(int increment) { m_iIncrement = std::max(increment, 1); }
  int Position() const;
  // Kept within Min..Max.
  void SetPosition(int position);
  // The edit that shows the position (not owned; may be null); its Up and
  // Down keys click the arrows.
  void SetAssociate(TEdit* pEdit);
  // An edit that shows a value of its own beside the arrows (not owned; may
  // be null): its Up and Down keys click them, and it shows no position.
  void SetArrowKeysEdit(TEdit* pEdit);
  void Click(TUDBtnType button);

  TUDChangingEvent OnChangingEx;
  TUDClickEvent OnClick;

 private:
  TEdit* m_pAssociate = nullptr;
  int m_iIncrement = 1;
  int m_iMin = 0;
  int m_iMax = 100;
  int m_iPosition = 0;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

// A slider over Min..Max; OnChange fires after every change of Position,
// from the operator or from code. A vertical bar has Min at its top.
class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);

  int Min() const { return m_iMin; }
  int Max() const { return m_iMax; }
  void SetRange(int min, int max);
  int Position() const { return m_iPosition; }
  // Kept within Min..Max.
  void SetPosition(int position);
  void SetOrientation(TTrackBarOrientation orientation);
  // A tick mark every Frequency positions, below (right of) the bar; below 1 counts as 1.
  int Frequency() const { return m_iFrequency; }
  void SetFrequency(int frequency);
  // What the arrow keys (LineSize) and Page Up and Down (PageSize) move the
  // position by; below 1 counts as 1.
  int LineSize() const { return m_iLineSize; }
  void SetLineSize(int lineSize);
  int PageSize() const { return m_iPageSize; }
  void SetPageSize(int pageSize);
  // A number the owner keeps with the control.
  int Tag = 0;

  TNotifyEvent OnChange;

 private:
  int m_iMin = 0;
  int m_iMax = 10;
  int m_iPosition = 0;
  int m_iFrequency = 1;
  int m_iLineSize = 1;
  int m_iPageSize = 10;
};
