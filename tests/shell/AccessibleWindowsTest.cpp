// Every window as assistive technology walks it: each control an operator
// uses is reached down from its window, has a name, and, when pressed or
// checked, its action, its state and a Tab stop.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "automation/Form_actionlog.h"
#include "platform/MenuScopes.h"
#include "platform/QtHost.h"
#include "platform/InputSimulation.h"
#include "shell/Form_channelselector.h"
#include "shell/Form_mapview.h"
#include "shell/Form_timeset.h"
#include "shell/Main.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/Frame_analoginputport.h"
#include "slaves/Frame_analogoutputport.h"
#include "slaves/Frame_counterinputport.h"
#include "slaves/Frame_digitalinputport.h"
#include "slaves/Frame_digitaloutputport.h"
#include "slaves/Frame_counteroutputport.h"
#include "slaves/Tslaveframe.h"
#include "slaves/TSlave.h"
#include "tests/platform/EventPump.h"
#include "tests/shell/DeskRig.h"
#include "tests/shell/MainWindowRig.h"

namespace {

bool bOperated(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ProgressBar:
    case QAccessible::MenuItem:
    case QAccessible::Graphic:
    case QAccessible::ScrollBar:
    case QAccessible::Window:
    case QAccessible::Dialog:
      return true;
    default:
      return false;
  }
}

// The tree below a window: the widgets reached and the faults found.
struct TAccessibleWalk {
  explicit TAccessibleWalk(QWidget* pWindow) { vVisit(QAccessible::queryAccessibleInterface(pWindow), "window"); }

  void vVisit(QAccessibleInterface* pNode, const std::string& strPath) {
    if (pNode == nullptr || !pNode->isValid()) return;
    const QAccessible::State state = pNode->state();
    // A menu is hidden until opened; its items are walked all the same.
    if (state.invisible && pNode->role() != QAccessible::PopupMenu) return;
    if (pNode->object() != nullptr) reached.insert(pNode->object());
    const QString qsName = pNode->text(QAccessible::Name);
    const std::string strHere = strPath + "/" + std::to_string(pNode->role()) + ":" + qsName.toStdString();
    if (bOperated(pNode->role()) && qsName.trimmed().isEmpty()) faults.push_back("unnamed " + strHere);
    vCheckUse(pNode, state, strHere);
    // Below its window a form holds clients and groupings; only an MDI
    // child's sub-window is a frame of its own.
    const bool bFrame = pNode->role() == QAccessible::Window || pNode->role() == QAccessible::Border;
    if (strPath != "window" && bFrame && qobject_cast<const QMdiSubWindow*>(pNode->object()) == nullptr) {
      faults.push_back("frame inside " + strHere);
    }
    if (pNode->role() == QAccessible::StaticText && state.focusable) faults.push_back("focusable " + strHere);
    if (pNode->role() == QAccessible::MenuItem && qsName.contains(QLatin1Char('\t'))) {
      faults.push_back("shortcut in the name " + strHere);
    }
    // A table's cells are read by their own test; a log holds thousands.
    if (pNode->tableInterface() != nullptr) return;
    for (int i = 0; i < pNode->childCount(); ++i) vVisit(pNode->child(i), strHere);
  }

  // A control the operator presses or checks has its action and, when it
  // checks, its state; one with a widget of its own is a Tab stop.
  void vCheckUse(QAccessibleInterface* pNode, const QAccessible::State& state, const std::string& strHere) {
    const QAccessible::Role role = pNode->role();
    const bool bPressed = role == QAccessible::Button || role == QAccessible::RadioButton || role == QAccessible::PageTab ||
                          (role == QAccessible::CheckBox && !state.readOnly);
    if (!bPressed || state.disabled) return;
    QAccessibleActionInterface* pActions = pNode->actionInterface();
    if (pActions == nullptr || pActions->actionNames().isEmpty()) faults.push_back("no action " + strHere);
    if ((role == QAccessible::CheckBox || role == QAccessible::RadioButton) && !state.checkable) {
      faults.push_back("no state " + strHere);
    }
    // The arrows of an up-down step their edit, whose arrow keys do the same.
    const auto* pWidget = qobject_cast<const QWidget*>(pNode->object());
    const auto* pArrow = qobject_cast<const QToolButton*>(pWidget);
    if (pWidget != nullptr && role != QAccessible::PageTab && (pArrow == nullptr || pArrow->arrowType() == Qt::NoArrow) &&
        (pWidget->focusPolicy() & Qt::TabFocus) == 0) {
      faults.push_back("no Tab stop " + strHere);
    }
  }

