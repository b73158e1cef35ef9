// Assistive technology learns each control's caption, text and state: the
// native controls through Qt, the painted ones from what their class reports.
#include "platform/Accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "platform/Bars.h"
#include "platform/ComCtrls.h"
#include "platform/CustomControls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Frames.h"
#include "platform/Grids.h"
#include "platform/InputSimulation.h"
#include "platform/MenuScopes.h"
#include "platform/Menus.h"
#include "platform/QtHost.h"
#include "platform/StdCtrls.h"
#include "tests/platform/EventPump.h"
#include "tests/platform/ListeningClient.h"

namespace {

QAccessibleInterface* pInterface(const TControl& control) {
  return QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&control));
}

// Records the events sent to assistive technology during a test.
class TEventRecorder {
 public:
  TEventRecorder() {
    s_pEvents = &events;
    m_pBefore = QAccessible::installUpdateHandler([](QAccessibleEvent* pEvent) { s_pEvents->push_back(pEvent->type()); });
  }
  ~TEventRecorder() {
    QAccessible::installUpdateHandler(m_pBefore);
    s_pEvents = nullptr;
  }
  std::vector<QAccessible::Event> events;

 private:
  static inline std::vector<QAccessible::Event>* s_pEvents = nullptr;
  QAccessible::UpdateHandler m_pBefore;
};

TEST(AccessibilityTest, StandardControlsReportCaptionsTextsAndChecks) {
  TLabel label(nullptr);
  label.SetCaption("Digital Input 1");
  EXPECT_EQ(strAccessibleName(&label), "Digital Input 1");
  // A legend's caption is placed by spaces, which are not read.
  label.SetCaption(" Open - Idle        ");
  EXPECT_EQ(strAccessibleName(&label), "Open - Idle");
  TButton button(nullptr);
  button.SetCaption("Save and Close");
  EXPECT_EQ(strAccessibleName(&button), "Save and Close");
  TCheckBox check(nullptr);
  check.SetCaption("Use resend");
  EXPECT_EQ(strAccessibleName(&check), "Use resend");
  EXPECT_FALSE(bAccessibleChecked(&check));
  check.SetChecked(true);
  EXPECT_TRUE(bAccessibleChecked(&check));
  TEdit edit(nullptr);
  edit.SetText("3200");
  EXPECT_EQ(strAccessibleValue(&edit), "3200");
  TMemo memo(nullptr);
  memo.Lines()->Add("line");
  EXPECT_EQ(strAccessibleValue(&memo), "line\n");
  TGroupBox group(nullptr);
  group.SetCaption("Resend");
  EXPECT_EQ(strAccessibleName(&group), "Resend");
  EXPECT_EQ(strAccessibleName(nullptr), "");
}

// A field is named by the label before it, and follows the label's caption;
// a name given to a field stays.
TEST(AccessibilityTest, FieldsFollowTheCaptionOfTheLabelBeforeThem) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 100);
  const auto add = [&form](auto* pControl, int iLeft, int iTop) {
    pControl->SetParent(&form);
    pControl->SetBounds(iLeft, iTop, 100, 21);
    return pControl;
  };
  TLabel* pAlarmLabel = add(new TLabel(&form), 8, 10);
  pAlarmLabel->SetCaption("Low Alarm Value");
  TEdit* pAlarmEdit = add(new TEdit(&form), 150, 8);
  TLabel* pUnitLabel = add(new TLabel(&form), 8, 40);
  pUnitLabel->SetCaption("Unit:");
  TEdit* pUnitEdit = add(new TEdit(&form), 150, 38);
  vSetAccessibleName(pUnitEdit, "Unit of Analog Input 1");
  form.Show();
  EXPECT_EQ(strAccessibleName(pAlarmEdit), "Low Alarm Value");
  pAlarmLabel->SetCaption("Low Point Value");
  pUnitLabel->SetCaption("Units:");
  EXPECT_EQ(strAccessibleName(pAlarmEdit), "Low Point Value");
  EXPECT_EQ(strAccessibleName(pUnitEdit), "Unit of Analog Input 1");
}

