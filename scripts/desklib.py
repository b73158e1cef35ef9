"""The full desk of scripts/bench-desk and scripts/soak, judged from outside.

A release build of the program in a temporary program directory, one
simulated modem (tools/simmodem.py, analog inputs moving) per port linked as
devices/COM<n> there, a workspace of local slaves in Auto mode written by
make_demo with auto-boot on, and the program started on it offscreen. What
the program does is read only from outside: the simulators' frame logs
(timestamped here as they arrive), /proc/PID for memory and CPU, and the
Vod Odavovi frames of a peer on 127.0.0.2.

Every wait is bounded; the program and the simulators are ended by their
own PIDs; the directory is removed at the end.
"""
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def build_release(build_dir):
    """Configures and builds the program, make_demo and the plain-Qt anchor
    desk as a release."""
    env = dict(os.environ, CCACHE_BASEDIR=ROOT)
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DNORVA_TESTS=OFF", "-DNORVA_FUZZ=OFF", "-DNORVA_BENCH=ON"] + launcher,
                   check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j3", "--target", "parvolane", "make_demo", "anchor_desk"],
                   check=True, env=env)


def frame_texts(hex_text):
    """The texts of the STX ... ETX frames in one logged write."""
    data = bytes.fromhex(hex_text)
    texts = []
    start = -1
    for i, byte in enumerate(data):
        if byte == 0x02:
            start = i + 1
        elif byte == 0x03 and start >= 0:
            texts.append(data[start:i].decode("latin-1"))
            start = -1
    return texts


def hex_byte(text, at):
    try:
        return int(text[at:at + 2], 16)
    except ValueError:
        return None


class Modem:
    """One simulator; its log is read by a thread that notes, per slave, the
    time of the first and last request received (RX, destination first) and
    of the first and last answer sent (TX, its master first, then itself)."""

    def __init__(self, link, slaves):
        args = ["python3", os.path.join(ROOT, "tools", "simmodem.py"), "--vary", "--link", link]
        for address, device_type in slaves:
            args += ["--slave", "%d:%d" % (address, device_type)]
        self.addresses = {address for address, _ in slaves}
        self.lock = threading.Lock()
        self.polled = {}      # address -> [first, last] time of a request to it
        self.answered = {}    # address -> [first, last] time of its answer
        self.requests = 0     # requests to its slaves so far
        self.answers = 0      # answers of its slaves so far
        self.requests_to = {}  # address -> requests to that slave so far
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _note(self, table, address, when):
        if address not in self.addresses:
            return
        with self.lock:
            times = table.setdefault(address, [when, when])
            times[1] = when
            if table is self.polled:
                self.requests += 1
                self.requests_to[address] = self.requests_to.get(address, 0) + 1
            else:
                self.answers += 1

    def _read(self):
        for line in self.process.stdout:
            when = time.monotonic()
            words = line.split()
            if len(words) != 2 or words[0] not in ("RX", "TX"):
                continue
            try:
                texts = frame_texts(words[1]) if words[0] == "TX" else [bytes.fromhex(words[1]).decode("latin-1")]
            except ValueError:
                continue
            for text in texts:
                text = text.strip("\x02\x03")
                if words[0] == "RX":
                    self._note(self.polled, hex_byte(text, 0), when)
                else:
                    self._note(self.answered, hex_byte(text, 2), when)

    def control(self, line):
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except (BrokenPipeError, ValueError):
            pass

    def snapshot(self):
        with self.lock:
            return ({a: list(t) for a, t in self.polled.items()}, {a: list(t) for a, t in self.answered.items()})

    def stop(self):
        self.control("quit")
        try:
            self.process.stdin.close()
        except (BrokenPipeError, ValueError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=10)


def free_port():
    """A TCP port for the program's server, free when asked: below the range
    the system hands to connecting sockets (32768 and up), which a busy
    machine's other programs take and give back all the time."""
    while True:
        port = random.randint(20000, 32000)
        with socket.socket() as probe:
            try:
                probe.bind(("0.0.0.0", port))
                return port
            except OSError:
                continue


