#!/usr/bin/env bash
# nodalyx-watch on a temporary board: it rebuilds every node's display files at start and after
# each change, byte for byte as nodalyx writes them; a failing node does not stop the others; a
# larger NUMNODES is picked up; SIGTERM ends it with status 0. Its log: a start line, failures
# on standard error only (journal_test.sh has the log on systemd's journal).
#   watch_test.sh NODALYX NODALYX_WATCH MAKE_BOARD BOARD_TXT
set -u
nodalyx=$1
watch=$2
make_board=$3
source "$(dirname "$0")/harness.sh"
board="$work/board"
display="$board/D/SF/DISPLAY"
export NODALYX_DRIVE_D="$board/D"

log_has() { cat "$work/out" "$work/err" | grep -q -- "$1"; }
rebuilds() { grep -c rebuilt "$work/out"; }

# What nodalyx itself writes for node N, made on a copy of the board.
expect_same_as_nodalyx() {
    local n=$1
    rm -rf "$work/copy"
    cp -a "$board" "$work/copy"
    NODALYX_DRIVE_D="$work/copy/D" "$nodalyx" 'D:\SF\WHO.CFG' "$n" >/dev/null 2>&1
    cmp -s "$work/copy/D/SF/DISPLAY/sfnod$n.bbs" "$display/sfnod$n.bbs" &&
        cmp -s "$work/copy/D/SF/DISPLAY/sfnod$n.clr" "$display/sfnod$n.clr"
}

"$make_board" "$4" "$board" || exit 1
# --verbose: a line for every rebuild, which the checks below count.
"$watch" 'D:\SF\WHO.CFG' --settle 20 --verbose >"$work/out" 2>"$work/err" &
watcher=$!

eventually log_has "rebuilt 4 nodes" || fail "no first rebuild: $(cat "$work/out" "$work/err")"
stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4} '
head -n 1 "$work/out" | grep -Eq "${stamp}nodalyx-watch .* watching D:.SF.WHO.CFG: 4 nodes, inotify" ||
    fail "no start line: $(head -n 1 "$work/out")"
for n in 1 2 3 4; do
    expect_same_as_nodalyx "$n" || fail "node $n differs from what nodalyx writes"
done

# The BBS writes node 1's record in place: Bob (index 1) is now on node 1 as well as node 4,
# and Ann, who was on node 1, is on no node.
ann_gone() { ! grep -q "Ann Example" "$display/sfnod1.bbs"; }
ann_gone && fail "Ann is not on node 1 before the change"
before=$(rebuilds)
printf '\001\000D' | dd of="$board/D/SF/SFWHOSON.DAT" conv=notrunc status=none
eventually ann_gone || fail "sfwhoson.dat change not seen"
eventually expect_same_as_nodalyx 1 || fail "node 1 after the change differs"
[ "$(rebuilds)" -gt "$before" ] || fail "no rebuild logged"

# A new DOOR.SYS for node 3, written elsewhere and renamed into place.
sed 's/Carol Newcomer/Dana Latecomer/' "$board/D/SF/NODE3/DOOR.SYS" >"$work/DOOR.SYS"
mv "$work/DOOR.SYS" "$board/D/SF/NODE3/DOOR.SYS"
eventually grep -q "Dana Latecomer" "$display/sfnod3.bbs" || fail "DOOR.SYS replacement not seen"

# Node 3's DOOR.SYS disappears: node 3 fails, the others are rebuilt, node 3 keeps its files.
cp "$display/sfnod3.bbs" "$work/node3.before"
printf '\377\377T' | dd of="$board/D/SF/SFWHOSON.DAT" bs=1 seek=6 conv=notrunc status=none
rm "$board/D/SF/NODE3/DOOR.SYS"
eventually log_has "node 3: Unable To Find Or Create File - nodalyx: error 53" ||
    fail "node 3's failure not logged: $(tail -n 2 "$work/out" "$work/err")"
grep -q "node 3: Unable" "$work/err" && ! grep -q "node 3: Unable" "$work/out" ||
    fail "node 3's failure is not on standard error alone"
cmp -s "$work/node3.before" "$display/sfnod3.bbs" || fail "node 3's display file changed"
eventually grep -q "Open to all callers" "$display/sfnod1.bbs" || fail "other nodes not rebuilt"

# NUMNODES raised to 5: node 5 appears.
sed -i 's/^NUMNODES=4/NUMNODES=5/' "$board/D/SF/WHO.CFG"
eventually test -f "$display/sfnod5.clr" || fail "NUMNODES=5 not picked up: $(tail -n 1 "$work/out")"

kill -TERM "$watcher"
for _ in $(seq 1 100); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.05; done
wait "$watcher"
status=$?
watcher=""
[ "$status" = 0 ] || fail "exit status after SIGTERM was $status"

# A configuration that cannot be read at start: its diagnostic and status 1.
"$watch" 'D:\SF\NONE.CFG' >"$work/none.log" 2>&1
status=$?
[ "$status" = 1 ] || fail "an unreadable configuration gave status $status"
[ "$(grep -c "error 53 (file not found)" "$work/none.log")" = 1 ] ||
    fail "not one diagnostic: $(cat "$work/none.log")"

finish "nodalyx-watch"
