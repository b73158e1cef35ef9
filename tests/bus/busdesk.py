"""The program as a blind operator meets it: keys in, the accessibility bus out.

A desk of simulated slaves (tools/simmodem.py on a pseudo-terminal, a
workspace written by make_demo) runs on a private X server (Xvfb) with a
private D-Bus session, in which at-spi2-core's bus comes up on demand, and
the program's Qt bridge reports to it. The test reads only what a screen
reader reads there (role, name, states, text, value, the focused node) and
acts only by keys, synthesised by the registry daemon as a screen reader's
own key events are.

There is no window manager. This module plays its one part that matters to
the keyboard: a window that maps gets the input focus, and when the focused
window goes, the topmost one left gets it (Qt itself focuses the windows it
activates, as it does without a window manager).

What the program sends by itself is heard too, on a desk that listens
(Desk(listen=True), DeskWalk.LISTEN): a listener (buslisten.py) runs as a
screen reader's own process on the bus from before the program starts and
records every event it receives; Desk.events, mark, wait_event and
events_between read them. Qt's bridge sends events only while a client
listens, so a listening desk is one a screen reader's user has. A live desk
(Desk(live=True), DeskWalk.LIVE) has inputs that change by themselves.

Every wait is for a condition, bounded; the processes are ended by their
own IDs; the temporary program directory is removed at the end.
"""
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Generous: the program runs under AddressSanitizer beside the other tests.
BOUND = 60
MAIN = "PARVOLANE RO Rev"
SLAVE = "Slave 1"


# A window can go between listing it and asking about it; Xlib's default
# handler would end this process for that. Xlib keeps the handler for the
# process's life, and so does this module.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_errors = _X_ERROR_HANDLER(lambda display, event: 0)


