#!/usr/bin/env bash
# nodalyx-watch on a board it sees through a FUSE mount (bindfs), as through a share: the BBS
# writes to the folder underneath, which inotify on the mount never reports. The watcher says
# in its log that it polls the folder, brings every display file up to date within a poll and
# a rebuild of a write, and sees a second write of the same size made within the same whole
# second, in the who's-online file (compared by content at every poll) and in a user file too
# large for that (compared by content while its time is that recent); with --poll as well; and
# through a mount that keeps file sizes for long, a file grown underneath is read to its end.
# Prints the time from a write underneath to every display file current.
#   share_test.sh NODALYX NODALYX_WATCH MAKE_BOARD BOARD_TXT
# Exits 77 (skipped), saying why, when it cannot mount; .ci/run installs bindfs.
set -u
nodalyx=$1
watch=$2
make_board=$3
if [ "$(id -u)" != 0 ]; then
    echo "skipped: not root (the test mounts a FUSE file system with bindfs, which needs root)"
    exit 77
fi
command -v bindfs >/dev/null || { echo "skipped: no bindfs on PATH (apt-get install bindfs fuse3)"; exit 77; }
[ -c /dev/fuse ] || { echo "skipped: no /dev/fuse (FUSE is not available here)"; exit 77; }
source "$(dirname "$0")/harness.sh"
under="$work/under"    # the BBS's own folder
mount="$work/mount"    # the same folder as the watcher sees it
cached="$work/cached"  # and through a mount that keeps file sizes for 10 s
display="$under/D/SF/DISPLAY"
notifier=""
# Never a mount left behind: the watcher ends first, as its files are open on the mount.
cleanup() {
    local at
    [ -n "$watcher" ] && kill "$watcher" 2>/dev/null && wait "$watcher" 2>/dev/null
    [ -n "$notifier" ] && kill "$notifier" 2>/dev/null && wait "$notifier" 2>/dev/null
    for at in "$mount" "$cached"; do
        if mountpoint -q "$at" 2>/dev/null; then
            fusermount3 -u "$at" 2>/dev/null || umount "$at" 2>/dev/null || umount -l "$at"
        fi
    done
    mountpoint -q "$mount" 2>/dev/null || mountpoint -q "$cached" 2>/dev/null || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
mkdir "$under" "$mount" "$cached"
"$make_board" "$4" "$under" >/dev/null || exit 1
# A user file over the size compared at every poll (64 KiB): 224 records of 315 bytes.
truncate -s $((224 * 315)) "$under/D/SF/SFUSERS.DAT"
if ! bindfs "$under" "$mount" 2>"$work/bindfs.err"; then
    echo "skipped: bindfs could not mount: $(cat "$work/bindfs.err")"
    exit 77
fi
export NODALYX_DRIVE_D="$mount/D"

now_ms() { date +%s%3N; }
# Node 1's who's-online record written in place: caller index 0 (Ann) or 1 (Bob), status D.
put_on_node_1() { printf "\\00$1\\000D" | dd of="$under/D/SF/SFWHOSON.DAT" conv=notrunc status=none; }
# Ann's name (11 bytes, at byte 1 of her record) written in place.
name_ann() { printf '%s' "$1" | dd of="$under/D/SF/SFUSERS.DAT" bs=1 seek=1 conv=notrunc status=none; }
# Whether every display file shows TEXT (yes) or none does (no).
display_shows() {
    local text=$1 want=$2 file
    for file in "$display"/sfnod[1-4].bbs "$display"/sfnod[1-4].clr; do
        if grep -q "$text" "$file"; then [ "$want" = yes ] || return 1; else [ "$want" = no ] || return 1; fi
    done
}
# Waits up to 5 s for every display file to show TEXT or not, and says how long it took.
took=0
until_display_shows() {
    local started
    started=$(now_ms)
    eventually display_shows "$1" "$2" || return 1
    took=$(($(now_ms) - started))
}
expect_same_as_nodalyx() {
    local n
    rm -rf "$work/copy"
    cp -a "$under" "$work/copy"
    for n in 1 2 3 4; do
        NODALYX_DRIVE_D="$work/copy/D" "$nodalyx" 'D:\SF\WHO.CFG' "$n" >/dev/null 2>&1
        cmp -s "$work/copy/D/SF/DISPLAY/sfnod$n.bbs" "$display/sfnod$n.bbs" &&
            cmp -s "$work/copy/D/SF/DISPLAY/sfnod$n.clr" "$display/sfnod$n.clr" || return 1
    done
}

# What the test rests on: inotify on the mount tells of a write through it, never of one
# underneath.
if command -v inotifywait >/dev/null; then
    inotifywait -m -e modify,close_write,create,moved_to "$mount/D/SF" >"$work/notices" 2>"$work/notifier" &
    notifier=$!
    eventually grep -q "Watches established" "$work/notifier" || fail "inotifywait did not start"
    printf 'x' >>"$under/D/SF/PROBE.TXT"
    sleep 0.5
    [ -s "$work/notices" ] && fail "inotify on the mount told of a write underneath: $(cat "$work/notices")"
    printf 'x' >>"$mount/D/SF/PROBE.TXT"
    eventually grep -q PROBE.TXT "$work/notices" || fail "inotify on the mount missed a write through it"
    kill "$notifier"
    wait "$notifier" 2>/dev/null
    notifier=""
    rm -f "$under/D/SF/PROBE.TXT"
else
    echo "note: no inotifywait, so the mount's silence is not checked"
fi

# Both writes are forced to the whole second ahead, so that both fall in it even when the
# first reaches the watcher late: through the mount's cache of file times (a second) and a poll.
same_second_writes() {  # same_second_writes LABEL
    local second
    put_on_node_1 0  # Ann on node 1 first, so that the first write below changes what is shown
    until_display_shows "Ann Example" yes || fail "$1: Ann not back on node 1"
    second=$(($(date +%s) + 1))
    put_on_node_1 1
    touch -m -d "@$second" "$under/D/SF/SFWHOSON.DAT"
    until_display_shows "Ann Example" no || fail "$1: the first write to sfwhoson.dat not seen"
    put_on_node_1 0
    touch -m -d "@$second" "$under/D/SF/SFWHOSON.DAT"
    until_display_shows "Ann Example" yes ||
        fail "$1: a second sfwhoson.dat write of the same size in the same second not seen"
    second=$(($(date +%s) + 1))
    name_ann "Amy Example"
    touch -m -d "@$second" "$under/D/SF/SFUSERS.DAT"
    until_display_shows "Amy Example" yes || fail "$1: the first write to sfusers.dat not seen"
    name_ann "Ann Example"
    touch -m -d "@$second" "$under/D/SF/SFUSERS.DAT"
    until_display_shows "Ann Example" yes ||
        fail "$1: a second sfusers.dat write of the same size in the same second not seen"
    eventually expect_same_as_nodalyx || fail "$1: the display files differ from what nodalyx writes"
}

for mode in "notices" "--poll 0.5"; do
    options=(--settle 20)
    [ "$mode" = notices ] || options+=($mode)
    "$watch" 'D:\SF\WHO.CFG' "${options[@]}" >"$work/log" 2>&1 &
    watcher=$!
    eventually grep -q "rebuilt 4 nodes" "$work/log" || fail "$mode: no first rebuild: $(cat "$work/log")"
    if [ "$mode" = notices ]; then
        polled="which gives no notice of changes made elsewhere: polling it every second"
    else
        polled="whose file times may be late: its small files are compared by their content"
    fi
    for folder in "$mount/D/SF" "$mount/D/SF/NODE3"; do
        [ "$(grep -cF "$folder is on a FUSE file system (sshfs, bindfs, virtiofs), $polled" "$work/log")" = 1 ] ||
            fail "$mode: the log does not say once that $folder is polled: $(cat "$work/log")"
    done

    # From a write underneath to every display file current, five times.
    times=()
    for trial in 1 2 3 4 5; do
        sleep 0.$((RANDOM % 10))  # at another moment of the poll each time
        if ((trial % 2)); then put_on_node_1 1; want=no; else put_on_node_1 0; want=yes; fi
        if until_display_shows "Ann Example" "$want"; then
            times+=("$took")
            limit=$([ "$mode" = notices ] && echo 1000 || echo 500)
            # A poll, the settle time and a rebuild, with room for a busy machine.
            [ "$took" -le $((limit + 500)) ] || fail "$mode: a write took $took ms to reach the display files"
        else
            fail "$mode: write $trial not seen"
        fi
    done
    echo "$mode: from a write underneath to every display file current: ${times[*]} ms"
    eventually expect_same_as_nodalyx || fail "$mode: the display files differ from what nodalyx writes"

    same_second_writes "$mode"
    kill -TERM "$watcher"
    wait "$watcher"
    status=$?
    watcher=""
    [ "$status" = 0 ] || fail "$mode: exit status after SIGTERM was $status"
done

# A mount that keeps file sizes for 10 s, as sshfs or NFS may: a who's-online file grown
# underneath just after the watcher's look is read to its new end at the next look, though the
# size the mount gives at the open is the old one (a read past that end brings it up to date).
if command -v inotifywait >/dev/null; then
    bindfs -o attr_timeout=10,entry_timeout=10 "$under" "$cached" || fail "bindfs could not mount again"
    NODALYX_DRIVE_D="$cached/D" "$watch" 'D:\SF\WHO.CFG' --settle 20 >"$work/log" 2>&1 &
    watcher=$!
    eventually grep -q "rebuilt 4 nodes" "$work/log" || fail "cached: no first rebuild: $(cat "$work/log")"
    whoson="$under/D/SF/SFWHOSON.DAT"
    tail -c 6 "$whoson" >"$work/node4"
    truncate -s 18 "$whoson"  # node 4's record (Bob) cut off
    until_display_shows "Bob Sample" no || fail "cached: the shorter sfwhoson.dat not seen"
    # The watcher's looks, as the folder underneath sees them: the file closed after reading.
    inotifywait -m -e close_nowrite --format %f "$under/D/SF" >"$work/looks" 2>"$work/notifier" &
    notifier=$!
    eventually grep -q "Watches established" "$work/notifier" || fail "inotifywait did not start"
    looked() { [ "$(grep -c SFWHOSON.DAT "$work/looks")" -gt "$1" ]; }
    eventually looked 0 || fail "cached: no look at sfwhoson.dat seen"
    eventually looked "$(grep -c SFWHOSON.DAT "$work/looks")" || fail "cached: no next look seen"
    cat "$work/node4" >>"$whoson"
    if until_display_shows "Bob Sample" yes; then
        echo "cached: from a write just after a look to every display file current: $took ms"
        [ "$took" -le 1500 ] || fail "cached: the grown sfwhoson.dat took $took ms, more than a poll"
    else
        fail "cached: the grown sfwhoson.dat not seen"
    fi
    eventually expect_same_as_nodalyx || fail "cached: the display files differ from what nodalyx writes"
fi

finish "nodalyx-watch on a FUSE mount"
