#!/usr/bin/env bash
# Builds the source and binary package, runs lintian --pedantic on both (no tag allowed but those
# debian/*lintian-overrides explain), and installs the package with apt-get in a bare Debian 12
# chroot (debootstrap minbase from this machine's mirror, kept in build/package/chroot between
# runs): fennowctl --version and status --simulate there, a watch that saves totals, then remove
# (the totals stay) and purge (they go, and so does the metrics file). packaging/systemd_test.sh
# runs the service itself. Exits non-zero on any failure.
set -uo pipefail
source "$(dirname "$0")/../tools/lib.sh"
ensure_packages lintian debootstrap dpkg-dev
cd "$FENNOW_ROOT"

# Says nothing unless the command fails.
quiet() { "$@" >build/package/said.log 2>&1 || { cat build/package/said.log; return 1; }; }

built=$(packaging/build_deb.sh) || { echo "FAILED: the package does not build"; exit 1; }
deb=$(sed -n 1p <<<"$built")
changes=$(sed -n 2p <<<"$built")
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$changes" 2>/dev/null |
  tee build/package/lintian.log
check "lintian --pedantic, source and binary: no tag" test ! -s build/package/lintian.log

chroot_dir=$FENNOW_ROOT/build/package/chroot
if [ ! -e "$chroot_dir/.fennow-ready" ]; then
  # The first deb URI of the machine's sources, whichever mirror that is.
  mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources | head -1)
  rm -rf "$chroot_dir"
  as_root debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" >build/package/debootstrap.log 2>&1 ||
    { echo "FAILED: debootstrap (build/package/debootstrap.log)"; exit 1; }
  touch "$chroot_dir/.fennow-ready"
fi
mounts=(proc sys dev dev/pts)
for m in "${mounts[@]}"; do as_root mount --bind "/$m" "$chroot_dir/$m"; done
unmount() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do as_root umount "$chroot_dir/${mounts[i]}"; done
}
trap unmount EXIT
in_chroot() { as_root chroot "$chroot_dir" env LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

cp "$deb" "$chroot_dir/tmp/"
mkdir -p "$chroot_dir/tmp/drives"
printf '%s\n' '[E]' 'Type=cdrom' 'Vendor=KIVO' 'Product=QOR-T407H7' 'Counter=5000,5060,5120' \
  >"$chroot_dir/tmp/drives/SimDrives.ini"
name=/tmp/$(basename "$deb")
in_chroot apt-get purge -y -qq fennowctl >/dev/null 2>&1
check "apt-get install ./$(basename "$deb")" quiet in_chroot apt-get install -y -qq "$name"
version=$(in_chroot fennowctl --version)
check "fennowctl --version: $version" test "$version" = "fennowctl 1.01.55"
check "fennowctl status --simulate" in_chroot fennowctl status --simulate /tmp/drives
watch() { in_chroot timeout --preserve-status -s TERM 3 fennowctl watch --interval 0.01 --simulate /tmp/drives >/dev/null; }
check "a watch of 3 s ends 0 on SIGTERM" watch
check "the totals are there" test -s "$chroot_dir/var/lib/fennow/Fennow.ini"
textfile=$chroot_dir/var/lib/prometheus/node-exporter
fennow_may_write() { in_chroot getfacl -cp /var/lib/prometheus/node-exporter | grep -qx user:fennow:rwx; }
check "the textfile folder is there, writable by the user fennow" fennow_may_write
# What a watch of the service leaves there.
in_chroot fennowctl status --prom --simulate /tmp/drives >"$textfile/fennow.prom"
check "the unit starts /usr/bin/fennowctl with --textfile" \
  grep -q '^ExecStart=/usr/bin/fennowctl watch .*--textfile /var/lib/prometheus/node-exporter' \
  "$chroot_dir/lib/systemd/system/fennowctl.service"
check "man page and copyright" test -s "$chroot_dir/usr/share/man/man1/fennowctl.1.gz" -a \
  -s "$chroot_dir/usr/share/doc/fennowctl/copyright"
check "apt-get remove" quiet in_chroot apt-get remove -y -qq fennowctl
check "removed: no program, the totals kept" \
  test ! -e "$chroot_dir/usr/bin/fennowctl" -a -s "$chroot_dir/var/lib/fennow/Fennow.ini"
check "apt-get purge" quiet in_chroot apt-get purge -y -qq fennowctl
check "purged: the totals are gone" test ! -e "$chroot_dir/var/lib/fennow"
check "purged: the metrics file is gone" test ! -e "$textfile/fennow.prom"

echo "package: $deb $( [ $failed -eq 0 ] && echo passed || echo FAILED)"
exit $failed
