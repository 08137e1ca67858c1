#!/usr/bin/env python3
"""A small iSCSI target for the real-stack test: one LUN that behaves as a KIVO optical drive.

It listens on 127.0.0.1 only and answers what QEMU's initiator and the guest's sr driver ask of a
CD-ROM drive, plus the maker's vendor command F3, whose replies come from a script given on the
command line. Every command block it receives is written, one JSON object a line, to the log.

Script entries, consumed one per F3 command:
  <counter>            GOOD status, the counter (0-65535) in bytes 6 and 7 of the 60-byte reply
  sense:KK/AA/QQ       CHECK CONDITION with fixed-format sense: byte 2 = KK, ASC AA, ASCQ QQ (hex)
  status:SS            SCSI status SS (hex) without data or sense, as RESERVATION CONFLICT (18)
An F3 after the script has run out is answered CHECK CONDITION, ILLEGAL REQUEST, 2C 00 (command
sequence error), so an unexpected extra command shows in the results.
"""

import argparse
import json
import os
import signal
import socket
import socketserver
import struct
import sys
import threading

BLOCK_SIZE = 2048
BLOCKS = 1024  # a 2 MB disc of zeros: QEMU refuses a CD-ROM LUN whose capacity it cannot read
COUNTER_REPLY_SIZE = 60

GOOD = 0x00
CHECK_CONDITION = 0x02

# Sense of the commands this drive does not have.
INVALID_OPCODE = (0x05, 0x20, 0x00)
INVALID_FIELD = (0x05, 0x24, 0x00)
SCRIPT_EXHAUSTED = (0x05, 0x2C, 0x00)


def fixed_sense(byte2, asc, ascq):
    sense = bytearray(18)
    sense[0] = 0x70  # current error, fixed format
    sense[2] = byte2
    sense[7] = 10  # additional sense length
    sense[12] = asc
    sense[13] = ascq
    return bytes(sense)


def parse_script_entry(text):
    if text.startswith("sense:"):
        byte2, asc, ascq = (int(v, 16) for v in text[len("sense:"):].split("/"))
        return ("sense", (byte2, asc, ascq))
    if text.startswith("status:"):
        return ("status", int(text[len("status:"):], 16))
    value = int(text)
    if not 0 <= value <= 0xFFFF:
        raise ValueError(f"counter out of range: {text}")
    return ("counter", value)


