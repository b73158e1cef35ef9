#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>
#include <QStyle>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/AccessibilityInternal.h"
#include "platform/Bars.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/EventDispatch.h"
#include "platform/GraphicsInternal.h"
#include "platform/InputFilter.h"
#include "platform/MenuScopes.h"
#include "platform/HandOverQueue.h"
#include "platform/QtHost.h"
#include "platform/Screen.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"
#include "platform/WakeFd.h"

TApplication* Application = nullptr;

namespace {

// MDI forms alive, oldest first: where a new MDI child goes when the main
// form is none.
std::vector<TForm*> g_MDIForms;

}  // namespace

// The widgets of a form, here and TKeyPreviewFilter below, are outside the
// anonymous namespace: TForm::TImpl, a member of a class every unit sees,
// holds them, and a member may not depend on a type of this unit alone.

// The top-level window of a form (inside a sub-window for an MDI child): the
// menu bar above the client area. Its close button asks the form.
class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TForm* form) : pForm(form) {}
  TForm* pForm;
  std::function<void()> onLayout;

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (pForm != nullptr) pForm->Close();
  }
  void resizeEvent(QResizeEvent*) override {
    if (onLayout) onLayout();
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && isWindow() && pForm != nullptr) {
      vFireEvent(pForm->OnActivate, pForm);
    }
    return QWidget::event(event);
  }
  // An Escape or a Ctrl+Tab that no control took.
  void keyPressEvent(QKeyEvent* event) override {
    if (bIsDialog() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      vDispatchEvent([this] { vCancel(); });
      return;
    }
    // Ctrl+Tab from outside the form's pages (from its buttons) turns them
    // as from inside; the page control takes every Ctrl+Tab it is given.
    if (pForm != nullptr && bIsPageTurnKey(event)) {
      TControl* pPages = pFindShown(pForm, [](TControl* pControl) { return dynamic_cast<TPageControl*>(pControl); });
      if (pPages != nullptr) {
        QCoreApplication::sendEvent(pPages->pGetHost()->pWidget, event);
        return;
      }
    }
    QWidget::keyPressEvent(event);
  }

 private:
  // A window shown modally, or one of a fixed size of its own (a dialog
  // border, or a single border outside the desk's windows: a setup window
  // with its Close button). The main window and the windows in it are not.
  bool bIsDialog() const {
    if (pForm == nullptr) return false;
    const bool bFixed = pForm->BorderStyle() == bsDialog || pForm->BorderStyle() == bsSingle;
    const bool bOfTheDesk = pForm->FormStyle() == fsMDIForm || pForm->FormStyle() == fsMDIChild;
    return (bFixed && !bOfTheDesk) || windowModality() != Qt::NonModal;
  }
  // Escape in a dialog does what its Cancel or Close button (a push or a
  // tool button) does, nothing while that is disabled, or, with neither,
  // what its close box does.
  void vCancel() {
    const auto bCancel = [](TControl* pControl) {
      String strCaption;
      if (const auto* pPush = dynamic_cast<const TButton*>(pControl)) strCaption = pPush->Caption();
      if (const auto* pTool = dynamic_cast<const TToolButton*>(pControl)) strCaption = pTool->Caption();
      return strCaption == "Cancel" || strCaption == "Close";
    };
    if (TControl* pButton = pFindShown(pForm, bCancel)) {
      if (!pButton->Enabled()) return;
      if (auto* pPush = dynamic_cast<TButton*>(pButton)) pPush->Click();
      if (auto* pTool = dynamic_cast<TToolButton*>(pButton)) pTool->Click();
    } else if (pForm->BorderIcons().Contains(biSystemMenu)) {
      pForm->Close();
    }
  }
  // The first shown control on pParent, at any depth, that bWanted takes.
  static TControl* pFindShown(const TWinControl* pParent, const std::function<bool(TControl*)>& bWanted) {
    for (int i = 0; i < pParent->ControlCount(); ++i) {
      TControl* pControl = pParent->Controls(i);
      const QWidget* pWidget = pControl->pGetHost()->pWidget;
      if (pWidget == nullptr || !pWidget->isVisible()) continue;
      if (bWanted(pControl)) return pControl;
      auto* pInner = dynamic_cast<const TWinControl*>(pControl);
      if (TControl* pFound = pInner != nullptr ? pFindShown(pInner, bWanted) : nullptr) return pFound;
    }
    return nullptr;
  }
};

