"""The pace at which the program tells a screen reader what changes by
itself, heard by the event listener on the real accessibility bus.

The demo desk of five slaves, one of each device type, polled in Auto mode,
whose inputs change by themselves: digital inputs switch every few seconds,
counters count, analog inputs drift.
"""
import collections
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from busdesk import DeskWalk  # noqa: E402


class PaceWalkTest(DeskWalk):
    SLAVES = tuple((address, address) for address in range(1, 6))
    LIVE = True
    LISTEN = True

    def test_the_desk_sends_no_more_than_a_reader_keeps_up_with(self):
        """Left alone, the desk sends at most 100 events a second: the steps
        of each poll on a slave window's indicator ("Waiting Delivery",
        "Packet Sent", "Operation", disabled and enabled again) are told as
        they end, and the send buttons, disabled in Auto mode, never flicker.
        Nothing that does not show tells a change (the hidden Action List's
        heartbeat lamp blinks on): the reader reads a window anew as it
        shows. The event heard past the span is the sentinel."""
        span = 20
        since = self.desk.mark()
        start = self.desk.wait_event(lambda event: True, "an event heard", since)[1]["t"]
        self.desk.wait_event(lambda event: event["t"] >= start + span, "%d s of events heard" % span, since)
        sent = self.desk.events_between(start, start + span, lambda event: not event["type"].startswith("key:"))
        # Polled all the while: the inputs that switched reached the windows.
        # An event whose source has gone by the time it is read has no name.
        switched = [event for event in sent if event["type"] == "object:state-changed:checked" and
                    (event["name"] or "").startswith("Digital Input")]
        self.assertGreaterEqual(len(switched), 2, "the slaves polled")
        self.assertLessEqual(len(sent) / span, 100, collections.Counter((event["type"], event["name"])
                                                                       for event in sent).most_common(10))
        self.assertEqual([event for event in sent if event["type"] == "object:state-changed:enabled" and
                          event["name"] in ("Send Analog Data", "Send Counter Data", "Manual Update")], [])
        self.assertEqual([(event["type"], event["role"], event["name"]) for event in sent
                          if event["showing"] is False][:10], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
