#!/usr/bin/env bash
# Builds build/package/fennowctl_VERSION_amd64.deb from the optimised build of preset `package`
# (no sanitizers): the program in /usr/bin, the systemd unit, the state folder /var/lib/fennow,
# the man page, the copyright file. dpkg-deb only; no debhelper. Prints the package's path.
set -euo pipefail
source "$(dirname "$0")/../tools/lib.sh"
ensure_packages dpkg-dev
cd "$FENNOW_ROOT"
cmake --preset package >/dev/null
cmake --build --preset package >/dev/null
out=build/package
version=$("$out/bin/fennowctl" --version | cut -d' ' -f2)
root=$out/root
rm -rf "$root"
install -d "$root/DEBIAN" "$root/usr/bin" "$root/lib/systemd/system" "$root/var/lib/fennow" \
  "$root/usr/share/man/man1" "$root/usr/share/doc/fennowctl"
install -m 755 -s "$out/bin/fennowctl" "$root/usr/bin/fennowctl"
install -m 644 ctl/posix/fennowctl.service "$root/lib/systemd/system/fennowctl.service"
gzip -9n <packaging/fennowctl.1 >"$root/usr/share/man/man1/fennowctl.1.gz"
install -m 644 packaging/copyright "$root/usr/share/doc/fennowctl/copyright"
gzip -9n <packaging/changelog >"$root/usr/share/doc/fennowctl/changelog.gz"
install -m 755 packaging/postrm "$root/DEBIAN/postrm"

# The libraries the program links, with the versions their symbols need.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: fennow\n\nPackage: fennowctl\nArchitecture: amd64\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$FENNOW_ROOT/$root/usr/bin/fennowctl" | sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@DEPENDS@/$depends/" -e "s/@SIZE@/$size/" \
  packaging/control >"$root/DEBIAN/control"
find "$root" -type d -exec chmod 755 {} +
(cd "$root" && find usr lib -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
deb=$out/fennowctl_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
