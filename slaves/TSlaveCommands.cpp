// The slave window's popup menu and the commands behind it.
#include <initializer_list>

#include "components/Selecttimedialog.h"
#include "foundation/NorvaBase.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmllines.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/TSlave.h"

namespace {

// LAYOUT_OUTPUT is 2 and LAYOUT_INPUT is 3, although the menu lists "Input only" before "Output
// only", so a style must never be derived from an item's position in the submenu.
enum : std::uint8_t { LAYOUT_NORMAL = 1, LAYOUT_OUTPUT = 2, LAYOUT_INPUT = 3 };
// Inclusive upper bound, the same 0-127 range that the SLAVE node check demands of SLAVE_ADDRESS.
constexpr std::uint32_t kMaxAddress = 127;
// Names of 25 characters and more are cut to this length, ".." at the end.
constexpr std::size_t kMaxNameLength = 24;
constexpr int kTimeDialogOffset = 10;

}  // namespace

// Meant to run once per window, as a second call would create every item again under the same
// names. The check marks and enabled states set here are only starting values; PopupMenuPopup sets
// them from the window's fields each time the menu opens. The handlers capture the bare window
// pointer, which holds because the window owns the menu and its items.
void TMDIChild::vCreatePopupMenu() {
  PopupMenu = new TPopupMenu(this);
  PopupMenu->Name = "PopupMenu";
  PopupMenu->OnPopup = [this](TObject* Sender) { PopupMenuPopup(Sender); };
  SetPopupMenu(PopupMenu);
  // The window owns its items, so that it finds them by name.
  auto add = [this](TMenuItem* pParent, const char* pszName, const String& strCaption, TNotifyEvent onClick) {
    // The owner given here settles lifetime and look-up by name, while the Add below settles where
    // the item appears. A null parent puts it at the top level of the menu.
    auto* pItem = new TMenuItem(this);
    pItem->Name = pszName;
    pItem->SetCaption(strCaption);
    pItem->OnClick = std::move(onClick);
    (pParent != nullptr ? pParent : PopupMenu->Items())->Add(pItem);
    return pItem;
  };
  // Captures add by reference, so this helper must not outlive the function. Radio items in one
  // submenu exclude each other, so PopupMenuPopup can check a single port item without clearing
  // the other seven.
  auto radio = [&add](TMenuItem* pParent, const String& strName, const String& strCaption, TNotifyEvent onClick) {
    TMenuItem* pItem = add(pParent, strName.c_str(), strCaption, std::move(onClick));
    pItem->SetRadioItem(true);
    return pItem;
  };
  NameMenuItem = add(nullptr, "NameMenuItem", "Name", [this](TObject* Sender) { NameMenuItemClick(Sender); });
  AddressMenuItem =
      add(nullptr, "AddressMenuItem", "Address", [this](TObject* Sender) { AddressMenuItemClick(Sender); });
  add(nullptr, "N3", "-", nullptr);
  SafeModeSettingsMenuItem = add(nullptr, "SafeModeSettingsMenuItem", "Safe Mode Settings",
                                 [this](TObject* Sender) { SafeModeSettingsMenuItemClick(Sender); });
  add(nullptr, "N4", "-", nullptr);
  UpdateModeMenuItem = add(nullptr, "UpdateModeMenuItem", "Update Mode", nullptr);
  ManualUpdateMenuItem = radio(UpdateModeMenuItem, "ManualUpdateMenuItem", "Manual",
                               [this](TObject* Sender) { ManualUpdateMenuItemClick(Sender); });
  // Matches the starting value 1 (MODE_MANUAL) of m_u8UpdateMode.
  ManualUpdateMenuItem->SetChecked(true);
  TimeUpdateMenuItem = radio(UpdateModeMenuItem, "TimeUpdateMenuItem", "Time",
                             [this](TObject* Sender) { TimeUpdateMenuItemClick(Sender); });
  AutoUpdateMenuItem = radio(UpdateModeMenuItem, "AutoUpdateMenuItem", "Auto",
                             [this](TObject* Sender) { AutoUpdateMenuItemClick(Sender); });
  UpdateTimeMenuItem = add(nullptr, "UpdateTimeMenuItem", "Update Time",
                           [this](TObject* Sender) { UpdateTimeMenuItemClick(Sender); });
  add(nullptr, "N5", "-", nullptr);
  LayoutTypeMenuItem = add(nullptr, "LayoutTypeMenuItem", "Layout Style", nullptr);
  // One handler serves all three styles and tells them apart by comparing Sender with the item
  // pointers.
  const TNotifyEvent onLayout = [this](TObject* Sender) { LayoutTypeMenuItemClicked(Sender); };
  LayoutTypeNormalMenuItem = radio(LayoutTypeMenuItem, "LayoutTypeNormalMenuItem", "Normal", onLayout);
  LayoutTypeInputMenuItem = radio(LayoutTypeMenuItem, "LayoutTypeInputMenuItem", "Input only", onLayout);
  LayoutTypeOutputMenuItem = radio(LayoutTypeMenuItem, "LayoutTypeOutputMenuItem", "Output only", onLayout);
  UnitConversionMenuItem = add(nullptr, "UnitConversionMenuItem", "Unit Conversion",
                               [this](TObject* Sender) { UnitConversionMenuItemClick(Sender); });
  ConnectionTypeMenuItem = add(nullptr, "ConnectionTypeMenuItem", "Connection Type", nullptr);
  for (std::size_t i = 0; i < PortConnectionTypeMenuItems.size(); ++i) {
    // The digit is the connection type plus one: index 0 becomes "Port1ConnectionTypeMenuItem".
    // ConnectionTypeMenuItemClicked reads the digit back out of the name, so the "Port" prefix
    // must stay four characters long and the number a single digit.
    const String strDigit = NorvaBase::strIntToText(static_cast<std::uint32_t>(i + 1));
    PortConnectionTypeMenuItems[i] =
        radio(ConnectionTypeMenuItem, "Port" + strDigit + "ConnectionTypeMenuItem", "Port " + strDigit,
              [this](TObject* Sender) { ConnectionTypeMenuItemClicked(Sender); });
  }
  add(nullptr, "N6", "-", nullptr);
  ShowSlaveVersionMenuItem = add(nullptr, "ShowSlaveVersionMenuItem", "Show Slave Version",
                                 [this](TObject* Sender) { ShowSlaveVersionMenuItemClick(Sender); });
  add(nullptr, "N2", "-", nullptr);
  LoadSettingsMenuItem = add(nullptr, "LoadSettingsMenuItem", "Load Settings",
                             [this](TObject* Sender) { LoadSettingsMenuItemClick(Sender); });
  SaveSettingsMenuItem = add(nullptr, "SaveSettingsMenuItem", "Save Settings",
                             [this](TObject* Sender) { SaveSettingsMenuItemClick(Sender); });
  SaveSettingsSeparator = add(nullptr, "SaveSettingsSeparator", "-", nullptr);
  // PopupMenuPopup leaves these three out of its enabling loop, so opening the menu on a local
  // slave does not switch them on again.
  for (TMenuItem* pItem : {LoadSettingsMenuItem, SaveSettingsMenuItem, SaveSettingsSeparator}) {
    pItem->SetEnabled(false);
    pItem->SetVisible(false);
  }
  CloseMenuItem = add(nullptr, "CloseMenuItem", "Close", [this](TObject* Sender) { CloseMenuItemClick(Sender); });

  // One dialog serves the window's whole life, so vChooseUpdateTime must load its Time before each
  // run.
  SelectTimeDialog = new TSelectTimeDialog(this);
  SelectTimeDialog->Name = "SelectTimeDialog";
  SelectTimeDialog->vSetMinSecs(1);
}