class Desk:
    """The program directory, the modems and the program. Use with `with`."""

    def __init__(self, build_dir, slaves=126, ports=8, server_port=0):
        self.build_dir = os.path.abspath(build_dir)
        self.slave_count = slaves
        self.port_count = ports
        self.server_port = server_port
        self.dir = tempfile.mkdtemp(prefix="parvolane-desk-")
        self.modems = []
        self.program = None
        self.start_time = None
        # The modems' lines, and when the program first held each open.
        self.lines = set()
        self.line_opened = {}

    def __enter__(self):
        try:
            self._prepare()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _prepare(self):
        self._start_modems()
        program = os.path.join(self.dir, "parvolane")
        shutil.copy(os.path.join(self.build_dir, "shell", "parvolane"), program)
        args = [os.path.join(self.build_dir, "make_demo"), self.dir,
                "--slaves", str(self.slave_count), "--ports", str(self.port_count)]
        if self.server_port:
            args += ["--server", str(self.server_port)]
        subprocess.run(args, check=True, timeout=120, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))

    def _command(self):
        return [os.path.join(self.dir, "parvolane")]

    def _start_modems(self):
        os.mkdir(os.path.join(self.dir, "devices"))
        # The blocks make_demo writes: slave n on COM((n-1)/per_port+1).
        per_port = -(-self.slave_count // self.port_count)
        for port in range(1, self.port_count + 1):
            slaves = [(a, (a - 1) % 5 + 1) for a in range(1, self.slave_count + 1) if (a - 1) // per_port + 1 == port]
            link = os.path.join(self.dir, "devices", "COM%d" % port)
            self.modems.append(Modem(link, slaves))
            deadline = time.monotonic() + 10
            while not os.path.islink(link):
                if time.monotonic() > deadline or self.modems[-1].process.poll() is not None:
                    raise RuntimeError("simulated modem on COM%d did not start" % port)
                time.sleep(0.05)
            self.lines.add(os.path.realpath(link))

    def start(self):
        """Starts the program; its output goes to output.txt beside it."""
        self.output = open(os.path.join(self.dir, "output.txt"), "ab")
        self.start_time = time.monotonic()
        self.program = subprocess.Popen(self._command(), cwd=self.dir,
                                        stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
                                        env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))

    def running(self):
        return self.program is not None and self.program.poll() is None

    def stop(self, bound=60):
        """SIGTERM, as a session end closes the main window; the exit code, or
        None when the program had to be killed after the bound."""
        if self.program is None:
            return None
        if self.program.poll() is None:
            os.kill(self.program.pid, signal.SIGTERM)
        try:
            code = self.program.wait(timeout=bound)
        except subprocess.TimeoutExpired:
            os.kill(self.program.pid, signal.SIGKILL)
            self.program.wait(timeout=10)
            code = None
        self.program = None
        self.output.close()
        return code

    def output_text(self):
        with open(os.path.join(self.dir, "output.txt"), "rb") as file:
            return file.read().decode("utf-8", "replace")

    def close(self):
        if self.program is not None and self.program.poll() is None:
            os.kill(self.program.pid, signal.SIGKILL)
            self.program.wait(timeout=10)
        for modem in self.modems:
            modem.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    # ---- what leaves the process

    def snapshot(self):
        """(polled, answered): per slave address the first and last time."""
        polled, answered = {}, {}
        for modem in self.modems:
            p, a = modem.snapshot()
            polled.update(p)
            answered.update(a)
        return polled, answered

    def addresses(self):
        return range(1, self.slave_count + 1)

    def request_count(self):
        """Requests the program has sent to the slaves so far."""
        return self._modem_total("requests")

    def requests_to(self, address):
        """Requests the program has sent to one slave so far."""
        total = 0
        for modem in self.modems:
            with modem.lock:
                total += modem.requests_to.get(address, 0)
        return total

    def answer_count(self):
        """Answers the slaves have sent so far."""
        return self._modem_total("answers")

    def _modem_total(self, counter):
        total = 0
        for modem in self.modems:
            with modem.lock:
                total += getattr(modem, counter)
        return total

    def wait_all_answered(self, bound):
        """Waits for every slave's first answer, noting meanwhile when the
        program opens each modem's line (line_opened)."""
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline and self.running():
            self._note_line_opens()
            if len(self.snapshot()[1]) == self.slave_count:
                return True
            time.sleep(0.02)
        return len(self.snapshot()[1]) == self.slave_count

    def _note_line_opens(self):
        fd_dir = "/proc/%d/fd" % self.program.pid
        try:
            fds = os.listdir(fd_dir)
        except OSError:
            return
        for fd in fds:
            try:
                target = os.readlink(os.path.join(fd_dir, fd))
            except OSError:
                continue
            if target in self.lines and target not in self.line_opened:
                self.line_opened[target] = time.monotonic()

    def rss_kib(self):
        with open("/proc/%d/status" % self.program.pid) as file:
            for line in file:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def cpu_ticks(self):
        """(whole process, GUI thread) utime+stime in clock ticks."""
        def ticks(path):
            with open(path) as file:
                fields = file.read().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])
        pid = self.program.pid
        return ticks("/proc/%d/stat" % pid), ticks("/proc/%d/task/%d/stat" % (pid, pid))


