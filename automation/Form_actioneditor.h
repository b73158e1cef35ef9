// TActionEditorForm: the modal dialog in which the operator sets up one
// action: event trigger, time, slave, event port, action type, output port,
// program, e-mail or pop-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "automation/Tactionitem.h"
#include "components/Selecttimedialog.h"
#include "foundation/DynamicList.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TMDIChild;
class TPanel;
class TVexonPortList;

// GUI thread only. The slave list and the four candidate port lists are
// the action list view's, lent for the form's life; the form reads them
// when filling its lists and when the operator chooses from them, so they
// must not change while the dialog is open.
//
// The dialog edits a working copy; the action changes only when OK passes
// validation. Validation stops at the first refused field and names it in
// an error box. The tree file cannot hold "<", ">" or line breaks: the
// program name, e-mail subject, receiver address and pop-up text are
// refused with their field's message when they hold one (the parameters
// and the e-mail message are stored escaped and may).
class TActionEditorForm : public TForm {
 public:
  explicit TActionEditorForm(TComponent* owner);

  // The dialog's two widths: with the program, e-mail or pop-up panel, and
  // without.
  static constexpr int WIDE_WIDTH = 830;
  static constexpr int NARROW_WIDTH = 297;

  // The two columns: the choices, and the texts of the action type.
  TPanel* ChoicesPanel;
  TPanel* TextsPanel;
  TLabel* EventTriggerTypeLabel;
  TComboBox* EventTriggerTypeSelect;
  TLabel* ActionTimeTypeLabel;
  TComboBox* ActionTimeTypeSelect;
  TLabel* ActionTimeLabel;
  TButton* ActionTimeButton;
  TLabel* SlaveLabel;
  TComboBox* SlaveSelect;
  TLabel* DigitalInputPortLabel;
  TComboBox* DigitalInputPortSelect;
  TLabel* AnalogInputPortLabel;
  TComboBox* AnalogInputPortSelect;
  TLabel* ActionTypeLabel;
  TComboBox* ActionTypeSelect;
  TLabel* DigitalOutputPortLabel;
  TComboBox* DigitalOutputPortSelect;
  TLabel* ProgramNameLabel;
  TEdit* ProgramNameEdit;
  TButton* BrowseProgramButton;
  TLabel* ProgramParametersLabel;
  TMemo* ProgramParametersMemo;
  TLabel* EMailSubjectLabel;
  TEdit* EMailSubjectEdit;
  TLabel* EMailMessageLabel;
  TMemo* EMailMessageMemo;
  TLabel* EMailReceiverAddressLabel;
  TEdit* EMailReceiverAddressEdit;
  TLabel* PopUpMessageTypeLabel;
  TComboBox* PopUpMessageTypeSelect;
  TLabel* PopUpMessageTextLabel;
  TMemo* PopUpMessageTextMemo;
  TLabel* PlaceholdersLabel;
  // Captions "$SlaveName", "$Date", "$Time", "$PortName", "$PortValue",
  // "$SlaveAlarmType", "$PortAlarmType", in this order; a double click
  // inserts the caption at the caret of the e-mail message or the program
  // parameters.
  std::array<TLabel*, 7> PlaceholderLabels;
  TButton* OkButton;
  TButton* CancelButton;
  TSelectTimeDialog* SelectTimeDialog;
  TOpenDialog* BrowseProgramDialog;

  void vSetSlaveList(TDynamicList<TMDIChild>* pSlaveList) { m_pSlaveList = pSlaveList; }
  // The candidate ports: digital outputs, digital inputs, analog inputs and
  // all inputs.
  void vSetPortLists(TVexonPortList* pDigitalOutputs, TVexonPortList* pDigitalInputs, TVexonPortList* pAnalogInputs,
                     TVexonPortList* pAllInputs);

  // Resets the working copy to a new action's values and fills the
  // selection lists from the slave and port lists.
  void vFillSelectionLists();
  // A new action, in no list: the working copy is filled from it and, when
  // the operator's OK passes validation, copied back. True on OK.
  bool bEditAction(TActionItem* pAction);
  // The action filed under strId: looked up again after the modal run, as
  // it may be gone by then (a "Once" action fired, its slave window
  // closed). True only when OK was pressed and the action is still there;
  // then the edits are in it. False at once when there is no such action.
  bool bEditAction(TActionItemList* pActions, const String& strId);
  // Brings every control in line with the working copy.
  void vUpdateControls();

