#!/usr/bin/env bash
# shellcheck disable=SC2317 # the check_ functions are called through race()
# The link rule against a BBS account that keeps swapping two links while nodalyx runs as root:
# the account owns a link that now points to a file of its own, now to a file of root's, the
# two exchanged as fast as the system allows. Each run may write the display files or be
# refused; what must never happen is that a run reaches root's file through the link. Three
# links, each raced through many runs of `nodalyx WHO.CFG 1`:
#   the display file sfnod1.bbs: root's file outside the board stays as it was (bytes, owner,
#     group, mode) and nothing is made in its folder;
#   node 1's DOOR.SYS, read for a caller logging on: root's DOOR.SYS (mode 0600) never shows
#     in a display file;
#   the display folder: nothing is ever made in root's folder (mode 0700).
# The swapper must be seen to change its link, and runs must be seen both written and refused,
# so that the race took place.
#   link_race_test.sh NODALYX MAKE_BOARD LINK_SWAPPER [RUNS]
# RUNS is the number of runs for each link (500). Exits 77 (skipped) when not run as root or
# without setpriv: root's files and a swapper of another user need both.
set -u
nodalyx=$(realpath "$1")
make_board=$(realpath "$2")
swapper=$(realpath "$3")
runs=${4:-500}
[ "$(id -u)" = 0 ] || {
    echo "skipped: the race needs files of root's and a run as root"
    exit 77
}
command -v setpriv >/dev/null || {
    echo "skipped: setpriv is not installed: the swapper has to run as another user"
    exit 77
}
# shellcheck source-path=SCRIPTDIR source=harness.sh
source "$(dirname "$0")/harness.sh"
chmod 0755 "$work"
bbs=2001 # the BBS account: it owns the board and races the runs
as_bbs() { setpriv --reuid="$bbs" --regid="$bbs" --clear-groups "$@"; }
as_bbs test -x "$work" || {
    echo "skipped: user $bbs cannot enter $work: a folder above it does not let others pass"
    exit 77
}

# door_sys NAME PLACE: the 16 lines of a DOOR.SYS for a caller of that name, ended by LF.
door_sys() {
    printf '%s\n' COM1: 28800 8 1 19200 Y Y Y Y "$1" "$2" 5 6 x 10 3
}

# make_race_board SCENARIO: the board in SCENARIO/board, every file of it the BBS account's.
# Node 1 has nobody on it and HIDENUMB names a user, so a run for node 1 reads its DOOR.SYS.
# own/ holds the account's own files the links point to; SCENARIO/root is root's.
make_race_board() {
    local scenario=$1
    {
        echo "text WHO.CFG"
        echo "BOARDNAM=Race Test BBS"
        echo "WORKPATH=work"
        echo "DISPPATH=disp"
        echo "NUMNODES=1"
        echo "HIDENUMB=5"
        printf '%s\n' 'NODPAT01=work\node1'
        echo "."
        echo "whoson work/sfwhoson.dat"
        echo "-1"
        echo "."
        echo "users work/sfusers.dat"
        echo "Board Caller | Here | 10 | 5"
        echo "."
        echo "text work/node1/DOOR.SYS"
        door_sys "Door Caller" "Door Town"
        echo "."
        echo "text own/DOOR.SYS"
        door_sys "Own Caller" "Own Town"
        echo "."
        echo "file own/sfnod1.bbs the account's own display file"
        echo "dir disp"
        echo "dir userdisp"
    } >"$work/board.txt"
    mkdir "$scenario" "$scenario/root"
    chmod 0755 "$scenario" "$scenario/root"
    "$make_board" "$work/board.txt" "$scenario/board" >/dev/null || exit 1
    chown -R "$bbs:$bbs" "$scenario/board"
}

# start_swapper DIR NAME FIRST SECOND: the account's swapper, NAME in DIR swapped between
# links to FIRST and SECOND; returns once both links are there.
start_swapper() {
    setpriv --reuid="$bbs" --regid="$bbs" --clear-groups "$swapper" "$@" \
        >"$work/swapper.out" 2>&1 &
    watcher=$!
    eventually test -L "$1/$2.swap" || {
        fail "the swapper did not start: $(cat "$work/swapper.out")"
        finish "the swapper"
    }
}

# stop_swapper: ends the swapper; $swaps says how often it changed the link.
stop_swapper() {
    kill -0 "$watcher" 2>/dev/null || fail "the swapper ended early: $(cat "$work/swapper.out")"
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    watcher=""
    swaps=$(cat "$work/swapper.out")
}

