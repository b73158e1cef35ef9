/*
 * Runs the dialog in which one action is put together: the event that triggers it, what it does,
 * and the texts that go with it. The edit is made on a working copy, m_Data and six separate
 * strings, and a choice that affects other controls writes to that copy and has the dialog redrawn
 * from it by vUpdateControls. An edit fills the boxes, copies the action in, runs the modal loop
 * and copies back after an Ok that strValidate accepted, so a cancelled edit leaves the action as
 * it was. The boxes hold copied IDs from the start of the edit, while Ok checks them against the
 * live lists, since ports and slave windows can go while the dialog is open.
 */
#include "automation/Form_actioneditor.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "comm/Tvexonport.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "platform/ExtCtrls.h"
#include "platform/Screen.h"
#include "slaves/TSlave.h"

TActionEditorForm* ActionEditorForm = nullptr;

namespace {

constexpr const char* kSelectPort = "Select Port...";
// Shown on the time button while no time type is chosen. Choosing a type does not replace it, and
// strValidate parses the button's caption, so this is the text it reads when the user never picked
// a time.
constexpr const char* kStandInTime = "HH:MM:SS";
// The order is shared with abEnabled in vUpdateControls, which switches label i by entry i, so
// both change together. LabelDblClicked inserts the caption itself into the text, which makes
// these spellings part of what an action stores.
constexpr const char* kPlaceholderCaptions[7] = {"$SlaveName", "$Date",           "$Time",         "$PortName",
                                                  "$PortValue", "$SlaveAlarmType", "$PortAlarmType"};
// The left column holds the choices, the right panel (shown in the wide
// dialog) the program, e-mail or pop-up texts; the texts' places are in
// their panel's own coordinates, 8 from its left edge as the choices'.
constexpr int kClientHeight = 372;
constexpr int kLeft = 8;
constexpr int kLeftWidth = 273;
// The left column ends at 8 + 273 = 281, which leaves 16 before the right panel. That panel is 8 +
// 517 + 8 = 533 wide and so reaches 830.
constexpr int kRight = 297;
constexpr int kRightWidth = 517;
constexpr int kRowStep = 46;
constexpr int kLabelToControl = 16;

// The tree file writes texts unescaped, one value a line, between tags.
bool bBreaksTreeLine(const String& strText) { return strText.find_first_of("<>\r\n") != String::npos; }

void vSetVisible(std::initializer_list<TControl*> controls, bool bVisible) {
  for (TControl* pControl : controls) pControl->SetVisible(bVisible);
}

// A control and its label are enabled together.
void vSetEnabled(std::initializer_list<TControl*> controls, bool bEnabled) {
  for (TControl* pControl : controls) pControl->SetEnabled(bEnabled);
}

}  // namespace

