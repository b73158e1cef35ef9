/*
 * Builds the settings dialog in code and moves its values between the controls and the settings
 * tree. vReadSettings fills the controls from the tree, vUpdateControls derives whatever depends
 * on other controls, and vWriteSettings turns the controls back into tree sections. Text that
 * could spoil a save goes through one table, GetCheckedFields, which the save button uses to
 * refuse and strSavedText uses to fall back to the previous good text. The tree pointer is used
 * without a null test, so it has to be set before reading, writing or asking for access.
 */
#include "shell/Form_settings.h"

#include <algorithm>
#include <utility>

#include "foundation/NorvaBase.h"
#include "foundation/Protector.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmllines.h"
#include "platform/Accessibility.h"
#include "platform/Dialogs.h"

// The constructor does not set this; it stays null until the code that creates the form assigns
// it.
TSettingsForm* SettingsForm = nullptr;

namespace {

using NorvaBase::strBoolToText;

// Shown in the edit only. While no workspace is valid vWriteSettings stores an empty file name, so
// this text does not end up in the tree as one.
const String NO_FILE_TEXT("<No file selected>");
const String DEFAULT_PASSWORD("SunMeadows");
// This default and the four after it are each used twice, as the first text of an edit and as the
// value of a missing key in vReadSettings. The window therefore shows the same before a read as
// after reading a tree without these keys.
const String DEFAULT_SMTP_SERVER("smtp.example.com");
const String DEFAULT_USER_ID("user_id_to_smtp_server");
const String DEFAULT_SENDER_ADDRESS("parvolane@example.com");
const String DEFAULT_NETWORK_PORT("3200");
const String DEFAULT_LOST_CONNECTION_TIME("10");
const String EMAIL_NOTE(
    "* All e-mails sent by program are marked to be sent from this address. SMTP server might not deliver "
    "e-mails sent by empty sender or sender not valid to server.");

// Width the helpers lay controls out in, 16 less than the client width of 495 set in the
// constructor. Change the two together.
constexpr int PAGE_WIDTH = 479;
// Vertical step between check boxes. A box is 17 high, so 24 leaves a gap of 7.
constexpr int ROW = 24;

// Readers of a section that may be missing (null): a missing key, or one that
// is no number, gives the default.
String strRead(const TXMLNode* pSection, const char* pszKey, const String& strDefault) {
  return pSection != nullptr ? pSection->strGetAttributeValue(pszKey, strDefault) : strDefault;
}

// The default is used at two points: as text when the key is missing, and as the fallback of the
// conversion when the stored text is no number. With a default of 0, both a missing key and "abc"
// give 0.
int iRead(const TXMLNode* pSection, const char* pszKey, int iDefault) {
  return StrToIntDef(strRead(pSection, pszKey, IntToStr(iDefault)), iDefault);
}

// A number other than 0 counts as true, so "2" reads as checked. A word is no number and gives the
// default, not false.
bool bRead(const TXMLNode* pSection, const char* pszKey, bool bDefault) {
  return iRead(pSection, pszKey, bDefault ? 1 : 0) != 0;
}

// Counterpart of bRead: what strBoolToText returns has to be a number, or the flag would read back
// as its default.
void vAddFlag(TXMLNode* pSection, const char* pszKey, bool bValue) {
  pSection->AddAttribute(pszKey, strBoolToText(bValue ? 1 : 0));
}

// A label, naming the control given (a reader hears the field by it).
TLabel* pNewLabel(TComponent* pOwner, TWinControl* pParent, const String& strCaption, int iLeft, int iTop,
                  TControl* pNamed = nullptr) {
  // The label needs the finished control, which is why the page builders create each field before
  // its label. A label that only shows text, like the current alarm time, passes no control.
  auto* pLabel = new TLabel(pOwner);
  pLabel->SetParent(pParent);
  pLabel->SetCaption(strCaption);
  pLabel->SetLeft(iLeft);
  pLabel->SetTop(iTop);
  pLabel->SetFocusControl(pNamed);
  return pLabel;
}

// The box reaches to 8 short of the page width: at left 8 it is 463 wide. A box that shares its
// row with another control has to be narrowed afterwards. Without a handler the click does nothing
// beyond changing the tick.
TCheckBox* pNewCheck(TComponent* pOwner, TWinControl* pParent, const String& strCaption, int iLeft, int iTop,
                     TNotifyEvent onClick = nullptr) {
  auto* pCheck = new TCheckBox(pOwner);
  pCheck->SetParent(pParent);
  pCheck->SetCaption(strCaption);
  pCheck->SetBounds(iLeft, iTop, PAGE_WIDTH - iLeft - 8, 17);
  pCheck->OnClick = std::move(onClick);
  return pCheck;
}

// No change handler is attached. What the user types is looked at only when something reads the
// edit, such as a save, so an edit may hold unacceptable text in the meantime.
TEdit* pNewEdit(TComponent* pOwner, TWinControl* pParent, const String& strText, int iLeft, int iTop, int iWidth) {
  auto* pEdit = new TEdit(pOwner);
  pEdit->SetParent(pParent);
  pEdit->SetBounds(iLeft, iTop, iWidth, 21);
  pEdit->SetText(strText);
  return pEdit;
}

TSpinEdit* pNewCount(TComponent* pOwner, TWinControl* pParent, int iLeft, int iTop, TNotifyEvent onChange) {
  auto* pSpin = new TSpinEdit(pOwner);
  pSpin->SetParent(pParent);
  pSpin->SetBounds(iLeft, iTop, 60, 22);
  pSpin->SetMinValue(1);
  pSpin->SetMaxValue(50);
  pSpin->SetValue(1);
  // Attached after the range and first value are set. A change event raised by those calls would
  // otherwise run vUpdateControls while the form is still being built, and that method uses
  // controls created later.
  pSpin->OnChange = std::move(onChange);
  return pSpin;
}

// Leaves 8 on either side of the page. Children are placed relative to the group, so their
// coordinates start again near 0.
TGroupBox* pNewGroup(TComponent* pOwner, TWinControl* pParent, const String& strCaption, int iTop, int iHeight) {
  auto* pGroup = new TGroupBox(pOwner);
  pGroup->SetParent(pParent);
  pGroup->SetCaption(strCaption);
  pGroup->SetBounds(8, iTop, PAGE_WIDTH - 16, iHeight);
  return pGroup;
}

TButton* pNewButton(TComponent* pOwner, TWinControl* pParent, const String& strCaption, int iLeft, int iTop,
                    TNotifyEvent onClick) {
  auto* pButton = new TButton(pOwner);
  pButton->SetParent(pParent);
  pButton->SetCaption(strCaption);
  pButton->SetBounds(iLeft, iTop, 75, 25);
  pButton->OnClick = std::move(onClick);
  return pButton;
}

// Shared by the field check and the workspace browse, so both refuse with the same words. The
// characters listed have to agree with what strWritableXMLText changes in a value.
String strCannotHoldText(const String& strField) {
  return "\"" + strField + "\" cannot hold line breaks, NUL characters, \"<\" or \">\"!";
}

// Compares the text with its writable form. If the two differ, the tree would store something
// other than what was typed, so the text is refused rather than silently altered.
bool bTreeCanHold(const String& strText) { return strWritableXMLText(strText, xtrValue) == strText; }

}  // namespace

