#include "platform/ExtCtrls.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "platform/AccessibilityInternal.h"
#include "platform/EventDispatch.h"
#include "platform/GraphicsInternal.h"

struct TTimer::TImpl {
  QTimer timer;
  bool bInHandler = false;
  // Outlives the timer for a handler that deletes it.
  std::shared_ptr<bool> pAlive = std::make_shared<bool>(true);
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), m_pImpl(std::make_unique<TImpl>()) {
  // A coarse Qt timer may fire up to 5 % early; a tick never comes before
  // its interval here.
  m_pImpl->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_pImpl->timer, &QTimer::timeout, [this] { vTick(); });
  vRestart();
}

TTimer::~TTimer() { *m_pImpl->pAlive = false; }

void TTimer::SetInterval(std::uint32_t interval) {
  if (interval == m_u32Interval) return;
  m_u32Interval = interval;
  vRestart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == m_bEnabled) return;
  m_bEnabled = enabled;
  vRestart();
}

void TTimer::vRestart() {
  // QTimer treats 0 as "as often as possible"; here it means never.
  if (m_bEnabled && m_u32Interval > 0) {
    m_pImpl->timer.start(static_cast<int>(std::min<std::uint32_t>(m_u32Interval, INT32_MAX)));
  } else {
    m_pImpl->timer.stop();
  }
}

void TTimer::vTick() {
  if (!OnTimer || m_pImpl->bInHandler) return;
  const std::shared_ptr<bool> pAlive = m_pImpl->pAlive;
  m_pImpl->bInHandler = true;
  vFireEvent(OnTimer, this);
  if (*pAlive) m_pImpl->bInHandler = false;
}

namespace {

// The panel's face: its caption drawn centred, beneath the children. A
// panel with a click handler is pressed by the keys as a button is.
class TPanelWidget : public QFrame, public TPressable {
 public:
  explicit TPanelWidget(TPanel* panel) : m_pPanel(panel) {}

  bool bActs() const override { return isEnabled() && m_pPanel->OnClick != nullptr; }
  void vPress() override { vFireEvent(m_pPanel->OnClick, m_pPanel); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    vDrawFocusFrame(painter, this);
    if (m_pPanel->Caption().empty()) return;
    painter.drawText(contentsRect(), Qt::AlignCenter, qsFromString(m_pPanel->Caption()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) vPress();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (bIsPressKey(event) && bActs()) {
      vPress();
      return;
    }
    QFrame::keyPressEvent(event);
  }
  void showEvent(QShowEvent*) override { vSetTabStop(this, bActs()); }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) vSetTabStop(this, bActs());
    QFrame::changeEvent(event);
  }
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }

 private:
  TPanel* m_pPanel;
};

}  // namespace

TPanel::TPanel(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new TPanelWidget(this)), true) {
  pWidgetOf<QFrame>(this)->setAutoFillBackground(true);
  vSetAccessibleGrouping(pWidgetOf<QFrame>(this));
  SetBevelOuter(bvRaised);
}

void TPanel::SetCaption(const String& caption) {
  m_strCaption = caption;
  if (QFrame* pFrame = pWidgetOf<QFrame>(this)) {
    pFrame->setAccessibleName(qsFromString(caption));
    pFrame->update();
  }
}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  m_BevelOuter = bevel;
  static const int kShadows[] = {QFrame::Plain, QFrame::Sunken, QFrame::Raised};
  if (QFrame* pFrame = pWidgetOf<QFrame>(this)) {
    pFrame->setFrameStyle(bevel == bvNone ? QFrame::NoFrame : (QFrame::Panel | kShadows[bevel]));
  }
}

// A picture that acts on a click or a double click is pressed by the keys
// as a button is: a Tab stop, framed while focused, Space and Return do
// what the click does, else what the double click does.
class TImageWidget : public TPaintedWidget {
 public:
  explicit TImageWidget(TImage* image) : m_pImage(image) {
    accessible.role = arGraphic;
    accessible.bActs = [this] { return isEnabled() && (m_pImage->OnClick || m_pImage->OnDblClick); };
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const TGraphic* pGraphic = m_pImage->m_Picture.Graphic();
    if (pGraphic != nullptr && !pGraphic->Empty()) {
      const QImage& image = pGraphic->pGetSurface()->image;
      if (m_pImage->m_bStretch) {
        painter.drawImage(rect(), image);
      } else {
        painter.drawImage(QPoint(0, 0), image);
      }
    }
    vDrawFocusFrame(painter, this);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      vFireEvent(m_pImage->OnClick, m_pImage);
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) vFireEvent(m_pImage->OnDblClick, m_pImage);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (bIsPressKey(event) && accessible.bActs()) {
      vPress();
      return;
    }
    TPaintedWidget::keyPressEvent(event);
  }
  // A picture that acts on a double click only (About's logo) does nothing
  // on one click: the press action does what the keys do.
  void vPress() override { vFireEvent(m_pImage->OnClick ? m_pImage->OnClick : m_pImage->OnDblClick, m_pImage); }
  void showEvent(QShowEvent*) override { vSetTabStop(this, accessible.bActs()); }
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }

 private:
  TImage* m_pImage;
};

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TControlHost>(new TImageWidget(this)), true) {}

TImage::~TImage() = default;

TPicture* TImage::Picture() {
  if (QWidget* pWidget = pGetHost()->pWidget) pWidget->update();
  return &m_Picture;
}

void TImage::SetStretch(bool stretch) {
  m_bStretch = stretch;
  if (QWidget* pWidget = pGetHost()->pWidget) pWidget->update();
}
