// The class library's forms and the application object: windows, the modal
// loop, the message loop and the handling of exceptions that escape handlers.
#pragma once

#include <functional>
#include <memory>

#include "platform/Controls.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// The window kinds and placements of the class library that forms use.
enum TFormBorderStyle { bsSizeable, bsDialog };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poMainFormCenter };

// A top-level window; hidden until shown. Closing it (Close, or the window's
// close button) asks OnClose for the action, caHide by default: caNone keeps
// it open, caHide hides it, caMinimize minimises it, caFree hides it and
// deletes it once control is back in the event loop. Closing the
// application's main form ends the application. GUI thread only.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  String Caption() const;
  void SetCaption(const String& caption);
  void SetVisible(bool visible) override;  // fires OnShow when it becomes visible
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void Close();

  // Shows the form and runs a nested event loop, which keeps serving timers
  // and hand-overs, until ModalResult becomes non-zero (Close sets mrCancel)
  // or the application terminates; then hides it and returns ModalResult.
  int ShowModal();
  int ModalResult() const { return m_iModalResult; }
  void SetModalResult(int result);

  // bsDialog: a dialog window that the operator cannot resize; it keeps the
  // size it has when shown (after OnShow) until it is hidden.
  TFormBorderStyle BorderStyle() const { return m_BorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  // fsStayOnTop: the window stays above other windows.
  TFormStyle FormStyle() const { return m_FormStyle; }
  void SetFormStyle(TFormStyle style);
  // Where the window goes each time it is shown (after OnShow): poDesigned
  // keeps its bounds; poMainFormCenter centres it over the application's
  // main form, or in the screen's work area when there is none, it is hidden
  // or it is this form.
  TPosition Position() const { return m_Position; }
  void SetPosition(TPosition position) { m_Position = position; }

  TNotifyEvent OnShow;
  TCloseEvent OnClose;
  // Fires after the window's size has changed.
  TNotifyEvent OnResize;

 protected:
  bool bIsWindow() const override { return true; }

 private:
  struct TModalState;
  void vApplyWindowFlags();
  void vApplyShownLayout();
  void vReleaseSize();
  int m_iModalResult = mrNone;
  TFormBorderStyle m_BorderStyle = bsSizeable;
  TFormStyle m_FormStyle = fsNormal;
  TPosition m_Position = poDesigned;
  std::unique_ptr<TModalState> m_pModal;
};

// The application object: one per process, created by main on the thread that
// becomes the GUI thread, and published in Application for its lifetime. It
// owns the forms made by CreateForm and deletes them before it goes. While it
// exists, workers' Synchronize calls are served; after it is gone they are
// refused.
class TApplication : public TComponent {
 public:
  // argc must outlive the object (it is main's own).
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  void Initialize() {}
  String Title() const;
  void SetTitle(const String& title);

  // Creates a form owned by the application; the first one becomes MainForm.
  template <class TFormClass>
  void CreateForm(TFormClass*& reference) {
    reference = new TFormClass(this);
    if (m_pMainForm == nullptr) m_pMainForm = reference;
  }
  TForm* MainForm() const { return m_pMainForm; }

  // Shows the main form and runs the event loop until Terminate.
  void Run();
  // Handles the events that are waiting, then returns.
  void ProcessMessages();
  // Ends Run and every modal loop.
  void Terminate();
  bool Terminated() const { return m_bTerminated; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_pImpl;
  TForm* m_pMainForm = nullptr;
  bool m_bTerminated = false;
};

extern TApplication* Application;