// Builds the controls in the order Tab should visit them. The lists are filled last, because
// vFillSelectionLists and the vUpdateControls it ends with touch controls from both columns.
TActionEditorForm::TActionEditorForm(TComponent* owner) : TForm(owner) {
  SetCaption("Action Editor");
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(NARROW_WIDTH);
  SetClientHeight(kClientHeight);

  // Each column in a borderless panel of its own, so that Tab goes down
  // one column, then the other; the controls are made into pColumn.
  const auto pNewColumn = [this](int iLeft, int iWidth, int iHeight) {
    auto* pPanel = new TPanel(this);
    pPanel->SetParent(this);
    pPanel->SetBevelOuter(bvNone);
    pPanel->SetBounds(iLeft, 0, iWidth, iHeight);
    return pPanel;
  };
  // The makers below capture this variable by reference, so assigning another panel to it
  // redirects every control made afterwards. Coordinates passed to them are relative to that
  // panel.
  TWinControl* pColumn = this;
  const auto pNewLabel = [this, &pColumn](const char* pCaption, int iLeft, int iTop) {
    auto* pLabel = new TLabel(this);
    pLabel->SetParent(pColumn);
    pLabel->SetCaption(pCaption);
    pLabel->SetLeft(iLeft);
    pLabel->SetTop(iTop);
    return pLabel;
  };
  const auto pNewCombo = [this, &pColumn](int iLeft, int iTop, int iWidth, TNotifyEvent onClick) {
    auto* pCombo = new TComboBox(this);
    pCombo->SetParent(pColumn);
    pCombo->SetStyle(csDropDownList);
    pCombo->SetBounds(iLeft, iTop, iWidth, 24);
    pCombo->OnClick = std::move(onClick);
    return pCombo;
  };
  const auto pNewButton = [this, &pColumn](const char* pCaption, int iLeft, int iTop, int iWidth,
                                           TNotifyEvent onClick) {
    auto* pButton = new TButton(this);
    pButton->SetParent(pColumn);
    pButton->SetCaption(pCaption);
    pButton->SetBounds(iLeft, iTop, iWidth, 25);
    pButton->OnClick = std::move(onClick);
    return pButton;
  };
  const auto pNewEdit = [this, &pColumn](int iLeft, int iTop, int iWidth, TNotifyEvent onChange) {
    auto* pEdit = new TEdit(this);
    pEdit->SetParent(pColumn);
    pEdit->SetBounds(iLeft, iTop, iWidth, 24);
    pEdit->OnChange = std::move(onChange);
    return pEdit;
  };
  const auto pNewMemo = [this, &pColumn](int iTop, int iHeight, TNotifyEvent onChange) {
    auto* pMemo = new TMemo(this);
    pMemo->SetParent(pColumn);
    pMemo->SetBounds(kLeft, iTop, kRightWidth, iHeight);
    pMemo->SetScrollBars(ssVertical);
    pMemo->OnChange = std::move(onChange);
    return pMemo;
  };

  // ---- Left column: the event, then the action.
  ChoicesPanel = pNewColumn(0, kRight, 0);
  pColumn = ChoicesPanel;
  int iTop = 8;
  EventTriggerTypeLabel = pNewLabel("Event trigger type:", kLeft, iTop);
  EventTriggerTypeSelect = pNewCombo(kLeft, iTop + kLabelToControl, kLeftWidth,
                                     [this](TObject* sender) { EventTriggerTypeSelectClick(sender); });
  iTop += kRowStep;
  ActionTimeTypeLabel = pNewLabel("Time type:", kLeft, iTop);
  ActionTimeTypeSelect =
      pNewCombo(kLeft, iTop + kLabelToControl, 160, [this](TObject* sender) { ActionTimeTypeSelectClick(sender); });
  ActionTimeLabel = pNewLabel("Time:", 176, iTop);
  // The button is 25 high and the boxes 24, hence one pixel further up. Its width is 8 + 273 - 176
  // = 105, which makes it end at 281 like the full-width boxes.
  ActionTimeButton = pNewButton(kStandInTime, 176, iTop + kLabelToControl - 1, kLeft + kLeftWidth - 176,
                                [this](TObject* sender) { ActionTimeButtonClick(sender); });
  iTop += kRowStep;
  SlaveLabel = pNewLabel("Slave:", kLeft, iTop);
  SlaveSelect =
      pNewCombo(kLeft, iTop + kLabelToControl, kLeftWidth, [this](TObject* sender) { SlaveSelectClick(sender); });
  iTop += kRowStep;
  DigitalInputPortLabel = pNewLabel("Digital input port:", kLeft, iTop);
  DigitalInputPortSelect = pNewCombo(kLeft, iTop + kLabelToControl, kLeftWidth,
                                     [this](TObject* sender) { DigitalInputPortSelectClick(sender); });
  iTop += kRowStep;
  AnalogInputPortLabel = pNewLabel("Analog input port:", kLeft, iTop);
  AnalogInputPortSelect = pNewCombo(kLeft, iTop + kLabelToControl, kLeftWidth,
                                    [this](TObject* sender) { AnalogInputPortSelectClick(sender); });
  iTop += kRowStep;
  ActionTypeLabel = pNewLabel("Action type:", kLeft, iTop);
  ActionTypeSelect = pNewCombo(kLeft, iTop + kLabelToControl, kLeftWidth,
                               [this](TObject* sender) { ActionTypeSelectClick(sender); });
  iTop += kRowStep;
  DigitalOutputPortLabel = pNewLabel("Digital output port:", kLeft, iTop);
  DigitalOutputPortSelect = pNewCombo(kLeft, iTop + kLabelToControl, kLeftWidth,
                                      [this](TObject* sender) { DigitalOutputPortSelectClick(sender); });
  const int iButtonsTop = iTop + kRowStep + 10;
  // The panel was made with height 0 because its height is known only after the last row. The rows
  // start at 8 and take six steps of 46, so the last is at 284 and the buttons go at 284 + 46 + 10
  // = 340. A further row moves the buttons down and needs a larger kClientHeight, since they
  // already end at 365 of 372.
  ChoicesPanel->SetHeight(iButtonsTop);

  // ---- Right panel: one of three sets of texts, by the action type.
  TextsPanel = pNewColumn(kRight, kLeft + kRightWidth + kLeft, iButtonsTop);
  pColumn = TextsPanel;
  ProgramNameLabel = pNewLabel("Program name:", kLeft, 8);
  ProgramNameEdit = pNewEdit(kLeft, 8 + kLabelToControl, kRightWidth - 92,
                             [this](TObject* sender) { ProgramNameEditChange(sender); });
  BrowseProgramButton = pNewButton("Browse...", kLeft + kRightWidth - 85, 8 + kLabelToControl - 1, 85,
                                   [this](TObject* sender) { BrowseProgramButtonClick(sender); });
  ProgramParametersLabel = pNewLabel("Program parameters:", kLeft, 54);
  ProgramParametersMemo =
      pNewMemo(54 + kLabelToControl, 170, [this](TObject* sender) { ProgramParametersMemoChange(sender); });

  EMailSubjectLabel = pNewLabel("E-mail subject:", kLeft, 8);
  EMailSubjectEdit = pNewEdit(kLeft, 8 + kLabelToControl, kRightWidth,
                              [this](TObject* sender) { EMailSubjectEditChange(sender); });
  EMailMessageLabel = pNewLabel("E-mail message:", kLeft, 54);
  // The memo is shorter than in the other two sets to make room for the address below it. It ends
  // at 70 + 124 = 194 and the address box at 216 + 24 = 240, where the taller memos end too (70 +
  // 170), so the placeholders at 262 are clear of all three sets.
  EMailMessageMemo = pNewMemo(54 + kLabelToControl, 124, [this](TObject* sender) { EMailMessageMemoChange(sender); });
  EMailReceiverAddressLabel = pNewLabel("E-mail receiver address:", kLeft, 200);
  EMailReceiverAddressEdit = pNewEdit(kLeft, 200 + kLabelToControl, kRightWidth,
                                      [this](TObject* sender) { EMailReceiverAddressEditChange(sender); });

  PopUpMessageTypeLabel = pNewLabel("Popup message type:", kLeft, 8);
  PopUpMessageTypeSelect = pNewCombo(kLeft, 8 + kLabelToControl, 200,
                                     [this](TObject* sender) { PopUpMessageTypeSelectClick(sender); });
  PopUpMessageTextLabel = pNewLabel("Popup message text:", kLeft, 54);
  PopUpMessageTextMemo =
      pNewMemo(54 + kLabelToControl, 170, [this](TObject* sender) { PopUpMessageTextMemoChange(sender); });

  PlaceholdersLabel = pNewLabel("Placeholders (double-click to insert):", kLeft, 262);
  int iPlaceholderLeft = kLeft;
  int iPlaceholderTop = 262 + kLabelToControl + 2;
  // Four labels go on the first row at 280 and the other three on a second row at 300. Each starts
  // 16 after the end of the one before, measured from that label's own width, so longer captions
  // push the rest of their row to the right.
  for (std::size_t i = 0; i < PlaceholderLabels.size(); ++i) {
    if (i == 4) {
      iPlaceholderLeft = kLeft;
      iPlaceholderTop += 20;
    }
    TLabel* pLabel = pNewLabel(kPlaceholderCaptions[i], iPlaceholderLeft, iPlaceholderTop);
    pLabel->OnDblClick = [this](TObject* sender) { LabelDblClicked(sender); };
    iPlaceholderLeft += pLabel->Width() + 16;
    PlaceholderLabels[i] = pLabel;
  }

  // Below both columns, so that Tab reaches them after everything they
  // accept.
  pColumn = this;
  // The two buttons are right-aligned with the column: Ok spans 103 to 188, then a gap of 8, and
  // Cancel spans 196 to 281.
  OkButton = pNewButton("Ok", kLeft + kLeftWidth - 2 * 85 - 8, iButtonsTop, 85,
                        [this](TObject* sender) { OkButtonClick(sender); });
  OkButton->SetDefault(true);
  CancelButton = pNewButton("Cancel", kLeft + kLeftWidth - 85, iButtonsTop, 85,
                            [this](TObject* sender) { CancelButtonClick(sender); });

  // Each label names its control: the right panel's sets share their
  // places, and the time's label stands above its button.
  for (const auto& [pLabel, pControl] : std::initializer_list<std::pair<TLabel*, TControl*>>{
           {EventTriggerTypeLabel, EventTriggerTypeSelect},
           {ActionTimeTypeLabel, ActionTimeTypeSelect},
           {ActionTimeLabel, ActionTimeButton},
           {SlaveLabel, SlaveSelect},
           {DigitalInputPortLabel, DigitalInputPortSelect},
           {AnalogInputPortLabel, AnalogInputPortSelect},
           {ActionTypeLabel, ActionTypeSelect},
           {DigitalOutputPortLabel, DigitalOutputPortSelect},
           {ProgramNameLabel, ProgramNameEdit},
           {ProgramParametersLabel, ProgramParametersMemo},
           {EMailSubjectLabel, EMailSubjectEdit},
           {EMailMessageLabel, EMailMessageMemo},
           {EMailReceiverAddressLabel, EMailReceiverAddressEdit},
           {PopUpMessageTypeLabel, PopUpMessageTypeSelect},
           {PopUpMessageTextLabel, PopUpMessageTextMemo}}) {
    pLabel->SetFocusControl(pControl);
  }

  SelectTimeDialog = new TSelectTimeDialog(this);
  SelectTimeDialog->TimeSelectionItems = TdTimeSelectionItems{tsiHOUR, tsiMIN};
  SelectTimeDialog->Caption = "Select time";
  BrowseProgramDialog = new TOpenDialog(this);

  vFillSelectionLists();
}

