#!/bin/sh
# Runs inside the guest, chrooted into the host's root: one display and one wineserver for all
# checks, then each check of the list in turn (name, tab, command), its output and exit code left in the results.
# Usage: guest_checks.sh SHARE (the writable share, at the same path as on the host)

share=$1
. "$share/run.env"
mkdir -p "$FENNOW_RESULTS"
stamp() { cut -d' ' -f1 /proc/uptime; }
echo "checks start $(stamp)" >"$FENNOW_RESULTS/timeline"

Xvfb :1 -screen 0 1920x1080x24 -nolisten tcp >"$FENNOW_RESULTS/xvfb.log" 2>&1 &
xvfb=$!
i=0
while [ ! -e /tmp/.X11-unix/X1 ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
export DISPLAY=:1
# One wineserver for the whole boot: the first Wine process pays for starting it.
wineserver -p
echo "display and wineserver $(stamp)" >>"$FENNOW_RESULTS/timeline"

tab=$(printf '\t')
while IFS="$tab" read -r name command; do
  [ -n "$name" ] || continue
  timeout -k 5 "$FENNOW_CHECK_TIMEOUT" sh -c "$command" >"$FENNOW_RESULTS/$name.out" 2>&1 </dev/null
  echo $? >"$FENNOW_RESULTS/$name.rc"
  echo "$name $(stamp)" >>"$FENNOW_RESULTS/timeline"
done <"$share/checks"

wineserver -k
kill $xvfb
wait $xvfb
dmesg >"$FENNOW_RESULTS/dmesg"
echo "checks end $(stamp)" >>"$FENNOW_RESULTS/timeline"
