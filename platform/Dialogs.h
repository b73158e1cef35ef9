// The class library's message and input boxes, all through one seam so that a
// test (or any other host) can answer them instead of the operator; and its
// file open and save dialogs, through a seam of their own.
#pragma once

#include "platform/Controls.h"
#include "platform/Sets.h"
#include "platform/SysUtils.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

struct TMessageBoxRequest {
  String Text;
  TMsgDlgType Type = mtInformation;
  TMsgDlgButtons Buttons;
};

struct TInputBoxRequest {
  String Caption;
  String Prompt;
  String Value;  // the pre-filled text
};

// Receives every box in place of the screen. iShow gives the modal result of
// the pressed button (mrYes, mrNo, mrOk, mrCancel; mrNone when the box was
// closed without one). bInput gives true when confirmed, with the entered
// text in value. Called on whichever thread asks for a box.
class TMessageBoxSeam {
 public:
  virtual ~TMessageBoxSeam() = default;
  virtual int iShow(const TMessageBoxRequest& request) = 0;
  virtual bool bInput(const TInputBoxRequest& request, String& value) = 0;
};

// Installs the seam for the whole process (null restores the real boxes). The
// caller keeps ownership and keeps it alive while installed.
void vInstallMessageBoxSeam(TMessageBoxSeam* seam);
TMessageBoxSeam* pGetMessageBoxSeam();

// A modal box with the text, the type's icon and the buttons; the modal
// result of the pressed button. Without a seam, a call from a worker thread
// is handed to the GUI thread (and gives mrNone when that is refused).
// Once the application is ending (vEndDialogs), the answer of the box's
// close button, at once: mrCancel if offered, else mrNo, else mrOk.
int MessageDlg(const String& text, TMsgDlgType type, TMsgDlgButtons buttons);
// A text input box pre-filled with value; true and the new text in value
// when confirmed, false and value unchanged when cancelled (and at once
// once the application is ending).
bool InputQuery(const String& caption, const String& prompt, String& value);
// As InputQuery; gives the entered text, or defaultValue when cancelled.
String InputBox(const String& caption, const String& prompt, const String& defaultValue);

// What a file dialog asks: Save for a save dialog, else an open dialog; the
// other fields as the dialog component holds them when it runs.
struct TFileDialogRequest {
  bool bSave = false;
  String Title;
  String Filter;
  String DefaultExt;
  String InitialDir;
  String FileName;
};

// Receives every file dialog in place of the screen: true and the chosen
// path in fileName when confirmed, false when cancelled. GUI thread.
class TFileDialogSeam {
 public:
  virtual ~TFileDialogSeam() = default;
  virtual bool bChooseFile(const TFileDialogRequest& request, String& fileName) = 0;
};

// The application is ending (a termination signal): the boxes and dialogs
// open now close as cancelled, and those asked from now on give their
// cancelling answer at once, so that nobody needs to press a button for the
// program to end. For the whole process, from then on. GUI thread.
void vEndDialogs();

// Installs the seam for the whole process (null restores the real dialogs).
// The caller keeps ownership and keeps it alive while installed.
void vInstallFileDialogSeam(TFileDialogSeam* seam);
TFileDialogSeam* pGetFileDialogSeam();

// The class library's file dialogs. Filter holds pairs of a description and
// its patterns, all separated by '|' ("Text [*.txt]|*.txt|All|*.*"; several
// patterns of one pair separated by ';'). Execute runs the dialog modally
// starting in InitialDir with FileName preselected; when the operator
// confirms, FileName becomes the chosen path, given DefaultExt (with or
// without its leading '.') when the chosen name has no extension, and
// Execute gives true; cancelled (or once the application is ending),
// FileName stays and Execute gives false.
// The save dialog asks before replacing an existing file. GUI thread.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
  bool Execute();

  String Title;
  String Filter;
  String DefaultExt;
  String InitialDir;
  String FileName;

 protected:
  virtual bool bIsSaveDialog() const { return false; }
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

 protected:
  bool bIsSaveDialog() const override { return true; }
};
