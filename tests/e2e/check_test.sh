#!/usr/bin/env bash
# nodalyx --check as a process: one line per problem with the configuration's path and line,
# a summary, status 1; status 0 on a clean board; nothing on the board created or changed.
#   check_test.sh NODALYX MAKE_BOARD BOARD_TXT
set -u
nodalyx=$1
make_board=$2
source "$(dirname "$0")/harness.sh"

board="$work/board"
"$make_board" "$3" "$board" >/dev/null || { echo "FAIL: the board could not be made"; exit 1; }
rm -f "$board"/D/SF/SFUSERS.DAT "$board"/D/SF/sfusers.dat  # a run would create it
export NODALYX_DRIVE_D="$board/D"
printf 'WORKPATH=D:\\SF\r\nDISPPATH=D:\\SF\\DISPLAY\r\nNUMNODES=1\r\n' >"$board/D/SF/GOOD.CFG"
printf 'WORKPATH=D:\\SF\r\nDISPPATH=E:\\DISPLAY\r\n NUMNODES=2\r\nNUMNODE=2\n' >"$board/D/SF/BAD.CFG"
tree() { (cd "$board" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
tree >"$work/before"

status=0
"$nodalyx" --check 'D:\SF\GOOD.CFG' 1 >"$work/good" 2>&1 || status=$?
[ "$status" = 0 ] || fail "--check of a clean board exited with $status: $(cat "$work/good")"
[ "$(cat "$work/good")" = 'D:\SF\GOOD.CFG: no problems found' ] || fail "clean board: $(cat "$work/good")"

status=0
unset NODALYX_DRIVE_E
"$nodalyx" --CHECK 'D:\SF\BAD.CFG' >"$work/bad" 2>"$work/bad-err" || status=$?
[ "$status" = 1 ] || fail "--check of a broken board exited with $status, not 1"
[ -s "$work/bad-err" ] && fail "--check wrote to standard error: $(cat "$work/bad-err")"
for line in \
    'D:\SF\BAD.CFG:2: error: DISPPATH E:\DISPLAY: drive E: is not mapped; set NODALYX_DRIVE_E to the host directory that holds drive E:' \
    'D:\SF\BAD.CFG:3: warning: the line starts with a space, so NUMNODES= is read as a comment; start the setting in the first column' \
    'D:\SF\BAD.CFG:4: error: the line ends with LF alone, not CR LF: the LF is read as part of the line; save the file with CR LF line ends' \
    'D:\SF\BAD.CFG:4: warning: unknown setting NUMNODE: did you mean NUMNODES? The line is ignored'; do
    grep -qxF -- "$line" "$work/bad" || fail "no line '$line' in: $(cat "$work/bad")"
done
# "NUMNODES is not set" follows from the lines meant for it, which say so already.
[ "$(tail -1 "$work/bad")" = 'D:\SF\BAD.CFG: 2 errors, 2 warnings' ] || fail "summary: $(tail -1 "$work/bad")"

# An empty node argument is node 0 to a run, and so to the check.
status=0
"$nodalyx" --check 'D:\SF\GOOD.CFG' '' >"$work/empty" 2>&1 || status=$?
[ "$status" = 1 ] || fail "--check CONFIG '' exited with $status: $(cat "$work/empty")"
grep -qF 'error: node number 0 (or no number)' "$work/empty" || fail "--check CONFIG '': $(cat "$work/empty")"

# A UTF-8 byte-order mark is named by its bytes, none of which reach the listing raw.
printf '\357\273\277BOARDNAM=Marked\r\nWORKPATH=D:\\SF\r\nDISPPATH=D:\\SF\\DISPLAY\r\nNUMNODES=1\r\n' >"$work/bom.cfg"
cp "$work/bom.cfg" "$board/D/SF/BOM.CFG"
tree >"$work/before"
status=0
"$nodalyx" --check 'D:\SF\BOM.CFG' 1 >"$work/bom" 2>&1 || status=$?
[ "$status" = 1 ] || fail "--check of a configuration with a byte-order mark exited with $status"
grep -qF 'D:\SF\BOM.CFG:1: error: the file starts with the bytes EF BB BF, a UTF-8 byte-order mark' "$work/bom" ||
    fail "byte-order mark: $(cat "$work/bom")"
LC_ALL=C grep -q "$(printf '\357')" "$work/bom" && fail "the mark's bytes reach the listing raw: $(cat "$work/bom")"
[ "$(tail -1 "$work/bom")" = 'D:\SF\BOM.CFG: 1 error, 0 warnings' ] || fail "byte-order mark: $(cat "$work/bom")"

tree >"$work/after"
cmp -s "$work/before" "$work/after" || fail "--check changed the board: $(diff "$work/before" "$work/after" | head -5)"

finish "check"
