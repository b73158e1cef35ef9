// The standard controls keep the class library's event rules.
#include "platform/StdCtrls.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <cstddef>
#include <utility>

#include "platform/Accessibility.h"
#include "platform/Forms.h"
#include "platform/InputSimulation.h"
#include "platform/Menus.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/QtHost.h"
#include "tests/HeapInUse.h"
#include "tests/components/PinnedFont.h"

namespace {

// The first and last column holding a pixel of the colour; {-1, -1} for none.
std::pair<int, int> InkColumns(TCanvas* pCanvas, int width, int height, TColor ink) {
  std::pair<int, int> columns{-1, -1};
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (pCanvas->Pixels(x, y) != ink) continue;
      if (columns.first < 0) columns.first = x;
      columns.second = x;
    }
  }
  return columns;
}

// A label of the port panels' kind: bold Verdana, 11 pixels, fixed width.
void vDressLabel(TLabel& label) {
  vPinTestFont();
  label.Font.SetName("DejaVu Sans");
  label.Font.SetHeight(-11);
  label.Font.SetStyle(TFontStyles{fsBold});
  label.Font.SetColor(clBlack);
  label.SetColor(clWhite);
}

TEST(StdCtrlsTest, LabelDrawsExactlyWithinTheWidthItsCanvasMeasures) {
  const String text = "Digital Output 6 [mA]";
  TLabel label(nullptr);
  vDressLabel(label);
  label.SetCaption(text);
  const int iWidth = label.Canvas()->TextWidth(text);
  EXPECT_EQ(label.Width(), iWidth);  // AutoSize
  EXPECT_EQ(label.Height(), label.Canvas()->TextHeight(text));

  // The measure follows the font: plain text is narrower than bold.
  TLabel plain(nullptr);
  plain.Font.SetName("DejaVu Sans");
  plain.Font.SetHeight(-11);
  EXPECT_LT(plain.Canvas()->TextWidth(text), iWidth);

  // Drawn in a wide label and in one exactly as wide as the measure, the
  // text leaves the same ink: nothing is cut.
  label.SetAutoSize(false);
  label.SetBounds(0, 0, iWidth + 40, 16);
  label.Repaint();
  const std::pair<int, int> wide = InkColumns(label.Canvas(), iWidth + 40, 16, clBlack);
  label.SetWidth(iWidth);
  label.Repaint();
  EXPECT_EQ(InkColumns(label.Canvas(), iWidth, 16, clBlack), wide);
  EXPECT_LT(wide.second, iWidth);
  EXPECT_GE(wide.first, 0);
  EXPECT_LE(wide.first, 1);
}

TEST(StdCtrlsTest, LabelAlignsItsTextWithinAFixedWidth) {
  TLabel label(nullptr);
  vDressLabel(label);
  label.SetAutoSize(false);
  label.SetBounds(0, 0, 120, 16);
  label.SetCaption("R");
  EXPECT_EQ(label.Width(), 120);  // no AutoSize: the caption keeps the size
  const int iWidth = label.Canvas()->TextWidth("R");
  struct {
    TAlignment alignment;
    int left;
  } const cases[] = {{taLeftJustify, 0}, {taRightJustify, 120 - iWidth}, {taCenter, (120 - iWidth) / 2}};
  for (const auto& c : cases) {
    label.SetAlignment(c.alignment);
    label.Repaint();
    const std::pair<int, int> ink = InkColumns(label.Canvas(), 120, 16, clBlack);
    EXPECT_GE(ink.first, c.left) << c.alignment;
    EXPECT_LT(ink.second, c.left + iWidth) << c.alignment;
  }
  // A transparent label leaves its background to the parent.
  label.SetTransparent(true);
  label.Repaint();
  EXPECT_NE(label.Canvas()->Pixels(119, 15), clWhite);
  label.SetTransparent(false);
  label.Repaint();
  EXPECT_EQ(label.Canvas()->Pixels(119, 15), clWhite);
}