// A label paired with its control names it wherever the two are placed
// (here the label sits far from each, beside another): the control is
// labelled by it and the label labels it; what the control shows itself
// (a combo box's choice, a button's caption, a lamp's letter) is heard as
// its value or description.
TEST(AccessibilityTest, ALabelNamesTheControlPairedWithIt) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 200);
  const auto add = [&form](auto* pControl, int iLeft, int iTop) {
    pControl->SetParent(&form);
    pControl->SetBounds(iLeft, iTop, 100, 21);
    return pControl;
  };
  auto* pCombo = add(new TComboBox(&form), 8, 10);
  pCombo->SetStyle(csDropDownList);
  pCombo->Items()->Add("Time");
  auto* pEdit = add(new TEdit(&form), 8, 40);
  auto* pButton = add(new TButton(&form), 8, 70);
  pButton->SetCaption("23:46:00");
  auto* pLamp = add(new TCustomControl(&form), 8, 100);
  vSetAccessibleRole(pLamp, arIndicator);
  vSetAccessibleText(pLamp, "A", "on");
  const struct {
    TControl* pControl;
    const char* pszLabel;
  } kPairs[] = {{pCombo, "Event trigger type:"}, {pEdit, "E-mail subject:"}, {pButton, "Time:"}, {pLamp, "Input 1"}};
  int iTop = 10;
  for (const auto& pair : kPairs) {
    auto* pLabel = add(new TLabel(&form), 250, iTop + 30);
    pLabel->SetCaption(pair.pszLabel);
    pLabel->SetFocusControl(pair.pControl);
    iTop += 30;
  }
  form.Show();
  pCombo->SetItemIndex(0);
  pButton->SetCaption("23:47:00");
  const struct {
    TControl* pControl;
    const char* pszName;
    const char* pszValue;
    const char* pszDescription;
  } kHeard[] = {{pCombo, "Event trigger type", "Time", ""},
                {pEdit, "E-mail subject", "", ""},
                {pButton, "Time", "", "23:47:00"},
                {pLamp, "Input 1", "on", "A"}};
  for (const auto& heard : kHeard) {
    SCOPED_TRACE(heard.pszName);
    EXPECT_EQ(strAccessibleName(heard.pControl), heard.pszName);
    EXPECT_EQ(strAccessibleValue(heard.pControl), heard.pszValue);
    EXPECT_EQ(strAccessibleDescription(heard.pControl), heard.pszDescription);
    const auto labelledBy = pInterface(*heard.pControl)->relations(QAccessible::Label);
    ASSERT_EQ(labelledBy.size(), 1);
    QAccessibleInterface* pLabel = labelledBy.front().first;
    EXPECT_EQ(pLabel->text(QAccessible::Name).remove(QLatin1Char(':')).toStdString(), heard.pszName);
    const auto labels = pLabel->relations(QAccessible::Labelled);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), pWidgetOf<QWidget>(heard.pControl));
  }
  // A combo box's list, a window of its own, goes by the combo box.
  EXPECT_EQ(pInterface(*pCombo)->child(0)->text(QAccessible::Name).toStdString(), "Event trigger type");
}

TEST(AccessibilityTest, PaintedControlsReportWhatTheirClassSets) {
  TCustomControl painted(nullptr);
  EXPECT_EQ(strAccessibleValue(&painted), "");
  EXPECT_FALSE(bAccessibleChecked(&painted));
  vSetAccessibleText(&painted, "Lamp", "on", "Port state");
  vSetAccessibleChecked(&painted, true);
  EXPECT_EQ(strAccessibleName(&painted), "Lamp");
  EXPECT_EQ(strAccessibleValue(&painted), "on");
  EXPECT_EQ(strAccessibleDescription(&painted), "Port state");
  EXPECT_TRUE(bAccessibleChecked(&painted));
  // The interface Qt made and keeps follows later changes.
  vSetAccessibleText(&painted, "Lamp", "off");
  vSetAccessibleChecked(&painted, false);
  EXPECT_EQ(strAccessibleValue(&painted), "off");
  EXPECT_FALSE(bAccessibleChecked(&painted));
  // A label is painted too: its caption is its name.
  TLabel label(nullptr);
  label.SetCaption("R");
  EXPECT_EQ(strAccessibleName(&label), "R");
  label.SetCaption("");
  EXPECT_EQ(strAccessibleName(&label), "");
}