// Reads the state at the moment of opening, so the commands that change mode, style or connection
// need not touch the menu items themselves.
void TMDIChild::PopupMenuPopup(TObject*) {
  // Guards the array index: types 0 to 7 have an item, and a larger value leaves the previous
  // check mark in place.
  if (m_u8ConnectionType < PortConnectionTypeMenuItems.size()) {
    PortConnectionTypeMenuItems[m_u8ConnectionType]->SetChecked(true);
  }
  ManualUpdateMenuItem->SetChecked(m_u8UpdateMode == MODE_MANUAL);
  AutoUpdateMenuItem->SetChecked(m_u8UpdateMode == MODE_AUTO);
  TimeUpdateMenuItem->SetChecked(m_u8UpdateMode == MODE_TIME);
  // Styles 0 and 1 are both the normal one.
  LayoutTypeNormalMenuItem->SetChecked(m_u8LayoutStyle <= LAYOUT_NORMAL);
  LayoutTypeInputMenuItem->SetChecked(m_u8LayoutStyle == LAYOUT_INPUT);
  LayoutTypeOutputMenuItem->SetChecked(m_u8LayoutStyle == LAYOUT_OUTPUT);
  // A remote slave is changed by its host only.
  const bool bLocal = m_u8Remote == 0;
  // The layout submenu is not listed because it only changes how this window shows the slave,
  // which a remote window may do as well. The update time item has a stricter condition of its own
  // below.
  for (TMenuItem* pItem : {NameMenuItem, AddressMenuItem, SafeModeSettingsMenuItem, UpdateModeMenuItem,
                           UnitConversionMenuItem, ConnectionTypeMenuItem, ShowSlaveVersionMenuItem, CloseMenuItem}) {
    pItem->SetEnabled(bLocal);
  }
  UpdateTimeMenuItem->SetEnabled(bLocal && m_u8UpdateMode == MODE_TIME);
}