class Drive:
    """The LUN's SCSI behaviour; one instance, shared by every connection."""

    def __init__(self, vendor, product, revision, script, log):
        self.vendor = vendor.encode("ascii").ljust(8)[:8]
        self.product = product.encode("ascii").ljust(16)[:16]
        self.revision = revision.encode("ascii").ljust(4)[:4]
        self.serial = b"KV0000000001"
        self.script = list(script)
        self.log = log
        self.lock = threading.Lock()

    def execute(self, cdb, expected_length, reads, writes):
        """Returns (status, data for the initiator, sense)."""
        with self.lock:
            status, data, sense = self._dispatch(cdb)
            entry = {
                "cdb": cdb.hex(),
                "expected_length": expected_length,
                "read": reads,
                "write": writes,
                "status": status,
            }
            if sense:
                entry["sense"] = sense.hex()
            self.log.write(json.dumps(entry) + "\n")
            self.log.flush()
            return status, data, sense

    def _dispatch(self, cdb):
        op = cdb[0]
        handler = {
            0x00: self._test_unit_ready,
            0x03: self._request_sense,
            0x12: self._inquiry,
            0x1A: self._mode_sense,
            0x1B: self._no_data,  # START STOP UNIT
            0x1E: self._no_data,  # PREVENT ALLOW MEDIUM REMOVAL
            0x25: self._read_capacity,
            0x28: self._read10,
            0x5A: self._mode_sense,
            0xA0: self._report_luns,
            0xF3: self._power_saving_counter,
        }.get(op)
        if handler is None:
            return self._check(INVALID_OPCODE)
        return handler(cdb)

    @staticmethod
    def _good(data=b""):
        return GOOD, data, b""

    @staticmethod
    def _check(sense):
        return CHECK_CONDITION, b"", fixed_sense(*sense)

    def _test_unit_ready(self, cdb):
        return self._good()

    def _no_data(self, cdb):
        return self._good()

    def _request_sense(self, cdb):
        return self._good(fixed_sense(0, 0, 0))

    def _inquiry(self, cdb):
        evpd, page = cdb[1] & 1, cdb[2]
        if not evpd:
            if page:
                return self._check(INVALID_FIELD)
            # Peripheral type 5 (CD/DVD), removable, SPC-3, response format 2; the 36 bytes
            # of the standard data, as most drives send whatever the allocation length.
            head = bytes([0x05, 0x80, 0x05, 0x02, 31, 0, 0, 0])
            return self._good(head + self.vendor + self.product + self.revision)
        pages = {
            0x00: bytes([0x00, 0x80, 0x83]),
            0x80: self.serial,
            # One designator: T10 vendor identification, ASCII.
            0x83: bytes([0x02, 0x01, 0x00, 8 + 16 + len(self.serial)])
            + self.vendor
            + self.product
            + self.serial,
        }
        if page not in pages:
            return self._check(INVALID_FIELD)
        body = pages[page]
        return self._good(bytes([0x05, page]) + struct.pack(">H", len(body)) + body)

    def _mode_sense(self, cdb):
        # A header without block descriptors or pages; the sr driver then assumes a plain drive.
        if cdb[0] == 0x1A:
            return self._good(bytes([3, 0, 0, 0]))
        return self._good(bytes([0, 6, 0, 0, 0, 0, 0, 0]))

    def _read_capacity(self, cdb):
        return self._good(struct.pack(">II", BLOCKS - 1, BLOCK_SIZE))

    def _read10(self, cdb):
        lba, count = struct.unpack(">I", cdb[2:6])[0], struct.unpack(">H", cdb[7:9])[0]
        if lba + count > BLOCKS:
            return self._check((0x05, 0x21, 0x00))  # logical block address out of range
        return self._good(bytes(count * BLOCK_SIZE))

    def _report_luns(self, cdb):
        return self._good(struct.pack(">II", 8, 0) + bytes(8))

    def _power_saving_counter(self, cdb):
        if not self.script:
            return self._check(SCRIPT_EXHAUSTED)
        kind, value = self.script.pop(0)
        if kind == "sense":
            return self._check(value)
        if kind == "status":
            return value, b"", b""
        reply = bytearray(COUNTER_REPLY_SIZE)
        reply[6], reply[7] = value >> 8, value & 0xFF
        return self._good(bytes(reply))


def parse_text(data):
    pairs = []
    for item in data.split(b"\0"):
        if item:
            key, _, value = item.decode("utf-8", "replace").partition("=")
            pairs.append((key, value))
    return pairs


def make_text(pairs):
    return b"".join(f"{k}={v}".encode() + b"\0" for k, v in pairs)


# Our side of the operational parameters; the initiator's offers are answered from these.
OFFERS = {
    "HeaderDigest": "None",
    "DataDigest": "None",
    "MaxConnections": "1",
    "InitialR2T": "Yes",
    "ImmediateData": "Yes",
    "DataPDUInOrder": "Yes",
    "DataSequenceInOrder": "Yes",
    "ErrorRecoveryLevel": "0",
    "MaxOutstandingR2T": "1",
    "IFMarker": "No",
    "OFMarker": "No",
}
DECLARATIVE = {"InitiatorName", "InitiatorAlias", "TargetName", "SessionType", "TargetAlias"}
OUR_MAX_RECV = 65536


