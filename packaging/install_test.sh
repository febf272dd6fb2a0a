#!/usr/bin/env bash
# install_test.sh DEB: what a user does with the package, without touching this machine's
# own installation. lintian must report no error; apt must be able to satisfy the
# dependencies; the package is installed into a throw-away root (dpkg --root), its
# zefo-cli finds the shipped samples, and a purge leaves nothing of it behind.
set -euo pipefail
deb=$(realpath "$1")
echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" || { echo "lintian reports errors"; exit 1; }
echo "== dependencies"
apt-get -s -q install "$deb" >/dev/null
root=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$root" "$home"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
echo "== install into $root"
# The throw-away root has none of the dependencies (apt has just shown they can be met).
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >/dev/null 2>&1
for f in usr/bin/zefo usr/bin/zefo-cli usr/sbin/zefod etc/zefo/zefod.conf lib/systemd/system/zefod.service \
         usr/share/man/man1/zefo-cli.1.gz usr/share/bash-completion/completions/zefo-cli usr/share/zsh/vendor-completions/_zefo-cli \
         usr/share/metainfo/org.zefo.AntivirusPlus.metainfo.xml usr/share/applications/zefo.desktop; do
  [ -e "$root/$f" ] || { echo "missing: /$f"; exit 1; }
done
echo "== scan the shipped samples with the installed program"
set +e
out=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
      "$root/usr/bin/zefo-cli" scan --archives "$root/usr/share/zefo/samples")
rc=$?
set -e
echo "$out" | tail -7
[ "$rc" -eq 1 ] || { echo "zefo-cli scan exited $rc, not 1"; exit 1; }
grep -q "eicar.com: EICAR-Test-File FOUND" <<<"$out" || { echo "the EICAR sample was not found"; exit 1; }
echo "== purge"
dpkg --root="$root" --force-script-chrootless --purge zefo >/dev/null
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" -not -path "$root/var/lib/dpkg" \
       -not -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || { echo "left behind:"; echo "$left"; exit 1; }
echo "package installs, scans and purges cleanly"