void TMDIChild::NameMenuItemClick(TObject*) {
  String strName = m_strName;
  if (!InputQuery("Set slave name", "Insert new name", strName)) return;
  // The workspace and the slave's node keep the name in a tree file, which
  // would store a different text.
  if (strName.empty() || strWritableXMLText(strName, xtrValue) != strName) {
    NorvaBase::vShowErrorMessage("Illegal name for slave!");
    return;
  }
  // The check above saw the full name. A name of 24 characters passes uncut; one of 30 is reduced
  // to 24, and its last two places become dots, leaving 22 characters of its own.
  if (strName.size() > kMaxNameLength) {
    strName.resize(kMaxNameLength);
    strName.replace(kMaxNameLength - 2, 2, "..");
  }
  vSetName(strName);
}

// The cases are tried in order: out of range, unchanged, 0, another free address, and last an
// address in use, which needs the operator's consent before a free one is taken.
void TMDIChild::AddressMenuItemClick(TObject*) {
  String strAddress = NorvaBase::strIntToText(m_u32Address);
  if (!InputQuery("Set Slave address", "Insert new address", strAddress)) return;
  // Throws for text that is not a number, at a point where neither the address nor the used list
  // has been touched.
  const std::int32_t i32Address = StrToInt(strAddress);
  const std::uint32_t u32Address = static_cast<std::uint32_t>(i32Address);
  // The sign is tested before the cast value counts: -1 would turn into 4294967295.
  const bool bInRange = i32Address >= 0 && u32Address <= kMaxAddress;
  // The slave's own address is in the used list too and must not count as taken. With own address
  // 5 and used addresses 5 and 9, entering 9 is taken, 5 is not, and 200 is not either, so it
  // reaches the range error below. Without a list nothing counts as taken.
  const bool bTaken = bInRange && u32Address != m_u32Address && m_pUsedAddresses != nullptr &&
                      m_pUsedAddresses->bContainsSID(u32Address);
  // The old address leaves the used list only once a free one is recorded,
  // so the free one is never the old one.
  auto takeFreeAddress = [this] {
    if (m_pUsedAddresses == nullptr) return;
    const std::uint32_t u32Free = m_pUsedAddresses->u32AddFreeSID();
    // With no address left the slave keeps its old one, still marked as used.
    if (u32Free == TSIDList::NO_FREE_SID) return;
    m_pUsedAddresses->vRemoveSID(m_u32Address);
    m_u32Address = u32Free;
  };
  if (!bTaken) {
    if (!bInRange) {
      NorvaBase::vShowErrorMessage("Address must be 0 - 127!");
      return;
    }
    if (u32Address == m_u32Address) {
      vUpdateStatusBar();
      return;
    }
    // Address 0 stands for the first free one; the old one must not stay
    // marked as used.
    if (u32Address == 0) {
      takeFreeAddress();
      // takeFreeAddress changes only the field and the used list, so the status bar has to be
      // refreshed separately.
      vUpdateStatusBar();
    } else {
      vSetAddress(u32Address);
    }
    vBroadcastSlaveUpdate();
    return;
  }
  if (NorvaBase::bAskQuestion("Address " + strAddress + " is already in use!\n\nAutomatically get next free address?")) {
    takeFreeAddress();
    // The other PCs show the address too.
    vBroadcastSlaveUpdate();
    NorvaBase::vShowInfoMessage("Address is set to " + NorvaBase::strIntToText(m_u32Address) + ".");
  }
  vUpdateStatusBar();
}

