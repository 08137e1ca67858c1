"""The checks of the real-stack run. Each has a command that the guest runs (under sh, with the
variables of run.env, after the display and the wineserver are up), the replies to F3 that it
consumes from the iSCSI target's script, in check order, and a verification on the host.

Drives in the guest: D: is the iSCSI LUN (our target, a KIVO drive of the run's model), E: a
plain QEMU scsi-cd with the vendor KIVO, which refuses F3 itself. Linux sees them as sr0 and sg0
(D:), sr1 and sg1 (E:), so a check may as well run a Linux program of the host's build (under
$FENNOW_ROOT/build) against /dev/sg0; its output lands in $FENNOW_RESULTS/<name>.out.
"""

import configparser

import ctl_checks
# Run and PLAIN are realstack.py's too, which takes them from here.
from check_support import (F3_REFUSED, PLAIN, ZERO_RECORD, Check, Model, Run,  # noqa: F401
                           expect, lines_of, read_ini)

F3_CDB = "f31d1100000000000c00000000000000"  # 12 bytes sent, 4 more of iSCSI's 16-byte field
INQUIRY_CDB = "12000000600000000000000000000000"




# D:'s model, one picked per run. Figures: power saving, CO2, accumulated power saving, CO2.
MODELS = [
    Model("QOR-T407H7", "DVD", 1, ("1.67", "1.03", "1.67", "1.03"),
          ("3.72", "2.29", "3.72", "2.29"), {"Power Saving": "372", "Reduce CO2": "229"}),
    Model("PH-33N6V", "BD", 97, ("3.98", "2.45", "3.98", "2.45"),
          ("8.83", "5.43", "8.83", "5.43"), {"Power Saving": "883", "Reduce CO2": "543"}),
    # Inner blanks, which the drive pads and the table matches exactly.
    Model("MTX-57N4KV   A", "MTX", 154, ("0.23", "0.14", "0.23", "0.14"),
          ("0.51", "0.31", "0.51", "0.31"), {"Power Saving": "51", "Reduce CO2": "31"}),
]
# A record of a drive that is not there, in Fennow.ini before the run; it must come through.
KEPT_SECTION = "Accumulative Data300"
KEPT_RECORD = {"Power Saving": "123456", "Reduce CO2": "75925", "Day": "9", "Hour": "23",
               "Minute": "59"}


# --- the drive-access program on the real bus ---

# RESERVATION CONFLICT and a CHECK CONDITION without sense data reach the program as a successful
# call with no sense: only the SCSI status tells them from a reading.
PROBE_SCRIPT = ("300", "sense:20/00/00", "sense:06/28/00", "sense:04/44/00", "65535", "status:18",
                "status:02", "777")


def verify_drive_probe(run):
    out = run.output("drive_probe")
    m = run.model
    problems = []
    expect(problems, "drive types", lines_of(out, "type"), ["D 5", "E 5", "Z 3"])
    expect(problems, "drive list of the scan", lines_of(out, "list"),
           [f"{m.label} (D:)", f"{PLAIN.label} (E:)"])
    expect(problems, "kept slots", lines_of(out, "slot"), [f"0 {m.code}", f"1 {PLAIN.code}"])
    expect(problems, "INQUIRY", lines_of(out, "inquiry"),
           [f"D 0 [KIVO    ] [{m.product:<16}]", f"E 0 [KIVO    ] [{PLAIN.product:<16}]"])
    # The status is sense byte 2 (flags included) << 16 | ASC << 8 | ASCQ.
    expect(problems, "counter reads", lines_of(out, "counter"),
           ["D 0 300", "D 200000", "D 62800", "D 44400", "D 0 65535", "D fffffffe", "D fffffffe",
            "D 0 777", f"E {F3_REFUSED}"])
    return problems


# --- the whole program ---

PANEL_SCRIPT = ("5000", "sense:06/29/00", "5090", "status:18", "5200")


def verify_panel(run):
    out = run.output("panel")
    m = run.model
    problems = []
    expect(problems, "drive list", lines_of(out, "list"), [f"{m.label} (D:)", f"{PLAIN.label} (E:)"])
    zeros = "0.00 0.00 0.00 0.00"
    expect(problems, "figures", lines_of(out, "figures"), [
        f"start {zeros}",  # the first reading only sets the baseline
        f"timer {zeros}",  # the counter read fails (unit attention): nothing changes
        "timer " + " ".join(m.after_5090),
        "timer " + " ".join(m.after_5090),  # RESERVATION CONFLICT: no reading, nothing lost
        "timer " + " ".join(m.after_5200),
        f"select=1 {zeros}",  # E: refuses F3: its model has no reading
    ])
    expect(problems, "end", lines_of(out, "ended"), ["0"])
    try:
        ini = read_ini(f"{run.install}/Fennow.ini")
    except (OSError, configparser.Error) as e:
        return problems + [f"Fennow.ini: {e}"]
    expect(problems, f"[Accumulative Data{m.code}]", ini.get(f"Accumulative Data{m.code}"),
           {**m.record_5200, "Day": "0", "Hour": "3", "Minute": "20"})
    expect(problems, f"[Accumulative Data{PLAIN.code}]", ini.get(f"Accumulative Data{PLAIN.code}"),
           ZERO_RECORD)
    expect(problems, f"[{KEPT_SECTION}]", ini.get(KEPT_SECTION), KEPT_RECORD)
    expect(problems, "sections in Fennow.ini", len(ini), 999)
    return problems


# --- what the target saw ---

def verify_commands(run, checks):
    """The program's own commands, as they reached the drive: exactly the two command blocks,
    data-in, with their transfer lengths, as many as the checks sent."""
    problems = []
    f3 = [c for c in run.commands if c["cdb"].startswith("f3")]
    ours = [c for c in run.commands if c["cdb"].startswith("12") and c["cdb"][8:10] == "60"]
    for kind, commands, cdb, length in (("F3", f3, F3_CDB, 60), ("INQUIRY", ours, INQUIRY_CDB, 96)):
        for c in commands:
            seen = (c["cdb"], c["expected_length"], c["read"], c["write"])
            expect(problems, f"{kind} as received", seen, (cdb, length, True, False))
    expect(problems, "F3 commands received", len(f3), sum(len(c.f3_script) for c in checks))
    expect(problems, "INQUIRY (96 bytes) commands received", len(ours),
           sum(c.inquiries for c in checks))
    return problems


PANEL_STEPS = "timer timer timer timer select=1"

CHECKS = [
    # One INQUIRY in the scan, one before the counter reads.
    Check("drive_probe", f'wine "$FENNOW_BIN/drive_probe.exe" D={len(PROBE_SCRIPT)} E=1',
          PROBE_SCRIPT, 2, verify_drive_probe),
    # One scan, so one INQUIRY of D:, in every refresh cycle: the first, then one a step.
    Check("panel", f'wine "$FENNOW_BIN/panel_probe.exe" "$FENNOW_BIN/Fennow.exe" {PANEL_STEPS}',
          PANEL_SCRIPT, 1 + len(PANEL_STEPS.split()), verify_panel),
]

# fennowctl, the Linux build's console program, on the guest's own sg nodes.
CHECKS += ctl_checks.CHECKS


def seed_install(install):
    """Fennow.ini before the run: one record of a model that no drive of the run has."""
    body = "".join(f"{k}={v}\r\n" for k, v in KEPT_RECORD.items())
    with open(f"{install}/Fennow.ini", "w", encoding="ascii", newline="") as f:
        f.write(f"[{KEPT_SECTION}]\r\n{body}")

