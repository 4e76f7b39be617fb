#!/usr/bin/env bash
# The watcher's log under a storm of changes: the BBS writes sfwhoson.dat 5 times a second for
# SECONDS (default 20), node 4's caller changing status at every write, while node 1 toggles
# between a caller and no caller every third write. HIDENUMB is set and node 1 has no DOOR.SYS,
# so node 1 fails whenever it has no caller. Prints how many lines the log got, of each kind.
#   bench/watch_log_storm.sh NODALYX_WATCH MAKE_BOARD [SECONDS] [WATCH OPTIONS...]
set -euo pipefail
watch=$(realpath "$1")
make_board=$(realpath "$2")
seconds=${3:-20}
shift $(($# < 3 ? $# : 3))
cd "$(dirname "$0")/.."
work=$(mktemp -d)
watcher=""
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT
"$make_board" tests/e2e/boards/level-mode/board.txt "$work/board" >/dev/null
export NODALYX_DRIVE_D="$work/board/D"
whoson="$work/board/D/SF/SFWHOSON.DAT"

"$watch" 'D:\SF\WHO.CFG' "$@" >"$work/out" 2>"$work/err" &
watcher=$!
for _ in $(seq 1 100); do
    grep -q rebuilt "$work/out" && break
    sleep 0.05
done
sleep 0.5
before_out=$(wc -l <"$work/out")
before_err=$(wc -l <"$work/err")

writes=$((seconds * 5))
for ((i = 0; i < writes; i++)); do
    # The four records of six bytes in one write, as the BBS writes the file.
    if (((i / 3) % 2 == 0)); then node1='\377\377\000'; else node1='\000\000D'; fi
    if ((i % 2 == 0)); then node4='T'; else node4='W'; fi
    # shellcheck disable=SC2059  # the records' bytes are escapes of the format itself
    printf "$node1\0\0\0\002\0T\0\0\0\377\377\0\0\0\0\001\0$node4\0\0\0" |
        dd of="$whoson" conv=notrunc status=none
    sleep 0.2
done
sleep 0.5
kill -TERM "$watcher"
wait "$watcher" || true
watcher=""

count() { grep -c -- "$1" "$2" || true; }
echo "the watcher's start: $before_out lines on standard output, $before_err on standard error"
echo "during $writes writes in $seconds s:"
tail -n +$((before_out + 1)) "$work/out" >"$work/storm"
echo "  standard output: $(wc -l <"$work/storm") lines ($(count rebuilt "$work/storm") about" \
    "rebuilds, $(count 'no longer failing' "$work/storm") recoveries)"
echo "  standard error:  $(($(wc -l <"$work/err") - before_err)) lines (failures)"
echo "the whole log (standard output, then standard error; at most 40 lines of each):"
head -n 40 "$work/out" | sed 's/^/  out: /' | cut -c 1-160
head -n 40 "$work/err" | sed 's/^/  err: /' | cut -c 1-160