// Creates the controls first and only then derives states and records texts, because those last
// steps reach into several pages at once.
TSettingsForm::TSettingsForm(TComponent* owner) : TForm(owner) {
  SetCaption("Settings");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetClientWidth(495);
  SetClientHeight(467);

  ButtonToolBar = new TToolBar(this);
  ButtonToolBar->SetParent(this);
  ButtonToolBar->SetAlign(alBottom);
  ButtonToolBar->SetShowCaptions(true);
  ButtonToolBar->SetButtonWidth(100);
  ButtonToolBar->SetButtonHeight(26);
  SaveSettingsButton = new TToolButton(this);
  SaveSettingsButton->SetParent(ButtonToolBar);
  SaveSettingsButton->SetCaption("Save and Close");
  SaveSettingsButton->OnClick = [this](TObject* sender) { SaveSettingsButtonClick(sender); };
  CloseSettingsButton = new TToolButton(this);
  CloseSettingsButton->SetParent(ButtonToolBar);
  CloseSettingsButton->SetCaption("Close");
  CloseSettingsButton->OnClick = [this](TObject* sender) { CloseSettingsButtonClick(sender); };

  PageControl = new TPageControl(this);
  PageControl->SetParent(this);
  PageControl->SetAlign(alClient);
  // PageControl has to exist by now, since pNewPage attaches each page to it. The order of these
  // calls is the order in which the pages are added.
  vBuildAutoBootPage();
  vBuildAlarmPage();
  vBuildLayoutPage();
  vBuildEMailPage();
  vBuildProNetworkPage();
  RoutePage = pNewPage("Route");
  ForceSendRouteDataCheck = pNewCheck(this, RoutePage, "Force send route data", 8, 12);
  vBuildSecurityPage();
  PageControl->SetActivePage(AutoBootPage);

  // Read-only mode is applied to the pages at each showing, not when it is switched on.
  OnShow = [this](TObject* sender) { FormShow(sender); };
  // Brings enabled states, the alarm time and its text in line with the initial control values. It
  // must follow the last page builder, as it dereferences controls of the auto start, alarm and
  // layout pages.
  vUpdateControls();
  // Gives each checked field an entry to fall back on, so a save made before the first read has
  // one too.
  vRememberSavedTexts();
}

TTabSheet* TSettingsForm::pNewPage(const String& strCaption) {
  auto* pPage = new TTabSheet(this);
  pPage->SetCaption(strCaption);
  pPage->SetPageControl(PageControl);
  return pPage;
}