class X:
    """What the test does on the X server itself: a window manager's focus
    rule, and the key codes of key names."""

    class _Attributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                    ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                    ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                    ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                    ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                    ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]

    class _ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    _IS_VIEWABLE = 2
    _REVERT_TO_PARENT = 2
    _CLIENT_MESSAGE = 33

    def __init__(self, display):
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(X._Attributes)]
        lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(X._ClientMessage)]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XStringToKeysym.restype = ctypes.c_ulong
        lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        lib.XSetErrorHandler(_ignore_x_errors)
        self._lib = lib
        self._display = lib.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError("cannot open the X display " + display)
        self._root = lib.XDefaultRootWindow(self._display)
        self._known = []

    def close(self):
        self._lib.XCloseDisplay(self._display)

    def keycode(self, name):
        keysym = self._lib.XStringToKeysym(name.encode())
        code = self._lib.XKeysymToKeycode(self._display, keysym) if keysym else 0
        if not code:
            raise ValueError("no key " + name)
        return code

    def _shown_windows(self):
        """The mapped top-level windows a window manager manages, bottom first."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self._lib.XQueryTree(self._display, self._root, ctypes.byref(root), ctypes.byref(parent),
                                    ctypes.byref(children), ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            self._lib.XFree(children)
        shown = []
        for window in windows:
            attributes = X._Attributes()
            if (self._lib.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)) and
                    attributes.map_state == X._IS_VIEWABLE and not attributes.override_redirect):
                shown.append(window)
        return shown

    def close_focused_window(self):
        """Asks the focused window to close, as a window manager's close
        key (Alt+F4) does."""
        focus = self.focus()
        event = X._ClientMessage(type=X._CLIENT_MESSAGE, window=focus, format=32,
                                 message_type=self._lib.XInternAtom(self._display, b"WM_PROTOCOLS", 0))
        event.data[0] = self._lib.XInternAtom(self._display, b"WM_DELETE_WINDOW", 0)
        self._lib.XSendEvent(self._display, focus, 0, 0, ctypes.byref(event))
        self._lib.XSync(self._display, 0)

    def focus(self):
        """The window that has the input focus: the one a key goes to."""
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        self._lib.XGetInputFocus(self._display, ctypes.byref(focus), ctypes.byref(revert))
        return focus.value

    def state(self):
        """The focus and the managed windows, bottom first, as X has them."""
        return "X focus 0x%x, shown %s" % (self.focus(), ["0x%x" % window for window in self._shown_windows()])

    def hand_focus(self):
        """A window that mapped since the last look gets the focus; so does
        the topmost window when the focused one has gone."""
        shown = self._shown_windows()
        new = [window for window in shown if window not in self._known]
        self._known = shown
        if new:
            target = new[-1]
        elif shown and self.focus() not in shown:
            target = shown[-1]
        else:
            return
        self._lib.XSetInputFocus(self._display, target, X._REVERT_TO_PARENT, 0)
        self._lib.XSync(self._display, 0)


def _pipe_text(read_fd):
    """What a child wrote on the pipe, up to its end of line."""
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(read_fd, 4096)
        if not chunk:
            break
        data += chunk
    os.close(read_fd)
    return data.decode().strip()


def _stop(process, bound=10):
    """Ends a process this module started, by its ID; its exit code."""
    if process is None:
        return None
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=bound)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=bound)
    return process.returncode


def _wait_for_answers():
    """A reader here waits for the program's answer as long as for anything
    else it waits for. libatspi gives up on a call after 800 ms: under
    AddressSanitizer, beside other tests on two cores, the program answers
    within 3 s, and a call given up failed a walk as if it had stopped
    answering (the listener lost the source of the event it was reading)."""
    from gi.repository import Atspi
    Atspi.set_timeout(BOUND * 1000, BOUND * 1000)


class Node:
    """What a screen reader hears of one accessible object, read once."""

    def __init__(self, accessible):
        import pyatspi
        self.accessible = accessible
        self.role = accessible.getRoleName()
        self.name = accessible.name or ""
        self.states = {pyatspi.stateToString(state) for state in accessible.getState().getStates()}
        # The labels that name it (a reader says them before a combo box's
        # choice, which is its name).
        self.labels = [relation.getTarget(i).name for relation in accessible.getRelationSet()
                       if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                       for i in range(relation.getNTargets())]
        self.text = None
        self.value = None
        try:
            text = accessible.queryText()
            self.text = text.getText(0, text.characterCount)
        except NotImplementedError:
            pass
        try:
            self.value = accessible.queryValue().currentValue
        except NotImplementedError:
            pass

    def __repr__(self):
        parts = [self.role, repr(self.name), "[" + " ".join(sorted(self.states)) + "]"]
        if self.labels:
            parts.append("labelled by " + repr(self.labels))
        if self.text is not None:
            parts.append("text=" + repr(self.text))
        if self.value is not None:
            parts.append("value=%g" % self.value)
        return " ".join(parts)


class Desk:
    """Xvfb, a private D-Bus session, the simulated modem and the program on
    a desk of slaves given as (address, device type). Use with `with`."""

    def __init__(self, slaves=((1, 1),), live=False, listen=False):
        self.slaves = slaves
        # The modem's inputs change by themselves at a person's pace.
        self.live = live
        self.listen = listen
        self.program_binary = os.environ["NORVA_PROGRAM"]
        self.make_demo = os.environ["NORVA_MAKE_DEMO"]
        self.dir = tempfile.mkdtemp(prefix="parvolane-bus-")
        self.xvfb = self.bus = self.modem = self.program = None
        self.listeners = []
        self.x = None
        self.app = None
        self._events = []
        self._events_file = None
        self._unread = b""

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- starting and ending

    def _start(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(write_fd,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = _pipe_text(read_fd)
        if not display:
            raise RuntimeError("Xvfb did not start")
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        # The bus's daemons inherit the session bus's environment: the display
        # first, so that the registry daemon synthesises keys on it.
        env = dict(os.environ, DISPLAY=":" + display, XDG_RUNTIME_DIR=runtime)
        read_fd, write_fd = os.pipe()
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_fd],
                                    pass_fds=(write_fd,), env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        env["DBUS_SESSION_BUS_ADDRESS"] = _pipe_text(read_fd)
        if not env["DBUS_SESSION_BUS_ADDRESS"]:
            raise RuntimeError("the D-Bus session did not start")
        # This process is the screen reader: it finds the bus by the session.
        os.environ.update(env)
        _wait_for_answers()
        self.x = X(env["DISPLAY"])
        if self.listen:
            self._start_listener()

        link = os.path.join(self.dir, "devices", "COM1")
        modem_args = [os.path.join(ROOT, "tools", "simmodem.py"), "--quiet", "--link", link]
        if self.live:
            modem_args.append("--live")
        for address, device_type in self.slaves:
            modem_args += ["--slave", "%d:%d" % (address, device_type)]
        self.modem = subprocess.Popen(["python3"] + modem_args, stdin=subprocess.PIPE,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait(lambda: os.path.islink(link) or self.modem.poll() is not None, "the simulated modem's line")
        if not os.path.islink(link):
            raise RuntimeError("the simulated modem did not start")
        shutil.copy(self.program_binary, os.path.join(self.dir, "parvolane"))
        # A port of its own for the Vod Odavovi: other tests listen beside it.
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.server_port = probe.getsockname()[1]
        subprocess.run([self.make_demo, self.dir, "--slaves", str(len(self.slaves)), "--ports", "1",
                        "--server-port", str(self.server_port)],
                       check=True, timeout=BOUND, env=dict(env, QT_QPA_PLATFORM="offscreen"))
        self._start_program()

    def restart(self):
        """The program started again on the same desk, as it last saved it
        (the bus and the X server stay: a client keeps its bus for life)."""
        _stop(self.program)
        self.output.close()
        self._start_program()

    def _start_program(self):
        self.output = open(os.path.join(self.dir, "output.txt"), "wb")
        # Qt's X11 plugin hands libxcb's strndup buffers that end at their
        # length, not at a zero: strict string checks would stop it there.
        asan_options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "strict_string_checks=0"]))
        self.program = subprocess.Popen([os.path.join(self.dir, "parvolane")], cwd=self.dir,
                                        stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
                                        env=dict(os.environ, QT_QPA_PLATFORM="xcb",
                                                 QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", ASAN_OPTIONS=asan_options))
        self.app = self.wait(self._find_app, "the program on the accessibility bus")

    def _find_app(self):
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.program.pid:
                # Every read asks the program: what a fresh listing shows.
                app.set_cache_mask(0)
                return app
        return None

    def _start_listener(self):
        """The listeners of events and of keys, both registered."""
        self._events_path = os.path.join(self.dir, "events.jsonl")
        with open(self._events_path, "ab") as events:
            self.listeners = [subprocess.Popen([sys.executable, "-W", "ignore::ImportWarning",
                                                os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "buslisten.py"), kind],
                                               stdin=subprocess.DEVNULL, stdout=events, stderr=subprocess.DEVNULL)
                              for kind in ("events", "keys")]
        self._events_file = open(self._events_path, "rb")

        def registered():
            self._read_events()
            ended = [listener for listener in self.listeners if listener.poll() is not None]
            if ended:
                raise RuntimeError("an event listener ended (%s)" % ended[0].returncode)
            return [event["type"] for event in self._events].count("listening") == len(self.listeners)
        self.wait(registered, "the event listeners registered")

    def stop_listening(self):
        """Ends the listeners; what they heard stays."""
        self._read_events()
        for listener in self.listeners:
            _stop(listener)
        self.listen = False

    def output_text(self):
        with open(os.path.join(self.dir, "output.txt"), "rb") as file:
            return file.read().decode("utf-8", "replace")

    def running(self):
        return self.program is not None and self.program.poll() is None

    def wait_exit(self):
        """The program's exit code once it has ended by itself."""
        self.wait(lambda: not self.running(), "the program's end")
        self.output.close()
        return self.program.returncode

    def close(self):
        _stop(self.program)
        for listener in self.listeners:
            _stop(listener)
        if self._events_file is not None:
            self._events_file.close()
            self._events_file = None
        if self.modem is not None:
            try:
                self.modem.stdin.close()
            except OSError:
                pass
            _stop(self.modem)
        if self.x is not None:
            self.x.close()
            self.x = None
        _stop(self.bus)
        _stop(self.xvfb)
        shutil.rmtree(self.dir, ignore_errors=True)

    # ---- waiting and keys

    def wait(self, condition, what, bound=BOUND):
        """condition()'s first true value, tried until it comes or the bound
        passes; the window manager's rule is kept meanwhile."""
        from gi.repository import GLib
        deadline = time.monotonic() + bound
        while True:
            if self.x is not None:
                self.x.hand_focus()
            # A node can go while it is read (a window closing): not yet.
            try:
                value = condition()
            except GLib.Error as error:
                value, failure = None, error
            else:
                failure = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("waited %d s for %s%s; %s" % (bound, what, "" if failure is None else
                                                                     " (last read failed: %s)" % failure,
                                                                     self.state()))
            if self.program is not None and self.program.poll() is not None:
                raise AssertionError("the program ended (%s) while waiting for %s:\n%s"
                                     % (self.program.returncode, what, self.output_text()[-4000:]))
            time.sleep(0.05)

    _MODIFIERS = {"Ctrl": "Control_L", "Alt": "Alt_L", "Shift": "Shift_L"}

    def close_window(self):
        """Closes the active window as a window manager's Alt+F4 does."""
        self.x.hand_focus()
        self.x.close_focused_window()

    def press(self, *keys):
        """Types each key, such as "Tab", "Return", "Alt+F" or "Shift+F10"."""
        import pyatspi
        self.x.hand_focus()
        for key in keys:
            *modifiers, name = key.split("+")
            held = [self.x.keycode(self._MODIFIERS[modifier]) for modifier in modifiers]
            for code in held:
                self._key(code, pyatspi.KEY_PRESS)
            code = self.x.keycode(name.lower() if len(name) == 1 else name)
            if self.listen:
                # A person lets a key go once it has acted. A release that
                # comes while the bus still holds the press goes to the window
                # the press closes (a box's Return or Escape), and Qt leaks the
                # release it holds for a window gone.
                self._key(code, pyatspi.KEY_PRESS)
                self._acted()
                # A window manager has focused a window the press opened (a
                # box asking at once): the release goes there, not to the
                # window behind it, which the box blocks and Qt drops the
                # key for unheard.
                self.x.hand_focus()
                self._key(code, pyatspi.KEY_RELEASE)
            else:
                self._key(code, pyatspi.KEY_PRESSRELEASE)
            for code in reversed(held):
                self._key(code, pyatspi.KEY_RELEASE)

    # A key that no window acts on, typed alone.
    _SENTINEL_KEY = "Shift_L"

    def _key(self, code, kind):
        """One key event. While a client listens, Qt hands each key to the
        bus and acts on it only once the bus has answered, while a shortcut
        (Alt+F) acts at once: a person's Alt is down well before the F, and
        so is the test's, once the listener has heard it go by.

        Qt drops a key unheard when a modal window blocks the window it went
        to by the time Qt reads it. A press is typed where it acts, and one
        unheard fails; its release can go to the window the press opened
        just as that window opens a box of its own (the channel selector
        asks once it has painted). Once the focus has moved on from where a
        release went and it is still unheard, a key that does nothing, typed
        where the focus is now, is the sentinel: the bus hands keys on in
        their order, so once it is heard, the release was heard before it or
        was dropped, and is held nowhere."""
        import pyatspi
        since = self.mark() if self.listen else None
        went_to = self.x.focus()
        pyatspi.Registry.generateKeyboardEvent(code, None, kind)
        if since is None:
            return
        heard = "key:press" if kind == pyatspi.KEY_PRESS else "key:release"
        what = "the key %d heard passing" % code

        def passed():
            return any(event["type"] == heard and event["code"] == code for event in self.events(since))
        if kind == pyatspi.KEY_PRESS:
            self._wait_heard(passed, what, since)
            return
        self._wait_heard(lambda: passed() or self.x.focus() != went_to, what, since)
        if not passed():
            sentinel = self.x.keycode(self._SENTINEL_KEY)
            self._key(sentinel, pyatspi.KEY_PRESS)
            self._key(sentinel, pyatspi.KEY_RELEASE)

    def _acted(self):
        """Returns once the program has acted on the key the bus handed back
        to it. The listener answers the bus as it hears the key, and the
        bus's answer reaches the program within a first call's round trip;
        the key that answer hands on is queued behind that call, and done
        before a second call is answered."""
        for _ in range(2):
            self.app.name  # noqa: B018 (a call the program answers in turn)

    # The keys of the characters that have none of their own name (the X
    # server's US layout).
    _CHARACTER_KEYS = {" ": "space", ".": "period", "-": "minus", "_": "Shift+minus", "/": "slash",
                       "@": "Shift+2", "$": "Shift+4"}

    def type_text(self, text):
        """Types the text key by key: letters, digits and the characters above."""
        self.press(*[self._CHARACTER_KEYS.get(character) or
                     ("Shift+" + character.lower() if character.isupper() else character) for character in text])

    # ---- what the program sends by itself, as the listener heard it

    def _read_events(self):
        """Takes in the listener's lines written since the last look."""
        if self._events_file is None:
            return
        self._unread += self._events_file.read()
        *lines, self._unread = self._unread.split(b"\n")
        self._events += [json.loads(line) for line in lines if line]

    def events(self, since=0, until=None):
        """The events heard so far, from the index since up to until; each a
        dict of the listener's line (buslisten.py): type, role, name,
        detail1, detail2, data and t, its time.monotonic() of receipt."""
        self._read_events()
        return self._events[since:until]

    def mark(self):
        """The index the next event heard will have: events(mark) and
        wait_event(..., since=mark) look only at what came after."""
        self._read_events()
        return len(self._events)

    def wait_event(self, condition, what, since=0, bound=BOUND):
        """(index, event) of the first event from the index since that
        condition(event) takes, once it has come; bounded as wait() is. To
        show that something did NOT come, act, then cause a sentinel (an
        event that surely comes after), wait for it, and look at the events
        between: events(mark, index)."""
        def heard():
            for index, event in enumerate(self.events(since), since):
                if condition(event):
                    return index, event
            return None
        return self._wait_heard(heard, what, since, bound)

    def _wait_heard(self, condition, what, since, bound=BOUND):
        """Waits as wait() does; a failure tells the last events heard from
        the index since."""
        try:
            return self.wait(condition, what, bound)
        except AssertionError as error:
            raise AssertionError("%s; the last events heard: %s" % (error, self.events(since)[-20:])) from None

    def events_between(self, start, end, condition=lambda event: True):
        """The events that condition takes, received from the monotonic time
        start up to end: the events of a span of time, to count them."""
        return [event for event in self.events() if start <= event["t"] < end and condition(event)]

    # ---- what a screen reader reads

    def windows(self):
        """The program's top-level windows that show, as the bus lists them."""
        import pyatspi
        shown = []
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
                shown.append(window)
        return shown

    def active_window(self):
        import pyatspi
        for window in self.windows():
            if window.getState().contains(pyatspi.STATE_ACTIVE):
                return window
        return None

    def wait_window(self, name):
        """The top-level window of that name once it is shown and active."""
        def active():
            window = self.active_window()
            return window if window is not None and window.name == name else None
        return self.wait(active, "the window %r to be active" % name)

    def state(self):
        """What the bus and X show at this moment, for a failure's message."""
        try:
            windows = [Node(window) for window in self.windows()] if self.app is not None else []
            focus = self.focused() if self.app is not None else None
            focus = Node(focus) if focus is not None else None
        except Exception as error:  # a window going while it is read
            windows = focus = "unreadable (%s)" % error
        return "the windows %s, the focus on %r; %s" % (windows, focus,
                                                        self.x.state() if self.x is not None else "no X")

    def focused(self):
        """The node that has the keyboard focus in the program's windows, as
        a fresh listing shows it; None when none has."""
        return self._focus_beside_last() or self._focus_searched()

    # Reading a window whole costs hundreds of calls over the bus, most of a
    # walk's time on a busy machine. Tab or an arrow mostly moves the focus
    # to a control beside the last one: those are read first, and the whole
    # windows only when none of them plainly has the focus.
    _last_focus = _last_window = None
    _last_bars = ()

    def _focus_beside_last(self):
        """A control beside the last focus that has the focus now, with no
        part of its own, in the window that had it and is still active, with
        no menu open and no menu bar item focused; else None."""
        import pyatspi
        from gi.repository import GLib
        # Whose focused state need not mean the keys (a list's current item)
        # or whose item may have them instead (a menu's).
        listed = (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST,
                  pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_MENU_BAR,
                  pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_POPUP_MENU)
        plain = lambda node: node.getRole() not in listed
        try:
            if self._last_focus is None or not plain(self._last_focus):
                return None
            if not self._last_window.getState().contains(pyatspi.STATE_ACTIVE):
                return None
            if any(window.getRole() == pyatspi.ROLE_POPUP_MENU for window in self.windows()):
                return None
            for bar in self._last_bars:
                if any(item is not None and item.getState().contains(pyatspi.STATE_FOCUSED) for item in bar):
                    return None
            panel = self._last_focus.parent
            if panel is None or not plain(panel):
                return None
            for node in panel:
                if node is None:
                    continue
                states = node.getState()
                if (states.contains(pyatspi.STATE_FOCUSED) and states.contains(pyatspi.STATE_SHOWING) and
                        node.childCount == 0 and plain(node)):
                    self._last_focus = node
                    return node
        except GLib.Error:  # gone while read
            pass
        return None

    def _focus_searched(self):
        import pyatspi
        from gi.repository import GLib

        # The deepest focused nodes: a menu bar keeps the focus while an item
        # of its open menu is the one heard, a grid while its current cell is.
        # A node may go while it is read (a grid's rows leave as they are
        # told gone): it holds no focus.
        def search(node, depth):
            try:
                return search_in(node, depth)
            except GLib.Error:
                return []

        def search_in(node, depth):
            states = node.getState()
            focused = [node] if states.contains(pyatspi.STATE_FOCUSED) else []
            # A table's cells are many: they are searched only when it has the
            # focus; the controls placed over it (a row's editors) come after
            # its cells and are searched always. So are a tree's, whose current
            # cell Qt calls focused even while the tree has not the focus (a
            # file dialog's list). A window's hidden parts hold no focus.
            if depth > 40 or not states.contains(pyatspi.STATE_SHOWING):
                return focused
            indexes = range(node.childCount)
            if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE) and not focused:
                indexes = []
                for i in reversed(range(node.childCount)):
                    child = node.getChildAtIndex(i)
                    if child is None or child.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_COLUMN_HEADER):
                        break
                    indexes.append(i)
            below = []
            for i in indexes:
                child = node.getChildAtIndex(i)
                if child is not None:
                    below += search(child, depth + 1)
            return below or focused

        # The keys go to an open menu (a popup, or the menu bar's), else to
        # the window inside the desk that had them last, else to the active
        # window: those are read first, the others (a desk's main window with
        # its slave windows is long to read) only when none has the focus.
        windows = self.windows()
        menus = [window for window in windows if window.getRole() == pyatspi.ROLE_POPUP_MENU]
        active = [window for window in windows if window not in menus and
                  window.getState().contains(pyatspi.STATE_ACTIVE)]
        bars = [child for window in active for child in window
                if child is not None and child.getRole() == pyatspi.ROLE_MENU_BAR]
        found = []
        for group in (menus, bars + self._last_inner_window(), active,
                      [window for window in windows if window not in menus + active]):
            for window in group:
                found += search(window, 0)
            if found:
                break
        # An open menu takes the keys: its chosen item is the one heard, while
        # the control it was opened from still says it has the focus.
        items = [node for node in found if node.getRole() == pyatspi.ROLE_MENU_ITEM]
        focus = (items or found or [None])[0]
        if focus is not None and not items:
            self._inner_window, self._last_window = self._windows_of(focus)
            self._last_focus, self._last_bars = focus, bars
        else:
            self._inner_window = self._last_focus = None
        return focus

    _inner_window = None

    def _last_inner_window(self):
        """The window inside a top-level one (a slave window in the desk)
        that held the focus last, while it still shows: [] or [it]."""
        import pyatspi
        from gi.repository import GLib
        try:
            if self._inner_window is not None and self._inner_window.getState().contains(pyatspi.STATE_SHOWING):
                return [self._inner_window]
        except GLib.Error:  # it has gone
            pass
        return []

    def _windows_of(self, node):
        """(the outermost frame below the top-level window holding node, or
        None; that top-level window)."""
        import pyatspi
        inner = None
        parent = node.parent
        while parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
            if node.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_INTERNAL_FRAME):
                inner = node
            node, parent = parent, parent.parent
        return inner, node

    def wait_focus(self, what, condition):
        """The focused node, heard, once condition(node) holds for it."""
        last = []

        def heard():
            node = self.focused()
            last[:] = [Node(node)] if node is not None else [None]
            return last[0] if last[0] is not None and condition(last[0]) else None
        try:
            return self.wait(heard, what)
        except AssertionError as error:
            raise AssertionError("%s; the focus was on %r" % (error, last[0] if last else None)) from None

    def find(self, root, role, name=None):
        """The first shown node below root with the role (and the name, or a
        name that name, a test, takes)."""
        import pyatspi
        if root.getState().contains(pyatspi.STATE_SHOWING):
            named = name is None or (name(root.name) if callable(name) else root.name == name)
            if root.getRoleName() == role and named:
                return root
            if root.getRole() != pyatspi.ROLE_TABLE:
                for i in range(root.childCount):
                    child = root.getChildAtIndex(i)
                    found = self.find(child, role, name) if child is not None else None
                    if found is not None:
                        return found
        return None