  std::set<const QObject*> reached;
  std::vector<std::string> faults;
};

// The shown controls of a form, its frames' included.
void vCollectShown(TWinControl* pParent, std::vector<TControl*>& controls) {
  for (int i = 0; i < pParent->ControlCount(); ++i) {
    TControl* pControl = pParent->Controls(i);
    QWidget* pWidget = pWidgetOf<QWidget>(pControl);
    // Placed wholly past its parent's edge, a control does not show.
    if (pWidget == nullptr || !pWidget->isVisible() ||
        !pWidget->parentWidget()->rect().intersects(pWidget->geometry())) {
      continue;
    }
    controls.push_back(pControl);
    if (auto* pChildren = dynamic_cast<TWinControl*>(pControl)) vCollectShown(pChildren, controls);
  }
}

// The faults of a shown form: its shown controls not reached from its
// window, and its operated controls without a name.
std::vector<std::string> Faults(TForm* pForm) {
  TAccessibleWalk walk(pWidgetOf<QWidget>(pForm)->window());
  std::vector<TControl*> controls;
  vCollectShown(pForm, controls);
  for (TControl* pControl : controls) {
    if (!walk.reached.contains(pWidgetOf<QWidget>(pControl))) {
      walk.faults.push_back("unreached " + std::string(typeid(*pControl).name()) + " at " +
                            std::to_string(pControl->Left()) + "," + std::to_string(pControl->Top()));
    }
  }
  return walk.faults;
}

class AccessibleWindowsTest : public TDeskRig {};

TEST_F(AccessibleWindowsTest, EveryShownControlIsReachedAndNamed) {
  const struct {
    const char* pszWindow;
    std::function<TForm*()> form;
  } kWindows[] = {
      {"main window", [&] { return run.pForm; }},
      {"slave type 1 with three modules", [&] { return pNewSlave(1, "345"); }},
      {"slave type 2", [&] { return pNewSlave(2, "FFF"); }},
      {"slave type 3 with a module", [&] { return pNewSlave(3, "1FF"); }},
      {"slave type 4", [&] { return pNewSlave(4, "FFF"); }},
      {"slave type 5", [&] { return pNewSlave(5, "FFF"); }},
      {"unit conversion", [&] { pNewSlave(4, "FFF")->vShowUnitConversion(); return &unitConversion; }},
      {"safe mode", [&] {
         SafeModeSettingsForm->vSetSlave(pNewSlave(1, "34F"));
         return SafeModeSettingsForm;
       }},
      {"time set", [] { return TimeSet; }},
      {"settings", [] { return SettingsForm; }},
      {"data tracker", [] { return DataTracker; }},
      {"about box", [] { return AboutBox; }},
      {"route list editor", [] { return RouteListEditor; }},
      {"action log", [] { return ActionLogForm; }},
      {"channel selector", [] { return ChannelSelector; }},
      {"slave type dialog", [] { return SelectSlaveTypeDialogForm; }},
      {"e-mail", [] { return SendEMailForm; }},
      {"action editor", [] { return ActionEditorForm; }},
      {"action list", [] { return ActionListViewForm; }},
      {"Vod Odavovi view", [] { return ProNetworkView; }},
      {"comm stack view", [] { return CommStackView; }},
      {"COM-port data log", [] { return CommPortDataLogForm; }},
      {"map view", [] { return MapViewForm; }},
  };
  for (const auto& window : kWindows) {
    SCOPED_TRACE(window.pszWindow);
    TForm* pForm = window.form();
    ASSERT_NE(pForm, nullptr);
    pForm->Show();
    EXPECT_EQ(Faults(pForm), std::vector<std::string>());
    if (pForm != run.pForm && dynamic_cast<TMDIChild*>(pForm) == nullptr) pForm->Hide();
  }
}

// Grids whose owner paints the cells read them to assistive technology.
TEST_F(AccessibleWindowsTest, OwnerPaintedGridsReadTheirCells) {
  const auto cellText = [](TDrawGrid* pGrid, int iRow, int iColumn) {
    QAccessibleInterface* pGridInterface = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(pGrid));
    return pGridInterface->tableInterface()->cellAt(iRow, iColumn)->text(QAccessible::Name).toStdString();
  };
  EXPECT_EQ(cellText(ActionListViewForm->ActionListGrid, 0, 0), "No actions created...");
  EXPECT_FALSE(cellText(CommStackView->CommStackViewFrame->PacketListGrid, 0, 0).empty());
}

