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
#include "platform/CustomControls.h"
#include "platform/StringList.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A line of text painted in Font, placed by Alignment within the label's
// width and cut at its edges. With AutoSize (the default) the label takes
// the size of its caption whenever the caption or the font changes; without
// it the label keeps the size it was given. The label shows its parent's
// colour until a colour is set; a Transparent label never fills its
// background. Mouse events (OnMouseDown, OnClick, OnDblClick) come from the
// painted-control base.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  ~TLabel() override;
  String Caption() const { return m_strCaption; }
  void SetCaption(const String& caption);
  TAlignment Alignment() const { return m_Alignment; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return m_bAutoSize; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return m_bTransparent; }
  void SetTransparent(bool transparent);
  // Ends the parent's colour: the label fills its background with color.
  void SetColor(TColor color);
  // The canvas in the label's Font, so that Canvas()->TextWidth(text) is the
  // width the label draws text with.
  TCanvas* Canvas();

 protected:
  void Paint() override;

 private:
  void vFitSize();
  void vChanged();

  String m_strCaption;
  TAlignment m_Alignment = taLeftJustify;
  bool m_bAutoSize = true;
  bool m_bTransparent = false;
  bool m_bParentColor = true;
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
