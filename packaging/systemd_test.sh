#!/usr/bin/env bash
# The package under a real systemd: a Debian 12 container (debootstrap minbase with systemd, dbus,
# acl, adduser and prometheus-node-exporter, kept in build/package/booted between runs) booted by
# systemd-nspawn with a network of its own. The service is installed on the simulated bus (a
# drop-in adding --simulate), runs as fennow, leaves fennow.prom that node_exporter serves, keeps
# its lock from other users and rates 2.0 or below in systemd-analyze security; on a PC without a
# drive it is not failed; remove stops it, purge leaves nothing. Usage: packaging/systemd_test.sh
# [DEB] (packaging/build_deb.sh's by default). Exits non-zero on any failure.
set -uo pipefail
source "$(dirname "$0")/../tools/lib.sh"
ensure_packages systemd-container debootstrap curl
cd "$FENNOW_ROOT"
log=build/package/systemd_test.log
not() { ! "$@"; }
quiet() { "$@" >"$log" 2>&1 || { cat "$log"; return 1; }; }

deb=${1:-$(packaging/build_deb.sh | head -1)} || { echo "FAILED: the package does not build"; exit 1; }
root=$FENNOW_ROOT/build/package/booted
if [ ! -e "$root.ready" ]; then
  mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources | head -1)
  rm -rf "$root"
  as_root debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus,acl,adduser,prometheus-node-exporter \
    bookworm "$root" "$mirror" >build/package/booted-debootstrap.log 2>&1 ||
    { echo "FAILED: debootstrap (build/package/booted-debootstrap.log)"; exit 1; }
  touch "$root.ready"
fi
# What an aborted run may have left.
as_root rm -rf "$root/etc/systemd/system/fennowctl.service.d"
as_root chroot "$root" dpkg --purge fennowctl >/dev/null 2>&1
cp "$deb" "$root/root/fennowctl.deb"

as_root systemd-nspawn -q -D "$root" -b --register=no --keep-unit --private-network \
  >build/package/nspawn.log 2>&1 &
started=$!
# The container's init, and systemd-nspawn, its parent: the one to stop.
init=
nspawn=
stop_container() {
  [ -n "$nspawn" ] && as_root kill -TERM "$nspawn" 2>/dev/null
  wait "$started" 2>/dev/null
}
trap stop_container EXIT

parent() { ps -o ppid= -p "$1" | tr -d ' '; }
found_init() {
  local p q
  for p in $(pgrep -x systemd); do
    for ((q = $(parent "$p"); q > 1; q = $(parent "$q"))); do
      [ "$q" = "$started" ] && { init=$p nspawn=$(parent "$p"); return 0; }
    done
  done
  return 1
}
box() { as_root nsenter -t "$init" -m -u -i -n -p /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
booted() { case $(box systemctl is-system-running 2>/dev/null) in running | degraded) return 0 ;; esac; return 1; }
if ! wait_for 60 found_init || ! wait_for 60 booted; then
  echo "FAILED: the container does not boot"
  tail -20 build/package/nspawn.log
  exit 1
fi
echo "ok: Debian 12 booted under systemd-nspawn"

# What the service's unit says of itself.
prop() { box systemctl show -P "$1" fennowctl; }
textfile=/var/lib/prometheus/node-exporter

# A simulated drive that counts every 1.2 s, then the package.
box mkdir -p /etc/fennow-sim /etc/systemd/system/fennowctl.service.d
printf '%s\n' '[E]' 'Type=cdrom' 'Vendor=KIVO' 'Product=QOR-T407H7' 'Counter=5000,5060,5120,5180,5240' |
  box tee /etc/fennow-sim/SimDrives.ini >/dev/null
simulate() { # DRIVES: the folder of the SimDrives.ini the service reads
  printf '%s\n' '[Service]' 'ExecStart=' \
    "ExecStart=/usr/bin/fennowctl watch --interval 0.02 --store /var/lib/fennow/Fennow.ini --textfile $textfile --simulate $1" |
    box tee /etc/systemd/system/fennowctl.service.d/simulate.conf >/dev/null
}
simulate /etc/fennow-sim
check "apt-get install the package" quiet box apt-get install -y -qq /root/fennowctl.deb
check "the service is enabled" test "$(box systemctl is-enabled fennowctl)" = enabled
check "the service is active" test "$(box systemctl is-active fennowctl)" = active
pid=$(prop MainPID)
status=$(box cat "/proc/$pid/status")
field() { sed -n "s/^$1:[[:space:]]*//p" <<<"$status"; }
check "it runs as fennow ($(field Uid | cut -f1)), with the group cdrom and no capability" bash -c "
  [ '$(field Uid | cut -f1)' = '$(box id -u fennow)' ] && [ '$(field CapEff)' = 0000000000000000 ] &&
  [[ ' $(field Groups) ' == *' $(box getent group cdrom | cut -d: -f3) '* ]]"
check "/var/lib/fennow is fennow's, closed to others" \
  test "$(box stat -c '%U %a' /var/lib/fennow)" = "fennow 750"
check "/run/fennowctl is fennow's, closed to others" \
  test "$(box stat -c '%U %a' /run/fennowctl)" = "fennow 700"