TEST(StdCtrlsTest, DisabledLabelPaintsItsTextGreyed) {
  TLabel label(nullptr);
  vDressLabel(label);
  label.SetCaption("Baud rate");
  const TColor grey = ColorToRGB(clGrayText);
  label.SetEnabled(false);
  label.Repaint();
  EXPECT_EQ(InkColumns(label.Canvas(), label.Width(), label.Height(), clBlack).first, -1);
  EXPECT_GE(InkColumns(label.Canvas(), label.Width(), label.Height(), grey).first, 0);
  EXPECT_EQ(label.Font.Color(), clBlack);  // the font keeps its colour for when it is enabled again
  label.SetEnabled(true);
  label.Repaint();
  EXPECT_GE(InkColumns(label.Canvas(), label.Width(), label.Height(), clBlack).first, 0);
  EXPECT_EQ(InkColumns(label.Canvas(), label.Width(), label.Height(), grey).first, -1);
}

TEST(StdCtrlsTest, LabelReportsMouseDownAndDoubleClick) {
  TLabel label(nullptr);
  label.SetAutoSize(false);
  label.SetBounds(0, 0, 100, 16);
  std::vector<String> calls;
  label.OnMouseDown = [&](TObject* pSender, TMouseButton button, TShiftState, int x, int y) {
    EXPECT_EQ(pSender, &label);
    calls.push_back((button == mbLeft ? "left " : "right ") + IntToStr(x) + "," + IntToStr(y));
  };
  label.OnDblClick = [&](TObject*) { calls.push_back("double"); };
  vSimulateMouse(&label, smPress, mbRight, TShiftState(), 7, 3);
  vSimulateMouse(&label, smRelease, mbRight, TShiftState(), 7, 3);
  vSimulateMouse(&label, smPress, mbLeft, TShiftState(), 5, 2);
  vSimulateMouse(&label, smRelease, mbLeft, TShiftState(), 5, 2);
  vSimulateMouse(&label, smDoubleClick, mbLeft, TShiftState(), 5, 2);
  vSimulateMouse(&label, smRelease, mbLeft, TShiftState(), 5, 2);
  EXPECT_EQ(calls, (std::vector<String>{"right 7,3", "left 5,2", "double", "left 5,2"}));
}

TEST(StdCtrlsTest, EditKeysPassTheirHandlersFirst) {
  TEdit edit(nullptr);
  std::vector<String> seen;
  // Digits only, letters made upper case; Backspace refused.
  edit.OnKeyPress = [&](TObject* pSender, char& key) {
    EXPECT_EQ(pSender, &edit);
    seen.push_back(String(1, key));
    if (key == 'x') key = 0;
    if (key == 'a') key = 'A';
  };
  edit.OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) {
    if (key == VK_BACK) key = 0;
  };
  vSimulateTyping(&edit, "1x2a.\b");
  EXPECT_EQ(edit.Text(), "12A.");
  // Backspace never reaches OnKeyPress: its OnKeyDown dropped it.
  EXPECT_EQ(seen, (std::vector<String>{"1", "x", "2", "a", "."}));
  edit.OnKeyDown = nullptr;
  vSimulateTyping(&edit, "\b");
  EXPECT_EQ(edit.Text(), "12A");
}

TEST(StdCtrlsTest, EditLimitsReadOnlyAndExit) {
  TEdit edit(nullptr);
  edit.SetMaxLength(5);
  vSimulateTyping(&edit, "1234567");
  EXPECT_EQ(edit.Text(), "12345");
  edit.SetText("abcdefg");
  EXPECT_EQ(edit.Text(), "abcde");
  edit.SetMaxLength(0);
  edit.SetText("abcdefg");
  EXPECT_EQ(edit.Text(), "abcdefg");

  edit.SetAlignment(taRightJustify);  // numbers sit at the right; typing still appends
  vSimulateTyping(&edit, "h");
  EXPECT_EQ(edit.Text(), "abcdefgh");
  EXPECT_EQ(edit.Alignment(), taRightJustify);
  edit.SetText("abcdefg");

  edit.SetReadOnly(true);
  vSimulateTyping(&edit, "z");
  EXPECT_EQ(edit.Text(), "abcdefg");
  edit.SetText("set");  // code still writes
  EXPECT_EQ(edit.Text(), "set");

  int iExits = 0;
  edit.OnExit = [&](TObject*) { ++iExits; };
  vSimulateFocus(&edit, true);
  vSimulateFocus(&edit, false);
  EXPECT_EQ(iExits, 1);
}

