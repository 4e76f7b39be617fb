#!/usr/bin/env bash
# nodalyx-watch writing to systemd's journal: a stream is the journal when JOURNAL_STREAM names
# its device and inode, each stream asked on its own. A line there has no timestamp and begins
# with its syslog level: <3> a failure, <4> polling instead of change notices, <6> the rest.
# Anywhere else (a file the variable does not name, the --log file) lines keep their stamps.
#   journal_test.sh NODALYX_WATCH MAKE_BOARD BOARD_TXT
set -u
watch=$1
make_board=$2
source "$(dirname "$0")/harness.sh"
board="$work/board"
export NODALYX_DRIVE_D="$board/D"
"$make_board" "$3" "$board" >/dev/null || exit 1
# Node 3 reads a DOOR.SYS that is not there: a failure in every run.
rm "$board/D/SF/NODE3/DOOR.SYS"
stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4} '

stream_of() { stat -c '%d:%i' "$1"; }

# Runs the watcher with the environment given until its log in FILE says it rebuilt, then
# stops it.
run_until_rebuilt() {  # run_until_rebuilt FILE COMMAND... (redirections made by the caller)
    local file=$1
    shift
    "$@" &
    watcher=$!
    eventually grep -q rebuilt "$file" || fail "no rebuild: $(cat "$file")"
    kill -TERM "$watcher"
    wait "$watcher"
    watcher=""
}

# Both streams the journal. The watcher runs as an unprivileged user for whom node 3's folder
# cannot be listed, so that it cannot be watched either and is polled.
as_user=()
if [ "$(id -u)" = 0 ]; then
    if command -v setpriv >/dev/null 2>&1; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        as_user=(skip)
    fi
fi
if [ "${as_user[0]:-}" = skip ]; then
    echo "setpriv is not installed: the failure and polling levels were not run"
else
    chmod 0755 "$work"
    chmod -R a+rwX "$board"
    chmod 0333 "$board/D/SF/NODE3"
    : >"$work/journal"
    run_until_rebuilt "$work/journal" env JOURNAL_STREAM="$(stream_of "$work/journal")" \
        "${as_user[@]}" "$watch" 'D:\SF\WHO.CFG' >>"$work/journal" 2>&1
    chmod 0755 "$board/D/SF/NODE3"
    lines=$(cat "$work/journal")
    grep -q '^<6>nodalyx-watch .* watching D:.SF.WHO.CFG' <<<"$lines" || fail "no <6> start line: $lines"
    grep -q '^<6>rebuilt 4 nodes' <<<"$lines" || fail "no <6> rebuild line: $lines"
    grep -q '^<3>node 3: ' <<<"$lines" || fail "node 3's failure is not at level 3: $lines"
    grep -q '^<4>cannot watch .*NODE3 (inotify_add_watch: Permission denied); polling' <<<"$lines" ||
        fail "polling instead of change notices is not at level 4: $lines"
    grep -qv '^<[346]>' <<<"$lines" && fail "a line without its level: $lines"
    grep -Eq "$stamp|^<.>[0-9]{4}-" <<<"$lines" && fail "a timestamp on the journal: $lines"
fi

# Only standard output is the journal: the failures on standard error keep their stamps.
: >"$work/out"
run_until_rebuilt "$work/out" env JOURNAL_STREAM="$(stream_of "$work/out")" \
    "$watch" 'D:\SF\WHO.CFG' >>"$work/out" 2>"$work/err"
grep -q '^<6>rebuilt 4 nodes' "$work/out" || fail "standard output is not the journal: $(cat "$work/out")"
grep -Eq "${stamp}node 3: " "$work/err" && ! grep -q '^<' "$work/err" ||
    fail "standard error, a file, lost its stamps: $(cat "$work/err")"

# A variable that names another stream, or names none: stamps and no levels.
: >"$work/other"
: >"$work/file"
own=$(stream_of "$work/file")
device=${own%:*}
inode=${own#*:}
for value in "$(stream_of "$work/other")" "$((device + 1)):$inode" "$device:$((inode + 1))" \
    "${own}x" "x$own" ":$inode" "$device" "$own:" "" "x:y"; do
    : >"$work/file"  # emptied, the same file
    run_until_rebuilt "$work/file" env JOURNAL_STREAM="$value" \
        "$watch" 'D:\SF\WHO.CFG' >>"$work/file" 2>&1
    grep -Eq "${stamp}rebuilt 4 nodes" "$work/file" && ! grep -q '^<' "$work/file" ||
        fail "JOURNAL_STREAM=$value made a file the journal: $(cat "$work/file")"
done

# --log: a file of its own, even while standard output is the journal.
: >"$work/out"
run_until_rebuilt "$work/log" env JOURNAL_STREAM="$(stream_of "$work/out")" \
    "$watch" 'D:\SF\WHO.CFG' --log "$work/log" >>"$work/out" 2>&1
grep -Eq "${stamp}rebuilt 4 nodes" "$work/log" && grep -Eq "${stamp}node 3: " "$work/log" &&
    ! grep -q '^<' "$work/log" || fail "the --log file is written as the journal: $(cat "$work/log")"

finish "nodalyx-watch on the journal: levels, no stamps; elsewhere stamps"
