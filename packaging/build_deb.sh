#!/usr/bin/env bash
# Builds the source package fennow (debian/) as Debian builds it: a copy of the tracked tree in
# build/package/src, dpkg-buildpackage with debhelper, unsigned. Leaves the .dsc, the .changes
# and the rest beside the copy, and build/package/fennowctl_VERSION_ARCH.deb; prints the .deb's
# path, then the .changes' path.
set -euo pipefail
source "$(dirname "$0")/../tools/lib.sh"
ensure_packages dpkg-dev debhelper
cd "$FENNOW_ROOT"
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
src=build/package/src
tree=$src/fennow-$version
rm -rf "$src"
mkdir -p "$tree"
# What git would commit now, build output and other ignored files left out.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar -c --null -T - | tar -x -C "$tree"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=2 ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc) \
  >build/package/dpkg-buildpackage.log 2>&1 ||
  { tail -30 build/package/dpkg-buildpackage.log >&2; exit 1; }
deb=build/package/fennowctl_${version}_$arch.deb
cp "$src/fennowctl_${version}_$arch.deb" "$deb"
echo "$deb"
echo "$src/fennow_${version}_$arch.changes"