TEST(StdCtrlsTest, PasswordCharHidesTheTextFromScreenAndScreenReader) {
  TEdit edit(nullptr);
  edit.SetText("secret");
  EXPECT_EQ(strAccessibleValue(&edit), "secret");
  edit.SetPasswordChar('*');
  EXPECT_EQ(edit.Text(), "secret");
  EXPECT_EQ(strAccessibleValue(&edit), "******");
  vSimulateTyping(&edit, "1");
  EXPECT_EQ(edit.Text(), "secret1");
  edit.SetPasswordChar('\0');
  EXPECT_EQ(strAccessibleValue(&edit), "secret1");
}

TEST(StdCtrlsTest, EnterPressesTheFocusedButtonElseTheDefaultUnlessAControlTakesIt) {
  TForm form(nullptr);
  auto* pEdit = new TEdit(&form);
  pEdit->SetParent(&form);
  auto* pMemo = new TMemo(&form);
  pMemo->SetParent(&form);
  auto* pOther = new TButton(&form);
  pOther->SetParent(&form);
  auto* pOk = new TButton(&form);
  pOk->SetParent(&form);
  pOk->SetDefault(true);
  pOk->Font.SetStyle(TFontStyles{fsBold});
  int iOk = 0;
  int iOther = 0;
  pOk->OnClick = [&](TObject*) { ++iOk; };
  pOther->OnClick = [&](TObject*) { ++iOther; };
  form.Show();

  vSimulateKey(pEdit, VK_RETURN, '\r');
  EXPECT_EQ(iOk, 1);
  vSimulateKey(pOther, VK_RETURN, '\r');  // Enter on another button presses that one
  EXPECT_EQ(iOk, 1);
  EXPECT_EQ(iOther, 1);
  vSimulateKey(pEdit, VK_RETURN, '\r');
  EXPECT_EQ(iOk, 2);
  vSimulateKey(pMemo, VK_RETURN, '\r');  // the memo takes it as a line break
  EXPECT_EQ(iOk, 2);
  EXPECT_EQ(pMemo->Lines()->Count(), 1);
  pEdit->OnKeyPress = [](TObject*, char& key) {
    if (key == '\r') key = 0;
  };
  vSimulateKey(pEdit, VK_RETURN, '\r');
  EXPECT_EQ(iOk, 2);
  pOk->SetEnabled(false);
  pEdit->OnKeyPress = nullptr;
  vSimulateKey(pEdit, VK_RETURN, '\r');
  EXPECT_EQ(iOk, 2);
  EXPECT_EQ(iOther, 1);
}

TEST(StdCtrlsTest, MemoLinesAreALiveViewOfItsText) {
  TMemo memo(nullptr);
  int iChanges = 0;
  memo.OnChange = [&](TObject*) { ++iChanges; };
  TStrings* pLines = memo.Lines();
  EXPECT_EQ(pLines->Count(), 0);
  pLines->Add("one");
  pLines->Add("");
  pLines->Add("three");
  EXPECT_EQ(memo.Text(), "one\r\n\r\nthree\r\n");
  EXPECT_EQ(pLines->Count(), 3);
  EXPECT_EQ(pLines->Strings(2), "three");
  EXPECT_GE(iChanges, 3);
  pLines->Insert(1, "two");
  pLines->SetStrings(2, "2.5");
  EXPECT_EQ(pLines->Text(), "one\r\ntwo\r\n2.5\r\nthree\r\n");
  pLines->Delete(0);
  pLines->Delete(2);
  EXPECT_EQ(pLines->Text(), "two\r\n2.5\r\n");
  EXPECT_THROW(pLines->Strings(2), EStringListError);
  EXPECT_THROW(pLines->Delete(-1), EStringListError);

  // Text set or typed without a final break: its last line counts, and a
  // line added after it starts a line of its own.
  memo.SetText("a\rb\nc");
  EXPECT_EQ(pLines->Count(), 3);
  pLines->Add("d");
  EXPECT_EQ(pLines->Text(), "a\r\nb\r\nc\r\nd\r\n");
  pLines->Delete(3);
  pLines->Delete(2);
  EXPECT_EQ(memo.Text(), "a\r\nb\r\n");
  pLines->Add("x\r\ny");  // a text with a break is two lines
  EXPECT_EQ(pLines->Count(), 4);
  pLines->Clear();
  EXPECT_EQ(pLines->Count(), 0);
  EXPECT_EQ(memo.Text(), "");
}

