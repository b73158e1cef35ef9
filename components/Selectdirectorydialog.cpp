/*
 * Runs a modal window in which the operator browses drives and folders, and hands the chosen path
 * back through a pointer to the dialog's own string. The directory list holds the current place;
 * the drive box follows it, and the folder buttons work on paths built from it. Execute creates
 * the window, prepares its start directory, shows it and reads the result before the window is
 * freed.
 */
#include "components/Selectdirectorydialog.h"

#include <filesystem>
#include <memory>

#include "foundation/NorvaBase.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"

namespace {

// The root already ends in a slash, so it is dropped first: "/" and "a" give "/a", "/home" and "a"
// give "/home/a".
String strJoin(const String& strDirectory, const String& strName) {
  return (strDirectory == "/" ? "" : strDirectory) + "/" + strName;
}

TButton* pNewButton(TForm* pForm, const char* pCaption, int left, int top, int width) {
  auto* pButton = new TButton(pForm);
  pButton->SetParent(pForm);
  pButton->SetCaption(pCaption);
  pButton->SetBounds(left, top, width, 25);
  return pButton;
}

}  // namespace

TSelectDirForm::TSelectDirForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(0, 0, 400, 360);
  DriveComboBox = new TDriveComboBox(this);
  DriveComboBox->SetParent(this);
  DriveComboBox->SetBounds(4, 4, 80, 25);
  // Back and up have no action of their own.
  BackButton = pNewButton(this, "<", 88, 4, 28);
  UpButton = pNewButton(this, "^", 120, 4, 28);
  NewFolderButton = pNewButton(this, "Create new folder", 152, 4, 110);
  DeleteFolderButton = pNewButton(this, "Delete folder", 266, 4, 110);
  DirectoryListBox = new TDirectoryListBox(this);
  DirectoryListBox->SetParent(this);
  OkButton = pNewButton(this, "Ok", 200, 326, 80);
  CancelButton = pNewButton(this, "Cancel", 286, 326, 80);
  // Done before OnChange is attached, so this first selection cannot run DriveComboBoxChange.
  DriveComboBox->SetDriveOf(DirectoryListBox->Directory());
  DriveComboBox->OnChange = [this](TObject* s) { DriveComboBoxChange(s); };
  NewFolderButton->OnClick = [this](TObject* s) { NewFolderButtonClick(s); };
  DeleteFolderButton->OnClick = [this](TObject* s) { DeleteFolderButtonClick(s); };
  OkButton->OnClick = [this](TObject* s) { OkButtonClick(s); };
  CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TSelectDirForm::FormShow(TObject*) {
  // The list fills what the button rows leave: at 400 by 360 it is 392 by 289 and ends at 322,
  // just above the Ok button at 326.
  DirectoryListBox->SetBounds(4, 33, Width() - 8, Height() - 33 - 38);
}

void TSelectDirForm::OkButtonClick(TObject*) {
  if (pDir_ != nullptr) *pDir_ = DirectoryListBox->Directory();
  bResult_ = true;
  Close();
}

void TSelectDirForm::CancelButtonClick(TObject*) {
  if (pDir_ != nullptr) pDir_->clear();
  bResult_ = false;
  Close();
}

void TSelectDirForm::DriveComboBoxChange(TObject*) {
  const String strDrive = DriveComboBox->Drive();
  try {
    DirectoryListBox->SetDirectory(strDrive);
  } catch (const Exception&) {
    NorvaBase::vShowErrorMessage("Cannot read drive " + strDrive + ": !");
    // Puts the drive box back in step with the directory the list still shows.
    DriveComboBox->SetDriveOf(DirectoryListBox->Directory());
  }
}

void TSelectDirForm::NewFolderButtonClick(TObject*) {
  String strName = "NewFolder";
  if (!InputQuery("Create new folder", "Insert name", strName)) return;
  if (strName.empty()) {
    NorvaBase::vShowErrorMessage("Invalid filename!");
    return;
  }
  const String strPath = strJoin(DirectoryListBox->Directory(), strName);
  std::error_code error;
  // With an error code the call reports failure by returning false, also when the name is already
  // taken, so the exists test below tells the two cases apart.
  if (std::filesystem::create_directory(strPath, error)) {
    DirectoryListBox->Update();
  } else if (std::filesystem::exists(strPath, error)) {
    NorvaBase::vShowErrorMessage("Directory already exists!");
  } else {
    NorvaBase::vShowErrorMessage("Cannot create new folder!");
  }
}

void TSelectDirForm::DeleteFolderButtonClick(TObject*) {
  const int index = DirectoryListBox->ItemIndex();
  // Covers both no selection, a negative index, and the first row, which is never deleted.
  if (index <= 0) return;
  const String strName = DirectoryListBox->Items(index);
  if (!NorvaBase::bAskQuestion("Are you sure you want to delete folder " + strName + " ?")) return;
  std::error_code error;
  // Only an empty folder goes, as the platform's remove-directory does.
  if (std::filesystem::remove(strJoin(DirectoryListBox->Directory(), strName), error) && !error) {
    DirectoryListBox->Update();
  } else {
    NorvaBase::vShowErrorMessage("Cannot delete folder " + strName + "!");
  }
}

bool TSelectDirDialog::Execute() {
  // The unique_ptr frees the window at the end of this call, although Application is its owner.
  std::unique_ptr<TSelectDirForm> window(new TSelectDirForm(Application));
  // The window writes straight into Dir when a button is clicked, so this must come before
  // ShowModal.
  window->vSetResultPlace(&Dir);
  if (!InitialDir.empty()) {
    try {
      window->DirectoryListBox->SetDirectory(InitialDir);
      window->DriveComboBox->SetDriveOf(window->DirectoryListBox->Directory());
    } catch (const Exception&) {
      // An initial directory that cannot be read leaves the list where it is.
    }
  }
  window->SetCaption(Caption);
  const TPoint origin = ScreenCentredOrigin(window->Width(), window->Height());
  window->SetBounds(origin.x, origin.y, window->Width(), window->Height());
  // Set only around ShowModal, so pGetWindow never returns a window that has been freed.
  pWindow_ = window.get();
  window->ShowModal();
  pWindow_ = nullptr;
  return window->bGetResult();
}