// The client area of a form, where its controls sit.
class TFormClient : public QWidget {
 public:
  explicit TFormClient(TForm* form) : pForm(form) {}
  TForm* pForm;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (pForm != nullptr) vFireEvent(pForm->OnResize, pForm);
  }
  void paintEvent(QPaintEvent*) override {
    if (pForm != nullptr) vFireEvent(pForm->OnPaint, pForm);
  }
  // Tab and Shift+Tab go round the form's controls in the kit's order
  // (pNextTabStop), inside the desk as in a window of its own. Qt's
  // own round does not wrap Shift+Tab inside an MDI sub-window.
  bool focusNextPrevChild(bool bNext) override;
};

// The frame of an MDI child in its parent's client area. The form's window
// is a plain child placed inside the frame, not the sub-window's managed
// widget: the sub-window's own layout would adjust sizes later, while
// the form's sizes must be right at once.
class TMDISubWindow : public QMdiSubWindow {
 public:
  TMDISubWindow(TForm* form, QWidget* window) : pForm(form), pWindow(window) {}
  TForm* pForm;
  QPointer<QWidget> pWindow;
  std::function<void()> onLayout;

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (pForm != nullptr) pForm->Close();
  }
  void resizeEvent(QResizeEvent* event) override {
    QMdiSubWindow::resizeEvent(event);
    if (onLayout) onLayout();
  }
  // The sub-window keeps the focus itself when none of the form's controls
  // had it (at start-up, after a workspace load or a box): its first Tab
  // stop takes it, else the form, so that its keys (its popup menu's) work.
  void focusInEvent(QFocusEvent* event) override {
    QMdiSubWindow::focusInEvent(event);
    if (pForm == nullptr || QApplication::focusWidget() != this) return;
    QWidget* pClient = pForm->pGetHost()->pWidget;
    QWidget* pFirst = pNextTabStop(pClient, nullptr, true);
    (pFirst != nullptr ? pFirst : pClient)->setFocus(Qt::TabFocusReason);
  }
};

namespace {

// Without a window manager (a bare X server) a request to maximise is ignored,
// so a shown maximised top-level window takes the screen's work area itself.
void vFillScreenIfMaximized(QWidget* pWindow) {
  if (!pWindow->isWindow() || !pWindow->isVisible() || !(pWindow->windowState() & Qt::WindowMaximized)) return;
  QScreen* pScreen = pWindow->screen();
  if (pScreen == nullptr) return;
  const QRect area = pScreen->availableGeometry();
  // Through the native window: QWidget::setGeometry would end the maximised state.
  QWindow* pNative = pWindow->windowHandle();
  if (pNative == nullptr || pWindow->frameGeometry() == area) return;
  pNative->setGeometry(area);
}

TForm* pFormOf(QMdiSubWindow* pSub) {
  auto* pChild = dynamic_cast<TMDISubWindow*>(pSub);
  return pChild != nullptr ? pChild->pForm : nullptr;
}

// Two widgets side by side on one line: the middle of each is within the
// other's height (a check box and the count beside it, set a few pixels
// higher; a count and its clear button).
bool bOnOneLine(const QWidget* pA, const QWidget* pB) {
  const QRect a = pA->geometry();
  const QRect b = pB->geometry();
  return a.top() <= b.center().y() && b.center().y() <= a.bottom() && b.top() <= a.center().y() &&
         a.center().y() <= b.bottom();
}

// The widgets below pParent that take the focus, in the order Tab takes
// them: each panel's controls before the next panel's, the panels and the
// controls on each as they show, line by line from the top, each line left
// to right. Windows and MDI children keep orders of their own; a widget
// that hands its focus to another (a spin edit to its field, an editable
// combo box's field to the box) is not a stop of its own: the one it hands
// it to is.
void vCollectInTabOrder(QWidget* pParent, std::vector<QWidget*>& order) {
  std::vector<QWidget*> children;
  for (QObject* pChild : pParent->children()) {
    auto* pWidget = qobject_cast<QWidget*>(pChild);
    if (pWidget != nullptr && !pWidget->isWindow() && pWidget->windowType() != Qt::SubWindow) {
      children.push_back(pWidget);
    }
  }
  std::stable_sort(children.begin(), children.end(), [](const QWidget* pA, const QWidget* pB) {
    return std::pair(pA->y(), pA->x()) < std::pair(pB->y(), pB->x());
  });
  for (auto line = children.begin(); line != children.end();) {
    const QWidget* pFirst = *line;
    const auto end = std::stable_partition(line + 1, children.end(),
                                           [pFirst](const QWidget* pWidget) { return bOnOneLine(pFirst, pWidget); });
    std::stable_sort(line, end, [](const QWidget* pA, const QWidget* pB) { return pA->x() < pB->x(); });
    line = end;
  }
  for (QWidget* pWidget : children) {
    if (pWidget->focusPolicy() != Qt::NoFocus && pWidget->focusProxy() == nullptr) order.push_back(pWidget);
    vCollectInTabOrder(pWidget, order);
  }
}

}  // namespace

