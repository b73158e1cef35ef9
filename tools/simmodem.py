#!/usr/bin/env python3
"""A simulated master radio modem with Vexon slaves behind it, on a pseudo-terminal.

The program attaches to the slave side of the pseudo-terminal as if it were the
serial port of a real master modem. Every request is a frame STX, text, ETX;
the text is a Vexon packet: destination and source address (2 hex digits
each), for some commands 3 port type characters, a 2-hex-digit length, a
3-letter command, the payload, and the CRC-16/X-25 of everything before it as
4 upper-case hex digits. A slave answers with its master's address first and
its own second: "MMSS6" acknowledges, "MMSSF" refuses, and a read is
acknowledged and then answered with a data packet that carries a CRC.

The modem itself takes plain command lines outside frames, each ended by CR LF
(or LF), and answers each with one frame STX, "SL:" and the answer, ETX:
  SL&F?          the master's frequency: "SL:869.4625 MHz"
  SL&F=869.4125  moves the master there (until a power cycle): "SL:OK"
  SL**>          stores the master's frequency: "SL:OK"
  SL@F?          signal strength on the master's frequency now: "SL:-095 dBm"
  SL@R?          strength of the last message received: "SL:-095 dBm"
  anything else beginning with "SL": "SL:ERROR"
Each slave sits on a frequency and hears (and answers) only while the master
is on the same one. PNG is acknowledged. Each slave keeps its safe-mode record (mode digit, time
in minutes as 4 hex digits, and one safe output state per module) apart from
its live port values: CFS stores it, split by the request's port type
characters and the slave's own base length (a CFS of any other length is
refused), and CFG answers with it, each extension fitted now (the port type
characters of "inputs") giving its stored state or zeros. CHC moves a slave (sub band digit,
then the 2-digit channel within it, by the channel plan below): acknowledged,
then the slave changes frequency, until a power cycle. SLC passes a command
to the slave's modem: "SL**>" stores the slave's frequency and is
acknowledged, then reported by an SLR packet whose text is "OK"; any other
command is reported "ERROR".

This file shares no code with the program on purpose: it is written from the
wire format alone, so that it catches the program's mistakes instead of
sharing them.

Start:  tools/simmodem.py [--link build/devices/COM1] [--slave 5] [--slave 7:4@869.4125]
It prints "PTY <path>" as its first line. With --link it also makes a symbolic
link to that path (for example devices/COM1 in the program directory, which
the program resolves for "COM1"; its folder is made when missing), removed
again at exit. Frequencies are
given in Hz (869462500) or MHz ("869.4625").

Fault injection (flags at start, or "set NAME VALUE" lines on standard input
while running, answered with "OK NAME VALUE"):
  delay MS         wait before answering (slaves and modem)
  drop-ack 0|1     leave out the acknowledge
  data-first 0|1   send a read's data packet before its acknowledge
  bad-crc 0|1      corrupt the CRC of data packets
  split 0|1        write each frame in three pieces, a few ms apart
  garbage 0|1      send bytes that belong to no frame around each frame
  late-other ADDR  before each answer, send the same answer as if it came
                   from slave ADDR (a late answer of another slave); -1 = off
  refuse ADDR      slave ADDR refuses every request; -1 = off
  modem-silent 0|1 the modem answers no command line
  store-fail ADDR  slave ADDR's modem reports "ERROR" to SLC; -1 = off
  store-silent ADDR  slave ADDR acknowledges SLC but sends no SLR; -1 = off
Other lines on standard input:
  inputs ADDR TEXT [PPP]    slave ADDR's reads answer with the data record
                            TEXT and the port type characters PPP ("FFF")
  safe ADDR                 prints slave ADDR's safe-mode record as
                            "SAFE PPP MVVVV VALUES" (as CFG answers it)
  safe ADDR MVVVV VALUES [PPP]  sets that record, unchecked (so a test can
                            make a slave report nonsense); "OK safe"
  rssi FREQ R1[,R2...]      readings of "SL@F?" on FREQ, taken in turn (the
                            magnitude of the dBm; default 95 everywhere);
                            "SL@R?" gives the first; "OK rssi"
  reply PREFIX N ANSWER     the N-th next command line beginning with PREFIX
                            gets ANSWER (the rest of the line) instead, and
                            has no effect: a text (framed), "none" (no
                            answer) or "raw:TEXT"
                            (TEXT and CR LF, unframed); "OK reply"
  stray TEXT                sends the frame STX TEXT ETX now; "OK stray"
  power-cycle               master and slaves return to their stored
                            frequencies; "OK power-cycle"
  status                    "STATUS master=FREQ/STORED ADDR=FREQ/STORED ..."
  quit                      stops the modem (as does the end of input)
Unless --quiet, every frame received is printed as "RX <hex>", a frame with a
bad CRC as "RXBAD <hex>", every command line as "CMD <hex>" (its CR LF
included), and every write as "TX <hex>".
"""

