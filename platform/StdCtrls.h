// The class library's standard controls: labels, buttons, edits, memos,
// check boxes, combo boxes and group boxes.
//
// Every handler is called through the event dispatch (an escaping exception
// shows the error box). As in the class library, setting a check box from
// code fires its OnClick; a combo box's OnClick and OnChange fire only for
// what the operator does; an edit's or memo's OnChange fires for every change
// of its text.
// GUI thread only. The owner or parent deletes the control.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/CustomControls.h"
#include "platform/InputEvents.h"
#include "platform/StringList.h"

class TInputFilter;  // the platform layer's own input hook

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A line of text painted in Font, placed by Alignment within the label's
// width and cut at its edges. With AutoSize (the default) the label takes
// the size of its caption whenever the caption or the font changes; without
// it the label keeps the size it was given. The label shows its parent's
// colour until a colour is set; a Transparent label never fills its
// background. Mouse events (OnMouseDown, OnClick, OnDblClick) come from the
// painted-control base; with a click or double-click handler the label is a
// Tab stop that Space and Return press, heard as a button.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  ~TLabel() override;
  String Caption() const { return m_strCaption; }
  void SetCaption(const String& caption);
  // The control the label names, placed beside it under the same parent:
  // assistive technology hears the caption (without its colon) as that
  // control's name and is told that the label labels it; what the control
  // shows itself (a button's caption, a lamp's letter) it then hears as its
  // description. nullptr unpairs.
  void SetFocusControl(TControl* pControl);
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
// then fires OnClick. Space and Enter click the button with the focus; a
// Default button is clicked by Enter pressed anywhere else in its window,
// unless the control with the focus takes the key (a memo does; an edit's
// OnKeyPress sees it first and may drop it).
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;
  String Caption() const;
  void SetCaption(const String& caption);
  bool Default() const { return m_bDefault; }
  void SetDefault(bool isDefault);
  TFont Font;
  int ModalResult = mrNone;
  TNotifyEvent OnClick;
  void Click();

 private:
  class TDefaultKey;
  bool m_bDefault = false;
  std::unique_ptr<TDefaultKey> m_pDefaultKey;
};

// A one-line edit. Keys reach OnKeyDown and then OnKeyPress before the edit
// acts on them: a handler that sets the key to 0 drops it. OnExit fires when
// the focus leaves for another control of the window.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  ~TEdit() override;
  String Text() const;
  void SetText(const String& text);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // At most this many characters, typed or set from code (a longer text is
  // cut); 0 for no limit.
  int MaxLength() const { return m_iMaxLength; }
  void SetMaxLength(int maxLength);
  // '\0' shows the text; any other character is shown for each of its
  // characters, and the text is hidden from the screen and from assistive
  // technology alike.
  char PasswordChar() const { return m_cPasswordChar; }
  void SetPasswordChar(char passwordChar);
  // Where the text sits in the edit (taRightJustify for numbers).
  TAlignment Alignment() const { return m_Alignment; }
  void SetAlignment(TAlignment alignment);
  TFont Font;
  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

 private:
  int m_iMaxLength = 0;
  char m_cPasswordChar = 0;
  TAlignment m_Alignment = taLeftJustify;
  std::unique_ptr<TInputFilter> m_pInput;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line edit. Lines is a live view of its text, one entry per line:
// a line added goes at the end, followed by a line break, as the class
// library's memo does, and the view scrolls to it; the empty line after a
// final line break is no line. Texts set with line breaks (CR LF, LF or CR)
// become several lines. OnChange fires for every change of the text, from
// the operator or from code. Keys and mouse presses reach their events before
// the memo acts on them, as with TEdit.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  TStrings* Lines() const;
  // The whole text, lines joined by CR LF.
  String Text() const;
  void SetText(const String& text);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // A memo Tab passes by (a note heard with the field it is about) still
  // takes the focus by a click. A Tab stop by default.
  void SetTabStop(bool tabStop);
  // A ring of lines: a line added past the bound drops the first; 0 (the
  // default) bounds nothing. Lines beyond a new bound go at once.
  void SetMaxLines(int maxLines);
  TScrollStyle ScrollBars() const { return m_ScrollBars; }
  void SetScrollBars(TScrollStyle scrollBars);
  // Long lines wrap at the memo's width unless the memo scrolls sideways.
  bool WordWrap() const { return m_bWordWrap; }
  void SetWordWrap(bool wordWrap);
  // The selected text; setting it replaces the selection, or inserts at the
  // caret when nothing is selected, and leaves the caret after the new text.
  String SelText() const;
  void SetSelText(const String& text);
  void SelectAll();
  // The caret's place in Text, where a line break counts as its two
  // characters CR LF. Setting it moves the caret there and drops the
  // selection; a place between CR and LF goes before the break, one past
  // the end to the end.
  int SelStart() const;
  void SetSelStart(int start);
  TFont Font;
  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown;

 private:
  class TLines;
  void vApplyWrap();

  std::unique_ptr<TLines> m_pLines;
  TScrollStyle m_ScrollBars = ssNone;
  bool m_bWordWrap = true;
  std::unique_ptr<TInputFilter> m_pInput;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  String Caption() const;
  void SetCaption(const String& caption);
  bool Checked() const;
  // Fires OnClick when the state changes, as a click by the operator does.
  void SetChecked(bool checked);
  TFont Font;
  TNotifyEvent OnClick;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A combo box; its Items are its list. ItemIndex -1 means no selection.
// The operator's choice from the list fires OnClick and then OnChange; text
// typed into a csDropDown box fires OnChange. Setting ItemIndex or Text from
// code fires nothing. OnDropDown fires before the list opens, in time for
// its handler to fill Items.
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TStrings* Items() const;
  int ItemIndex() const;
  // An index outside the list clears the selection; the selection it has
  // already changes nothing (a csDropDown box keeps its text).
  void SetItemIndex(int index);
  // The selected entry's text (csDropDownList), or the edited text.
  String Text() const;
  // csDropDown: any text; csDropDownList: selects the entry with that text,
  // or nothing when none has it.
  void SetText(const String& text);
  TComboBoxStyle Style() const { return m_Style; }
  void SetStyle(TComboBoxStyle style);
  bool DroppedDown() const;
  void SetDroppedDown(bool droppedDown);
  // Shown greyed in the box while nothing is selected (csDropDownList) or
  // nothing is typed (csDropDown); never part of Text.
  String TextHint() const { return m_strTextHint; }
  void SetTextHint(const String& hint);
  TFont Font;
  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TNotifyEvent OnDropDown;

 private:
  class TItems;
  void vApplyTextHint();
  std::unique_ptr<TItems> m_pItems;
  TComboBoxStyle m_Style = csDropDown;
  String m_strTextHint;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* AOwner);
  String Caption() const;
  void SetCaption(const String& caption);
  TFont Font;
};