// The connection test may run the port's setup dialog, so the error box appears only if the port
// is still closed afterwards. Polling is then set to manual before the modal window opens, and it
// stays manual after that window closes.
void TMDIChild::SafeModeSettingsMenuItemClick(TObject*) {
  if (!bIsPortConnected()) {
    NorvaBase::vShowErrorMessage("You need to be connected to read or set safe mode settings!");
    return;
  }
  if (m_u8UpdateMode != MODE_MANUAL) {
    if (!NorvaBase::bAskQuestion(
            "Slave update mode must be manual while changing safe mode settings.\r\n\r\n"
            "Do you want to automatically change it to manual?")) {
      return;
    }
    vSetUpdateMode(MODE_MANUAL);
  }
  if (SafeModeSettingsForm == nullptr) return;
  // The form is shared between slaves, so it must be told which one it works on before it is
  // shown.
  SafeModeSettingsForm->vSetSlave(this);
  SafeModeSettingsForm->ShowModal();
}

void TMDIChild::ManualUpdateMenuItemClick(TObject*) {
  if (m_u8UpdateMode != MODE_MANUAL) vSetUpdateMode(MODE_MANUAL);
}

// The time is chosen before the mode changes, so Time mode starts with the new interval.
// Cancelling the dialog keeps the old time but does not stop the mode change. If the port cannot
// be opened, the slave ends in Manual, even if it was in Auto before.
void TMDIChild::TimeUpdateMenuItemClick(TObject*) {
  if (m_u8UpdateMode == MODE_TIME) return;
  vChooseUpdateTime();
  vSetUpdateMode(bIsPortConnected() ? MODE_TIME : MODE_MANUAL);
}

void TMDIChild::AutoUpdateMenuItemClick(TObject*) {
  if (m_u8UpdateMode == MODE_AUTO) return;
  if (!NorvaBase::bAskQuestion(
          "The Auto setting is so fast that it does not fulfil the 10% duty cycle required for the 869MHz "
          "band.\r\nTo fulfil the requirement, select 'Set update mode --> Time --> Select time' and set the "
          "update time.\r\n\r\nDo you want to select this mode anyway?")) {
    return;
  }
  // Unlike the Time command, a port that stays closed leaves the current mode as it was.
  if (bIsPortConnected()) vSetUpdateMode(MODE_AUTO);
}

void TMDIChild::UpdateTimeMenuItemClick(TObject*) {
  vChooseUpdateTime();
  vUpdateButtons();
}