void TSettingsForm::vBuildAutoBootPage() {
  AutoBootPage = pNewPage("Auto Boot");
  WPFilenameEdit = pNewEdit(this, AutoBootPage, NO_FILE_TEXT, 8, 30, PAGE_WIDTH - 16);
  pNewLabel(this, AutoBootPage, "Workspace File", 8, 12, WPFilenameEdit);
  // The name changes only through reading, Browse or Clear, which keep m_bWorkspaceValid in step
  // with it. Free typing would leave the flag speaking for another file.
  WPFilenameEdit->SetReadOnly(true);
  BrowseWPFileButton = pNewButton(this, AutoBootPage, "Browse...", 8, 58,
                                  [this](TObject* sender) { BrowseWPFileButtonClick(sender); });
  // Left 88 puts it 5 to the right of Browse, which starts at 8 and is 75 wide.
  ClearWPFileButton =
      pNewButton(this, AutoBootPage, "Clear", 88, 58, [this](TObject* sender) { ClearWPFileButtonClick(sender); });
  UseAutoBootCheck =
      pNewCheck(this, AutoBootPage, "Use auto start (automatically load workspace file and open ports)", 8, 100,
                [this](TObject* sender) { UseAutoBootCheckClick(sender); });
  // The growing indent, 8, 24 and 40, shows that each box depends on the one above it.
  // vUpdateControls enforces that.
  UseAutoBootNormalModeCheck = pNewCheck(this, AutoBootPage, "Use auto start in normal program start", 24, 100 + ROW,
                                         [this](TObject* sender) { UseAutoBootNormalModeCheckClick(sender); });
  ShowWPLoadDialogCheck = pNewCheck(this, AutoBootPage, "Show load workspace dialog", 40, 100 + 2 * ROW);
}

void TSettingsForm::vBuildAlarmPage() {
  AlarmPage = pNewPage("Alarm");
  // These handlers just run vUpdateControls, so the lost connection controls further down can
  // share them although the alarm time does not depend on those.
  const TNotifyEvent onResendCheck = [this](TObject* sender) { ResendCheckBoxClick(sender); };
  const TNotifyEvent onCountChange = [this](TObject* sender) { ResendCountChange(sender); };

  TGroupBox* pResend = pNewGroup(this, AlarmPage, "Resend", 8, 56);
  ResendCheckBox = pNewCheck(this, pResend, "Use resend", 12, 24, onResendCheck);
  // The helper would make it 459 wide and cover the count field. With 120 it ends at 132, before
  // the field at 140.
  ResendCheckBox->SetWidth(120);
  ResendCount = pNewCount(this, pResend, 140, 21, onCountChange);

  TGroupBox* pAlarmTime = pNewGroup(this, AlarmPage, "Alarm Time", 72, 96);
  RepeaterCountSelect = new TComboBox(this);
  RepeaterCountSelect->SetParent(pAlarmTime);
  RepeaterCountSelect->SetStyle(csDropDownList);
  RepeaterCountSelect->SetBounds(12, 40, 180, 22);
  // The position of an item is its number of repeaters. The index is stored as REPEATER_COUNT and
  // used in the alarm time sum, so items may be added at the end but not reordered.
  for (const char* pszItem : {"No repeaters", "1 repeater", "2 repeaters", "3 repeaters"})
    RepeaterCountSelect->Items()->Add(pszItem);
  RepeaterCountSelect->SetItemIndex(0);
  RepeaterCountSelect->OnChange = [this](TObject* sender) { RepeaterCountSelectChange(sender); };
  pNewLabel(this, pAlarmTime, "Repeaters between master and slave", 12, 22, RepeaterCountSelect);
  // Left empty here; vUpdateControls writes the text.
  CurrentAlarmTimeText = pNewLabel(this, pAlarmTime, "", 12, 70);

  TGroupBox* pLost = pNewGroup(this, AlarmPage, "Lost Connection", 176, 110);
  UseLostConnectionCheck = pNewCheck(this, pLost, "Use lost connection feature", 12, 24, onResendCheck);
  LostConnectionCount = pNewCount(this, pLost, 220, 48, onCountChange);
  pNewLabel(this, pLost, "No Response Count", 12, 52, LostConnectionCount);
  LostConnectionTimeEdit = pNewEdit(this, pLost, DEFAULT_LOST_CONNECTION_TIME, 220, 76, 80);
  pNewLabel(this, pLost, "Lost connection update time (s)", 12, 80, LostConnectionTimeEdit);
}

void TSettingsForm::vBuildLayoutPage() {
  LayoutPage = pNewPage("Layout");
  ShowPortToolBarCheck = pNewCheck(this, LayoutPage, "Show quick tool bar for communication ports", 8, 12);
  // Matches the default that vReadSettings gives a missing SHOW_PORT_TOOLBAR.
  ShowPortToolBarCheck->SetChecked(true);
  StartProgramMinimizedCheck = pNewCheck(this, LayoutPage, "Start program minimized", 8, 12 + ROW);
  ShowEMailConsoleCheck = pNewCheck(this, LayoutPage, "Show E-Mail Console", 8, 12 + 2 * ROW,
                                    [this](TObject* sender) { ShowEMailConsoleCheckClick(sender); });
  AutoHideEMailConsoleCheck = pNewCheck(this, LayoutPage, "Auto Hide E-Mail Console", 24, 12 + 3 * ROW);
}