// Keeps the pointers only. The boxes take up the new lists at the next vFillSelectionLists, and
// strValidate reads the lists again at Ok, so they have to outlive any edit in progress.
void TActionEditorForm::vSetPortLists(TVexonPortList* pDigitalOutputs, TVexonPortList* pDigitalInputs,
                                      TVexonPortList* pAnalogInputs, TVexonPortList* pAllInputs) {
  m_pDigitalOutputs = pDigitalOutputs;
  m_pDigitalInputs = pDigitalInputs;
  m_pAnalogInputs = pAnalogInputs;
  m_pAllInputs = pAllInputs;
}

// ---- Lists and the working copy ------------------------------------------------

void TActionEditorForm::vFillSelectionLists() {
  // Starts from an empty working copy, so nothing from an earlier edit, cancelled or not, gets
  // into this one. vCopyFromAction therefore has to come after this method, never before it.
  m_Data = TActionItemData();
  m_strProgramName.clear();
  m_strProgramParameters.clear();
  m_strEmailSubject.clear();
  m_strEmailMessage.clear();
  m_strEmailReceiverAddress.clear();
  m_strPopupMessageText.clear();

  // Fills a box and its choices side by side, so that item i of the box is choices[i]; pChosenPort
  // and i32FindPortIndexById depend on that. The choices hold copies of the IDs instead of port
  // pointers, so a port that disappears during the modal loop leaves an ID that is no longer
  // found, not a dangling pointer. A null list gives an empty box with its hint.
  const auto vFillPorts = [](TComboBox* pSelect, const TVexonPortList* pList, std::vector<TPortChoice>& choices) {
    pSelect->Items()->Clear();
    choices.clear();
    if (pList != nullptr) {
      for (std::uint32_t i = 0; i < pList->u32GetCount(); ++i) {
        const TVexonPort* pPort = pList->pGetPort(i);
        pSelect->Items()->Add(pPort->strGetFullPortDescription());
        choices.push_back({pPort->strId, pPort->strGetSlaveId()});
      }
    }
    pSelect->SetTextHint(kSelectPort);
  };
  EventTriggerTypeSelect->Items()->Clear();
  // Items are added in value order because the rest of the form converts by position: value = item
  // index + 1. This needs TRIGGER_TIME to be 1 and the values to run without gaps. With nothing
  // selected the index is -1, which gives 0, and 0 is shown again as no selection.
  for (std::uint8_t t = TRIGGER_TIME; t <= TRIGGER_CRITICALLY_HIGH_OFF; ++t) {
    EventTriggerTypeSelect->Items()->Add(strGetActionTriggerTypeName(t));
  }
  EventTriggerTypeSelect->SetTextHint("Select event trigger type...");
  vFillPorts(DigitalInputPortSelect, m_pDigitalInputs, m_DigitalInputChoices);
  vFillPorts(AnalogInputPortSelect, m_pAnalogInputs, m_AnalogInputChoices);
  ActionTimeTypeSelect->Items()->Clear();
  // The order counts here as well: the click handler stores index + 1, so the first item has to be
  // the type with value 1.
  ActionTimeTypeSelect->Items()->Add(strGetActionTimeTypeName(TIME_TYPE_ONCE));
  ActionTimeTypeSelect->Items()->Add(strGetActionTimeTypeName(TIME_TYPE_DAILY));
  ActionTimeTypeSelect->SetTextHint("Select time type...");
  ActionTypeSelect->Items()->Clear();
  // Same conversion as for the triggers: the action type is the item index + 1, which needs
  // ACTION_OUTPUT_UP to be 1 and no gaps up to ACTION_SHOW_POPUP.
  for (std::uint8_t a = ACTION_OUTPUT_UP; a <= ACTION_SHOW_POPUP; ++a) {
    ActionTypeSelect->Items()->Add(strGetActionTypeName(a));
  }
  ActionTypeSelect->SetTextHint("Select action type...");
  vFillPorts(DigitalOutputPortSelect, m_pDigitalOutputs, m_DigitalOutputChoices);
  SlaveSelect->Items()->Clear();
  // Records the slave IDs in box order. The slave list itself can change while the dialog is open,
  // so a box index is only looked up here.
  m_SlaveChoices.clear();
  if (m_pSlaveList != nullptr) {
    for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
      SlaveSelect->Items()->Add(m_pSlaveList->pGetItem(i)->strGetName());
      m_SlaveChoices.push_back(m_pSlaveList->pGetItem(i)->strGetSlaveId());
    }
  }
  SlaveSelect->SetTextHint("Select Slave...");
  PopUpMessageTypeSelect->Items()->Clear();
  // Unlike the trigger, time and action types, the pop-up type is the item index itself, counted
  // from 0.
  for (const char* pName : POPUP_TYPE_NAMES) PopUpMessageTypeSelect->Items()->Add(pName);
  PopUpMessageTypeSelect->SetTextHint(kSelectPort);

  // The flag makes the change handlers ignore texts set by the program. It is a plain flag, not a
  // counter: vUpdateControls sets it and clears it at its end, so calling that inside a guarded
  // stretch would end the guard early. The pop-up text needs no line here, because vUpdateControls
  // writes it from the emptied string.
  m_bUpdating = true;
  ProgramNameEdit->SetText("");
  ProgramParametersMemo->SetText("");
  EMailSubjectEdit->SetText("");
  EMailMessageMemo->SetText("");
  EMailReceiverAddressEdit->SetText("");
  m_bUpdating = false;
  vUpdateControls();
}

