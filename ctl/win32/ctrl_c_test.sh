#!/usr/bin/env bash
# fennowctl.exe watch under Wine files the readings of SimDrives.ini and ends cleanly on Ctrl+C,
# which Wine hands to the program when its process gets SIGINT, as a terminal's Ctrl+C does.
# Usage: ctrl_c_test.sh FENNOWCTL_EXE
set -u
exe=$1
source "$(dirname "$0")/../../tools/lib.sh"
wine_env
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5000,5090,5200\n' >"$dir/SimDrives.ini"
wine "$exe" watch --interval 0.001 --store "Z:$dir/Fennow.ini" --simulate "Z:$dir" \
  </dev/null >"$dir/out" 2>"$dir/err" &
pid=$!

# Three readings: the baseline, then 90 and 110 minutes.
filed=$'[Accumulative Data1]\r\nPower Saving=372\r\nReduce CO2=229\r\nDay=0\r\nHour=3\r\nMinute=20\r\n'
for _ in $(seq 1200); do
  [[ -f $dir/Fennow.ini && $(<"$dir/Fennow.ini") == *"$filed"* ]] && break
  sleep 0.05
done
kill -INT "$pid"
wait "$pid"
rc=$?

failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }
check "the readings were filed" '[[ $(<"$dir/Fennow.ini") == *"$filed"* ]]'
check "exit code 0 after Ctrl+C (got $rc)" '[ "$rc" -eq 0 ]'
check "nothing on standard error" '[ ! -s "$dir/err" ]'
check "no temporary file left" '[ ! -e "$dir/Fennow.ini.tmp" ]'
exit $failed