TEST(StdCtrlsTest, MemoInsertsAtTheCaretAndPassesInputToItsHandlers) {
  TMemo memo(nullptr);
  memo.SetText("ab");
  memo.SelectAll();
  EXPECT_EQ(memo.SelText(), "ab");
  memo.SetSelText("12");  // replaces the selection
  memo.SetSelText("3");   // then inserts at the caret
  EXPECT_EQ(memo.Text(), "123");
  vSimulateTyping(&memo, "4\r5");
  EXPECT_EQ(memo.Lines()->Text(), "1234\r\n5\r\n");

  memo.OnKeyPress = [](TObject*, char& key) {
    if (key == '\r') key = 0;
  };
  vSimulateTyping(&memo, "\r6");
  EXPECT_EQ(memo.Text(), "1234\r\n56");
  memo.SetReadOnly(true);
  vSimulateTyping(&memo, "7");
  EXPECT_EQ(memo.Text(), "1234\r\n56");

  std::vector<String> presses;
  memo.OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int x, int y) {
    presses.push_back((button == mbRight ? "right " : "left ") + IntToStr(x) + "," + IntToStr(y));
  };
  memo.SetBounds(0, 0, 200, 100);
  vSimulateMouse(&memo, smPress, mbRight, TShiftState(), 10, 20);
  vSimulateMouse(&memo, smRelease, mbRight, TShiftState(), 10, 20);
  EXPECT_EQ(presses, std::vector<String>{"right 10,20"});

  // The memo's own edit menu gives way to the popup menu given to it.
  TPopupMenu menu(nullptr);
  int iPopups = 0;
  menu.OnPopup = [&](TObject*) { ++iPopups; };
  memo.SetPopupMenu(&menu);
  vSimulateContextMenu(&memo, 10, 20);
  EXPECT_EQ(iPopups, 1);
}

TEST(StdCtrlsTest, MemoLinesChangedFromCodeAreNotUndone) {
  TMemo memo(nullptr);
  vSimulateTyping(&memo, "typed");
  // Undo takes back what the operator typed...
  vSimulateKey(&memo, 'Z', 0, TShiftState{ssCtrl});
  EXPECT_EQ(memo.Text(), "");
  // ...but never lines written from code (a log memo keeps no history).
  memo.Lines()->Add("one");
  memo.Lines()->Add("two");
  memo.Lines()->Delete(0);
  memo.Lines()->SetStrings(0, "three");
  vSimulateKey(&memo, 'Z', 0, TShiftState{ssCtrl});
  EXPECT_EQ(memo.Lines()->Text(), "three\r\n");
}

TEST(StdCtrlsTest, LogMemoThatDropsItsOldestLinesStaysBounded) {
  // A log memo as the data tracker keeps it: a line in, the oldest line out.
  TMemo memo(nullptr);
  const String strLine(1000, 'x');
  auto vRoll = [&](int iLines) {
    for (int i = 0; i < iLines; ++i) {
      memo.Lines()->Add(strLine);
      memo.Lines()->Delete(0);
    }
  };
  for (int i = 0; i < 100; ++i) memo.Lines()->Add(strLine);
  vRoll(2000);
  const std::size_t szBefore = szHeapInUse();
  // 10 MB of text passes through; the memo holds 100 kB of it.
  vRoll(5000);
  EXPECT_LT(szHeapInUse(), szBefore + 2'000'000);
  EXPECT_EQ(memo.Lines()->Count(), 100);
}

