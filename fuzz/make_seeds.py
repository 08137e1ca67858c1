#!/usr/bin/env python3
# Writes the binary seeds of the targets whose input is no text; text seeds are written by hand,
# and those of accumulation_roundtrip_fuzz are what a merged fuzzing run kept.
# Run from anywhere; it rewrites the generated files in fuzz/corpus/ and leaves the others alone.
import pathlib
import struct
import zlib

corpus = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, seeds):
    for name, data in seeds.items():
        (corpus / target / name).write_bytes(data)


# model_table_fuzz: records of a length byte and the identification, padded with blanks to 16.
def ids(*products):
    return b"".join(bytes([16]) + p.encode().ljust(16) for p in products)


write("model_table_fuzz", {
    "one-drive": ids("QOR-T407H7"),
    "four-of-one-model": ids(*["MTX-57N4KV"] * 4),
    "shared-counter": ids("MTX-57N8KV", "MTX-57N8RV", "MTX-57N8KV", "MTX-57N8RV"),
    "inner-blanks": ids("MTX-57N4KV   A", "MTX-57N4KV   a", "MTX-57N4KV   d"),
    "same-base-code": ids("PH-33N6V", "VMT-39N4-X", "VMTX-39G4K-X", "VMTX-39G6K-X"),
    "last-row": ids("MTX-57G7ZV", "VMTX-39C4ZV"),
    "wrong-lengths": bytes([10]) + b"QOR-T407H7" + bytes([20]) + b"QOR-T407H7".ljust(20)
                     + ids("qor-t407h7"),
})


# savings_fuzz: FuzzedDataProvider takes integers from the end of the input, most significant byte
# first, so each seed is built in reading order and then reversed.
def readings(code, record, counters):
    b = bytearray((code - 1).to_bytes(2, "big"))  # code = 1 + value % 999
    for v in record:  # days, hours, minutes, Wh x 100, CO2 x 100
        b += (v + 2**31).to_bytes(4, "big")
    for c in counters:
        b += c.to_bytes(2, "big")
    return bytes(reversed(b))


write("savings_fuzz", {
    "readings-5000-5090-5200-then-100-160": readings(1, (0, 0, 0, 0, 0), [5000, 5090, 5200, 5200, 100, 160]),
    "counter-wraps": readings(37, (3, 4, 50, 12345, 7592), [65500, 65535, 3, 40]),
    "counter-stuck": readings(109, (0, 0, 0, 0, 0), [700] * 6),
    "counter-jumps-back": readings(97, (1, 23, 59, 100, 61), [9000, 9030, 8000, 8990, 9100]),
    "no-rate": readings(64, (0, 0, 0, 0, 0), [10, 100, 3000]),
    "file-beyond-range": readings(2, (-5, 200, 200, -1, 2**31 - 1), [0, 1, 61, 1500]),
    "minutes-at-int32-max": readings(989, (2147420417, -2147352577, 2147483647, 2147423252,
                                           -1810625872), [65530, 65535, 65374]),
})


# drive_queries_fuzz and drive_scan_fuzz: transcripts of a drive bus's answers (fuzz/fuzz_bus.h).
NOT_CDROM = bytes([0x81])  # 0x81 % 7 = 3, DRIVE_FIXED


def command(reply=b"", sense=None, call_fails=False, why=0):
    # why: 1 no rights, 2 no pass-through, 3 device error, 4 time-out, 5 not ready
    flags = (1 if call_fails else 0) | (2 if sense else 0) | why << 2
    b = bytes([flags])
    if sense:
        key, asc, ascq = sense
        b += bytes([0x70, 0, key, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, ascq]) + bytes(10)
    if not call_fails:
        b += bytes([len(reply)]) + reply
    return b


def inquiry(vendor, product):
    return command(bytes([5]) + bytes(7) + vendor.encode().ljust(8) + product.encode().ljust(16))


def counter(minutes):
    return command(bytes(6) + minutes.to_bytes(2, "big") + bytes(52))


def drive(product, vendor="KIVO"):  # a CD-ROM that opens and answers INQUIRY
    return b"\0" + inquiry(vendor, product)


def scan(*drives, cdroms=None):  # the CD-ROMs from D: on, the others after them hold none
    cdroms = len(drives) if cdroms is None else cdroms
    return bytes(cdroms) + NOT_CDROM * (23 - cdroms) + b"".join(drives)


write("drive_queries_fuzz", {
    "inquiry-then-counter": b"\0" + b"\0" + inquiry("KIVO", "MTX-57N4KV") + b"\1" + counter(300),
    "zero-padded-vendor": b"\0" + b"\0" + command(bytes(8) + b"KIVO\0\0\0\0MTX-57N4KV"),
    "short-reply": b"\0" + b"\0" + command(bytes(8) + b"KIV"),
    "unit-attention": b"\0" + b"\1" + command(sense=(6, 0x28, 0)) + b"\0" + command(sense=(0x20, 0, 0)),
    "call-fails": b"\0" + b"\0" + command(call_fails=True) + b"\1" + command(call_fails=True),
    "call-fails-for-each-cause": b"\0" + b"".join(bytes([n % 2]) + command(call_fails=True, why=n)
                                                  for n in range(1, 6)),
})

