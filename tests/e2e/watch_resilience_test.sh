#!/usr/bin/env bash
# nodalyx-watch when things go wrong around it: timing option values out of range give the
# usage and status 2; a SIGTERM in the first moments of its start ends it with status 0, every
# time; the work folder removed and made again is watched again, the next change rebuilt within
# a second.
#   watch_resilience_test.sh NODALYX_WATCH MAKE_BOARD BOARD_TXT [TRIES]
set -u
watch=$1
make_board=$2
tries=${4:-100}
source "$(dirname "$0")/harness.sh"
board="$work/board"
display="$board/D/SF/DISPLAY"
export NODALYX_DRIVE_D="$board/D"
rebuilds() { grep -c rebuilt "$work/log"; }
more_rebuilds_than() { [ "$(rebuilds)" -gt "$1" ]; }
"$make_board" "$3" "$board" || exit 1

# Option values beyond their ranges, or no numbers at all.
for option in "--settle 60001" "--settle 1e300" "--interval 1e10" "--interval 1e17" \
    "--interval 0" "--poll 1e300" "--poll 0.001" "--refresh 0" "--refresh 86401" \
    "--settle nan" "--interval inf" "--poll x"; do
    read -r -a words <<<"$option"
    "$watch" 'D:\SF\WHO.CFG' "${words[@]}" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 2 ] || fail "'$option' gave status $status"
    grep -q "^usage: nodalyx-watch" "$work/err" || fail "'$option' printed no usage"
    [ -s "$work/out" ] && fail "'$option' wrote to standard output: $(cat "$work/out")"
done

# A stop signal as soon as the watcher's program runs: the moment its signal mask shows the
# signals held (a signal that lands inside the exec itself, before any of the program runs,
# ends any program), then after a growing delay through its start-up, with and without --poll.
# (SIGHUP asks for a reload instead: watch_reload_test.sh.)
signals=(TERM INT QUIT USR1 USR2)
held() {  # held PID: the process runs the watcher and SIGTERM is in its blocked set
    local first="" key value
    { IFS= read -r -d '' first <"/proc/$1/cmdline"; } 2>/dev/null
    [ "$first" = "$watch" ] || return 1
    while read -r key value; do
        [ "$key" = SigBlk: ] && return $(((0x$value & 0x4000) == 0))
    done <"/proc/$1/status" 2>/dev/null
    return 1
}
ended_by_signal=0
for ((try = 0; try < tries; try++)); do
    polling=()
    ((try % 2)) && polling=(--poll 0.5)
    "$watch" 'D:\SF\WHO.CFG' "${polling[@]}" >/dev/null 2>&1 &
    pid=$!
    for ((spin = 0; spin < 100000; spin++)); do held "$pid" && break; done
    for ((delay = 0; delay < (try % 10) * 200; delay++)); do :; done
    kill -"${signals[try % 5]}" "$pid"
    wait "$pid"
    status=$?
    if [ "$status" != 0 ]; then
        ended_by_signal=$((ended_by_signal + 1))
        echo "SIG${signals[try % 5]} ${polling[*]} gave status $status"
    fi
done
echo "early stop signals: $((tries - ended_by_signal)) of $tries exited with status 0"
[ "$ended_by_signal" = 0 ] || fail "$ended_by_signal of $tries early stop signals did not end with status 0"

# The work folder removed and made again, and renamed away with a copy put in its place,
# while the watcher runs: the next change is rebuilt within a second.
# --verbose: a line for every rebuild, which the shakes below count.
"$watch" 'D:\SF\WHO.CFG' --settle 20 --verbose >"$work/log" 2>&1 &
watcher=$!
eventually grep -q "rebuilt 4 nodes" "$work/log" || fail "no first rebuild: $(cat "$work/log")"
cp -a "$board/D/SF" "$work/SF.saved"
for shake in "removed and made again" "renamed away, a copy renamed in"; do
    before=$(rebuilds)
    if [ "$shake" = "removed and made again" ]; then
        # (the watcher's rebuilds may put a file back while rm works: remove until gone)
        while [ -e "$board/D/SF" ]; do rm -rf "$board/D/SF" 2>/dev/null; done
        sleep 0.2
        mkdir "$board/D/SF"
    else
        mv "$board/D/SF" "$work/SF.away.$before"
        mkdir "$board/D/SF"
    fi
    # The folder's contents come back whole, each by rename, as the watcher may run meanwhile.
    cp -a "$work/SF.saved" "$work/SF.copy"
    mv "$work/SF.copy"/* "$board/D/SF/"
    rmdir "$work/SF.copy"
    eventually more_rebuilds_than "$before" || fail "$shake: no rebuild after the folder came back"
    sleep 0.3
    # Node 1 had Ann (user index 0); now Bob (index 1) is there.
    cp "$display/sfnod1.bbs" "$work/sfnod1.before"
    started=$EPOCHREALTIME
    printf '\001\000D' | dd of="$board/D/SF/SFWHOSON.DAT" conv=notrunc status=none
    for _ in $(seq 1 200); do
        cmp -s "$work/sfnod1.before" "$display/sfnod1.bbs" || break
        sleep 0.005
    done
    took=$(((${EPOCHREALTIME/./} - ${started/./}) / 1000))
    echo "$shake: the next change rebuilt in $took ms"
    cmp -s "$work/sfnod1.before" "$display/sfnod1.bbs" && fail "$shake: the change was not rebuilt"
    [ "$took" -lt 1000 ] || fail "$shake: the change took $took ms to be rebuilt"
done

# Time to stop under SIGTERM once running.
started=$EPOCHREALTIME
kill -TERM "$watcher"
wait "$watcher"
status=$?
watcher=""
echo "stopped $((((${EPOCHREALTIME/./} - ${started/./}) / 1000))) ms after SIGTERM"
[ "$status" = 0 ] || fail "exit status after SIGTERM was $status"

finish "nodalyx-watch resilience"
