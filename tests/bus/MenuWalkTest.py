"""The main window's menus, their dialogs and the settings window, walked by
keys alone and heard through the real accessibility bus.

Every item of every menu is heard with its state as the arrows reach it;
each dialog a menu opens is heard, used or left by keys, and gives the
focus back where it was; every page of the settings window is reached by
Ctrl+Tab and Ctrl+Shift+Tab, each control heard by its own label with its
value, and a setting changed there is read back after reopening.
"""
import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import MAIN, DeskWalk, Node  # noqa: E402

PORTS = ["Port %d" % port for port in range(1, 9)]
# Each menu as its keys open it: its items, the ones no key reaches marked
# off. Port 1 is open on the desk; the factory items of Help are hidden.
MENUS = (
    (("Alt+F",), ["New Slave", "Close All Slaves", "Load Workspace", "Save Workspace", "Exit"]),
    (("Alt+F", "Right"), PORTS + ["Vod Odavovi", "Set master address", "Settings"]),
    (("Alt+F", "Right", "Right"), [("Open", "off"), "Close", "Setup"]),
    (("Alt+F", "Right", "Down", "Right"), ["Open", ("Close", "off"), ("Setup", "off")]),
    (("Alt+W",), ["Show Action Log", "Show Route List", "Show Channel Selector", "Show Map View",
                  "Show Action List", "Show E-Mail Console", "Cascade", "Tile Horizontally", "Tile Vertically"]),
    (("Alt+F", "Left"), ["Show DataTracker", "Show CommPort Data Log", ("Show CommStackView", "hidden"),
                         ("Show ProtocolWin", "hidden"), ("Change Program ID", "hidden"), "About..."]),
)
HELP_IN_FACTORY_MODE = ["Show DataTracker", "Show CommPort Data Log", "Show CommStackView", "Show ProtocolWin",
                        "Change Program ID", "About..."]

CHECK, TEXT, SPIN, COMBO, BUTTON = "check box", "text", "spin button", "combo box", "push button"
# Each page of the settings window: its Tab stops in order, heard as role,
# name and value (a check box's checked state, a field's text, a combo
# box's choice; None where the desk decides it).
PAGES = (
    ("Auto Boot", [(TEXT, "Workspace File", None), (BUTTON, "Browse...", None), (BUTTON, "Clear", None),
                   (CHECK, "Use auto start (automatically load workspace file and open ports)", True),
                   (CHECK, "Use auto start in normal program start", True),
                   (CHECK, "Show load workspace dialog", False)]),
    ("Alarm", [(CHECK, "Use resend", False), (SPIN, "Resend", "1"),
               (COMBO, "Repeaters between master and slave", "No repeaters"),
               (CHECK, "Use lost connection feature", False), (SPIN, "No Response Count", "1"),
               (TEXT, "Lost connection update time (s)", "10")]),
    ("Layout", [(CHECK, "Show quick tool bar for communication ports", True), (CHECK, "Start program minimized", False),
                (CHECK, "Show E-Mail Console", False)]),
    ("E-Mail", [(TEXT, "SMTP Server", "smtp.example.com"), (TEXT, "User ID", "user_id_to_smtp_server"),
                (TEXT, "Sender Address", "parvolane@example.com")]),
    ("Vod Odavovi", [(TEXT, "Administrative Password for network connections", "SunMeadows"),
                     (TEXT, "Network Port", None), (CHECK, "Open server on program start", False),
                     (CHECK, "Automatically show Vod Odavovi window on change of connections", False),
                     (CHECK, "Open slaves to remote position", False)]),
    ("Route", [(CHECK, "Force send route data", False)]),
    ("Security", [(TEXT, "Administrative Password for settings", ""), (CHECK, "Allow read-only settings", False)]),
)
# A field's note, heard as its description.
NOTES = {"Sender Address": "* All e-mails sent by program are marked to be sent from this address. SMTP server "
                           "might not deliver e-mails sent by empty sender or sender not valid to server."}