// With no client listening nothing is sent, and what a client asks for
// later is there all the same.
TEST(AccessibilityTest, PaintedControlsReportWhenAskedAndPressLikeAClick) {
  TCustomControl painted(nullptr);
  {
    TEventRecorder recorder;
    ASSERT_FALSE(QAccessible::isActive());
    vSetAccessibleText(&painted, "Lamp", "off");
    vSetAccessibleChecked(&painted, true);
    EXPECT_TRUE(recorder.events.empty());
  }
  EXPECT_EQ(strAccessibleValue(&painted), "off");
  EXPECT_TRUE(bAccessibleChecked(&painted));
  // A control that acts when clicked is a button whose press clicks it.
  int iClicks = 0;
  bool bActs = false;
  vSetAccessiblePress(&painted, [&bActs] { return bActs; });
  painted.OnClick = [&iClicks](TObject*) { ++iClicks; };
  EXPECT_FALSE(pInterface(painted)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  bActs = true;
  EXPECT_EQ(pInterface(painted)->role(), QAccessible::Button);
  pInterface(painted)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(bPumpUntil([&iClicks] { return iClicks == 1; }));
}

// A press asked for by a reader acts once its call has returned, as Qt's
// own buttons' presses do: a box it opens (About's logo asks for a
// password) ran its loop inside the call, and the reader's call timed out.
// Each kind the kit makes pressable; a press whose control has gone before
// it acts is dropped.
TEST(AccessibilityTest, APressActsOnceTheReadersCallHasReturned) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 100);
  int iClicks = 0;
  const auto count = [&iClicks](TObject*) { ++iClicks; };
  auto* pLamp = new TCustomControl(&form);
  pLamp->OnClick = count;
  vSetAccessiblePress(pLamp, [] { return true; });
  auto* pPanel = new TPanel(&form);
  pPanel->OnClick = count;
  auto* pPicture = new TImage(&form);
  pPicture->OnDblClick = count;
  auto* pDiagram = new TCustomControl(&form);
  pDiagram->OnClick = count;
  vSetAccessibleParts(pDiagram, [] { return std::vector<TAccessiblePart>{{1, "Icon", TRect(10, 10, 30, 30)}}; });
  int iLeft = 0;
  for (TControl* pControl : std::initializer_list<TControl*>{pLamp, pPanel, pPicture, pDiagram}) {
    pControl->SetParent(&form);
    pControl->SetBounds(iLeft, 0, 80, 80);
    iLeft += 90;
  }
  form.Show();
  QAccessibleInterface* pIcon = pInterface(*pDiagram)->child(pInterface(*pDiagram)->childCount() - 1);
  ASSERT_EQ(pIcon->text(QAccessible::Name), "Icon");
  const std::vector<std::pair<const char*, QAccessibleInterface*>> presses = {
      {"a lamp", pInterface(*pLamp)}, {"a panel", pInterface(*pPanel)},
      {"a picture", pInterface(*pPicture)}, {"a diagram's icon", pIcon}};
  for (const auto& [pWhat, pPressed] : presses) {
    SCOPED_TRACE(pWhat);
    iClicks = 0;
    pPressed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(iClicks, 0);
    EXPECT_TRUE(bPumpUntil([&iClicks] { return iClicks == 1; }));
  }
  // The icon's press, asked for after the lamp's, acts after the lamp's
  // would have.
  iClicks = 0;
  bool bIconPressed = false;
  pDiagram->OnClick = [&bIconPressed](TObject*) { bIconPressed = true; };
  pInterface(*pLamp)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  pIcon->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  delete pLamp;
  EXPECT_TRUE(bPumpUntil([&bIconPressed] { return bIconPressed; }));
  EXPECT_EQ(iClicks, 0);
  form.Hide();
}

// A count at a Tab stop is read as a read-only text: what a reader says of
// it and what a change of it is told by (the events go out only to a client
// on the bus: the bus walks hear them).
TEST(AccessibilityTest, ACountIsReadAsTheTextOfItsField) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 100);
  TLabel count(&form);
  count.SetParent(&form);
  count.SetBounds(8, 10, 100, 21);
  count.SetCaption("41");
  count.SetTabStop(true);
  TLabel label(&form);
  label.SetParent(&form);
  label.SetBounds(8, 40, 100, 21);
  label.SetCaption("Counter Input 1 [Tick]");
  label.SetFocusControl(&count);
  form.Show();
  QAccessibleTextInterface* pText = pInterface(count)->textInterface();
  ASSERT_NE(pText, nullptr);
  EXPECT_EQ(pText->text(0, pText->characterCount()), "41");
  EXPECT_EQ(strAccessibleName(&count), "Counter Input 1 [Tick]");
  // Said once, as its text, not again as its description.
  EXPECT_EQ(strAccessibleDescription(&count), "");
  count.SetCaption("42");
  EXPECT_EQ(pText->text(0, pText->characterCount()), "42");
  // A label without a Tab stop is read by its name alone.
  EXPECT_EQ(pInterface(label)->textInterface(), nullptr);
}