prom_there() { box test -s $textfile/fennow.prom; }
check "fennow.prom appears" wait_for 30 prom_there
check "fennow.prom is fennow's and 0644" test "$(box stat -c '%U %a' $textfile/fennow.prom)" = "fennow 644"
check "node_exporter's user reads it" quiet box runuser -u prometheus -- cat $textfile/fennow.prom
# Scraped in the container's own network, until the totals of a saved cycle are there.
scraped() {
  as_root nsenter -t "$init" -n curl -fsS http://127.0.0.1:9100/metrics >build/package/scraped 2>/dev/null &&
    grep -q '^fennow_saved_energy_joules_total{' build/package/scraped
}
check "node_exporter in the container serves fennow_saved_energy_joules_total" wait_for 30 scraped
check "node_exporter: node_textfile_scrape_error 0" grep -qx 'node_textfile_scrape_error 0' build/package/scraped
acl=$(box getfacl -cp $textfile | tr -s '\n' ' ')
check "the textfile folder: written by fennow alone (an ACL), closed to others as it was: $acl" \
  test "$acl" = "user::rwx user:fennow:rwx group::r-x mask::rwx other::r-x "

lock=$(box sh -c 'ls /run/fennowctl/fennowctl-*.lock')
check "the service's lock is in /run/fennowctl: $lock" test -n "$lock"
as_nobody() { box setpriv --reuid=65534 --regid=65534 --clear-groups "$@" 2>/dev/null; }
check "the user nobody cannot take the lock" not as_nobody flock -n "$lock" true
check "the user nobody cannot stop the service" not as_nobody systemctl stop fennowctl
said=$(box fennowctl watch --simulate /etc/fennow-sim 2>&1)
check "a watch by root on the service's store is refused while the service runs: $said" \
  test "$said" = "fennowctl: another fennowctl watch holds the store ($lock)"
# Root's watch of another store: its new lock in the service's folder is handed to fennow.
box timeout -s TERM 2 fennowctl watch --interval 0.02 --store /tmp/Other.ini --simulate /etc/fennow-sim >/dev/null 2>&1
other=$(box sh -c "ls /run/fennowctl/*.lock | grep -vx '$lock'")
check "a lock that root made in /run/fennowctl is fennow's, 0600: $other" \
  test "$(box stat -c '%U %a' "${other:-/nonexistent}")" = "fennow 600"
exposure=$(box systemd-analyze security fennowctl --no-pager | sed -n 's/.*Overall exposure level for fennowctl.service: \([0-9.]*\).*/\1/p')
check "systemd-analyze security: exposure $exposure, 2.0 or below" \
  python3 -c 'import sys; sys.exit(not float(sys.argv[1]) <= 2.0)' "${exposure:-99}"

# An upgrade stops the old watch and starts the new one.
check "apt-get install --reinstall" quiet box apt-get install -y -qq --reinstall /root/fennowctl.deb
check "the service was started again" test "$(prop MainPID)" != "$pid" -a "$(prop ActiveState)" = active

# No KIVO drive: the watch ends 1 and is tried again later, without a failed state.
box mkdir -p /etc/fennow-nodrive
printf '%s\n' '[E]' 'Type=cdrom' 'Vendor=OTHER' 'Product=DVD-RW' 'Counter=5000' |
  box tee /etc/fennow-nodrive/SimDrives.ini >/dev/null
simulate /etc/fennow-nodrive
box systemctl daemon-reload
box systemctl restart fennowctl
waiting() { [ "$(prop SubState)" = auto-restart ]; }
check "without a drive: the watch ended 1 and waits to be tried again" wait_for 30 waiting
check "without a drive: not failed ($(prop ActiveState), $(prop Result), exit $(prop ExecMainStatus))" \
  test "$(prop ActiveState) $(prop Result) $(prop ExecMainStatus)" = "activating success 1"
simulate /etc/fennow-sim
box systemctl daemon-reload
box systemctl restart fennowctl

check "apt-get remove" quiet box apt-get remove -y -qq fennowctl
check "removed: the service stopped ($(prop ActiveState), main process $(prop MainPID))" \
  test "$(prop ActiveState) $(prop MainPID)" = "inactive 0"
check "removed: no program, the totals kept" box sh -c '! test -e /usr/bin/fennowctl && test -s /var/lib/fennow/Fennow.ini'
box rm -rf /etc/systemd/system/fennowctl.service.d /etc/fennow-sim /etc/fennow-nodrive
check "apt-get purge" quiet box apt-get purge -y -qq fennowctl
left=$(box find / -xdev \( -path /proc -o -path /sys -o -path /root \) -prune -o -name '*fennow*' -print)
check "purged: no file of fennowctl left${left:+: $left}" test -z "$left"
acl=$(box getfacl -cp $textfile | tr -s '\n' ' ')
check "purged: the textfile folder's ACL as it was: $acl" test "$acl" = "user::rwx group::r-x other::r-x "

[ $failed -eq 0 ] || { echo "--- the service's journal:"; box journalctl -u fennowctl --no-pager | tail -20; }
echo "systemd: $( [ $failed -eq 0 ] && echo passed || echo FAILED)"
exit $failed
