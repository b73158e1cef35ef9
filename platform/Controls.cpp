#include "platform/Controls.h"

#include <algorithm>

#include "platform/QtHost.h"

TControl::TControl(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TControlHost>(new QWidget), true) {}

TControl::TControl(TComponent* AOwner, std::unique_ptr<TControlHost> host, bool visible)
    : TComponent(AOwner), m_pHost(std::move(host)), m_bVisible(visible) {}

TControl::~TControl() { vLeaveParentList(); }

void TControl::vLeaveParentList() {
  if (m_pParent != nullptr) std::erase(m_pParent->m_Controls, this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == m_pParent) return;
  for (TControl* pAncestor = parent; pAncestor != nullptr; pAncestor = pAncestor->m_pParent) {
    if (pAncestor == this) throw Exception("A control cannot be its own parent");
  }
  vLeaveParentList();
  m_pParent = parent;
  if (m_pParent != nullptr) m_pParent->m_Controls.push_back(this);
  if (QWidget* pWidget = m_pHost->pWidget) {
    QWidget* pParentWidget = m_pParent != nullptr ? m_pParent->m_pHost->pWidget.data() : nullptr;
    pWidget->setParent(pParentWidget);
    vApplyVisible();
  }
}

void TControl::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  if (QWidget* pWidget = m_pHost->pWidget) pWidget->setEnabled(enabled);
}

void TControl::SetVisible(bool visible) {
  m_bVisible = visible;
  vApplyVisible();
}

void TControl::vApplyVisible() {
  if (QWidget* pWidget = m_pHost->pWidget) {
    pWidget->setVisible(m_bVisible && (m_pParent != nullptr || bIsWindow()));
  }
}

namespace {
QRect Geometry(const TControlHost& host) {
  return host.pWidget ? host.pWidget->geometry() : QRect();
}
}  // namespace

int TControl::Left() const { return Geometry(*m_pHost).x(); }
int TControl::Top() const { return Geometry(*m_pHost).y(); }
int TControl::Width() const { return Geometry(*m_pHost).width(); }
int TControl::Height() const { return Geometry(*m_pHost).height(); }

void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (QWidget* pWidget = m_pHost->pWidget) {
    pWidget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  }
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::TWinControl(TComponent* AOwner, std::unique_ptr<TControlHost> host, bool visible)
    : TControl(AOwner, std::move(host), visible) {}

TWinControl::~TWinControl() {
  // Children go before this widget does, so Qt never deletes their widgets
  // from under them.
  while (!m_Controls.empty()) delete m_Controls.back();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) return nullptr;
  return m_Controls[static_cast<std::size_t>(index)];
}