import argparse
import heapq
import os
import select
import sys
import termios
import time
import tty

STX = 0x02
ETX = 0x03
MAX_FRAME = 4096
MAX_LINE = 256

# Value text length of the base module, by the device type a slave has.
BASE_LENGTH = {1: 7, 2: 7, 3: 7, 4: 18, 5: 9}
# Value text length of an extension module, by its port type character.
EXTENSION_LENGTH = {"1": 7, "2": 2}

# The channel plan: per sub band (1 to 8), its first frequency and channel
# count; channels are 25 kHz apart.
SUB_BANDS = [
    (868012500, 24),
    (868612500, 4),
    (868712500, 20),
    (869262500, 2),
    (0, 0),
    (869412500, 10),
    (869662500, 2),
    (869712500, 12),
]
CHANNEL_STEP = 25000
DEFAULT_FREQUENCY = 869462500
DEFAULT_RSSI = 95


def crc16_x25(data: bytes) -> int:
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def with_crc(text: str) -> str:
    return text + "%04X" % crc16_x25(text.encode("latin-1"))


def parse_frequency(text: str) -> int:
    """Hz from "869462500" or "869.4625"; ValueError otherwise."""
    if "." in text:
        whole, _, decimals = text.partition(".")
        if not (whole.isdigit() and decimals.isdigit() and len(decimals) <= 6):
            raise ValueError(text)
        return int(whole) * 1000000 + int(decimals.ljust(6, "0"))
    return int(text)


