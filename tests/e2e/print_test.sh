#!/usr/bin/env bash
# nodalyx --print as a process: through a pipe it writes exactly the colour file a run writes,
# on a UTF-8 terminal the same in UTF-8, and it leaves the board's tree as it was (a missing
# user file stays missing); a failure shows the run's screen with status 1.
#   print_test.sh NODALYX MAKE_BOARD BOARD_TXT
set -u
nodalyx=$1
make_board=$2
source "$(dirname "$0")/harness.sh"

board="$work/board"
"$make_board" "$3" "$board" >/dev/null || { echo "FAIL: the board could not be made"; exit 1; }
rm -f "$board"/D/SF/SFUSERS.DAT "$board"/D/SF/sfusers.dat  # a run would create it
export NODALYX_DRIVE_D="$board/D"
tree() { (cd "$board" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
tree >"$work/before"

for node in 1 3; do
    status=0
    LANG=C.UTF-8 "$nodalyx" --print 'D:\SF\WHO.CFG' "$node" >"$work/printed$node" 2>"$work/err" || status=$?
    [ "$status" = 0 ] || fail "--print node $node exited with $status: $(cat "$work/err")"
done
LANG=C.UTF-8 script -qec "$nodalyx --PRINT 'D:\\SF\\WHO.CFG' 3" /dev/null >"$work/terminal" 2>&1
tree >"$work/after"
cmp -s "$work/before" "$work/after" || fail "--print changed the board: $(diff "$work/before" "$work/after" | head -5)"

for node in 1 3; do
    "$nodalyx" 'D:\SF\WHO.CFG' "$node" >/dev/null 2>&1 || fail "the run of node $node failed"
    cmp "$work/printed$node" "$board/D/SF/DISPLAY/sfnod$node.clr" ||
        fail "--print node $node through a pipe differs from the colour file the run wrote"
done
# The terminal (a pseudo-terminal, which turns LF into CR LF) gets the same file in UTF-8.
iconv -f CP437 -t UTF-8 "$board/D/SF/DISPLAY/sfnod3.clr" | sed 's/\r$//' >"$work/expected-utf8"
tr -d '\r' <"$work/terminal" >"$work/terminal-lf"
tr -d '\r' <"$work/expected-utf8" | cmp -s - "$work/terminal-lf" ||
    fail "--print on a UTF-8 terminal is not the colour file in UTF-8"
grep -q "Who's Logged On To" "$work/terminal" || fail "--print on a terminal shows no table"
grep -q 'NODALYX version' "$work/printed1" && fail "--print drew the banner"

printf 'WORKPATH=D:\\SF\r\nDISPPATH=D:\\SF\\DISPLAY\r\nNUMNODES=100\r\n' >"$board/D/SF/BAD.CFG"
status=0
"$nodalyx" --print 'D:\SF\BAD.CFG' 1 >"$work/bad" 2>"$work/bad-err" || status=$?
[ "$status" = 1 ] || fail "--print of a failing run exited with $status, not 1"
grep -q ' Undefined Error ' "$work/bad" || fail "--print of a failing run shows no error screen"
grep -q 'NUMNODES is 100' "$work/bad-err" || fail "--print of a failing run gives no diagnostic"
status=0
"$nodalyx" --print 'D:\SF\WHO.CFG' >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "--print without a node number exited with $status, not 2"

finish "print"