// Example with a safe mode time of 00:10:00: 00:05:00 and 00:10:00 are applied at once, while
// 00:15:00 brings the warning. "Yes" reopens the dialog and drops 00:15:00; "No" applies it and
// confirms it in a box.
void TMDIChild::vChooseUpdateTime() {
  SelectTimeDialog->Centered = false;
  SelectTimeDialog->Left = Left() + kTimeDialogOffset;
  SelectTimeDialog->Top = Top() + kTimeDialogOffset;
  // Each "Yes" to the warning asks again from the time in force; the time
  // first chosen is not taken behind the operator's back afterwards.
  for (;;) {
    SelectTimeDialog->Time = m_UpdateTime;
    // Cancelling leaves the update time and the timer alone, even after a warning; the buttons and
    // the broadcast below still follow.
    if (!SelectTimeDialog->Execute()) break;
    const TTimeOfDay chosen = SelectTimeDialog->Time;
    if (chosen > m_SafeModeTime) {
      if (NorvaBase::bAskQuestion(
              "Warning! Auto Update Time is more than Safe Mode Time. This means that Safe Mode Reset will occur "
              "if Safe Mode Time is less than Auto Update Time and Safe Mode is in use.\r\n\r\n"
              "Do you want to set new Auto Update Time now?",
              true)) {
        continue;
      }
      NorvaBase::vShowInfoMessage("Update Time set to " + chosen.strGetTime() + ".");
    }
    vSetUpdateTime(chosen);
    // Must come after vSetUpdateTime, because the poll interval is worked out from the stored
    // update time.
    vApplyTimerInterval();
    break;
  }
  vUpdateButtons();
  vBroadcastSlaveUpdate();
}

void TMDIChild::LayoutTypeMenuItemClicked(TObject* Sender) {
  const std::uint8_t u8Style = Sender == LayoutTypeInputMenuItem    ? LAYOUT_INPUT
                               : Sender == LayoutTypeOutputMenuItem ? LAYOUT_OUTPUT
                                                                    : LAYOUT_NORMAL;
  // Choosing the current style again does nothing. A window at style 0 that picks Normal is still
  // laid out, since Normal is passed on as 1.
  if (u8Style != m_u8LayoutStyle) vLayoutFrames(u8Style);
}

void TMDIChild::UnitConversionMenuItemClick(TObject*) { vShowUnitConversion(); }

void TMDIChild::vShowUnitConversion() {
  if (UnitConversion == nullptr) return;
  // The form is shared, so the slave has to be set before either branch below loads the tabs.
  UnitConversion->vSetExtensions(this);
  // The show routine reloads the tabs also when the window is open already.
  if (UnitConversion->Visible()) {
    UnitConversion->FormShow(UnitConversion);
  } else {
    UnitConversion->Show();
  }
}

void TMDIChild::ConnectionTypeMenuItemClicked(TObject* Sender) {
  // "Port<n>ConnectionTypeMenuItem": the fifth character is the port digit.
  const auto* pItem = dynamic_cast<const TComponent*>(Sender);
  // Rejects a sender that is no component, and a name too short to have a fifth character.
  if (pItem == nullptr || pItem->Name.size() < 5) return;
  const char cDigit = pItem->Name[4];
  if (cDigit < '1' || cDigit > '8') return;
  // "Port3ConnectionTypeMenuItem" gives '3' and so type 2, the same zero-based index that
  // PopupMenuPopup uses to place the check mark.
  vSetConnectionType(static_cast<std::uint8_t>(cDigit - '1'));
}

void TMDIChild::ShowSlaveVersionMenuItemClick(TObject*) {
  // This only queues the request; the version arrives later through the answer processing.
  if (bIsPortConnected()) vSendRequest(REQUEST_VERSION);
}

// Goes through FormClose, so the operator is still asked and may refuse. Once agreed, the window
// is freed, so no code that uses it should follow this call.
void TMDIChild::CloseMenuItemClick(TObject*) { Close(); }
