#include "platform/Bars.h"

#include <QLabel>
#include <QResizeEvent>

#include "platform/QtHost.h"

namespace {

constexpr int kStatusBarHeight = 19;

// Places the fields whenever the bar changes size.
class TStatusBarWidget : public QWidget {
 public:
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
};

}  // namespace

void TStatusPanel::SetText(const String& text) {
  m_strText = text;
  m_pBar->vRefresh();
}

void TStatusPanel::SetWidth(int width) {
  m_iWidth = std::max(width, 0);
  m_pBar->vRefresh();
}

TStatusPanel* TStatusPanels::Add() {
  m_Panels.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(m_pBar)));
  m_pBar->vRefresh();
  return m_Panels.back().get();
}

TStatusPanel* TStatusPanels::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_Panels[static_cast<std::size_t>(index)].get();
}

void TStatusPanels::Clear() {
  m_Panels.clear();
  m_pBar->vRefresh();
}

struct TStatusBar::TImpl {
  // One sunken label per shown field.
  std::vector<QLabel*> fields;
};

TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new TStatusBarWidget), true),
      m_pImpl(std::make_unique<TImpl>()) {
  pWidgetOf<TStatusBarWidget>(this)->onResize = [this] { vRefresh(); };
  SetHeight(kStatusBarHeight);
  SetAlign(alBottom);
  vRefresh();
}

TStatusBar::~TStatusBar() {
  if (auto* pWidget = pWidgetOf<TStatusBarWidget>(this)) pWidget->onResize = nullptr;
}

void TStatusBar::SetSimplePanel(bool simple) {
  m_bSimplePanel = simple;
  vRefresh();
}

void TStatusBar::SetSimpleText(const String& text) {
  m_strSimpleText = text;
  vRefresh();
}

void TStatusBar::vRefresh() {
  auto* pWidget = pWidgetOf<TStatusBarWidget>(this);
  if (pWidget == nullptr) return;
  const bool bSimple = m_bSimplePanel || m_Panels.Count() == 0;
  const std::size_t count = bSimple ? 1 : static_cast<std::size_t>(m_Panels.Count());
  std::vector<QLabel*>& fields = m_pImpl->fields;
  while (fields.size() > count) {
    delete fields.back();
    fields.pop_back();
  }
  while (fields.size() < count) {
    auto* pLabel = new QLabel(pWidget);
    pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setIndent(2);
    pLabel->show();
    fields.push_back(pLabel);
  }
  int x = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const String strText = bSimple ? m_strSimpleText : m_Panels.Items(static_cast<int>(i))->Text();
    const bool bLast = i + 1 == count;
    const int w = bLast ? std::max(pWidget->width() - x, 0) : m_Panels.Items(static_cast<int>(i))->Width();
    fields[i]->setText(qsFromString(strText));
    fields[i]->setAccessibleName(qsFromString(strText));
    fields[i]->setGeometry(x, 0, w, pWidget->height());
    x += w;
  }
}
