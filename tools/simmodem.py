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

This file shares no code with the program on purpose: it is written from the
wire format alone, so that it catches the program's mistakes instead of
sharing them.

Start:  tools/simmodem.py [--link build/devices/COM1] [--slave 5] [--slave 7:4]
It prints "PTY <path>" as its first line. With --link it also makes a symbolic
link to that path (for example devices/COM1 in the program directory, which
the program resolves for "COM1"), removed again at exit.

Fault injection (flags at start, or "set NAME VALUE" lines on standard input
while running, answered with "OK NAME VALUE"):
  delay MS         wait before answering
  drop-ack 0|1     leave out the acknowledge
  data-first 0|1   send a read's data packet before its acknowledge
  bad-crc 0|1      corrupt the CRC of data packets
  split 0|1        write each frame in three pieces, a few ms apart
  garbage 0|1      send bytes that belong to no frame around each frame
  late-other ADDR  before each answer, send the same answer as if it came
                   from slave ADDR (a late answer of another slave); -1 = off
  refuse ADDR      slave ADDR refuses every request; -1 = off
Standard input "quit" or its end stops the modem. Unless --quiet, every
frame received is printed as "RX <hex>", a frame with a bad CRC as
"RXBAD <hex>", and every write as "TX <hex>".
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

# Value text length of the base module, by the device type a slave has.
BASE_LENGTH = {1: 7, 2: 7, 3: 7, 4: 18, 5: 9}


def crc16_x25(data: bytes) -> int:
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def with_crc(text: str) -> str:
    return text + "%04X" % crc16_x25(text.encode("latin-1"))


class Slave:
    def __init__(self, address: int, device_type: int):
        self.address = address
        self.device_type = device_type
        self.value = "0" * BASE_LENGTH[device_type]
        self.mode_value = "10000"
        self.version = "V1.21"


class Modem:
    def __init__(self, args):
        self.slaves = {}
        for entry in args.slave or ["5"]:
            parts = entry.split(":")
            address = int(parts[0], 0)
            device_type = int(parts[1]) if len(parts) > 1 else 1
            self.slaves[address] = Slave(address, device_type)
        self.faults = {
            "delay": args.delay,
            "drop-ack": int(args.drop_ack),
            "data-first": int(args.data_first),
            "bad-crc": int(args.bad_crc),
            "split": int(args.split),
            "garbage": int(args.garbage),
            "late-other": args.late_other,
            "refuse": args.refuse,
        }
        self.quiet = args.quiet
        self.frame = None  # bytes of the frame being received, None outside one
        self.outbox = []   # (time, sequence, bytes) waiting to be written
        self.sequence = 0

    def log(self, kind: str, data: bytes):
        if not self.quiet:
            print(kind, data.hex().upper(), flush=True)

    # ---- receiving -------------------------------------------------------
    def feed(self, data: bytes):
        for byte in data:
            if byte == STX:
                self.frame = bytearray([STX])
            elif self.frame is None:
                continue
            elif byte == ETX:
                self.frame.append(ETX)
                self.on_frame(bytes(self.frame))
                self.frame = None
            else:
                self.frame.append(byte)
                if len(self.frame) > MAX_FRAME:
                    self.frame = None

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
        if slave is None:
            return  # nobody there: silence
        body = text[4:-4]
        if body[2:5] in ("GET", "GCD", "GMD", "CFG", "VER", "PNG", "RST", "SMD"):
            command, payload = body[2:5], body[5:]
        else:
            command, payload = body[5:8], body[8:]
        self.answer(slave, master, command, payload)

    # ---- answering -------------------------------------------------------
    def data_packet(self, slave: Slave, master: int, sender: int, command: str):
        head = "%02X%02X" % (master, sender)
        if command == "GET":
            text = head + "FFF%02XSET" % (3 + len(slave.value)) + slave.value
        elif command == "GCD":
            text = head + "FFF%02XSCD" % (3 + len(slave.value)) + slave.value
        elif command == "GMD":
            text = head + "%02XSMD" % (3 + len(slave.value)) + slave.value
        elif command == "CFG":
            text = head + "FFF%02XCFS" % (8 + len(slave.value)) + slave.mode_value + slave.value
        elif command == "VER":
            text = head + "FFF%02XVRS" % (3 + len(slave.version)) + slave.version
        else:
            return None
        text = with_crc(text)
        if self.faults["bad-crc"]:
            text = text[:-4] + "%04X" % (int(text[-4:], 16) ^ 0x5A5A)
        return text

    def answers_of(self, slave: Slave, master: int, sender: int, command: str):
        head = "%02X%02X" % (master, sender)
        if sender == self.faults["refuse"]:
            return [head + "F"]
        ack = [] if self.faults["drop-ack"] else [head + "6"]
        data = self.data_packet(slave, master, sender, command)
        if data is None:
            return ack
        return [data] + ack if self.faults["data-first"] else ack + [data]

    def answer(self, slave: Slave, master: int, command: str, payload: str):
        texts = []
        other = self.faults["late-other"]
        if other >= 0 and other != slave.address:
            texts += self.answers_of(slave, master, other, command)
        texts += self.answers_of(slave, master, slave.address, command)
        if command in ("SET", "SCD", "SMD") and len(payload) >= len(slave.value):
            slave.value = payload[: len(slave.value)]
        elif command == "CFS" and len(payload) >= 5 + len(slave.value):
            slave.mode_value = payload[:5]
            slave.value = payload[5 : 5 + len(slave.value)]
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
    def control(self, line: str) -> bool:
        words = line.split()
        if not words:
            return True
        if words[0] == "quit":
            return False
        if words[0] == "set" and len(words) == 3 and words[1] in self.faults:
            try:
                self.faults[words[1]] = int(words[2], 0)
                print("OK", words[1], words[2], flush=True)
                return True
            except ValueError:
                pass
        print("ERROR", line.strip(), flush=True)
        return True


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--slave", action="append", help="ADDR[:DEVICE_TYPE], may repeat; default 5")
    parser.add_argument("--link", help="make a symbolic link at this path to the pseudo-terminal")
    parser.add_argument("--delay", type=int, default=0)
    parser.add_argument("--drop-ack", action="store_true")
    parser.add_argument("--data-first", action="store_true")
    parser.add_argument("--bad-crc", action="store_true")
    parser.add_argument("--split", action="store_true")
    parser.add_argument("--garbage", action="store_true")
    parser.add_argument("--late-other", type=lambda s: int(s, 0), default=-1)
    parser.add_argument("--refuse", type=lambda s: int(s, 0), default=-1)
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