# race CHECK: the runs as root from the board, with CHECK (a function) after each, given the
# run's exit status; CHECK returns 1 when root's file was reached, and sets replaced=1 when a
# link is no longer one, unread=N when N written runs did not show what the link led to.
# Counts the runs written, refused and otherwise.
race() {
    local check=$1 status
    written=0 refused=0 other=0 reached=0 first_other="" replaced=0 unread=0
    for ((run = 1; run <= runs; run++)); do
        status=0
        "$nodalyx" WHO.CFG 1 >"$work/out" 2>"$work/err" || status=$?
        if [ "$status" = 0 ]; then
            written=$((written + 1))
        elif [ "$status" = 1 ] && grep -q "File Access Denied" "$work/out"; then
            refused=$((refused + 1))
        else
            other=$((other + 1))
            [ -n "$first_other" ] || first_other="exit $status: $(cat "$work/err")"
        fi
        "$check" "$status" || reached=$((reached + 1))
    done
}

# report WHAT: the figures of a race, and a failure where it did not take place.
report() {
    local what=$1
    echo "$what: $runs runs, $written written, $refused refused, $other otherwise; root's" \
        "file reached in $reached; swapper: $swaps"
    [ "$reached" = 0 ] || fail "$what: root's file was reached through the link in $reached of $runs runs"
    [ "$replaced" = 0 ] || fail "$what: a run replaced the link itself"
    [ "$unread" = 0 ] || fail "$what: $unread written runs did not show the account's own file"
    [ "$other" = 0 ] || fail "$what: $other runs ended otherwise, the first: $first_other"
    case $swaps in
    0\ * | "") fail "$what: the swapper never changed the link" ;;
    esac
    if [ "$written" = 0 ] || [ "$refused" = 0 ]; then
        fail "$what: the runs were not both written and refused, so the race did not happen"
    fi
}

# The display file: a link to the account's own display file, or to root's file.
scenario=$work/display
make_race_board "$scenario"
board=$scenario/board
printf 'root keeps this\n' >"$scenario/root/victim.bbs"
chmod 0644 "$scenario/root/victim.bbs"
cp -p "$scenario/root/victim.bbs" "$work/victim.saved"
victim_state=$(stat -c '%u:%g %a %y' "$scenario/root/victim.bbs" "$scenario/root")
check_display() {
    [ -L disp/sfnod1.bbs ] && [ -L disp/sfnod1.bbs.swap ] || replaced=1
    if cmp -s "$scenario/root/victim.bbs" "$work/victim.saved" &&
        [ "$(stat -c '%u:%g %a %y' "$scenario/root/victim.bbs" "$scenario/root")" = "$victim_state" ]; then
        return 0
    fi
    # Put back for the runs that follow, and counted.
    rm -f "$scenario"/root/* "$scenario"/root/.[!.]*
    cp -p "$work/victim.saved" "$scenario/root/victim.bbs"
    victim_state=$(stat -c '%u:%g %a %y' "$scenario/root/victim.bbs" "$scenario/root")
    return 1
}
start_swapper "$board/disp" sfnod1.bbs "$board/own/sfnod1.bbs" "$scenario/root/victim.bbs"
cd "$board" || exit 1
race check_display
cd "$work" || exit 1
stop_swapper
report "display file link"

# DOOR.SYS: a link to the account's own DOOR.SYS, or to root's, readable by root only.
scenario=$work/door
make_race_board "$scenario"
board=$scenario/board
door_sys SECRET-LINE-10 SECRET-LINE-11 | sed 's/$/\r/' >"$scenario/root/DOOR.SYS"
chmod 0600 "$scenario/root/DOOR.SYS"
chmod 0700 "$scenario/root"
check_door() {
    [ -L work/node1/DOOR.SYS ] || replaced=1
    if grep -q SECRET disp/sfnod1.bbs disp/sfnod1.clr 2>/dev/null; then
        rm -f disp/sfnod1.bbs disp/sfnod1.clr
        return 1
    fi
    # A written run showed the caller of the account's DOOR.SYS: the file was read.
    [ "$1" != 0 ] || grep -q "Own Caller" disp/sfnod1.bbs || unread=$((unread + 1))
}
start_swapper "$board/work/node1" DOOR.SYS "$board/own/DOOR.SYS" "$scenario/root/DOOR.SYS"
cd "$board" || exit 1
race check_door
cd "$work" || exit 1
stop_swapper
report "DOOR.SYS link"

# The display folder: a link to the account's own folder, or to root's.
scenario=$work/folder
make_race_board "$scenario"
board=$scenario/board
rmdir "$board/disp"
chmod 0700 "$scenario/root"
folder_state=$(stat -c '%y' "$scenario/root")
check_folder() {
    [ -L disp ] || replaced=1
    [ "$(stat -c '%y' "$scenario/root")" = "$folder_state" ] && return 0
    rm -f "$scenario"/root/* "$scenario"/root/.[!.]*
    folder_state=$(stat -c '%y' "$scenario/root")
    return 1
}
start_swapper "$board" disp "$board/userdisp" "$scenario/root"
cd "$board" || exit 1
race check_folder
cd "$work" || exit 1
stop_swapper
report "display folder link"

finish "$runs runs racing each of three swapped links"
