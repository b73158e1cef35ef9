"""The views walked by keys alone, heard through the real accessibility bus:
routes, the map, the comm stack, the two logs, the channel selector, the Vod
Odavovi view and the e-mail console, each opened from the menus, used and
left as a blind operator does.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import DeskWalk, Node  # noqa: E402


COLOURS = ["Label colour " + colour for colour in ("lime", "yellow", "blue", "fuchsia", "aqua", "white", "black")]


class ViewWalkTest(DeskWalk):
    # ---- helpers of this walk

    def toggled(self, name, checked):
        """Space on the focused check box, heard with its new state."""
        self.desk.press("space")
        return self.focus("%s heard %s" % (name, "checked" if checked else "unchecked"),
                          lambda n: n.role == "check box" and n.name == name and ("checked" in n.states) == checked)

    def cell(self, what, condition):
        return self.focus(what, lambda n: n.role == "table cell" and condition(n))

    # ---- the walk

    def test_a_route_is_created_edited_and_deleted_by_keys(self):
        self.open_view(["Alt+W", "Down"], "Show Route List", "Route List Editor")
        self.focus_on("push button", "New")
        self.desk.press("space")
        # The row being entered: each list heard by its column's heading,
        # with the port the arrows choose (in its line, as it is typed into).
        ports = {}
        for heading, hint in (("Source Port", "Select source..."), ("Target Port", "Select target...")):
            self.assertEqual(self.tab_to("text", heading).text, hint)
            self.desk.press("Down")
            ports[heading] = self.focus("a port chosen in %s" % heading,
                                        lambda n: n.name == heading and n.text not in (hint, "")).text
        self.press_on("push button", "Ok")
        source, target = ports["Source Port"], ports["Target Port"]
        self.cell("the route's source heard in the grid", lambda n: n.name == source)
        # Edited: the row chosen by keys, its target moved on by the arrows.
        self.desk.press("space")
        self.press_on("push button", "Edit")
        self.assertEqual(self.tab_to("text", "Target Port").text, target)
        self.desk.press("Down")
        edited = self.focus("another target chosen",
                            lambda n: n.name == "Target Port" and n.text not in (target, "")).text
        self.press_on("push button", "Ok")
        routes = self.cell("the edited route heard in the grid", lambda n: n.name == source).accessible.parent
        self.assertEqual([Node(cell).name for cell in routes if Node(cell).role == "table cell"],
                         [source, "=>", edited])
        # Deleted: the row chosen by keys, then Delete.
        self.desk.press("space")
        self.press_on("push button", "Delete")
        self.tab_to("table cell")
        self.cell("the grid empty", lambda n: n.name == "")
        self.tab_to("push button", "Close")
        self.desk.press("space")
        self._wait_at_rest()

    def test_the_map_shows_a_port_chosen_moved_and_removed_by_keys(self):
        self.open_view(["Alt+W", "Down", "Down", "Down"], "Show Map View", "Map View")
        self.focus("the port selector", lambda n: n.name == "Port" and n.text == "Select port...")
        self.desk.press("Down")
        chosen = self.focus("a port chosen", lambda n: n.name == "Port" and n.text not in ("Select port...", ""))
        self.press_on("push button", "Add Port To Map")
        diagram = self.tab_to("image", "Diagram")
        # Space chooses the icon, heard by its port with its state.
        self.desk.press("space")
        icon = self.focus("the icon chosen", lambda n: n.name == chosen.text)
        self.assertIn(icon.accessible.description, ("on", "off", "unconfirmed"))
        before = icon.accessible.queryComponent().getExtents(0)
        self.desk.press("Right")
        self.desk.wait(lambda: self.desk.focused().queryComponent().getExtents(0).x > before.x,
                       "the icon moved right")
        self.desk.press("Delete")
        self.desk.wait(lambda: self.desk.find(diagram.accessible, icon.role, icon.name) is None, "the icon removed")
        # The label colours: the one chosen by keys heard checked, the
        # others not.
        view = self.desk.active_window()

        def chosen():
            return [name for name in COLOURS if "checked" in Node(self.desk.find(view, "push button", name)).states]
        for colour in (COLOURS[1], COLOURS[0]):
            self.press_on("push button", colour)
            self.desk.wait(lambda: chosen() == [colour], "%s heard chosen alone" % colour)
        # The options by keys.
        self.tab_to("check box", "Show Labels")
        self.toggled("Show Labels", False)
        self.toggled("Show Labels", True)
        self.press_on("push button", "Hide Options")
        self.focus("the options hidden", lambda n: n.role == "push button" and n.name == "Show Options")
        self.desk.press("space")
        self.focus("the options shown", lambda n: n.role == "push button" and n.name == "Hide Options")
        self.leave_window()

    def test_the_logs_are_read_and_passed_by_keys(self):
        """A log is read-only: typing changes nothing and Tab passes it. It
        stops, is cleared and starts again by the keys."""
        logs = (
            (["F10", "Left"], "Show DataTracker", "DataTracker", ("Log received", "Log sent", "Log errors"), "Clear"),
            (["F10", "Left", "Down"], "Show CommPort Data Log", "CommPort Data Log", ("Log Comm Port Data",), None),
        )
        for keys, item, title, gates, clear in logs:
            with self.subTest(log=title):
                try:
                    view = self.open_view(keys, item, title)
                    for gate in gates:
                        if "checked" in self.tab_to("check box", gate).states:
                            self.toggled(gate, False)
                    log = Node(self.desk.find(view, "text"))
                    if clear is not None:
                        self.press_on("push button", clear)
                        self.desk.wait(lambda: Node(log.accessible).text == "", "the log cleared")
                    still = Node(log.accessible).text
                    self.assertEqual(self.tab_to("text", log.name).accessible, log.accessible)
                    self.assertIn("read only", log.states)
                    self.desk.press("z", "Tab")
                    self.desk.wait(lambda: Node(self.desk.focused()).role != "text", "Tab passing the log")
                    self.assertEqual(Node(log.accessible).text, still)
                    self.tab_to("check box", gates[0])
                    self.toggled(gates[0], True)
                    self.desk.wait(lambda: len(Node(log.accessible).text) > len(still), "the log growing again")
                    self.leave_window()
                except AssertionError:
                    self.desk.restart()
                    self._wait_at_rest()
                    raise

    def test_the_channel_selector_is_heard_and_left_by_keys(self):
        self.open_channel_selector()
        selector = self.desk.wait_window("Channel Selector")
        band = self.focus_on("combo box", "Sub Band")
        self.assertTrue(self.choice(band))
        self.press_on("push button", "Check Current Channel")
        self.desk.wait(lambda: self.desk.find(selector, "label", lambda name: name.startswith("Current Channel ") and
                                             "?" not in name), "the current channel heard")
        self.focus_on("push button", "Check Current Channel")
        self.desk.press("Escape")
        self._wait_at_rest()
        # The slave polled again, as the desk was.
        self.choose_update_mode("Auto")

    def test_the_vod_odavovi_view_is_heard_and_connects_by_keys(self):
        view = self.open_view(["F10", "Right"] + ["Down"] * 8, "Vod Odavovi",
                              "Vod Odavovi View")
        self.focus_on("push button", "Open Server")
        stops = [(stop.role, stop.name) for stop in self.tab_round()]
        self.assertEqual(stops, [("push button", "Open Server"), ("push button", "Connect To"),
                                 ("push button", "Ping Servers"), ("push button", "Help"),
                                 ("page tab", "Connection List"), ("table cell", "")])
        # The legend says its states as they read, without the spaces
        # that place them.
        for legend in ("Open - Idle", "Open - Active", "Closed"):
            self.assertIsNotNone(self.desk.find(view, "label", legend), legend)
        self.assertNotIn("checked", Node(self.desk.find(view, "check box", "Server")).states)
        self.desk.press("space")
        self.desk.wait(lambda: "checked" in Node(self.desk.find(view, "check box", "Server")).states,
                       "the server heard open")
        # The focus goes on to the button that undoes it.
        self.focus_on("push button", "Close Server")
        # The list's column titles are its headers.
        connections = self.desk.find(view, "table", "Connections").queryTable()
        self.assertEqual([connections.getColumnHeader(i).name for i in range(connections.nColumns)],
                         ["Network ID", "Remote Address", "Local Port", "Remote Port", "Bytes Sent",
                          "Bytes Received", "Bytes In Buffer"])
        # A connection to a loopback peer, by the address asked for, heard
        # in the list.
        self.connect_to("127.0.0.1")
        self.tab_to("table cell")
        # Its row's colour heard as the legend names it.
        connection = self.cell("the connection heard open", lambda n: n.name == "127.0.0.1" and
                               n.accessible.description in ("Open - Idle", "Open - Active"))
        connections = connection.accessible.parent
        self.press_on("push button", "Close Server")
        self.desk.wait(lambda: "checked" not in Node(self.desk.find(view, "check box", "Server")).states,
                       "the server heard closed")
        self.focus_on("push button", "Open Server")
        # The view shows itself on each change of its list: left once the
        # closed connections are heard gone from it.
        rows = connections.queryTable()
        self.desk.wait(lambda: rows.nRows == 2 and rows.getAccessibleAt(1, 0).name == "", "the connections gone")
        self.leave_window()

    def switch_factory_mode(self):
        """About's logo pressed by keys, with the password when it asks."""
        self.open_view(["F10", "Left", "Up"], "About...", "About")
        self.press_on("push button", "Logo")
        def asked():
            window = self.desk.active_window()
            return window if window is not None and (window.name == "Activate factory mode" or
                                                     window.getRoleName() == "alert") else None
        if self.desk.wait(asked, "the password asked or the mode left").getRoleName() != "alert":
            self.focus("the password field", lambda n: n.role == "text" and n.name == "Insert password")
            self.desk.type_text("wprundel")
            self.desk.press("Return")
        self.answer("OK")
        self._wait_at_rest()

    def test_the_comm_stack_view_is_heard_by_keys(self):
        self.switch_factory_mode()
        try:
            view = self.open_view(["F10", "Left", "Down", "Down"], "Show CommStackView", "Communications Stack View")
            for legend in ("Pending", "Sent", "Delivered", "Handled OK", "Handled ERROR"):
                self.assertIsNotNone(self.desk.find(view, "check box", legend), legend)
                self.assertIsNotNone(self.desk.find(view, "label", legend), legend)
            # The grid's current cell heard, with its packet's progress as
            # the legend names it, and moved along its row by the arrows.
            first = self.tab_to("table cell")
            self.assertIn(first.accessible.description,
                          ("", "Pending", "Sent", "Delivered", "Handled OK", "Handled ERROR"))
            packets = first.accessible.parent.queryTable()
            self.assertEqual([packets.getColumnHeader(i).name for i in range(packets.nColumns)],
                             ["Description", "Name", "Id", "Sent", "Delivered", "Handled", "Timeout", "VTTL"])
            self.desk.press("Right")
            self.focus("the next cell heard", lambda n: n.role == "table cell" and n.accessible != first.accessible)
            # Its menu by the Menu key, opened with none of its items chosen
            # as the slave window's is.
            self.desk.press("Menu")
            self.desk.wait(lambda: any(window.getRoleName() == "popup menu" for window in self.desk.windows()),
                           "the grid's menu open")
            self.desk.press("Down")
            self.focus_on("menu item", "Set VTTL")
            self.desk.press("Escape")
            self.focus("back in the grid", lambda n: n.role == "table cell")
            self.leave_window()
        finally:
            self.switch_factory_mode()

    def test_the_email_console_is_heard_and_closed_by_escape(self):
        self.open_view(["Alt+W"] + ["Down"] * 5, "Show E-Mail Console", "Send E-Mail Message")
        self.focus_on("push button", "Close")
        stops = [(stop.role, stop.name) for stop in self.tab_round()]
        self.assertEqual(stops, [("push button", "Close"), ("push button", "Clear Console"),
                                 ("text", "Send E-Mail Message")])
        self.desk.press("Escape")
        self._wait_at_rest()


if __name__ == "__main__":
    unittest.main(verbosity=2)
