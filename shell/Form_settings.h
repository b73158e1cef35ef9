// TSettingsForm: the settings window. Between two saves its controls hold
// the program's configuration: the main window's save rebuilds the settings
// tree from them (vWriteSettings) and its apply makes them re-read the tree
// (vFillFromSettings).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/Bars.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"

class TOpenDialog;
class TProtector;
class TXMLFile;
class TXMLNode;

// One instance, created at start-up; GUI thread only.
// Lent, not owned: the settings tree, the workspace open dialog and the
// workspace loader (the main window's), set before the window is read,
// written or shown. Without a loader no workspace counts as valid.
// Bad input: a key that is missing or no number reads as its default; a
// REPEATER_COUNT outside 0..3 reads as 0. "Save and Close" refuses, with one
// error box naming the field and without saving, a text the tree cannot
// hold, a Network Port outside 1..65535 and a lost connection update time
// outside 1..4294967 s; closing refuses them too, since the kept edits are
// what the next save of any kind writes.
class TSettingsForm : public TForm {
 public:
  explicit TSettingsForm(TComponent* owner);

  void vSetSettingsTree(TXMLFile* pTree) { m_pSettingsTree = pTree; }
  void vSetWorkspaceFiles(TOpenDialog* pOpenWPDialog, TProtector* pWPLoader);
  // Run by "Save and Close", save first; either may be empty.
  void vSetSettingsCallbacks(std::function<void()> onSave, std::function<void()> onApply);

  void vFillFromSettings() { vReadSettings(); }
  // Fills the controls from the tree.
  void vReadSettings();
  // Appends AUTO_BOOT, ALARM, EMAIL, LAYOUT, PRO_NETWORK, ROUTE and SECURITY
  // to the tree, from the controls.
  void vWriteSettings();
  // 2 full access, 1 read-only, 0 refused; asks for the settings password
  // when one is set.
  std::uint8_t u8CheckSettingsAccess();
  // Read-only: caption "Settings [read-only]", the two passwords shown as
  // asterisks (the texts kept, written and shown again stay the real ones)
  // and, once shown, every page and "Save and Close" disabled.
  void vSetReadOnly(bool bReadOnly);
  bool bGetReadOnly() const { return m_bReadOnly; }

  void FormShow(TObject* Sender);
  void SaveSettingsButtonClick(TObject* Sender);
  void CloseSettingsButtonClick(TObject* Sender);
  void BrowseWPFileButtonClick(TObject* Sender);
  void ClearWPFileButtonClick(TObject* Sender);
  // Each runs the control update: the auto start check boxes follow each
  // other, the alarm time follows the repeaters and its text the resend.
  void RepeaterCountSelectChange(TObject* Sender);
  void ResendCountChange(TObject* Sender);
  void ResendCheckBoxClick(TObject* Sender);
  void UseAutoBootCheckClick(TObject* Sender);
  void UseAutoBootNormalModeCheckClick(TObject* Sender);
  void ShowEMailConsoleCheckClick(TObject* Sender);
  void AllowReadOnlyConnectionsCheckClick(TObject* Sender);

  TPageControl* PageControl;
  TToolBar* ButtonToolBar;
  TToolButton* SaveSettingsButton;
  TToolButton* CloseSettingsButton;

  TTabSheet* AutoBootPage;
  TEdit* WPFilenameEdit;
  TButton* BrowseWPFileButton;
  TButton* ClearWPFileButton;
  TCheckBox* UseAutoBootCheck;
  TCheckBox* UseAutoBootNormalModeCheck;
  TCheckBox* ShowWPLoadDialogCheck;

  TTabSheet* AlarmPage;
  TCheckBox* ResendCheckBox;
  TSpinEdit* ResendCount;
  TLabel* CurrentAlarmTimeText;
  TComboBox* RepeaterCountSelect;
  TCheckBox* UseLostConnectionCheck;
  TSpinEdit* LostConnectionCount;
  TEdit* LostConnectionTimeEdit;

  TTabSheet* LayoutPage;
  TCheckBox* ShowPortToolBarCheck;
  TCheckBox* StartProgramMinimizedCheck;
  TCheckBox* ShowEMailConsoleCheck;
  TCheckBox* AutoHideEMailConsoleCheck;

  TTabSheet* EMailPage;
  TEdit* SMTPServerAddrEdit;
  TEdit* UserIdEdit;
  TEdit* SenderAddressEdit;

  TTabSheet* ProNetworkPage;
  TEdit* AdminPasswordEdit;
  TEdit* NetworkPortEdit;
  TCheckBox* AutoOpenServerCheck;
  TCheckBox* AutoShowProNetworkViewCheck;
  TCheckBox* OpenSlavesToRemotePositionCheck;
  TCheckBox* AllowReadOnlyConnectionsCheck;
  TLabel* ReadOnlyPasswordLabel;
  TEdit* ReadOnlyPasswordEdit;

  TTabSheet* RoutePage;
  TCheckBox* ForceSendRouteDataCheck;

  TTabSheet* SecurityPage;
  TEdit* SettingsPasswordEdit;
  TCheckBox* AllowReadOnlySettingsCheck;

 private:
  void vBuildAutoBootPage();
  void vBuildAlarmPage();
  void vBuildLayoutPage();
  void vBuildEMailPage();
  void vBuildProNetworkPage();
  void vBuildSecurityPage();
  TTabSheet* pNewPage(const String& strCaption);

  void vUpdateControls();
  void vReadAutoBoot();
  // True when the loader opens the file as a workspace.
  bool bIsValidWorkspace(const String& strFileName);
  void vShowNoWorkspace();
  // The edits whose text the tree may refuse, with their page, the name of
  // their field, and the largest number they take (0 for a text).
  struct TCheckedField {
    TEdit* pEdit;
    TTabSheet* pPage;
    const char* pszName;
    int iMaxNumber;
  };
  std::vector<TCheckedField> GetCheckedFields() const;
  // Why the field's text cannot be saved; empty when it can.
  static String strFieldError(const TCheckedField& field);
  // The first field that cannot be saved, named in an error box on its page;
  // true when every field can.
  bool bCheckFields();
  // What a save writes for an edit: its text, or, while a checked field holds
  // a text that cannot be saved, the one written or read before.
  String strSavedText(TEdit* pEdit);
  // The checked fields' texts as they are now become the ones a save falls
  // back on.
  void vRememberSavedTexts();

  TXMLFile* m_pSettingsTree = nullptr;
  TOpenDialog* m_pOpenWPDialog = nullptr;
  TProtector* m_pWPLoader = nullptr;
  std::function<void()> m_OnSave;
  std::function<void()> m_OnApply;
  std::uint32_t m_u32AlarmTime = 2000;
  bool m_bWorkspaceValid = false;
  bool m_bReadOnly = false;
  std::map<const TEdit*, String> m_SavedTexts;
};

// The one instance, created at start-up.
extern TSettingsForm* SettingsForm;
