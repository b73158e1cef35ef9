"""The slave windows and their dialogs walked by keys alone, heard through
the real accessibility bus.

Four slaves, one of each of the first four device types; the last one's
window (a counter unit, active at the start) has an analog extension module
fitted. Each port is reached by Tab and heard by its own label with its
value; the popup menu, Safe Mode Settings, Unit Conversion and Choose Slave
Type are walked and used by keys.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import DeskWalk, Node  # noqa: E402

COUNTERS = "Slave 4"
EXTENSION = " (Extension 1)"
# The counter unit's inputs: DI1 and DI3 on, counts 42 and 7; its analog
# extension: DI2 and DI4 on, inputs at half and full range (raw 1980, 3300).
COUNTER_UNIT_INPUTS = "inputs 4 500000002A00000007A7BCCE4 1FF"


class Count(str):
    """Any count a counter shows: its polls add to it."""

    def __eq__(self, other):
        return isinstance(other, str) and other.isdigit()

    __hash__ = str.__hash__


def heard(node):
    """What a reader hears of a stop: its role, name, and its value (a check
    box's state, a text, a number, else a description)."""
    if node.role == "check box":
        value = "checked" in node.states
    elif node.text is not None:
        value = node.text
    elif node.value is not None:
        value = round(node.value, 1)
    else:
        value = node.accessible.description
    return node.role, node.name, value


class SlaveWalkTest(DeskWalk):
    maxDiff = None
    SLAVES = ((1, 1), (2, 2), (3, 3), (4, 4))

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desk.modem.stdin.write((COUNTER_UNIT_INPUTS + "\n").encode())
        cls.desk.modem.stdin.flush()
        cls.desk.wait(lambda: cls.desk.find(cls.desk.windows()[0], "check box", "Digital Output 1" + EXTENSION),
                      "the extension module shown")

    # ---- helpers

    def window_name(self, node):
        """The name of the slave window that node is in."""
        window = self.desk._windows_of(node.accessible)[0]
        return window.name if window is not None else None

    def to_slave(self, name):
        """Ctrl+Tab, heard at a control of each slave window it goes to,
        until the one of that name is active."""
        for _ in range(len(self.SLAVES) + 1):
            was = self.window_name(Node(self.desk.focused()))
            if was == name:
                return
            self.desk.press("Ctrl+Tab")
            self.focus("a control of another slave window",
                       lambda n: n.role != "filler" and self.window_name(n) not in (None, was))
        self.fail("Ctrl+Tab did not reach %r" % name)

    # ---- the walks

    def test_each_port_is_heard_by_tab(self):
        """Every port of a window is a Tab stop, heard by its own label with
        its value, panel by panel as they show: the base module's outputs,
        then its inputs, then the extension's, named by it, and the buttons
        below them, left to right; no stop on the window itself."""
        def digital(kind, states, module=""):
            return [("check box", "Digital %s %d%s" % (kind, n, module), on) for n, on in enumerate(states, 1)]
        counter_unit = (
            digital("Output", [False] * 4)
            + [("text", "Counter Output %d [Tick]" % n, "0") for n in (1, 2)]
            + digital("Input", [True, False, True, False])
            + [stop for n in (1, 2) for stop in (("push button", "Clear Counter Input %d [Tick]" % n, Count()),
                                                 ("text", "Counter Input %d [Tick]" % n, Count()))]
            + digital("Output", [False] * 4, EXTENSION)
            + [stop for n in (1, 2) for stop in (("text", "Analog Output %d [%%]%s" % (n, EXTENSION), "0"),
                                                 ("slider", "Analog Output %d [%%]%s" % (n, EXTENSION), 0))]
            + digital("Input", [False, True, False, True], EXTENSION)
            + [("text", "Analog Input %d [%%]%s" % (n, EXTENSION), str(percent)) for n, percent in ((1, 50), (2, 100))]
            + [("push button", "Send Counter Data", ""), ("push button", "Manual Update", "")])
        # Polled no more, the counts stand still while they are read.
        self.choose_update_mode("Manual")
        self.tab_to("check box", "Digital Output 1")
        stops = [heard(stop) for stop in self.tab_round()]
        self.assertEqual(stops, counter_unit)
        # A count and its button tell the same.
        self.assertEqual(stops[10][2], stops[11][2])
        # An analog input's bar shows in the units its box tells.
        window = self.desk._windows_of(self.desk.focused())[0]
        for stop in stops:
            if stop[0] == "text" and stop[1].startswith("Analog Input"):
                self.assertEqual(Node(self.desk.find(window, "progress bar", stop[1])).value, float(stop[2]))

    def test_operations_by_keys_are_heard(self):
        """An output written, an analog value set and a count cleared, each
        heard afterwards where the operator left the focus."""
        self.choose_update_mode("Manual")
        self.tab_to("check box", "Digital Output 1" + EXTENSION)
        self.desk.press("space")
        self.focus("the extension's output heard written",
                   lambda n: n.name == "Digital Output 1" + EXTENSION and "checked" in n.states)
        self.tab_to("text", "Analog Output 1 [%]" + EXTENSION)
        self.desk.press("BackSpace", "5", "0", "Return")
        self.desk.press("Tab")
        self.focus("the analog output's slider at the value typed",
                   lambda n: n.role == "slider" and n.name == "Analog Output 1 [%]" + EXTENSION and n.value == 50)
        count = self.tab_to("text", "Counter Input 1 [Tick]")
        # Its button is drawn before it.
        self.desk.press("Shift+Tab")
        self.focus_on("push button", "Clear Counter Input 1 [Tick]")
        self.desk.press("space")
        self.answer("Yes")
        cleared = self.focus("the count cleared, heard on its button",
                             lambda n: n.name == "Clear Counter Input 1 [Tick]" and n.accessible.description == "0")
        self.assertEqual(Node(count.accessible).text, "0")
        self.assertEqual(cleared.role, "push button")

    def test_the_popup_menu_is_walked_by_keys(self):
        menu = self.open_slave_popup()
        # Update Time, for the Time mode only, is passed by.
        items = ["Name", "Address", "Safe Mode Settings", "Update Mode", "Layout Style", "Unit Conversion",
                 "Connection Type", "Show Slave Version", "Close", "Name"]
        walked = ["Name"]
        for _ in items[1:]:
            self.through_menus("Down")
            walked.append(Node(self.desk.focused()).name)
        self.assertEqual(walked, items)
        self.assertEqual(Node(menu).role, "popup menu")
        # Each sub-menu heard from its first item down.
        for item, sub_items in (("Connection Type", ["Port %d" % n for n in range(1, 9)]),
                                ("Layout Style", ["Normal", "Input only", "Output only"]),
                                ("Update Mode", ["Manual", "Time", "Auto"])):
            while Node(self.desk.focused()).name != item:
                self.through_menus("Up")
            self.through_menus("Right")
            self.focus_on("menu item", sub_items[0])
            self.assertEqual(self.menu_items(self.desk.focused().parent), sub_items)
            self.through_menus("Left")
            self.focus_on("menu item", item)
        self.desk.press("Escape")
        self.back_in_slave_window()
        # Name and Address ask in an input box that holds the current value.
        for item, downs, value in (("Name", 0, COUNTERS), ("Address", 1, "4")):
            with self.subTest(item=item):
                self.open_from_slave_popup(item, downs)
                field = self.focus("the input box's field", lambda n: n.role == "text")
                self.assertEqual(field.text, value)
                self.desk.press("Escape")
                self.back_in_slave_window()
        # Close asks first; No keeps the window.
        self.open_slave_popup()
        self.choose(["Up"], "Close")
        self.answer("No")
        self.back_in_slave_window()

    def test_safe_mode_settings_are_heard_and_set_by_keys(self):
        self.choose_update_mode("Manual")
        self.open_from_slave_popup("Safe Mode Settings", 2)
        self.desk.wait_window(COUNTERS + " - Safe Mode Settings")
        mode = self.focus_on("combo box", "Safe Mode")
        self.desk.press("End")
        self.desk.wait(lambda: self.choice(Node(self.desk.focused())) == "Defined Ports",
                       "the safe mode Defined Ports heard")
        self.assertEqual(mode.labels, ["Safe Mode"])
        time_button = self.tab_to("push button", "Safe Mode Time")
        shown = time_button.accessible.description
        self.assertRegex(shown, r"^\d\d:\d\d:\d\d$")
        self.desk.press("space")
        self.desk.wait_window("Select time")
        self.desk.press("Escape")
        self.desk.wait_window(COUNTERS + " - Safe Mode Settings")
        self.assertEqual(self.focus_on("push button", "Safe Mode Time").accessible.description, shown)
        # The safe states of the base unit's and the extension's outputs.
        for output in ("Digital Output 2", "Digital Output 1" + EXTENSION):
            self.assertNotIn("checked", self.tab_to("check box", output).states)
            self.desk.press("space")
            self.focus("%s's safe state heard set" % output, lambda n: n.name == output and "checked" in n.states)
        self.tab_to("push button", "Set Settings")
        self.desk.press("space")
        self.answer("OK")
        self.desk.wait_window(COUNTERS + " - Safe Mode Settings")
        self.desk.press("Escape")
        self.back_in_slave_window()
        # Kept in the slave window: heard so when it opens again.
        self.open_from_slave_popup("Safe Mode Settings", 2)
        self.desk.wait_window(COUNTERS + " - Safe Mode Settings")
        self.assertEqual(self.choice(self.focus_on("combo box", "Safe Mode")), "Defined Ports")
        self.assertIn("checked", self.tab_to("check box", "Digital Output 2").states)
        self.tab_to("push button", "Close")
        self.desk.press("space")
        self.back_in_slave_window()

    def test_unit_conversion_pages_are_heard_and_a_change_is_used(self):
        def open_unit_conversion():
            self.open_from_slave_popup("Unit Conversion", 5)
            self.desk.wait_window(COUNTERS)
        open_unit_conversion()
        self.focus_on("page tab", "Slave")
        fields = [heard(stop) for stop in self.tab_round()[1:] if stop.role in ("text", "check box")]
        for field in (("text", "Unit", "Tick"), ("text", "Ticks per Unit", "1.00"), ("text", "Initial Value", "0"),
                      ("check box", "Auto Mode", False)):
            self.assertIn(field, fields)
        self.tab_to("page tab", "Slave")
        self.desk.press("Ctrl+Tab")
        self.focus_on("page tab", "Extension 1")
        fields = [heard(stop) for stop in self.tab_round()[1:] if stop.role in ("text", "check box")]
        for field in (("text", "Unit", "%"), ("text", "Min Value [4 mA]", "0"), ("text", "Max Value [20 mA]", "100"),
                      ("check box", "Analog To Digital Conversion", False)):
            self.assertIn(field, fields)
        # A unit changed and used: the slave window's port is named by it.
        for unit in ("bar", "%"):
            self.tab_to("text", "Unit")
            self.desk.press("Ctrl+a")
            for character in unit:
                self.desk.press("Shift+percent" if character == "%" else character)
            self.focus("the unit typed", lambda n: n.name == "Unit" and n.text == unit)
            self.tab_to("push button", "Use")
            self.desk.press("space")
            self.desk.wait(lambda: self.desk.find(self.desk.windows()[0], "text", "Analog Output 1 [%s]%s"
                                                  % (unit, EXTENSION)), "the slave window's port in %s" % unit)
        self.tab_to("push button", "Close")
        self.desk.press("space")
        self.back_in_slave_window()

    def test_a_new_slave_is_chosen_and_created_by_keys(self):
        self.desk.press("Ctrl+N")
        self.desk.wait_window("Choose Slave Type")
        self.focus("a slave type chosen", lambda n: n.role == "radio button" and "checked" in n.states)
        while Node(self.desk.focused()).name != "Dravik 100":
            before = self.desk.focused()
            self.desk.press("Down")
            self.desk.wait(lambda: self.desk.focused() != before, "the next slave type")
        self.desk.press("Return")
        # Its window opens, active, named by the type, with the counter unit's
        # ports.
        control = self.focus("a control of the new slave's window",
                             lambda n: n.role != "filler" and (self.window_name(n) or "").startswith("Dravik 100"))
        window = Node(self.desk._windows_of(control.accessible)[0])
        self.tab_to("check box", "Digital Output 1")
        self.tab_to("text", "Counter Input 2 [Tick]")
        self.open_slave_popup()
        self.choose(["Up"], "Close")
        self.answer("Yes")
        self.back_in_slave_window()
        self.desk.wait(lambda: self.desk.find(self.desk.windows()[0], window.role, window.name) is None,
                       "the new slave's window closed")
        self.to_slave(COUNTERS)

    def test_the_focus_waits_while_its_control_is_hidden(self):
        """Outputs hidden by the layout while one has the focus: the focus
        waits on the window rather than jump to another control, and goes
        back to the output once it shows again."""
        def layout(style, downs):
            self.open_slave_popup()
            self.through_menus(*["Down"] * 4)
            self.focus_on("menu item", "Layout Style")
            self.through_menus("Right")
            self.focus_on("menu item", "Normal")
            self.choose(["Down"] * downs, style)
            self.back_in_slave_window()
        self.tab_to("check box", "Digital Output 2")
        layout("Input only", 1)
        self.focus("the focus waiting on the window", lambda n: n.role == "filler" and n.name == COUNTERS)
        layout("Normal", 0)
        self.focus_on("check box", "Digital Output 2")


if __name__ == "__main__":
    unittest.main(verbosity=2)