// Takes the plain data in one assignment of the base part and the six texts one by one. A new text
// has to be added here, in vCopyToAction and in vFillSelectionLists, or it is lost or carried over
// between edits. Apart from the time button no control changes; the rest is drawn when bRunModal
// calls vUpdateControls.
void TActionEditorForm::vCopyFromAction(const TActionItem& action) {
  m_Data = static_cast<const TActionItemData&>(action);
  m_strProgramName = action.strProgramName;
  m_strProgramParameters = action.strProgramParameters;
  m_strEmailSubject = action.strEmailSubject;
  m_strEmailMessage = action.strEmailMessage;
  m_strEmailReceiverAddress = action.strEmailReceiverAddress;
  m_strPopupMessageText = action.strPopupMessageText;
  ActionTimeButton->SetCaption(m_Data.ActionTime.strGetTime());
}

// Overwrites the base part and the six texts and leaves everything else in the action alone.
void TActionEditorForm::vCopyToAction(TActionItem* pAction) const {
  static_cast<TActionItemData&>(*pAction) = m_Data;
  pAction->strProgramName = m_strProgramName;
  pAction->strProgramParameters = m_strProgramParameters;
  pAction->strEmailSubject = m_strEmailSubject;
  pAction->strEmailMessage = m_strEmailMessage;
  pAction->strEmailReceiverAddress = m_strEmailReceiverAddress;
  pAction->strPopupMessageText = m_strPopupMessageText;
}

