"""A screen reader's event listener, as a process of its own on the bus.

Started by busdesk.Desk before the program, so that the program's bridge
finds it registered from its start (Qt sends an event only while a client
listens for its kind). It listens for every object, window and focus event,
as a screen reader does, and writes each one received as a line of JSON to
its standard output, flushed at once:

  {"t": time.monotonic() on receipt, "type": "object:text-changed:insert",
   "role": the source's role name, "name": its name, "path": its object path,
   "showing": whether it shows (None when unread),
   "detail1": ..., "detail2": ..., "data": any_data}

The source is read through libatspi's cache, as a screen reader reads it:
a name the program changed without telling is heard stale here too. Data
that is an accessible object is written as {"role": ..., "name": ...,
"path": ...}; a number or text as it is; anything else as its repr.

Started with the argument "keys", it hears the keys instead, as the program
hands each to the bus before it acts on it (Qt does so while a client
listens): {"type": "key:press" or "key:release", "code": the key code,
"name": its name}. The bus's registry waits for a key listener's answer
before it answers the program, which gives up after a moment: the keys are
heard by a process of their own, never busy reading an event's source.
The two write to one file, opened for appending: a line is written whole.

Its first line is {"type": "listening"} once the listener is registered.
It runs until it is ended by a signal.
"""
import json
import sys
import time


def _object(accessible):
    """What a reader knows of an accessible object: role, name, path. The
    path comes with the event; the role and name are read, and a read can
    fail (the object went, or the program was too busy to answer in time):
    the event still tells whose it was."""
    record = {"path": accessible.path}
    try:
        record.update(role=accessible.getRoleName(), name=accessible.name or "")
    except Exception as error:
        record.update(role=None, name=None, unread=str(error))
    return record


def _data(value):
    if value is None or isinstance(value, (bool, int, float, str)):
        return value
    if hasattr(value, "getRoleName"):
        return _object(value)
    return repr(value)


def main():
    import pyatspi
    from busdesk import _wait_for_answers
    _wait_for_answers()

    def write(record):
        sys.stdout.write(json.dumps(dict(record, t=time.monotonic())) + "\n")
        sys.stdout.flush()

    def showing(accessible):
        """Whether the source shows: what does not (a hidden window's
        control) is no one's to read."""
        try:
            return accessible.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            return None

    def received(event):
        record = {"type": str(event.type)}
        if event.source is not None:
            record.update(_object(event.source), showing=showing(event.source))
        else:
            record.update(role=None, name=None, showing=None)
        record.update(detail1=event.detail1, detail2=event.detail2, data=_data(event.any_data))
        write(record)

    def key(event):
        write({"type": "key:press" if event.type == pyatspi.KEY_PRESSED_EVENT else "key:release",
               "code": event.hw_code, "name": event.event_string})
        return False  # the key goes on to the program

    if sys.argv[1:] == ["keys"]:
        pyatspi.Registry.registerKeystrokeListener(key, mask=pyatspi.allModifiers(),
                                                   kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                                   synchronous=False, preemptive=False)
    else:
        pyatspi.Registry.registerEventListener(received, "object:", "window:", "focus:")
    write({"type": "listening"})
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
