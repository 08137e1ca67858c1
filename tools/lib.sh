# Shared set-up for tools/run and tools/test: packages, the virtual display and the Wine prefix.
# Sourced, not run. Everything lives in the build tree; the user's own Wine prefix is never touched.

FENNOW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FENNOW_PACKAGES=(
  cmake ninja-build g++ googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 xvfb xauth imagemagick nsis 7zip chromium
  fonts-liberation2 fonts-arphic-uming fonts-wine fonts-nanum fonts-noto-cjk
  clang libclang-rt-14-dev clang-tidy cppcheck python3
)

# A test script's check: CHECK WHAT COMMAND... prints ok or FAILED with WHAT, and on failure sets
# failed=1 (the script's exit code) and returns 1.
failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; return 1; fi
}

# Waits up to SECONDS for the command to succeed.
wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whatever of the build's Debian packages is missing (nothing to do on a prepared machine).
ensure_packages() {
  local missing=() p
  for p in "${FENNOW_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Starts a private 1920x1080 virtual display and exports DISPLAY; it ends with the calling shell.
start_xvfb() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  FENNOW_XVFB_PID=$!
  local i
  for i in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  export DISPLAY=":$n"
}

stop_xvfb() {
  [ -n "${FENNOW_XVFB_PID:-}" ] && kill "$FENNOW_XVFB_PID" 2>/dev/null
  FENNOW_XVFB_PID=
}

# FENNOW_WINEPREFIX names another prefix for a test that needs one of its own.
wine_env() {
  export WINEPREFIX="${FENNOW_WINEPREFIX:-$FENNOW_ROOT/build/windows/wineprefix}"
  export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine maps file names through the locale's character set: without a UTF-8 locale (a bare
  # environment has none) it cannot create a name outside ASCII. C.UTF-8 comes with libc-bin.
  if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then export LC_ALL=C.UTF-8; fi
}

# Creates the build tree's Wine prefix once: headless, no Mono or Gecko prompts, no window manager
# stalls, fonts that render Arial, the title bars' buttons, Hangul and the dialogs' CJK face as on
# a user's machine, the system's UI font (Tahoma), regular and bold, linked to fonts with every
# glyph of Japanese, Korean and both Chinese scripts (Wine links the regular Tahoma to the faces
# Windows has, MS UI Gothic first, and takes their replacements; without these a Japanese
# character missing from the Chinese face, and every CJK character in bold, is a box),
# two CD-ROM letters (D: and E:) whose devices open, so that the Windows drive bus scans real
# handles, and a crash that ends the program with its backtrace on the output
# instead of a dialog box nobody closes. The marker holds the set-up's version: a prefix made by an
# older one is set up again.
FENNOW_PREFIX_VERSION=5
ensure_wine_prefix() {
  wine_env
  if [ "$(cat "$WINEPREFIX/.fennow-ready" 2>/dev/null)" != "$FENNOW_PREFIX_VERSION" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    local letter
    for letter in d e; do
      mkdir -p "$WINEPREFIX/cdrom-$letter"
      ln -sfn "../cdrom-$letter" "$WINEPREFIX/dosdevices/$letter:"
    done
    # Wine's own TrueType fonts (fonts-wine; Marlett draws the title bars' buttons) load only
    # from the Windows font folder.
    ln -sf /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    local reg="$WINEPREFIX/fennow-setup.reg"
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
      '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' '' \
      '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000' '' \
      '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
      '"新細明體"="AR PL UMing TW"' '"PMingLiU"="AR PL UMing TW"' \
      '"Arial"="Liberation Sans"' '"Gulim"="NanumGothic"' \
      '"MS UI Gothic"="Noto Sans CJK JP"' '"SimSun"="Noto Sans CJK SC"' '' \
      '[HKEY_LOCAL_MACHINE\Software\Wine\Drives]' '"d:"="cdrom"' '"e:"="cdrom"' '' |
      iconv -f UTF-8 -t UTF-16 >"$reg"
    wine regedit /S "$reg" >/dev/null 2>&1
    # Wine links the bold Tahoma to nothing by default, and takes a link only to a font file that
    # is there.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v 'Tahoma Bold' /t REG_MULTI_SZ /d 'NotoSansCJK-Bold.ttc,Noto Sans CJK JP' /f >/dev/null 2>&1
    wineserver -w
    echo "$FENNOW_PREFIX_VERSION" >"$WINEPREFIX/.fennow-ready"
  fi
}