void TSettingsForm::vBuildEMailPage() {
  EMailPage = pNewPage("E-Mail");
  SMTPServerAddrEdit = pNewEdit(this, EMailPage, DEFAULT_SMTP_SERVER, 8, 30, 300);
  pNewLabel(this, EMailPage, "SMTP Server", 8, 12, SMTPServerAddrEdit);
  UserIdEdit = pNewEdit(this, EMailPage, DEFAULT_USER_ID, 8, 78, 300);
  pNewLabel(this, EMailPage, "User ID", 8, 60, UserIdEdit);
  SenderAddressEdit = pNewEdit(this, EMailPage, DEFAULT_SENDER_ADDRESS, 8, 126, 300);
  pNewLabel(this, EMailPage, "Sender Address", 8, 108, SenderAddressEdit);
  auto* pNote = new TMemo(this);
  pNote->SetParent(EMailPage);
  pNote->SetBounds(8, 156, PAGE_WIDTH - 16, 60);
  pNote->SetReadOnly(true);
  pNote->SetText(EMAIL_NOTE);
  // The note is about the sender address: a reader hears it with that
  // field, and Tab passes it by.
  vSetAccessibleDescription(SenderAddressEdit, EMAIL_NOTE);
  pNote->SetTabStop(false);
}

void TSettingsForm::vBuildProNetworkPage() {
  ProNetworkPage = pNewPage("Vod Odavovi");
  AdminPasswordEdit = pNewEdit(this, ProNetworkPage, DEFAULT_PASSWORD, 8, 30, 200);
  pNewLabel(this, ProNetworkPage, "Administrative Password for network connections", 8, 12, AdminPasswordEdit);
  NetworkPortEdit = pNewEdit(this, ProNetworkPage, DEFAULT_NETWORK_PORT, 8, 78, 80);
  pNewLabel(this, ProNetworkPage, "Network Port", 8, 60, NetworkPortEdit);
  AutoOpenServerCheck = pNewCheck(this, ProNetworkPage, "Open server on program start", 8, 112);
  AutoShowProNetworkViewCheck = pNewCheck(
      this, ProNetworkPage, "Automatically show Vod Odavovi window on change of connections", 8, 112 + ROW);
  OpenSlavesToRemotePositionCheck = pNewCheck(this, ProNetworkPage, "Open slaves to remote position", 8, 112 + 2 * ROW);
  // Read-only connections are not offered yet: the switch and its password
  // stay disabled.
  AllowReadOnlyConnectionsCheck = pNewCheck(this, ProNetworkPage, "Allow read-only connections", 8, 112 + 3 * ROW,
                                            [this](TObject* sender) { AllowReadOnlyConnectionsCheckClick(sender); });
  // The edit is created before its label but sits below it: label at 208, edit at 226, the same
  // distance of 18 as for the other fields.
  ReadOnlyPasswordEdit = pNewEdit(this, ProNetworkPage, DEFAULT_PASSWORD, 24, 130 + 4 * ROW, 200);
  ReadOnlyPasswordLabel =
      pNewLabel(this, ProNetworkPage, "Read-Only Password", 24, 112 + 4 * ROW, ReadOnlyPasswordEdit);
  for (TControl* pControl : std::initializer_list<TControl*>{AllowReadOnlyConnectionsCheck, ReadOnlyPasswordLabel,
                                                             ReadOnlyPasswordEdit})
    pControl->SetEnabled(false);
}

void TSettingsForm::vBuildSecurityPage() {
  SecurityPage = pNewPage("Security");
  SettingsPasswordEdit = pNewEdit(this, SecurityPage, "", 8, 30, 200);
  pNewLabel(this, SecurityPage, "Administrative Password for settings", 8, 12, SettingsPasswordEdit);
  // Uses the handler of the network page's box; it only runs vUpdateControls, so it suits both.
  AllowReadOnlySettingsCheck = pNewCheck(this, SecurityPage, "Allow read-only settings", 8, 64,
                                         [this](TObject* sender) { AllowReadOnlyConnectionsCheckClick(sender); });
}

// Call this before vReadSettings. Reading tests the stored workspace with the loader, and without
// one the stored name is replaced by the no-file text, after which the next save writes an empty
// name. Without a dialog, Browse does nothing.
void TSettingsForm::vSetWorkspaceFiles(TOpenDialog* pOpenWPDialog, TProtector* pWPLoader) {
  m_pOpenWPDialog = pOpenWPDialog;
  m_pWPLoader = pWPLoader;
}

void TSettingsForm::vSetSettingsCallbacks(std::function<void()> onSave, std::function<void()> onApply) {
  m_OnSave = std::move(onSave);
  m_OnApply = std::move(onApply);
}