def gained_focus(event):
    """Whether the event tells a node gained the focus."""
    return event["type"] == "focus:" or (event["type"] == "object:state-changed:focused" and event["detail1"] == 1)


# What holds controls, and is no place for the focus to land.
CONTAINERS = {"frame", "filler", "dialog", "window", "panel", "internal frame", "scroll pane", "viewport",
              "alert", "application", "unknown", None}
# Controls a reader names before it says anything else.
NAMED = {"push button", "check box", "radio button", "combo box", "slider", "spin button", "page tab",
         "menu item", "toggle button"}


def faults_heard(events, main):
    """What a reader would be told wrong in events, as the listener heard
    them: a window (other than the main window, whose name begins with
    main) activated and left again without the focus heard landing in it,
    the focus landing on no control (a window, a panel) or on a column
    header, a box's focus on no button, a focused control without a name, a
    text told replaced by the same text. Qt tells a window's
    activation more than once, and the window behind a dialog's as the
    dialog opens: the window activated last is the one the focus lands in."""
    faults = []
    deleted = {}  # the text each text told deleted, until it is told what replaced it
    landing = None  # the window activated last, until the focus is heard
    for event in events:
        if event["type"] == "window:activate":
            landing = None if event["role"] == "frame" and (event["name"] or "").startswith(main) else event
        elif event["type"] == "window:deactivate" and landing is not None and event["path"] == landing["path"]:
            faults.append("no focus heard in %s %r" % (landing["role"], landing["name"]))
            landing = None
        elif event["type"] == "object:text-changed:delete":
            deleted[event["path"]] = event["data"]
        elif event["type"] == "object:text-changed:insert" and deleted.pop(event["path"], None) == event["data"]:
            faults.append("a text told replaced by itself: %s %r %r" % (event["role"], event["name"], event["data"]))
        elif gained_focus(event):
            if landing is not None and (event["role"] in CONTAINERS or
                                        (landing["role"] == "alert" and event["role"] != "push button")):
                faults.append("the focus in %s %r landed on %s %r" % (landing["role"], landing["name"],
                                                                       event["role"], event["name"]))
            landing = None
            if event["role"] in NAMED and not event["name"]:
                faults.append("a focused %s without a name" % event["role"])
            if event["role"] == "table column header":
                faults.append("the focus on a column header, %r" % event["name"])
    return faults


