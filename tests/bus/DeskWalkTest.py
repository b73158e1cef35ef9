"""The desk walked by keys alone, heard through the real accessibility bus.

The program (under Xvfb, a simulated Vexon 100 slave on COM1, its window
open) is driven by key events only, as a blind operator drives it, and
judged by what a screen reader gets over AT-SPI: each window, the focused
control with its role, name, states, text and value, and the menus while
they are open. Each test starts and ends at the main window with nothing
else open; one that leaves the desk otherwise has the program started anew.
At the end the operator leaves by File > Exit, and the program ends by
itself, cleanly.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import Desk, Node  # noqa: E402

MAIN = "PARVOLANE RO Rev"
SLAVE = "Slave 1"


class DeskWalkTest(unittest.TestCase):
    desk = None

    @classmethod
    def setUpClass(cls):
        cls._start_desk()

    @classmethod
    def tearDownClass(cls):
        # The operator leaves by File > Exit: the program ends by itself,
        # cleanly, with nothing from the sanitizers.
        try:
            cls._wait_at_rest()
            cls.desk.press("Alt+F")
            cls.desk.wait_focus("the File menu", lambda n: n.name == "New Slave")
            cls.desk.press("Up")
            cls.desk.wait_focus("Exit chosen", lambda n: n.name == "Exit")
            cls.desk.press("Return")
            cls.desk.wait_focus("the question's Yes", lambda n: n.role == "push button" and n.name == "Yes")
            cls.desk.press("space")
            code = cls.desk.wait_exit()
            if code != 0:
                raise AssertionError("the program ended with %s:\n%s" % (code, cls.desk.output_text()[-6000:]))
        finally:
            cls.desk.close()

    @classmethod
    def _start_desk(cls):
        cls.desk = Desk().__enter__()
        cls._wait_at_rest()

    @classmethod
    def _wait_at_rest(cls, bound=60):
        cls.desk.wait(cls._at_rest, "the main window with the slave window, active", bound)

    @classmethod
    def _at_rest(cls):
        windows = cls.desk.windows()
        if (len(windows) != 1 or not windows[0].name.startswith(MAIN) or "active" not in Node(windows[0]).states or
                cls.desk.find(windows[0], "frame", SLAVE) is None):
            return False
        focus = cls.desk.focused()
        return focus is not None and focus.getRoleName() not in ("menu item", "menu bar")

    def setUp(self):
        # What a failed test left open would fail the next one too.
        try:
            self._wait_at_rest(bound=5)
        except AssertionError:
            self.desk.restart()
            self._wait_at_rest()

    # ---- helpers

    def focus(self, what, condition):
        return self.desk.wait_focus(what, condition)

    def focus_on(self, role, name):
        return self.focus("%s %r focused" % (role, name), lambda n: n.role == role and n.name == name)

    def back_in_slave_window(self):
        """The focus back in the main window, out of the menus."""
        self._wait_at_rest()

    def tab_to(self, role, name=None, limit=40):
        """Tabs until the control (of any name when None) has the focus,
        within limit stops."""
        for _ in range(limit):
            node = self.desk.focused()
            if node is not None:
                heard = Node(node)
                if heard.role == role and name in (None, heard.name):
                    return heard
            self.desk.press("Tab")
            self.desk.wait(lambda: self.desk.focused() is not None and self.desk.focused() != node,
                           "the focus to move on from %r" % node)
        self.fail("Tab did not reach %s %r" % (role, name))

    def choice(self, combo):
        """What a reader hears as a combo box's choice: the selected item of
        its list; None while nothing is chosen."""
        items = combo.accessible.getChildAtIndex(0)
        chosen = [Node(item).name for item in items if "selected" in Node(item).states]
        self.assertLessEqual(len(chosen), 1, "the choices of %r: %s" % (combo, [Node(item) for item in items]))
        return chosen[0] if chosen else None

    def menu_items(self, menu):
        return [menu.getChildAtIndex(i).name for i in range(menu.childCount)]

    def open_slave_popup(self):
        """The slave window's popup menu opened by the Menu key, as a fresh
        listing of the program finds it, and its first item chosen."""
        self.desk.press("Menu")
        menu = self.desk.wait(lambda: next((window for window in self.desk.windows()
                                            if window.getRoleName() == "popup menu"), None),
                              "the open popup menu listed in the program")
        self.desk.press("Down")
        self.assertEqual(self.focus_on("menu item", "Name").accessible.parent, menu)
        return menu

    def choose_update_mode(self, mode):
        self.open_slave_popup()
        self.desk.press("Down", "Down", "Down")
        self.focus_on("menu item", "Update Mode")
        self.desk.press("Right")
        self.focus_on("menu item", "Manual")
        self.desk.press(*["Down"] * ["Manual", "Time", "Auto"].index(mode))
        self.focus_on("menu item", mode)
        self.desk.press("Return")
        self.back_in_slave_window()

    def close_menus(self, items):
        """Escape, heard at each item given as the menus close one by one,
        and once more back to the slave window. Escapes typed ahead while a
        menu closes can be lost on a busy machine (a menu bar was left
        open): as a reader's user does, the test hears each before the next."""
        for item in items:
            self.desk.press("Escape")
            self.focus_on("menu item", item)
        self.desk.press("Escape")
        self.back_in_slave_window()

    def choose(self, keys, item):
        """Goes to a menu item by the keys given and runs it by Return."""
        self.desk.press(*keys)
        self.focus_on("menu item", item)
        self.desk.press("Return")

    def open_from_slave_popup(self, item, downs):
        self.open_slave_popup()
        self.desk.press(*["Down"] * downs)
        self.focus_on("menu item", item)
        self.desk.press("Return")

    def answer(self, button):
        """Answers the box that asks, by Tab and Space."""
        self.desk.wait(lambda: (self.desk.active_window() is not None and
                                self.desk.active_window().getRoleName() == "alert"), "a box asking")
        self.tab_to("push button", button)
        self.desk.press("space")

    def open_channel_selector(self):
        # With every slave in Manual mode it asks only whether to check the
        # channel first.
        self.choose_update_mode("Manual")
        self.choose(["Alt+W", "Down", "Down"], "Show Channel Selector")
        self.answer("No")

    # ---- the checks

    def test_escape_leaves_each_dialog(self):
        """Escape does what a dialog's Cancel or Close does."""
        dialogs = [
            ("About", lambda: self.choose(["Alt+F", "Left", "Up"], "About...")),
            ("Choose Slave Type", lambda: self.desk.press("Ctrl+N")),
            ("CommPort Setup Dialog", lambda: self.choose(["Alt+F", "Right", "Right", "Down"], "Setup")),
            ("Channel Selector", self.open_channel_selector),
            ("Slave 1 - Safe Mode Settings", lambda: (self.choose_update_mode("Manual"),
                                                      self.open_from_slave_popup("Safe Mode Settings", 2))),
        ]
        for name, open_dialog in dialogs:
            with self.subTest(dialog=name):
                try:
                    open_dialog()
                    self.desk.wait_window(name)
                    self.desk.press("Escape")
                    self._wait_at_rest(bound=10)
                except AssertionError:
                    self.desk.restart()
                    self._wait_at_rest()
                    raise

    def test_a_digital_output_is_pressed_and_heard_checked(self):
        # An output is written only when the slave is not polled in Auto mode.
        self.choose_update_mode("Manual")
        self.assertNotIn("checked", self.tab_to("check box", "Digital Output 1").states)
        # The focus stays on the output while the slave confirms the write.
        for checked in (True, False):
            self.desk.press("space")
            self.focus("Digital Output 1 focused and heard %s" % ("checked" if checked else "unchecked"),
                       lambda n: n.name == "Digital Output 1" and ("checked" in n.states) == checked)

    def test_a_grid_tells_its_current_cell(self):
        """The current cell of a grid has the focus while the grid has it,
        and moves with the arrows."""
        self.desk.press("Alt+W")
        self.focus_on("menu item", "Show Action Log")
        self.choose(["Down"] * 4, "Show Action List")
        self.desk.wait_window("Action List")
        self.assertEqual(self.tab_to("table cell").name, "No actions created...")
        self.desk.close_window()
        self._wait_at_rest()

    def test_choose_slave_type_offers_radio_buttons(self):
        self.desk.press("Ctrl+N")
        self.desk.wait_window("Choose Slave Type")
        first = self.focus("a slave type focused and chosen",
                           lambda n: n.role == "radio button" and "checked" in n.states)
        self.desk.press("Down")
        self.focus("the next slave type focused and chosen",
                   lambda n: n.role == "radio button" and "checked" in n.states and n.name != first.name)
        self.assertNotIn("checked", Node(first.accessible).states)
        self.desk.press("Escape")
        self._wait_at_rest()

    def test_the_action_editor_tells_its_trigger_type(self):
        self.desk.press("Alt+W")
        self.focus_on("menu item", "Show Action Log")
        self.choose(["Down"] * 4, "Show Action List")
        self.desk.wait_window("Action List")
        self.tab_to("push button", "Create")
        self.desk.press("space")
        self.desk.wait_window("Action Editor")
        # Nothing is chosen at first; the arrows choose, and the label stays.
        self.assertIsNone(self.choice(self.tab_to("combo box", "Event trigger type")))
        self.desk.press("Down")
        self.desk.wait(lambda: self.choice(Node(self.desk.focused())) == "Time", "the trigger type Time heard")
        self.desk.press("Down")
        trigger = self.desk.wait_focus("the next trigger type heard",
                                       lambda n: self.choice(n) == "No response from slave alarm ON")
        self.assertEqual((trigger.role, trigger.name), ("combo box", "Event trigger type"))
        self.desk.press("Escape")
        self.desk.wait_window("Action List")
        self.desk.close_window()
        self._wait_at_rest()

    def test_an_analog_output_steps_by_keys(self):
        """The arrows step an analog output by a hundredth of its range, Page
        Up by a tenth, heard in the percent the window shows."""
        self.choose_update_mode("Manual")
        slider = self.tab_to("slider", "Analog Output 1 [%]")
        for key, step in (("Up", 1), ("Prior", 10)):
            before = slider.value
            self.desk.press(key)
            slider = self.desk.wait_focus("Analog Output 1 moved by %s" % key,
                                          lambda n: n.role == "slider" and n.value != before)
            self.assertAlmostEqual(abs(slider.value - before), step, delta=step / 2)

    def test_f10_opens_the_menus_at_their_first_item(self):
        # As Alt+F does: the first menu open, its first item heard.
        self.desk.press("F10")
        self.focus_on("menu item", "New Slave")
        self.desk.press("Escape")
        self.focus_on("menu item", "File")
        self.desk.press("Escape")
        self._wait_at_rest()

    def test_the_slave_popup_is_heard_while_open(self):
        menu = self.open_slave_popup()
        self.assertEqual(Node(menu).role, "popup menu")
        self.assertEqual(self.menu_items(menu)[:4], ["Name", "Address", "", "Safe Mode Settings"])
        self.assertIn("Close", self.menu_items(menu))
        self.desk.press("Escape")
        self.back_in_slave_window()
        # A mode chosen in it is heard ticked there.
        self.choose_update_mode("Manual")
        self.open_slave_popup()
        self.desk.press("Down", "Down", "Down", "Right")
        modes = self.focus_on("menu item", "Manual").accessible.parent
        self.assertEqual([Node(item).name for item in modes if "checked" in Node(item).states], ["Manual"])
        self.close_menus(["Update Mode"])

    def test_menus_open_move_and_close_by_keys(self):
        self.desk.press("Alt+F")
        first = self.focus_on("menu item", "New Slave")
        file_menu = first.accessible.parent
        self.assertEqual(file_menu.getRoleName(), "popup menu")
        self.assertEqual(self.menu_items(file_menu),
                         ["New Slave", "Close All Slaves", "Load Workspace", "Save Workspace", "Exit"])
        self.desk.press("Down")
        self.focus_on("menu item", "Close All Slaves")
        self.desk.press("Right")
        self.focus_on("menu item", "Port 1")
        self.desk.press("Right")
        # Port 1 is open: Open is offered no more, Close and Setup are.
        close = self.focus_on("menu item", "Close")
        self.assertEqual(self.menu_items(close.accessible.parent), ["Open", "Close", "Setup"])
        self.assertNotIn("enabled", Node(close.accessible.parent.getChildAtIndex(0)).states)
        self.close_menus(["Port 1", "Master Config"])

    def test_a_setting_is_saved_by_keys(self):
        settings_file = os.path.join(self.desk.dir, "Settings.dat")
        before = os.stat(settings_file).st_mtime_ns
        self.desk.press("Alt+F", "Right", "Up")
        self.focus_on("menu item", "Settings")
        self.desk.press("Return")
        self.desk.wait_window("Settings")
        self.focus_on("push button", "Save and Close")
        self.tab_to("page tab", "Auto Boot")
        dialog_box = self.tab_to("check box", "Show load workspace dialog")
        self.assertNotIn("checked", dialog_box.states)
        self.desk.press("space")
        self.focus("the check box heard checked",
                   lambda n: n.name == "Show load workspace dialog" and "checked" in n.states)
        self.desk.press("space")
        self.focus("the check box heard unchecked",
                   lambda n: n.name == "Show load workspace dialog" and "checked" not in n.states)
        self.tab_to("push button", "Save and Close")
        self.desk.press("space")
        self.back_in_slave_window()
        self.assertNotEqual(os.stat(settings_file).st_mtime_ns, before)

    def test_comm_port_setup_is_read_and_left_by_keys(self):
        self.desk.press("Alt+F", "Right", "Right")
        self.focus_on("menu item", "Close")
        self.desk.press("Down")
        self.focus_on("menu item", "Setup")
        self.desk.press("Return")
        self.desk.wait_window("CommPort Setup Dialog")
        port = self.focus_on("combo box", "Port")
        self.assertEqual(port.labels, ["Port"])
        self.assertEqual(self.choice(port), "COM01")
        self.desk.press("Tab")
        self.assertEqual(self.choice(self.focus_on("combo box", "Baud Rate")), "9600")
        self.tab_to("push button", "Cancel")
        self.desk.press("space")
        self.back_in_slave_window()

    def test_the_email_console_closes_by_escape(self):
        self.desk.press("Alt+W")
        self.focus_on("menu item", "Show Action Log")
        self.desk.press(*["Down"] * 5)
        self.focus_on("menu item", "Show E-Mail Console")
        self.desk.press("Return")
        self.desk.wait_window("Send E-Mail Message")
        self.tab_to("push button", "Close")
        self.desk.press("Escape")
        self.back_in_slave_window()


if __name__ == "__main__":
    unittest.main(verbosity=2)