QWidget* pNextTabStop(QWidget* pClient, const QWidget* pFrom, bool bNext) {
  // Qt's Tab follows the order in which the widgets were made: a module's
  // output and input panels are filled port by port (DO1, DI1, DO2...), so
  // a reader heard a change of panel at every Tab. The order is taken anew
  // each time, so that controls made or moved later (a slave's extension
  // modules, a layout style) are in their places.
  std::vector<QWidget*> order;
  vCollectInTabOrder(pClient, order);
  const auto count = static_cast<std::ptrdiff_t>(order.size());
  // The widget that is pFrom or holds it most closely (a spin edit's field
  // has the focus); from none, Tab starts before the first, Shift+Tab after
  // the last.
  std::ptrdiff_t held = bNext ? -1 : count;
  for (std::ptrdiff_t i = 0; i < count && pFrom != nullptr; ++i) {
    if (order[i] == pFrom || order[i]->isAncestorOf(pFrom)) held = i;
  }
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    QWidget* pWidget = order[((held + (bNext ? step : -step)) % count + count) % count];
    if ((pWidget->focusPolicy() & Qt::TabFocus) != 0 && pWidget->isEnabled() && pWidget->isVisible()) {
      return pWidget;
    }
  }
  return nullptr;
}

bool TFormClient::focusNextPrevChild(bool bNext) {
  // The desk's own bars lead on into its windows, as Qt's round does.
  if (pForm == nullptr || pForm->FormStyle() == fsMDIForm) return QWidget::focusNextPrevChild(bNext);
  QWidget* pNext = pNextTabStop(this, QApplication::focusWidget(), bNext);
  if (pNext == nullptr) return QWidget::focusNextPrevChild(bNext);
  pNext->setFocus(bNext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

// Gives a key pressed anywhere in a form's client area to the form's key
// handler first. A press a control leaves goes on to its parents, which the
// filter sees again: it is handled once, until its release.
class TKeyPreviewFilter : public QObject {
 public:
  using THandler = std::function<bool(std::uint16_t& key, TShiftState shift)>;
  TKeyPreviewFilter(QWidget* pClient, THandler handler) : m_pClient(pClient), m_Handler(std::move(handler)) {}

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pEvent->type() == QEvent::KeyRelease) m_pHandled = nullptr;
    if (pEvent->type() != QEvent::KeyPress || !pWatched->isWidgetType() || pEvent == m_pHandled) return false;
    auto* pWidget = static_cast<QWidget*>(pWatched);
    if (!m_pClient || (pWidget != m_pClient && !m_pClient->isAncestorOf(pWidget))) return false;
    m_pHandled = pEvent;
    const auto* pKey = static_cast<QKeyEvent*>(pEvent);
    std::uint16_t key = u16VirtualKeyFrom(pKey->key());
    return key != 0 && m_Handler(key, shiftFrom(pKey->modifiers(), Qt::NoButton));
  }

 private:
  QPointer<QWidget> m_pClient;
  THandler m_Handler;
  const QEvent* m_pHandled = nullptr;
};

struct TForm::TImpl {
  QPointer<TFormWindow> pWindow;
  QPointer<TMDISubWindow> pSub;       // of an MDI child
  QPointer<QMdiArea> pMDIArea;        // of an MDI form
  QPointer<QWidget> pMenuBar;         // the bar of the Menu, the menu's own
  TForm* pMDIParent = nullptr;        // of an MDI child
  std::unique_ptr<QEventLoop> pModalLoop;
  std::unique_ptr<TKeyPreviewFilter> pKeyPreview;
  bool bShowing = false;  // between the window's showing and OnShow
  // Of a window: the control that had the focus when it was shown, which
  // has it back when the window closes.
  QPointer<QWidget> pOpener;

  // The outer widget: the sub-window of an MDI child, else the window. The
  // title bar and border that the window manager puts around a top-level
  // window are its own, of a size known only once shown; they do not count.
  QWidget* pFrame() const {
    if (pSub) return pSub.data();
    return pWindow.data();
  }
};

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new TFormClient(this)), false),
      m_pImpl(std::make_unique<TImpl>()) {
  m_pImpl->pWindow = new TFormWindow(this);
  m_pImpl->pWindow->onLayout = [this] { vLayoutWindow(); };
  QWidget* pClient = pGetHost()->pWidget;
  pClient->setParent(m_pImpl->pWindow);
  pClient->setAutoFillBackground(true);
  m_Constraints.m_OnChange = [this] { vApplySizeLimits(false); };
  vApplyWindowFlags();
}

