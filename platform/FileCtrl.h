// The class library's file-system controls: the directory list and the
// drive box.
#pragma once

#include "platform/Controls.h"
#include "platform/StringList.h"

// Entry 0 is ".." (the parent directory); the sub-directories of Directory
// follow, sorted by name. The first entry is selected after every move.
// GUI thread only.
class TDirectoryListBox : public TWinControl {
 public:
  explicit TDirectoryListBox(TComponent* AOwner);
  ~TDirectoryListBox() override;

  // Without a trailing '/' (but "/" itself).
  String Directory() const { return m_strDirectory; }
  // Moves to the directory and lists it; throws Exception
  // "Cannot read directory ..." for one that cannot be listed, unchanged.
  void SetDirectory(const String& directory);
  // Lists the current directory again.
  void Update();
  int Count() const { return m_Entries.Count(); }
  String Items(int index) const { return m_Entries.Strings(index); }
  int ItemIndex() const { return m_iItemIndex; }
  // An index outside the list selects nothing (-1).
  void SetItemIndex(int index);
  // Moves into the selected entry (the parent for entry 0).
  void OpenCurrent();

  TNotifyEvent OnChange;

 private:
  void vFill();

  String m_strDirectory;
  TStringList m_Entries;
  int m_iItemIndex = -1;
};

// The roots the directory list can move to; on this system "/" alone unless
// the owner adds more. OnChange fires for the operator's choice and for
// SetItemIndex from code.
class TDriveComboBox : public TWinControl {
 public:
  explicit TDriveComboBox(TComponent* AOwner);
  ~TDriveComboBox() override;

  TStrings* Items() { return &m_Drives; }
  // Refreshes the shown list from Items.
  void vUpdateItems();
  int ItemIndex() const { return m_iItemIndex; }
  void SetItemIndex(int index);
  // The selected root, or "" when none.
  String Drive() const;
  // Selects the root that holds the path (the longest match).
  void SetDriveOf(const String& path);

  TNotifyEvent OnChange;

 private:
  TStringList m_Drives;
  int m_iItemIndex = -1;
};