class AnchorDesk(Desk):
    """The same modems and slaves polled by the plain-Qt anchor desk
    (bench/anchor_desk.cpp) instead of the program."""

    def _prepare(self):
        self._start_modems()

    def _command(self):
        return [os.path.join(self.build_dir, "bench", "anchor_desk"), self.dir,
                "--slaves", str(self.slave_count), "--ports", str(self.port_count)]


# ---- a Vod Odavovi peer

TYPES = {2: "ServerAck", 3: "ServerNack", 4: "ServerGetSlaveList", 5: "ServerSlaveList", 6: "ServerSlaveUpdate",
         7: "ServerSlaveClose", 8: "ServerSlaveCreate", 9: "ServerGetServerList", 10: "ServerServerList",
         11: "ServerGetServerInfo", 12: "ServerServerInfo", 13: "ServerPing", 14: "ServerAuthenticationRequest",
         15: "ServerAuthenticationRequestResponse", 16: "ServerAuthenticationGranted",
         17: "ServerAuthenticationDenied", 44: "SlaveRemoteGet"}
TYPE_IDS = {name: number for number, name in TYPES.items()}


# The cores of the program under test, and those of the attackers: apart,
# so that an attacker's work never takes the program's time (as taskset).
PROGRAM_CORES = None
ATTACKER_CORES = None


def split_cores():
    """Gives the program two of this process's cores (the first, as a desk
    PC's two), the attackers (this process and what it starts after) the
    rest; with fewer than four, half each."""
    global PROGRAM_CORES, ATTACKER_CORES
    cores = sorted(os.sched_getaffinity(0))
    if len(cores) < 2:
        return
    program = 2 if len(cores) >= 4 else len(cores) // 2
    PROGRAM_CORES, ATTACKER_CORES = set(cores[:program]), set(cores[program:])
    os.sched_setaffinity(0, ATTACKER_CORES)


def pin_program(desk):
    """The program with all its threads (those it starts later inherit it),
    and the simulated modems it polls, on the program's cores."""
    if PROGRAM_CORES is None:
        return
    pids = [desk.program.pid] + [modem.process.pid for modem in desk.modems]
    for pid in pids:
        for task in os.listdir("/proc/%d/task" % pid):
            try:
                os.sched_setaffinity(int(task), PROGRAM_CORES)
            except OSError:
                pass


def encode_frame(type_name, key, data):
    payload = ("%04X" % TYPE_IDS[type_name] + key + data).encode("latin-1")
    packed = zlib.compress(payload, 8)
    return b"\x02" + struct.pack(">I", len(packed)) + packed


