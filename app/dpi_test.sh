#!/usr/bin/env bash
# Runs dpi_test.exe (the panel at the display's DPI) under Wine at 144 and 192 DPI, in a prefix of
# its own (LogPixels belongs to a prefix), on a private virtual display; ctest runs it at 96 DPI.
# Leaves the screenshots it takes in build/windows/screenshots/. Exits non-zero on any failure.
set -uo pipefail
source "$(dirname "$0")/../tools/lib.sh"
build="$FENNOW_ROOT/build/windows"
shots="$build/screenshots"
mkdir -p "$shots"
export FENNOW_WINEPREFIX="$build/dpi-wineprefix"
start_xvfb
ensure_wine_prefix
FENNOW_SCREENSHOTS=$(winepath -w "$shots")
export FENNOW_SCREENSHOTS
failed=0
for dpi in 96 144 192; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null  # the new DPI holds from the next wineserver on
  FENNOW_DPI=$dpi "$FENNOW_ROOT/tools/wine-exec" "$build/bin/dpi_test.exe" >"$shots/dpi-$dpi.log"
  rc=$?
  grep -E '^\[  (PASSED|FAILED) ' "$shots/dpi-$dpi.log" | sed "s/^/$dpi DPI: /"
  [ $rc -eq 0 ] || { failed=1; cat "$shots/dpi-$dpi.log"; }
done
wineserver -k 2>/dev/null
stop_xvfb
for bmp in "$shots"/panel-*.bmp "$shots"/about-*.bmp "$shots"/history-*.bmp; do
  [ -e "$bmp" ] && /usr/bin/convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
echo "dpi: $( [ $failed -eq 0 ] && echo passed || echo FAILED ) at 96, 144 and 192 DPI; screenshots in $shots"
exit $failed