TEST(StdCtrlsTest, MemoCaretCountsEachLineBreakAsCrLf) {
  TMemo memo(nullptr);
  memo.SetText("abc\r\ndef\r\n\r\ng");
  struct TCase {
    int iSet;
    int iGot;  // where the caret lands, in Text
  };
  // "abc" CR LF "def" CR LF CR LF "g": lines start at 0, 5, 10 and 12.
  const TCase cases[] = {{0, 0}, {3, 3}, {4, 3}, {5, 5}, {7, 7}, {10, 10}, {11, 10}, {12, 12}, {13, 13},
                         {99, 13}, {-4, 0}};
  for (const TCase& testCase : cases) {
    memo.SetSelStart(testCase.iSet);
    EXPECT_EQ(memo.SelStart(), testCase.iGot) << testCase.iSet;
  }
  // Inserting at the caret leaves the caret after the inserted text.
  memo.SetSelStart(7);
  memo.SetSelText("$Date");
  EXPECT_EQ(memo.Text(), "abc\r\nde$Datef\r\n\r\ng");
  EXPECT_EQ(memo.SelStart(), 12);
  memo.SetSelText("x\r\ny");
  EXPECT_EQ(memo.Text(), "abc\r\nde$Datex\r\nyf\r\n\r\ng");
  EXPECT_EQ(memo.SelStart(), 16);
}

TEST(StdCtrlsTest, ComboBoxTextHintIsNeverItsText) {
  TComboBox box(nullptr);
  box.SetStyle(csDropDownList);
  box.SetTextHint("Select Port...");
  box.Items()->Add("a");
  EXPECT_EQ(box.TextHint(), "Select Port...");
  EXPECT_EQ(box.Text(), "");
  box.SetItemIndex(0);
  EXPECT_EQ(box.Text(), "a");
  box.SetItemIndex(-1);
  EXPECT_EQ(box.Text(), "");
  // A new style keeps the hint, also in the edit Qt makes for csDropDown.
  box.SetStyle(csDropDown);
  EXPECT_EQ(box.TextHint(), "Select Port...");
  EXPECT_EQ(box.Text(), "");
}

TEST(StdCtrlsTest, ComboBoxClickAndDropDownComeFromTheOperatorOnly) {
  TComboBox box(nullptr);
  std::vector<String> events;
  box.OnClick = [&](TObject*) { events.push_back("click " + box.Text()); };
  box.OnChange = [&](TObject*) { events.push_back("change " + box.Text()); };
  box.OnDropDown = [&](TObject*) {
    events.push_back("dropdown");
    if (box.Items()->Count() == 0) {
      box.Items()->Add("9600");
      box.Items()->Add("19200");
    }
  };
  // Free text in a csDropDown box: typed text is a change, set text is not.
  box.SetText("12");
  EXPECT_EQ(box.Text(), "12");
  EXPECT_EQ(box.ItemIndex(), -1);
  vSimulateTyping(&box, "3");
  EXPECT_EQ(box.Text(), "123");
  // The list is filled as it opens; the typed text stays.
  box.SetDroppedDown(true);
  EXPECT_EQ(box.Items()->Count(), 2);
  EXPECT_EQ(box.Text(), "123");
  box.SetDroppedDown(false);
  box.SetItemIndex(1);
  EXPECT_EQ(box.Text(), "19200");
  EXPECT_EQ(events, (std::vector<String>{"change 123", "dropdown"}));

  box.SetStyle(csDropDownList);
  box.SetText("9600");
  EXPECT_EQ(box.ItemIndex(), 0);
  box.SetText("nothing");
  EXPECT_EQ(box.ItemIndex(), -1);
  EXPECT_EQ(events.size(), 2u);
  // The operator's choice: OnClick, then OnChange.
  box.SetItemIndex(0);
  vSimulateKey(&box, VK_DOWN, 0);
  EXPECT_EQ(box.ItemIndex(), 1);
  EXPECT_EQ(events, (std::vector<String>{"change 123", "dropdown", "click 19200", "change 19200"}));
}

TEST(StdCtrlsTest, CheckBoxFromCodeFiresItsClickOncePerChange) {
  TCheckBox box(nullptr);
  int iClicks = 0;
  box.OnClick = [&](TObject*) { ++iClicks; };
  box.SetChecked(true);
  box.SetChecked(true);
  box.SetChecked(false);
  EXPECT_EQ(iClicks, 2);
  EXPECT_FALSE(box.Checked());
}