// Returns true only when Ok was accepted. The result is cleared before the dialog is shown, so
// closing the window by its title bar, which runs neither button handler, counts as a cancel.
bool TActionEditorForm::bRunModal() {
  vUpdateControls();
  m_u8Result = 0;
  ShowModal();
  return m_u8Result == 1;
}

// Keeps using the caller's pointer after the modal loop, so the action has to stay alive for the
// whole edit. For an action in a list that timers may change, the overload taking an ID looks it
// up again.
bool TActionEditorForm::bEditAction(TActionItem* pAction) {
  vFillSelectionLists();
  vCopyFromAction(*pAction);
  if (!bRunModal()) return false;
  vCopyToAction(pAction);
  return true;
}

// The pointer found first serves only to fill the dialog and must not be used once the loop has
// run. False therefore covers three cases: the ID was unknown, the user cancelled, or the action
// was gone at the end, in which case the changes are dropped.
bool TActionEditorForm::bEditAction(TActionItemList* pActions, const String& strId) {
  const TActionItem* pBefore = pActions->pGetItemByKey(strId);
  if (pBefore == nullptr) return false;
  vFillSelectionLists();
  vCopyFromAction(*pBefore);
  if (!bRunModal()) return false;
  // Timers run during the modal loop and may have taken the action away.
  TActionItem* pAfter = pActions->pGetItemByKey(strId);
  if (pAfter == nullptr) return false;
  vCopyToAction(pAfter);
  return true;
}

// Gives -1 when the ID is not among the choices, and a box set to -1 shows no selection. If an ID
// occurs twice the first one counts.
int TActionEditorForm::i32FindPortIndexById(const std::vector<TPortChoice>& choices, const String& strId) {
  const auto found =
      std::find_if(choices.begin(), choices.end(), [&](const TPortChoice& choice) { return choice.strPortId == strId; });
  return found != choices.end() ? static_cast<int>(found - choices.begin()) : -1;
}

// Searches the live slave list, so strValidate can tell that a slave has gone. The result is no
// index into SlaveSelect: if the box was filled with A, B and C and A has since closed, C gives 1
// here but is still item 2 of the box.
int TActionEditorForm::i32FindSlaveIndexById(const String& strSlaveId) const {
  if (m_pSlaveList == nullptr) return -1;
  for (std::uint32_t i = 0; i < m_pSlaveList->u32GetCount(); ++i) {
    if (m_pSlaveList->pGetItem(i)->strGetSlaveId() == strSlaveId) return static_cast<int>(i);
  }
  return -1;
}

// Null when nothing is selected. The pointer leads into the vector and is valid until
// vFillSelectionLists fills it again.
const TActionEditorForm::TPortChoice* TActionEditorForm::pChosenPort(const TComboBox* pSelect,
                                                                     const std::vector<TPortChoice>& choices) {
  const int iIndex = pSelect->ItemIndex();
  if (iIndex < 0 || static_cast<std::size_t>(iIndex) >= choices.size()) return nullptr;
  return &choices[static_cast<std::size_t>(iIndex)];
}

// ---- Controls ----------------------------------------------------------------

