#include "platform/Controls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <algorithm>

#include "platform/AccessibilityInternal.h"
#include "platform/EventDispatch.h"
#include "platform/Forms.h"
#include "platform/MenuScopes.h"
#include "platform/QtHost.h"

QWidget* pParkingWidget() {
  static QPointer<QWidget> holder;
  if (!holder) holder = new QWidget;
  return holder;
}

TControl::TControl(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TControlHost>(new QWidget), true) {}

TControl::TControl(TComponent* AOwner, std::unique_ptr<TControlHost> host, bool visible)
    : TComponent(AOwner), m_pHost(std::move(host)), m_bVisible(visible) {}

TControl::~TControl() { vLeaveParentList(); }

void TControl::vLeaveParentList() {
  if (m_pParent == nullptr) return;
  std::erase(m_pParent->m_Controls, this);
  vRealignParent();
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
    if (pParentWidget == nullptr && !bIsWindow()) pParentWidget = pParkingWidget();
    pWidget->setParent(pParentWidget);
    vApplyVisible();
  }
  vRealignParent();
}

namespace {

// Qt moves the focus off a control that becomes disabled or hidden to the
// next Tab stop, where the operator's next key acts on another control (a
// second Space switches the next output). The focus stays instead, as the
// operator left it: it waits on the control's form, where keys do nothing,
// and goes back to the control once it can take it again, unless the
// operator moved it meanwhile; Tab and Shift+Tab go on from the control.
// Qt keeps one focus per top-level window, so each window has one wait of
// its own (a child of the window, gone with it): a control disabled in one
// window leaves the wait in another alone. A wait ends when the focus leaves
// its form.
class TFocusWait : public QObject {
 public:
  // Before pControl is disabled or hidden in the form whose client area is
  // pForm.
  static void vHold(QWidget* pControl, QWidget* pForm) {
    QWidget* pWindow = pControl->window();
    QWidget* pFocus = pWindow->focusWidget();
    if (pFocus == nullptr || (pFocus != pControl && !pControl->isAncestorOf(pFocus))) return;
    if (pControl == pForm || pControl->isAncestorOf(pForm)) return;
    TFocusWait* pWait = pOf(pWindow);
    if (pWait == nullptr) pWait = new TFocusWait(pWindow);
    pWait->vEnd();
    pWait->m_pWaiting = pFocus;
    pWait->m_pForm = pForm;
    pForm->installEventFilter(pWait);
    pForm->setFocus(Qt::OtherFocusReason);
  }

  // After pControl was enabled or shown: the focus waiting in its window
  // returns when it can.
  static void vReturn(QWidget* pControl) {
    if (TFocusWait* pWait = pOf(pControl->window())) pWait->vReturnIfAble();
  }

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pWatched != m_pForm || pEvent->type() != QEvent::KeyPress || !bWaiting()) return false;
    const auto* pKey = static_cast<QKeyEvent*>(pEvent);
    if ((pKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
    const bool bBack = pKey->key() == Qt::Key_Backtab || (pKey->modifiers() & Qt::ShiftModifier) != 0;
    if (pKey->key() != Qt::Key_Tab && pKey->key() != Qt::Key_Backtab) return false;
    QWidget* pFrom = m_pWaiting;
    QWidget* pForm = m_pForm;
    vEnd();
    if (QWidget* pNext = pNextTabStop(pForm, pFrom, !bBack)) {
      pNext->setFocus(bBack ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    }
    return true;
  }

 private:
  using QObject::QObject;
  static TFocusWait* pOf(QWidget* pWindow) {
    for (QObject* pChild : pWindow->children()) {
      if (auto* pWait = dynamic_cast<TFocusWait*>(pChild)) return pWait;
    }
    return nullptr;
  }
  void vReturnIfAble() {
    if (bWaiting() && m_pWaiting->isEnabled() && m_pWaiting->isVisible()) {
      QPointer<QWidget> pWaiting = m_pWaiting;
      vEnd();
      pWaiting->setFocus(Qt::OtherFocusReason);
    }
  }
  // Waiting while the focus is on the form still.
  bool bWaiting() const {
    return m_pWaiting && m_pForm && m_pWaiting->window()->focusWidget() == m_pForm;
  }
  void vEnd() {
    if (m_pForm) m_pForm->removeEventFilter(this);
    m_pWaiting = nullptr;
    m_pForm = nullptr;
  }

  QPointer<QWidget> m_pWaiting;
  QPointer<QWidget> m_pForm;
};

}  // namespace

void TControl::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  QWidget* pWidget = m_pHost->pWidget;
  if (pWidget == nullptr) return;
  if (!enabled) vHoldFocus();
  pWidget->setEnabled(enabled);
  if (enabled) TFocusWait::vReturn(pWidget);
}

