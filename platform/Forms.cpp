#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QEventLoop>

#include "platform/EventDispatch.h"
#include "platform/HandOverQueue.h"
#include "platform/QtHost.h"
#include "platform/Screen.h"

TApplication* Application = nullptr;

namespace {

// The window of a form: its close button asks the form, which decides.
class TFormWidget : public QWidget {
 public:
  explicit TFormWidget(TForm* form) : m_pForm(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    m_pForm->Close();
  }

  void resizeEvent(QResizeEvent*) override { vFireEvent(m_pForm->OnResize, m_pForm); }

 private:
  TForm* m_pForm;
};

}  // namespace

struct TForm::TModalState {
  QEventLoop loop;
};

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new TFormWidget(this)), false) {}

TForm::~TForm() = default;

String TForm::Caption() const {
  QWidget* pWidget = pGetHost()->pWidget;
  return pWidget != nullptr ? strFromQString(pWidget->windowTitle()) : String();
}

void TForm::SetCaption(const String& caption) {
  if (QWidget* pWidget = pGetHost()->pWidget) pWidget->setWindowTitle(qsFromString(caption));
}

void TForm::SetVisible(bool visible) {
  const bool bWasVisible = Visible();
  // A hidden dialog may be resized by code again.
  if (!visible) vReleaseSize();
  TWinControl::SetVisible(visible);
  if (!visible || bWasVisible) return;
  vFireEvent(OnShow, this);
  vApplyShownLayout();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  vReleaseSize();
  m_BorderStyle = style;
  vApplyWindowFlags();
}

void TForm::vReleaseSize() {
  QWidget* pWidget = pGetHost()->pWidget;
  if (pWidget == nullptr || m_BorderStyle != bsDialog) return;
  pWidget->setMinimumSize(0, 0);
  pWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TForm::SetFormStyle(TFormStyle style) {
  m_FormStyle = style;
  vApplyWindowFlags();
}

void TForm::vApplyWindowFlags() {
  QWidget* pWidget = pGetHost()->pWidget;
  if (pWidget == nullptr) return;
  Qt::WindowFlags flags = pWidget->windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowStaysOnTopHint);
  flags |= m_BorderStyle == bsDialog ? Qt::Dialog : Qt::Window;
  if (m_FormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // Qt hides a window whose flags change; a shown form stays shown.
  const bool bShown = pWidget->isVisible();
  pWidget->setWindowFlags(flags);
  if (bShown) pWidget->show();
}

void TForm::vApplyShownLayout() {
  QWidget* pWidget = pGetHost()->pWidget;
  if (pWidget == nullptr || !Visible()) return;
  if (m_Position != poDesigned) {
    const TForm* pMain = Application != nullptr ? Application->MainForm() : nullptr;
    TPoint origin;
    if (m_Position == poMainFormCenter && pMain != nullptr && pMain != this && pMain->Visible()) {
      origin = TPoint(pMain->Left() + (pMain->Width() - Width()) / 2, pMain->Top() + (pMain->Height() - Height()) / 2);
    } else {
      origin = ScreenCentredOrigin(Width(), Height());
    }
    SetBounds(origin.x, origin.y, Width(), Height());
  }
  if (m_BorderStyle == bsDialog) pWidget->setFixedSize(pWidget->size());
}

void TForm::Close() {
  TCloseAction action = caHide;
  vFireEvent(OnClose, this, action);
  if (action == caNone) return;
  if (m_pModal != nullptr) {
    if (m_iModalResult == mrNone) SetModalResult(mrCancel);
    return;
  }
  if (Application != nullptr && Application->MainForm() == this) {
    Hide();
    Application->Terminate();
    return;
  }
  QWidget* pWidget = pGetHost()->pWidget;
  switch (action) {
    case caMinimize:
      if (pWidget != nullptr) pWidget->showMinimized();
      break;
    case caFree:
      Hide();
      // Deleted once the handler that closed it has returned; the widget as
      // context drops the call should the form be deleted before.
      if (pWidget != nullptr) {
        QMetaObject::invokeMethod(pWidget, [this] { delete this; }, Qt::QueuedConnection);
      }
      break;
    default:
      Hide();
      break;
  }
}

int TForm::ShowModal() {
  if (m_pModal != nullptr) throw Exception("The form is already shown modally");
  QWidget* pWidget = pGetHost()->pWidget;
  m_iModalResult = mrNone;
  m_pModal = std::make_unique<TModalState>();
  if (pWidget != nullptr) pWidget->setWindowModality(Qt::ApplicationModal);
  Show();
  while (m_iModalResult == mrNone && !(Application != nullptr && Application->Terminated())) {
    m_pModal->loop.exec();
  }
  Hide();
  if (pWidget != nullptr) pWidget->setWindowModality(Qt::NonModal);
  m_pModal.reset();
  return m_iModalResult;
}

void TForm::SetModalResult(int result) {
  m_iModalResult = result;
  if (result != mrNone && m_pModal != nullptr) m_pModal->loop.quit();
}

struct TApplication::TImpl {
  TImpl(int& argc, char** argv) : app(argc, argv) {}
  QApplication app;
  String strTitle;
};

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), m_pImpl(std::make_unique<TImpl>(argc, argv)) {
  // Closing the last window does not end the program; closing the main form does.
  QApplication::setQuitOnLastWindowClosed(false);
  Application = this;
  vOpenHandOvers();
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

void TApplication::Run() {
  if (m_pMainForm != nullptr) m_pMainForm->Show();
  if (!m_bTerminated) QApplication::exec();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Terminate() {
  m_bTerminated = true;
  QCoreApplication::exit(0);
}

