#!/usr/bin/env python3
# Writes the binary seeds of the targets whose input is no text; text seeds are written by hand.
# Run from anywhere; it rewrites the generated files in fuzz/corpus/ and leaves the others alone.
import pathlib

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
    "worked-example": readings(1, (0, 0, 0, 0, 0), [5000, 5090, 5200, 5200, 100, 160]),
    "counter-wraps": readings(37, (3, 4, 50, 12345, 7592), [65500, 65535, 3, 40]),
    "counter-stuck": readings(109, (0, 0, 0, 0, 0), [700] * 6),
    "counter-jumps-back": readings(97, (1, 23, 59, 100, 61), [9000, 9030, 8000, 8990, 9100]),
    "no-rate": readings(64, (0, 0, 0, 0, 0), [10, 100, 3000]),
    "file-beyond-range": readings(2, (-5, 200, 200, -1, 2**31 - 1), [0, 1, 61, 1500]),
    "minutes-at-int32-max": readings(989, (2147420417, -2147352577, 2147483647, 2147423252,
                                           -1810625872), [65530, 65535, 65374]),
})