void TControl::SetVisible(bool visible) {
  if (visible == m_bVisible) return;
  if (!visible) vHoldFocus();
  m_bVisible = visible;
  vApplyVisible();
  vRealignParent();
  if (visible && !bIsWindow() && m_pHost->pWidget) TFocusWait::vReturn(m_pHost->pWidget);
}

void TControl::vHoldFocus() {
  QWidget* pWidget = m_pHost->pWidget;
  const TControl* pForm = this;
  while (pForm->m_pParent != nullptr) pForm = pForm->m_pParent;
  if (pWidget != nullptr && pForm->bIsWindow() && pForm->m_pHost->pWidget) {
    TFocusWait::vHold(pWidget, pForm->m_pHost->pWidget);
  }
}

void TControl::vApplyVisible() {
  if (QWidget* pWidget = m_pHost->pWidget) {
    pWidget->setVisible(m_bVisible && (m_pParent != nullptr || bIsWindow()));
  }
}

TRect TControl::rectGetBounds() const {
  const QRect geometry = m_pHost->pWidget ? m_pHost->pWidget->geometry() : QRect();
  return TRect(geometry.x(), geometry.y(), geometry.x() + geometry.width(), geometry.y() + geometry.height());
}

int TControl::Left() const { return rectGetBounds().left; }
int TControl::Top() const { return rectGetBounds().top; }
int TControl::Width() const { return rectGetBounds().Width(); }
int TControl::Height() const { return rectGetBounds().Height(); }

void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (QWidget* pWidget = m_pHost->pWidget) {
    pWidget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  }
  vRealignParent();
}

void TControl::SetAlign(TAlign align) {
  m_Align = align;
  vRealignParent();
}

void TControl::vRealignParent() {
  if (m_pParent != nullptr && (m_Align != alNone || m_pParent->bArrangesChildren())) m_pParent->Realign();
}

void TControl::SetHint(const String& hint) {
  m_strHint = hint;
  vApplyHint();
}

void TControl::SetShowHint(bool show) {
  m_bShowHint = show;
  vApplyHint();
}

namespace {

// Gives the application a control's hint while the mouse is over it.
class THintWatch : public QObject {
 public:
  String strHint;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (Application == nullptr || strHint.empty()) return false;
    if (event->type() == QEvent::Enter) Application->SetHint(strHint);
    if (event->type() == QEvent::Leave) Application->SetHint("");
    return false;
  }
};

}  // namespace

void TControl::vApplyHint() {
  QWidget* pWidget = m_pHost->pWidget;
  if (pWidget == nullptr) return;
  pWidget->setToolTip(m_bShowHint ? qsFromString(m_strHint) : QString());
  // A screen reader tells the hint as the control's description.
  pWidget->setAccessibleDescription(qsFromString(m_strHint));
  // Found by its name: THintWatch has no meta-object of its own, so a typed
  // findChild would take any child (a child widget) for it.
  static const QString qsWatchName = QStringLiteral("norva_hint_watch");
  auto* pWatch = dynamic_cast<THintWatch*>(
      pWidget->findChild<QObject*>(qsWatchName, Qt::FindDirectChildrenOnly));
  // Most controls never get a hint: no watch for them (a window holds
  // hundreds of controls).
  if (pWatch == nullptr && m_strHint.empty()) return;
  if (pWatch == nullptr) {
    pWatch = new THintWatch;
    pWatch->setObjectName(qsWatchName);
    pWatch->setParent(pWidget);
    pWidget->installEventFilter(pWatch);
  }
  pWatch->strHint = m_strHint;
}

