#!/usr/bin/env bash
# The Debian package as a sysop meets it: built with cpack, installed with dpkg, its programs,
# manual pages and systemd units checked where they were installed, then removed and purged,
# which takes the links that enabled the units along. tools/container_tests.sh shows the
# units under a running systemd.
# The machine is left as it was: the package purged and, unless it was there before, the
# nodalyx user (which the package keeps on purge) deleted again. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure_packages.sh
ensure_packages cmake g++ make systemd man-db groff-base lintian

if dpkg-query -W -f='${Status}' nodalyx 2>/dev/null | grep -q installed; then
    echo "package_tests: a nodalyx package is installed already; purge it first" >&2
    exit 1
fi
had_user=no
getent passwd nodalyx >/dev/null && had_user=yes
work=$(mktemp -d)
installed=no
wants=/etc/systemd/system/multi-user.target.wants
own_link="$wants/nodalyx-watch@package-test-own.service"
had_wants=no
[ -d "$wants" ] && had_wants=yes
cleanup() {
    if [ "$installed" = yes ]; then dpkg --purge nodalyx >/dev/null 2>&1 || true; fi
    rm -f "$wants/nodalyx-watch.service" "$wants/nodalyx-watch@package-test.service" "$own_link"
    if [ "$had_wants" = no ]; then rmdir "$wants" 2>/dev/null || true; fi
    if [ "$had_user" = no ] && getent passwd nodalyx >/dev/null; then userdel nodalyx; fi
    if [ "$had_user" = no ] && getent group nodalyx >/dev/null; then groupdel nodalyx; fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
quiet() {  # quiet COMMAND...: runs it, showing its output only when it fails
    "$@" >"$work/out" 2>&1 || { cat "$work/out"; return 1; }
}

echo "== the Debian package"
deb=$(tools/build_package.sh)
echo "built $deb"

fields=$(dpkg-deb -f "$deb" Package Version Maintainer Section Priority Architecture Description)
for field in Package Version Maintainer Section Priority Architecture Description; do
    grep -q "^$field: ." <<<"$fields" || fail "no $field in the package's control file"
done
# The programs are static; the postinst needs useradd.
depends=$(dpkg-deb -f "$deb" Depends Pre-Depends)
[ "$depends" = "Depends: passwd" ] || fail "the package's dependencies are not passwd alone: $depends"
# Debian's own review of the package: the copyright file, the changelog, compressed manual
# pages, the maintainer scripts; its only exception, the static programs, is explained in
# dist/debian/lintian-overrides.
status=0
report=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
report=$(grep -v 'root privileges is not recommended' <<<"$report" || true)
[ "$status" = 0 ] || fail "lintian finds fault with the package: $report"

installed=yes
quiet dpkg -i "$deb" || fail "dpkg -i failed"
quiet dpkg -i "$deb" || fail "installing the package again failed"
dpkg -L nodalyx | sort >"$work/files"

entry=$(getent passwd nodalyx) || fail "no nodalyx user after the install"
uid=$(cut -d: -f3 <<<"$entry")
[ -n "$uid" ] && [ "$uid" -lt 1000 ] || fail "nodalyx is not a system user: $entry"
case "$(cut -d: -f7 <<<"$entry")" in
*/nologin | */false) ;;
*) fail "the nodalyx user can log in: $entry" ;;
esac
[ -d /etc/nodalyx ] || fail "no /etc/nodalyx"
[ -z "$(ls -A /etc/nodalyx)" ] || fail "/etc/nodalyx holds a set-up the sysop did not write: $(ls -A /etc/nodalyx)"

# The installed programs run: their versions are the package's, nodalyx writes the example
# board's files with the example configuration, and with no arguments shows its start-up
# screen and ends with status 2.
version=$(dpkg-deb -f "$deb" Version)
for program in nodalyx nodalyx-watch; do
    said=$("/usr/bin/$program" --version 2>&1) || fail "$program --version failed: $said"
    [ "$said" = "$program $version" ] || fail "$program --version says '$said', not $version"
    echo "$said"
