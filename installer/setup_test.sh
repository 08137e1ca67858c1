#!/usr/bin/env bash
# Tests the built setup (build/windows/bin/FennowSetup.exe): what it packs, checked on Linux, and
# the setup itself under Wine in a prefix of its own, made fresh for each run, on a private
# virtual display. Pictures of the setup's first pages and of the help page land in
# build/windows/screenshots/. Prints one summary line; exits non-zero on any failure.
set -uo pipefail
source "$(dirname "$0")/../tools/lib.sh"
build="$FENNOW_ROOT/build/windows"
shots="$build/screenshots"
mkdir -p "$shots"

python3 "$FENNOW_ROOT/installer/setup_files_test.py" "$build" "$shots" 2>&1 | tee "$shots/files.log"
files_rc=${PIPESTATUS[0]}

export FENNOW_WINEPREFIX="$build/setup-wineprefix"
rm -rf "$FENNOW_WINEPREFIX"
start_xvfb
ensure_wine_prefix
FENNOW_SETUP=$(winepath -w "$build/bin/FennowSetup.exe")
FENNOW_LANGUAGE_INI=$(winepath -w "$build/installer/language.ini")
FENNOW_SCREENSHOTS=$(winepath -w "$shots")
# A blank in it, as in windows_exporter's own folder under Program Files.
textfile="$build/setup textfile"
rm -rf "$textfile"
mkdir -p "$textfile"
FENNOW_TEXTFILE=$(winepath -w "$textfile")
export FENNOW_SETUP FENNOW_LANGUAGE_INI FENNOW_SCREENSHOTS FENNOW_TEXTFILE
"$FENNOW_ROOT/tools/wine-exec" "$build/bin/setup_test.exe" | tee "$shots/wine.log"
wine_rc=${PIPESTATUS[0]}
wineserver -k 2>/dev/null
stop_xvfb
for bmp in "$shots"/*.bmp; do
  [ -e "$bmp" ] && /usr/bin/convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done

# The installed panel's metrics file (the copy the test kept: the uninstall removes the file), as
# the exporter's engine reads it.
ensure_packages prometheus
metrics_findings=$(promtool check metrics <"$textfile/installed-panel.prom.txt" 2>&1)
metrics_rc=$?
[ -n "$metrics_findings" ] && { echo "$metrics_findings"; metrics_rc=1; }

files=$(grep -Eo '^Ran [0-9]+ tests?' "$shots/files.log" | grep -Eo '[0-9]+')
wine_tests=$(grep -Eo '^\[==========\] [0-9]+ tests?' "$shots/wine.log" | tail -1 | grep -Eo '[0-9]+')
verdict() { [ "$1" -eq 0 ] && echo passed || echo FAILED; }
echo "setup: ${files:-0} checks of the packed files $(verdict $files_rc)," \
  "${wine_tests:-0} tests of the setup under Wine $(verdict $wine_rc)," \
  "promtool on the panel's metrics $(verdict $metrics_rc); screenshots in $shots"
[ $files_rc -eq 0 ] && [ $wine_rc -eq 0 ] && [ "${wine_tests:-0}" -gt 0 ] && [ $metrics_rc -eq 0 ]
