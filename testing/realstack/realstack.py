#!/usr/bin/env python3
"""Runs the real-stack checks: the Windows programs under Wine in a QEMU guest whose own kernel
drives a virtio-scsi bus with two CD-ROM drives, one of them an iSCSI LUN served by our target.

Usage: realstack.py [--keep] [--model PRODUCT]  (tools/realstack calls it after the Windows build)
Everything lives in build/realstack; the guest writes only to its share there.
"""

import argparse
import glob
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import checks  # noqa: E402

WORK = os.path.join(ROOT, "build", "realstack")
SHARE = os.path.join(WORK, "share")
BIN = os.path.join(ROOT, "build", "windows", "bin")
IQN = "iqn.2026-12.test.fennow:drive"
# Loaded in this order; each one's dependencies come first.
MODULES = ["virtio_pci", "virtio_scsi", "sr_mod", "sg", "9pnet_virtio", "9p"]
GUEST_TIMEOUT = 480  # seconds for the whole boot, checks included (130 on an idle host)
CHECK_TIMEOUT = 120
PREFIX_VERSION = "2"  # a saved registry of another version is made again


def log(text):
    print(f"realstack: {text}", flush=True)


def wine_env(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    return env


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def prepare_prefix(install):
    """A prefix made here, once: D: and E: are the guest's CD-ROM drives, and Fennow's install
    directory is on the share. Creating one inside the guest would take minutes. Each run starts
    from the registry as it was made."""
    prefix = os.path.join(SHARE, "wineprefix")
    saved = os.path.join(WORK, "prefix-registry")
    env = wine_env(prefix)
    ready = os.path.join(saved, ".ready")
    if not os.path.exists(ready) or open(ready, encoding="ascii").read() != PREFIX_VERSION:
        shutil.rmtree(prefix, ignore_errors=True)
        shutil.rmtree(saved, ignore_errors=True)
        os.makedirs(prefix)
        subprocess.run(["wineboot", "--init"], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # Wine's mount manager takes a drive only with both links: "x::" names the device, "x:"
        # where its disc would be mounted (none is).
        for letter, device in (("d", "/dev/sr0"), ("e", "/dev/sr1")):
            for link, target in ((letter + "::", device), (letter + ":", f"/media/fennow-{letter}")):
                path = os.path.join(prefix, "dosdevices", link)
                if os.path.lexists(path):
                    os.remove(path)
                os.symlink(target, path)
        reg = "\r\n".join([
            "Windows Registry Editor Version 5.00", "",
            r"[HKEY_LOCAL_MACHINE\Software\Wine\Drives]", '"d:"="cdrom"', '"e:"="cdrom"', "",
            r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]", '"Managed"="N"', "",
            # A crash ends its program with a backtrace instead of waiting on a dialog.
            r"[HKEY_CURRENT_USER\Software\Wine\WineDbg]", '"ShowCrashDialog"=dword:00000000', "",
            r"[HKEY_LOCAL_MACHINE\SOFTWARE\KIVO Fennow]",
            '"install"="{}"'.format(windows_path(install + "/").replace("\\", "\\\\")), "", ""])
        reg_file = os.path.join(prefix, "realstack.reg")
        with open(reg_file, "w", encoding="utf-16") as f:
            f.write(reg)
        subprocess.run(["wine", "regedit", "/S", reg_file], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        os.makedirs(saved)
        for name in ("system.reg", "user.reg", "userdef.reg"):
            shutil.copy2(os.path.join(prefix, name), saved)
        with open(ready, "w", encoding="ascii") as f:
            f.write(PREFIX_VERSION)
    else:
        for name in ("system.reg", "user.reg", "userdef.reg"):
            shutil.copy2(os.path.join(saved, name), prefix)
    return prefix


def kernel():
    images = sorted(glob.glob("/boot/vmlinuz-*"))
    if not images:
        raise SystemExit("realstack: no /boot/vmlinuz-* (package linux-image-amd64)")
    image = images[-1]
    return image, image.split("vmlinuz-", 1)[1]


def module_order(release):
    """The modules to load, dependencies first, from the kernel's own modules.dep."""
    base = f"/lib/modules/{release}"
    deps = {}
    with open(f"{base}/modules.dep", encoding="ascii") as f:
        for line in f:
            path, _, rest = line.partition(":")
            deps[path] = rest.split()
    by_name = {os.path.basename(p).split(".ko")[0].replace("-", "_"): p for p in deps}
    order = []

    def visit(path):
        if path in order:
            return
        for dep in deps[path]:
            visit(dep)
        order.append(path)

    for name in MODULES:
        visit(by_name[name])
    return [os.path.join(base, p) for p in order]


def cpio_entry(name, data=b"", mode=0o100644):
    """One entry of a newc archive, the initramfs format the kernel unpacks."""
    name_bytes = name.encode() + b"\0"
    header = "070701" + "".join(f"{v:08X}" for v in (
        0, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(name_bytes), 0))
    out = header.encode() + name_bytes
    out += bytes(-len(out) % 4) + data
    return out + bytes(-len(out) % 4)


def build_initramfs(release):
    modules = module_order(release)
    with open("/bin/busybox", "rb") as f:
        busybox = f.read()
    with open(os.path.join(HERE, "guest_init.sh"), "rb") as f:
        init = f.read()
    parts = [cpio_entry(d, mode=0o040755) for d in ("bin", "proc", "sys", "dev", "modules")]
    parts.append(cpio_entry("bin/busybox", busybox, 0o100755))
    parts.append(cpio_entry("init", init, 0o100755))
    names = []
    for path in modules:
        name = os.path.basename(path).split(".ko")[0]
        names.append(name)
        with open(path, "rb") as f:
            parts.append(cpio_entry(f"modules/{name}.ko", f.read()))
    parts.append(cpio_entry("modules.order", "\n".join(names).encode() + b"\n"))
    parts.append(cpio_entry("TRAILER!!!"))
    image = os.path.join(WORK, "initramfs.cpio")
    with open(image, "wb") as f:
        f.write(b"".join(parts))
    return image


def start_target(model, script, target_log):
    port_file = os.path.join(WORK, "target.port")
    if os.path.exists(port_file):
        os.remove(port_file)
    target = subprocess.Popen([
        sys.executable, os.path.join(ROOT, "testing", "iscsi_target.py"), "--port-file", port_file,
        "--iqn", IQN, "--product", model.product, "--script", ",".join(script),
        "--log", target_log])
    for _ in range(100):
        if os.path.exists(port_file):
            with open(port_file, encoding="ascii") as f:
                return target, int(f.read())
        if target.poll() is not None:
            break
        time.sleep(0.05)
    target.kill()
    raise SystemExit("realstack: the iSCSI target did not start")


def qemu_command(image, initramfs, port, runner):
    cpus = min(len(os.sched_getaffinity(0)), 4)
    append = (f"console=ttyS0 quiet panic=-1 fennow.share={SHARE} fennow.drives=2 "
              f"fennow.runner={runner} fennow.root={ROOT}")
    return [
        "qemu-system-x86_64", "-accel", "tcg,thread=multi", "-smp", str(cpus), "-m", "2048",
        "-nodefaults", "-nographic", "-no-reboot", "-serial", "stdio",
        "-kernel", image, "-initrd", initramfs, "-append", append,
        "-device", "virtio-scsi-pci,id=scsi0",
        # D: our target's LUN, passed through whole (scsi-block works as well): the guest's sr
        # driver takes it for the CD-ROM drive the target says it is, and every command block,
        # F3 included, reaches the target as the guest sent it.
        "-drive", f"file=iscsi://127.0.0.1:{port}/{IQN}/0,if=none,id=kivo,format=raw",
        "-device", "scsi-generic,bus=scsi0.0,scsi-id=0,drive=kivo",
        # E: QEMU's own CD-ROM drive with the maker's name: it refuses F3 itself.
        "-drive", "if=none,id=plain,media=cdrom",
        "-device", f"scsi-cd,bus=scsi0.0,scsi-id=1,drive=plain,vendor=KIVO,"
                   f"product={checks.PLAIN.product},ver=1.00",
        "-virtfs", "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,"
                   "multidevs=remap",
        "-virtfs", f"local,path={SHARE},mount_tag=share,security_model=none,multidevs=remap",
    ]


def write_guest_files(results, install, prefix):
    env = {
        "FENNOW_RESULTS": results, "FENNOW_INSTALL": install, "FENNOW_BIN": BIN,
        "FENNOW_ROOT": ROOT, "FENNOW_CHECK_TIMEOUT": str(CHECK_TIMEOUT),
        "WINEPREFIX": prefix, "WINEARCH": "win64", "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=", "HOME": "/root", "PATH": "/usr/bin:/bin:/usr/sbin:/sbin",
    }
    with open(os.path.join(SHARE, "run.env"), "w", encoding="utf-8") as f:
        f.writelines(f"export {k}='{v}'\n" for k, v in env.items())
    with open(os.path.join(SHARE, "checks"), "w", encoding="utf-8") as f:
        f.writelines(f"{c.name}\t{c.command}\n" for c in checks.CHECKS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--model", help="product identification of D: (default: one at random)")
    args = parser.parse_args()
    # An interrupted run still ends its guest and its target (the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    started = time.monotonic()
    model = random.choice(checks.MODELS)
    if args.model:
        model = next(m for m in checks.MODELS if m.product == args.model)
    for program in ("drive_probe.exe", "panel_probe.exe", "Fennow.exe"):
        if not os.path.exists(os.path.join(BIN, program)):
            raise SystemExit(f"realstack: {BIN}/{program} missing: build the Windows build first")

    os.makedirs(SHARE, exist_ok=True)
    results = os.path.join(SHARE, "results")
    install = os.path.join(SHARE, "install")
    for folder in (results, install):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    checks.seed_install(install)
    prefix = prepare_prefix(install)
    image, release = kernel()
    initramfs = build_initramfs(release)
    write_guest_files(results, install, prefix)
    prepared = time.monotonic()

    script = [entry for c in checks.CHECKS for entry in c.f3_script]
    target_log = os.path.join(WORK, "target.jsonl")
    target, port = start_target(model, script, target_log)
    console = os.path.join(WORK, "console.log")
    log(f"D: {model.product!r} (code {model.code}) on the iSCSI target, port {port}; "
        f"E: {checks.PLAIN.product!r} on QEMU's scsi-cd; console in {console}")
    runner = os.path.join(HERE, "guest_checks.sh")
    timed_out = False
    guest = None
    try:
        with open(console, "wb") as out:
            guest = subprocess.Popen(qemu_command(image, initramfs, port, runner),
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            guest.wait(timeout=GUEST_TIMEOUT)
    except subprocess.TimeoutExpired:
        timed_out = True
    finally:
        # The guest's Xvfb and Wine end with the guest; the target logs each command as it comes.
        for process in (guest, target):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
    booted = time.monotonic()

    commands = []
    if os.path.exists(target_log):
        with open(target_log, encoding="ascii") as f:
            commands = [json.loads(line) for line in f]
    run = checks.Run(model, results, install, commands)
    failures = []
    failed_outputs = []
    if timed_out:
        failures.append(f"guest: no end within {GUEST_TIMEOUT} s")
    for check in checks.CHECKS:
        rc_file = os.path.join(results, check.name + ".rc")
        rc = open(rc_file, encoding="ascii").read().strip() if os.path.exists(rc_file) else "none"
        problems = [] if rc == "0" else [f"guest command exited with {rc}"]
        if os.path.exists(os.path.join(results, check.name + ".out")):
            problems += check.verify(run)
            if problems:
                failed_outputs.append(check.name + ".out")
        failures += [f"{check.name}: {p}" for p in problems]
    failures += [f"target: {p}" for p in checks.verify_commands(run, checks.CHECKS)]

    timeline = os.path.join(results, "timeline")
    if os.path.exists(timeline):
        log("guest timeline (seconds since boot): " +
            ", ".join(open(timeline, encoding="ascii").read().split("\n")).rstrip(", "))
    for failure in failures:
        log("FAIL " + failure)
    # What a failed check printed (its program's errors included), and the guest kernel's last
    # words (an out-of-memory kill, a SCSI error), are all there is to go on in CI.
    if failures and os.path.exists(os.path.join(results, "dmesg")):
        failed_outputs.append("dmesg")
    for name in failed_outputs:
        with open(os.path.join(results, name), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        log(f"{name} printed {len(lines)} lines" + (", the last 40:" if len(lines) > 40 else ":"))
        for line in lines[-40:]:
            print(f"    {line}", flush=True)
    total = time.monotonic() - started
    summary = (f"{len(checks.CHECKS)} checks, {'FAILED' if failures else 'passed'} in {total:.0f} s "
               f"(prepare {prepared - started:.0f} s, guest {booted - prepared:.0f} s, "
               f"{len(os.sched_getaffinity(0))} host cores, TCG)")
    log(summary)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