TEST(StdCtrlsTest, ComboBoxListShowsEveryEntryWholeInANarrowBox) {
  // Entries that differ in their middle, a few and more than the list shows
  // at once (with a scroll bar beside them).
  for (const int iEntries : {2, 14}) {
    SCOPED_TRACE(iEntries);
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* pBox = new TComboBox(&form);
    pBox->SetParent(&form);
    pBox->SetBounds(10, 10, 120, 21);
    for (int i = 1; i <= iEntries; ++i) {
      pBox->Items()->Add("Pump house->Extension " + IntToStr(i) + "->Digital Input 1");
    }
    form.Show();
    pBox->SetDroppedDown(true);
    const QAbstractItemView* pView = pWidgetOf<QComboBox>(pBox)->view();
    EXPECT_GE(pView->viewport()->width(), pView->sizeHintForColumn(0));
    EXPECT_NE(pView->textElideMode(), Qt::ElideMiddle);
    pBox->SetDroppedDown(false);
  }
}

TEST(StdCtrlsTest, ComboBoxSelectionFromCodeIsSilent) {
  TComboBox box(nullptr);
  box.SetStyle(csDropDownList);
  int iChanges = 0;
  box.OnChange = [&](TObject*) { ++iChanges; };
  EXPECT_EQ(box.ItemIndex(), -1);
  box.Items()->Add("a");
  box.Items()->Add("b");
  EXPECT_EQ(box.ItemIndex(), -1);  // adding selects nothing
  box.SetItemIndex(1);
  EXPECT_EQ(box.Text(), "b");
  box.SetItemIndex(5);
  EXPECT_EQ(box.ItemIndex(), -1);
  box.Items()->Clear();
  EXPECT_EQ(box.Items()->Count(), 0);
  EXPECT_EQ(iChanges, 0);
}

// A selection set from code to what it is already changes nothing, as in
// the class library: an editable box's prompt set again after its list was
// refilled is not emptied first, which a reader heard as the text replaced
// by itself.
TEST(StdCtrlsTest, ComboBoxSelectionSetToWhatItIsKeepsTheText) {
  TComboBox box(nullptr);
  box.SetStyle(csDropDown);
  for (const char* pszPort : {"DO1", "DO2"}) box.Items()->Add(pszPort);
  box.SetText("Select port...");
  std::vector<QString> texts;
  QObject::connect(pWidgetOf<QComboBox>(&box)->lineEdit(), &QLineEdit::textChanged,
                   [&texts](const QString& qsText) { texts.push_back(qsText); });
  box.SetItemIndex(-1);
  box.SetText("Select port...");
  EXPECT_EQ(texts, std::vector<QString>{});
  box.SetItemIndex(1);
  box.SetItemIndex(1);
  box.SetItemIndex(-1);
  EXPECT_EQ(texts, (std::vector<QString>{"DO2", ""}));
}

TEST(StdCtrlsTest, ButtonGivesItsFormTheModalResultThenRunsItsHandler) {
  TForm form(nullptr);
  auto* pButton = new TButton(&form);
  pButton->SetParent(&form);
  pButton->ModalResult = mrOk;
  int iSeen = mrNone;
  pButton->OnClick = [&](TObject*) { iSeen = form.ModalResult(); };
  pButton->Click();
  EXPECT_EQ(iSeen, mrOk);

  // An exception escaping the handler is shown, not passed on.
  pButton->OnClick = [](TObject*) { throw Exception("boom"); };
  pButton->Click();
  EXPECT_EQ(TMessageBoxRecorder::pGetInstalled()->GetTexts(), std::vector<String>{"boom"});
}

TEST(StdCtrlsTest, EditAndCaptionsKeepEightBitTexts) {
  const String text = "Ports \xE4\xF6 1";
  TEdit edit(nullptr);
  int iChanges = 0;
  edit.OnChange = [&](TObject*) { ++iChanges; };
  edit.SetText(text);
  EXPECT_EQ(edit.Text(), text);
  EXPECT_EQ(iChanges, 1);
  TLabel label(nullptr);
  label.SetCaption(text);
  EXPECT_EQ(label.Caption(), text);
  TGroupBox group(nullptr);
  group.SetCaption(text);
  EXPECT_EQ(group.Caption(), text);
}

}  // namespace
