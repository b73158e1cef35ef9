// The standard controls keep the class library's event rules.
#include "platform/StdCtrls.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/Forms.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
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