def frequency_text(hz: int) -> str:
    return "%d.%04d" % (hz // 1000000, hz % 1000000 // 100)


def channel_frequency(sub_band: int, channel: int):
    """Hz of the 1-based channel of the 1-based sub band, None outside the plan."""
    if not 1 <= sub_band <= len(SUB_BANDS):
        return None
    first, count = SUB_BANDS[sub_band - 1]
    if not 1 <= channel <= count:
        return None
    return first + (channel - 1) * CHANNEL_STEP


class Slave:
    def __init__(self, address: int, device_type: int, frequency: int):
        self.address = address
        self.device_type = device_type
        self.value = "0" * BASE_LENGTH[device_type]
        self.port_types = "FFF"
        # The safe-mode record: kept apart from the live values above, so
        # that polls and writes never touch it. Extension states by position.
        self.safe_mode_value = "10000"
        self.safe_base = "0" * BASE_LENGTH[device_type]
        self.safe_extensions = ["", "", ""]
        # Set by the "safe" control line: answered as it stands.
        self.safe_override = None
        self.version = "V1.21"
        self.frequency = frequency
        self.stored_frequency = frequency
        # Live counters: the counts at the last reset (RST), which the
        # counter inputs report the counts since.
        self.counted_at_reset = (0, 0)

    def safe_record(self):
        """(port type characters, mode/value text, port values) for CFG."""
        if self.safe_override is not None:
            return self.safe_override
        values = self.safe_base
        for position, character in enumerate(self.port_types):
            length = EXTENSION_LENGTH.get(character, 0)
            stored = self.safe_extensions[position]
            values += stored if len(stored) == length else "0" * length
        return self.port_types, self.safe_mode_value, values

    def take_safe_record(self, port_types: str, payload: str) -> bool:
        """Stores a CFS payload (mode/value text, then the values of the
        modules the port type characters name); False when it does not fit."""
        lengths = [BASE_LENGTH[self.device_type]] + [EXTENSION_LENGTH.get(c, 0) for c in port_types]
        if len(port_types) != 3 or len(payload) != 5 + sum(lengths):
            return False
        mode_value, values = payload[:5], payload[5:]
        if not mode_value[0].isdigit() or not all(c in "0123456789ABCDEF" for c in mode_value[1:] + values):
            return False
        self.safe_override = None
        self.safe_mode_value = mode_value
        parts, start = [], 0
        for length in lengths:
            parts.append(values[start : start + length])
            start += length
        self.safe_base = parts[0]
        for position in range(3):
            if parts[position + 1]:
                self.safe_extensions[position] = parts[position + 1]
        return True

    def vary(self):
        """Moves every analog input of the modules with analog inputs."""
        lengths = [BASE_LENGTH[self.device_type]]
        lengths += [EXTENSION_LENGTH.get(c, 0) for c in self.port_types]
        analog = [self.device_type in (1, 2)] + [c == "1" for c in self.port_types]
        text, start = self.value, 0
        for length, has_analog in zip(lengths, analog):
            if has_analog and start + 7 <= len(text):
                parts = [text[start + 1 : start + 4], text[start + 4 : start + 7]]
                try:
                    moved = ["%03X" % ((int(p, 16) + 37 * (i + 1)) % 0x1000) for i, p in enumerate(parts)]
                except ValueError:
                    moved = parts
                text = text[: start + 1] + "".join(moved) + text[start + 7 :]
            start += length
        self.value = text

    def live(self, seconds: float):
        """Sets the inputs to their state at that many seconds into the run,
        at a pace a person can follow: each digital input switches every few
        seconds, counters count, analog inputs drift slowly up and down."""
        t = seconds + 3 * self.address  # the slaves out of step
        switched = [int(t / (2 + k)) % 2 for k in range(6)]
        bits = (16, 32, 64, 128, 1, 2) if self.device_type == 3 else (1, 2, 4, 8)
        mask = sum(bit for bit, on in zip(bits, switched) if on)
        text = ("%02X" % mask) if self.device_type == 3 else ("%X" % mask)
        counts = [count - at_reset for count, at_reset in zip(counted(t), self.counted_at_reset)]
        if self.device_type in (1, 2):
            text += "".join("%03X" % drift(t + 40 * i) for i in range(2))
        elif self.device_type == 4:
            text += self.value[1] + "%08X%08X" % tuple(counts)
        elif self.device_type == 5:
            text += "%08X" % counts[0]
        self.value = text + self.value[len(text) :]

    def reset_live_counters(self, seconds: float):
        self.counted_at_reset = counted(seconds + 3 * self.address)


def counted(seconds: float):
    """The pulses the two live counter inputs have counted by then: two a
    second and one every two seconds."""
    return int(seconds * 2), int(seconds / 2)


def drift(seconds: float) -> int:
    """A 12-bit analog value going up and down between a fifth and four
    fifths of its range (inside the usual alarm limits), once every two
    minutes."""
    low, high, period = 0x333, 0xCCC, 120.0
    phase = (seconds % period) / period
    rising = phase * 2 if phase < 0.5 else 2 - phase * 2
    return int(low + (high - low) * rising)


class Modem:
    def __init__(self, args):
        self.frequency = DEFAULT_FREQUENCY if args.freq is None else parse_frequency(args.freq)
        self.stored_frequency = self.frequency
        self.slaves = {}
        for entry in args.slave or ["5"]:
            entry, _, frequency = entry.partition("@")
            parts = entry.split(":")
            address = int(parts[0], 0)
            device_type = int(parts[1]) if len(parts) > 1 else 1
            hz = parse_frequency(frequency) if frequency else self.frequency
            self.slaves[address] = Slave(address, device_type, hz)
        self.faults = {
            "delay": args.delay,
            "drop-ack": int(args.drop_ack),
            "data-first": int(args.data_first),
            "bad-crc": int(args.bad_crc),
            "split": int(args.split),
            "garbage": int(args.garbage),
            "late-other": args.late_other,
            "refuse": args.refuse,
            "modem-silent": int(args.modem_silent),
            "store-fail": -1,
            "store-silent": -1,
        }
        self.vary = args.vary
        self.live = args.live
        self.started = time.monotonic()
        self.rssi = {}  # frequency -> [readings, next index]
        for entry in args.rssi or []:
            frequency, _, readings = entry.partition("=")
            self.set_rssi(frequency, readings)
        self.replies = []  # [prefix, commands still to pass, answer]
        self.quiet = args.quiet
        self.frame = None  # bytes of the frame being received, None outside one
        self.line = bytearray()  # bytes of a command line outside frames
        self.outbox = []   # (time, sequence, bytes) waiting to be written
        self.sequence = 0

    def log(self, kind: str, data: bytes):
        if not self.quiet:
            print(kind, data.hex().upper(), flush=True)

    def set_rssi(self, frequency: str, readings: str):
        values = [int(r) for r in readings.split(",")]
        if not values:
            raise ValueError(readings)
        self.rssi[parse_frequency(frequency)] = [values, 0]

    # ---- receiving -------------------------------------------------------
    def feed(self, data: bytes):
        for byte in data:
            if byte == STX:
                self.frame = bytearray([STX])
                self.line = bytearray()
            elif self.frame is None:
                self.line_byte(byte)
            elif byte == ETX:
                self.frame.append(ETX)
                self.on_frame(bytes(self.frame))
                self.frame = None
            else:
                self.frame.append(byte)
                if len(self.frame) > MAX_FRAME:
                    self.frame = None

    def line_byte(self, byte: int):
        self.line.append(byte)
        if byte == 0x0A:
            raw, self.line = bytes(self.line), bytearray()
            text = raw.decode("latin-1").rstrip("\r\n")
            if text.startswith("SL"):
                self.log("CMD", raw)
                self.on_command(text)
        elif len(self.line) > MAX_LINE:
            self.line = bytearray()

    def on_frame(self, raw: bytes):
        text = raw[1:-1].decode("latin-1")
        if len(text) < 13 or with_crc(text[:-4]) != text:
            self.log("RXBAD", raw)
            return
        self.log("RX", raw)
        try:
            destination = int(text[0:2], 16)
            master = int(text[2:4], 16)
        except ValueError:
            return
        slave = self.slaves.get(destination)
        if slave is None or slave.frequency != self.frequency:
            return  # nobody there, or not on the air here: silence
        body = text[4:-4]
        if body[2:5] in ("GET", "GCD", "GMD", "CFG", "VER", "PNG", "RST", "SMD"):
            command, payload, port_types = body[2:5], body[5:], ""
        else:
            command, payload, port_types = body[5:8], body[8:], body[0:3]
        self.answer(slave, master, command, payload, port_types)

    # ---- the modem's own commands ------------------------------------------
    def scripted(self, command: str):
        """The scripted answer due for this command, or None."""
        for entry in self.replies:
            if command.startswith(entry[0]):
                entry[1] -= 1
                if entry[1] == 0:
                    self.replies.remove(entry)
                    return entry[2]
                return None
        return None

    def reading(self, advance: bool) -> int:
        entry = self.rssi.get(self.frequency)
        if entry is None:
            return DEFAULT_RSSI
        values, index = entry
        if advance:
            entry[1] = (index + 1) % len(values)
            return values[index]
        return values[0]

    def modem_answer(self, command: str) -> str:
        if command == "SL&F?":
            return "SL:%s MHz" % frequency_text(self.frequency)
        if command.startswith("SL&F="):
            text = command[5:]
            try:
                hz = parse_frequency(text)
            except ValueError:
                return "SL:ERROR"
            if len(text) != 8 or text[3] != "." or not 860000000 <= hz <= 880000000:
                return "SL:ERROR"
            self.frequency = hz
            return "SL:OK"
        if command == "SL**>":
            self.stored_frequency = self.frequency
            return "SL:OK"
        if command in ("SL@F?", "SL@R?"):
            return "SL:-%03d dBm" % self.reading(command == "SL@F?")
        return "SL:ERROR"

    def on_command(self, command: str):
        answer = self.scripted(command)
        if answer is None:
            if self.faults["modem-silent"]:
                return
            answer = self.modem_answer(command)
        if answer == "none":
            return
        if answer.startswith("raw:"):
            self.send_bytes((answer[4:] + "\r\n").encode("latin-1"))
        else:
            self.send_texts([answer])

    # ---- answering -------------------------------------------------------
    def data_packet(self, slave: Slave, master: int, sender: int, command: str, payload: str):
        head = "%02X%02X" % (master, sender)
        types = slave.port_types
        if command == "GET":
            text = head + types + "%02XSET" % (3 + len(slave.value)) + slave.value
        elif command == "GCD":
            text = head + types + "%02XSCD" % (3 + len(slave.value)) + slave.value
        elif command == "GMD":
            text = head + "%02XSMD" % (3 + len(slave.value)) + slave.value
        elif command == "CFG":
            safe_types, mode_value, values = slave.safe_record()
            text = head + safe_types + "%02XCFS" % (8 + len(values)) + mode_value + values
        elif command == "VER":
            text = head + "FFF%02XVRS" % (3 + len(slave.version)) + slave.version
        elif command == "SLC" and sender != self.faults["store-silent"]:
            stores = self.slave_modem_command(payload) == "SL**>"
            report = "OK" if stores and sender != self.faults["store-fail"] else "ERROR"
            text = head + "FFF00SLR%02X%s" % (len(report), report)
        else:
            return None
        text = with_crc(text)
        if self.faults["bad-crc"]:
            text = text[:-4] + "%04X" % (int(text[-4:], 16) ^ 0x5A5A)
        return text

    def answers_of(self, slave: Slave, master: int, sender: int, command: str, payload: str, accepted=True):
        head = "%02X%02X" % (master, sender)
        if sender == self.faults["refuse"] or not accepted:
            return [head + "F"]
        ack = [] if self.faults["drop-ack"] else [head + "6"]
        data = self.data_packet(slave, master, sender, command, payload)
        if data is None:
            return ack
        return [data] + ack if self.faults["data-first"] else ack + [data]

    def answer(self, slave: Slave, master: int, command: str, payload: str, port_types: str):
        if command in ("GET", "GCD", "GMD"):
            if self.vary:
                slave.vary()
            if self.live:
                slave.live(time.monotonic() - self.started)
        if command == "RST" and self.live:
            slave.reset_live_counters(time.monotonic() - self.started)
        # A CFS that does not fit is refused (and stores nothing).
        accepted = True
        if command == "CFS" and slave.address != self.faults["refuse"]:
            accepted = slave.take_safe_record(port_types, payload)
        texts = []
        other = self.faults["late-other"]
        if other >= 0 and other != slave.address:
            texts += self.answers_of(slave, master, other, command, payload, accepted)
        if command == "CHC":
            target = None
            try:
                target = channel_frequency(int(payload[0:1], 16), int(payload[1:3], 16))
            except ValueError:
                pass
            if target is None:
                texts.append("%02X%02XF" % (master, slave.address))
            else:
                texts += self.answers_of(slave, master, slave.address, command, payload)
                if slave.address != self.faults["refuse"]:
                    slave.frequency = target  # after it answered on the old one
            self.send_texts(texts)
            return
        texts += self.answers_of(slave, master, slave.address, command, payload, accepted)
        if slave.address != self.faults["refuse"]:
            if command in ("SET", "SCD", "SMD") and len(payload) >= len(slave.value):
                slave.value = payload[: len(slave.value)]
            elif command == "SLC" and self.slave_modem_command(payload) == "SL**>":
                if slave.address not in (self.faults["store-fail"], self.faults["store-silent"]):
                    slave.stored_frequency = slave.frequency
        self.send_texts(texts)

    @staticmethod
    def slave_modem_command(payload: str) -> str:
        try:
            length = int(payload[0:2], 16)
        except ValueError:
            return ""
        return payload[2 : 2 + length]

    def send_texts(self, texts):
        when = time.monotonic() + self.faults["delay"] / 1000.0
        for text in texts:
            frame = bytes([STX]) + text.encode("latin-1") + bytes([ETX])
            if self.faults["garbage"]:
                frame = b"zz\r\n\xff" + frame + b"\x03q\x06"
            if self.faults["split"]:
                third = max(1, len(frame) // 3)
                pieces = [frame[:third], frame[third : 2 * third], frame[2 * third :]]
            else:
                pieces = [frame]
            for piece in pieces:
                self.schedule(when, piece)
                if self.faults["split"]:
                    when += 0.005

    def send_bytes(self, data: bytes):
        self.schedule(time.monotonic() + self.faults["delay"] / 1000.0, data)

    def schedule(self, when: float, data: bytes):
        self.sequence += 1
        heapq.heappush(self.outbox, (when, self.sequence, data))

    def due_in(self):
        if not self.outbox:
            return None
        return max(0.0, self.outbox[0][0] - time.monotonic())

    def flush_due(self, master_fd: int):
        now = time.monotonic()
        while self.outbox and self.outbox[0][0] <= now:
            _, _, data = heapq.heappop(self.outbox)
            self.log("TX", data)
            view = memoryview(data)
            while view:
                try:
                    view = view[os.write(master_fd, view) :]
                except BlockingIOError:
                    select.select([], [master_fd], [], 1.0)

    # ---- control ---------------------------------------------------------
    def status(self) -> str:
        words = ["master=%d/%d" % (self.frequency, self.stored_frequency)]
        for address in sorted(self.slaves):
            slave = self.slaves[address]
            words.append("%d=%d/%d" % (address, slave.frequency, slave.stored_frequency))
        return "STATUS " + " ".join(words)

    def control(self, line: str) -> bool:
        words = line.split()
        if not words:
            return True
        if words[0] == "quit":
            return False
        try:
            if self.control_word(words, line):
                return True
        except (ValueError, KeyError, IndexError):
            pass
        print("ERROR", line.strip(), flush=True)
        return True

    def control_word(self, words, line: str) -> bool:
        """Carries out one control line; False when it is not understood."""
        command = words[0]
        if command == "set" and len(words) == 3 and words[1] in self.faults:
            self.faults[words[1]] = int(words[2], 0)
            print("OK", words[1], words[2], flush=True)
        elif command == "inputs" and len(words) in (3, 4):
            slave = self.slaves[int(words[1], 0)]
            slave.value = words[2]
            slave.port_types = words[3] if len(words) == 4 else "FFF"
            print("OK inputs", flush=True)
        elif command == "safe" and len(words) == 2:
            print("SAFE", " ".join(self.slaves[int(words[1], 0)].safe_record()), flush=True)
        elif command == "safe" and len(words) in (4, 5):
            slave = self.slaves[int(words[1], 0)]
            slave.safe_override = (words[4] if len(words) == 5 else slave.port_types, words[2], words[3])
            print("OK safe", flush=True)
        elif command == "rssi" and len(words) == 3:
            self.set_rssi(words[1], words[2])
            print("OK rssi", flush=True)
        elif command == "reply" and len(words) >= 4 and int(words[2]) >= 1:
            self.replies.append([words[1], int(words[2]), line.split(None, 3)[3].rstrip("\r")])
            print("OK reply", flush=True)
        elif command == "stray" and len(words) == 2:
            self.send_texts([words[1]])
            print("OK stray", flush=True)
        elif command == "power-cycle" and len(words) == 1:
            self.frequency = self.stored_frequency
            for slave in self.slaves.values():
                slave.frequency = slave.stored_frequency
            print("OK power-cycle", flush=True)
        elif command == "status" and len(words) == 1:
            print(self.status(), flush=True)
        else:
            return False
        return True


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--slave", action="append",
                        help="ADDR[:DEVICE_TYPE][@FREQ], may repeat; default 5 on the master's frequency")
    parser.add_argument("--freq", help="the master's frequency at start (stored too); default 869.4625")
    parser.add_argument("--rssi", action="append", help="FREQ=R1[,R2...], may repeat")
    parser.add_argument("--vary", action="store_true", help="analog inputs change on every read")
    parser.add_argument("--live", action="store_true",
                        help="inputs change at a person's pace: digital inputs switch every few seconds, "
                        "counters count, analog inputs drift")
    parser.add_argument("--link", help="make a symbolic link at this path to the pseudo-terminal")
    parser.add_argument("--delay", type=int, default=0)
    parser.add_argument("--drop-ack", action="store_true")
    parser.add_argument("--data-first", action="store_true")
    parser.add_argument("--bad-crc", action="store_true")
    parser.add_argument("--split", action="store_true")
    parser.add_argument("--garbage", action="store_true")
    parser.add_argument("--late-other", type=lambda s: int(s, 0), default=-1)
    parser.add_argument("--refuse", type=lambda s: int(s, 0), default=-1)
    parser.add_argument("--modem-silent", action="store_true")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()

    modem = Modem(args)
    master_fd, slave_fd = os.openpty()
    tty.setraw(slave_fd)
    os.set_blocking(master_fd, False)
    path = os.ttyname(slave_fd)
    # Keeping a handle on the slave side keeps the terminal alive (and its
    # settings) while the program is not attached.
    if args.link:
        os.makedirs(os.path.dirname(os.path.abspath(args.link)), exist_ok=True)
        if os.path.lexists(args.link):
            os.remove(args.link)
        os.symlink(path, args.link)
    print("PTY", path, flush=True)

    stdin_fd = sys.stdin.fileno()
    pending = b""
    running = True
    try:
        while running:
            timeout = modem.due_in()
            readable, _, _ = select.select([master_fd, stdin_fd], [], [], timeout)
            if master_fd in readable:
                try:
                    modem.feed(os.read(master_fd, 4096))
                except (BlockingIOError, OSError):
                    pass
            if stdin_fd in readable:
                chunk = os.read(stdin_fd, 4096)
                if not chunk:
                    break
                pending += chunk
                while b"\n" in pending and running:
                    line, pending = pending.split(b"\n", 1)
                    running = modem.control(line.decode("latin-1"))
            modem.flush_due(master_fd)
    except KeyboardInterrupt:
        pass
    finally:
        if args.link and os.path.islink(args.link):
            os.remove(args.link)
        termios.tcflush(master_fd, termios.TCIOFLUSH)
        os.close(master_fd)
        os.close(slave_fd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
