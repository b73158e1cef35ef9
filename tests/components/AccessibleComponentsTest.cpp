// LEDs, value bars and diagrams tell assistive technology their text and
// state, and keep it in step; a listening client hears of each change.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "components/Drawpanel.h"
#include "components/Led.h"
#include "components/Valuebar.h"
#include "platform/Accessibility.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/AccessibilityInternal.h"
#include "platform/Grids.h"
#include "platform/ImgList.h"
#include "platform/InputSimulation.h"
#include "platform/Menus.h"
#include "platform/QtHost.h"
#include "platform/StringList.h"
#include "tests/components/PinnedFont.h"
#include "tests/platform/EventPump.h"
#include "tests/platform/ListeningClient.h"

namespace {

TEST(AccessibleComponentsTest, LedReportsItsTextAndState) {
  TLed led(nullptr, "Log [OFF]", lsRectangle);
  EXPECT_EQ(strAccessibleName(&led), "Log [OFF]");
  EXPECT_EQ(strAccessibleValue(&led), "off");
  EXPECT_FALSE(bAccessibleChecked(&led));
  led.vSetLedState(true);
  led.vSetLedText("Log [ON]");
  EXPECT_EQ(strAccessibleName(&led), "Log [ON]");
  EXPECT_EQ(strAccessibleValue(&led), "on");
  EXPECT_TRUE(bAccessibleChecked(&led));
}

TEST(AccessibleComponentsTest, ValueBarReportsItsTextAndValue) {
  TValueBar bar(nullptr);
  bar.vSetText("Routed");
  bar.vSetValue(42);
  EXPECT_EQ(strAccessibleName(&bar), "Routed");
  EXPECT_EQ(strAccessibleValue(&bar), "42");
  bar.vSetValue(500);  // held to Max
  EXPECT_EQ(strAccessibleValue(&bar), "100");
  // A design bar shows where the alarm zones lie: a picture, not a value
  // to raise or lower.
  bar.vSetShowDesignBar(true);
  QAccessibleInterface* pBar = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&bar));
  EXPECT_EQ(pBar->role(), QAccessible::Graphic);
  bar.vSetLowPoint(25);
  EXPECT_EQ(pBar->valueInterface(), nullptr);
  EXPECT_EQ(strAccessibleValue(&bar), "low alarm below 25, high alarm above 80");
}

TEST(AccessibleComponentsTest, DiagramReportsItsIconsAndLinks) {
  vPinTestFont();
  TDrawPanel panel(nullptr);
  panel.SetBounds(0, 0, 200, 150);
  panel.CreateIcon("A1", "Pump", 10, 10, -1);
  panel.CreateIcon("B2", "", 100, 60, -1);
  panel.CreateLink("A1", "B2", "DO1");
  panel.Canvas()->Pixels(0, 0);  // reading renders the panel as it shows
  EXPECT_EQ(strAccessibleName(&panel), "Diagram");
  EXPECT_EQ(strAccessibleValue(&panel), "Pump, B2");
  EXPECT_EQ(strAccessibleDescription(&panel), "Pump -> B2 (DO1)");
  // Each icon is a child of its own, where it shows; pressing one selects it
  // as a click does.
  QAccessibleInterface* pPanel = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&panel));
  std::vector<QAccessibleInterface*> icons;
  for (int i = 0; i < pPanel->childCount(); ++i) {
    if (pPanel->child(i)->object() == nullptr) icons.push_back(pPanel->child(i));
  }
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0]->text(QAccessible::Name), "Pump");
  EXPECT_EQ(icons[1]->text(QAccessible::Name), "B2");
  EXPECT_EQ(pPanel->indexOfChild(icons[1]), pPanel->childCount() - 1);
  const QPoint centre = icons[1]->rect().center();
  EXPECT_EQ(pPanel->childAt(centre.x(), centre.y()), icons[1]);
  ASSERT_TRUE(icons[1]->actionInterface() != nullptr);
  icons[1]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(bPumpPosted());
  ASSERT_EQ(panel.u32GetActiveIconCount(), 1u);
  EXPECT_EQ(panel.pGetActiveIconNameList()->Strings(0), "B2");
}