// A page control's tab row goes by its place, as a field does: a reader
// landing on it says a name (here its window's), not a nameless list.
TEST(AccessibilityTest, APageControlsTabRowIsNamedByItsPlace) {
  TForm form(nullptr);
  form.SetCaption("Settings");
  form.SetBounds(0, 0, 400, 200);
  auto* pPages = new TPageControl(&form);
  pPages->SetParent(&form);
  pPages->SetAlign(alClient);
  auto* pPage = new TTabSheet(&form);
  pPage->SetPageControl(pPages);
  pPage->SetCaption("Alarm");
  form.Show();
  const auto* pTabs = pWidgetOf<QWidget>(pPages)->findChild<QTabBar*>();
  ASSERT_NE(pTabs, nullptr);
  QAccessibleInterface* pRow = QAccessible::queryAccessibleInterface(const_cast<QTabBar*>(pTabs));
  EXPECT_EQ(pRow->role(), QAccessible::PageTabList);
  EXPECT_EQ(pRow->text(QAccessible::Name), "Settings");
}

// A reader's read-status-bar command looks for the status bar's role and
// reads its fields.
TEST(AccessibilityTest, AStatusBarIsReadWithItsTexts) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 200);
  auto* pBar = new TStatusBar(&form);
  pBar->SetParent(&form);
  for (const char* pszText : {"Master address: 1", "Program ID: 7"}) {
    TStatusPanel* pPanel = pBar->Panels()->Add();
    pPanel->SetWidth(150);
    pPanel->SetText(pszText);
  }
  form.Show();
  QAccessibleInterface* pStatus = pInterface(*pBar);
  EXPECT_EQ(pStatus->role(), QAccessible::StatusBar);
  QStringList texts;
  for (int i = 0; i < pStatus->childCount(); ++i) texts.append(pStatus->child(i)->text(QAccessible::Name));
  EXPECT_EQ(texts, QStringList({"Master address: 1", "Program ID: 7"}));
}

TEST(AccessibilityTest, WindowsAreFramesOrDialogsAndShowTheirForms) {
  TForm window(nullptr);
  window.SetCaption("Settings");
  TForm dialog(nullptr);
  dialog.SetBorderStyle(bsDialog);
  TForm parent(nullptr);
  parent.SetFormStyle(fsMDIForm);
  TForm child(nullptr);
  child.SetFormStyle(fsMDIChild);
  child.SetCaption("Pump house");
  TButton button(nullptr);
  button.SetParent(&child);
  button.SetCaption("Send Analog Data");
  parent.Show();
  child.Show();
  const auto pWindowOf = [](const TForm& form) {
    return QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&form)->window());
  };
  EXPECT_EQ(pWindowOf(window)->role(), QAccessible::Window);
  EXPECT_EQ(pWindowOf(window)->text(QAccessible::Name), "Settings");
  EXPECT_EQ(pWindowOf(dialog)->role(), QAccessible::Dialog);
  // The child's button is found down from the main window, through the
  // child's sub-window.
  QAccessibleInterface* pFound = nullptr;
  std::function<void(QAccessibleInterface*)> vSearch = [&](QAccessibleInterface* p) {
    if (p->object() == pWidgetOf<QWidget>(&button)) pFound = p;
    for (int i = 0; i < p->childCount() && pFound == nullptr; ++i) vSearch(p->child(i));
  };
  vSearch(pWindowOf(parent));
  ASSERT_NE(pFound, nullptr);
  EXPECT_EQ(pFound->text(QAccessible::Name), "Send Analog Data");
  EXPECT_EQ(pFound->parent()->parent()->parent()->text(QAccessible::Name), "Pump house");
  EXPECT_EQ(pFound->parent()->parent()->parent()->role(), QAccessible::Window);  // the sub-window
  EXPECT_EQ(pFound->parent()->parent()->role(), QAccessible::Client);  // the form in it: no second frame
}

