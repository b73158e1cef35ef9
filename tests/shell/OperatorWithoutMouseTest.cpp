// What an operator does with the mouse, done with the keyboard (Tab,
// arrows, Space, Return, Escape) and through the accessibility interfaces
// alone, as a screen reader or a test robot does: each control used is
// found by its name, reached by Tab, pressed by its action or a key, and
// tells its state.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "automation/Form_VexonRouteList.h"
#include "automation/Form_actioneditor.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_sendemail.h"
#include "components/Drawpanel.h"
#include "components/Led.h"
#include "components/Selecttimedialog.h"
#include "platform/Bars.h"
#include "platform/MenuScopes.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/QtHost.h"
#include "platform/StdCtrls.h"
#include "shell/Form_mapview.h"
#include "shell/Form_pronetworkview.h"
#include "shell/Form_commportdatalog.h"
#include "shell/Form_datatracker.h"
#include "shell/Form_settings.h"
#include "shell/about.h"
#include "shell/Main.h"
#include "slaves/Form_SelectSlaveTypeDialog.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/Frame_unitconversion.h"
#include "slaves/Frame_analoginputport.h"
#include "slaves/Frame_analogoutputport.h"
#include "slaves/Frame_counteroutputport.h"
#include "slaves/Frame_digitaloutputport.h"
#include "slaves/TSlave.h"
#include "slaves/Tslaveframe.h"
#include "tests/comm/NetTestPeer.h"
#include "tests/components/ModalDriver.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/DeskRig.h"
#include "tests/shell/MainWindowRig.h"

