#!/usr/bin/env bash
# Running out of memory ends a run on its error screen with status 1 and its one diagnostic
# line, never with an abort; the watcher logs the failed rebuild and goes on. The boards, a
# 10 MB BOARDNAM and 32 KB colours repeated in every cell of 99 nodes, are run under
# address-space limits from far too small to enough. The check, too, keeps within its bounds.
#   out_of_memory_test.sh NODALYX NODALYX_WATCH CXX_FLAGS
# Skipped (77) in a sanitizer build: such a binary cannot start under these limits.
set -u
nodalyx=$(realpath "$1")
watch=$(realpath "$2")
case "${3:-}" in *-fsanitize*)
    echo "skipped: a sanitizer build cannot run under an address-space limit"
    exit 77
    ;;
esac
source "$(dirname "$0")/harness.sh"
mkdir -p "$work/sf"
config() {  # config title|colours|small: a 10 MB BOARDNAM, 32 KB colours on 99 nodes, or neither
    {
        printf 'WORKPATH=sf\r\nDISPPATH=sf\r\n'
        case "$1" in
        title) printf 'NUMNODES=1\r\nBOARDNAM=%s\r\n' "$(head -c 10000000 /dev/zero | tr '\0' A)" ;;
        colours)
            printf 'NUMNODES=99\r\n'
            for name in TITCLR01 TITCLR02 TXTCLR01 TXTCLR02 BORDRCLR; do
                printf '%s=%s\r\n' "$name" "$(head -c 32000 /dev/zero | tr '\0' 1)"
            done
            ;;
        small) printf 'NUMNODES=1\r\n' ;;
        esac
    } >"$work/new.cfg"
    mv "$work/new.cfg" "$work/WHO.CFG"
}

# Status 1 with error 5 (the title does not fit) or 7 (out of memory), or the files written.
for board in title colours; do
    config "$board"
    for limit in $(seq 10000 5000 100000); do
        (ulimit -v "$limit" && cd "$work" && exec "$nodalyx" WHO.CFG 1 >/dev/null 2>"$work/err")
        status=$?
        what="$board board under ulimit -v $limit"
        if [ "$status" = 1 ]; then
            [ "$(wc -l <"$work/err")" = 1 ] && grep -q '^nodalyx: error \(5\|7\) ' "$work/err" ||
                fail "$what: the diagnostic was: $(head -c 200 "$work/err")"
            [ "$(wc -c <"$work/err")" -lt 1200 ] || fail "$what: the diagnostic is long"
        elif [ "$status" != 0 ] || [ -s "$work/err" ]; then
            fail "$what: status $status: $(head -c 200 "$work/err")"
        fi
    done
done

# The watcher, short of memory for the board: it logs the failure, keeps running, rebuilds the
# board once it fits, and ends with 0 on SIGTERM.
for limit in 30000 60000; do
    for board in title colours; do
        what="$board board under ulimit -v $limit"
        config "$board"
        rm -f "$work/sf/sfnod1.bbs"
        (ulimit -v "$limit" && cd "$work" && exec "$watch" WHO.CFG --settle 0 >"$work/log" 2>&1) &
        watcher=$!
        eventually grep -q "error [57] " "$work/log" ||
            fail "$what: no failure logged: $(head -c 300 "$work/log")"
        kill -0 "$watcher" 2>/dev/null || fail "$what: the watcher ended: $(head -c 300 "$work/log")"
        config small
        eventually test -f "$work/sf/sfnod1.bbs" ||
            fail "$what: the board that fits was not rebuilt: $(tail -c 300 "$work/log")"
        kill -TERM "$watcher"
        wait "$watcher"
        status=$?
        watcher=""
        [ "$status" = 0 ] || fail "$what: the watcher ended with $status: $(tail -c 300 "$work/log")"
    done
done

# The check reads a DOOR.SYS within a run's bounds: a line of 30 MB, under a limit that could
# not hold it, is counted and passed over, never kept.
mkdir -p "$work/node1"
printf 'WORKPATH=sf\r\nDISPPATH=sf\r\nNUMNODES=1\r\nHIDENUMB=5\r\nNODPAT01=node1\r\n' >"$work/WHO.CFG"
printf '\377\377\0\0\0\0' >"$work/sf/sfwhoson.dat"
{
    printf 'COM1:\r\n'
    head -c 30000000 /dev/zero | tr '\0' 9
    printf '\r\n'
} >"$work/node1/DOOR.SYS"
status=0
(ulimit -v 20000 && cd "$work" && exec "$nodalyx" --check WHO.CFG 1 >"$work/out" 2>&1) || status=$?
[ "$status" = 1 ] && grep -qF 'node1\DOOR.SYS has 2 lines where 16 are needed' "$work/out" ||
    fail "--check of a DOOR.SYS with a 30 MB line under ulimit -v 20000: status $status: $(head -c 300 "$work/out")"

finish "out of memory"
