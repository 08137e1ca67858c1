"""The real-stack checks of fennowctl, the Linux build's console program, on the guest's own SCSI
generic nodes: /dev/sg0 is D: (the iSCSI LUN of the run's model), /dev/sg1 is E: (QEMU's scsi-cd,
which refuses F3 itself). checks.py adds them to its list.
"""

import configparser
import json
import os

from check_support import F3_REFUSED, PLAIN, ZERO_RECORD, Check, expect, read_ini

PROGRAM = '"$FENNOW_ROOT/build/native/bin/fennowctl"'
# A record in the store before status runs: 9 d 23 h 59 min is 14399 minutes, the tree's stage 9.
STATUS_SEED = ("[Accumulative Data300]\\r\\nPower Saving=123456\\r\\nReduce CO2=75925\\r\\nDay=9\\r\\n"
               "Hour=23\\r\\nMinute=59\\r\\n")
# The worked readings once more, with a unit attention between them that files nothing.
WATCH_SCRIPT = ("5000", "5090", "sense:06/28/00", "5200")
# Each cycle is 3 s (0.05 minutes): the watch is stopped as soon as the last reading is filed,
# long before a fifth cycle would send an F3 the script does not have.
WATCH_COMMAND = (
    'store="$FENNOW_RESULTS/ctl_watch.ini"; rm -f "$store"; '
    f'{PROGRAM} watch --interval 0.05 --store "$store" & pid=$!; i=0; '
    'while [ $i -lt 1200 ] && ! grep -q "^Minute=20" "$store" 2>/dev/null; do '
    'sleep 0.1; i=$((i + 1)); done; '
    'kill -TERM $pid; wait $pid')


def verify_status(run):
    m = run.model
    problems = []
    out = run.output("ctl_status")
    try:
        report = json.loads(out)
    except ValueError as e:
        return [f"not JSON ({e}): {out!r}"]
    expect(problems, "drives", report.get("drives"), [
        {"device": "/dev/sg0", "vendor": "KIVO    ", "product": f"{m.product:<16}",
         "modelCode": m.code, "label": m.label, "counter": 300, "status": 0},
        {"device": "/dev/sg1", "vendor": "KIVO    ", "product": f"{PLAIN.product:<16}",
         "modelCode": PLAIN.code, "label": PLAIN.label, "counter": None,
         "status": int(F3_REFUSED, 16)},
    ])
    expect(problems, "totals", report.get("totals"), [
        {"modelCode": 300, "powerSavingWh": 1234.56, "reduceCo2g": 759.25, "days": 9, "hours": 23,
         "minutes": 59, "stage": 9}])
    for figure in ('"powerSavingWh": 1234.56,', '"reduceCo2g": 759.25,'):
        if figure not in out:
            problems.append(f"two decimals as in the file: no {figure!r} in the output")
    return problems


def verify_status_text(run):
    m = run.model
    problems = []
    expect(problems, "lines", run.output("ctl_status_text").splitlines(), [
        f"/dev/sg0  KIVO     {m.product:<16}  model {m.code} ({m.label})  counter 301 min",
        f"/dev/sg1  KIVO     {PLAIN.product:<16}  model {PLAIN.code} ({PLAIN.label})  "
        f"counter not read, status {int(F3_REFUSED, 16)}",
        "model 300: 1234.56 Wh, 759.25 g CO2, 9 d 23 h 59 min, stage 9"])
    return problems


def verify_no_rights(run):
    problems = []
    expect(problems, "output", run.output("ctl_no_rights").splitlines(), [
        "fennowctl: /dev/sg0: permission denied; the drives need root rights", "exit 2"])
    return problems


def verify_no_rawio(run):
    problems = []
    expect(problems, "output", run.output("ctl_no_rawio").splitlines(), [
        "fennowctl: /dev/sr0: the system refused the drive command; the maker's counter command "
        "needs CAP_SYS_RAWIO (run as root)", "exit 2"])
    return problems


def verify_watch(run):
    m = run.model
    problems = []
    store = f"{run.results}/ctl_watch.ini"
    try:
        ini = read_ini(store)
    except (OSError, configparser.Error) as e:
        return [f"ctl_watch.ini: {e}; output: {run.output('ctl_watch')!r}"]
    expect(problems, f"[Accumulative Data{m.code}]", ini.get(f"Accumulative Data{m.code}"),
             {**m.record_5200, "Day": "0", "Hour": "3", "Minute": "20"})
    expect(problems, f"[Accumulative Data{PLAIN.code}]",
             ini.get(f"Accumulative Data{PLAIN.code}"), ZERO_RECORD)
    expect(problems, "sections in ctl_watch.ini", len(ini), 999)
    expect(problems, "temporary file left", os.path.exists(store + ".tmp"), False)
    # A line a cycle, after its time: the unit attention of the third reads nothing.
    added = f"{float(m.after_5200[0]) - float(m.after_5090[0]):.2f}"
    expect(problems, "output", [line.partition(" ")[2] for line in
                                run.output("ctl_watch").splitlines()], [
        "1 drive read, 0.00 Wh added", f"1 drive read, {m.after_5090[0]} Wh added",
        "0 drives read, 0.00 Wh added", f"1 drive read, {added} Wh added"])
    return problems


CHECKS = [
    # One scan: one INQUIRY of D:, one F3 to each drive (E:'s never reaches the target).
    Check("ctl_status",
          f"printf '{STATUS_SEED}' >\"$FENNOW_RESULTS/ctl_status.ini\" && "
          f'{PROGRAM} status --json --store "$FENNOW_RESULTS/ctl_status.ini"',
          ("300",), 1, verify_status),
    # The same as lines; the store is the one ctl_status left.
    Check("ctl_status_text", f'{PROGRAM} status --store "$FENNOW_RESULTS/ctl_status.ini"',
          ("301",), 1, verify_status_text),
    # Not root: the nodes do not open, so nothing reaches a drive. (Root without
    # CAP_SYS_RAWIO was seen to send F3 all the same through an sg node opened for writing;
    # the block nodes /dev/sr* refuse it then, and this guest's drives have sg nodes.)
    Check("ctl_no_rights",
          f"setpriv --reuid=65534 --regid=65534 --clear-groups {PROGRAM} status "
          '--store "$FENNOW_RESULTS/ctl_status.ini"; echo "exit $?"',
          (), 0, verify_no_rights),
    # Root without CAP_SYS_RAWIO on a system whose drives have only block nodes (sg's nodes
    # and sysfs's block folder hidden in a mount namespace of its own): the kernel refuses F3
    # before it reaches the drive, after the INQUIRY.
    Check("ctl_no_rawio",
          "unshare -m sh -c 'mkdir -p /tmp/ctl-dev && mknod /tmp/ctl-dev/sr0 b 11 0 && "
          "mount --bind /tmp/ctl-dev /dev && mount -t tmpfs none /sys/block && "
          f"exec setpriv --bounding-set -sys_rawio {PROGRAM} status "
          '--store "$FENNOW_RESULTS/ctl_status.ini"\'; echo "exit $?"',
          (), 1, verify_no_rawio),
    # One scan a cycle.
    Check("ctl_watch", WATCH_COMMAND, WATCH_SCRIPT, len(WATCH_SCRIPT),
          verify_watch),
]
