"""The automation windows walked by keys alone, heard over the real bus.

The action list, the action editor with its "Select time" dialog, and the
action log, on a desk of one simulated Vexon 100: each control reached by
Tab and heard by its own label with its value, each operation (create,
choose, edit, delete, log, filter, save) done by keys, and its result heard.
"""
import datetime
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import DeskWalk, Node  # noqa: E402

TRIGGER = ("combo box", "Event trigger type")
SLAVE = ("combo box", "Slave")
ACTION = ("combo box", "Action type")
BUTTONS = [("push button", "Ok"), ("push button", "Cancel")]

# The controls each kind of event shows, after the trigger's own list; the
# ON and OFF triggers of a kind show the same.
EVENTS = (
    ("Time", [("combo box", "Time type"), ("push button", "Time")]),
    ("No response from slave alarm OFF", [SLAVE]),
    ("Digital input port state changed to UP", [("combo box", "Digital input port")]),
    ("Critically High analog value alarm ON", [("combo box", "Analog input port")]),
)

# Each kind of action: the controls it shows after its type, with what the
# operator gives each (a choice of a list, or a text typed), and the list's
# other texts reached by Tab and left as they are; then, where it takes
# them, the text a placeholder pressed goes into at its caret, and what it
# holds then.
OUTPUT = ("combo box", "Digital output port")
ACTIONS = (
    ("Change digital output port UP", [(OUTPUT, "Slave 1->Digital Output 1")], None),
    ("Change digital output port DOWN", [(OUTPUT, "Slave 1->Digital Output 2")], None),
    ("Change digital output port STATE", [(OUTPUT, "Slave 1->Digital Output 3")], None),
    # The program is chosen in the open dialog of Browse..., in the
    # program's own directory.
    ("Execute external program", [(("text", "Program name"), None), (("push button", "Browse..."), "parvolane"),
                                  (("text", "Program parameters"), "-d ")],
     ("Program parameters", "-d $Date")),
    ("Send E-Mail", [(("text", "E-mail subject"), "Pump"), (("text", "E-mail message"), "Pump stopped at "),
                     (("text", "E-mail receiver address"), "operator@example.com")],
     ("E-mail message", "Pump stopped at $Date")),
    # A pop-up's text shows the placeholders and takes none.
    ("Show PopUp Message", [(("combo box", "Popup message type"), "Warning"),
                            (("text", "Popup message text"), "Pump stopped")], None),
)
# The placeholders the event of no response offers, after the texts: each a
# button that Space presses.
PLACEHOLDERS = [("push button", name) for name in ("$SlaveName", "$Date", "$Time", "$SlaveAlarmType")]
TEXT_ACTIONS = ("Execute external program", "Send E-Mail", "Show PopUp Message")