// Derives the dependent states from the current controls alone, whichever event led here. Running
// it twice gives the same result, so handlers and readers may call it freely.
void TSettingsForm::vUpdateControls() {
  // Only the enabled state is set. Clearing the tick when the workspace is lost is left to
  // vShowNoWorkspace.
  UseAutoBootCheck->SetEnabled(m_bWorkspaceValid);
  UseAutoBootNormalModeCheck->SetEnabled(UseAutoBootCheck->Checked());
  // Has to come before the next line reads this box: clearing it here also disables and clears the
  // load dialog box within the same pass.
  if (!UseAutoBootCheck->Checked()) UseAutoBootNormalModeCheck->SetChecked(false);
  ShowWPLoadDialogCheck->SetEnabled(UseAutoBootNormalModeCheck->Checked());
  if (!UseAutoBootNormalModeCheck->Checked()) ShowWPLoadDialogCheck->SetChecked(false);

  // No selection gives index -1. It is raised to 0 before the unsigned conversion, which would
  // turn it into a huge number.
  const int iRepeaters = std::max(RepeaterCountSelect->ItemIndex(), 0);
  // In milliseconds: 2 s, plus 1 s for each repeater. Two repeaters give 4000, and with a resend
  // count of 3 the caption shows 12 s. The resend factor affects the caption only; this member,
  // which is what gets saved, stays 4000.
  m_u32AlarmTime = 2000 + 1000 * static_cast<std::uint32_t>(iRepeaters);
  std::uint32_t u32Seconds = m_u32AlarmTime / 1000;
  if (ResendCheckBox->Checked()) u32Seconds *= static_cast<std::uint32_t>(ResendCount->Value());
  CurrentAlarmTimeText->SetCaption("Current alarm time: " + IntToStr(u32Seconds) + " s");

  // Disabled but not cleared, unlike the auto start boxes, so the tick comes back when the console
  // is switched on again.
  AutoHideEMailConsoleCheck->SetEnabled(ShowEMailConsoleCheck->Checked());
}

bool TSettingsForm::bIsValidWorkspace(const String& strFileName) {
  if (m_pWPLoader == nullptr) return false;
  m_pWPLoader->LoadFromFile(strFileName);
  // Copied out before the loader is cleared, so the answer does not depend on what Clear leaves
  // behind.
  const bool bValid = m_pWPLoader->bGetValidKeyFile();
  // Only the verdict is wanted: the loader lets go of the text it read,
  // megabytes for a full desk.
  m_pWPLoader->Clear();
  return bValid;
}

// Changes only what is shown. The caller sets m_bWorkspaceValid to false first and sees to it that
// vUpdateControls runs afterwards.
void TSettingsForm::vShowNoWorkspace() {
  WPFilenameEdit->SetText(NO_FILE_TEXT);
  UseAutoBootCheck->SetChecked(false);
}

void TSettingsForm::vReadAutoBoot() {
  const TXMLNode* pAutoBoot = m_pSettingsTree->GetNode("AUTO_BOOT");
  // Reset first, so a verdict from an earlier read cannot survive a missing, empty or rejected
  // file name.
  m_bWorkspaceValid = false;
  const String strFile = strRead(pAutoBoot, "WP_FILE_NAME", "");
  // An empty name never reaches the loader. A stored file that no longer loads is treated like no
  // file, and its auto start flags are then ignored.
  if (!strFile.empty() && bIsValidWorkspace(strFile)) {
    // Set before the check box changes, so that a control update started by the click event
    // already sees a valid workspace.
    m_bWorkspaceValid = true;
    WPFilenameEdit->SetText(strFile);
    UseAutoBootCheck->SetChecked(bRead(pAutoBoot, "ENABLED", false));
  } else {
    vShowNoWorkspace();
  }
  // Each check box counts only while the one above it is checked.
  UseAutoBootNormalModeCheck->SetChecked(UseAutoBootCheck->Checked() && bRead(pAutoBoot, "ENABLED_NORMAL", false));
  ShowWPLoadDialogCheck->SetChecked(UseAutoBootNormalModeCheck->Checked() && bRead(pAutoBoot, "SHOW_DIALOG", false));
}