class Connection(socketserver.BaseRequestHandler):
    """One iSCSI connection: login, then full-feature phase until logout or close."""

    def setup(self):
        self.stat_sn = 1
        self.exp_cmd_sn = 0
        self.peer_max_recv = 8192
        self.max_burst = 262144
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def receive(self, n):
        buf = bytearray()
        while len(buf) < n:
            chunk = self.request.recv(n - len(buf))
            if not chunk:
                raise ConnectionError("initiator closed the connection")
            buf += chunk
        return bytes(buf)

    def read_pdu(self):
        bhs = self.receive(48)
        ahs_length = bhs[4] * 4
        data_length = int.from_bytes(bhs[5:8], "big")
        if ahs_length:
            self.receive(ahs_length)
        data = self.receive((data_length + 3) & ~3)[:data_length] if data_length else b""
        return bhs, data

    def send_pdu(self, bhs, data=b""):
        bhs = bytearray(bhs)
        bhs[5:8] = len(data).to_bytes(3, "big")
        self.request.sendall(bytes(bhs) + data + bytes(-len(data) % 4))

    def sequence_numbers(self, bhs, at=24):
        """Writes StatSN, ExpCmdSN and MaxCmdSN at offsets at, at + 4 and at + 8."""
        struct.pack_into(">III", bhs, at, self.stat_sn, self.exp_cmd_sn, self.exp_cmd_sn + 31)

    def note_command(self, bhs):
        if not bhs[0] & 0x40:  # not immediate: it takes a command number
            cmd_sn = struct.unpack(">I", bhs[24:28])[0]
            self.exp_cmd_sn = max(self.exp_cmd_sn, cmd_sn + 1)

    def handle(self):
        try:
            while True:
                bhs, data = self.read_pdu()
                opcode = bhs[0] & 0x3F
                handler = {
                    0x00: self.nop_out,
                    0x01: self.scsi_command,
                    0x02: self.task_management,
                    0x03: self.login,
                    0x04: self.text,
                    0x05: lambda b, d: None,  # Data-Out: never solicited, dropped
                    0x06: self.logout,
                }.get(opcode, self.reject)
                if handler(bhs, data) == "closed":
                    return
        except (ConnectionError, OSError):
            return

    def negotiate(self, pairs):
        answers = []
        for key, value in pairs:
            if key in DECLARATIVE:
                continue
            if key == "MaxRecvDataSegmentLength":
                self.peer_max_recv = int(value)
                answers.append((key, str(OUR_MAX_RECV)))
            elif key in ("MaxBurstLength", "FirstBurstLength"):
                answers.append((key, str(min(int(value), self.max_burst))))
            elif key in ("DefaultTime2Wait", "DefaultTime2Retain"):
                answers.append((key, "0"))
            elif key == "AuthMethod":
                answers.append((key, "None"))
            elif key in OFFERS:
                offered = value.split(",")
                answers.append((key, OFFERS[key] if OFFERS[key] in offered else offered[0]))
            else:
                answers.append((key, "NotUnderstood"))
        return answers

    def login(self, bhs, data):
        transit = bhs[1] & 0x80
        csg, nsg = (bhs[1] >> 2) & 3, bhs[1] & 3
        pairs = parse_text(data)
        answers = self.negotiate(pairs)
        if csg == 0 and not any(k == "AuthMethod" for k, _ in answers):
            answers.append(("AuthMethod", "None"))
        if any(k == "TargetName" for k, _ in pairs):
            answers.append(("TargetPortalGroupTag", "1"))
        self.exp_cmd_sn = struct.unpack(">I", bhs[24:28])[0]
        rsp = bytearray(48)
        rsp[0] = 0x23
        rsp[1] = (transit | (csg << 2) | nsg) if transit else (csg << 2)
        rsp[8:14] = bhs[8:14]  # ISID
        struct.pack_into(">H", rsp, 14, 1 if transit and nsg == 3 else 0)  # TSIH
        rsp[16:20] = bhs[16:20]  # initiator task tag
        self.sequence_numbers(rsp)
        self.send_pdu(rsp, make_text(answers))
        self.stat_sn += 1

    def text(self, bhs, data):
        self.note_command(bhs)
        pairs = parse_text(data)
        answers = []
        if ("SendTargets", "All") in pairs:
            host, port = self.server.server_address
            answers = [("TargetName", self.server.iqn), ("TargetAddress", f"{host}:{port},1")]
        rsp = bytearray(48)
        rsp[0] = 0x24
        rsp[1] = 0x80
        rsp[16:20] = bhs[16:20]
        rsp[20:24] = b"\xff\xff\xff\xff"
        self.sequence_numbers(rsp)
        self.send_pdu(rsp, make_text(answers))
        self.stat_sn += 1

    def nop_out(self, bhs, data):
        self.note_command(bhs)
        if bhs[16:20] == b"\xff\xff\xff\xff":
            return  # an answer to our ping, which we never send
        rsp = bytearray(48)
        rsp[0] = 0x20
        rsp[1] = 0x80
        rsp[8:16] = bhs[8:16]
        rsp[16:20] = bhs[16:20]
        rsp[20:24] = b"\xff\xff\xff\xff"
        self.sequence_numbers(rsp)
        self.send_pdu(rsp, data)
        self.stat_sn += 1

    def task_management(self, bhs, data):
        self.note_command(bhs)
        rsp = bytearray(48)
        rsp[0] = 0x22
        rsp[1] = 0x80
        rsp[2] = 0  # function complete
        rsp[16:20] = bhs[16:20]
        self.sequence_numbers(rsp)
        self.send_pdu(rsp)
        self.stat_sn += 1

    def logout(self, bhs, data):
        self.note_command(bhs)
        rsp = bytearray(48)
        rsp[0] = 0x26
        rsp[1] = 0x80
        rsp[16:20] = bhs[16:20]
        self.sequence_numbers(rsp)
        self.send_pdu(rsp)
        self.stat_sn += 1
        return "closed"

    def reject(self, bhs, data):
        rsp = bytearray(48)
        rsp[0] = 0x3F
        rsp[1] = 0x80
        rsp[2] = 0x04  # command not supported
        rsp[16:20] = b"\xff\xff\xff\xff"
        self.sequence_numbers(rsp)
        self.send_pdu(rsp, bhs)
        self.stat_sn += 1

    def scsi_command(self, bhs, data):
        self.note_command(bhs)
        reads, writes = bool(bhs[1] & 0x40), bool(bhs[1] & 0x20)
        expected = struct.unpack(">I", bhs[20:24])[0]
        cdb = bhs[32:48]
        status, reply, sense = self.server.drive.execute(cdb, expected, reads, writes)
        itt = bhs[16:20]
        if status == GOOD and reads and reply:
            self.data_in(bhs, itt, reply, expected)
            return
        rsp = bytearray(48)
        rsp[0] = 0x21
        rsp[1] = 0x80
        rsp[3] = status
        rsp[16:20] = itt
        self.sequence_numbers(rsp)
        if status == GOOD and expected:
            rsp[1] |= 0x02  # underflow: nothing of what was expected was sent
            struct.pack_into(">I", rsp, 44, expected)
        self.send_pdu(rsp, struct.pack(">H", len(sense)) + sense if sense else b"")
        self.stat_sn += 1

    def data_in(self, bhs, itt, reply, expected):
        """Sends the reply in Data-In PDUs, the status in the last one (phase collapse)."""
        sent = reply[:expected]
        residual_flag, residual = 0, 0
        if len(reply) > expected:
            residual_flag, residual = 0x04, len(reply) - expected
        elif len(reply) < expected:
            residual_flag, residual = 0x02, expected - len(reply)
        offset, data_sn = 0, 0
        while True:
            piece = sent[offset:offset + self.peer_max_recv]
            last = offset + len(piece) >= len(sent)
            pdu = bytearray(48)
            pdu[0] = 0x25
            pdu[16:20] = itt
            pdu[20:24] = b"\xff\xff\xff\xff"
            if last:
                pdu[1] = 0x80 | 0x01 | residual_flag  # final, status included
                pdu[3] = GOOD
                self.sequence_numbers(pdu)
                struct.pack_into(">I", pdu, 44, residual)
            else:
                struct.pack_into(">II", pdu, 28, self.exp_cmd_sn, self.exp_cmd_sn + 31)
            struct.pack_into(">II", pdu, 36, data_sn, offset)
            self.send_pdu(pdu, piece)
            offset += len(piece)
            data_sn += 1
            if last:
                break
        self.stat_sn += 1


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="0: any free port")
    parser.add_argument("--port-file", help="where to write the port once listening")
    parser.add_argument("--iqn", default="iqn.2026-12.test.fennow:drive")
    parser.add_argument("--vendor", default="KIVO")
    parser.add_argument("--product", required=True)
    parser.add_argument("--revision", default="1.00")
    parser.add_argument("--script", default="", help="comma-separated F3 replies")
    parser.add_argument("--log", required=True, help="JSON lines file of the commands received")
    args = parser.parse_args()

    script = [parse_script_entry(e) for e in args.script.split(",") if e]
    with open(args.log, "w", encoding="ascii") as log:
        server = Server(("127.0.0.1", args.port), Connection)
        server.iqn = args.iqn
        server.drive = Drive(args.vendor, args.product, args.revision, script, log)
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        if args.port_file:
            tmp = args.port_file + ".tmp"
            with open(tmp, "w", encoding="ascii") as f:
                f.write(f"{server.server_address[1]}\n")
            os.replace(tmp, args.port_file)
        server.serve_forever()


if __name__ == "__main__":
    main()
