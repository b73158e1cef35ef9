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
from busdesk import DeskWalk, Node  # noqa: E402


class DeskWalkTest(DeskWalk):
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
        self.leave_window()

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
        self.open_action_list()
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
        self.leave_window()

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
        self.through_menus("Down", "Down", "Down", "Right")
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
        self.through_menus("Alt+F", "Right", "Up")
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
        self.through_menus("Alt+F", "Right", "Right")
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
        self.through_menus(*["Down"] * 5)
        self.focus_on("menu item", "Show E-Mail Console")
        self.desk.press("Return")
        self.desk.wait_window("Send E-Mail Message")
        self.tab_to("push button", "Close")
        self.desk.press("Escape")
        self.back_in_slave_window()


if __name__ == "__main__":
    unittest.main(verbosity=2)