TForm::~TForm() {
  vFireEvent(OnDestroy, this);
  // An MDI form's children cannot outlive its client area.
  std::vector<TForm*> children;
  for (int i = 0; i < MDIChildCount(); ++i) children.push_back(MDIChildren(i));
  for (TForm* pChild : children) delete pChild;
  std::erase(g_MDIForms, this);
  if (m_pImpl->pSub) {
    m_pImpl->pSub->pForm = nullptr;
    m_pImpl->pSub->onLayout = nullptr;
  }
  if (m_pImpl->pWindow) {
    m_pImpl->pWindow->pForm = nullptr;
    m_pImpl->pWindow->onLayout = nullptr;
  }
  // The client widget stays for the controls, which go after this; the
  // window and the sub-window go now.
  if (auto* pClient = static_cast<TFormClient*>(pGetHost()->pWidget.data())) {
    pClient->pForm = nullptr;
    pClient->setParent(nullptr);
  }
  delete m_pImpl->pMDIArea.data();
  delete m_pImpl->pSub.data();
  delete m_pImpl->pWindow.data();
}

String TForm::Caption() const { return strFromQString(m_pImpl->pWindow->windowTitle()); }

void TForm::SetCaption(const String& caption) {
  const QString qsCaption = qsFromString(caption);
  m_pImpl->pWindow->setWindowTitle(qsCaption);
  // Screen readers name the window, and its client area, by the caption.
  m_pImpl->pWindow->setAccessibleName(qsCaption);
  pGetHost()->pWidget->setAccessibleName(qsCaption);
  if (m_pImpl->pSub) {
    m_pImpl->pSub->setWindowTitle(qsCaption);
    m_pImpl->pSub->setAccessibleName(qsCaption);
  }
}

TRect TForm::rectGetBounds() const {
  // A window's position is where move() put it, the manager's frame included.
  const QWidget* pFrame = m_pImpl->pFrame();
  const QPoint origin = pFrame->pos();
  return TRect(origin.x(), origin.y(), origin.x() + pFrame->width(), origin.y() + pFrame->height());
}

void TForm::SetBounds(int left, int top, int width, int height) {
  QWidget* pFrame = m_pImpl->pFrame();
  pFrame->move(left, top);
  // A shown dialog keeps its size; a single-bordered window is fixed for the
  // operator only.
  if (m_BorderStyle == bsDialog && Visible()) return;
  vApplySizeLimits(false);
  pFrame->resize(std::max(width, 0), std::max(height, 0));
  vLayoutWindow();
  vApplySizeLimits(true);
}

int TForm::ClientWidth() const { return pGetHost()->pWidget->width(); }
int TForm::ClientHeight() const { return pGetHost()->pWidget->height(); }
void TForm::SetClientWidth(int width) { SetWidth(Width() + width - ClientWidth()); }
void TForm::SetClientHeight(int height) { SetHeight(Height() + height - ClientHeight()); }

void TForm::vLayoutWindow() {
  TFormWindow* pWindow = m_pImpl->pWindow;
  if (m_pImpl->pSub) pWindow->setGeometry(m_pImpl->pSub->contentsRect());
  int iMenuHeight = 0;
  if (QWidget* pBar = m_pImpl->pMenuBar) {
    iMenuHeight = pBar->sizeHint().height();
    pBar->setGeometry(0, 0, pWindow->width(), iMenuHeight);
  }
  QWidget* pClient = pGetHost()->pWidget;
  pClient->setGeometry(0, iMenuHeight, pWindow->width(), std::max(pWindow->height() - iMenuHeight, 0));
  Realign();
}

void TForm::vPlaceClientArea(const TRect& area) {
  if (m_pImpl->pMDIArea) m_pImpl->pMDIArea->setGeometry(area.left, area.top, area.Width(), area.Height());
}