// Replaces whatever the controls hold, unsaved edits included. Absent sections need no test here,
// because the readers accept a null node.
void TSettingsForm::vReadSettings() {
  vReadAutoBoot();

  // ALARM_TIME is not read: it follows from the repeaters, and the control
  // update at the end derives it.
  const TXMLNode* pAlarm = m_pSettingsTree->GetNode("ALARM");
  ResendCheckBox->SetChecked(bRead(pAlarm, "RESEND_ENABLED", false));
  ResendCount->SetValue(iRead(pAlarm, "RESEND_COUNT", 0));
  const int iRepeaters = iRead(pAlarm, "REPEATER_COUNT", 0);
  // The upper bound comes from the list itself, so it follows if items are added. A stored 7
  // selects item 0.
  RepeaterCountSelect->SetItemIndex(iRepeaters >= 0 && iRepeaters < RepeaterCountSelect->Items()->Count() ? iRepeaters
                                                                                                          : 0);
  UseLostConnectionCheck->SetChecked(bRead(pAlarm, "LOST_CONNECTION_ENABLED", false));
  LostConnectionCount->SetValue(iRead(pAlarm, "LOST_CONNECTION_COUNT", 0));
  LostConnectionTimeEdit->SetText(strRead(pAlarm, "LOST_CONNECTION_TIME", DEFAULT_LOST_CONNECTION_TIME));

  const TXMLNode* pLayout = m_pSettingsTree->GetNode("LAYOUT");
  ShowPortToolBarCheck->SetChecked(bRead(pLayout, "SHOW_PORT_TOOLBAR", true));
  StartProgramMinimizedCheck->SetChecked(bRead(pLayout, "START_PROGRAM_MINIMIZED", false));
  ShowEMailConsoleCheck->SetChecked(bRead(pLayout, "SHOW_EMAIL_CONSOLE", true));
  AutoHideEMailConsoleCheck->SetChecked(bRead(pLayout, "AUTO_HIDE_EMAIL_CONSOLE", false));

  const TXMLNode* pNetwork = m_pSettingsTree->GetNode("PRO_NETWORK", true);
  AdminPasswordEdit->SetText(strRead(pNetwork, "ADMIN_PASSWORD", DEFAULT_PASSWORD));
  NetworkPortEdit->SetText(strRead(pNetwork, "NETWORK_PORT", DEFAULT_NETWORK_PORT));
  AllowReadOnlyConnectionsCheck->SetChecked(bRead(pNetwork, "ALLOW_READ_ONLY_CONNECTIONS", false));
  AutoOpenServerCheck->SetChecked(bRead(pNetwork, "AUTO_OPEN_SERVER", false));
  // The key has to be spelled exactly as in vWriteSettings. Changing it in one place would make
  // the stored choice unreadable, and the box would come up checked by default.
  AutoShowProNetworkViewCheck->SetChecked(bRead(pNetwork, "AUTO_SHOW_PRO_NETWORK_WIEW", true));
  OpenSlavesToRemotePositionCheck->SetChecked(bRead(pNetwork, "OPEN_SLAVES_TO_REMOTE_POSITION", false));

  const TXMLNode* pRoute = m_pSettingsTree->GetNode("ROUTE", true);
  ForceSendRouteDataCheck->SetChecked(bRead(pRoute, "FORCE_SEND_ROUTE_DATA", false));

  const TXMLNode* pSecurity = m_pSettingsTree->GetNode("SECURITY", true);
  SettingsPasswordEdit->SetText(strRead(pSecurity, "SETTINGS_PASSWORD", ""));
  AllowReadOnlySettingsCheck->SetChecked(bRead(pSecurity, "ALLOW_READ_ONLY_SETTINGS", false));

  const TXMLNode* pEMail = m_pSettingsTree->GetNode("EMAIL", true);
  SMTPServerAddrEdit->SetText(strRead(pEMail, "SMTP_SERVER_ADDR", DEFAULT_SMTP_SERVER));
  UserIdEdit->SetText(strRead(pEMail, "USER_ID", DEFAULT_USER_ID));
  SenderAddressEdit->SetText(strRead(pEMail, "SENDER_ADDRESS", DEFAULT_SENDER_ADDRESS));

  // The handlers fired while filling saw a half-filled window (the repeater
  // index is set from code, which fires nothing): one update from the whole.
  vUpdateControls();
  // Done once the edits hold the tree's texts, so a later save falls back on these and not on
  // those of an earlier read.
  vRememberSavedTexts();
}

