// The class library's forms and the application object: windows, the modal
// loop, the message loop and the handling of exceptions that escape handlers.
#pragma once

#include <functional>
#include <memory>

#include "platform/Controls.h"
#include "platform/InputEvents.h"
#include "platform/Sets.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// The window kinds, placements and states of the class library that forms use.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize };
using TBorderIcons = TSet<TBorderIcon>;
enum TTileMode { tbHorizontal, tbVertical };

class TMainMenu;

// The limits of a form's outer size; 0 means no limit. Changing one applies
// it at once.
class TSizeConstraints {
 public:
  int MinWidth() const { return m_iMinWidth; }
  int MinHeight() const { return m_iMinHeight; }
  int MaxWidth() const { return m_iMaxWidth; }
  int MaxHeight() const { return m_iMaxHeight; }
  void SetMinWidth(int value) { vSet(m_iMinWidth, value); }
  void SetMinHeight(int value) { vSet(m_iMinHeight, value); }
  void SetMaxWidth(int value) { vSet(m_iMaxWidth, value); }
  void SetMaxHeight(int value) { vSet(m_iMaxHeight, value); }

 private:
  friend class TForm;
  void vSet(int& field, int value) {
    field = value > 0 ? value : 0;
    if (m_OnChange) m_OnChange();
  }
  int m_iMinWidth = 0;
  int m_iMinHeight = 0;
  int m_iMaxWidth = 0;
  int m_iMaxHeight = 0;
  std::function<void()> m_OnChange;
};