// The popup menu is the only way to name, address, mode and close a slave:
// the Menu key and Shift+F10 open it too.
TEST_F(AccessibleWindowsTest, SlavePopupMenuOpensFromTheKeyboard) {
  TMDIChild* pSlave = pNewSlave(1, "FFF");
  QMenu* pMenu = pSlave->PopupMenu->Items()->pGetImpl()->pSubMenu.get();
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
    QWidget* pFocus = pWidgetOf<QWidget>(pSlave);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(pFocus, &press);
    EXPECT_TRUE(pMenu->isVisible());
    pMenu->hide();
  }
}

QAccessibleInterface* pInterfaceOf(TControl* pControl) {
  return QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(pControl));
}

// Controls go by what they show: a lamp by its port or legend, a window
// without a caption by its text, a table's picture cell by what the picture
// means.
TEST_F(AccessibleWindowsTest, ControlsGoByWhatTheyShow) {
  ChannelSelector->Show();
  VisualDelay->Show();
  ActionLogForm->Show();
  MapViewForm->Show();
  const struct {
    const char* pszWhat;
    QAccessibleInterface* pNode;
    const char* pszName;
  } kNames[] = {
      {"port tool bar lamp", pInterfaceOf(dynamic_cast<TControl*>(run.pForm->FindComponent("ComPort3ConnectionLed"))),
       "Comm Port 3"},
      {"action list legend", pInterfaceOf(ActionListViewForm->IdleLed), "Idle / Not Selected"},
      {"comm stack legend", pInterfaceOf(CommStackView->CommStackViewFrame->PendingLed), "Pending"},
      {"visual delay window", QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(VisualDelay)->window()),
       "Connecting..."},
      {"channel lamp cell",
       QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(ChannelSelector->ChannelListView))
           ->tableInterface()
           ->cellAt(1, 0),
       "Not scanned"},
      // Combo boxes no label names go by what they choose, not by their
      // window's caption.
      {"action log filter", pInterfaceOf(ActionLogForm->SlaveListCombo), "Slave"},
      {"sub band list", pInterfaceOf(ChannelSelector->SubBandSelect), "Sub Band"},
      {"map port selector", pInterfaceOf(MapViewForm->PortSelect), "Port"},
      {"map port selector's text", pInterfaceOf(MapViewForm->PortSelect)->focusChild(), "Port"},
  };
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.pszWhat);
    ASSERT_NE(c.pNode, nullptr);
    EXPECT_EQ(c.pNode->text(QAccessible::Name).toStdString(), c.pszName);
  }
  VisualDelay->Hide();
  ChannelSelector->Close();
  ActionLogForm->Hide();
  MapViewForm->Hide();
}