// Adds sections and removes none, so the caller has to start from a tree without them or they
// would stand there twice. It may be called while fields hold unacceptable text, since
// strSavedText replaces that. It also renews the fallback texts as it goes.
void TSettingsForm::vWriteSettings() {
  TXMLNode* pAutoBoot = m_pSettingsTree->AddNode("AUTO_BOOT");
  // Without a valid workspace the section is still written, with an empty name and its three flags
  // off, so a later start finds nothing to load.
  const bool bValid = m_bWorkspaceValid;
  vAddFlag(pAutoBoot, "ENABLED", bValid && UseAutoBootCheck->Checked());
  // Needs no strSavedText: a valid name came either from the tree or through Browse, which has
  // tested it with bTreeCanHold.
  pAutoBoot->AddAttribute("WP_FILE_NAME", bValid ? WPFilenameEdit->Text() : String());
  vAddFlag(pAutoBoot, "ENABLED_NORMAL", bValid && UseAutoBootNormalModeCheck->Checked());
  vAddFlag(pAutoBoot, "SHOW_DIALOG", bValid && ShowWPLoadDialogCheck->Checked());

  TXMLNode* pAlarm = m_pSettingsTree->AddNode("ALARM");
  vAddFlag(pAlarm, "RESEND_ENABLED", ResendCheckBox->Checked());
  pAlarm->AddAttribute("RESEND_COUNT", IntToStr(ResendCount->Value()));
  // The milliseconds from vUpdateControls without the resend factor, "4000" for two repeaters.
  pAlarm->AddAttribute("ALARM_TIME", IntToStr(m_u32AlarmTime));
  pAlarm->AddAttribute("REPEATER_COUNT", IntToStr(RepeaterCountSelect->ItemIndex()));
  vAddFlag(pAlarm, "LOST_CONNECTION_ENABLED", UseLostConnectionCheck->Checked());
  pAlarm->AddAttribute("LOST_CONNECTION_COUNT", IntToStr(LostConnectionCount->Value()));
  pAlarm->AddAttribute("LOST_CONNECTION_TIME", strSavedText(LostConnectionTimeEdit));

  TXMLNode* pEMail = m_pSettingsTree->AddNode("EMAIL");
  pEMail->AddAttribute("SMTP_SERVER_ADDR", strSavedText(SMTPServerAddrEdit));
  pEMail->AddAttribute("USER_ID", strSavedText(UserIdEdit));
  pEMail->AddAttribute("SENDER_ADDRESS", strSavedText(SenderAddressEdit));

  TXMLNode* pLayout = m_pSettingsTree->AddNode("LAYOUT");
  vAddFlag(pLayout, "SHOW_PORT_TOOLBAR", ShowPortToolBarCheck->Checked());
  vAddFlag(pLayout, "START_PROGRAM_MINIMIZED", StartProgramMinimizedCheck->Checked());
  vAddFlag(pLayout, "SHOW_EMAIL_CONSOLE", ShowEMailConsoleCheck->Checked());
  vAddFlag(pLayout, "AUTO_HIDE_EMAIL_CONSOLE", AutoHideEMailConsoleCheck->Checked());

  TXMLNode* pNetwork = m_pSettingsTree->AddNode("PRO_NETWORK");
  pNetwork->AddAttribute("ADMIN_PASSWORD", strSavedText(AdminPasswordEdit));
  pNetwork->AddAttribute("NETWORK_PORT", strSavedText(NetworkPortEdit));
  pNetwork->AddAttribute("READ_ONLY_PASSWORD", ReadOnlyPasswordEdit->Text());
  vAddFlag(pNetwork, "ALLOW_READ_ONLY_CONNECTIONS", AllowReadOnlyConnectionsCheck->Checked());
  vAddFlag(pNetwork, "AUTO_OPEN_SERVER", AutoOpenServerCheck->Checked());
  vAddFlag(pNetwork, "AUTO_SHOW_PRO_NETWORK_WIEW", AutoShowProNetworkViewCheck->Checked());
  vAddFlag(pNetwork, "OPEN_SLAVES_TO_REMOTE_POSITION", OpenSlavesToRemotePositionCheck->Checked());

  TXMLNode* pRoute = m_pSettingsTree->AddNode("ROUTE");
  vAddFlag(pRoute, "FORCE_SEND_ROUTE_DATA", ForceSendRouteDataCheck->Checked());

  TXMLNode* pSecurity = m_pSettingsTree->AddNode("SECURITY");
  pSecurity->AddAttribute("SETTINGS_PASSWORD", strSavedText(SettingsPasswordEdit));
  vAddFlag(pSecurity, "ALLOW_READ_ONLY_SETTINGS", AllowReadOnlySettingsCheck->Checked());
}

// Judges by the tree and not by the edit on the Security page, so a password typed but not yet
// saved has no effect here.
std::uint8_t TSettingsForm::u8CheckSettingsAccess() {
  const TXMLNode* pSecurity = m_pSettingsTree->GetNode("SECURITY");
  const String strPassword = strRead(pSecurity, "SETTINGS_PASSWORD", "");
  // A missing section, a missing key and an empty password all come here: no question is asked and
  // access is full.
  if (strPassword.empty()) return 2;
  String strEntered;
  // Cancelling and entering a wrong password are treated alike. Both fall through to the stored
  // flag, which decides between read-only and refusal.
  if (InputQuery("Input", "Insert administrative password for settings", strEntered) && strEntered == strPassword)
    return 2;
  return bRead(pSecurity, "ALLOW_READ_ONLY_SETTINGS", false) ? 1 : 0;
}

// Call it before the window is shown: caption and masking change at once, but the pages and the
// save button only follow in FormShow.
void TSettingsForm::vSetReadOnly(bool bReadOnly) {
  m_bReadOnly = bReadOnly;
  SetCaption(bReadOnly ? "Settings [read-only]" : "Settings");
  // Only what the edits show changes: their texts stay the real passwords.
  const char cMask = bReadOnly ? '*' : '\0';
  AdminPasswordEdit->SetPasswordChar(cMask);
  SettingsPasswordEdit->SetPasswordChar(cMask);
}

void TSettingsForm::FormShow(TObject*) {
  // Sets the state in both directions, so a window shown read-only once is usable again after full
  // access. The Close button is left alone and works in either mode.
  for (int i = 0; i < PageControl->PageCount(); ++i) PageControl->Pages(i)->SetEnabled(!m_bReadOnly);
  SaveSettingsButton->SetEnabled(!m_bReadOnly);
}

// The entries follow the order of the pages, and bCheckFields reports the first bad one. Each name
// repeats the field's label, so that the error box can be matched to the screen. 65535 is the
// highest port number.
std::vector<TSettingsForm::TCheckedField> TSettingsForm::GetCheckedFields() const {
  return {
      {LostConnectionTimeEdit, AlarmPage, "Lost connection update time (s)", 4294967},
      {SMTPServerAddrEdit, EMailPage, "SMTP Server", 0},
      {UserIdEdit, EMailPage, "User ID", 0},
      {SenderAddressEdit, EMailPage, "Sender Address", 0},
      {AdminPasswordEdit, ProNetworkPage, "Administrative Password for network connections", 0},
      {NetworkPortEdit, ProNetworkPage, "Network Port", 65535},
      {SettingsPasswordEdit, SecurityPage, "Administrative Password for settings", 0},
  };
}

