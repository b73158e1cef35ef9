// The class library's scroll bar control.
#pragma once

#include "platform/Controls.h"

enum TScrollBarKind { sbHorizontal, sbVertical };

// Position stays within Min..Max: a position set outside is pulled to the
// nearer end. OnChange fires after every change of Position, whether the
// operator moved the bar or the code set it, and not when the position stays.
// Narrowing the range pulls the position in (and fires OnChange). GUI thread
// only; the owner or parent deletes it.
class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);

  TScrollBarKind Kind() const { return m_Kind; }
  void SetKind(TScrollBarKind kind);
  int Position() const { return m_iPosition; }
  void SetPosition(int position);
  int Min() const { return m_iMin; }
  int Max() const { return m_iMax; }
  // A Max below Min is raised to Min.
  void SetMin(int min);
  void SetMax(int max);
  int SmallChange() const { return m_iSmallChange; }
  void SetSmallChange(int change);
  int LargeChange() const { return m_iLargeChange; }
  void SetLargeChange(int change);
  int PageSize() const { return m_iPageSize; }
  void SetPageSize(int size) { m_iPageSize = size; }

  TNotifyEvent OnChange;

 private:
  void vApplyRange();
  void vFromWidget(int position);

  TScrollBarKind m_Kind = sbHorizontal;
  int m_iPosition = 0;
  int m_iMin = 0;
  int m_iMax = 100;
  int m_iSmallChange = 1;
  int m_iLargeChange = 1;
  int m_iPageSize = 0;
};