class MenuWalkTest(DeskWalk):
    # ---- helpers

    def heard(self, node):
        """A control as the table tells it: role, name and value."""
        value = {CHECK: "checked" in node.states, COMBO: self.choice(node) if node.role == COMBO else None,
                 BUTTON: None}.get(node.role, node.text)
        return node.role, node.name, value

    def on_a_control(self, what):
        """The focus on a control of the slave window, not on the window."""
        return self.focus(what, lambda n: "focusable" in n.states and n.role not in ("filler", "frame"))

    def gives_focus_back(self, operate):
        """Runs operate from rest, where the focus is on a control (after the
        start-up too); once at rest again, the focus is back on it."""
        before = self.on_a_control("the focus at rest on a control")
        operate()
        self._wait_at_rest()
        self.focus("the focus given back to %r" % before,
                   lambda n: (n.role, n.name) == (before.role, before.name))

    def open_menu(self, keys):
        self.through_menus(*keys)
        return self.desk.focused().parent

    def open_settings(self):
        self.through_menus("Alt+F", "Right", "Up")
        self.focus_on("menu item", "Settings")
        self.desk.press("Return")
        window = self.desk.wait_window("Settings")
        self.focus_on(BUTTON, "Save and Close")
        return window

    def to_page(self, page):
        """Ctrl+Tab until the page's tab is heard."""
        for _ in range(len(PAGES) + 1):
            node = self.desk.focused()
            if Node(node).role == "page tab" and Node(node).name == page:
                return
            self.moved_by("Ctrl+Tab", lambda node: node.getRoleName() == "page tab")
        self.fail("Ctrl+Tab did not reach the page %r" % page)

    def port_button(self):
        return Node(self.desk.find(self.desk.windows()[0], BUTTON, "Comm Port 1"))

    # ---- the menus

    def test_every_menu_item_is_heard_with_its_state(self):
        """Down goes through every item a key can run, each heard once, back
        to the first; what it passes by is heard disabled or is hidden."""
        for keys, items in MENUS:
            with self.subTest(menu=keys):
                try:
                    self.hear_menu(keys, items)
                finally:
                    self.leave_menus()

    def hear_menu(self, keys, items):
        menu = self.open_menu(keys)
        listed = []
        for item in map(Node, menu):
            self.assertNotIn("checked", item.states, item)
            state = ("on" if "enabled" in item.states else "off") if "showing" in item.states else "hidden"
            listed.append(item.name if state == "on" else (item.name, state))
        self.assertEqual(listed, items)
        offered = [item for item in items if isinstance(item, str)]
        heard = [self.focus("the first item", lambda n: n.role == "menu item").name]
        for _ in offered[1:]:
            self.through_menus("Down")
            heard.append(Node(self.desk.focused()).name)
        self.assertEqual(heard, offered)
        if len(offered) > 1:
            self.through_menus("Down")
            self.focus_on("menu item", offered[0])

    def leave_menus(self):
        """Escape, one at a time, each heard, until the menus are closed."""
        node = self.desk.focused()
        while node is not None and node.getRoleName() == "menu item":
            node = self.moved_by("Escape")
        self._wait_at_rest()

    def test_alt_h_is_shared_by_help_and_tile_horizontally(self):
        """Help and the tool bar's Tile Horizontally both take Alt+H, as the
        window shows them: the first Alt+H goes to the button without
        pressing it, the next opens Help."""
        self.desk.press("Alt+H")
        self.focus_on(BUTTON, "Tile Horizontally")
        self.desk.press("Alt+H")
        self.focus_on("menu item", "Show DataTracker")
        self.leave_menus()

    def test_about_is_heard_and_left_by_escape(self):
        def operate():
            about = self.open_about()
            self.focus_on(BUTTON, "OK")
            self.assertIsNotNone(self.desk.find(about, "label", MAIN + " v1.21.1"))
            self.assertIsNotNone(self.desk.find(about, BUTTON, "Logo"))
            self.desk.press("Escape")
        self.gives_focus_back(operate)

    def open_about(self):
        self.through_menus("Alt+F", "Left", "Up")
        self.focus_on("menu item", "About...")
        self.desk.press("Return")
        return self.desk.wait_window("About")

    def test_factory_mode_is_entered_and_left_by_keys(self):
        """About's logo, pressed by keys as a double click does, asks for
        the factory password and shows Help's factory items; pressed again,
        it hides them."""
        self.open_about()
        self.tab_to(BUTTON, "Logo")
        self.desk.press("space")
        self.desk.wait_window("Activate factory mode")
        self.focus("the password field", lambda n: n.role == TEXT and n.name == "Insert password")
        self.desk.type_text("WPRUNDEL")
        self.desk.press("Return")
        self.answer("OK")
        self._wait_at_rest()
        try:
            self.hear_menu(("Alt+F", "Left"), HELP_IN_FACTORY_MODE)
            self.choose(["Up", "Up"], "Change Program ID")
            self.desk.wait_window("Input")
            self.focus("the program ID heard", lambda n: n.role == TEXT and n.name == "Insert new Program ID"
                       and len(n.text) == 4)
            self.desk.press("Escape")
        finally:
            self.leave_menus()
        self.open_about()
        self.tab_to(BUTTON, "Logo")
        self.desk.press("space")
        self.answer("OK")
        self._wait_at_rest()
        self.hear_menu(*MENUS[-1])
        self.leave_menus()

    def test_the_logos_press_action_returns_before_its_box_opens(self):
        """About's logo pressed by its action, as a reader presses a button:
        the call returns at once and the password box opens after it. The
        box's loop ran inside the call, which held the reader until the box
        closed and timed out."""
        about = self.open_about()
        action = self.desk.find(about, BUTTON, "Logo").queryAction()
        press = [i for i in range(action.nActions) if action.getName(i).lower() == "press"]
        self.assertEqual(len(press), 1, [action.getName(i) for i in range(action.nActions)])
        self.assertTrue(action.doAction(press[0]))
        self.desk.wait_window("Activate factory mode")
        self.focus("the password field", lambda n: n.role == TEXT and n.name == "Insert password")
        self.desk.press("Escape")
        self.desk.wait_window("About")
        self.desk.press("Escape")
        self._wait_at_rest()

    def test_the_master_address_is_asked_and_set(self):
        status = lambda: self.desk.find(self.desk.windows()[0], "label", "Master address: %d" % address)
        for address in (5, 0):
            def operate():
                self.desk.press("Ctrl+M")
                self.desk.wait_window("Set master address")
                field = self.focus("the address heard", lambda n: n.role == TEXT and n.text.isdigit())
                self.assertEqual((field.name, field.labels), ("Insert new address", ["Insert new address"]))
                self.desk.press("End")
                for _ in field.text:
                    self.desk.press("BackSpace")
                self.desk.type_text(str(address))
                self.focus("the new address heard", lambda n: n.text == str(address))
                self.desk.press("Return")
            self.gives_focus_back(operate)
            self.desk.wait(status, "the status bar's master address %d" % address)

    def test_close_all_slaves_asks_first(self):
        def operate():
            self.through_menus("Alt+F", "Down")
            self.focus_on("menu item", "Close All Slaves")
            self.desk.press("Return")
            self.focus_on(BUTTON, "Yes")
            box = self.desk.active_window()
            self.assertIsNotNone(self.desk.find(box, "label", "Are you sure you want to close all slaves?"))
            self.answer("No")
        self.gives_focus_back(operate)

    def test_a_workspace_is_saved_and_loaded_back(self):
        def save():
            self.through_menus("Alt+F", "Down", "Down", "Down")
            self.focus_on("menu item", "Save Workspace")
            self.desk.press("Return")
            self.desk.wait_window("Save As")
            self.focus("the file name field", lambda n: n.role == TEXT and n.name == "File name:")
            # Tab goes round the dialog, back to the file name.
            self.desk.press("Tab")
            self.focus("the focus gone on", lambda n: n.name != "File name:")
            self.tab_to(TEXT, "File name:")
            self.desk.type_text("walk")
            self.desk.press("Return")
        self.gives_focus_back(save)
        saved = self.desk.wait(lambda: glob.glob(os.path.join(self.desk.dir, "walk.*")), "the saved workspace")
        self.assertEqual(len(saved), 1, saved)

        self.through_menus("Alt+F", "Down", "Down")
        self.focus_on("menu item", "Load Workspace")
        self.desk.press("Return")
        self.answer("Yes")
        self.desk.wait_window("Open")
        self.focus("the file name field", lambda n: n.role == TEXT and n.name == "File name:")
        self.desk.type_text(os.path.basename(saved[0]))
        self.desk.press("Return")
        self._wait_at_rest()
        self.on_a_control("the focus on a control of the loaded slave window")

    def test_the_port_is_closed_opened_and_set_up_by_keys(self):
        self.assertIn("checked", self.port_button().states)
        self.through_menus("Alt+F", "Right", "Right")
        self.focus_on("menu item", "Close")
        self.desk.press("Return")
        self._wait_at_rest()
        self.desk.wait(lambda: "checked" not in self.port_button().states, "the port heard closed")

        self.through_menus("Alt+F", "Right", "Right")
        self.focus_on("menu item", "Open")
        self.desk.press("Return")
        self.desk.wait_window("CommPort Setup Dialog")
        self.assertEqual(self.choice(self.focus_on(COMBO, "Port")), "COM01")
        self.tab_to(BUTTON, "Ok")
        self.desk.press("space")
        delay = self.desk.wait_window("Connecting...")
        self.assertIsNotNone(self.desk.find(delay, "progress bar", "Connecting..."))
        self._wait_at_rest()
        self.desk.wait(lambda: "checked" in self.port_button().states, "the port heard open")

    def test_arranging_the_windows_keeps_them_and_the_focus(self):
        self.tab_to(CHECK, "Digital Output 2")
        for item, downs in (("Cascade", 6), ("Tile Horizontally", 7), ("Tile Vertically", 8)):
            with self.subTest(item=item):
                def operate():
                    self.desk.press("Alt+W")
                    self.focus_on("menu item", "Show Action Log")
                    self.choose(["Down"] * downs, item)
                self.gives_focus_back(operate)

    # ---- the settings window

    def test_every_settings_page_is_heard_by_its_labels(self):
        """The tab row lists every page, the current one selected; Ctrl+Tab
        and Ctrl+Shift+Tab go round it, from the buttons below and from any
        control on a page."""
        window = self.open_settings()
        tabs = [name for name, _ in PAGES]
        row = self.desk.find(window, "page tab list")
        self.assertEqual([Node(tab).name for tab in row], tabs)
        chosen = [Node(tab).name for tab in row if "selected" in Node(tab).states]
        self.assertEqual(len(chosen), 1, chosen)
        current = tabs.index(chosen[0])
        for step, key in ((1, "Ctrl+Tab"), (-1, "Ctrl+Shift+Tab")):
            for _ in tabs:
                current = (current + step) % len(tabs)
                self.desk.press(key)
                self.focus_on("page tab", tabs[current])
                self.assertEqual([Node(tab).name for tab in row if "selected" in Node(tab).states], [tabs[current]])
        for page, controls in PAGES:
            with self.subTest(page=page):
                self.to_page(page)
                heard, unlabelled = [], []
                for _ in range(len(controls) + 2):
                    node = Node(self.moved_by("Tab"))
                    heard.append(self.heard(node))
                    if node.role in (TEXT, SPIN, COMBO) and node.name not in node.labels:
                        unlabelled.append(node)
                    if node.name in NOTES:
                        self.assertEqual(node.accessible.description, NOTES[node.name])
                expected = [(role, name, value if value is not None else heard[i][2])
                            for i, (role, name, value) in enumerate(controls)]
                self.assertEqual(heard, expected + [(BUTTON, "Save and Close", None), (BUTTON, "Close", None)])
                self.assertEqual(unlabelled, [], "fields not labelled by their labels")
        self.desk.press("Escape")
        self._wait_at_rest()

    def test_the_auto_boot_workspace_is_browsed_for_and_left_by_escape(self):
        self.open_settings()
        self.to_page("Auto Boot")
        self.tab_to(BUTTON, "Browse...")
        self.desk.press("space")
        self.desk.wait_window("Open")
        self.focus("the file name field", lambda n: n.role == TEXT and n.name == "File name:")
        self.desk.press("Escape")
        self.desk.wait_window("Settings")
        self.focus_on(BUTTON, "Browse...")
        self.desk.press("Escape")
        self._wait_at_rest()

    def test_a_setting_is_saved_and_read_back(self):
        for checked in (True, False):
            self.open_settings()
            self.to_page("Route")
            force = self.tab_to(CHECK, "Force send route data")
            self.assertEqual("checked" in force.states, not checked)
            self.desk.press("space")
            self.focus("the check box heard changed",
                       lambda n: n.name == force.name and ("checked" in n.states) == checked)
            self.tab_to(BUTTON, "Save and Close")
            self.desk.press("space")
            self._wait_at_rest()


if __name__ == "__main__":
    unittest.main(verbosity=2)