done
status=0
/usr/bin/nodalyx >"$work/screen" 2>&1 || status=$?
[ "$status" = 2 ] && grep -q "Improper Command Line Syntax" "$work/screen" ||
    fail "nodalyx with no arguments: status $status, $(cat "$work/screen")"
/usr/bin/nodalyx-make-board /usr/share/doc/nodalyx/examples/board.txt "$work/board" >/dev/null ||
    fail "the installed nodalyx-make-board could not make the installed example board"
cp /usr/share/doc/nodalyx/examples/who.cfg "$work/board/D/SF/WHO.CFG"
NODALYX_DRIVE_D="$work/board/D" /usr/bin/nodalyx 'D:\SF\WHO.CFG' 1 >/dev/null 2>&1 ||
    fail "the installed nodalyx could not run the example configuration"
grep -q "The Harbour Light BBS" "$work/board/D/SF/DISPLAY/sfnod1.bbs" ||
    fail "the installed nodalyx wrote no display file for node 1"
status=0
/usr/bin/nodalyx-watch >/dev/null 2>"$work/usage" || status=$?
[ "$status" = 2 ] && grep -q "no configuration file given" "$work/usage" ||
    fail "nodalyx-watch with no arguments: status $status, $(cat "$work/usage")"

for page in nodalyx nodalyx-watch nodalyx-make-board nodalyx.cfg; do
    where=$(man -w "$page" 2>&1) || fail "man -w $page: $where"
    echo "man -w $page: $where"
done

units=(/usr/lib/systemd/system/nodalyx-watch.service /usr/lib/systemd/system/nodalyx-watch@.service)
for unit in "${units[@]}"; do
    [ -f "$unit" ] || fail "$unit not installed"
done
report=$(systemd-analyze verify "${units[@]}" nodalyx-watch@example.service 2>&1) ||
    fail "systemd-analyze verify failed"
[ -z "$report" ] || fail "systemd-analyze verify: $report"
tests/install/unit_security_test.sh 3.0 "${units[@]}" || fail "the units are too exposed"

# Watchers the sysop enabled: removing keeps their links, purging takes them along, but not a
# link of the same kind of name that leads to a unit of the sysop's own.
quiet systemctl enable nodalyx-watch.service nodalyx-watch@package-test.service ||
    fail "systemctl enable failed"
ln -s /etc/systemd/system/nodalyx-watch@package-test-own.service "$own_link"
enabled=("$wants/nodalyx-watch.service" "$wants/nodalyx-watch@package-test.service")
quiet dpkg -r nodalyx || fail "dpkg -r failed"
getent passwd nodalyx >/dev/null || fail "removing the package deleted the nodalyx user"
for link in "${enabled[@]}"; do
    [ -L "$link" ] || fail "removing the package took the sysop's link $link"
done
quiet dpkg --purge nodalyx || fail "dpkg --purge failed"
for link in "${enabled[@]}"; do
    [ -L "$link" ] && fail "$link left after the purge"
done
[ -L "$own_link" ] || fail "the purge removed $own_link, which leads to a unit of the sysop's"
rm -f "$own_link"
installed=no
dpkg-query -W nodalyx >/dev/null 2>&1 && fail "dpkg still knows the package after the purge"
while read -r path; do
    [ -d "$path" ] && continue
    [ -e "$path" ] && fail "$path left after the purge"
done <"$work/files"
[ -e /etc/nodalyx ] && fail "/etc/nodalyx left after the purge"
getent passwd nodalyx >/dev/null || fail "purging the package deleted the nodalyx user"

if [ "$failures" -gt 0 ]; then
    echo "package tests: $failures failed"
    exit 1
fi
echo "package tests: the package builds, installs, runs, verifies and purges"