void TForm::SetVisible(bool visible) {
  const bool bWasVisible = Visible();
  // A hidden dialog may be resized by code again.
  if (!visible) vApplySizeLimits(false);
  TWinControl::SetVisible(visible);
  // Showing activates an MDI child; the class library's order is OnShow first.
  m_pImpl->bShowing = visible && !bWasVisible;
  if (visible && m_pImpl->pSub && m_pImpl->pSub->mdiArea() == nullptr) {
    // The frame gets its margins in the area; the client area keeps its size.
    const QSize client = m_pImpl->pWindow->size();
    m_pImpl->pMDIParent->m_pImpl->pMDIArea->addSubWindow(m_pImpl->pSub);
    const QMargins frame = m_pImpl->pSub->contentsMargins();
    m_pImpl->pSub->resize(client.width() + frame.left() + frame.right(),
                          client.height() + frame.top() + frame.bottom());
  }
  if (visible && !bWasVisible && !m_pImpl->pSub) m_pImpl->pOpener = QApplication::focusWidget();
  const bool bWasActive = m_pImpl->pFrame()->isActiveWindow();
  m_pImpl->pFrame()->setVisible(visible);
  m_pImpl->bShowing = false;
  if (!visible && bWasVisible && !m_pImpl->pSub) vLeaveFocus(bWasActive);
  if (!visible || bWasVisible) return;
  vLayoutWindow();
  vFireEvent(OnShow, this);
  vApplyShownLayout();
  vNameFieldsByPlace(pGetHost()->pWidget);
  vFillScreenIfMaximized(m_pImpl->pFrame());
  if (m_pImpl->pSub && Visible()) {
    QMdiArea* pArea = m_pImpl->pMDIParent->m_pImpl->pMDIArea;
    if (pArea->currentSubWindow() == m_pImpl->pSub) {
      vFireEvent(OnActivate, this);
    } else {
      pArea->setActiveSubWindow(m_pImpl->pSub);
    }
  }
}

void TForm::vLeaveFocus(bool bWasActive) {
  // Shown again, the window starts at its first Tab stop, not at the
  // control that closed it (a dialog's Ok).
  if (QWidget* pFocus = m_pImpl->pWindow->focusWidget()) pFocus->clearFocus();
  // The window system hands the focus to some window, or none; the operator
  // goes on where the window was opened from, once the hiding is done,
  // unless another window (a dialog opened next, a slave window the dialog
  // made) has taken the focus.
  QPointer<QWidget> pOpener = m_pImpl->pOpener;
  m_pImpl->pOpener = nullptr;
  if (!bWasActive || pOpener == nullptr) return;
  QPointer<QWidget> pHeld = pOpener->window()->focusWidget();
  QMetaObject::invokeMethod(
      pOpener,
      [pOpener, pHeld] {
        QWidget* pWindow = pOpener->window();
        const QWidget* pModal = QApplication::activeModalWidget();
        const QWidget* pActive = QApplication::activeWindow();
        if ((pModal != nullptr && pModal != pWindow) || (pActive != nullptr && pActive != pWindow)) return;
        if (pWindow->focusWidget() != pHeld) return;
        if (!pOpener->isVisible() || !pOpener->isEnabled()) return;
        pOpener->setFocus(Qt::ActiveWindowFocusReason);
        pWindow->activateWindow();
      },
      Qt::QueuedConnection);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  vApplySizeLimits(false);
  m_BorderStyle = style;
  vApplyWindowFlags();
  vApplySizeLimits(true);
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  m_BorderIcons = icons;
  vApplyWindowFlags();
}

void TForm::vApplySizeLimits(bool bFixSize) {
  QWidget* pFrame = m_pImpl->pFrame();
  const auto limit = [](int value, int none) { return value > 0 ? value : none; };
  QSize minimum(limit(m_Constraints.MinWidth(), 0), limit(m_Constraints.MinHeight(), 0));
  QSize maximum(limit(m_Constraints.MaxWidth(), QWIDGETSIZE_MAX), limit(m_Constraints.MaxHeight(), QWIDGETSIZE_MAX));
  const bool bFixed = m_BorderStyle == bsDialog || m_BorderStyle == bsSingle;
  if (bFixSize && bFixed && Visible()) minimum = maximum = pFrame->size();
  pFrame->setMinimumSize(minimum);
  pFrame->setMaximumSize(maximum);
}

void TForm::SetFormStyle(TFormStyle style) {
  if (style == m_FormStyle) return;
  if (m_FormStyle == fsMDIChild || m_FormStyle == fsMDIForm) {
    throw Exception("A form cannot leave its multiple-document style");
  }
  m_FormStyle = style;
  if (style == fsMDIChild) vBecomeMDIChild();
  if (style == fsMDIForm) {
    auto* pArea = new QMdiArea(pGetHost()->pWidget);
    pArea->setBackground(QApplication::palette().dark());
    // A child wider or taller than the desk stays reachable.
    pArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QObject::connect(pArea, &QMdiArea::subWindowActivated, pArea, [](QMdiSubWindow* pSub) {
      TForm* pChild = pFormOf(pSub);
      if (pChild != nullptr && !pChild->m_pImpl->bShowing) vFireEvent(pChild->OnActivate, pChild);
    });
    pArea->show();
    m_pImpl->pMDIArea = pArea;
    g_MDIForms.push_back(this);
    vLayoutWindow();
  }
  vApplyWindowFlags();
}

