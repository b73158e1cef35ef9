/*
 * Wraps a Qt spin box as a number edit and paints a two-arrow button. The edit keeps its limits
 * and step in fields, but the value lives only in the widget, whose valueChanged signal becomes
 * OnChange. Setting either limit reapplies both to the widget. The arrow button halves its client
 * height in the same way to draw, to describe its parts and to choose the event for a press, so
 * those three places must change together.
 */
#include "platform/Spin.h"

#include <QSignalBlocker>
#include <QSpinBox>
#include <climits>

#include "platform/Accessibility.h"
#include "platform/EventDispatch.h"
#include "platform/GraphicsInternal.h"
#include "platform/QtHost.h"

// ---- TSpinEdit ----

TSpinEdit::TSpinEdit(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new QSpinBox), true) {
  QSpinBox* pBox = pWidgetOf<QSpinBox>(this);
  // Replaces Qt's default range of 0 to 99, which would turn away negative numbers.
  vApplyLimits();
  pBox->setValue(0);
  QObject::connect(pBox, &QSpinBox::valueChanged, [this] { vFireEvent(OnChange, this); });
  vBindFont(Font, pBox);
  SetBounds(0, 0, 121, 22);
}

void TSpinEdit::vApplyLimits() {
  QSpinBox* pBox = pWidgetOf<QSpinBox>(this);
  if (pBox == nullptr) return;
  if (m_iMinValue == m_iMaxValue) {
    pBox->setRange(INT_MIN, INT_MAX);
  } else {
    // A Max below Min leaves only Min; the value moves into the range and
    // that move is a change.
    pBox->setRange(m_iMinValue, std::max(m_iMinValue, m_iMaxValue));
  }
}

void TSpinEdit::SetMinValue(int minValue) {
  // Each limit takes effect at once, so order matters: from 0 and 0 with value 15, setting Min 10
  // first gives the range 10 to 10 and pulls the value to 10, while setting Max 20 first keeps 15.
  m_iMinValue = minValue;
  vApplyLimits();
}

void TSpinEdit::SetMaxValue(int maxValue) {
  m_iMaxValue = maxValue;
  vApplyLimits();
}

int TSpinEdit::Value() const {
  QSpinBox* pBox = pWidgetOf<QSpinBox>(this);
  return pBox != nullptr ? pBox->value() : 0;
}

void TSpinEdit::SetValue(int value) {
  if (QSpinBox* pBox = pWidgetOf<QSpinBox>(this)) pBox->setValue(value);
}

void TSpinEdit::SetIncrement(int increment) {
  m_iIncrement = std::max(increment, 1);
  if (QSpinBox* pBox = pWidgetOf<QSpinBox>(this)) pBox->setSingleStep(m_iIncrement);
}

// ---- TSpinButton ----

TSpinButton::TSpinButton(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 20, 25);
  // Named by its place; its arrows are its parts, each pressed as a click.
  vSetAccessibleRole(this, arGraphic);
  vSetAccessibleParts(this, [this] {
    const int iHalf = ClientHeight() / 2;
    return std::vector<TAccessiblePart>{{0, "Up", TRect(0, 0, ClientWidth(), iHalf)},
                                        {1, "Down", TRect(0, iHalf, ClientWidth(), ClientHeight())}};
  });
}

void TSpinButton::Paint() {
  TCanvas* pCanvas = Canvas();
  const int w = ClientWidth();
  const int h = ClientHeight();
  const int half = h / 2;
  pCanvas->Pen.SetColor(clBtnShadow);
  pCanvas->Brush.SetColor(clBtnFace);
  pCanvas->Rectangle(0, 0, w, half);
  pCanvas->Rectangle(0, half, w, h);
  // One filled triangle per half, pointing away from the middle.
  pCanvas->Pen.SetColor(clBtnText);
  const int cx = w / 2;
  const int size = std::max(1, std::min(w / 4, half / 3));
  // Row 0 is the tip and each row widens by one on both sides. At 20 by 25, half is 12 and size 4:
  // the up arrow runs from y 4 down to 7, the down arrow from 19 up to 16.
  for (int row = 0; row < size; ++row) {
    const int upY = (half - size) / 2 + row;
    const int downY = half + (h - half + size) / 2 - 1 - row;
    pCanvas->MoveTo(cx - row, upY);
    pCanvas->LineTo(cx + row + 1, upY);
    pCanvas->MoveTo(cx - row, downY);
    pCanvas->LineTo(cx + row + 1, downY);
  }
}

void TSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // With an odd height the middle row counts as down: at height 25, Y 12 fires OnDownClick.
  vFireEvent(Y < ClientHeight() / 2 ? OnUpClick : OnDownClick, this);
}