// A listening client hears of every change it reads: an LED's state, a value
// bar's value, a popup item's tick set and cleared.
TEST(AccessibleComponentsTest, ChangesReachAListeningClient) {
  TForm form(nullptr);
  form.SetCaption("Slave 1");
  TLed led(&form, "Operation", lsRectangle);
  led.SetParent(&form);
  TValueBar bar(&form);
  bar.SetParent(&form);
  bar.vSetText("Analog Input 1");
  form.Show();
  TPopupMenu menu(nullptr);
  TMenuItem* pItem = menu.Items()->pAddItem("Auto", nullptr);
  TListeningClient client;
  ASSERT_TRUE(QAccessible::isActive());
  const struct {
    std::function<void()> change;
    TListeningClient::THeard expected;
  } cases[] = {
      {[&] { led.vSetLedState(true); }, {QAccessible::StateChanged, "Operation"}},
      {[&] { bar.vSetValue(42); }, {QAccessible::ValueChanged, "Analog Input 1"}},
      {[&] { pItem->SetChecked(true); }, {QAccessible::StateChanged, "Auto"}},
      {[&] { pItem->SetChecked(false); }, {QAccessible::StateChanged, "Auto"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.second.toStdString());
    client.heard.clear();
    c.change();
    EXPECT_TRUE(client.bHears(c.expected));
  }
}

// A slave window's indicator through one poll: its text changes three
// times and it is disabled and enabled again. A reader hears the text it
// ends with, once, and nothing of a change undone: a lamp switched after
// each step is the sentinel, heard after whatever the indicator told.
TEST(AccessibleComponentsTest, ChangesWithinAMomentAreToldOnceAsTheyEnd) {
  // Its own title names the window, as its activation is told.
  TForm form(nullptr);
  form.SetCaption("Slave 1");
  TLed led(&form, "Operation", lsRectangle);
  led.SetParent(&form);
  TLed sentinel(&form, "Sentinel", lsRectangle);
  sentinel.SetParent(&form);
  form.Show();
  TListeningClient client;
  const struct {
    const char* pszCase;
    std::function<void()> change;
    std::size_t szNames;
  } cases[] = {
      {"texts in turn", [&] {
         led.vSetLedText("Waiting Delivery");
         led.vSetLedText("Packet Sent");
         led.vSetLedText("Operation 2");
       }, 1},
      {"a text changed and back", [&] {
         led.vSetLedText("Waiting Delivery");
         led.vSetLedText("Operation 2");
       }, 0},
      {"disabled and enabled", [&] {
         led.vSetEnabled(false);
         led.vSetEnabled(true);
       }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    client.heard.clear();
    c.change();
    sentinel.vSetLedState(!sentinel.bGetLedState());
    ASSERT_TRUE(client.bHears({QAccessible::StateChanged, "Sentinel"}));
    const auto szOfIndicator = [&](QAccessible::Event kind) {
      return std::count(client.heard.begin(), client.heard.end(), TListeningClient::THeard{kind, "Operation 2"});
    };
    EXPECT_EQ(client.szCount(QAccessible::NameChanged), c.szNames);
    EXPECT_EQ(szOfIndicator(QAccessible::NameChanged), static_cast<std::ptrdiff_t>(c.szNames));
    EXPECT_EQ(szOfIndicator(QAccessible::StateChanged), 0);
  }
}

// What does not show tells nothing: a hidden window's heartbeat lamp
// blinked on, heard by a reader that cannot read it. What it shows is kept
// as told all the same, so that a change once the window shows is heard,
// even one back to what was heard before it hid. A lamp switched in a
// window that shows is the sentinel, heard after whatever the lamp told.
TEST(AccessibleComponentsTest, AHiddenWindowTellsNothingUntilItShows) {
  TForm shown(nullptr);
  shown.SetCaption("Slave 1");
  TLed sentinel(&shown, "Sentinel", lsRectangle);
  sentinel.SetParent(&shown);
  shown.Show();
  TForm actions(nullptr);
  actions.SetCaption("Action List");
  TLed heartbeat(&actions, "11:59:59", lsRectangle);
  heartbeat.SetParent(&actions);
  TListeningClient client;
  using THeardOfHeartbeat = std::vector<std::pair<QAccessible::Event, std::string>>;
  const auto told = [](const char* pszTime) {
    return THeardOfHeartbeat{{QAccessible::NameChanged, pszTime}, {QAccessible::StateChanged, pszTime}};
  };
  const struct {
    bool bShows;
    const char* pszTime;
    THeardOfHeartbeat heard;
  } cases[] = {
      {true, "12:00:00", told("12:00:00")},
      {false, "12:00:01", {}},
      {true, "12:00:00", told("12:00:00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszTime);
    actions.SetVisible(c.bShows);
    client.heard.clear();
    heartbeat.vSetLedState(!heartbeat.bGetLedState());
    heartbeat.vSetLedText(c.pszTime);
    sentinel.vSetLedState(!sentinel.bGetLedState());
    ASSERT_TRUE(client.bHears({QAccessible::StateChanged, "Sentinel"}));
    THeardOfHeartbeat heard;
    for (const auto& [kind, qsName] : client.heard) {
      if (qsName.startsWith("1")) heard.emplace_back(kind, qsName.toStdString());
    }
    EXPECT_EQ(heard, c.heard);
  }
}

// A map's diagram on a form of its own, 150 pixels high, in the pinned font.
struct TMapDiagram {
  explicit TMapDiagram(int iWidth) {
    vPinTestFont();
    form.SetCaption("Map View");
    panel.SetParent(&form);
    panel.SetBounds(0, 0, iWidth, 150);
  }
  TForm form{nullptr};
  TDrawPanel panel{&form};
};

// An icon a reader heard focused in a diagram that has the focus, deleted
// (the map's Delete key) or chosen away by a click on empty space: the
// focus is told on the diagram, where the keys go on, and a deleted icon is
// told gone. A reader was left on an icon no longer there or no longer
// chosen.
TEST(AccessibleComponentsTest, ADiagramTellsTheFocusBackAsItsIconGoesOrIsLeft) {
  struct TCase {
    const char* pszWhat;
    std::function<void(TDrawPanel&)> leave;
    std::size_t szGone;
  };
  const std::vector<TCase> cases = {
      {"deleted", [](TDrawPanel& panel) { panel.DelActiveIcon(); }, 1},
      {"left by a click on empty space", [](TDrawPanel& panel) { vSimulateClick(&panel, mbLeft, 150, 120); }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    TMapDiagram map(200);
    TForm& form = map.form;
    TDrawPanel& panel = map.panel;
    panel.CreateIcon("A1", "Pump", 40, 40, -1);
    form.Show();
    panel.SetFocus();
    QWidget* pPanelWidget = pWidgetOf<QWidget>(&panel);
    ASSERT_TRUE(bPumpUntil([&] { return pPanelWidget->hasFocus(); }));
    QAccessibleInterface* pPanel = QAccessible::queryAccessibleInterface(pPanelWidget);
    TListeningClient client;
    panel.vSetActiveIcon("A1");
    // The reader holds the icon it heard focused.
    ASSERT_TRUE(client.bHears({QAccessible::Focus, "Pump"}));
    client.heard.clear();
    c.leave(panel);
    EXPECT_TRUE(client.bHears({QAccessible::Focus, pPanel->text(QAccessible::Name)}));
    EXPECT_EQ(client.szCount(QAccessible::Focus), 1u);
    EXPECT_EQ(client.szCount(QAccessible::ObjectDestroyed), c.szGone);
    EXPECT_EQ(client.szDropped, 0u);
    EXPECT_EQ(pPanel->focusChild(), pPanel);
    form.Hide();
  }
}

// A diagram's icon is one object to a reader for as long as it lasts, by
// the id the panel gives it, whatever its name (two may share one): the
// first of two icons of one name, deleted, is told gone itself, and the
// icons a reader holds keep their objects and names; a new label is told
// as that icon's new name.
TEST(AccessibleComponentsTest, ADiagramsIconsStayTheObjectsAReaderHolds) {
  TMapDiagram map(300);
  TForm& form = map.form;
  TDrawPanel& panel = map.panel;
  panel.CreateIcon("A1", "", 40, 40, -1);
  panel.CreateIcon("A1", "", 120, 40, -1);
  panel.CreateIcon("B2", "Pump", 200, 40, -1);
  form.Show();
  QWidget* pPanelWidget = pWidgetOf<QWidget>(&panel);
  ASSERT_TRUE(bPumpUntil([&] { return pPanelWidget->window()->windowHandle()->isExposed(); }));
  TListeningClient client;
  panel.Repaint();
  QAccessibleInterface* pPanel = QAccessible::queryAccessibleInterface(pPanelWidget);
  std::vector<QAccessible::Id> held;
  for (int i = 0; i < pPanel->childCount(); ++i) {
    if (pPanel->child(i)->object() == nullptr) held.push_back(QAccessible::uniqueId(pPanel->child(i)));
  }
  ASSERT_EQ(held.size(), 3u);
  client.heard.clear();
  panel.DelIcon("A1");
  panel.GetIconObject("B2")->strLabel = "Valve";
  panel.Repaint();
  EXPECT_EQ(client.heard, (std::vector<TListeningClient::THeard>{{QAccessible::ObjectDestroyed, ""},
                                                                 {QAccessible::NameChanged, "Valve"}}));
  EXPECT_EQ(client.szDropped, 0u);
  EXPECT_EQ(QAccessible::accessibleInterface(held[0]), nullptr);
  for (const auto& [id, qsName] : {std::pair(held[1], QString("A1")), std::pair(held[2], QString("Valve"))}) {
    QAccessibleInterface* pIcon = QAccessible::accessibleInterface(id);
    ASSERT_NE(pIcon, nullptr) << qsName.toStdString();
    EXPECT_EQ(pIcon->text(QAccessible::Name), qsName);
  }
  form.Hide();
}

// A grid whose rows come and go (a log, the comm stack's packets each
// second) keeps the cell objects of the rows that stay: a reader keeps its
// place, and what it holds is never a deleted object.
TEST(AccessibleComponentsTest, GridKeepsTheCellsOfRowsThatStay) {
  TDrawGrid grid(nullptr);
  grid.SetBounds(0, 0, 400, 300);
  grid.SetColCount(3);
  grid.SetRowCount(4);
  grid.OnGetCellText = [](int col, int row) { return IntToStr(col) + "," + IntToStr(row); };
  QAccessibleTableInterface* pTable = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&grid))->tableInterface();
  ASSERT_NE(pTable, nullptr);
  TListeningClient client;
  const QAccessible::Id idKept = QAccessible::uniqueId(pTable->cellAt(2, 1));
  const QAccessible::Id idLastRow = QAccessible::uniqueId(pTable->cellAt(3, 1));
  const struct {
    const char* pszChange;
    std::function<void()> change;
    bool bLastRowStays;
  } cases[] = {
      {"rows added", [&] { grid.SetRowCount(10); }, true},
      {"columns taken", [&] { grid.SetColCount(2); }, true},
      {"rows taken", [&] { grid.SetRowCount(3); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszChange);
    c.change();
    EXPECT_EQ(QAccessible::uniqueId(pTable->cellAt(2, 1)), idKept);
    EXPECT_EQ(pTable->cellAt(2, 1)->text(QAccessible::Name), "1,2");
    EXPECT_EQ(QAccessible::accessibleInterface(idLastRow) != nullptr, c.bLastRowStays);
  }
  // The cell under a point is found by where it shows.
  QAccessibleInterface* pCell = pTable->cellAt(2, 1);
  const QPoint centre = pCell->rect().center();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&grid))->childAt(centre.x(), centre.y()), pCell);
}

// A field tells a reader of its text only when it changes: a new slave
// window refilled the route editor's lists below their texts and set its
// fields again, each a text replaced by itself, over a thousand events in a
// second. A text that changes is the sentinel.
TEST(AccessibleComponentsTest, AFieldTellsOnlyAChangeOfItsText) {
  TForm form(nullptr);
  TEdit edit(&form);
  edit.SetParent(&form);
  edit.SetText("100");
  TComboBox combo(&form);
  combo.SetParent(&form);
  combo.SetStyle(csDropDown);
  combo.SetText("Select source...");
  combo.Items()->Add("Slave 1->Digital Input 1");
  form.Show();
  TListeningClient client;
  edit.SetText("100");
  combo.SetText("Select source...");
  combo.Items()->Add("Slave 1->Digital Input 2");
  combo.Items()->Insert(0, "Slave 1->Analog Input 1");
  EXPECT_EQ(combo.Text(), "Select source...");
  edit.SetText("0");
  ASSERT_TRUE(bPumpUntil([&] { return client.szCount(QAccessible::TextUpdated) > 0; }));
  EXPECT_EQ(client.szCount(QAccessible::TextUpdated), 1u);
}

// A row that stops being a header row (the empty action list's note in its
// titles' row) is told gone and read anew: a reader holding its cells kept
// calling the note a column header.
TEST(AccessibleComponentsTest, GridRenewsTheCellsOfARowThatChangesRole) {
  TDrawGrid grid(nullptr);
  grid.SetBounds(0, 0, 400, 300);
  grid.SetRowCount(3);
  grid.SetFixedRows(1);
  grid.OnGetCellText = [](int col, int row) { return IntToStr(col) + "," + IntToStr(row); };
  QAccessibleTableInterface* pTable = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&grid))->tableInterface();
  ASSERT_NE(pTable, nullptr);
  TListeningClient client;
  const QAccessible::Id idTitle = QAccessible::uniqueId(pTable->cellAt(0, 0));
  ASSERT_EQ(pTable->cellAt(0, 0)->role(), QAccessible::ColumnHeader);
  grid.SetRowCount(1);
  EXPECT_EQ(QAccessible::accessibleInterface(idTitle), nullptr);
  EXPECT_EQ(client.szCount(QAccessible::ObjectDestroyed), 1u);
  EXPECT_EQ(pTable->cellAt(0, 0)->role(), QAccessible::Cell);
}