void TActionEditorForm::vUpdateControls() {
  // Everything below is derived from the working copy, so callers change the data first and then
  // call this. The flag stays set throughout, because writing the texts would otherwise run the
  // change handlers.
  m_bUpdating = true;
  const std::uint8_t t = m_Data.u8EventTriggerType;
  const std::uint8_t ty = m_Data.u8ActionTimeType;
  const std::uint8_t a = m_Data.u8ActionType;

  // The choices.
  EventTriggerTypeSelect->SetItemIndex(t - 1);
  ActionTimeTypeSelect->SetItemIndex(ty - 1);
  ActionTypeSelect->SetItemIndex(a - 1);
  DigitalOutputPortSelect->SetItemIndex(i32FindPortIndexById(m_DigitalOutputChoices, m_Data.strActionPortId));
  const auto shownSlave = std::find(m_SlaveChoices.begin(), m_SlaveChoices.end(), m_Data.strEventSlaveId);
  SlaveSelect->SetItemIndex(shownSlave != m_SlaveChoices.end() ? static_cast<int>(shownSlave - m_SlaveChoices.begin())
                                                               : -1);

  // The event port by the kind of trigger.
  const bool bDigitalInput = t == TRIGGER_INPUT_UP || t == TRIGGER_INPUT_DOWN;
  // The alarm triggers are tested as a range and have to stay contiguous. Digital and analog
  // triggers share strEventPortId, so the box that does not fit the trigger is set to no selection
  // instead of being searched for the ID.
  const bool bAnalogInput = t >= TRIGGER_LOW_ALARM_ON && t <= TRIGGER_CRITICALLY_HIGH_OFF;
  vSetEnabled({DigitalInputPortSelect, DigitalInputPortLabel}, bDigitalInput);
  DigitalInputPortSelect->SetItemIndex(bDigitalInput ? i32FindPortIndexById(m_DigitalInputChoices, m_Data.strEventPortId)
                                                     : -1);
  vSetEnabled({AnalogInputPortSelect, AnalogInputPortLabel}, bAnalogInput);
  AnalogInputPortSelect->SetItemIndex(bAnalogInput ? i32FindPortIndexById(m_AnalogInputChoices, m_Data.strEventPortId)
                                                   : -1);

  // The time.
  const bool bTime = t == TRIGGER_TIME;
  vSetEnabled({ActionTimeTypeSelect, ActionTimeTypeLabel, ActionTimeButton, ActionTimeLabel}, bTime);
  if (ty == TIME_TYPE_NONE) ActionTimeButton->SetCaption(kStandInTime);

  // The slave, for the no-response triggers.
  const bool bSlave = !bTime && !bDigitalInput && !bAnalogInput && t != TRIGGER_NONE;
  // Enabled for what remains once time, digital, analog and unset triggers are excluded. A new
  // trigger outside those groups would count as a slave trigger here.
  vSetEnabled({SlaveSelect, SlaveLabel}, bSlave);
  SlaveSelect->SetTextHint(bSlave ? "Select Slave..." : "Select slave...");
  if (!bSlave) SlaveSelect->SetItemIndex(-1);

  // The action, once the event is set.
  const bool bAction = ty != TIME_TYPE_NONE || !m_Data.strEventSlaveId.empty();
  // The event counts as set once there is a time type or an event slave. Choosing an input port
  // also stores the slave it belongs to, so the one test on the slave ID covers port triggers and
  // no-response triggers alike.
  vSetEnabled({ActionTypeSelect, ActionTypeLabel}, bAction);

  // The texts of the action type.
  const bool bProgram = a == ACTION_RUN_PROGRAM;
  const bool bEmail = a == ACTION_SEND_EMAIL;
  const bool bPopup = a == ACTION_SHOW_POPUP;
  vSetVisible({ProgramNameLabel, ProgramNameEdit, BrowseProgramButton, ProgramParametersLabel, ProgramParametersMemo},
              bProgram);
  vSetVisible({EMailSubjectLabel, EMailSubjectEdit, EMailMessageLabel, EMailMessageMemo, EMailReceiverAddressLabel,
               EMailReceiverAddressEdit},
              bEmail);
  vSetVisible({PopUpMessageTypeLabel, PopUpMessageTypeSelect, PopUpMessageTextLabel, PopUpMessageTextMemo}, bPopup);
  // The panel with the placeholders that go into those texts; without them
  // it would lie past the narrow window's edge, unseen but still read out.
  TextsPanel->SetVisible(bProgram || bEmail || bPopup);
  ProgramParametersMemo->SetText(m_strProgramParameters);
  EMailSubjectEdit->SetText(m_strEmailSubject);
  EMailMessageMemo->SetText(m_strEmailMessage);
  EMailReceiverAddressEdit->SetText(m_strEmailReceiverAddress);
  PopUpMessageTextMemo->SetText(m_strPopupMessageText);

  // Wide with a panel of texts, centred again on every change.
  const int iWidth = bProgram || bEmail || bPopup ? WIDE_WIDTH : NARROW_WIDTH;
  if (ClientWidth() != iWidth) {
    SetClientWidth(iWidth);
    const TPoint origin = ScreenCentredOrigin(Width(), Height());
    SetLeft(origin.x);
    SetTop(origin.y);
  }

  // The output port, for the output actions or beside a digital input.
  const bool bOutput = (a >= ACTION_OUTPUT_UP && a <= ACTION_OUTPUT_TOGGLE) ||
                       (a == ACTION_NONE && bDigitalInput && !m_Data.strEventPortId.empty());
  // With a digital input chosen and no action yet, the output port may be picked first and the
  // action type afterwards. Choosing e-mail next disables the box again, while choosing an output
  // action keeps the picked port.
  vSetEnabled({DigitalOutputPortSelect, DigitalOutputPortLabel}, bOutput);

  // The program name.
  const bool bProgramName = ActionTypeSelect->ItemIndex() != ACTION_SEND_EMAIL - 1;
  vSetEnabled({ProgramNameEdit, ProgramNameLabel}, bProgramName);
  ProgramNameEdit->SetText(bProgramName ? m_strProgramName : String("Browse program..."));

  // The pop-up type.
  if (bPopup) PopUpMessageTypeSelect->SetItemIndex(m_Data.u8PopupMessageType);

  // The placeholders that have a value for the trigger:
  // $SlaveName, $Date, $Time, $PortName, $PortValue, $SlaveAlarmType, $PortAlarmType
  const bool bPortTrigger = t >= TRIGGER_INPUT_UP;
  // One entry for each placeholder caption, in the same order. The comparisons rely on the order
  // of the trigger values: a time trigger lies below both bounds and gets just $Date and $Time. A
  // new trigger value has to be placed on the right side of both.
  const bool abEnabled[] = {t >= TRIGGER_NO_RESPONSE_ON, true, true, bPortTrigger, bPortTrigger, bSlave, false};
  for (std::size_t i = 0; i < PlaceholderLabels.size(); ++i) PlaceholderLabels[i]->SetEnabled(abEnabled[i]);
  m_bUpdating = false;
}

// ---- Choices -----------------------------------------------------------------

void TActionEditorForm::vForgetLinks() {
  // Drops both ends of the action together, so that no port or slave chosen for one kind of event
  // is kept for another.
  m_Data.strEventSlaveId.clear();
  m_Data.strActionSlaveId.clear();
  m_Data.strEventPortId.clear();
  m_Data.strActionPortId.clear();
}

// A new trigger restarts the choices that depend on it: time type, action type and links. The
// texts and the time in m_Data are kept, so wording already typed survives a change of trigger.
void TActionEditorForm::EventTriggerTypeSelectClick(TObject*) {
  m_Data.u8EventTriggerType = static_cast<std::uint8_t>(EventTriggerTypeSelect->ItemIndex() + 1);
  m_Data.u8ActionTimeType = TIME_TYPE_NONE;
  m_Data.u8ActionType = ACTION_NONE;
  vForgetLinks();
  vUpdateControls();
}

