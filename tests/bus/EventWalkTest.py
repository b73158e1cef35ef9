"""What the program tells a screen reader by itself, heard by the event
listener on the real accessibility bus: the changes a reader follows without
a key being pressed, and what it must not be flooded with.

The demo desk of five slaves, one of each device type (Slave 4 is the
counter unit), whose inputs change by themselves: digital inputs switch
every few seconds, counters count, analog inputs drift.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import DeskWalk, Node, gained_focus  # noqa: E402


COUNTER = "Counter Input 1 [Tick]"


class EventWalkTest(DeskWalk):
    SLAVES = tuple((address, address) for address in range(1, 6))
    LIVE = True
    LISTEN = True

    def test_the_listener_hears_a_key_move_the_focus_and_a_lamp_switch_by_itself(self):
        since = self.desk.mark()
        focused = Node(self.moved_by("Tab"))
        self.desk.wait_event(lambda event: (gained_focus(event) and event["role"] == focused.role and event["name"] == focused.name),
                             "the focus heard on %r" % focused, since)
        # The simulated digital inputs switch every few seconds.
        self.desk.wait_event(lambda event: (event["type"] == "object:state-changed:checked" and
                                            event["role"] == "check box" and
                                            event["name"].startswith("Digital Input")),
                             "a digital input heard switching by itself", since)

    def test_a_counter_is_heard_with_each_new_count(self):
        """A counter is a read-only text whose text is its count: each count
        is heard as the text that replaced the last, its name (its port's
        label) is not sent again, and the painted controls send no event Qt
        drops with a warning."""
        since = self.desk.mark()

        def counted(event):
            return (event["type"] == "object:text-changed:insert" and event["role"] == "text" and
                    event["name"] == COUNTER and str(event["data"]).isdigit())
        first, _ = self.desk.wait_event(counted, "a count heard", since)
        last, _ = self.desk.wait_event(counted, "the next count heard", first + 1)
        counter = Node(self.desk.find(self.desk.windows()[0], "text", COUNTER))
        self.assertTrue(counter.text.isdigit(), counter)
        self.assertEqual([event for event in self.desk.events(since, last)
                          if event["type"] == "object:property-change:accessible-name" and
                          event["name"] == COUNTER], [])
        # Qt writes its warning as it drops the event, before the counts
        # heard since.
        self.assertNotIn("ValueChanged event and no ValueInterface", self.desk.output_text())

    def test_the_status_bar_is_found_by_its_role_and_read(self):
        """A reader's read-status-bar command finds a window's status bar by
        its role and reads its fields: the main window's, and a slave
        window's."""
        def status_bar(node):
            """The first status bar below node outside the windows in it."""
            for child in node:
                if child is None or child.getRoleName() == "frame":
                    continue
                found = child if child.getRoleName() == "status bar" else status_bar(child)
                if found is not None:
                    return found
            return None
        main = self.desk.windows()[0]
        texts = [Node(field).name for field in self.desk.wait(lambda: status_bar(main), "the main window's status bar")]
        self.assertTrue(any(text.startswith("Master address: ") for text in texts), texts)
        self.assertTrue(any(text.startswith("Program ID: ") for text in texts), texts)
        slave = Node(self.desk.find(self.desk.find(main, "frame", "Slave 1"), "status bar"))
        self.assertIn("ComPort1", [Node(field).name for field in slave.accessible])

    def test_the_connection_list_is_heard_changing_by_itself(self):
        """The Vod Odavovi view's connections as a reader holding the list's
        first row hears them: a connection coming into it and counting, the
        peer's end of it added as a row, and both emptied and gone once the
        server closes."""
        view = self.open_view(["F10", "Right"] + ["Down"] * 8, "Vod Odavovi", "Vod Odavovi View")
        self.focus_on("push button", "Open Server")
        self.desk.press("space")
        self.focus_on("push button", "Close Server")

        def first_row():
            """The table and the cells of its first row that a reader holds,
            once they are read empty."""
            table = self.desk.find(view, "table", "Connections")
            cells = table.queryTable()
            address, received = cells.getAccessibleAt(1, 1), cells.getAccessibleAt(1, 5)
            return (table, address, received) if (address.name, received.name) == ("", "") else None
        table, address, received = self.desk.wait(first_row, "the empty list read")
        since = self.desk.mark()
        self.connect_to("127.0.0.1")

        def renamed(cell, heard):
            return lambda event: (event["type"] == "object:property-change:accessible-name" and
                                  event["path"] == cell.path and heard(event["name"]))

        def child(change, cell):
            return lambda event: (event["type"] == "object:children-changed:" + change and
                                  event["path"] == table.path and cell(event["data"]))
        self.desk.wait_event(renamed(address, lambda name: name == "127.0.0.1"), "the address heard", since)
        # Past 2 KB the count is told in K, M or G: the first update may
        # already be past it (the desk's slave list).
        self.desk.wait_event(renamed(received, lambda name: name not in ("", "0")),
                             "the bytes heard counting", since)
        added, _ = self.desk.wait_event(child("add", lambda cell: cell["role"] == "table cell"),
                                        "the peer's row heard added", since)
        row = {event["data"]["path"] for event in self.desk.events(added) if child("add", lambda cell: True)(event)}
        since = self.desk.mark()
        self.press_on("push button", "Close Server")
        self.focus_on("push button", "Open Server")
        self.desk.wait_event(renamed(address, lambda name: name == ""), "the first row heard emptied", since)
        self.desk.wait_event(child("remove", lambda cell: cell["path"] in row), "the peer's row heard gone", since)
        # The view shows itself on each change of its list: left once it
        # has no more to tell.
        rows = table.queryTable()
        self.desk.wait(lambda: rows.nRows == 2 and rows.getAccessibleAt(1, 0).name == "", "the connections gone")
        self.leave_window()


if __name__ == "__main__":
    unittest.main(verbosity=2)