// A window; hidden until shown. A derived form that its design marks visible
// calls Show() at the end of its constructor, once its handlers are bound:
// OnShow runs then.
//
// Size: Width and Height are the outer size of the window: an MDI child's
// frame and title bar and a window's menu bar included (the title bar and
// border the window manager draws around a top-level window are its own);
// ClientWidth and ClientHeight the area inside, below the menu bar, where
// the form's controls sit (setting them resizes the window).
//
// Multiple documents: a form with FormStyle fsMDIForm holds a client area
// (the room its aligned bars leave) where the fsMDIChild forms live. A child
// goes to the application's main form when that is an MDI form, else to the
// MDI form made last; with none the style change raises an Exception. A
// child's bounds are relative to that client area. Deleting an MDI form
// deletes its remaining children.
//
// Focus: a window shown starts at its first Tab stop (or where OnShow put
// the focus); closed while active, it gives the focus back to the control
// that had it when the window was shown, unless another window took the
// focus meanwhile (a slave window the dialog made). A control disabled or
// hidden while it has the focus keeps its place: the focus waits on its
// form, where keys do nothing but Tab, until the control is enabled or
// shown again. Escape that no control takes in a dialog (bsDialog, or a
// form shown modally) presses its shown Cancel or Close button, push or tool
// button (nothing while that is disabled), and without one closes it as its
// close box does. Ctrl+Tab that no control takes turns the form's (first
// shown) page control.
//
// Closing (Close, or the window's close button) asks OnClose for the action,
// caHide by default, for an MDI child caMinimize when it has biMinimize and
// else caNone: caNone keeps it open, caHide hides it, caMinimize minimises
// it, caFree hides it and deletes it once control is back in the event loop.
// Closing the application's main form ends the application. GUI thread only.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  // Fires OnDestroy first; the derived form's own part is gone by then.
  ~TForm() override;

  String Caption() const;
  void SetCaption(const String& caption);
  void SetVisible(bool visible) override;  // fires OnShow when it becomes visible
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void Close();

  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  TSizeConstraints* Constraints() { return &m_Constraints; }

  // Shows the form and runs a nested event loop, which keeps serving timers
  // and hand-overs, until ModalResult becomes non-zero (Close sets mrCancel)
  // or the application terminates; then hides it and returns ModalResult.
  // The form hides as soon as ModalResult is set, even while a loop started
  // inside its own still runs and holds back its return.
  int ShowModal();
  int ModalResult() const { return m_iModalResult; }
  void SetModalResult(int result);

  // bsDialog: a dialog window that cannot be resized; it keeps the size it
  // has when shown (after OnShow) until it is hidden. bsSingle: a window
  // that the operator cannot resize, code can. bsNone: no frame at all.
  TFormBorderStyle BorderStyle() const { return m_BorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  // The title bar's buttons: biSystemMenu the window menu and the close
  // button, biMinimize and biMaximize their buttons. All three by default.
  TBorderIcons BorderIcons() const { return m_BorderIcons; }
  void SetBorderIcons(TBorderIcons icons);
  // fsStayOnTop: the window stays above other windows. fsMDIForm and
  // fsMDIChild: see above; a form takes either once, before it is shown.
  TFormStyle FormStyle() const { return m_FormStyle; }
  void SetFormStyle(TFormStyle style);
  // Where the window goes each time it is shown (after OnShow): poDesigned
  // keeps its bounds; poDefault leaves a window whose position code never
  // set where the window system (or the MDI client area) puts it;
  // poScreenCenter centres it in the screen's work area (an MDI child in its
  // client area); poMainFormCenter centres it over the application's main
  // form, or in the screen's work area when there is none, it is hidden or
  // it is this form.
  TPosition Position() const { return m_Position; }
  void SetPosition(TPosition position) { m_Position = position; }
  // Applies at once to a shown window, and when shown to a hidden one.
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);

  // The menu bar of the window (not of an MDI child); null removes it. The
  // menu must stay alive while it is set.
  TMainMenu* Menu() const { return m_pMenu; }
  void SetMenu(TMainMenu* menu);

  // Of an MDI form: its children, the topmost first, and the active one (null
  // when there is none).
  int MDIChildCount() const;
  TForm* MDIChildren(int index) const;
  TForm* ActiveMDIChild() const;
  // Of an MDI form: lays its shown, not minimised children out, each keeping
  // its size, down and right from the client area's corner by a title bar's
  // height (Cascade), or shares the client area among them (Tile): for
  // tbHorizontal one above the other, for tbVertical side by side.
  void Cascade();
  void Tile();
  TTileMode TileMode() const { return m_TileMode; }
  void SetTileMode(TTileMode mode) { m_TileMode = mode; }

  // With KeyPreview on, a key pressed anywhere in the form reaches OnKeyDown
  // before the control with the focus; a key the handler sets to 0 goes no
  // further.
  bool KeyPreview() const { return m_bKeyPreview; }
  void SetKeyPreview(bool preview);
  TKeyEvent OnKeyDown;

  TNotifyEvent OnShow;
  TCloseEvent OnClose;
  // Fires after the window's size has changed.
  TNotifyEvent OnResize;
  // Fires when the window (or, for an MDI child, the child in its parent)
  // becomes the active one.
  TNotifyEvent OnActivate;
  // Fires when the window system asks the form to draw itself.
  TNotifyEvent OnPaint;
  TNotifyEvent OnDestroy;

 protected:
  bool bIsWindow() const override { return true; }
  TRect rectGetBounds() const override;
  void vPlaceClientArea(const TRect& area) override;

 private:
  struct TImpl;
  friend struct TImpl;
  void vApplyWindowFlags();
  void vApplyShownLayout();
  void vApplySizeLimits(bool bFixSize);
  void vLayoutWindow();
  void vBecomeMDIChild();
  // After the window was hidden.
  void vLeaveFocus(bool bWasActive);
  int m_iModalResult = mrNone;
  TFormBorderStyle m_BorderStyle = bsSizeable;
  TBorderIcons m_BorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle m_FormStyle = fsNormal;
  TPosition m_Position = poDesigned;
  TTileMode m_TileMode = tbHorizontal;
  TSizeConstraints m_Constraints;
  TMainMenu* m_pMenu = nullptr;
  bool m_bKeyPreview = false;
  std::unique_ptr<TImpl> m_pImpl;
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

  // The help text of what the mouse points at: a control's Hint when the
  // mouse enters it ("" when it leaves), a menu item's while it is
  // highlighted. Each change fires OnHint, or, while OnHint is unbound, goes
  // to the status bars with AutoHint; setting the same text again does
  // nothing.
  String Hint() const { return m_strHint; }
  void SetHint(const String& hint);
  TNotifyEvent OnHint;

  // Creates a form owned by the application; the first one becomes MainForm.
  template <class TFormClass>
  void CreateForm(TFormClass*& reference) {
    reference = new TFormClass(this);
    if (m_pMainForm == nullptr) m_pMainForm = reference;
  }
  TForm* MainForm() const { return m_pMainForm; }

  // Shows the main form and runs the event loop until Terminate; returns
  // once every work queue has stopped (vStopWorkQueues).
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
  String m_strHint;
};

extern TApplication* Application;