  // The working copy (for the tests and the list view's look after a run).
  const TActionItemData& GetWorkingData() const { return m_Data; }
  String strGetWorkingProgramName() const { return m_strProgramName; }
  String strGetWorkingProgramParameters() const { return m_strProgramParameters; }
  String strGetWorkingEmailSubject() const { return m_strEmailSubject; }
  String strGetWorkingEmailMessage() const { return m_strEmailMessage; }
  String strGetWorkingEmailReceiverAddress() const { return m_strEmailReceiverAddress; }
  String strGetWorkingPopupMessageText() const { return m_strPopupMessageText; }

  // What a port selection list shows, an entry's port and its slave, taken
  // when the lists are filled: the lists behind them change when slave
  // windows come and go, which a peer's may while the dialog is open, and
  // a choice is what the operator saw.
  struct TPortChoice {
    String strPortId;
    String strSlaveId;
  };
  // The position of the port with that ID among the choices; -1 when none.
  static int i32FindPortIndexById(const std::vector<TPortChoice>& choices, const String& strId);
  // The position of the slave with that SLAVE_ID in the slave list; -1
  // when none.
  int i32FindSlaveIndexById(const String& strSlaveId) const;

  // ---- Event handlers
  void EventTriggerTypeSelectClick(TObject* Sender);
  void ActionTimeTypeSelectClick(TObject* Sender);
  void SlaveSelectClick(TObject* Sender);
  void ActionTypeSelectClick(TObject* Sender);
  void DigitalOutputPortSelectClick(TObject* Sender);
  void DigitalInputPortSelectClick(TObject* Sender);
  void AnalogInputPortSelectClick(TObject* Sender);
  void ActionTimeButtonClick(TObject* Sender);
  void BrowseProgramButtonClick(TObject* Sender);
  void ProgramNameEditChange(TObject* Sender);
  void ProgramParametersMemoChange(TObject* Sender);
  void EMailSubjectEditChange(TObject* Sender);
  void EMailMessageMemoChange(TObject* Sender);
  void EMailReceiverAddressEditChange(TObject* Sender);
  void PopUpMessageTextMemoChange(TObject* Sender);
  void PopUpMessageTypeSelectClick(TObject* Sender);
  void LabelDblClicked(TObject* Sender);
  void OkButtonClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);

 private:
  // A new trigger or time type leaves no slave or port chosen.
  void vForgetLinks();
  void vCopyFromAction(const TActionItem& action);
  void vCopyToAction(TActionItem* pAction) const;
  // Shows the dialog modally; the result flag.
  bool bRunModal();
  // The first refused field's message, or "" when every check passes.
  String strValidate();
  // The chosen entry of a port selection list, or null.
  static const TPortChoice* pChosenPort(const TComboBox* pSelect, const std::vector<TPortChoice>& choices);
  // A text control changed: takes its text unless vUpdateControls is
  // setting it (the program name's stand-in text is no program name).
  void vTakeText(String& strField, const String& strText);

  TDynamicList<TMDIChild>* m_pSlaveList = nullptr;
  TVexonPortList* m_pDigitalOutputs = nullptr;
  TVexonPortList* m_pDigitalInputs = nullptr;
  TVexonPortList* m_pAnalogInputs = nullptr;
  TVexonPortList* m_pAllInputs = nullptr;
  // What the selection lists show (slaves by SLAVE_ID), as filled.
  std::vector<TPortChoice> m_DigitalOutputChoices;
  std::vector<TPortChoice> m_DigitalInputChoices;
  std::vector<TPortChoice> m_AnalogInputChoices;
  std::vector<String> m_SlaveChoices;

  TActionItemData m_Data;
  String m_strProgramName;
  String m_strProgramParameters;
  String m_strEmailSubject;
  String m_strEmailMessage;
  String m_strEmailReceiverAddress;
  String m_strPopupMessageText;
  std::uint8_t m_u8Result = 0;
  bool m_bUpdating = false;
};

// The one instance, created at start-up.
extern TActionEditorForm* ActionEditorForm;
