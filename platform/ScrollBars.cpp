/*
 * Keeps a scroll bar's range and position in its own fields and mirrors them into a QScrollBar. A
 * move by the operator and a set from code both end in SetPosition, which clamps, stores, updates
 * the widget with its signals blocked so that the change does not come back, and then calls
 * OnChange.
 */
#include "platform/ScrollBars.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/EventDispatch.h"
#include "platform/QtHost.h"

TScrollBar::TScrollBar(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new QScrollBar(Qt::Horizontal)), true) {
  QScrollBar* pBar = pWidgetOf<QScrollBar>(this);
  QObject::connect(pBar, &QScrollBar::valueChanged, [this](int value) { vFromWidget(value); });
  SetBounds(0, 0, 121, 17);
  vApplyRange();
}

void TScrollBar::SetKind(TScrollBarKind kind) {
  if (kind == m_Kind) return;
  m_Kind = kind;
  if (QScrollBar* pBar = pWidgetOf<QScrollBar>(this)) {
    pBar->setOrientation(kind == sbVertical ? Qt::Vertical : Qt::Horizontal);
  }
  // Width and height trade places: 121 by 17 becomes 17 by 121 at the same corner.
  SetBounds(Left(), Top(), Height(), Width());
}

void TScrollBar::SetPosition(int position) {
  position = std::clamp(position, m_iMin, m_iMax);
  if (position == m_iPosition) return;
  m_iPosition = position;
  if (QScrollBar* pBar = pWidgetOf<QScrollBar>(this)) {
    const QSignalBlocker block(pBar);
    pBar->setValue(position);
  }
  if (OnChange) OnChange(this);
}

void TScrollBar::SetMin(int min) {
  m_iMin = min;
  // Min 150 over Max 100 gives 150..150, so SetPosition clamps against ordered bounds.
  m_iMax = std::max(m_iMax, m_iMin);
  vApplyRange();
}

void TScrollBar::SetMax(int max) {
  m_iMax = std::max(max, m_iMin);
  vApplyRange();
}

void TScrollBar::SetSmallChange(int change) {
  m_iSmallChange = change;
  if (QScrollBar* pBar = pWidgetOf<QScrollBar>(this)) pBar->setSingleStep(change);
}

void TScrollBar::SetLargeChange(int change) {
  m_iLargeChange = change;
  if (QScrollBar* pBar = pWidgetOf<QScrollBar>(this)) pBar->setPageStep(change);
}

void TScrollBar::vApplyRange() {
  if (QScrollBar* pBar = pWidgetOf<QScrollBar>(this)) {
    const QSignalBlocker block(pBar);
    pBar->setRange(m_iMin, m_iMax);
  }
  // Position 80 with Max cut to 50 becomes 50 here and fires OnChange.
  SetPosition(m_iPosition);
}

// The operator moved the bar.
void TScrollBar::vFromWidget(int position) {
  vDispatchEvent([this, position] { SetPosition(position); });
}