// What does not show is not reported: a reader neither hears nor walks a
// hidden window or a hidden control; frames and panels are groupings, and
// a label is read, never focused.
TEST(AccessibilityTest, OnlyShownControlsAreReportedInTheirRoles) {
  TForm form(nullptr);
  TPanel panel(&form);
  panel.SetParent(&form);
  TFrame frame(&form);
  frame.SetParent(&form);
  TButton hidden(&form);
  hidden.SetParent(&frame);
  TLabel label(&form);
  label.SetParent(&frame);
  label.SetCaption("Digital Output 1");
  hidden.SetVisible(false);
  QAccessibleInterface* pWindow = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&form)->window());
  EXPECT_EQ(pWindow->childCount(), 0);
  form.Show();
  ASSERT_EQ(pWindow->childCount(), 1);
  EXPECT_EQ(pInterface(panel)->role(), QAccessible::Grouping);
  EXPECT_EQ(pInterface(frame)->role(), QAccessible::Grouping);
  ASSERT_EQ(pInterface(frame)->childCount(), 1);
  EXPECT_EQ(pInterface(frame)->child(0), pInterface(label));
  EXPECT_EQ(pInterface(frame)->indexOfChild(pInterface(hidden)), -1);
  EXPECT_FALSE(pInterface(label)->state().focusable);
  EXPECT_EQ(pWidgetOf<QWidget>(&label)->focusPolicy(), Qt::NoFocus);
  hidden.SetVisible(true);
  EXPECT_EQ(pInterface(frame)->childCount(), 2);
  hidden.SetLeft(frame.Width() + 10);  // placed past the frame's end
  EXPECT_EQ(pInterface(frame)->childCount(), 1);
}

TEST(AccessibilityTest, GridsAreTablesOfCellsWithARowSelection) {
  TStringGrid grid(nullptr);
  grid.SetBounds(0, 0, 300, 200);
  grid.SetColCount(2);
  grid.SetRowCount(3);
  grid.SetFixedCols(0);
  grid.SetOptions(grid.Options() << goRowSelect);
  grid.SetCells(0, 0, "Name");
  grid.SetCells(1, 0, "Address");
  grid.SetCells(0, 2, "Pump house");
  grid.SetCells(1, 2, "120");
  int iClicks = 0;
  grid.OnClick = [&iClicks](TObject*) { ++iClicks; };
  QAccessibleTableInterface* pTable = pInterface(grid)->tableInterface();
  ASSERT_NE(pTable, nullptr);
  EXPECT_EQ(pTable->rowCount(), 3);
  EXPECT_EQ(pTable->columnCount(), 2);
  EXPECT_EQ(pTable->cellAt(0, 1)->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(pTable->cellAt(2, 0)->text(QAccessible::Name), "Pump house");
  EXPECT_EQ(pTable->cellAt(2, 1)->tableCellInterface()->columnHeaderCells().at(0)->text(QAccessible::Name),
            "Address");
  EXPECT_EQ(pTable->selectedRows(), QList<int>{1});
  EXPECT_TRUE(pTable->selectRow(2));
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(iClicks, 1);
  EXPECT_EQ(pTable->selectedCellCount(), 2);
  EXPECT_TRUE(pTable->cellAt(2, 1)->state().selected);
  EXPECT_FALSE(pTable->selectRow(0));  // a header row is not selectable
  // A grid whose owner paints the cells reads them from its owner.
  TDrawGrid painted(nullptr);
  painted.OnGetCellText = [](int col, int row) { return IntToStr(col) + "," + IntToStr(row); };
  EXPECT_EQ(pInterface(painted)->tableInterface()->cellAt(3, 2)->text(QAccessible::Name), "2,3");
  grid.SetRowCount(2);
  EXPECT_EQ(pTable->rowCount(), 2);
}

// A grid's current cell has the focus while the grid has it, and moves
// with the keys. (The focus events that tell a reader so go out only to a
// client listening on the bus.)
TEST(AccessibilityTest, AGridsCurrentCellHasTheFocus) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  TEdit before(&form);
  before.SetParent(&form);
  TStringGrid grid(&form);
  grid.SetParent(&form);
  grid.SetBounds(0, 40, 300, 200);
  grid.SetColCount(3);
  grid.SetRowCount(4);
  form.Show();
  QApplication::setActiveWindow(pWidgetOf<QWidget>(&grid)->window());
  pWidgetOf<QWidget>(&before)->setFocus();
  QAccessibleInterface* pGrid = pInterface(grid);
  QAccessibleTableInterface* pTable = pGrid->tableInterface();
  EXPECT_FALSE(pTable->cellAt(1, 1)->state().focused);
  EXPECT_TRUE(pTable->cellAt(1, 1)->state().focusable);
  EXPECT_FALSE(pTable->cellAt(0, 1)->state().focusable);  // a header
  EXPECT_EQ(pGrid->focusChild(), nullptr);

  pWidgetOf<QWidget>(&grid)->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(pGrid->focusChild(), pTable->cellAt(1, 1));
  EXPECT_TRUE(pTable->cellAt(1, 1)->state().focused);
  vSimulateKey(&grid, VK_DOWN, 0);
  vSimulateKey(&grid, VK_RIGHT, 0);
  EXPECT_EQ(pGrid->focusChild(), pTable->cellAt(2, 2));
  EXPECT_TRUE(pTable->cellAt(2, 2)->state().focused);
  EXPECT_FALSE(pTable->cellAt(1, 1)->state().focused);
  pWidgetOf<QWidget>(&before)->setFocus();
  EXPECT_FALSE(pTable->cellAt(2, 2)->state().focused);
  form.Hide();
}