void TForm::vBecomeMDIChild() {
  TForm* pParent = nullptr;
  TForm* pMain = Application != nullptr ? Application->MainForm() : nullptr;
  if (pMain != nullptr && pMain->m_FormStyle == fsMDIForm) {
    pParent = pMain;
  } else if (!g_MDIForms.empty()) {
    pParent = g_MDIForms.back();
  }
  if (pParent == nullptr) {
    m_FormStyle = fsNormal;
    throw Exception("Cannot create form. No MDI forms are currently active");
  }
  const QSize size = m_pImpl->pWindow->size();
  auto* pSub = new TMDISubWindow(this, m_pImpl->pWindow);
  pSub->setAttribute(Qt::WA_DeleteOnClose, false);
  // No toolkit logo in the child's title bar.
  QPixmap blank(16, 16);
  blank.fill(Qt::transparent);
  pSub->setWindowIcon(QIcon(blank));
  m_pImpl->pWindow->setParent(pSub);
  m_pImpl->pWindow->show();
  pSub->onLayout = [this] { vLayoutWindow(); };
  pSub->setWindowTitle(m_pImpl->pWindow->windowTitle());
  pSub->setAccessibleName(m_pImpl->pWindow->windowTitle());
  // The sub-window joins the parent's client area when first shown: controls
  // put on the form before then join only its own focus chain, not the whole
  // main window's, which Qt walks on every reparent.
  pSub->hide();
  m_pImpl->pSub = pSub;
  m_pImpl->pMDIParent = pParent;
  pSub->resize(size);
  vLayoutWindow();
}

