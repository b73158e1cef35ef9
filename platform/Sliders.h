// The class library's up-down arrows and track bar (slider), as the select
// dialogs use them.
#pragma once

#include <functional>

#include "platform/Controls.h"

class TEdit;

enum TUpDownDirection { updNone, updUp, updDown };
enum TUDBtnType { btNext, btPrev };
using TUDChangingEvent =
    std::function<void(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)>;

// Up and down arrows over Min..Max. A press of an arrow (by the operator, or
// Click from code) asks OnChangingEx whether the new position is allowed;
// when it is, Position changes and the associated edit shows it. An arrow
// at its end of the range does nothing. Setting Position from code asks
// nobody. A number typed into the associated edit within Min..Max is the
// position, as with the class library's buddy edit. GUI thread only.
class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);

  int Min() const { return m_iMin; }
  int Max() const { return m_iMax; }
  void SetMin(int min) { m_iMin = min; }
  void SetMax(int max) { m_iMax = max; }
  int Position() const;
  // Kept within Min..Max.
  void SetPosition(int position);
  // The edit that shows the position (not owned; may be null).
  void SetAssociate(TEdit* pEdit);
  void Click(TUDBtnType button);

  TUDChangingEvent OnChangingEx;

 private:
  TEdit* m_pAssociate = nullptr;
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
  // A number the owner keeps with the control.
  int Tag = 0;

  TNotifyEvent OnChange;

 private:
  int m_iMin = 0;
  int m_iMax = 10;
  int m_iPosition = 0;
};