void TActionEditorForm::ActionTimeTypeSelectClick(TObject*) {
  m_Data.u8ActionTimeType = static_cast<std::uint8_t>(ActionTimeTypeSelect->ItemIndex() + 1);
  m_Data.u8ActionType = ACTION_NONE;
  vForgetLinks();
  vUpdateControls();
}

// Keeps the trigger but takes back the action and its ports, so they are chosen anew for the new
// slave. An index outside the choices stores an empty ID, which disables the action type again.
void TActionEditorForm::SlaveSelectClick(TObject*) {
  const int iIndex = SlaveSelect->ItemIndex();
  const bool bChosen = iIndex >= 0 && static_cast<std::size_t>(iIndex) < m_SlaveChoices.size();
  m_Data.strEventSlaveId = bChosen ? m_SlaveChoices[static_cast<std::size_t>(iIndex)] : String();
  m_Data.u8ActionType = ACTION_NONE;
  ActionTypeSelect->SetItemIndex(-1);
  m_Data.strActionSlaveId.clear();
  m_Data.strEventPortId.clear();
  m_Data.strActionPortId.clear();
  vUpdateControls();
}

// The stored port ID is not cleared, so vUpdateControls selects the port again after this. That
// keeps an output port picked before the action type.
void TActionEditorForm::ActionTypeSelectClick(TObject*) {
  m_Data.u8ActionType = static_cast<std::uint8_t>(ActionTypeSelect->ItemIndex() + 1);
  DigitalOutputPortSelect->SetItemIndex(-1);
  vUpdateControls();
}

// Port and slave are stored together so that they always match. No redraw is needed, because no
// other control depends on the output port.
void TActionEditorForm::DigitalOutputPortSelectClick(TObject*) {
  const TPortChoice* pPort = pChosenPort(DigitalOutputPortSelect, m_DigitalOutputChoices);
  m_Data.strActionPortId = pPort != nullptr ? pPort->strPortId : String();
  m_Data.strActionSlaveId = pPort != nullptr ? pPort->strSlaveId : String();
}

// Storing the port's slave as the event slave is what enables the action type in the redraw. An
// action type already chosen is kept, unlike in SlaveSelectClick.
void TActionEditorForm::DigitalInputPortSelectClick(TObject*) {
  const TPortChoice* pPort = pChosenPort(DigitalInputPortSelect, m_DigitalInputChoices);
  m_Data.strEventPortId = pPort != nullptr ? pPort->strPortId : String();
  m_Data.strEventSlaveId = pPort != nullptr ? pPort->strSlaveId : String();
  vUpdateControls();
}

void TActionEditorForm::AnalogInputPortSelectClick(TObject*) {
  const TPortChoice* pPort = pChosenPort(AnalogInputPortSelect, m_AnalogInputChoices);
  m_Data.strEventPortId = pPort != nullptr ? pPort->strPortId : String();
  m_Data.strEventSlaveId = pPort != nullptr ? pPort->strSlaveId : String();
  vUpdateControls();
}

void TActionEditorForm::PopUpMessageTypeSelectClick(TObject*) {
  const int iIndex = PopUpMessageTypeSelect->ItemIndex();
  m_Data.u8PopupMessageType = static_cast<std::uint8_t>(iIndex >= 0 ? iIndex : POPUP_INFORMATION);
}

void TActionEditorForm::ActionTimeButtonClick(TObject*) {
  SelectTimeDialog->Time = m_Data.ActionTime;
  if (!SelectTimeDialog->Execute()) return;
  m_Data.ActionTime = SelectTimeDialog->Time;
  ActionTimeButton->SetCaption(m_Data.ActionTime.strGetTime());
}

void TActionEditorForm::BrowseProgramButtonClick(TObject*) {
  // Only the edit box is set; its change handler then stores the name in the working copy. This
  // works because m_bUpdating is clear here.
  if (BrowseProgramDialog->Execute()) ProgramNameEdit->SetText(BrowseProgramDialog->FileName);
}

// ---- Texts -------------------------------------------------------------------

void TActionEditorForm::vTakeText(String& strField, const String& strText) {
  if (!m_bUpdating) strField = strText;
}

void TActionEditorForm::ProgramNameEditChange(TObject*) { vTakeText(m_strProgramName, ProgramNameEdit->Text()); }

void TActionEditorForm::ProgramParametersMemoChange(TObject*) {
  vTakeText(m_strProgramParameters, ProgramParametersMemo->Text());
}

void TActionEditorForm::EMailSubjectEditChange(TObject*) { vTakeText(m_strEmailSubject, EMailSubjectEdit->Text()); }

void TActionEditorForm::EMailMessageMemoChange(TObject*) { vTakeText(m_strEmailMessage, EMailMessageMemo->Text()); }

void TActionEditorForm::EMailReceiverAddressEditChange(TObject*) {
  vTakeText(m_strEmailReceiverAddress, EMailReceiverAddressEdit->Text());
}

void TActionEditorForm::PopUpMessageTextMemoChange(TObject*) {
  vTakeText(m_strPopupMessageText, PopUpMessageTextMemo->Text());
}