TPopupMenu* TControl::PopupMenu() const {
  QWidget* pWidget = m_pHost->pWidget;
  return pWidget != nullptr ? static_cast<TPopupMenu*>(pGetMenuOfScope(pWidget)) : nullptr;
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  QWidget* pWidget = m_pHost->pWidget;
  if (pWidget == nullptr) return;
  vSetMenuScope(pWidget, menu);
  // The request asks the scope, so a deleted menu is never shown.
  if (!pWidget->property("popupMenuHooked").toBool()) {
    pWidget->setProperty("popupMenuHooked", true);
    pWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(pWidget, &QWidget::customContextMenuRequested, pWidget, [pWidget](const QPoint& point) {
      auto* pMenu = static_cast<TPopupMenu*>(pGetMenuOfScope(pWidget));
      if (pMenu == nullptr) return;
      // Scroll areas (list views, memos) report the point in their viewport, below any header.
      auto* pArea = qobject_cast<QAbstractScrollArea*>(pWidget);
      const QPoint global = (pArea != nullptr ? pArea->viewport() : pWidget)->mapToGlobal(point);
      vDispatchEvent([pMenu, global] { pMenu->Popup(global.x(), global.y()); });
    });
  }
}

// Realigns the children whenever the control's widget changes size.
struct TWinControl::TAlignWatch : QObject {
  explicit TAlignWatch(TWinControl* control) : pControl(control) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) pControl->Realign();
    return false;
  }
  TWinControl* pControl;
};

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::TWinControl(TComponent* AOwner, std::unique_ptr<TControlHost> host, bool visible)
    : TControl(AOwner, std::move(host), visible) {}

TWinControl::~TWinControl() {
  // Children go before this widget does, so Qt never deletes their widgets
  // from under them. None of them needs placing any more.
  m_bAligning = true;
  while (!m_Controls.empty()) delete m_Controls.back();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) return nullptr;
  return m_Controls[static_cast<std::size_t>(index)];
}

void TWinControl::vNameNewFields() {
  const TControl* pForm = this;
  while (pForm->Parent() != nullptr) pForm = pForm->Parent();
  QWidget* pWidget = pGetHost()->pWidget;
  if (pForm->Visible() && pWidget != nullptr) ::vNameFieldsByPlace(pWidget);
}

void TControl::SetFocus() {
  if (QWidget* pWidget = pGetHost()->pWidget) pWidget->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
  const QWidget* pWidget = pGetHost()->pWidget;
  return pWidget != nullptr && pWidget->hasFocus();
}

void TWinControl::Realign() {
  QWidget* pWidget = pGetHost()->pWidget;
  if (m_bAligning || pWidget == nullptr) return;
  if (m_pAlignWatch == nullptr) {
    m_pAlignWatch = std::make_unique<TAlignWatch>(this);
    pWidget->installEventFilter(m_pAlignWatch.get());
  }
  // Setting a child's geometry would ask for this again.
  m_bAligning = true;
  TRect area(0, 0, pWidget->width(), pWidget->height());
  for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* pChild : m_Controls) {
      QWidget* pChildWidget = pChild->pGetHost()->pWidget;
      if (pChild->Align() != align || !pChild->Visible() || pChildWidget == nullptr) continue;
      const int w = pChildWidget->width();
      const int h = pChildWidget->height();
      QRect place;
      switch (align) {
        case alTop: place = QRect(area.left, area.top, area.Width(), h); area.top += h; break;
        case alBottom: area.bottom -= h; place = QRect(area.left, area.bottom, area.Width(), h); break;
        case alLeft: place = QRect(area.left, area.top, w, area.Height()); area.left += w; break;
        case alRight: area.right -= w; place = QRect(area.right, area.top, w, area.Height()); break;
        default: place = QRect(area.left, area.top, area.Width(), area.Height()); break;
      }
      pChildWidget->setGeometry(place.x(), place.y(), std::max(place.width(), 0), std::max(place.height(), 0));
    }
  }
  m_bAligning = false;
  vPlaceClientArea(area);
}
