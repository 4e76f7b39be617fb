#!/usr/bin/env bash
# nodalyx --print as a process: through a pipe it writes exactly the colour file a run writes,
# on a UTF-8 terminal the same in UTF-8 with its control bytes shown as glyphs, and it leaves
# the board's tree as it was (a missing user file stays missing); a failure shows the run's
# screen with status 1. On a terminal, UTF-8 or not, no control from a caller's name or a
# setting gets through: only the file's line ends and colour sequences do.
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
# The terminal (a pseudo-terminal, which turns LF into CR LF) gets the same file in UTF-8, the
# bytes 0x10, 0x0C and 0x03 that begin and end it shown as their glyphs.
iconv -f CP437 -t UTF-8 "$board/D/SF/DISPLAY/sfnod3.clr" | sed 's/\r$//' |
    sed $'s/\x10/►/g; s/\x0c/♀/g; s/\x03/♥/g' >"$work/expected-utf8"
tr -d '\r' <"$work/terminal" >"$work/terminal-lf"
tr -d '\r' <"$work/expected-utf8" | cmp -s - "$work/terminal-lf" ||
    fail "--print on a UTF-8 terminal is not the colour file in UTF-8"
grep -q "Who's Logged On To" "$work/terminal" || fail "--print on a terminal shows no table"
grep -q 'NODALYX version' "$work/printed1" && fail "--print drew the banner"

# A caller's name with C1 controls (a screen clear and a device-status query, whose answer
# would land in the sysop's input) and settings with raw escape bytes, on a board of its own.
hostile="$work/hostile"
"$make_board" "$3" "$hostile" >/dev/null || fail "the hostile board could not be made"
perl -0777 -pi -e 's/Ann Example/\x9b2J\x9b6n M\x81ll/' "$hostile/D/SF/SFUSERS.DAT"
perl -0777 -pi -e 's/(BOARDNAM=).*?\r/$1Harbour\e[2J\a BBS\r/; s/(BORDRCLR=0;34)/$1m\e[2J\e[0;34/' \
    "$hostile/D/SF/WHO.CFG"
on_hostile() { NODALYX_DRIVE_D="$hostile/D" "$@"; }
on_hostile "$nodalyx" --print 'D:\SF\WHO.CFG' 3 >"$work/hostile-pipe" 2>"$work/err" ||
    fail "--print of the hostile board failed: $(cat "$work/err")"
on_hostile "$nodalyx" 'D:\SF\WHO.CFG' 3 >/dev/null 2>&1 || fail "the run of the hostile board failed"
cmp -s "$work/hostile-pipe" "$hostile/D/SF/DISPLAY/sfnod3.clr" ||
    fail "--print through a pipe is not the hostile board's colour file byte for byte"
LC_ALL=C grep -q $'\x9b2J\x9b6n' "$work/hostile-pipe" || fail "the hostile name is not in the file"
# What reaches the terminal, less its colour sequences: no control but CR and LF, and outside
# UTF-8 no byte from 0x80 up (0x80 to 0x9F may be controls there).
controls() {  # controls FILE PATTERN: where PATTERN matches outside colours (the first ten)
    perl -0777 -ne 's/\e\[[0-9;]*m//g; while (/'"$2"'/g) { printf "%d ", pos() - 1; last if ++$n == 10 }' "$1"
}
on_hostile env LC_ALL=C script -qec "$nodalyx --print 'D:\\SF\\WHO.CFG' 3" /dev/null \
    >"$work/terminal-c" 2>&1
found=$(controls "$work/terminal-c" '[\x00-\x09\x0b\x0c\x0e-\x1f\x7f-\xff]')
[ -z "$found" ] || fail "LC_ALL=C: controls or bytes from 0x80 up on the terminal at $found"
grep -q 'c2Jc6n Mull' "$work/terminal-c" || fail "LC_ALL=C: the caller's name is not in ASCII"
grep -qF 'Harbour<[2J* BBS' "$work/terminal-c" || fail "LC_ALL=C: the board's name shows no escape"
grep -q $'^\e\\[0;1m>??\r' "$work/terminal-c" || fail "LC_ALL=C: 0x10 0x0C 0x03 are not shown"
on_hostile env LANG=C.UTF-8 script -qec "$nodalyx --print 'D:\\SF\\WHO.CFG' 3" /dev/null \
    >"$work/terminal-utf8" 2>&1
found=$(controls "$work/terminal-utf8" '[\x00-\x09\x0b\x0c\x0e-\x1f\x7f]|\xc2[\x80-\x9f]')
[ -z "$found" ] || fail "UTF-8: controls on the terminal at $found"
grep -q '¢2J¢6n Müll' "$work/terminal-utf8" || fail "UTF-8: the caller's name is not in its glyphs"
grep -q $'\e\\[0;34m←\\[2J\e\\[0;34m' "$work/terminal-utf8" ||
    fail "UTF-8: the colours around BORDRCLR's escape are not kept"

# The check echoes a value with a C1 control in it: shown as an escape on a terminal, in ASCII
# outside UTF-8, and as \x9B through a pipe, where the bytes are no valid UTF-8.
perl -0777 -pi -e 's/(OPERMODE=)[^\r]*/$1\x9b2J/' "$hostile/D/SF/WHO.CFG"
on_hostile env LC_ALL=C script -qec "$nodalyx --check 'D:\\SF\\WHO.CFG' 3" /dev/null \
    >"$work/check-c" 2>&1
found=$(controls "$work/check-c" '[\x00-\x09\x0b\x0c\x0e-\x1f\x7f-\xff]')
[ -z "$found" ] || fail "--check, LC_ALL=C: controls or bytes from 0x80 up on the terminal at $found"
grep -qF 'OPERMODE=\x9B2J' "$work/check-c" || fail "--check, LC_ALL=C: the value shows no escape"
on_hostile "$nodalyx" --check 'D:\SF\WHO.CFG' 3 >"$work/check-pipe" 2>&1
grep -qF 'OPERMODE=\x9B2J' "$work/check-pipe" || fail "--check through a pipe: the value shows no escape"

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