void TForm::vApplyWindowFlags() {
  QWidget* pFrame = m_pImpl->pFrame();
  Qt::WindowFlags flags = m_pImpl->pSub ? Qt::SubWindow : (m_BorderStyle == bsDialog ? Qt::Dialog : Qt::Window);
  if (m_BorderStyle == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (m_BorderIcons.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_BorderIcons.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (m_BorderIcons.Contains(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (m_FormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (flags == pFrame->windowFlags()) return;
  // Qt hides a window whose flags change; a shown form stays shown.
  const bool bShown = pFrame->isVisible();
  pFrame->setWindowFlags(flags);
  if (bShown) pFrame->show();
}

void TForm::vApplyShownLayout() {
  if (!Visible()) return;
  if (m_Position == poScreenCenter || m_Position == poMainFormCenter) {
    const TForm* pMain = Application != nullptr ? Application->MainForm() : nullptr;
    TPoint origin;
    if (m_pImpl->pSub) {
      const QSize area = m_pImpl->pMDIParent->m_pImpl->pMDIArea->viewport()->size();
      origin = TPoint((area.width() - Width()) / 2, (area.height() - Height()) / 2);
    } else if (m_Position == poMainFormCenter && pMain != nullptr && pMain != this && pMain->Visible()) {
      origin = TPoint(pMain->Left() + (pMain->Width() - Width()) / 2, pMain->Top() + (pMain->Height() - Height()) / 2);
    } else {
      origin = ScreenCentredOrigin(Width(), Height());
    }
    SetBounds(origin.x, origin.y, Width(), Height());
  }
  vApplySizeLimits(true);
}

TWindowState TForm::WindowState() const {
  const Qt::WindowStates states = m_pImpl->pFrame()->windowState();
  if (states & Qt::WindowMinimized) return wsMinimized;
  if (states & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  static const Qt::WindowState kStates[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
  QWidget* pFrame = m_pImpl->pFrame();
  // A maximised window ignores the fixed size it had.
  if (state != wsNormal) vApplySizeLimits(false);
  const QRect normal = pFrame->normalGeometry();
  const bool bWasMaximized = pFrame->windowState() & Qt::WindowMaximized;
  // An MDI sub-window's state holds its activity too: kept, so that asking
  // for the state it is in changes nothing (a sub-window entered its normal
  // state again and moved the focus to another control).
  pFrame->setWindowState(kStates[state] | (pFrame->windowState() & Qt::WindowActive));
  vFillScreenIfMaximized(pFrame);
  // Restored without a window manager, the window takes its own size back itself.
  if (bWasMaximized && state == wsNormal && pFrame->isWindow() && normal.isValid() && pFrame->geometry() != normal) {
    pFrame->setGeometry(normal);
  }
  if (state == wsNormal) vApplySizeLimits(true);
}

void TForm::SetMenu(TMainMenu* menu) {
  if (m_pImpl->pMenuBar) {
    m_pImpl->pMenuBar->hide();
    m_pImpl->pMenuBar->setParent(nullptr);
  }
  m_pMenu = menu;
  m_pImpl->pMenuBar = menu != nullptr ? menu->Items()->pGetImpl()->pContainer.data() : nullptr;
  vSetMenuScope(m_pImpl->pWindow, menu);
  if (m_pImpl->pMenuBar) {
    m_pImpl->pMenuBar->setParent(m_pImpl->pWindow);
    m_pImpl->pMenuBar->show();
  }
  vLayoutWindow();
}

int TForm::MDIChildCount() const {
  return m_pImpl->pMDIArea ? static_cast<int>(m_pImpl->pMDIArea->subWindowList().size()) : 0;
}

TForm* TForm::MDIChildren(int index) const {
  if (index < 0 || index >= MDIChildCount()) return nullptr;
  const QList<QMdiSubWindow*> subs = m_pImpl->pMDIArea->subWindowList(QMdiArea::StackingOrder);
  return pFormOf(subs[subs.size() - 1 - index]);
}

TForm* TForm::ActiveMDIChild() const {
  return m_pImpl->pMDIArea ? pFormOf(m_pImpl->pMDIArea->currentSubWindow()) : nullptr;
}

namespace {

// The shown, not minimised children of an MDI area, the bottom one first.
std::vector<TForm*> ArrangedChildren(const QMdiArea& area) {
  std::vector<TForm*> children;
  for (QMdiSubWindow* pSub : area.subWindowList(QMdiArea::StackingOrder)) {
    TForm* pChild = pFormOf(pSub);
    if (pChild != nullptr && pChild->Visible() && !pSub->isMinimized()) children.push_back(pChild);
  }
  return children;
}

}  // namespace

void TForm::Cascade() {
  if (!m_pImpl->pMDIArea) return;
  const int iStep = m_pImpl->pMDIArea->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  int iOffset = 0;
  for (TForm* pChild : ArrangedChildren(*m_pImpl->pMDIArea)) {
    pChild->SetWindowState(wsNormal);
    pChild->SetBounds(iOffset, iOffset, pChild->Width(), pChild->Height());
    iOffset += iStep;
  }
}

void TForm::Tile() {
  if (!m_pImpl->pMDIArea) return;
  const std::vector<TForm*> children = ArrangedChildren(*m_pImpl->pMDIArea);
  if (children.empty()) return;
  const QSize area = m_pImpl->pMDIArea->viewport()->size();
  const int n = static_cast<int>(children.size());
  for (int i = 0; i < n; ++i) {
    TForm* pChild = children[static_cast<std::size_t>(i)];
    pChild->SetWindowState(wsNormal);
    if (m_TileMode == tbHorizontal) {
      pChild->SetBounds(0, area.height() * i / n, area.width(), area.height() * (i + 1) / n - area.height() * i / n);
    } else {
      pChild->SetBounds(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n, area.height());
    }
  }
}

void TForm::Close() {
  TCloseAction action = caHide;
  if (m_pImpl->pSub) action = m_BorderIcons.Contains(biMinimize) ? caMinimize : caNone;
  vFireEvent(OnClose, this, action);
  if (action == caNone) return;
  if (m_pImpl->pModalLoop != nullptr) {
    if (m_iModalResult == mrNone) SetModalResult(mrCancel);
    return;
  }
  if (Application != nullptr && Application->MainForm() == this) {
    Hide();
    Application->Terminate();
    return;
  }
  switch (action) {
    case caMinimize:
      m_pImpl->pFrame()->showMinimized();
      break;
    case caFree:
      Hide();
      // Deleted once the handler that closed it has returned; the client
      // widget as context drops the call should the form be deleted before.
      QMetaObject::invokeMethod(pGetHost()->pWidget, [this] { delete this; }, Qt::QueuedConnection);
      break;
    default:
      Hide();
      break;
  }
}

void TForm::SetKeyPreview(bool preview) {
  m_bKeyPreview = preview;
  m_pImpl->pKeyPreview.reset();
  if (!preview || qApp == nullptr) return;
  m_pImpl->pKeyPreview =
      std::make_unique<TKeyPreviewFilter>(pGetHost()->pWidget, [this](std::uint16_t& key, TShiftState shift) {
        if (!OnKeyDown) return false;
        vDispatchEvent([&] { OnKeyDown(this, key, shift); });
        return key == 0;
      });
  qApp->installEventFilter(m_pImpl->pKeyPreview.get());
}

namespace {
// The forms shown modally, innermost last: each one's loop runs inside the
// one before it. GUI thread only.
std::vector<TForm*> ModalForms;
}  // namespace

int TForm::ShowModal() {
  if (m_pImpl->pModalLoop != nullptr) throw Exception("The form is already shown modally");
  QWidget* pFrame = m_pImpl->pFrame();
  m_iModalResult = mrNone;
  m_pImpl->pModalLoop = std::make_unique<QEventLoop>();
  ModalForms.push_back(this);
  pFrame->setWindowModality(Qt::ApplicationModal);
  Show();
  while (m_iModalResult == mrNone && !(Application != nullptr && Application->Terminated())) {
    m_pImpl->pModalLoop->exec();
  }
  ModalForms.pop_back();
  Hide();
  pFrame->setWindowModality(Qt::NonModal);
  m_pImpl->pModalLoop.reset();
  return m_iModalResult;
}

void TForm::SetModalResult(int result) {
  m_iModalResult = result;
  if (result == mrNone || m_pImpl->pModalLoop == nullptr) return;
  m_pImpl->pModalLoop->quit();
  // Its loop returns only once every loop started inside it has ended (a
  // dialog opened over a wait box that has closed itself): until then the
  // window is done with, so it leaves the screen now.
  if (ModalForms.back() != this) Hide();
}

struct TApplication::TImpl {
  TImpl(int& argc, char** argv) : app(argc, argv) {}
  // Before Qt starts any thread of its own.
  struct TAllocator {
    TAllocator() { vSetUpAllocator(); }
  } allocator;
  QApplication app;
  String strTitle;
};

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), m_pImpl(std::make_unique<TImpl>(argc, argv)) {
  // Closing the last window does not end the program; closing the main form does.
  QApplication::setQuitOnLastWindowClosed(false);
  // Controls without a font of their own write in the default face, which
  // fits the layouts' pixel sizes.
  QApplication::setFont(qfontForWidget(TFont()));
  Application = this;
  vOpenHandOvers();
  vInstallAccessibility();
}

TApplication::~TApplication() {
  // Forms may wait for their threads, which may still hand over; serve them
  // before the queue closes and refuses the rest.
  DestroyComponents();
  vCloseHandOvers();
  m_pImpl.reset();
  Application = nullptr;
}

String TApplication::Title() const { return m_pImpl->strTitle; }

void TApplication::SetTitle(const String& title) { m_pImpl->strTitle = title; }

void TApplication::SetHint(const String& hint) {
  if (hint == m_strHint) return;
  m_strHint = hint;
  if (OnHint) {
    vFireEvent(OnHint, this);
  } else {
    vShowHintInStatusBars(hint);
  }
}

namespace {

// The descriptor the termination signals write to while Run serves them.
std::atomic<int> g_iCloseRequestFd{-1};

extern "C" void vOnTerminationSignal(int) {
  const int iSavedErrno = errno;
  const std::uint64_t u64One = 1;
  const int iFd = g_iCloseRequestFd.load();
  if (iFd >= 0) (void)!write(iFd, &u64One, sizeof u64One);
  errno = iSavedErrno;
}

constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

void TApplication::Run() {
  // A termination signal (a session ending, a service manager stopping the
  // program) closes the main form as its close box does, so the program
  // shuts down cleanly; the handler only wakes the loop. Open boxes close
  // as cancelled and no later box waits for anyone; the form closes once
  // their loops have returned (the call is posted), not from within them.
  TWakeFd closeRequests;
  QSocketNotifier notifier(closeRequests.iGetFd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [this, &closeRequests] {
    closeRequests.vDrain();
    vEndDialogs();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
          if (m_pMainForm != nullptr && !m_bTerminated) m_pMainForm->Close();
        },
        Qt::QueuedConnection);
  });
  g_iCloseRequestFd = closeRequests.iGetFd();
  struct sigaction action {};
  action.sa_handler = vOnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int iSignal : TERMINATION_SIGNALS) sigaction(iSignal, &action, nullptr);

  if (m_pMainForm != nullptr) m_pMainForm->Show();
  if (!m_bTerminated) QApplication::exec();

  action.sa_handler = SIG_DFL;
  for (int iSignal : TERMINATION_SIGNALS) sigaction(iSignal, &action, nullptr);
  g_iCloseRequestFd = -1;
  // Work still queued or running (a send waiting for its server) ends
  // here, while the hand-overs it makes are still served, not in static
  // destruction after main; what was not done is told by its owner.
  vStopWorkQueues();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Terminate() {
  m_bTerminated = true;
  QCoreApplication::exit(0);
}

