/*
 * Message, input and file dialogs take one route here: the arguments are packed into a request, a
 * set ending flag answers it at once as cancelled, an installed seam answers it next, and
 * otherwise a Qt dialog runs. Message and input boxes may be asked for on a worker thread and are
 * then carried to the GUI thread, while file dialogs run directly on the caller's. Ending sets the
 * flag first and then rejects the open dialogs, so that their waiting calls return through the
 * same cancelling answers.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <atomic>

#include "platform/Forms.h"
#include "platform/HandOverQueue.h"
#include "platform/QtHost.h"

namespace {

// Atomic because any thread may ask for a box; the file dialog seam below is used on the GUI
// thread only and needs no such care.
std::atomic<TMessageBoxSeam*> g_pSeam{nullptr};
TFileDialogSeam* g_pFileDialogSeam = nullptr;
// Set by vEndDialogs; read by any thread asking for a box.
std::atomic<bool> g_bEnding{false};

// The order of the tests is the rule: Yes, No and Cancel together give mrCancel, Yes and No give
// mrNo, and OK alone or an empty set gives mrOk.
int iCloseAnswer(TMsgDlgButtons buttons) {
  if (buttons.Contains(mbCancel)) return mrCancel;
  if (buttons.Contains(mbNo)) return mrNo;
  return mrOk;
}

String strBoxTitle() { return Application != nullptr ? Application->Title() : String(); }

int iShowRealBox(const TMessageBoxRequest& request) {
  // Indexed by TMsgDlgType, so the order must follow that enum: mtError is 1 and picks Critical.
  static const QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                             QMessageBox::Information, QMessageBox::Question};
  static const struct {
    TMsgDlgBtn button;
    QMessageBox::StandardButton qtButton;
    int result;
  } kButtons[] = {{mbYes, QMessageBox::Yes, mrYes},
                  {mbNo, QMessageBox::No, mrNo},
                  {mbOK, QMessageBox::Ok, mrOk},
                  {mbCancel, QMessageBox::Cancel, mrCancel}};

  QMessageBox box(kIcons[request.Type], qsFromString(strBoxTitle()), qsFromString(request.Text));
  for (const auto& entry : kButtons) {
    if (request.Buttons.Contains(entry.button)) box.addButton(entry.qtButton);
  }
  if (request.Buttons.Empty()) box.addButton(QMessageBox::Ok);
  const int pressed = box.exec();
  // A box rejected by vEndDialogs returns here without a real choice, so the flag is tested before
  // the pressed button is looked up.
  if (g_bEnding) return iCloseAnswer(request.Buttons);
  for (const auto& entry : kButtons) {
    if (pressed == entry.qtButton) return entry.result;
  }
  return mrNone;
}

bool bShowRealInput(const TInputBoxRequest& request, String& value) {
  bool bConfirmed = false;
  const QString qsText = QInputDialog::getText(nullptr, qsFromString(request.Caption),
                                               qsFromString(request.Prompt), QLineEdit::Normal,
                                               qsFromString(request.Value), &bConfirmed);
  if (bConfirmed) value = strFromQString(qsText);
  return bConfirmed;
}

// Real boxes exist only on the GUI thread; a worker's request goes there.
template <typename TResult>
TResult OnGuiThread(const std::function<TResult()>& show, TResult refused) {
  if (bIsGuiThread()) return show();
  TResult result = refused;
  // The lambda writes into this frame by reference and result is read right after, so this relies
  // on the call returning only once show has run or been refused. When refused, result keeps its
  // starting value.
  bHandOverToGui([&] { result = show(); });
  return result;
}

}  // namespace

void vInstallMessageBoxSeam(TMessageBoxSeam* seam) { g_pSeam = seam; }

TMessageBoxSeam* pGetMessageBoxSeam() { return g_pSeam; }

int MessageDlg(const String& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  const TMessageBoxRequest request{text, type, buttons};
  if (g_bEnding) return iCloseAnswer(buttons);
  // The pointer is loaded once, so the test and the call use the same seam even if another thread
  // installs a different one in between.
  if (TMessageBoxSeam* pSeam = g_pSeam) return pSeam->iShow(request);
  return OnGuiThread<int>([&] { return iShowRealBox(request); }, mrNone);
}

bool InputQuery(const String& caption, const String& prompt, String& value) {
  const TInputBoxRequest request{caption, prompt, value};
  // The seam or the box edits this copy, so text written before a cancel never reaches the
  // caller's value.
  String strEntered = value;
  if (g_bEnding) return false;
  bool bConfirmed = false;
  if (TMessageBoxSeam* pSeam = g_pSeam) {
    bConfirmed = pSeam->bInput(request, strEntered);
  } else {
    bConfirmed = OnGuiThread<bool>([&] { return bShowRealInput(request, strEntered); }, false);
  }
  if (bConfirmed) value = strEntered;
  return bConfirmed;
}

String InputBox(const String& caption, const String& prompt, const String& defaultValue) {
  String strValue = defaultValue;
  return InputQuery(caption, prompt, strValue) ? strValue : defaultValue;
}

void vEndDialogs() {
  // The flag must be set before the loop: a message box woken by reject() reads it to choose its
  // answer, and a dialog asked for meanwhile is refused instead of opening.
  g_bEnding = true;
  for (QWidget* pWindow : QApplication::topLevelWidgets()) {
    if (auto* pDialog = qobject_cast<QDialog*>(pWindow); pDialog != nullptr && pDialog->isVisible()) pDialog->reject();
  }
}

void vInstallFileDialogSeam(TFileDialogSeam* seam) { g_pFileDialogSeam = seam; }

TFileDialogSeam* pGetFileDialogSeam() { return g_pFileDialogSeam; }

namespace {

// Paths go through the local 8-bit encoding in both directions; the chosen name is converted back
// the same way below.
QString qsFromPath(const String& path) { return QString::fromLocal8Bit(path.c_str()); }

// "Text [*.txt]|*.txt|All|*.*" in Qt's form "Text [*.txt] (*.txt);;All (*.*)".
QString qsQtFilter(const String& filter) {
  QStringList entries;
  const QStringList parts = qsFromString(filter).split('|');
  // Steps over whole pairs: "Text|*.txt;*.log|All|*.*" splits into four parts and gives "Text
  // (*.txt *.log);;All (*.*)". A last description without patterns is dropped, and an empty filter
  // gives an empty result.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    entries << parts[i] + " (" + patterns.simplified() + ")";
  }
  return entries.join(";;");
}

bool bShowRealFileDialog(const TFileDialogRequest& request, String& fileName) {
  const QString qsTitle = qsFromString(request.Title.empty() ? (request.bSave ? "Save As" : "Open") : request.Title);
  QFileDialog dialog(nullptr, qsTitle, qsFromPath(request.InitialDir), qsQtFilter(request.Filter));
  dialog.setAcceptMode(request.bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (!request.FileName.empty()) dialog.selectFile(qsFromPath(request.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().front().toLocal8Bit().toStdString();
  return true;
}

}  // namespace

bool TOpenDialog::Execute() {
  // The virtual call is all that tells a save dialog from an open one here.
  const TFileDialogRequest request{bIsSaveDialog(), Title, Filter, DefaultExt, InitialDir, FileName};
  if (g_bEnding) return false;
  String strChosen;
  const bool bConfirmed = g_pFileDialogSeam != nullptr ? g_pFileDialogSeam->bChooseFile(request, strChosen)
                                                        : bShowRealFileDialog(request, strChosen);
  if (!bConfirmed || strChosen.empty()) return false;
  // Both "txt" and ".txt" become "txt", so the chosen name "report" turns into "report.txt" with
  // one dot, while "report.log" stays as it is.
  const String strExtension = !DefaultExt.empty() && DefaultExt[0] == '.' ? DefaultExt.substr(1) : DefaultExt;
  if (!strExtension.empty() && ExtractFileExt(strChosen).empty()) strChosen += "." + strExtension;
  FileName = strChosen;
  return true;
}
