/*
 * Implements an up-down control made of two tool buttons and a track bar around a QSlider. Arrow
 * clicks, and Up and Down keys caught in an edit, all lead to TUpDown::Click, which steps from the
 * current position, asks OnChangingEx and then stores the result and reports OnClick. The up-down
 * shares its value with the associated edit: the text is read back before each step and rewritten
 * after it. The track bar sends both slider moves and calls from code through SetPosition, which
 * fires OnChange only on a real change.
 */
#include "platform/Sliders.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/EventDispatch.h"
#include "platform/QtHost.h"
#include "platform/StdCtrls.h"

// ---- TUpDown ----

namespace {

// The Up and Down keys in the associated edit click the arrows.
class TArrowKeys : public QObject {
 public:
  // The object name is how SetArrowKeysEdit finds this filter again among the children of the
  // arrows' widget.
  TArrowKeys(QObject* pParent, TUpDown* pUpDown) : QObject(pParent), m_pUpDown(pUpDown) { setObjectName(kName); }
  static constexpr const char* kName = "arrowKeys";

 protected:
  bool eventFilter(QObject*, QEvent* pEvent) override {
    if (pEvent->type() != QEvent::KeyPress) return false;
    const auto* pKey = static_cast<const QKeyEvent*>(pEvent);
    // Together with a modifier such as Shift or Ctrl the key stays with the edit.
    if (pKey->modifiers() != Qt::NoModifier || (pKey->key() != Qt::Key_Up && pKey->key() != Qt::Key_Down)) return false;
    const TUDBtnType button = pKey->key() == Qt::Key_Up ? btNext : btPrev;
    vDispatchEvent([this, button] { m_pUpDown->Click(button); });
    // Consumes the key, so the edit does not act on it too.
    return true;
  }

 private:
  TUpDown* m_pUpDown;
};

}  // namespace

TUpDown::TUpDown(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new QWidget), true) {
  QWidget* pWidget = pGetHost()->pWidget;
  auto* pLayout = new QVBoxLayout(pWidget);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->setSpacing(0);
  auto* pUp = new QToolButton(pWidget);
  auto* pDown = new QToolButton(pWidget);
  pUp->setArrowType(Qt::UpArrow);
  pDown->setArrowType(Qt::DownArrow);
  // The arrows carry no text for assistive technology to read. They are no
  // Tab stops: the arrow keys in the associated edit move it.
  pUp->setAccessibleName("Up");
  pDown->setAccessibleName("Down");
  pUp->setFocusPolicy(Qt::NoFocus);
  pDown->setFocusPolicy(Qt::NoFocus);
  pLayout->addWidget(pUp);
  pLayout->addWidget(pDown);
  QObject::connect(pUp, &QToolButton::clicked, [this] { vDispatchEvent([this] { Click(btNext); }); });
  QObject::connect(pDown, &QToolButton::clicked, [this] { vDispatchEvent([this] { Click(btPrev); }); });
  SetBounds(0, 0, 17, 25);
}

// A number typed into the edit counts at once if it is in range: with 0..100, a typed 50 is
// returned although m_iPosition still holds the old value, while 500 or text that is no number
// gives m_iPosition.
int TUpDown::Position() const {
  if (m_pAssociate != nullptr) {
    try {
      const int typed = StrToInt(m_pAssociate->Text());
      if (typed >= m_iMin && typed <= m_iMax) return typed;
    } catch (const EConvertError&) {
      // Not a number: the last position stands.
    }
  }
  return m_iPosition;
}

void TUpDown::SetPosition(int position) {
  // The inner max keeps the bounds in order for std::clamp even while Max is below Min; the
  // position is then Min.
  m_iPosition = std::clamp(position, m_iMin, std::max(m_iMin, m_iMax));
  if (m_pAssociate != nullptr) m_pAssociate->SetText(IntToStr(m_iPosition));
}

void TUpDown::SetAssociate(TEdit* pEdit) {
  SetArrowKeysEdit(pEdit);
  m_pAssociate = pEdit;
  // Runs after m_pAssociate is set, so the new edit's text is replaced by the current position.
  SetPosition(m_iPosition);
}