# Every letter a CD-ROM, the maker's drives from D: on.
FULL = scan(*(drive(p) for p in ["MTX-57N4KV"] * 4 + ["QOR-T407H7"] * 3 + ["PK-35N4KV"] * 3
              + ["MTX-51N4R"] * 3 + ["VMTX-39G4K-X"] * 3 + ["PH-33N6V"]), cdroms=23)

write("drive_scan_fuzz", {
    # D: and F: of the maker, E: another vendor's; three cycles, the second on entry 1.
    "three-cycles": scan(drive("MTX-57N4KV"), drive("DVD-RW 9000", "OTHER"), drive("MTX-57N4KV"))
                    + counter(5000)
                    + b"\2" + scan(drive("MTX-57N4KV"), drive("DVD-RW 9000", "OTHER"),
                                    drive("MTX-57N4KV")) + counter(300)
                    + b"\1" + scan(drive("MTX-57N4KV"), drive("DVD-RW 9000", "OTHER"),
                                    drive("MTX-57N4KV")) + counter(5030),
    # Four of one model among them: the 16th kept (on T:) fills the slots and ends the walk before
    # U: to Z: are opened; the fourth MTX-57N4KV gets no code and is closed.
    "slots-full": FULL + counter(100) + b"\1" + FULL + counter(130)
                  + b"\1" + FULL + counter(160),
    "failed-inquiry-and-read": scan(b"\0" + command(sense=(5, 0x24, 0)),
                                    drive("QOR-T407H7")) + command(sense=(5, 0x20, 0)),
    "open-fails": scan(b"\xff", drive("PH-33N6V")) + counter(65535),
})


# localization_fuzz: FuzzedDataProvider again, integers from the end. A unit byte below 16 is a
# terminator, below 48 a backslash, else the character of that code.
class FromTheEnd:
    def __init__(self):
        self.b = bytearray()

    def byte(self, v):
        self.b.append(v)

    def count(self, n, most):  # ConsumeIntegralInRange(0, most)
        self.b += n.to_bytes(2 if most > 255 else 1, "big")

    def units(self, text, most):
        self.count(len(text), most)
        for ch in text:
            self.byte(0 if ch == "\0" else 32 if ch == "\\" else ord(ch))

    def maybe(self, text, most=300):  # ConsumeBool: 1 = none
        if text is None:
            self.byte(1)
        else:
            self.byte(0)
            self.units(text, most)

    def data(self):
        return bytes(reversed(self.b))


def start(install, language, current, opens, texts):
    d = FromTheEnd()
    d.maybe(install)
    d.maybe(language)
    d.maybe(current)
    d.byte(1 if opens else 0)
    for t in texts:
        d.units(t, 40)
    return d.data()


write("localization_fuzz", {
    "installed-german": start("C:\\KIVO\\Fennow", "1031\0", "D:\\cwd", True,
                              ["", "Schliessen", "", "", "", "", "", "", "Hilfe %s"]),
    "nothing-installed": start(None, None, None, False, [""] * 9),
    "no-current-directory": start("", "", None, True, ["x"] * 9),
    "values-too-long": start("C:\\" + "f" * 253, "1" * 300, "E:\\", True, [""] * 9),
})


# fixed_decimal_fuzz: a double's eight bytes (little-endian) and the decimals.
import struct

write("fixed_decimal_fuzz", {
    "exact-half": struct.pack("<dB", 0.125, 2),
    "figure-with-noise": struct.pack("<dB", 2.0500000000000003 * 100, 0),
    "largest": struct.pack("<dB", 1.7976931348623157e308, 0),
    "smallest": struct.pack("<dB", 5e-324, 20),
    "negative-zero": struct.pack("<dB", -0.0, 2),
    "infinity": struct.pack("<dB", float("inf"), 2),
})


# journal_fuzz: journal files as the program writes them, whole, torn, damaged and of every kind.
def record(tag, utc, offset, code, device, counter, minutes, wh, co2):
    head = tag + struct.pack("<qhH", utc, offset, code) + device.ljust(14, b"\0")[:14]
    head += struct.pack("<Hiii", counter, minutes, wh, co2)
    return head + struct.pack("<I", zlib.crc32(head))


day = 1797000000
readings = b"".join(record(b"FNJ1", day + 1800 * n, 60, 88, b"E:", 5000 + 30 * n, 30, 56, 34)
                    for n in range(6))
write("journal_fuzz", {
    "readings": readings,
    "torn-end": readings + readings[:29],
    "damaged": readings[:60] + b"\xff" + readings[61:],
    "kinds": record(b"FNJC", 0, 0, 88, b"", 0, 600000, 1500000, 922500) + readings
             + record(b"FNJR", day + 20000, 60, 88, b"", 0, -300, -560, -340),
    "clock-set-back": readings + record(b"FNJ1", day - 86400, -600, 7, b"/dev/sg1", 9, 9, 9, 9),
    "zone-far-east": record(b"FNJ1", day, 840, 1, b"D:", 1, 1, 1, 1)
                     + record(b"FNJ1", day + 60, -720, 1, b"D:", 2, 1, 1, 1),
})
