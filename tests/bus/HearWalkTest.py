"""The windows a reader opens from the desk, heard by the event listener as
they open and change: the slave window's dialogs (safe mode, unit
conversion, a new slave's type, the Time mode's time) and its layouts,
every page of the settings window, the action editor with each kind of
action, a pop-up action's box as an analog input's alarm fires it, and the
map's icon of an input as it switches.

Each test checks what it hears itself; the walk's harness checks every
event of each test as a reader takes it (busdesk.faults_heard): the focus
lands on a control of each window that opens, a box's on its button,
nothing is told replaced by itself, and Qt drops nothing with a warning.
One desk, one Vexon 100 (its analog inputs raise the alarm), for them all.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import CONTAINERS, DeskWalk, Node, gained_focus  # noqa: E402

# The slave's inputs: all off, the analog inputs low; then the first one at
# its full range, past its alarm limit.
QUIET = "inputs 1 0100100"
ALARM = "inputs 1 0FFF100"
# The first digital input on, the analog inputs low.
SWITCHED = "inputs 1 1100100"
INPUT = "Slave 1->Digital Input 1"
COLOURS = ["Label colour " + colour for colour in ("lime", "yellow")]
# Each kind of action the editor offers, and the fields it shows, in Tab's
# order, each heard by its label.
ACTION_KINDS = (
    ("Change digital output port UP", [("combo box", "Digital output port")]),
    ("Change digital output port DOWN", [("combo box", "Digital output port")]),
    ("Change digital output port STATE", [("combo box", "Digital output port")]),
    ("Execute external program", [("text", "Program name"), ("push button", "Browse..."),
                                  ("text", "Program parameters")]),
    ("Send E-Mail", [("text", "E-mail subject"), ("text", "E-mail message"), ("text", "E-mail receiver address")]),
    ("Show PopUp Message", [("combo box", "Popup message type"), ("text", "Popup message text")]),
)
SETTINGS_PAGES = ["Auto Boot", "Alarm", "Layout", "E-Mail", "Vod Odavovi", "Route", "Security"]


class HearWalkTest(DeskWalk):
    LISTEN = True

    # ---- helpers

    def modem(self, line):
        self.desk.modem.stdin.write((line + "\n").encode())
        self.desk.modem.stdin.flush()

    def opened(self, title, since, role=None):
        """The window of that title heard activated after the mark since,
        and the focus heard landing on a control of it (its role, when
        given): that focus event."""
        activated, _ = self.desk.wait_event(lambda event: event["type"] == "window:activate" and
                                            event["name"] == title, "%r heard activated" % title, since)
        _, focus = self.desk.wait_event(lambda event: gained_focus(event) and event["role"] not in CONTAINERS,
                                        "the focus heard landing in %r" % title, activated)
        if role is not None:
            self.assertEqual(focus["role"], role, focus)
        return focus

    # ---- the walks

    def test_the_slave_windows_dialogs_and_modes_are_heard(self):
        self.choose_update_mode("Manual")
        for item, downs, title in (("Safe Mode Settings", 2, "Slave 1 - Safe Mode Settings"),
                                   ("Unit Conversion", 5, "Slave 1")):
            with self.subTest(window=title):
                since = self.desk.mark()
                self.open_from_slave_popup(item, downs)
                self.opened(title, since)
                self.tab_to("push button", "Close")
                self.desk.press("space")
                self._wait_at_rest()
        # A new slave's type.
        since = self.desk.mark()
        self.desk.press("Ctrl+N")
        self.opened("Choose Slave Type", since, "radio button")
        self.desk.press("Escape")
        self._wait_at_rest()
        # The Time mode asks its time as it is chosen.
        since = self.desk.mark()
        self.open_slave_popup()
        self.through_menus("Down", "Down", "Down")
        self.focus_on("menu item", "Update Mode")
        self.through_menus("Right")
        self.focus_on("menu item", "Manual")
        self.choose(["Down"], "Time")
        self.assertEqual(self.opened("Select time", since)["name"], "Hours")
        self.desk.press("Escape")
        self._wait_at_rest()
        # A layout that hides the outputs, and back.
        for style, downs in (("Output only", 2), ("Normal", 0)):
            self.open_slave_popup()
            # Update Time shows only in the Time mode.
            while Node(self.desk.focused()).name != "Layout Style":
                self.through_menus("Down")
            self.through_menus("Right")
            self.focus_on("menu item", "Normal")
            self.choose(["Down"] * downs, style)
            self.back_in_slave_window()
        self.choose_update_mode("Manual")

    def test_every_settings_page_is_heard(self):
        since = self.desk.mark()
        self.through_menus("Alt+F", "Right", "Up")
        self.focus_on("menu item", "Settings")
        self.desk.press("Return")
        self.opened("Settings", since, "push button")
        self.tab_to("page tab", SETTINGS_PAGES[0])
        for page in SETTINGS_PAGES[1:] + SETTINGS_PAGES[:1]:
            since = self.desk.mark()
            self.desk.press("Ctrl+Tab")
            self.desk.wait_event(lambda event: gained_focus(event) and event["role"] == "page tab" and
                                 event["name"] == page, "the page %r heard" % page, since)
        self.desk.press("Escape")
        self._wait_at_rest()

    def test_a_pop_up_action_is_heard_as_an_alarm_fires_it(self):
        """An action shows a pop-up when an analog input's alarm comes on:
        its box is heard as an alert with its text, the focus on its
        button, as the input passes its limit, and is answered by keys."""
        self.modem(QUIET)
        self.new_action("Critically High analog value alarm ON", "Analog input port", "Slave 1->Analog Input 1")
        self.choose_listed("Show PopUp Message")
        self.tab_to("text", "Popup message text")
        self.desk.type_text("Pump pressure high")
        self.focus("the message typed", lambda n: n.name == "Popup message text" and n.text == "Pump pressure high")
        self.press_on("push button", "Ok")
        self.desk.wait_window("Action List")
        self.leave_window()
        since = self.desk.mark()
        self.modem(ALARM)
        activated, event = self.desk.wait_event(lambda event: event["type"] == "window:activate" and
                                                event["role"] == "alert", "the pop-up heard", since, bound=120)
        _, focus = self.desk.wait_event(gained_focus, "the focus heard in the pop-up", activated)
        self.assertEqual((focus["role"], focus["name"]), ("push button", "OK"))
        self.assertIsNotNone(self.desk.find(self.desk.active_window(), "label", "Pump pressure high"))
        self.modem(QUIET)
        self.answer("OK")
        self._wait_at_rest()
        # The action goes again.
        self.open_action_list()
        self.tab_to("table cell")
        self.desk.press("space")
        self.press_on("push button", "Delete")
        self.tab_to("table cell")
        self.leave_window()

    def test_each_kind_of_action_is_heard_with_its_fields(self):
        """In the action editor, each kind of action chosen is heard as the
        type's new choice, and Tab hears each of its fields by its label,
        as the reader's own copy of them names them."""
        action_type = self.new_action("No response from slave alarm ON", "Slave", "Slave 1").accessible
        told = {action_type.path, action_type.getChildAtIndex(0).path}
        for kind, fields in ACTION_KINDS:
            with self.subTest(kind=kind):
                since = self.desk.mark()
                self.choose_listed(kind)
                self.desk.wait_event(lambda event: event.get("path") in told and
                                     event["type"] in ("object:selection-changed",
                                                       "object:property-change:accessible-name"),
                                     "the kind %r heard chosen" % kind, since)
                since = self.desk.mark()
                for role, name in fields:
                    self.moved_by("Tab")
                    self.desk.wait_event(lambda event: gained_focus(event) and (event["role"], event["name"]) ==
                                         (role, name), "%s %r heard" % (role, name), since)
                self.tab_to("combo box", "Action type")
        self.desk.press("Escape")
        self.desk.wait_window("Action List")
        self.leave_window()

    def test_the_map_tells_an_icon_as_its_input_switches(self):
        """The map's icon of a digital input is heard by its port with its
        state, heard changing as the input switches by itself, and heard
        gone as it is deleted, itself: the icon of another port, added
        after it, stays the object a reader holds, with its name. The label
        colours say their colour, the chosen one heard checked."""
        self.modem(QUIET)
        self.open_view(["Alt+W", "Down", "Down", "Down"], "Show Map View", "Map View")
        for _ in range(20):
            port = self.focus("the port selector", lambda n: n.name == "Port").text
            if port == INPUT:
                break
            self.desk.press("Down")
            self.focus("another port chosen", lambda n: n.name == "Port" and n.text != port)
        self.press_on("push button", "Add Port To Map")
        self.tab_to("text", "Port")
        self.desk.press("Down")
        other = self.focus("another port chosen", lambda n: n.name == "Port" and
                           n.text not in ("Select port...", "", INPUT)).text
        self.press_on("push button", "Add Port To Map")
        diagram = self.tab_to("image", "Diagram").accessible
        kept = self.desk.wait(lambda: self.desk.find(diagram, "image", other), "the other port's icon")
        kept_path = kept.path
        since = self.desk.mark()
        self.desk.press("space")
        _, icon = self.desk.wait_event(lambda event: gained_focus(event) and event["name"] == INPUT,
                                       "the icon heard chosen", since)
        chosen = self.desk.focused()
        self.assertEqual(chosen.path, icon["path"])
        for line, state in ((SWITCHED, "on"), (QUIET, "off")):
            since = self.desk.mark()
            self.modem(line)
            # The event names what changed; the reader reads it anew.
            self.desk.wait_event(lambda event: event["type"] == "object:property-change:accessible-description" and
                                 event["path"] == icon["path"], "the icon's state heard changing", since, bound=120)
            self.desk.wait(lambda: chosen.description == state, "the icon read %s" % state)
        # Deleted, the icon is heard gone from the diagram, and the focus it
        # had heard back on the diagram, where the keys go on.
        since = self.desk.mark()
        self.desk.press("Delete")
        self.desk.wait_event(lambda event: event["type"] == "object:children-changed:remove" and
                             event["path"] == diagram.path and isinstance(event["data"], dict) and
                             event["data"]["path"] == icon["path"],
                             "the icon heard gone", since)
        self.desk.wait_event(lambda event: gained_focus(event) and event["path"] == diagram.path,
                             "the focus heard back on the diagram", since)
        self.desk.wait(lambda: self.desk.find(self.desk.active_window(), "image", INPUT) is None, "the icon deleted")
        self.assertEqual(self.desk.find(diagram, "image", other).path, kept_path,
                         "the other icon is still the object a reader holds")
        # The other icon goes too, as the map was.
        since = self.desk.mark()
        self.desk.press("space")
        self.desk.wait_event(lambda event: gained_focus(event) and event["path"] == kept_path,
                             "the other icon heard chosen", since)
        since = self.desk.mark()
        self.desk.press("Delete")
        self.desk.wait_event(lambda event: event["type"] == "object:children-changed:remove" and
                             event["path"] == diagram.path and isinstance(event["data"], dict) and
                             event["data"]["path"] == kept_path,
                             "the other icon heard gone", since)
        for colour in COLOURS[1], COLOURS[0]:
            self.tab_to("push button", colour)
            since = self.desk.mark()
            self.desk.press("space")
            self.desk.wait_event(lambda event: event["type"] == "object:state-changed:checked" and
                                 event["name"] == colour and event["detail1"] == 1,
                                 "%s heard chosen" % colour, since)
        self.leave_window()

    def test_a_channel_scanned_is_heard_changing_in_its_row(self):
        """The channel selector's list, a channel chosen by keys and fast
        scanned from the list's menu: the cells of its row are heard taking
        the scan's lamp, time and reading in place. Every cell a reader
        holds stays the object it was, none is heard gone, and the focus and
        selection stay on the channel."""
        self.open_channel_selector()
        selector = self.desk.wait_window("Channel Selector")
        self.press_on("push button", "Check Current Channel")
        self.desk.wait(lambda: self.desk.find(selector, "label", lambda name: name.startswith("Current Channel ") and
                                             "?" not in name), "the current channel heard")
        self.tab_to("table cell")
        chosen = self.moved_by("Down", lambda node: node.getRoleName() == "table cell")
        table = chosen.parent
        cells = table.queryTable()
        row = cells.getRowAtIndex(chosen.getIndexInParent())

        def paths():
            return [[cells.getAccessibleAt(r, column).path for column in range(cells.nColumns)]
                    for r in range(cells.nRows)]
        held = paths()
        self.assertEqual(held[row][0], chosen.path, "the focused cell is the one the list holds in its place")
        lamp, _, time, reading = held[row][:4]
        self.assertEqual([Node(cells.getAccessibleAt(row, column)).name for column in (0, 2, 3)],
                         ["Not scanned", "Not scanned", "????"])
        since = self.desk.mark()
        self.desk.press("Menu")
        self.desk.wait(lambda: any(window.getRoleName() == "popup menu" for window in self.desk.windows()),
                       "the list's menu open")
        self.choose(["Down", "Down"], "Fast Scan Channel")
        for path, heard in ((reading, lambda name: name == "-95 dBm"), (lamp, lambda name: name == "Usable"),
                            (time, lambda name: name not in ("", "Not scanned"))):
            self.desk.wait_event(lambda event: event["type"] == "object:property-change:accessible-name" and
                                 event["path"] == path and heard(event["name"]),
                                 "the scanned row's cell %s heard renamed" % path, since, bound=120)
        self.desk.wait(lambda: self.desk.focused().path == chosen.path and "selected" in Node(chosen).states,
                       "the focus back on the scanned channel, selected")
        self.assertEqual(paths(), held)
        # The next row's cell taking the focus is the sentinel: nothing of
        # the list was heard gone or added before it.
        below = self.desk.mark()
        self.desk.press("Down")
        sentinel, _ = self.desk.wait_event(lambda event: gained_focus(event) and event["path"] == held[row + 1][0],
                                           "the next channel heard focused", below)
        self.assertEqual([event for event in self.desk.events(since, sentinel)
                          if event["type"].startswith("object:children-changed") and event["path"] == table.path],
                         [])
        self.desk.press("Escape")
        self._wait_at_rest()
        # The slave polled again, as the desk was.
        self.choose_update_mode("Auto")

    def new_action(self, trigger, subject_label, subject):
        """Opens the action editor for a new action from the action list,
        chooses its trigger and what it watches, and leaves the focus on
        its action type: that node."""
        self.open_action_list()
        since = self.desk.mark()
        self.tab_to("push button", "Create")
        self.desk.press("space")
        self.opened("Action Editor", since, "combo box")
        self.choose_listed(trigger)
        self.desk.press("Tab")
        self.focus_on("combo box", subject_label)
        self.choose_listed(subject)
        self.desk.press("Tab")
        return self.focus_on("combo box", "Action type")

    def choose_listed(self, item):
        """Chooses the item in the focused combo box's list by the arrows."""
        combo = Node(self.desk.focused())
        items = [Node(child).name for child in combo.accessible.getChildAtIndex(0)]
        self.assertIn(item, items)
        while self.choice(combo) != item:
            now = self.choice(combo)
            self.desk.press("Down" if now is None or items.index(now) < items.index(item) else "Up")
            self.desk.wait(lambda: self.choice(combo) != now, "the choice of %r moved from %r" % (combo, now))


if __name__ == "__main__":
    unittest.main(verbosity=2)