// The part of a painted control that its keys act on (a diagram's chosen
// icon) has the focus while the control has it.
TEST(AccessibilityTest, APaintedControlsCurrentPartHasTheFocus) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  TEdit before(&form);
  before.SetParent(&form);
  TCustomControl painted(&form);
  painted.SetParent(&form);
  painted.SetBounds(0, 40, 300, 200);
  painted.SetTabStop(true);
  int iCurrent = 1;
  vSetAccessibleParts(&painted, [&iCurrent] {
    std::vector<TAccessiblePart> parts;
    for (int i = 0; i < 3; ++i) {
      parts.push_back({static_cast<std::uint64_t>(i), "Icon " + IntToStr(i), TRect(10 + 30 * i, 10, 30 + 30 * i, 30)});
      parts.back().bCurrent = i == iCurrent;
    }
    return parts;
  });
  form.Show();
  QApplication::setActiveWindow(pWidgetOf<QWidget>(&painted)->window());
  pWidgetOf<QWidget>(&before)->setFocus();
  QAccessibleInterface* pPainted = pInterface(painted);
  QAccessibleInterface* pSecond = pPainted->child(pPainted->childCount() - 2);
  ASSERT_EQ(pSecond->text(QAccessible::Name), "Icon 1");
  EXPECT_TRUE(pSecond->state().focusable);
  EXPECT_FALSE(pSecond->state().focused);
  pWidgetOf<QWidget>(&painted)->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(pPainted->focusChild(), pSecond);
  EXPECT_TRUE(pSecond->state().focused);
  iCurrent = 2;
  EXPECT_EQ(pPainted->focusChild(), pPainted->child(pPainted->childCount() - 1));
  EXPECT_FALSE(pSecond->state().focused);
  iCurrent = -1;  // none: the control itself
  EXPECT_EQ(pPainted->focusChild(), pPainted);
  form.Hide();
}