// A list view changed in place (a channel's row after a scan) keeps the
// cells a reader holds, under the row of its column titles, and tells each
// cell whose name changed once: by its text, or by its image while it has
// no text. A cell set to its own text tells nothing; a row deleted tells its
// cells gone, and the rows before it stay.
TEST(AccessibleComponentsTest, ListViewTellsTheCellsItChangesInPlace) {
  TImageList images(nullptr);
  TBitmap lamp;
  lamp.SetSize(16, 16);
  images.Add(&lamp);
  images.Add(&lamp);
  TListView list(nullptr);
  list.SetBounds(0, 0, 400, 300);
  list.AddColumn("", 20);
  list.AddColumn("RSSI", 80);
  list.SetSmallImages(&images);
  list.SetImageNames({"Not scanned", "Usable"});
  for (int i = 0; i < 3; ++i) list.AddItem("", {"????"}, 0);
  QAccessibleTableInterface* pTable = QAccessible::queryAccessibleInterface(pWidgetOf<QWidget>(&list))->tableInterface();
  ASSERT_NE(pTable, nullptr);
  ASSERT_EQ(pTable->rowCount(), 4);
  EXPECT_EQ(pTable->cellAt(0, 1)->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(pTable->cellAt(0, 1)->text(QAccessible::Name), "RSSI");
  QAccessibleInterface* pLamp = pTable->cellAt(2, 0);
  QAccessibleInterface* pReading = pTable->cellAt(2, 1);
  EXPECT_EQ(pLamp->text(QAccessible::Name), "Not scanned");
  EXPECT_EQ(pTable->cellAt(1, 1)->text(QAccessible::Name), "????");
  const QAccessible::Id idLastRow = QAccessible::uniqueId(pTable->cellAt(3, 1));
  TListeningClient client;
  list.SetItemText(1, 1, "-95 dBm");
  list.SetItemText(1, 1, "-95 dBm");
  list.SetItemText(0, 1, "????");
  list.SetItemImageIndex(1, 1);
  list.SetItemImageIndex(1, 1);
  list.DeleteItem(2);
  std::vector<TListeningClient::THeard> told;
  std::copy_if(client.heard.begin(), client.heard.end(), std::back_inserter(told), [](const auto& event) {
    return event.first == QAccessible::NameChanged || event.first == QAccessible::ObjectDestroyed;
  });
  EXPECT_EQ(told, (std::vector<TListeningClient::THeard>{{QAccessible::NameChanged, "-95 dBm"},
                                                         {QAccessible::NameChanged, "Usable"},
                                                         {QAccessible::ObjectDestroyed, ""}}));
  EXPECT_EQ(client.szDropped, 0u);
  EXPECT_EQ(pTable->cellAt(2, 0), pLamp);
  EXPECT_EQ(pTable->cellAt(2, 1), pReading);
  EXPECT_EQ(QAccessible::accessibleInterface(idLastRow), nullptr);
  list.SetSmallImages(nullptr);
}

}  // namespace
