// The class library's standard controls: labels, buttons, edits, check boxes,
// combo boxes and group boxes.
//
// Every handler is called through the event dispatch (an escaping exception
// shows the error box). As in the class library, setting a check box from
// code fires its OnClick; a combo box's OnChange fires only for the
// operator's choice; an edit's OnChange fires for every change of its text.
// GUI thread only. The owner or parent deletes the control.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/StringList.h"

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  String Caption() const;
  void SetCaption(const String& caption);
};

// A push button. Click (by the operator, or from code) first gives the form
// the button sits on the button's ModalResult, when that is not mrNone, and
// then fires OnClick.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  String Caption() const;
  void SetCaption(const String& caption);
  int ModalResult = mrNone;
  TNotifyEvent OnClick;
  void Click();
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  String Text() const;
  void SetText(const String& text);
  TNotifyEvent OnChange;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  String Caption() const;
  void SetCaption(const String& caption);
  bool Checked() const;
  // Fires OnClick when the state changes, as a click by the operator does.
  void SetChecked(bool checked);
  TNotifyEvent OnClick;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A combo box; its Items are its list. ItemIndex -1 means no selection.
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TStrings* Items() const;
  int ItemIndex() const;
  // An index outside the list clears the selection.
  void SetItemIndex(int index);
  // The selected entry's text (csDropDownList), or the edited text.
  String Text() const;
  TComboBoxStyle Style() const { return m_Style; }
  void SetStyle(TComboBoxStyle style);
  TNotifyEvent OnChange;

 private:
  class TItems;
  std::unique_ptr<TItems> m_pItems;
  TComboBoxStyle m_Style = csDropDown;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* AOwner);
  String Caption() const;
  void SetCaption(const String& caption);
};
