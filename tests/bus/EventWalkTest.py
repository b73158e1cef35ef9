"""What the program tells a screen reader by itself, heard by the event
listener on the real accessibility bus: the changes a reader follows without
a key being pressed, and what it must not be flooded with.

Two slaves, a digital unit (Slave 1) and a counter unit (Slave 2), whose
inputs change by themselves: digital inputs switch every few seconds,
counters count.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import DeskWalk, Node  # noqa: E402



def gained_focus(event):
    return event["type"] == "focus:" or (event["type"] == "object:state-changed:focused" and event["detail1"] == 1)


class EventWalkTest(DeskWalk):
    SLAVES = ((1, 1), (2, 4))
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