// Each part of a painted control (a map's icon) is one object to a reader
// for as long as it lasts, wherever it moves in the list: a part that goes
// is told gone itself, one that comes is told come, and the others a
// reader holds keep their names; a part renamed is the same object renamed.
TEST(AccessibilityTest, APaintedControlsPartsStayTheObjectsAReaderHolds) {
  using TParts = std::vector<std::pair<std::uint64_t, String>>;
  const TParts before = {{1, "Input 1"}, {2, "Input 2"}, {3, "Input 3"}};
  struct TCase {
    const char* pszWhat;
    TParts after;
    std::vector<TListeningClient::THeard> told;
  };
  const std::vector<TCase> cases = {
      {"a middle part removed", {{1, "Input 1"}, {3, "Input 3"}}, {{QAccessible::ObjectDestroyed, ""}}},
      {"a part added in the middle",
       {{1, "Input 1"}, {4, "Input 4"}, {2, "Input 2"}, {3, "Input 3"}},
       {{QAccessible::ObjectCreated, "Input 4"}}},
      {"the parts reordered", {{3, "Input 3"}, {1, "Input 1"}, {2, "Input 2"}}, {}},
      {"a part renamed", {{1, "Input 1"}, {2, "Pump"}, {3, "Input 3"}}, {{QAccessible::NameChanged, "Pump"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    TCustomControl painted(&form);
    painted.SetParent(&form);
    painted.SetBounds(0, 0, 300, 200);
    TParts shown = before;
    vSetAccessibleParts(&painted, [&shown] {
      std::vector<TAccessiblePart> parts;
      for (const auto& [u64Key, name] : shown) {
        const int iLeft = 10 + 30 * static_cast<int>(u64Key);
        parts.push_back({u64Key, name, TRect(iLeft, 10, iLeft + 20, 30)});
      }
      return parts;
    });
    form.Show();
    QWidget* pWidget = pWidgetOf<QWidget>(&painted);
    ASSERT_TRUE(bPumpUntil([pWidget] { return pWidget->window()->windowHandle()->isExposed(); }));
    TListeningClient client;
    painted.Repaint();
    // The reader holds each part by the object it was given.
    QAccessibleInterface* pPainted = pInterface(painted);
    const int iWidgets = pPainted->childCount() - static_cast<int>(before.size());
    std::map<std::uint64_t, QAccessible::Id> held;
    for (std::size_t i = 0; i < before.size(); ++i) {
      held[before[i].first] = QAccessible::uniqueId(pPainted->child(iWidgets + static_cast<int>(i)));
    }
    client.heard.clear();
    shown = c.after;
    painted.Repaint();
    EXPECT_EQ(client.heard, c.told);
    EXPECT_EQ(client.szDropped, 0u);
    for (const auto& entry : held) {
      const std::uint64_t u64Key = entry.first;
      SCOPED_TRACE(u64Key);
      QAccessibleInterface* pHeld = QAccessible::accessibleInterface(entry.second);
      const auto stays =
          std::find_if(c.after.begin(), c.after.end(), [u64Key](const auto& part) { return part.first == u64Key; });
      if (stays == c.after.end()) {
        EXPECT_EQ(pHeld, nullptr);
        continue;
      }
      if (pHeld == nullptr) {
        ADD_FAILURE() << "the part a reader holds is gone";
        continue;
      }
      EXPECT_EQ(pHeld->text(QAccessible::Name), qsFromString(stays->second));
      EXPECT_EQ(pPainted->indexOfChild(pHeld), iWidgets + static_cast<int>(stays - c.after.begin()));
      EXPECT_EQ(pPainted->child(pPainted->indexOfChild(pHeld)), pHeld);
    }
    form.Hide();
  }
}

// The focus a reader heard on a part goes back to the control as soon as
// no part is current while the control has the focus (a click on empty
// space), whether the control tells of the change or it only shows.
TEST(AccessibilityTest, APaintedControlTellsTheFocusBackWhenNoPartIsCurrent) {
  for (const bool bToldByControl : {true, false}) {
    SCOPED_TRACE(bToldByControl ? "told by the control" : "only shown");
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    TCustomControl painted(&form);
    painted.SetParent(&form);
    painted.SetBounds(0, 0, 300, 200);
    painted.SetTabStop(true);
    int iCurrent = -1;
    vSetAccessibleParts(&painted, [&iCurrent] {
      std::vector<TAccessiblePart> parts;
      for (int i = 0; i < 3; ++i) {
        parts.push_back(
            {static_cast<std::uint64_t>(i), "Icon " + IntToStr(i), TRect(10 + 30 * i, 10, 30 + 30 * i, 30)});
        parts.back().bCurrent = i == iCurrent;
      }
      return parts;
    });
    form.Show();
    QWidget* pWidget = pWidgetOf<QWidget>(&painted);
    QApplication::setActiveWindow(pWidget->window());
    pWidget->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(
        bPumpUntil([pWidget] { return pWidget->hasFocus() && pWidget->window()->windowHandle()->isExposed(); }));
    TListeningClient client;
    // The keys move from part to part: each is heard focused.
    for (iCurrent = 1; iCurrent < 3; ++iCurrent) {
      vNotifyAccessibleCurrentPart(&painted);
      ASSERT_TRUE(client.bHears({QAccessible::Focus, "Icon " + QString::number(iCurrent)}));
    }
    client.heard.clear();
    iCurrent = -1;
    if (bToldByControl) vNotifyAccessibleCurrentPart(&painted);
    painted.Repaint();
    const TListeningClient::THeard onControl = {QAccessible::Focus, pInterface(painted)->text(QAccessible::Name)};
    EXPECT_EQ(client.heard, std::vector<TListeningClient::THeard>{onControl});
    form.Hide();
  }
}

TEST(AccessibilityTest, MenuItemsAreNamedByCaptionWithTheShortcutApart) {
  TPopupMenu menu(nullptr);
  TMenuItem* pNew = menu.pAddItem("New Slave", nullptr);
  pNew->SetShortCut(TextToShortCut("Ctrl+N"));
  TMenuItem* pAuto = menu.pAddItem("Auto", nullptr);
  QAccessibleInterface* pMenu = QAccessible::queryAccessibleInterface(menu.Items()->pGetImpl()->pContainer.data());
  ASSERT_EQ(pMenu->childCount(), 2);
  EXPECT_EQ(pMenu->child(0)->text(QAccessible::Name), "New Slave");
  EXPECT_EQ(pMenu->child(0)->text(QAccessible::Accelerator), "Ctrl+N");
  pAuto->SetChecked(true);
  EXPECT_TRUE(pMenu->child(1)->state().checked);
  // A hidden item is not reported showing.
  TMenuItem* pHidden = menu.pAddItem("Load Settings", nullptr);
  pHidden->SetEnabled(false);
  pHidden->SetVisible(false);
  for (int i = 0; i < pMenu->childCount(); ++i) {
    EXPECT_TRUE(pMenu->child(i)->text(QAccessible::Name) != "Load Settings" || pMenu->child(i)->state().invisible);
  }
}

// The Menu key and Shift+F10 open the popup menu of the focused control or
// of the nearest control around it that has one.
TEST(AccessibilityTest, PopupMenusOpenFromTheKeyboard) {
  TForm form(nullptr);
  TPopupMenu menu(nullptr);
  int iPopups = 0;
  menu.OnPopup = [&iPopups](TObject*) { ++iPopups; };
  menu.pAddItem("Name", nullptr);
  form.SetPopupMenu(&menu);
  TCustomControl panel(nullptr);
  panel.SetParent(&form);
  form.Show();
  QWidget* pFocus = pWidgetOf<QWidget>(&panel);
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(pFocus, &press);
    menu.Items()->pGetImpl()->pSubMenu->hide();
  }
  EXPECT_EQ(iPopups, 2);
  QKeyEvent plainF10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
  QCoreApplication::sendEvent(pFocus, &plainF10);
  EXPECT_EQ(iPopups, 2);
}

// The bus carries no value text: a combo box's choice is the selected item
// of its list, whoever changed it.
TEST(AccessibilityTest, AComboBoxChoiceIsTheSelectedItemOfItsList) {
  TForm form(nullptr);
  TComboBox combo(nullptr);
  combo.SetParent(&form);
  combo.SetStyle(csDropDownList);
  for (const char* pszItem : {"Time", "Input", "Alarm"}) combo.Items()->Add(pszItem);
  combo.SetItemIndex(0);
  form.Show();
  // Reached as a client reaches it, through the combo box.
  const auto selected = [&combo] {
    QAccessibleInterface* pList = pInterface(combo)->child(0);
    std::vector<std::string> names;
    for (int i = 0; i < pList->childCount(); ++i) {
      if (pList->child(i)->state().selected) names.push_back(pList->child(i)->text(QAccessible::Name).toStdString());
    }
    return names;
  };
  EXPECT_EQ(selected(), std::vector<std::string>{"Time"});
  combo.SetItemIndex(2);
  EXPECT_EQ(selected(), std::vector<std::string>{"Alarm"});
  combo.Items()->Clear();
  EXPECT_EQ(selected(), std::vector<std::string>{});
}

// While it is open, a popup menu is one of the application's children, as
// its parent is the application: a client listing the program finds it.
TEST(AccessibilityTest, AnOpenPopupMenuIsListedByTheApplication) {
  TPopupMenu menu(nullptr);
  menu.pAddItem("Name", nullptr);
  QMenu* pMenu = menu.Items()->pGetImpl()->pSubMenu.get();
  QAccessibleInterface* pApplication = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  const auto iListedAt = [pApplication, pMenu] {
    for (int i = 0; i < pApplication->childCount(); ++i) {
      if (pApplication->child(i)->object() == pMenu) return i;
    }
    return -1;
  };
  EXPECT_EQ(iListedAt(), -1);
  menu.Popup(10, 10);
  const int iAt = iListedAt();
  ASSERT_GE(iAt, 0);
  EXPECT_EQ(pApplication->indexOfChild(pApplication->child(iAt)), iAt);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(pMenu)->parent(), pApplication);
  pMenu->hide();
  EXPECT_EQ(iListedAt(), -1);
}

}  // namespace
