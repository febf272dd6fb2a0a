#!/usr/bin/env bash
# make_deb.sh SOURCE BUILD SCREENSHOTS OUT: the Debian package of a build configured with
# the prefix /usr. Stages "cmake --install", adds what Debian asks of a package (compressed
# manual pages and changelog, the copyright file, the conffile list, maintainer scripts),
# takes the dependencies from what the binaries link (dpkg-shlibdeps) and builds OUT.
set -euo pipefail
src=$1 build=$2 shots=$3 out=$4
version=2.3.0
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

DESTDIR=$stage cmake --install "$build" --strip >/dev/null
# The configuration is a conffile in /etc, whatever the prefix's sysconfdir said.
if [ -d "$stage/usr/etc" ]; then mkdir -p "$stage/etc" && cp -a "$stage/usr/etc/." "$stage/etc/" && rm -rf "$stage/usr/etc"; fi
# Screenshots for the software centre's entry.
mkdir -p "$stage/usr/share/zefo/screenshots"
for s in scanner-report-finished scanner-malware-detect scanner-history setting; do
  cp "$shots/$s.png" "$stage/usr/share/zefo/screenshots/"
done
find "$stage/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
doc=$stage/usr/share/doc/zefo
mkdir -p "$doc"
cp "$src/packaging/copyright" "$doc/copyright"
{
  echo "zefo ($version) unstable; urgency=medium"
  echo
  echo "  * Package of the program as built from its source tree."
  echo
  echo " -- ZEFO official <zefo@zefo.invalid>  $(date -R -d @"${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)}")"
} | gzip -9n > "$doc/changelog.gz"  # a native package's changelog
# Files and folders as Debian installs them: root's, no group or other write.
chmod -R u+rwX,go+rX,go-w "$stage"

mkdir -p "$stage/DEBIAN" "$work/debian"
printf 'Source: zefo\n\nPackage: zefo\nArchitecture: any\n' > "$work/debian/control"
elves=()
while IFS= read -r f; do elves+=("$f"); done < <(find "$stage/usr/bin" "$stage/usr/sbin" -type f)
depends=$(cd "$work" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
installed=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat > "$stage/DEBIAN/control" <<CONTROL
Package: zefo
Version: $version
Architecture: $arch
Maintainer: ZEFO official <zefo@zefo.invalid>
Installed-Size: $installed
Depends: $depends
Recommends: systemd
Section: utils
Priority: optional
Homepage: https://zefo.invalid/
Description: antivirus with a desktop program, a command line and a scan service
 ZEFO Antivirus Plus scans the whole computer, a folder, the running
 processes or what the user picked in the file manager, looks inside ZIP,
 GZIP and TAR files, and deletes, quarantines or restores what it found. It
 carries system tools: a process manager that shows hidden processes, a
 startup manager, a registry tweaker, a USB autorun lock and an attribute
 repair.
 .
 The package has the desktop program (zefo), the command line (zefo-cli),
 the scan service that clamd's clients can use (zefod) and harmless samples
 to try a scan on (/usr/share/zefo/samples).
CONTROL
echo /etc/zefo/zefod.conf > "$stage/DEBIAN/conffiles"
(cd "$stage" && find . -type f -not -path './DEBIAN/*' -not -path './etc/*' -printf '%P\0' | sort -z | xargs -0 md5sum) \
  > "$stage/DEBIAN/md5sums"
install -m 755 "$src/packaging/postinst" "$src/packaging/prerm" "$src/packaging/postrm" "$stage/DEBIAN/"
mkdir -p "$(dirname "$out")"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" >/dev/null
echo "$out"