// A port's controls are heard by the port, whatever marks they show (an
// action's "A", a route's "R", "Automated" on a bar), the marks after the
// name; an extension's ports, named on screen as the base module's are, are
// heard with their module; an analog input's bar reads the value shown
// beside it, in the range it shows; a counter's count and its "C" button go
// by their counter, the button, a Tab stop, telling the count it clears.
TEST_F(AccessibleWindowsTest, PortsAreHeardByTheirPortAndModule) {
  TMDIChild* pSlave = pNewSlave(1, "4FF");
  TVexonPortList* pExtension = pSlave->Ext1->pGetPortList();
  for (std::uint32_t i = 0; i < pExtension->u32GetCount(); ++i) pExtension->pGetPort(i)->vSetEnabled(true);
  TSlaveFrame* pBase = pSlave->Ext0;
  pBase->pGetPort("DI1")->vSetAutomated(true);
  pBase->pGetPort("DI2")->vSetRouted(true);
  pBase->pGetPort("AI1")->vSetAutomated(true);
  pBase->pGetPort("AI1")->vSetValue(TTAnalogPortFrame::RAW_MIN);
  pSlave->Ext1->pGetPort("CI1")->vSetValue(42);
  const struct {
    TControl* pControl;
    const char* pszName;
    const char* pszValue;
    const char* pszDescription;
  } kHeard[] = {
      {pBase->DigitalInputPortFrames[0]->Led, "Digital Input 1", "off", "A"},
      {pBase->DigitalInputPortFrames[1]->Led, "Digital Input 2", "off", "R"},
      {pBase->DigitalOutputPortFrames[0]->Led, "Digital Output 1", "off", ""},
      {pSlave->Ext1->DigitalOutputPortFrames[0]->Led, "Digital Output 1 (Extension 1)", "off", ""},
      {pBase->AnalogInputPortFrames[0]->ValueBar, "Analog Input 1 [%]", "0", "Automated"},
      {pSlave->Ext1->CounterInputPortFrames[0]->ValueLabel, "Counter Input 1 [Tick] (Extension 1)", "42", ""},
      {pSlave->Ext1->CounterInputPortFrames[0]->ClearValueButton, "Clear Counter Input 1 [Tick] (Extension 1)", "",
       "42"},
  };
  for (const auto& heard : kHeard) {
    SCOPED_TRACE(heard.pszName);
    QAccessibleInterface* pNode = pInterfaceOf(heard.pControl);
    EXPECT_EQ(pNode->text(QAccessible::Name).toStdString(), heard.pszName);
    EXPECT_EQ(pNode->text(QAccessible::Value).toStdString(), heard.pszValue);
    EXPECT_EQ(pNode->text(QAccessible::Description).toStdString(), heard.pszDescription);
  }
  // The screen keeps its texts.
  EXPECT_EQ(pSlave->Ext1->DigitalOutputPortFrames[0]->Label->Caption(), "Digital Output 1");
  EXPECT_EQ(pSlave->Ext1->CounterInputPortFrames[0]->ClearValueButton->Caption(), "C");
  QAccessibleValueInterface* pBar = pInterfaceOf(pBase->AnalogInputPortFrames[0]->ValueBar)->valueInterface();
  ASSERT_NE(pBar, nullptr);
  EXPECT_EQ(pBar->currentValue().toDouble(), pBar->minimumValue().toDouble());
  EXPECT_GT(pBar->maximumValue().toDouble(), pBar->minimumValue().toDouble());
}

// A slider reads as the edit beside it shows its value, and a client that
// sets a value moves it there; the spin arrows beside the frequency bar are
// pressed like the mouse presses them.
TEST_F(AccessibleWindowsTest, SlidersReadTheValuesTheirPanelsShow) {
  TSlaveFrame module(nullptr);
  module.vSetPresent(1);
  TAnalogOutputPortFrame& analog = *module.AnalogOutputPortFrames[0];
  analog.pGetPort()->vSetUnit("%");
  QAccessibleValueInterface* pAnalog = pInterfaceOf(analog.TrackBar)->valueInterface();
  ASSERT_NE(pAnalog, nullptr);
  for (const int iPosition : {660, 1980, 3300}) {
    analog.TrackBar->SetPosition(iPosition);
    EXPECT_DOUBLE_EQ(pAnalog->currentValue().toDouble(), StrToFloat(analog.Edit->Text())) << iPosition;
  }
  EXPECT_EQ(pInterfaceOf(analog.TrackBar)->text(QAccessible::Value), "100 %");
  pAnalog->setCurrentValue(50.0);
  EXPECT_EQ(analog.Edit->Text(), "50");

  TCounterOutputPortFrame& counter = *module.CounterOutputPortFrames[0];
  counter.pGetPort()->vSetAutoMode(true);
  QAccessibleInterface* pFrequency = pInterfaceOf(counter.FreqBar);
  counter.FreqBar->SetPosition(6);
  EXPECT_EQ(pFrequency->valueInterface()->currentValue().toDouble(), 50.0);
  EXPECT_EQ(pFrequency->text(QAccessible::Value), "50 Hz");
  pFrequency->valueInterface()->setCurrentValue(5.0);
  EXPECT_EQ(counter.ValueEdit->Text(), "5");
  QAccessibleInterface* pSpin = pInterfaceOf(counter.FreqSpin);
  ASSERT_EQ(pSpin->childCount(), 2);
  EXPECT_EQ(pSpin->child(0)->text(QAccessible::Name), "Up");
  pSpin->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(bPumpPosted());
  EXPECT_EQ(counter.ValueEdit->Text(), "10");
  pSpin->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(bPumpPosted());
  EXPECT_EQ(counter.ValueEdit->Text(), "5");
}

}  // namespace