namespace {

QWidget* pWidget(TControl* pControl) { return pWidgetOf<QWidget>(pControl); }
QAccessibleInterface* pNodeOf(TControl* pControl) { return QAccessible::queryAccessibleInterface(pWidget(pControl)); }

// The shown node below pRoot with the role and name; null when there is none.
QAccessibleInterface* pFind(QAccessibleInterface* pRoot, QAccessible::Role role, const QString& qsName) {
  if (pRoot == nullptr || !pRoot->isValid() || pRoot->state().invisible) return nullptr;
  if (pRoot->role() == role && pRoot->text(QAccessible::Name) == qsName) return pRoot;
  // A table's cells are no controls; what is placed over them follows them.
  const int iFirst = pRoot->tableInterface() != nullptr
                         ? pRoot->tableInterface()->rowCount() * pRoot->tableInterface()->columnCount()
                         : 0;
  for (int i = iFirst; i < pRoot->childCount(); ++i) {
    if (QAccessibleInterface* pFound = pFind(pRoot->child(i), role, qsName)) return pFound;
  }
  return nullptr;
}

QAccessibleInterface* pFindIn(TForm* pForm, QAccessible::Role role, const String& name) {
  return pFind(QAccessible::queryAccessibleInterface(pWidget(pForm)->window()), role, qsFromString(name));
}

// The control's node when it is reached down from its window, shown.
bool bHolds(QAccessibleInterface* pRoot, QAccessibleInterface* pNode) {
  if (pRoot == nullptr || !pRoot->isValid() || pRoot->state().invisible) return false;
  if (pRoot == pNode) return true;
  const int iFirst = pRoot->tableInterface() != nullptr
                         ? pRoot->tableInterface()->rowCount() * pRoot->tableInterface()->columnCount()
                         : 0;
  for (int i = iFirst; i < pRoot->childCount(); ++i) {
    if (bHolds(pRoot->child(i), pNode)) return true;
  }
  return false;
}

QAccessibleInterface* pReached(TForm* pForm, TControl* pControl) {
  QAccessibleInterface* pNode = pNodeOf(pControl);
  return bHolds(QAccessible::queryAccessibleInterface(pWidget(pForm)->window()), pNode) ? pNode : nullptr;
}

bool bPressable(QAccessibleInterface* pNode) {
  return pNode->actionInterface() != nullptr &&
         pNode->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// Presses as a reader does: the press acts once the call has returned.
void vPress(QAccessibleInterface* pNode) {
  pNode->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(bPumpPosted());
}

// The window's keyboard focus, as keys reach it.
QWidget* pFocusIn(QWidget* pWindow) {
  QWidget* pFocus = pWindow->window()->focusWidget();
  return pFocus != nullptr ? pFocus : pWindow->window();
}

// The key types its character, as from the keyboard.
void vKey(QWidget* pWindow, int iKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* pTo = pFocusIn(pWindow);
  QString qsText;
  if (iKey == Qt::Key_Space) qsText = QStringLiteral(" ");
  if (iKey == Qt::Key_Tab || iKey == Qt::Key_Backtab) qsText = QStringLiteral("\t");
  if (iKey >= Qt::Key_A && iKey <= Qt::Key_Z) qsText = QChar(u'a' + (iKey - Qt::Key_A));
  QKeyEvent press(QEvent::KeyPress, iKey, modifiers, qsText);
  QApplication::sendEvent(pTo, &press);
  QKeyEvent release(QEvent::KeyRelease, iKey, modifiers, qsText);
  QApplication::sendEvent(pFocusIn(pWindow), &release);
}

// Tabs through the window until the control has the focus; false when a
// whole round of Tab stops passes without it.
bool bTabTo(QWidget* pTarget) {
  QWidget* pWindow = pTarget->window();
  QApplication::setActiveWindow(pWindow);
  for (int i = 0; i < 200; ++i) {
    if (pFocusIn(pWindow) == pTarget) return true;
    vKey(pWindow, Qt::Key_Tab);
  }
  return false;
}
bool bTabTo(TControl* pControl) { return bTabTo(pWidget(pControl)); }

class OperatorWithoutMouseTest : public TDeskRig {};

// A digital output is a check box named after its port: Tab reaches it,
// Space presses it, and its state follows the output.
TEST_F(OperatorWithoutMouseTest, ADigitalOutputIsFoundByItsPortPressedAndReadBack) {
  TMDIChild* pSlave = pNewSlave(1, "FFF");
  TDigitalOutputPortFrame* pPanel = pSlave->Ext0->DigitalOutputPortFrames[1];
  TVexonPort* pPort = pPanel->pGetPort();
  pPort->vSetLabel("Pump");
  QAccessibleInterface* pOutput = pFindIn(pSlave, QAccessible::CheckBox, pPanel->Label->Caption());
  ASSERT_NE(pOutput, nullptr);
  EXPECT_EQ(pOutput->object(), pWidget(pPanel->Led));
  EXPECT_TRUE(bPressable(pOutput));
  EXPECT_TRUE(pOutput->state().checkable);
  EXPECT_FALSE(pOutput->state().checked);
  pPort->vSetValue(1);
  EXPECT_TRUE(pOutput->state().checked);
  // The slave window hears the press as it hears a click: with no port
  // open it refuses, by a box, in the update mode it starts in.
  ASSERT_TRUE(bTabTo(pPanel->Led));
  int iClicks = 0;
  pSlave->Ext0->OnDigitalOutputClick = [&](TSlaveFrame*, TVexonPort* pClicked) {
    EXPECT_EQ(pClicked, pPort);
    ++iClicks;
  };
  vKey(pWidget(pSlave), Qt::Key_Space);
  EXPECT_EQ(iClicks, 1);
  vPress(pOutput);
  EXPECT_EQ(iClicks, 2);
}

// The focus stays where the operator put it while the slave window waits:
// an output written waits for the slave's confirmation, Manual Update and
// Send Analog Data for the answer; a second Space then acts on nothing,
// and the focus is back on the control when the wait ends.
TEST_F(OperatorWithoutMouseTest, TheFocusStaysOnWhatWaitsForTheSlave) {
  TMDIChild* pSlave = pNewSlave(1, "FFF");
  pSlave->vSetUpdateMode(1);  // Manual: the buttons and the outputs work
  int iClicks = 0;
  for (TSlaveFrame* pModule : {pSlave->Ext0, pSlave->Ext1}) {
    pModule->OnDigitalOutputClick = [&](TSlaveFrame*, TVexonPort*) { ++iClicks; };
  }
  TVexonPort* pPort = pSlave->Ext0->DigitalOutputPortFrames[0]->pGetPort();
  const std::pair<TControl*, std::function<void(bool)>> waits[] = {
      {pSlave->Ext0->DigitalOutputPortFrames[0]->Led, [pPort](bool bWaiting) { pPort->vSetConfirmed(!bWaiting); }},
      {pSlave->ManualUpdateButton, [pSlave](bool bWaiting) { pSlave->vSetBusy(bWaiting ? 1 : 0); }},
      {pSlave->SendAnalogDataButton, [pSlave](bool bWaiting) { pSlave->vSetSending(bWaiting ? 1 : 0); }}};
  for (const auto& [pControl, vWait] : waits) {
    ASSERT_TRUE(bTabTo(pControl));
    vWait(true);
    vKey(pWidget(pSlave), Qt::Key_Space);
    EXPECT_EQ(iClicks, 0);
    vWait(false);
    EXPECT_EQ(pFocusIn(pWidget(pSlave)), pWidget(pControl));
  }
}

// Runs a dialog and presses Escape where its focus is once it is up; true
// when that closed it (else the test closes it, so that run returns).
bool bEscapeCloses(const std::function<TForm*()>& pDialog, const std::function<void()>& run) {
  bool bClosed = false;
  TModalDriver driver([&] { return pDialog() != nullptr && pDialog()->Visible(); }, [&] {
    TForm* pForm = pDialog();
    vKey(pWidget(pForm), Qt::Key_Escape);
    bClosed = !pForm->Visible() || pForm->ModalResult() != mrNone;
    if (!bClosed) pForm->SetModalResult(mrAbort);
  });
  run();
  return bClosed;
}

// Escape leaves each dialog as its Cancel or Close does; the action editor
// opens where it opened first, not on the button that closed it.
TEST_F(OperatorWithoutMouseTest, EscapeLeavesEachDialog) {
  EXPECT_TRUE(bEscapeCloses([] { return AboutBox; }, [] { EXPECT_EQ(AboutBox->ShowModal(), mrCancel); }));
  TSelectSlaveTypeDialogForm* pTypes = SelectSlaveTypeDialogForm;
  EXPECT_TRUE(bEscapeCloses([pTypes] { return pTypes; }, [pTypes] { EXPECT_FALSE(pTypes->bExecute()); }));
  TSelectTimeDialog time(nullptr);
  EXPECT_TRUE(bEscapeCloses([&time] { return time.pGetWindow(); }, [&time] { EXPECT_FALSE(time.Execute()); }));
  TMDIChild* pSlave = pNewSlave(1, "FFF");
  safeMode.vSetSlave(pSlave);
  EXPECT_TRUE(bEscapeCloses([this] { return &safeMode; }, [this] { safeMode.ShowModal(); }));
  // A setup window beside the desk closes on Escape too; the slave window
  // it belongs to keeps Escape.
  ASSERT_TRUE(bTabTo(pSlave->Ext0->DigitalOutputPortFrames[0]->Led));
  vKey(pWidget(pSlave), Qt::Key_Escape);
  EXPECT_TRUE(pSlave->Visible());
  pSlave->vShowUnitConversion();
  ASSERT_TRUE(bTabTo(unitConversion.ExtFrames[0]->CloseButton));
  vKey(pWidget(&unitConversion), Qt::Key_Escape);
  EXPECT_FALSE(unitConversion.Visible());

  TActionEditorForm* pEditor = ActionEditorForm;
  std::vector<QWidget*> startFocus;
  for (int iRun = 0; iRun < 2; ++iRun) {
    TActionItem action;
    TModalDriver driver([pEditor] { return pEditor->Visible(); }, [&] {
      // The window system hands the focus to the new window.
      QApplication::setActiveWindow(pWidget(pEditor)->window());
      startFocus.push_back(QApplication::focusWidget());
      EXPECT_TRUE(bTabTo(pEditor->OkButton));
      vKey(pWidget(pEditor), Qt::Key_Escape);
      if (pEditor->ModalResult() == mrNone) pEditor->SetModalResult(mrAbort);
    });
    EXPECT_FALSE(pEditor->bEditAction(&action));
    EXPECT_EQ(pEditor->ModalResult(), mrCancel);
  }
  ASSERT_EQ(startFocus.size(), 2u);
  EXPECT_NE(startFocus[0], pWidget(pEditor->OkButton));
  EXPECT_EQ(startFocus[1], startFocus[0]);
}

// The names of what Tab, or Shift+Tab, reaches from the focused control
// round back to it; each a control that takes the focus, none the window.
std::vector<std::string> tabRound(QWidget* pWindow, int iKey) {
  const Qt::KeyboardModifiers modifiers = iKey == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
  QWidget* pStart = pFocusIn(pWindow);
  std::vector<std::string> heard;
  do {
    QAccessibleInterface* pFocus = QAccessible::queryAccessibleInterface(pFocusIn(pWindow));
    const QAccessible::Role role = pFocus->role();
    EXPECT_TRUE(role != QAccessible::Client && role != QAccessible::Window && role != QAccessible::Grouping)
        << "a stop on " << pFocusIn(pWindow)->metaObject()->className() << " after " << heard.size();
    heard.push_back(pFocus->text(QAccessible::Name).toStdString());
    vKey(pWindow, iKey, modifiers);
  } while (pFocusIn(pWindow) != pStart && heard.size() < 80);
  return heard;
}

// Tab takes a slave window's panels as they show, each panel's ports in
// order: a module's outputs, then its inputs, then the next module's (an
// extension that appeared later, heard with its name), then the buttons
// below them left to right; round the window with no stop on its body, and
// Shift+Tab the same way back. The ports are made output 1, input 1,
// output 2..., and Tab followed that; a flow meter's Manual Update came
// before Send Counter Data, drawn to its left.
TEST_F(OperatorWithoutMouseTest, TabGoesPanelByPanelRoundASlaveWindow) {
  const std::vector<std::string> kAnalogUnit = {
      "Digital Output 1",    "Digital Output 2",    "Digital Output 3",    "Digital Output 4",
      "Analog Output 1 [%]", "Analog Output 1 [%]", "Analog Output 2 [%]", "Analog Output 2 [%]",
      "Digital Input 1",     "Digital Input 2",     "Digital Input 3",     "Digital Input 4",
      "Analog Input 1 [%]",  "Analog Input 2 [%]",  "Send Analog Data",    "Manual Update"};
  const std::vector<std::string> kFlowMeter = {
      "Digital Output 1",        "Digital Output 2",        "Digital Output 3",
      "Digital Output 4",        "Counter Output 1 [Tick]", "Counter Output 2 [Tick]",
      "Digital Input 1",         "Digital Input 2",         "Digital Input 3",
      "Digital Input 4",         "Clear Counter Input 1 [Tick]", "Counter Input 1 [Tick]",
      "Clear Counter Input 2 [Tick]", "Counter Input 2 [Tick]", "Send Counter Data", "Manual Update"};
  const std::string kExtension = " (Extension 1)";
  for (const auto& [u8Type, expected] : {std::pair{std::uint8_t{1}, kAnalogUnit}, std::pair{std::uint8_t{4}, kFlowMeter}}) {
    SCOPED_TRACE(static_cast<int>(u8Type));
    TMDIChild* pSlave = pNewSlave(u8Type, "FFF");
    pSlave->vSetExtensions("1FF");
    TVexonPortList* pExtension = pSlave->Ext1->pGetPortList();
    for (std::uint32_t i = 0; i < pExtension->u32GetCount(); ++i) pExtension->pGetPort(i)->vSetEnabled(true);
    ASSERT_TRUE(bTabTo(pSlave->Ext0->DigitalOutputPortFrames[0]->Led));
    const std::vector<std::string> round = tabRound(pWidget(pSlave), Qt::Key_Tab);
    // The base module's ports, then the extension's, then the buttons.
    ASSERT_GT(round.size(), expected.size());
    const auto extension = round.begin() + static_cast<std::ptrdiff_t>(expected.size() - 2);
    const auto buttons = round.end() - 2;
    std::vector<std::string> heard(round.begin(), extension);
    heard.insert(heard.end(), buttons, round.end());
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(*extension, "Digital Output 1" + kExtension);
    EXPECT_TRUE(std::all_of(extension, buttons, [&](const std::string& name) { return name.ends_with(kExtension); }));
    std::vector<std::string> back = tabRound(pWidget(pSlave), Qt::Key_Backtab);
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(back, round);
  }
}

// The focus lands on a control, never on a slave window's body: on the
// first control of a slave window made (as at start-up), of the active one
// after a workspace load, also when a box closes at its end, and, once a
// box opened from a control closes, back on that control.
TEST_F(OperatorWithoutMouseTest, TheFocusLandsOnAControl) {
  QWidget* pDesk = pWidget(run.pForm)->window();
  QApplication::setActiveWindow(pDesk);
  const auto bFocusOn = [pDesk](TControl* pControl) {
    return bPumpUntil([&] { return pFocusIn(pDesk) == pWidget(pControl); });
  };
  const auto bFocusOnFirstOf = [&](TMDIChild* pSlave) {
    return bFocusOn(pSlave->Ext0->DigitalOutputPortFrames[0]->Led);
  };
  // Real boxes, on the offscreen screen, each closed once it shows.
  TMessageBoxSeam* pRecorder = pGetMessageBoxSeam();
  const auto vCloseABox = [pRecorder](const std::function<void()>& vOpen) {
    vInstallMessageBoxSeam(nullptr);
    TModalDriver closer([] { return QApplication::activeModalWidget() != nullptr; },
                        [] { QApplication::activeModalWidget()->close(); });
    vOpen();
    vInstallMessageBoxSeam(pRecorder);
  };

  EXPECT_TRUE(bFocusOnFirstOf(pNewSlave(1, "FFF"))) << "made";
  pNewSlave(1, "FFF");
  const String strWorkspace = programDir.strPath() + "desk.vwp";
  run.pForm->vSaveWorkspace(strWorkspace);
  run.pForm->vCloseAllSlaves();
  run.pForm->vLoadWorkspace(strWorkspace, 0);
  ASSERT_EQ(run.u32WindowCount(), 2u);
  EXPECT_TRUE(bFocusOnFirstOf(run.pWindow(1))) << "loaded";

  // The second slave spoilt in the file: the load ends with a box.
  TProtector workspaces;
  vSetUpLoader(workspaces, WORKSPACE_FILE_ID, thWorkspaceKey);
  TXMLFile tree;
  ASSERT_TRUE(bReadTree(&workspaces, strWorkspace, tree));
  tree["SLAVE_LIST"]->pGetNode(1)->GetAttribute("EXTENSIONS")->strValue = "123";
  vWriteTree(&workspaces, strWorkspace, tree);
  run.pForm->vCloseAllSlaves();
  vCloseABox([&] { run.pForm->vLoadWorkspace(strWorkspace, 0); });
  ASSERT_EQ(run.u32WindowCount(), 1u);
  EXPECT_TRUE(bFocusOnFirstOf(run.pWindow(0))) << "loaded, after its box";

  TControl* pOutput = run.pWindow(0)->Ext0->DigitalOutputPortFrames[1]->Led;
  ASSERT_TRUE(bTabTo(pOutput));
  vCloseABox([] { MessageDlg("A box", mtInformation, TMsgDlgButtons{mbOK}); });
  EXPECT_TRUE(bFocusOn(pOutput)) << "after a box";
}

// Tab leaves a field that types only some characters (a counter output's
// count takes digits) and walks on round the window back to it, Shift+Tab
// back to where it came from.
TEST_F(OperatorWithoutMouseTest, TabLeavesAFieldThatTakesOnlyDigits) {
  TMDIChild* pSlave = pNewSlave(4, "FFF");
  QWidget* pCount = pWidget(pSlave->Ext0->CounterOutputPortFrames[0]->ValueEdit);
  ASSERT_TRUE(bTabTo(pCount));
  vKey(pCount, Qt::Key_Tab);
  QWidget* pNext = pFocusIn(pCount);
  EXPECT_NE(pNext, pCount);
  EXPECT_TRUE(bTabTo(pCount));
  vKey(pCount, Qt::Key_Tab);
  EXPECT_EQ(pFocusIn(pCount), pNext);
  vKey(pCount, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(pFocusIn(pCount), pCount);
  EXPECT_EQ(pSlave->Ext0->CounterOutputPortFrames[0]->ValueEdit->Text(), "0");
}

// Tab passes every multi-line field: the action editor's texts, which the
// operator edits, and the logs, which take no typing; its arrows read a log.
TEST_F(OperatorWithoutMouseTest, TabPassesTextsAndLogs) {
  DataTracker->Show();
  DataTracker->Memo->SetText("[12:00:00] RX: 1\r\n[12:00:01] TX: 2");
  CommPortDataLogForm->Show();
  auto* pPortLog = pWidget(CommPortDataLogForm->PageControl->Pages(0))->findChild<QPlainTextEdit*>();
  ASSERT_NE(pPortLog, nullptr);
  pPortLog->setPlainText(QStringLiteral("RX: 1\nTX: 2"));
  for (QWidget* pLog : {pWidget(DataTracker->Memo), static_cast<QWidget*>(pPortLog)}) {
    const QString qsBefore = static_cast<QPlainTextEdit*>(pLog)->toPlainText();
    ASSERT_TRUE(bTabTo(pLog));
    for (int iKey : {Qt::Key_X, Qt::Key_Down, Qt::Key_Return}) vKey(pLog, iKey);
    EXPECT_EQ(static_cast<QPlainTextEdit*>(pLog)->toPlainText(), qsBefore);
    EXPECT_EQ(static_cast<QPlainTextEdit*>(pLog)->textCursor().blockNumber(), 1);
    vKey(pLog, Qt::Key_Tab);
    EXPECT_NE(pFocusIn(pLog), pLog);
  }
  DataTracker->Hide();
  CommPortDataLogForm->Hide();

  TActionEditorForm* pEditor = ActionEditorForm;
  for (const auto& [u8Type, pMemo] : {std::pair{ACTION_RUN_PROGRAM, pEditor->ProgramParametersMemo},
                                      std::pair{ACTION_SEND_EMAIL, pEditor->EMailMessageMemo},
                                      std::pair{ACTION_SHOW_POPUP, pEditor->PopUpMessageTextMemo}}) {
    TActionItem action;
    action.u8ActionType = u8Type;
    TMemo* pText = pMemo;
    TModalDriver driver([pEditor] { return pEditor->Visible(); }, [pEditor, pText] {
      EXPECT_TRUE(bTabTo(pText));
      vKey(pWidget(pText), Qt::Key_Tab);
      EXPECT_NE(pFocusIn(pWidget(pEditor)), pWidget(pText));
      EXPECT_EQ(pText->Text(), "");
      pEditor->CancelButton->Click();
    });
    pEditor->bEditAction(&action);
  }
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the settings window's pages, also from
// its buttons below them; F10 opens the main window's menu bar at its first
// menu.
TEST_F(OperatorWithoutMouseTest, CtrlTabTurnsTheSettingsPagesAndF10OpensTheMenus) {
  SettingsForm->Show();
  TPageControl* pPages = SettingsForm->PageControl;
  ASSERT_TRUE(bTabTo(SettingsForm->CloseSettingsButton));
  vKey(pWidget(SettingsForm), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pPages->ActivePageIndex(), 1);
  vKey(pWidget(SettingsForm), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  vKey(pWidget(SettingsForm), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pPages->ActivePageIndex(), pPages->PageCount() - 1);
  SettingsForm->Hide();

  TMDIChild* pSlave = pNewSlave(1, "FFF");
  ASSERT_TRUE(bTabTo(pSlave->ManualUpdateButton));
  vKey(pWidget(pSlave), Qt::Key_F10);
  auto* pBar = pWidget(run.pForm)->window()->findChild<QMenuBar*>();
  ASSERT_NE(pBar, nullptr);
  ASSERT_NE(pBar->activeAction(), nullptr);
  EXPECT_EQ(pBar->activeAction(), pBar->actions().front());
  ASSERT_NE(pBar->activeAction()->menu(), nullptr);
  EXPECT_TRUE(pBar->activeAction()->menu()->isVisible());
  pBar->activeAction()->menu()->hide();
}

// An analog output by Tab: its value box takes a value by Return and its Up
// key presses the arrows (no Tab stops); the bar moves by a hundredth.
TEST_F(OperatorWithoutMouseTest, AnAnalogOutputIsSetByTabAndKeys) {
  TMDIChild* pSlave = pNewSlave(1, "FFF");
  TAnalogOutputPortFrame* pPanel = pSlave->Ext0->AnalogOutputPortFrames[0];
  TVexonPort* pPort = pPanel->pGetPort();
  ASSERT_TRUE(bTabTo(pPanel->Edit));
  pPanel->Edit->SetText("50");
  vKey(pWidget(pSlave), Qt::Key_Return);
  EXPECT_EQ(pPort->u32GetPortValue(), 1980u);
  vKey(pWidget(pSlave), Qt::Key_Up);
  EXPECT_EQ(pPort->u32GetPortValue(), 1990u);
  ASSERT_TRUE(bTabTo(pPanel->TrackBar));
  vKey(pWidget(pSlave), Qt::Key_Left);
  EXPECT_EQ(pPort->u32GetPortValue(), 1964u);
  for (QWidget* pArrow : pWidget(pPanel->UpDown)->findChildren<QWidget*>()) EXPECT_FALSE(bTabTo(pArrow));
}

// The safe mode and its time: the mode from the keyboard, the time panel
// a button that opens the time dialog, whose Return sets it; the outputs
// of "Defined Ports" switch by their names.
TEST_F(OperatorWithoutMouseTest, ASafeModeAndItsTimeAreSetFromTheKeyboard) {
  TMDIChild* pSlave = pNewSlave(1, "3FF");
  safeMode.vSetSlave(pSlave);
  safeMode.Show();
  QAccessibleInterface* pMode = pReached(&safeMode, safeMode.SafeModeSelect);
  ASSERT_NE(pMode, nullptr);
  ASSERT_TRUE(bTabTo(safeMode.SafeModeSelect));
  while (safeMode.SafeModeSelect->ItemIndex() < safeMode.SafeModeSelect->Items()->Count() - 1) {
    const int iBefore = safeMode.SafeModeSelect->ItemIndex();
    vKey(pWidget(&safeMode), Qt::Key_Down);
    ASSERT_GT(safeMode.SafeModeSelect->ItemIndex(), iBefore);
  }
  EXPECT_EQ(pMode->text(QAccessible::Value), "Defined Ports");
  EXPECT_EQ(pMode->text(QAccessible::Name), "Safe Mode");
  // An assistive tool selects the mode in the combo box's list.
  QAccessibleTableInterface* pModes = pMode->child(0)->tableInterface();
  ASSERT_NE(pModes, nullptr);
  ASSERT_TRUE(pModes->selectRow(0));
  EXPECT_EQ(safeMode.SafeModeSelect->ItemIndex(), 0);
  EXPECT_EQ(pMode->text(QAccessible::Value), "Normal");
  ASSERT_TRUE(pModes->selectRow(safeMode.SafeModeSelect->Items()->Count() - 1));
  EXPECT_EQ(pMode->text(QAccessible::Value), "Defined Ports");

  QAccessibleInterface* pTime = pFindIn(&safeMode, QAccessible::Button, "Safe Mode Time");
  ASSERT_NE(pTime, nullptr);
  EXPECT_TRUE(bPressable(pTime));
  ASSERT_TRUE(bTabTo(safeMode.SafeModeTimePanel));
  TSelectTimeDialog* pTimeDialog = safeMode.SelectTimeDialog;
  TModalDriver driver([pTimeDialog] { return pTimeDialog->pGetWindow() != nullptr; },
                      [pTimeDialog] {
                        TSelectTimeDialogForm* pWindow = pTimeDialog->pGetWindow();
                        pWindow->MinEdit->SetText("7");
                        ASSERT_TRUE(bTabTo(pWindow->MinEdit));
                        vKey(pWidget(pWindow), Qt::Key_Return);
                        if (!pWindow->bGetResult()) pWindow->CancelButton->Click();
                      });
  vKey(pWidget(&safeMode), Qt::Key_Space);
  EXPECT_EQ(pTime->text(QAccessible::Value), "00:07:00");
  // The bus carries no value text: a reader hears the time as the description.
  EXPECT_EQ(pTime->text(QAccessible::Description), "00:07:00");

  TDigitalOutputPortFrame* pPanel = safeMode.Ext1->DigitalOutputPortFrames[0];
  QAccessibleInterface* pOutput = pReached(&safeMode, pPanel->Led);
  ASSERT_NE(pOutput, nullptr);
  EXPECT_EQ(pOutput->role(), QAccessible::CheckBox);
  // Each module shows its ports by the same names: an extension's are heard
  // with its heading.
  EXPECT_EQ(pPanel->Label->Caption(), "Digital Output 1");
  EXPECT_EQ(pOutput->text(QAccessible::Name).toStdString(), "Digital Output 1 (Extension 1)");
  EXPECT_EQ(pReached(&safeMode, safeMode.Ext0->DigitalOutputPortFrames[0]->Led)->text(QAccessible::Name).toStdString(),
            "Digital Output 1");
  EXPECT_FALSE(pOutput->state().checked);
  ASSERT_TRUE(bTabTo(pPanel->Led));
  vKey(pWidget(&safeMode), Qt::Key_Space);
  EXPECT_TRUE(pOutput->state().checked);
  safeMode.Hide();
}

// After New, both drop-downs are in the tree: a source and a target chosen
// by the arrow keys, Ok makes the route.
TEST_F(OperatorWithoutMouseTest, ARouteIsEnteredFromTheKeyboard) {
  pNewSlave(1, "FFF");
  TRouteListEditor* pEditor = RouteListEditor;
  pEditor->Show();
  ASSERT_TRUE(bTabTo(pEditor->AddNewRouteButton));
  vKey(pWidget(pEditor), Qt::Key_Space);
  for (const auto& [pList, text, heading] :
       {std::tuple{pEditor->SourcePortList, "Select source...", "Source Port"},
        std::tuple{pEditor->TargetPortList, "Select target...", "Target Port"}}) {
    SCOPED_TRACE(text);
    QAccessibleInterface* pNode = pReached(pEditor, pList);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->text(QAccessible::Value), text);
    // Heard by the heading of the column it edits.
    EXPECT_EQ(pNode->text(QAccessible::Name).toStdString(), heading);
    ASSERT_TRUE(bTabTo(pList));
    vKey(pWidget(pEditor), Qt::Key_Down);
    EXPECT_EQ(pList->ItemIndex(), 0);
  }
  ASSERT_TRUE(bTabTo(pEditor->OkButton));
  // Ok takes both ports: the route then asks to open the slave's port,
  // which stays shut here, and is refused.
  TModalDriver portSetup([] { return QApplication::activeModalWidget() != nullptr; },
                         [] { QApplication::activeModalWidget()->close(); });
  vKey(pWidget(pEditor), Qt::Key_Space);
  EXPECT_EQ(RecordedBoxes(), std::vector<String>{"No port open! Route creation canceled!"});
  pEditor->Hide();
}

// The slave popup opens from the Menu key; its items are read with their
// names, the arrows move to "Name" and Return runs it.
TEST_F(OperatorWithoutMouseTest, TheSlavePopupIsOpenedAndUsedFromTheKeyboard) {
  TMDIChild* pSlave = pNewSlave(1, "FFF");
  QMenu* pMenu = pSlave->PopupMenu->Items()->pGetImpl()->pSubMenu.get();
  ASSERT_TRUE(bTabTo(pSlave->Ext0->DigitalOutputPortFrames[0]->Led));
  vKey(pWidget(pSlave), Qt::Key_Menu);
  ASSERT_TRUE(pMenu->isVisible());
  QAccessibleInterface* pMenuNode = QAccessible::queryAccessibleInterface(pMenu);
  ASSERT_GT(pMenuNode->childCount(), 0);
  EXPECT_EQ(pMenuNode->child(0)->text(QAccessible::Name), "Name");
  EXPECT_TRUE(bPressable(pMenuNode->child(0)));
  TMessageBoxRecorder::pGetInstalled()->vQueueInput("Boiler");
  for (int iKey : {Qt::Key_Down, Qt::Key_Return}) {
    QKeyEvent press(QEvent::KeyPress, iKey, Qt::NoModifier);
    QApplication::sendEvent(pMenu, &press);
  }
  EXPECT_FALSE(pMenu->isVisible());
  EXPECT_EQ(pSlave->strGetName(), "Boiler");
}

// A setting changed by Space, then "Save and Close" by Tab and Space.
TEST_F(OperatorWithoutMouseTest, ASettingIsChangedAndSavedFromTheKeyboard) {
  int iSaves = 0;
  SettingsForm->vSetSettingsCallbacks([&] { ++iSaves; }, [] {});
  SettingsForm->Show();
  // The first page's boxes wait for a workspace: the next page's are used.
  ASSERT_TRUE(bTabTo(pWidget(SettingsForm->PageControl)->findChild<QTabBar*>()));
  vKey(pWidget(SettingsForm), Qt::Key_Right);
  TCheckBox* pCheck = SettingsForm->ResendCheckBox;
  const bool bWas = pCheck->Checked();
  ASSERT_TRUE(bTabTo(pCheck));
  vKey(pWidget(SettingsForm), Qt::Key_Space);
  EXPECT_NE(pCheck->Checked(), bWas);
  for (const char* pszButton : {"Close", "Save and Close"}) {
    QAccessibleInterface* pButton = pFindIn(SettingsForm, QAccessible::Button, pszButton);
    ASSERT_NE(pButton, nullptr) << pszButton;
    EXPECT_TRUE(bPressable(pButton));
  }
  ASSERT_TRUE(bTabTo(SettingsForm->CloseSettingsButton));
  ASSERT_TRUE(bTabTo(SettingsForm->SaveSettingsButton));
  vKey(pWidget(SettingsForm), Qt::Key_Space);
  EXPECT_EQ(iSaves, 1);
  EXPECT_FALSE(SettingsForm->Visible());
}

// The Vod Odavovi view's buttons and its connection table are Tab stops;
// its lamps are named for what they show; the server opens, connects and
// closes from the keyboard.
TEST_F(OperatorWithoutMouseTest, TheVodOdavoviViewIsUsedFromTheKeyboard) {
  TProNetworkView* pView = ProNetworkView;
  pView->Show();
  for (TToolButton* pButton :
       {pView->OpenServerButton, pView->CloseServerButton, pView->ConnectButton, pView->PingButton}) {
    SCOPED_TRACE(pButton->Caption());
    EXPECT_TRUE(bPressable(pNodeOf(pButton)));
    EXPECT_TRUE(bTabTo(pButton));
  }
  EXPECT_TRUE(bTabTo(pView->ConnectionListView->ConnectionListGrid));
  for (const char* pszLamp : {"Server", "Open - Idle", "Open - Active", "Closed"}) {
    EXPECT_NE(pFindIn(pView, QAccessible::CheckBox, pszLamp), nullptr) << pszLamp;
  }
  // Open Server and Connect To from the keyboard, on a free loopback port.
  const int iPort = iFreeServerPort();
  run.pForm->pGetNetPort()->vSetPortNumber(static_cast<std::uint32_t>(iPort));
  ASSERT_TRUE(bTabTo(pView->OpenServerButton));
  vKey(pWidget(pView), Qt::Key_Space);
  pView->LayoutUpdateTimer(nullptr);
  EXPECT_TRUE(pFindIn(pView, QAccessible::CheckBox, "Server")->state().checked);
  TMessageBoxRecorder::pGetInstalled()->vQueueInput("127.0.0.1");
  ASSERT_TRUE(bTabTo(pView->ConnectButton));
  vKey(pWidget(pView), Qt::Key_Space);
  EXPECT_GE(run.pForm->pGetNetPort()->u32GetConnectionCount(), 1u);
  ASSERT_TRUE(bTabTo(pView->CloseServerButton));
  vKey(pWidget(pView), Qt::Key_Space);
  pView->LayoutUpdateTimer(nullptr);
  EXPECT_FALSE(pFindIn(pView, QAccessible::CheckBox, "Server")->state().checked);
  EXPECT_EQ(RecordedBoxes(), std::vector<String>());
  pView->Hide();
}

// The e-mail console has no border icons: Tab leaves the console for its
// buttons, and Escape closes it as Close does.
TEST_F(OperatorWithoutMouseTest, TheEMailConsoleIsClosedFromTheKeyboard) {
  TSendEMailForm* pConsole = SendEMailForm;
  pConsole->Show();
  pConsole->Console->Lines()->Add("sent");
  ASSERT_TRUE(bTabTo(pConsole->Console));
  vKey(pWidget(pConsole), Qt::Key_Tab);
  EXPECT_NE(pFocusIn(pWidget(pConsole)), pWidget(pConsole->Console));
  ASSERT_TRUE(bTabTo(pConsole->ClearButton));
  vKey(pWidget(pConsole), Qt::Key_Space);
  EXPECT_EQ(pConsole->Console->Lines()->Count(), 0);
  ASSERT_TRUE(bTabTo(pConsole->CloseButton));
  vKey(pWidget(pConsole), Qt::Key_Escape);
  EXPECT_FALSE(pConsole->Visible());
}

// Only the pages that exist are offered: the hidden tabs are neither shown,
// nor enabled, nor reached by the arrows, and the chosen tab is selected.
TEST_F(OperatorWithoutMouseTest, UnitConversionMovesBetweenThePagesThatExist) {
  pNewSlave(4, "FFF")->vShowUnitConversion();
  TPageControl* pPages = unitConversion.PageControl1;
  QAccessibleInterface* pSlavePage = pFindIn(&unitConversion, QAccessible::PageTab, "Slave");
  ASSERT_NE(pSlavePage, nullptr);
  EXPECT_TRUE(pSlavePage->state().selected);
  QAccessibleInterface* pTabs = pSlavePage->parent();
  for (int i = 1; i < pTabs->childCount(); ++i) {
    const QAccessible::State state = pTabs->child(i)->state();
    SCOPED_TRACE(pTabs->child(i)->text(QAccessible::Name).toStdString());
    EXPECT_TRUE(state.invisible);
    EXPECT_TRUE(state.disabled);
    EXPECT_FALSE(bPressable(pTabs->child(i)));
  }
  QWidget* pBar = pTabs->object() != nullptr ? static_cast<QWidget*>(pTabs->object()) : nullptr;
  ASSERT_NE(pBar, nullptr);
  pBar->setFocus();
  for (int iKey : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End}) {
    QKeyEvent press(QEvent::KeyPress, iKey, Qt::NoModifier);
    QApplication::sendEvent(pBar, &press);
    EXPECT_EQ(pPages->ActivePageIndex(), 0);
  }
  EXPECT_TRUE(pWidget(pPages->Pages(0))->isVisible());
  unitConversion.Hide();
}

// The slave types are a choice of three: radio buttons, the chosen one
// checked and the Tab stop among them; the arrows choose, and Return on a
// choice takes it, as OK does (on a button, it presses that button).
TEST_F(OperatorWithoutMouseTest, TheSlaveTypeIsChosenAsARadioButton) {
  TSelectSlaveTypeDialogForm* pDialog = SelectSlaveTypeDialogForm;
  std::vector<TButton*> choices = {pDialog->Vexon100Button, pDialog->Dravik100Button, pDialog->Lumo100Button};
  std::vector<bool> checked;
  TModalDriver driver([pDialog] { return pDialog->Visible(); }, [&] {
    EXPECT_TRUE(bTabTo(pDialog->Vexon100Button));
    vKey(pWidget(pDialog), Qt::Key_Down);
    EXPECT_EQ(pFocusIn(pWidget(pDialog)), pWidget(pDialog->Dravik100Button));
    for (TButton* pButton : choices) {
      QAccessibleInterface* pNode = pNodeOf(pButton);
      EXPECT_EQ(pNode->role(), QAccessible::RadioButton);
      EXPECT_TRUE(pNode->state().checkable);
      checked.push_back(pNode->state().checked);
    }
    for (TButton* pButton : {pDialog->Vexon100Button, pDialog->Lumo100Button}) {
      EXPECT_FALSE(pWidget(pButton)->focusPolicy() & Qt::TabFocus);
    }
    vKey(pWidget(pDialog), Qt::Key_Return);
    if (pDialog->Visible() && pDialog->ModalResult() == mrNone) pDialog->SetModalResult(mrAbort);
  });
  EXPECT_TRUE(pDialog->bExecute());
  EXPECT_EQ(pDialog->u8GetSelectedType(), 4);
  EXPECT_EQ(checked, (std::vector<bool>{false, true, false}));
  // Return on Cancel cancels.
  TModalDriver cancel([pDialog] { return pDialog->Visible(); }, [pDialog] {
    EXPECT_TRUE(bTabTo(pDialog->Button5));
    vKey(pWidget(pDialog), Qt::Key_Return);
    if (pDialog->Visible() && pDialog->ModalResult() == mrNone) pDialog->SetModalResult(mrAbort);
  });
  EXPECT_FALSE(pDialog->bExecute());
  EXPECT_EQ(pDialog->ModalResult(), mrCancel);
}

// A map icon tells its port's state and whether it is selected; pressed
// it is selected, the arrow keys move it (ten pixels, one with Ctrl), and
// "Delete Port From Map" (reached by Tab, as the diagram and the colour
// lamps are) deletes it.
TEST_F(OperatorWithoutMouseTest, AMapIconIsReadSelectedMovedAndDeleted) {
  TMDIChild* pSlave = pNewSlave(1, "FFF");
  TMapViewForm* pMap = MapViewForm;
  pMap->Show();
  // The port goes on the map as the selector puts it there.
  pMap->PortSelectDropDown(nullptr);
  pMap->PortSelect->SetItemIndex(0);
  pMap->AddPortButtonClick(nullptr);
  ASSERT_EQ(pMap->MapView->u32GetIconCount(), 1u);
  TDPIconObject* pIcon = pMap->MapView->GetIconObjectByIndex(0);
  TVexonPortList* pPorts = pSlave->Ext0->pGetPortList();
  TVexonPort* pPort = nullptr;
  for (std::uint32_t i = 0; i < pPorts->u32GetCount(); ++i) {
    if (pPorts->pGetPort(i)->strId == pIcon->strName) pPort = pPorts->pGetPort(i);
  }
  ASSERT_NE(pPort, nullptr);
  pPort->vSetConfirmed(false);
  pMap->UpdaterTimer(nullptr);
  QAccessibleInterface* pDiagram = pNodeOf(pMap->MapView);
  QAccessibleInterface* pIconNode = pDiagram->child(pDiagram->childCount() - 1);
  ASSERT_EQ(pIconNode->object(), nullptr);  // a part, drawn
  EXPECT_EQ(pIconNode->text(QAccessible::Value), "unconfirmed");
  pPort->vSetConfirmed(true);
  pPort->vSetValue(1);
  pMap->UpdaterTimer(nullptr);
  EXPECT_EQ(pIconNode->text(QAccessible::Value), "on");
  EXPECT_EQ(pIconNode->text(QAccessible::Description), "on");
  EXPECT_FALSE(pIconNode->state().selected);
  vPress(pIconNode);
  EXPECT_TRUE(pIconNode->state().selected);

  for (TControl* pStop : std::initializer_list<TControl*>{pMap->ColorLed[0], pMap->ColorLed[6]}) {
    EXPECT_TRUE(bTabTo(pStop));
  }
  ASSERT_TRUE(bTabTo(pMap->MapView));
  // The chosen icon has the focus on the diagram.
  EXPECT_EQ(pDiagram->focusChild(), pIconNode);
  EXPECT_TRUE(pIconNode->state().focused);
  const TPoint before = pIcon->Pos;
  vKey(pWidget(pMap), Qt::Key_Right);
  vKey(pWidget(pMap), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(pIcon->Pos.x, before.x + 10);
  EXPECT_EQ(pIcon->Pos.y, before.y + 1);

  pMap->UpdaterTimer(nullptr);  // the timer offers Delete for the selection
  ASSERT_TRUE(bTabTo(pMap->DeletePortButton));
  vKey(pWidget(pMap), Qt::Key_Space);
  pMap->UpdaterTimer(nullptr);
  EXPECT_EQ(pMap->MapView->u32GetIconCount(), 0u);
  pMap->Hide();
}

// An action row is chosen in the grid by the keys, then edited and
// deleted by the buttons, reached by Tab.
TEST_F(OperatorWithoutMouseTest, AnActionIsChosenEditedAndDeletedFromTheKeyboard) {
  TActionListViewForm* pList = ActionListViewForm;
  for (const std::uint8_t u8Trigger : {TRIGGER_NO_RESPONSE_ON, TRIGGER_NO_RESPONSE_OFF}) {
    auto* pAction = new TActionItem();
    pAction->u8EventTriggerType = u8Trigger;
    pAction->strActionItemId = pList->pGetActionList()->strAddItem(pAction, "");
  }
  pList->Show();
  // A reader hears as selected the action that is, none at first.
  QAccessibleTableInterface* pTable = pNodeOf(pList->ActionListGrid)->tableInterface();
  ASSERT_NE(pTable, nullptr);
  EXPECT_EQ(pTable->selectedRows(), QList<int>{});
  EXPECT_FALSE(pTable->cellAt(1, 0)->state().selected);
  ASSERT_TRUE(bTabTo(pList->ActionListGrid));
  vKey(pWidget(pList), Qt::Key_Space);
  EXPECT_EQ(pTable->selectedRows(), QList<int>{1});
  vKey(pWidget(pList), Qt::Key_Down);
  EXPECT_EQ(pList->pGetActionList()->pGetItem(1)->u8Selected, 1);
  EXPECT_EQ(pTable->selectedRows(), QList<int>{2});
  EXPECT_TRUE(pTable->cellAt(2, 3)->state().selected);
  EXPECT_TRUE(pTable->cellAt(2, 0)->state().focused);
  bool bEdited = false;
  TModalDriver editor([] { return ActionEditorForm->Visible(); }, [&] {
    bEdited = ActionEditorForm->EventTriggerTypeSelect->ItemIndex() == TRIGGER_NO_RESPONSE_OFF - 1;
    ActionEditorForm->CancelButton->Click();
  });
  ASSERT_TRUE(bTabTo(pList->EditButton));
  vKey(pWidget(pList), Qt::Key_Space);
  EXPECT_TRUE(bEdited);
  ASSERT_TRUE(bTabTo(pList->DeleteButton));
  vKey(pWidget(pList), Qt::Key_Space);
  ASSERT_EQ(pList->pGetActionList()->u32GetCount(), 1u);
  EXPECT_EQ(pList->pGetActionList()->pGetItem(0)->u8EventTriggerType, TRIGGER_NO_RESPONSE_ON);
  pList->Hide();
}

// "Select time": the arrows are no Tab stops, the arrow keys move a field,
// and Return in a field presses Set.
TEST_F(OperatorWithoutMouseTest, TheTimeIsSelectedFromTheKeyboard) {
  TSelectTimeDialog dialog(nullptr);
  TModalDriver driver([&dialog] { return dialog.pGetWindow() != nullptr; }, [&dialog] {
    TSelectTimeDialogForm* pWindow = dialog.pGetWindow();
    ASSERT_TRUE(bTabTo(pWindow->HourEdit));
    for (int i = 0; i < 8; ++i) {
      vKey(pWidget(pWindow), Qt::Key_Tab);
      EXPECT_NE(pFocusIn(pWidget(pWindow))->parentWidget(), pWidget(pWindow->HourArrows));
      EXPECT_NE(pFocusIn(pWidget(pWindow))->parentWidget(), pWidget(pWindow->MinArrows));
    }
    ASSERT_TRUE(bTabTo(pWindow->MinEdit));
    vKey(pWidget(pWindow), Qt::Key_Up);
    vKey(pWidget(pWindow), Qt::Key_Up);
    vKey(pWidget(pWindow), Qt::Key_Return);
    if (!pWindow->bGetResult()) pWindow->CancelButton->Click();
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Time.strGetTime(), "00:02:00");
}

}  // namespace