class DeskWalk(unittest.TestCase):
    """A walk of the desk by keys, heard over the bus: the desk started once
    for the test class (SLAVES as (address, device type), slave windows open),
    each test begun and ended at the main window with nothing else open, and
    File > Exit at the end, after which the program ends by itself, cleanly.
    A test that leaves the desk otherwise has the program started anew."""
    desk = None
    SLAVES = ((1, 1),)
    LIVE = False
    LISTEN = False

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
            # While a client listens, Qt holds each key until the bus has
            # answered, and leaks one it still holds when the program ends:
            # the last keys go with no one listening.
            cls.desk.stop_listening()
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
        cls.desk = Desk(slaves=cls.SLAVES, live=cls.LIVE, listen=cls.LISTEN).__enter__()
        # A class whose set-up fails is not torn down: its desk is ended
        # here, or the program, its X server and buses would outlive the test.
        try:
            cls._wait_at_rest()
        except BaseException:
            cls.desk.close()
            raise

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
        self.heard_from = self.desk.mark() if self.LISTEN else None

    def tearDown(self):
        """On a listening desk, what the walk made the program tell a reader
        is checked as a reader takes it (faults_heard), and Qt dropped none
        of it with a warning."""
        if self.heard_from is None:
            return
        events = self.desk.events(self.heard_from)
        faults = faults_heard(events, MAIN)
        warnings = [line for line in self.desk.output_text().splitlines() if "qt.accessibility" in line]
        self.assertEqual(faults + warnings[:5], [])

    # ---- helpers

    def focus(self, what, condition):
        return self.desk.wait_focus(what, condition)

    def focus_on(self, role, name, what=None):
        return self.focus(what or "%s %r focused" % (role, name), lambda n: n.role == role and n.name == name)

    def back_in_slave_window(self):
        """The focus back in the main window, out of the menus."""
        self._wait_at_rest()

    def leave_window(self):
        """Closes the active window as a window manager does, back at rest."""
        self.desk.close_window()
        self._wait_at_rest()

    def moved_by(self, key, condition=lambda node: True):
        """Types the key; the focused node once the focus has moved from
        where it was to one that condition takes."""
        before = self.desk.focused()

        def moved():
            node = self.desk.focused()
            return node if node is not None and node != before and condition(node) else None
        self.desk.press(key)
        return self.desk.wait(moved, "%s to move the focus on from %r" % (key, before))

    def connect_to(self, address):
        """Asks the Vod Odavovi view for a connection to address by keys, the
        address typed and heard, and waits for the view to be back."""
        self.press_on("push button", "Connect To")
        self.focus("the address asked", lambda n: n.role == "text")
        self.desk.press("Ctrl+a")
        self.desk.type_text(address)
        self.focus("the address typed", lambda n: n.role == "text" and n.text == address)
        self.desk.press("Return")
        self.desk.wait_window("Vod Odavovi View")

    def open_view(self, keys, item, title):
        """Opens a view from the menus by keys, each heard, and waits for it."""
        self.desk.press(keys[0])
        self.focus("the menus open", lambda n: n.role == "menu item")
        self.choose(keys[1:], item)
        return self.desk.wait_window(title)

    def press_on(self, role, name):
        self.tab_to(role, name)
        self.desk.press("space")

    def tab_to(self, role, name=None, limit=40):
        """Tabs until the control (of any name when None) has the focus,
        within limit stops."""
        for _ in range(limit):
            node = self.desk.focused()
            if node is not None:
                heard = Node(node)
                if heard.role == role and name in (None, heard.name):
                    return heard
            self.moved_by("Tab")
        self.fail("Tab did not reach %s %r" % (role, name))

    def tab_round(self):
        """What Tab reaches, heard, from the focused control (first) round
        back to it."""
        start = self.desk.focused()
        stops = [Node(start)]
        while True:
            node = self.moved_by("Tab")
            if node == start:
                return stops
            self.assertNotIn(node, [stop.accessible for stop in stops], "Tab went round %s and not back" % stops)
            stops.append(Node(node))

    def choice(self, combo):
        """What a reader hears as a combo box's choice: the selected item of
        its list; None while nothing is chosen."""
        items = combo.accessible.getChildAtIndex(0)

        # The items are read one by one: a read that a change of the choice
        # falls within finds the old and the new chosen, and is read again.
        def one_chosen():
            chosen = [Node(item).name for item in items if "selected" in Node(item).states]
            return (chosen[0] if chosen else None,) if len(chosen) <= 1 else None
        return self.desk.wait(one_chosen, "one choice of %r" % combo)[0]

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
        self.through_menus("Down", "Down", "Down")
        self.focus_on("menu item", "Update Mode")
        self.through_menus("Right")
        self.focus_on("menu item", "Manual")
        self.choose(["Down"] * ["Manual", "Time", "Auto"].index(mode), mode)
        if mode == "Auto":
            # The operator confirms the fast mode.
            self.answer("Yes")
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

    def through_menus(self, *keys):
        """Types keys in the menus one at a time, each once the item the one
        before went to is heard: keys typed ahead while a menu opens or
        closes can be lost on a busy machine."""
        for key in keys:
            self.moved_by(key, lambda node: node.getRoleName() == "menu item")

    def choose(self, keys, item):
        """Goes to a menu item by the keys given and runs it by Return."""
        self.through_menus(*keys)
        self.focus_on("menu item", item)
        self.desk.press("Return")

    def open_from_slave_popup(self, item, downs):
        self.open_slave_popup()
        self.choose(["Down"] * downs, item)

    def answer(self, button):
        """Answers the box that asks, by Tab and Space."""
        # The active window read once: it may change between two reads.
        def asking():
            window = self.desk.active_window()
            return window is not None and window.getRoleName() == "alert"
        self.desk.wait(asking, "a box asking")
        self.tab_to("push button", button)
        self.desk.press("space")

    def open_action_list(self):
        self.desk.press("Alt+W")
        self.focus_on("menu item", "Show Action Log")
        self.choose(["Down"] * 4, "Show Action List")
        self.desk.wait_window("Action List")

    def open_channel_selector(self):
        # With every slave in Manual mode it asks only whether to check the
        # channel first.
        self.choose_update_mode("Manual")
        self.choose(["Alt+W", "Down", "Down"], "Show Channel Selector")
        self.answer("No")