// Puts the placeholder into the stored e-mail message or program parameters, whichever the action
// type shows. With any other action type a double-click does nothing.
void TActionEditorForm::LabelDblClicked(TObject* Sender) {
  const auto* pLabel = dynamic_cast<const TLabel*>(Sender);
  if (pLabel == nullptr) return;
  TMemo* pMemo = nullptr;
  String* pText = nullptr;
  if (m_Data.u8ActionType == ACTION_SEND_EMAIL) {
    pMemo = EMailMessageMemo;
    pText = &m_strEmailMessage;
  } else if (m_Data.u8ActionType == ACTION_RUN_PROGRAM) {
    pMemo = ProgramParametersMemo;
    pText = &m_strProgramParameters;
  } else {
    return;
  }
  const String strKeyword = pLabel->Caption();
  // The caret is limited to the length of the stored text, since inserting past its end would
  // throw. With "Alarm at " and the caret at 9, $Time is inserted at 9 and the caret ends at 14.
  // The redraw rewrites the memo's text, so the caret is set after it.
  const std::size_t szCaret = std::min(static_cast<std::size_t>(pMemo->SelStart()), pText->size());
  pText->insert(szCaret, strKeyword);
  vUpdateControls();
  pMemo->SetSelStart(static_cast<int>(szCaret + strKeyword.size()));
}

// ---- OK and Cancel -------------------------------------------------------------

namespace {

// A chosen port that is still a candidate: its slave window may have gone
// while the dialog was open.
bool bOffered(const TVexonPortList* pList, const String& strPortId) {
  // Looks in the live list, not in the choices copied when the dialog was filled. A null list
  // offers nothing, so each port is then refused.
  return !strPortId.empty() && pList != nullptr && pList->pFindPortById(strPortId) != nullptr;
}

}  // namespace

// Gives the first refusal found, or an empty text when the action can be accepted. The event is
// checked before the action, in the order the user fills them in. It also changes the working
// copy, as it takes the time from the button.
String TActionEditorForm::strValidate() {
  switch (m_Data.u8EventTriggerType) {
    case TRIGGER_NONE:
      return "Invalid event trigger type!";
    case TRIGGER_TIME:
      if (m_Data.u8ActionTimeType == TIME_TYPE_NONE) return "Invalid time type!";
      try {
        m_Data.ActionTime.vSetFromText(ActionTimeButton->Caption());
      } catch (const EConvertError&) {
        return "Invalid time!";
      }
      break;
    case TRIGGER_NO_RESPONSE_ON:
    case TRIGGER_NO_RESPONSE_OFF:
      if (m_Data.strEventSlaveId.empty() || i32FindSlaveIndexById(m_Data.strEventSlaveId) < 0) {
        return "Invalid slave!";
      }
      break;
    case TRIGGER_INPUT_UP:
    case TRIGGER_INPUT_DOWN:
      if (!bOffered(m_pDigitalInputs, m_Data.strEventPortId)) return "Invalid digital input port!";
      break;
    // Everything not named above is treated as an analog alarm, so a new kind of trigger needs a
    // case of its own.
    default:
      // An analog alarm with no port never fires: refused like a digital one.
      if (!bOffered(m_pAnalogInputs, m_Data.strEventPortId)) return "Invalid analog input port!";
      break;
  }
  if (m_Data.u8ActionType == ACTION_NONE) return "Invalid action!";

  switch (m_Data.u8ActionType) {
    case ACTION_OUTPUT_UP:
    case ACTION_OUTPUT_DOWN:
    case ACTION_OUTPUT_TOGGLE:
      if (!bOffered(m_pDigitalOutputs, m_Data.strActionPortId)) return "Invalid digital output port!";
      break;
    case ACTION_RUN_PROGRAM:
      // The whole text is taken as one file name, so arguments belong in the parameters and not
      // behind the program's name.
      if (!FileExists(m_strProgramName)) return "Invalid program name!";
      break;
    case ACTION_SEND_EMAIL:
      if (m_strEmailSubject.empty()) return "Invalid email subject!";
      if (m_strEmailMessage.empty()) return "Invalid email message!";
      if (m_strEmailReceiverAddress.empty()) return "Invalid email receiver address!";
      break;
    // Pop-ups arrive here and need nothing further, so one with an empty text is accepted.
    default:
      break;
  }

  // Every text goes into the action, also one typed for another action
  // type before the type changed: each must fit the tree file.
  if (bBreaksTreeLine(m_strProgramName)) return "Invalid program name!";
  // For example, a pop-up text typed on two lines still blocks Ok after the action type was
  // changed to e-mail, although its memo is then hidden.
  if (bBreaksTreeLine(m_strEmailSubject)) return "Invalid email subject!";
  if (bBreaksTreeLine(m_strEmailReceiverAddress)) return "Invalid email receiver address!";
  if (bBreaksTreeLine(m_strPopupMessageText)) return "Invalid popup message text!";
  return "";
}

// A refusal leaves the dialog open with all entries in place. The result is set only after the
// check has passed, since bRunModal goes by it and not by the modal result.
void TActionEditorForm::OkButtonClick(TObject*) {
  const String strRefusal = strValidate();
  if (!strRefusal.empty()) {
    NorvaBase::vShowErrorMessage(strRefusal);
    return;
  }
  m_u8Result = 1;
  SetModalResult(mrOk);
}

// The working copy is left as it is; the next edit empties it before use.
void TActionEditorForm::CancelButtonClick(TObject*) {
  m_u8Result = 0;
  SetModalResult(mrCancel);
}