def build_commit(commit, where):
    """The program as it stood at a commit of this repository, built as a
    release in where/rel from its files in where/src; the build directory."""
    src, build = os.path.join(where, "src"), os.path.join(where, "rel")
    stamp = os.path.join(where, "commit")
    wanted = subprocess.run(["git", "-C", ROOT, "rev-parse", commit], check=True, capture_output=True,
                            text=True).stdout.strip()
    if not os.path.exists(stamp) or open(stamp).read() != wanted:
        shutil.rmtree(src, ignore_errors=True)
        os.makedirs(src)
        archive = subprocess.Popen(["git", "-C", ROOT, "archive", wanted], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", src], stdin=archive.stdout, check=True)
        archive.wait()
        with open(stamp, "w") as file:
            file.write(wanted)
    env = dict(os.environ, CCACHE_BASEDIR=src)
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
    subprocess.run(["cmake", "-S", src, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DNORVA_TESTS=OFF", "-DNORVA_FUZZ=OFF", "-DNORVA_BENCH=ON"] + launcher,
                   check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j3", "--target", "parvolane", "make_demo"], check=True, env=env)
    return build


class Link:
    """A raw Vod Odavovi connection from a loopback address: a thread reads
    every frame, acknowledges what is no acknowledge (so the program's
    requests complete) and hands each acknowledge's data to on_ack."""

    def __init__(self, port, source, on_ack=None, buffer_bytes=None, on_message=None):
        self.sock = socket.socket()
        if buffer_bytes:
            # Before the connect, so that the window offered is that small.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, buffer_bytes)
        self.sock.bind((source, 0))
        self.sock.settimeout(10)
        self.sock.connect(("127.0.0.1", port))
        self.sock.settimeout(None)
        self.on_ack = on_ack
        self.on_message = on_message  # (type name, data) of every other message
        self.send_lock = threading.Lock()
        self.granted = threading.Event()
        self.closed = threading.Event()
        self.key = 0
        self.reading = threading.Event()
        self.reading.set()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def send(self, type_name, data, key=None):
        if key is None:
            self.key = (self.key + 1) % 0x10000
            key = "%04X" % self.key
        self.send_raw(encode_frame(type_name, key, data))

    def send_raw(self, data):
        try:
            with self.send_lock:
                self.sock.sendall(data)
        except OSError:
            self.closed.set()

    def stop_reading(self):
        """Reads nothing more (after the read in progress) until closed."""
        self.reading.clear()

    def _read(self):
        buffer = b""
        while True:
            self.reading.wait()
            try:
                chunk = self.sock.recv(1 << 20)
            except OSError:
                chunk = b""
            if not chunk:
                self.closed.set()
                return
            buffer += chunk
            at = 0
            while True:
                start = buffer.find(b"\x02", at)
                if start < 0 or len(buffer) < start + 5:
                    break
                length = struct.unpack(">I", buffer[start + 1:start + 5])[0]
                if len(buffer) < start + 5 + length:
                    break
                payload = zlib.decompress(buffer[start + 5:start + 5 + length]).decode("latin-1")
                at = start + 5 + length
                self._on_message(TYPES.get(int(payload[0:4], 16), payload[0:4]), payload[4:8], payload[8:])
            buffer = buffer[at:] if at else buffer

    def _on_message(self, type_name, key, data):
        if type_name in ("ServerAck", "ServerNack"):
            if self.on_ack:
                self.on_ack(data)
            return
        self.send("ServerAck", key)
        if self.on_message:
            self.on_message(type_name, data)
        if type_name == "ServerAuthenticationRequest":
            self.send("ServerAuthenticationRequestResponse", "SunMeadows")
        elif type_name == "ServerAuthenticationGranted":
            self.granted.set()

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.reading.set()
        self.reader.join(timeout=10)


class Peer:
    """Another PC on 127.0.0.2: dials the program, answers its handshake with
    the password, asks for the slave list, acknowledges what it receives and
    counts it, then drops the connection."""

    def __init__(self, port, password="SunMeadows"):
        self.port = port
        self.password = password
        self.counts = {}
        self.key = 0
        self.granted_after = None  # seconds from the last dial to ServerAuthenticationGranted

    def _send(self, sock, type_name, data, key=None):
        if key is None:
            self.key = (self.key + 1) % 10000
            key = "%04d" % self.key
        sock.sendall(encode_frame(type_name, key, data))

    def session(self, seconds):
        """One connection for about that long; the message counts of it."""
        counts = {}
        buffer = b""
        deadline = time.monotonic() + seconds
        with socket.socket() as sock:
            sock.bind(("127.0.0.2", 0))
            sock.settimeout(5)
            self.granted_after = None
            dialled = time.monotonic()
            sock.connect(("127.0.0.1", self.port))
            while time.monotonic() < deadline:
                sock.settimeout(max(0.05, deadline - time.monotonic()))
                try:
                    chunk = sock.recv(65536)
                except socket.timeout:
                    break
                if not chunk:
                    counts["closed by the program"] = 1
                    break
                buffer += chunk
                while True:
                    start = buffer.find(b"\x02")
                    if start < 0:
                        buffer = b""
                        break
                    if len(buffer) < start + 5:
                        buffer = buffer[start:]
                        break
                    length = struct.unpack(">I", buffer[start + 1:start + 5])[0]
                    if len(buffer) < start + 5 + length:
                        buffer = buffer[start:]
                        break
                    payload = zlib.decompress(buffer[start + 5:start + 5 + length]).decode("latin-1")
                    buffer = buffer[start + 5 + length:]
                    type_name = TYPES.get(int(payload[0:4], 16), payload[0:4])
                    key = payload[4:8]
                    counts[type_name] = counts.get(type_name, 0) + 1
                    if type_name not in ("ServerAck", "ServerNack"):
                        self._send(sock, "ServerAck", key)
                    if type_name == "ServerAuthenticationRequest":
                        self._send(sock, "ServerAuthenticationRequestResponse", self.password)
                    elif type_name == "ServerAuthenticationGranted":
                        if self.granted_after is None:
                            self.granted_after = time.monotonic() - dialled
                        self._send(sock, "ServerGetSlaveList", "")
        for name, count in counts.items():
            self.counts[name] = self.counts.get(name, 0) + count
        return counts
