// TSelectDirDialog: picks a directory, and can create and delete folders;
// its window TSelectDirForm lives for one modal run.
#pragma once

#include "platform/FileCtrl.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// Owned by the application for one Execute. GUI thread. Failures of the
// file system are told to the operator in the error box; nothing throws.
class TSelectDirForm : public TForm {
 public:
  explicit TSelectDirForm(TComponent* AOwner);

  // Before showing: where the chosen directory goes.
  void vSetResultPlace(String* pDir) { pDir_ = pDir; }
  bool bGetResult() const { return bResult_; }

  TDriveComboBox* DriveComboBox;
  TButton* BackButton;
  TButton* UpButton;
  TButton* NewFolderButton;
  TButton* DeleteFolderButton;
  TDirectoryListBox* DirectoryListBox;
  TButton* OkButton;
  TButton* CancelButton;

  void FormShow(TObject* Sender);
  void OkButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);
  void DriveComboBoxChange(TObject* Sender);
  void NewFolderButtonClick(TObject* Sender);
  void DeleteFolderButtonClick(TObject* Sender);

 private:
  String* pDir_ = nullptr;
  bool bResult_ = false;
};

// GUI thread.
class TSelectDirDialog : public TComponent {
 public:
  explicit TSelectDirDialog(TComponent* AOwner) : TComponent(AOwner) {}

  // Where the list opens; the current directory when empty.
  String InitialDir;
  // The result: the chosen directory after Ok, "" after Cancel.
  String Dir;
  String Caption = "Select Directory";

  // Shows the window modally; true after Ok.
  bool Execute();
  // The window while Execute runs, else null.
  TSelectDirForm* pGetWindow() const { return pWindow_; }

 private:
  TSelectDirForm* pWindow_ = nullptr;
};