void TUpDown::SetArrowKeysEdit(TEdit* pEdit) {
  QWidget* pArrows = pGetHost()->pWidget;
  // Deleting the filter also detaches it from the edit it watched, so at most one edit drives the
  // arrows. A null result is fine to delete.
  delete pArrows->findChild<QObject*>(TArrowKeys::kName, Qt::FindDirectChildrenOnly);
  if (QWidget* pEditWidget = pEdit != nullptr ? pWidgetOf<QWidget>(pEdit) : nullptr) {
    pEditWidget->installEventFilter(new TArrowKeys(pArrows, this));
  }
}

void TUpDown::Click(TUDBtnType button) {
  const int iNow = Position();
  const int iStep = button == btNext ? m_iIncrement : -m_iIncrement;
  // With Max 100 and an increment of 5, a step up from 98 gives 100; another one from there
  // changes nothing and returns before any event.
  const int iNew = std::clamp(iNow + iStep, m_iMin, std::max(m_iMin, m_iMax));
  if (iNew == iNow) return;
  bool bAllow = true;
  if (OnChangingEx) OnChangingEx(this, bAllow, iNew, button == btNext ? updUp : updDown);
  if (!bAllow) return;
  // Stored before OnClick fires, so its handler sees the new position.
  SetPosition(iNew);
  vFireEvent(OnClick, this, button);
}

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new QSlider(Qt::Horizontal)), true) {
  QSlider* pSlider = pWidgetOf<QSlider>(this);
  // Set up before the signal is connected, so none of this reaches SetPosition.
  pSlider->setRange(m_iMin, m_iMax);
  pSlider->setTickPosition(QSlider::TicksBelow);
  pSlider->setTickInterval(m_iFrequency);
  pSlider->setSingleStep(m_iLineSize);
  pSlider->setPageStep(m_iPageSize);
  QObject::connect(pSlider, &QSlider::valueChanged,
                   [this](int value) { vDispatchEvent([this, value] { SetPosition(value); }); });
  SetBounds(0, 0, 150, 45);
}

void TTrackBar::SetRange(int min, int max) {
  m_iMin = min;
  // A max below min is raised to it: (10, 5) becomes 10..10.
  m_iMax = std::max(min, max);
  if (QSlider* pSlider = pWidgetOf<QSlider>(this)) {
    const QSignalBlocker block(pSlider);
    pSlider->setRange(m_iMin, m_iMax);
  }
  // Pulls the position into the new range and fires OnChange if that moved it.
  SetPosition(m_iPosition);
}

void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, m_iMin, m_iMax);
  if (position == m_iPosition) return;
  m_iPosition = position;
  if (QSlider* pSlider = pWidgetOf<QSlider>(this)) {
    // Without the block, setValue would send valueChanged back through vDispatchEvent into
    // SetPosition.
    const QSignalBlocker block(pSlider);
    pSlider->setValue(position);
  }
  if (OnChange) OnChange(this);
}

// The bounds stay as they are, unlike in TScrollBar::SetKind, which swaps width and height.
void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  if (QSlider* pSlider = pWidgetOf<QSlider>(this)) {
    pSlider->setOrientation(orientation == trVertical ? Qt::Vertical : Qt::Horizontal);
    // The class library's vertical bar has its minimum at the top.
    pSlider->setInvertedAppearance(orientation == trVertical);
  }
}

void TTrackBar::SetFrequency(int frequency) {
  // Zero and negative values become 1, here and in the two setters below.
  m_iFrequency = std::max(frequency, 1);
  if (QSlider* pSlider = pWidgetOf<QSlider>(this)) pSlider->setTickInterval(m_iFrequency);
}

void TTrackBar::SetLineSize(int lineSize) {
  m_iLineSize = std::max(lineSize, 1);
  if (QSlider* pSlider = pWidgetOf<QSlider>(this)) pSlider->setSingleStep(m_iLineSize);
}

void TTrackBar::SetPageSize(int pageSize) {
  m_iPageSize = std::max(pageSize, 1);
  if (QSlider* pSlider = pWidgetOf<QSlider>(this)) pSlider->setPageStep(m_iPageSize);
}
