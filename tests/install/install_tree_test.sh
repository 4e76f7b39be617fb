#!/usr/bin/env bash
# `cmake --install` (as scratch_install.sh runs it) into a scratch DESTDIR with a prefix of its
# own: every file a sysop needs is there and nothing lies outside the prefix; the units name the
# installed watcher; the installed board maker makes the installed example board, on which the
# installed nodalyx runs the installed example configuration, and its --check finds nothing to
# report. Nothing goes to /etc: no set-up of a watcher is active before the sysop writes one.
#   install_tree_test.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/nodalyx-install-test
root="$work/root"
installed="$root$prefix"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$(dirname "$0")/scratch_install.sh" "$cmake" "$build" "$prefix" "$root" "$work" >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }

expected=(
    bin/nodalyx
    bin/nodalyx-watch
    bin/nodalyx-make-board
    share/man/man1/nodalyx.1
    share/man/man1/nodalyx-watch.1
    share/man/man1/nodalyx-make-board.1
    share/man/man5/nodalyx.cfg.5
    share/doc/nodalyx/README.md
    share/doc/nodalyx/LICENSE
    share/doc/nodalyx/doc/configuration.md
    share/doc/nodalyx/doc/running.md
    share/doc/nodalyx/doc/troubleshooting.md
    share/doc/nodalyx/doc/web-status.md
    share/doc/nodalyx/doc/windows.md
    share/doc/nodalyx/doc/linux-service.md
    share/doc/nodalyx/doc/watcher.md
    share/doc/nodalyx/doc/pictures/callers-see.png
    share/doc/nodalyx/doc/pictures/web-status.png
    share/doc/nodalyx/examples/who.cfg
    share/doc/nodalyx/examples/nodalyx-watch.conf
    share/doc/nodalyx/examples/board.txt
    lib/systemd/system/nodalyx-watch.service
    lib/systemd/system/nodalyx-watch@.service
)
for file in "${expected[@]}"; do
    [ -f "$installed/$file" ] || fail "$file not installed"
done
for program in nodalyx nodalyx-watch nodalyx-make-board; do
    [ -x "$installed/bin/$program" ] || fail "bin/$program is not executable"
done
outside=$(find "$root" -not -type d | grep -v "^$installed/")
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
unexpected=$(cd "$installed" && find . -type f | sed 's|^\./||' | sort |
    comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "installed but not expected: $unexpected"

# Every link of the installed README and guides to a file of their own leads to one installed.
docs="$installed/share/doc/nodalyx"
for page in "$docs/README.md" "$docs"/doc/*.md; do
    for link in $(grep -o '](\(doc/\)\?[A-Za-z/._-]*\.\(md\|png\)' "$page" | sed 's/^](//'); do
        [ -f "$(dirname "$page")/$link" ] || fail "$(basename "$page") links to $link, not installed"
    done
done

for unit in nodalyx-watch.service nodalyx-watch@.service; do
    file="$installed/lib/systemd/system/$unit"
    grep -qx "ExecStart=$prefix/bin/nodalyx-watch \${NODALYX_CONFIG} \$NODALYX_WATCH_OPTS" \
        "$file" || fail "$unit does not start the installed watcher: $(grep ExecStart "$file")"
    grep -q '@[A-Z_]*@' "$file" && fail "$unit has unfilled placeholders"
done
grep -qx 'EnvironmentFile=/etc/nodalyx/watch.conf' \
    "$installed/lib/systemd/system/nodalyx-watch.service" ||
    fail "nodalyx-watch.service reads the wrong environment file"
grep -qx 'EnvironmentFile=/etc/nodalyx/%i.conf' \
    "$installed/lib/systemd/system/nodalyx-watch@.service" ||
    fail "nodalyx-watch@.service does not read the instance's environment file"

# The example configuration, with its CR LF line ends, on the example board: every setting is
# read (a file with LF line ends would read as one comment line and show no node at all).
"$installed/bin/nodalyx-make-board" "$installed/share/doc/nodalyx/examples/board.txt" \
    "$work/board" >/dev/null || { fail "the installed board maker could not make the example board"; exit 1; }
cp "$installed/share/doc/nodalyx/examples/who.cfg" "$work/board/D/SF/WHO.CFG"
status=0
NODALYX_DRIVE_D="$work/board/D" "$installed/bin/nodalyx" 'D:\SF\WHO.CFG' 2 \
    >"$work/screen" 2>&1 || status=$?
[ "$status" = 0 ] || fail "the example configuration ended the run with status $status: $(cat "$work/screen")"
display="$work/board/D/SF/DISPLAY/sfnod2.bbs"
grep -q "The Harbour Light BBS" "$display" 2>/dev/null || fail "board name not shown"
grep -q "Robin Harbour" "$display" 2>/dev/null || fail "node 1's caller not shown"
grep -q "Pat Sample" "$display" 2>/dev/null && fail "HIDENUMB=1 did not hide user 1"
grep -q "Members only after 10 pm" "$display" 2>/dev/null ||
    fail "node 3, whose caller is hidden, does not show its MESSAG03"
status=0
NODALYX_DRIVE_D="$work/board/D" "$installed/bin/nodalyx" --check 'D:\SF\WHO.CFG' \
    >"$work/check" 2>&1 || status=$?
[ "$status" = 0 ] || fail "nodalyx --check finds fault with the example configuration: $(cat "$work/check")"

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "install tree: ${#expected[@]} files in place"