String TSettingsForm::strFieldError(const TCheckedField& field) {
  const String strText = field.pEdit->Text();
  // Comes first because it applies to number fields too; text the tree would alter is refused
  // before its value matters.
  if (!bTreeCanHold(strText)) return strCannotHoldText(field.pszName);
  if (field.iMaxNumber == 0) return String();
  // Kept as typed; every reader converts it as StrToIntDef does.
  const int iValue = StrToIntDef(strText, 0);
  if (iValue >= 1 && iValue <= field.iMaxNumber) return String();
  return "\"" + String(field.pszName) + "\" must be a whole number from 1 to " + IntToStr(field.iMaxNumber) + "!";
}

bool TSettingsForm::bCheckFields() {
  for (const TCheckedField& field : GetCheckedFields()) {
    const String strError = strFieldError(field);
    if (strError.empty()) continue;
    // The page is brought forward before the message appears, so the named field is in view while
    // the user reads it.
    PageControl->SetActivePage(field.pPage);
    NorvaBase::vShowErrorMessage(strError);
    return false;
  }
  return true;
}

String TSettingsForm::strSavedText(TEdit* pEdit) {
  for (const TCheckedField& field : GetCheckedFields()) {
    // An edit that is not in the table matches no entry, and its text is returned unchecked at the
    // end.
    if (field.pEdit != pEdit) continue;
    // The kept text stays as it was. Say "3200" was saved and "70000" is then typed and the window
    // closed: the next save writes "3200" while the edit still shows "70000". Once "4000" is
    // typed, a save writes that and keeps it as the new fallback.
    if (!strFieldError(field).empty()) return m_SavedTexts[pEdit];
    m_SavedTexts[pEdit] = pEdit->Text();
  }
  return pEdit->Text();
}

void TSettingsForm::vRememberSavedTexts() {
  for (const TCheckedField& field : GetCheckedFields()) m_SavedTexts[field.pEdit] = field.pEdit->Text();
}

// A refused field stops everything, and the window stays open. Save must precede apply: applying
// re-reads the tree, and done first it would overwrite the new edits with the old values.
void TSettingsForm::SaveSettingsButtonClick(TObject*) {
  if (!bCheckFields()) return;
  if (m_OnSave) m_OnSave();
  if (m_OnApply) m_OnApply();
  Close();
}

// Resets nothing: unsaved edits stay in the controls until vReadSettings replaces them.
void TSettingsForm::CloseSettingsButtonClick(TObject*) { Close(); }

void TSettingsForm::BrowseWPFileButtonClick(TObject*) {
  if (m_pOpenWPDialog == nullptr) return;
  // Changes the current directory of the whole process, not only of the dialog, and it is not put
  // back afterwards.
  SetCurrentDir(NorvaBase::strGetApplicationDir());
  // Cancelling leaves the workspace chosen before untouched.
  if (!m_pOpenWPDialog->Execute()) return;
  const String strFile = m_pOpenWPDialog->FileName;
  // Tested before the file is loaded. A name the tree cannot hold also leaves the earlier
  // workspace in place, whereas a file that fails to load, below, clears it.
  if (!bTreeCanHold(strFile)) {
    NorvaBase::vShowErrorMessage(strCannotHoldText("Workspace File"));
    return;
  }
  if (!bIsValidWorkspace(strFile)) {
    m_bWorkspaceValid = false;
    vShowNoWorkspace();
    NorvaBase::vShowErrorMessage(
        "Workspace file is corrupted or not compatible with current version of Norva Vexon RO Rev!");
  } else {
    m_bWorkspaceValid = true;
    WPFilenameEdit->SetText(strFile);
  }
  // Runs for both outcomes: it makes auto start available for an accepted file, and disables it
  // and its dependent boxes after a rejected one.
  vUpdateControls();
}

void TSettingsForm::ClearWPFileButtonClick(TObject*) {
  // The flag goes first, because vUpdateControls at the end takes the enabled state of auto start
  // from it. The call between them removes the tick, from which the dependent boxes are cleared.
  m_bWorkspaceValid = false;
  vShowNoWorkspace();
  vUpdateControls();
}

// The handlers from here on hold no logic of their own. A new rule between controls belongs in
// vUpdateControls, where it also applies after a read.
void TSettingsForm::RepeaterCountSelectChange(TObject*) { vUpdateControls(); }
void TSettingsForm::ResendCountChange(TObject*) { vUpdateControls(); }
void TSettingsForm::ResendCheckBoxClick(TObject*) { vUpdateControls(); }
void TSettingsForm::UseAutoBootCheckClick(TObject*) { vUpdateControls(); }
void TSettingsForm::UseAutoBootNormalModeCheckClick(TObject*) { vUpdateControls(); }
void TSettingsForm::ShowEMailConsoleCheckClick(TObject*) { vUpdateControls(); }
// Bound to the read-only boxes of both the network and the Security page. No derived state depends
// on either box at present.
void TSettingsForm::AllowReadOnlyConnectionsCheckClick(TObject*) { vUpdateControls(); }
