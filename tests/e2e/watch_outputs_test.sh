#!/usr/bin/env bash
# nodalyx-watch refuses --json, --html or --log naming one of the board's files (what a rebuild
# reads, a display file it writes) or another of them: status 2, a line naming both paths and
# the usage, nothing written. The same file is found through a name in another case, a hard
# link or a name not there yet. A re-read configuration whose DISPPATH makes a display file of
# the --json file refuses that write in the log, and the watcher goes on.
#   watch_outputs_test.sh NODALYX NODALYX_WATCH MAKE_BOARD BOARD_TXT
set -u
nodalyx=$1
watch=$2
make_board=$3
source "$(dirname "$0")/harness.sh"
board="$work/board"
sf="$board/D/SF"
display="$sf/DISPLAY"
web="$work/web"
export NODALYX_DRIVE_D="$board/D"
"$make_board" "$4" "$board" || exit 1
mkdir -p "$web"
"$nodalyx" 'D:\SF\WHO.CFG' 2 >/dev/null || fail "no display files for node 2"
ln "$sf/NODE3/DOOR.SYS" "$web/door.json"
cp -a "$board" "$work/before"

# Each case: the options, then the line the refusal must hold.
cases=(
    "--log $sf/WHO.CFG"
    "--log $sf/WHO.CFG is the configuration file D:\\SF\\WHO.CFG ($sf/WHO.CFG)"
    "--json $display/sfnod2.clr"
    "--json $display/sfnod2.clr is node 2's colour display file D:\\sf\\display\\sfnod2.clr ($display/sfnod2.clr)"
    "--html $sf/sfwhoson.dat"
    "--html $sf/sfwhoson.dat is the who's-online file D:\\sf\\sfwhoson.dat ($sf/SFWHOSON.DAT)"
    "--json $web/who.json --html $web/../web/who.json"
    "--json $web/who.json and --html $web/../web/who.json are one file"
    "--json $web/door.json"
    "--json $web/door.json is node 3's DOOR.SYS D:\\sf\\node3\\DOOR.SYS ($sf/NODE3/DOOR.SYS)"
    "--log $display/SFNOD1.BBS"
    "--log $display/SFNOD1.BBS is node 1's display file D:\\sf\\display\\sfnod1.bbs ($display/sfnod1.bbs)"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    read -r -a options <<<"${cases[i]}"
    status=0
    timeout 10 "$watch" 'D:\SF\WHO.CFG' "${options[@]}" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 2 ] || fail "'${cases[i]}' gave status $status: $(cat "$work/err")"
    grep -qxF "nodalyx-watch: ${cases[i + 1]}" "$work/err" ||
        fail "'${cases[i]}' did not say '${cases[i + 1]}': $(cat "$work/err")"
    grep -q "^usage: nodalyx-watch" "$work/err" || fail "'${cases[i]}' printed no usage"
    [ -s "$work/out" ] && fail "'${cases[i]}' wrote to standard output: $(cat "$work/out")"
    diff -r "$work/before" "$board" >/dev/null || fail "'${cases[i]}' changed the board"
    [ -e "$web/who.json" ] && fail "'${cases[i]}' wrote $web/who.json"
done

# Files of their own: the watcher starts and writes them.
"$watch" 'D:\SF\WHO.CFG' --settle 20 --json "$web/who.json" --html "$web/who.html" \
    --log "$web/watch.log" >"$work/out" 2>"$work/err" &
watcher=$!
eventually grep -q "rebuilt 4 nodes" "$web/watch.log" || fail "no start: $(cat "$work/err")"
[ -s "$web/who.json" ] && [ -s "$web/who.html" ] || fail "the web status was not written"

# DISPPATH moved onto the folder of --json, whose name is node 1's display file: the display
# file is written, the JSON status is not and the log says why; back again, it is written.
kill -TERM "$watcher"
wait "$watcher"
mkdir -p "$board/D/WEB"
"$watch" 'D:\SF\WHO.CFG' --settle 20 --json "$board/D/WEB/SFNOD1.BBS" --log "$web/moved.log" \
    >"$work/out" 2>"$work/err" &
watcher=$!
eventually grep -q "rebuilt 4 nodes" "$web/moved.log" || fail "no start: $(cat "$work/err")"
grep -q '"version"' "$board/D/WEB/SFNOD1.BBS" || fail "no JSON status at start"
sed -i 's/^DISPPATH=.*/DISPPATH=D:\\web\r/' "$sf/WHO.CFG"
refusal="web status: not written: --json $board/D/WEB/SFNOD1.BBS is node 1's display file"
refusal+=" D:\\web\\sfnod1.bbs ($board/D/WEB/SFNOD1.BBS)"
eventually grep -qF "$refusal" "$web/moved.log" ||
    fail "the moved DISPPATH was not refused: $(tail -n 3 "$web/moved.log")"
grep -q "Who's Logged On To" "$board/D/WEB/SFNOD1.BBS" || fail "node 1's display file not written"
test -f "$board/D/WEB/sfnod4.clr" || fail "node 4's display file not written"
sed -i 's/^DISPPATH=.*/DISPPATH=D:\\sf\\display\r/' "$sf/WHO.CFG"
eventually grep -q "web status: no longer failing" "$web/moved.log" ||
    fail "the watcher did not go on: $(tail -n 3 "$web/moved.log")"
grep -q '"version"' "$board/D/WEB/SFNOD1.BBS" || fail "the JSON status is not written again"
kill -0 "$watcher" || fail "the watcher ended"

finish "nodalyx-watch refuses own files that are the board's"