class ActionWalkTest(DeskWalk):
    # ---- helpers

    def choose_in_list(self, combo, item):
        """Chooses the item of a focused combo box by the arrows, each
        choice heard before the next key."""
        items = [Node(child).name for child in combo.accessible.getChildAtIndex(0)]
        self.assertIn(item, items)
        while self.choice(combo) != item:
            now = self.choice(combo)
            key = "Down" if now is None or items.index(now) < items.index(item) else "Up"
            self.desk.press(key)
            self.desk.wait(lambda: self.choice(combo) != now, "%s to move %r's choice from %r" % (key, combo, now))
        return combo

    def give(self, control, value):
        """The focused control given its value by keys, and heard with it."""
        node = self.focus_on(*control)
        if node.role == "combo box":
            self.choose_in_list(node, value)
        elif node.role == "push button":
            # A file named in the dialog the button opens, and heard in the
            # field before the button.
            self.desk.press("space")
            self.desk.wait_window("Open")
            self.focus_on("text", "File name:")
            self.desk.type_text(value)
            self.focus("the file's name typed", lambda n: n.text == value)
            self.desk.press("Return")
            self.desk.wait_window("Action Editor")
            self.focus_on(*control, "the focus back on %r" % control[1])
            self.desk.press("Shift+Tab")
            self.focus("the file heard chosen", lambda n: n.role == "text" and n.text.endswith(os.sep + value))
        else:
            self.desk.type_text(value)
            self.focus("%r heard with %r" % (control, value), lambda n: n.name == control[1] and n.text == value)

    def open_editor(self, button):
        self.tab_to("push button", button)
        self.desk.press("space")
        self.desk.wait_window("Action Editor")
        return self.focus_on(*TRIGGER, "the editor open at its trigger type")

    def start_action(self):
        """The editor opened by Create, with an event of no response from
        the slave, and the focus on the action type."""
        self.choose_in_list(self.open_editor("Create"), "No response from slave alarm ON")
        self.desk.press("Tab")
        self.choose_in_list(self.focus_on(*SLAVE), "Slave 1")
        self.desk.press("Tab")
        return self.focus_on(*ACTION)

    def place(self):
        """The focused cell's row and its grid's number of rows (row 0 holds
        the headings); None while no cell has the focus."""
        node = self.desk.focused()
        if node is None or node.getRoleName() != "table cell":
            return None
        table = node.parent.queryTable()
        return table.getRowAtIndex(node.getIndexInParent()), table.nRows

    def on_row(self, last):
        """The focused cell's place while it is on its grid's first (or
        last) row."""
        place = self.place()
        return place if place is not None and place[0] == (place[1] - 1 if last else 1) else None

    def row_heard(self, key, last=False):
        """The first (or last) row of the grid, gone to by the key, each of
        its cells heard as the arrows go along it."""
        self.desk.press(key)
        self.desk.wait(lambda: self.on_row(last), "%s to go to the %s row" % (key, "last" if last else "first"))
        cell = self.desk.focused()
        # From the cell the operator stood on, back to the row's start.
        for _ in range(cell.parent.queryTable().getColumnAtIndex(cell.getIndexInParent())):
            cell = self.moved_by("Left")
        cells = [Node(cell).name]
        while len(cells) < cell.parent.queryTable().nColumns:
            cell = self.moved_by("Right")
            cells.append(Node(cell).name)
        return cells

    def delete_rows(self):
        """Deletes the list's actions one by one, by keys, each gone and the
        list heard right afterwards."""
        grid = self.tab_to("table cell")
        while grid.name != "No actions created...":
            self.desk.press("space")
            self.focus("the row heard chosen", lambda n: n.role == "table cell" and "selected" in n.states)
            self.tab_to("push button", "Delete")
            self.desk.press("space")
            grid = self.focus("the list heard after the delete", lambda n: n.role == "table cell")

    # ---- the walks

    def test_the_editor_shows_each_events_controls(self):
        self.open_action_list()
        trigger = self.open_editor("Create")
        self.assertIsNone(self.choice(trigger))
        # Ok refuses an action without an event, in a box read and answered
        # by keys.
        self.tab_to("push button", "Ok")
        self.desk.press("space")
        self.focus_on("push button", "OK")
        self.assertIsNotNone(self.desk.find(self.desk.active_window(), "label", "Invalid event trigger type!"))
        self.answer("OK")
        self.desk.wait_window("Action Editor")
        self.focus_on("push button", "Ok", "the focus back on Ok")
        trigger = self.tab_to(*TRIGGER)
        for event, controls in EVENTS:
            with self.subTest(event=event):
                self.choose_in_list(trigger, event)
                self.assertEqual([(stop.role, stop.name) for stop in self.tab_round()], [TRIGGER] + controls + BUTTONS)
                trigger = self.focus_on(*TRIGGER)
        self.desk.press("Escape")
        self.desk.wait_window("Action List")
        self.leave_window()

    def test_an_action_of_each_kind_is_created_and_heard(self):
        self.open_action_list()
        for action, controls, placeholder_goes in ACTIONS:
            with self.subTest(action=action):
                self.choose_in_list(self.start_action(), action)
                placeholders = PLACEHOLDERS if action in TEXT_ACTIONS else []
                stops = [(stop.role, stop.name) for stop in self.tab_round()]
                self.assertEqual(stops, [ACTION] + [control for control, _ in controls] + placeholders + BUTTONS +
                                 [TRIGGER, SLAVE])
                for control, value in controls:
                    self.tab_to(*control)
                    if value is not None:
                        self.give(control, value)
                if placeholder_goes is not None:
                    name, text = placeholder_goes
                    self.tab_to("push button", "$Date")
                    self.desk.press("space")
                    self.desk.wait(lambda: Node(self.desk.find(self.desk.active_window(), "text", name)).text == text,
                                   "%r to read %r" % (name, text))
                self.tab_to("push button", "Ok")
                self.desk.press("space")
                self.desk.wait_window("Action List")
                self.tab_to("table cell")
                self.assertEqual(self.row_heard("End", last=True),
                                 ["None", "No response from slave alarm ON", "None", "00:00:00", action,
                                  controls[0][1] if controls[0][0] == OUTPUT else "None"])
        self.delete_rows()
        self.leave_window()

    def test_a_time_action_is_set_chosen_edited_and_deleted(self):
        self.open_action_list()
        self.choose_in_list(self.open_editor("Create"), "Time")
        self.desk.press("Tab")
        self.choose_in_list(self.focus_on("combo box", "Time type"), "Daily")
        self.desk.press("Tab")
        self.assertEqual(self.focus_on("push button", "Time").accessible.description, "HH:MM:SS")
        # Escape leaves "Select time" as its Cancel does: the time stays.
        self.desk.press("space")
        self.desk.wait_window("Select time")
        hours = self.focus_on("text", "Hours", "the hours focused in Select time")
        self.assertEqual(hours.text, "0")
        self.desk.press("Up")
        self.focus("the hours stepped", lambda n: n.name == "Hours" and n.text == "1")
        self.desk.press("Escape")
        self.desk.wait_window("Action Editor")
        self.assertEqual(self.focus_on("push button", "Time").accessible.description, "HH:MM:SS")
        # Half a day away, the action does not fire while it is walked.
        hour = "%02d" % ((datetime.datetime.now().hour + 12) % 24)
        self.desk.press("space")
        self.desk.wait_window("Select time")
        self.focus_on("text", "Hours")
        self.desk.press("BackSpace")
        self.desk.type_text(hour)
        self.focus("the hours typed", lambda n: n.name == "Hours" and n.text == hour)
        self.desk.press("Tab")
        self.focus_on("text", "Minutes")
        self.desk.type_text("30")
        self.focus("the minutes typed", lambda n: n.name == "Minutes" and n.text == "30")
        self.desk.press("Return")
        self.desk.wait_window("Action Editor")
        time = self.focus_on("push button", "Time", "the time heard set").accessible.description
        self.assertEqual(time, hour + ":30:00")
        self.desk.press("Tab")
        self.choose_in_list(self.focus_on(*ACTION), "Show PopUp Message")
        self.tab_to("push button", "Ok")
        self.desk.press("space")
        self.desk.wait_window("Action List")

        # The row chosen by keys offers Edit and Delete.
        self.tab_to("table cell")
        self.assertEqual(self.row_heard("Home")[1:5], ["Time", "Daily", time, "Show PopUp Message"])
        self.desk.press("space")
        self.focus("the row heard chosen", lambda n: n.role == "table cell" and "selected" in n.states)
        trigger = self.open_editor("Edit")
        self.assertEqual(self.choice(trigger), "Time")
        self.desk.press("Tab")
        self.assertEqual(self.choice(self.focus_on("combo box", "Time type")), "Daily")
        self.desk.press("Tab")
        self.assertEqual(self.focus_on("push button", "Time").accessible.description, time)
        self.desk.press("Tab")
        self.assertEqual(self.choice(self.focus_on(*ACTION)), "Show PopUp Message")
        self.desk.press("Tab")
        self.assertEqual(self.choice(self.focus_on("combo box", "Popup message type")), "Information")
        self.desk.press("Escape")
        self.desk.wait_window("Action List")
        self.delete_rows()
        self.leave_window()

    def test_the_action_log_by_keys(self):
        self.desk.press("Alt+W")
        self.focus_on("menu item", "Show Action Log")
        self.desk.press("Return")
        window = self.desk.wait_window("Action Log")
        log_file = os.path.join(self.desk.dir, "walk.log")

        def status():
            return self.desk.find(window, "label").name

        self.assertEqual(self.choice(self.focus_on("combo box", "Slave")), "[All Slaves]")
        # Each switch is heard by its state, turned and turned back.
        for switch in ("Loggin", "Force loggin on every update", "Log Digital", "Log Analog", "Log Counter"):
            with self.subTest(switch=switch):
                node = self.tab_to("push button")
                while not node.name.startswith(switch + " ["):
                    self.desk.press("Tab")
                    node = self.focus("the next switch", lambda n, before=node.name: n.name != before)
                for _ in range(2):
                    on = "checked" in node.states
                    self.assertEqual(node.name, "%s [%s]" % (switch, "ON" if on else "OFF"))
                    self.desk.press("space")
                    node = self.focus("%s turned" % switch,
                                      lambda n: n.name.startswith(switch + " [") and ("checked" in n.states) != on)
        # Logged on every update, the log fills.
        self.tab_to("push button", "Force loggin on every update [OFF]")
        self.desk.press("space")
        self.focus_on("push button", "Force loggin on every update [ON]")
        # Two lines at least, for End to go past the first.
        self.desk.wait(lambda: re.search(r"\[View: ([2-9]|\d\d+) lines\]", status()), "the log to fill")
        # The filter narrows the log to a slave while the reader keeps its
        # place in it; the first line's slave is heard, and all come back.
        self.tab_to("table cell")

        def past_first():
            place = self.place()
            return place[0] if place is not None and place[0] > 1 else None
        self.desk.press("End")
        row = self.desk.wait(past_first, "End to go past the first line")
        self.desk.press("Tab")
        self.choose_in_list(self.focus_on("combo box", "Slave"), "Slave 1")
        self.desk.press("Shift+Tab")
        self.focus("the log's line heard", lambda n: n.role == "table cell")
        self.assertEqual(self.place()[0], row)
        self.assertEqual(self.row_heard("Home")[1], "Slave 1")
        self.desk.press("Tab")
        self.choose_in_list(self.focus_on("combo box", "Slave"), "[All Slaves]")
        # Saved by keys, into the file named in the save dialog.
        self.tab_to("push button", "Save Log")
        self.desk.press("space")
        self.desk.wait_window("Save As")
        self.focus_on("text", "File name:")
        self.desk.type_text("walk.log")
        self.focus("the file's name typed", lambda n: n.text == "walk.log")
        self.desk.press("Return")
        self.desk.wait_window("Action Log")
        self.focus_on("push button", "Save Log", "the focus back on Save Log")
        self.assertTrue(status().startswith(log_file + " ("), status())
        with open(log_file, encoding="utf-8") as file:
            self.assertEqual(file.readline().split("\t")[1], "Slave 1")
        # Streamed to the file saved, ticked and unticked.
        self.tab_to("check box", "Stream to file")
        for checked in (True, False):
            self.desk.press("space")
            self.focus("Stream to file heard %s" % ("ticked" if checked else "unticked"),
                       lambda n: n.name == "Stream to file" and ("checked" in n.states) == checked)
        self.tab_to("push button", "Force loggin on every update [ON]")
        self.desk.press("space")
        self.focus_on("push button", "Force loggin on every update [OFF]")
        # Clearing asks first; No keeps the log.
        self.tab_to("push button", "Clear Log")
        self.desk.press("space")
        self.answer("No")
        self.desk.wait_window("Action Log")
        self.focus_on("push button", "Clear Log", "the focus back on Clear Log")
        self.assertNotIn("[View: 0 lines]", status())
        self.leave_window()


if __name__ == "__main__":
    unittest.main(verbosity=2)
