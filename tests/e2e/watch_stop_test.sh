#!/usr/bin/env bash
# nodalyx-watch asked to stop in the middle of a long rebuild (a 2 GB DOOR.SYS, read to its
# end in seconds) ends within a second, with status 0, having written nothing half.
#   watch_stop_test.sh NODALYX_WATCH MAKE_BOARD
set -u
watch=$1
make_board=$2
source "$(dirname "$0")/harness.sh"
# A watcher that did not stop in time is killed outright.
trap '[ -n "$watcher" ] && kill -KILL "$watcher" 2>/dev/null; rm -rf "$work"' EXIT

cat >"$work/board.txt" <<'BOARD'
text WHO.CFG
WORKPATH=sf
DISPPATH=display
NUMNODES=2
OPERMODE=C
NODPAT01=sf\node1
NODPAT02=sf\node2
.
whoson sf/sfwhoson.dat
0 D
1 D
.
users sf/sfusers.dat
Ann Example | Lakeside | 10 | 1
Bob Sample | Harbour | 20 | 2
.
text sf/node2/DOOR.SYS
COM1:
9600
.
dir sf/node1
dir display
BOARD
"$make_board" "$work/board.txt" "$work/board" >/dev/null || exit 1
# Node 1's caller's DOOR.SYS: 2 GB of NUL characters, which the line rule drops, so its
# first line never ends (a sparse file: it takes no room).
truncate -s 2G "$work/board/sf/node1/DOOR.SYS" || exit 1

cd "$work/board" || exit 1
"$watch" WHO.CFG >"$work/log" 2>&1 &
watcher=$!
sleep 0.5
kill -0 "$watcher" 2>/dev/null || fail "the watcher ended before it was asked to: $(cat "$work/log")"
asked=$(date +%s%N)
kill -TERM "$watcher"
for _ in $(seq 1 200); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.01; done
ended=$(date +%s%N)
if kill -0 "$watcher" 2>/dev/null; then
    fail "still running 2 s after SIGTERM"
else
    wait "$watcher"
    status=$?
    watcher=""
    [ "$status" = 0 ] || fail "exit status after SIGTERM was $status"
fi
ms=$(((ended - asked) / 1000000))
[ "$ms" -lt 1000 ] || fail "it took $ms ms to stop"
left=$(find "$work/board" -name '.nodalyx-*' -o -name 'sfnod*' | wc -l)
[ "$left" = 0 ] || fail "$left files written by a stopped rebuild: $(find "$work/board/display")"

finish "nodalyx-watch stopped $ms ms after SIGTERM in a long rebuild"
