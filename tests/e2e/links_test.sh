#!/usr/bin/env bash
# Symbolic links on the paths nodalyx and nodalyx-watch open, read and replace, as root and as
# an unprivileged user (setpriv): a link is followed only when its owner is root, the user
# running the program, or the owner of what it points to; owner 65534 never counts. A refused
# link is File Access Denied (exit 1) with a diagnostic naming the link and both owners, and
# what it points to stays as it was. Also: a folder that can be entered but not listed is an
# access failure (75) when a name in it has to be matched without regard to case.
#   links_test.sh NODALYX NODALYX_WATCH MAKE_BOARD
# Exits 77 (skipped) when not run as root: the links' owners are set with chown.
set -u
nodalyx=$(realpath "$1")
watch=$(realpath "$2")
make_board=$(realpath "$3")
[ "$(id -u)" = 0 ] || {
    echo "skipped: links of other owners can only be made as root"
    exit 77
}
source "$(dirname "$0")/harness.sh"
chmod 0755 "$work"
have_setpriv=1
command -v setpriv >/dev/null || have_setpriv=0

# as UID COMMAND...: runs the command as that user (root as it is).
as() {
    local uid=$1
    shift
    if [ "$uid" = 0 ]; then
        "$@"
    else
        setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"
    fi
}
# The same in place of the shell, so that the process started in the background is the program
# itself and ends when it is killed.
exec_as() {
    local uid=$1
    shift
    if [ "$uid" = 0 ]; then
        exec "$@"
    else
        exec setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"
    fi
}

# A one-node board whose caller is user record 1, owned by the user who runs it.
make_test_board() {
    local board=$1 runner=$2
    {
        echo "text WHO.CFG"
        echo "BOARDNAM=Link Test BBS"
        echo "WORKPATH=work"
        echo "DISPPATH=disp"
        echo "NUMNODES=1"
        echo "OPERMODE=C"
        echo "NODPAT01=work\\node1"
        echo "."
        echo "whoson work/sfwhoson.dat"
        echo "0 D"
        echo "."
        echo "users work/sfusers.dat"
        echo "Board Caller | Here | 10 | 5"
        echo "."
        echo "text work/node1/DOOR.SYS"
        printf '%s\n' COM1: 28800 8 1 19200 Y Y Y Y "Door Caller" "Door Town" 5 6 x 10 3
        echo "."
        echo "dir disp"
        echo "dir elsewhere"
    } >"$work/board.txt"
    "$make_board" "$work/board.txt" "$board" >/dev/null || exit 1
    chown -R "$runner:$runner" "$board"
    chmod 0777 "$board/elsewhere"
}

# check_case KIND RUNNER LINK_OWNER TARGET_OWNER EXPECTED
check_case() {
    local kind=$1 runner=$2 link_owner=$3 target_owner=$4 expected=$5
    local what="$kind link owned by $link_owner to a file of $target_owner, run by $runner"
    local board="$work/b-$kind-$runner-$link_owner-$target_owner"
    make_test_board "$board" "$runner"
    local target="$board/elsewhere/target" link shown
    case $kind in
    input)
        "$make_board" /dev/stdin "$work/users" <<<$'users sfusers.dat\nLinked Caller | There | 20 | 6\n.' >/dev/null
        cp "$work/users/sfusers.dat" "$target"
        link="$board/work/sfusers.dat"
        shown=work/sfusers.dat
        ;;
    display)
        printf 'precious' >"$target"
        link="$board/disp/sfnod1.bbs"
        shown=disp/sfnod1.bbs
        ;;
    web)
        printf 'precious' >"$target"
        link="$board/disp/status.json"
        shown=$link
        ;;
    esac
    chown "$target_owner:$target_owner" "$target"
    chmod 0666 "$target"
    cp "$target" "$work/before"
    rm -f "$link"
    ln -s "$target" "$link"
    chown -h "$link_owner:$link_owner" "$link"
    local status=0
    if [ "$kind" = web ]; then
        (cd "$board" && exec_as "$runner" "$watch" WHO.CFG --json "$board/disp/status.json" \
            >"$work/out" 2>"$work/err") &
        watcher=$!
        for _ in $(seq 1 100); do
            grep -q "rebuilt" "$work/out" 2>/dev/null && break
            sleep 0.05
        done
        sleep 0.1
        kill "$watcher" 2>/dev/null
        wait "$watcher" 2>/dev/null
        watcher=""
        cat "$work/out" >>"$work/err"
    else
        (cd "$board" && as "$runner" "$nodalyx" WHO.CFG 1 >"$work/out" 2>"$work/err") || status=$?
    fi
    [ -L "$link" ] || fail "$what: the link itself was replaced"
    if [ "$expected" = follow ]; then
        case $kind in
        input)
            [ "$status" = 0 ] || fail "$what: exit $status: $(cat "$work/err")"
            grep -q "Linked Caller" "$board/disp/sfnod1.bbs" 2>/dev/null ||
                fail "$what: the linked user file was not read"
            ;;
        display)
            [ "$status" = 0 ] || fail "$what: exit $status: $(cat "$work/err")"
            grep -q "Link Test BBS" "$target" || fail "$what: not replaced where the link points"
            ;;
        web)
            grep -q "Link Test BBS" "$target" ||
                fail "$what: the web status was not written where the link points: $(cat "$work/err")"
            ;;
        esac
    else
        cmp -s "$target" "$work/before" || fail "$what: the target was changed"
        # The watcher's log cuts long texts; nodalyx's diagnostic is checked whole.
        local said="symbolic link $shown is owned by user $link_owner and points to $target, owned by user $target_owner"
        [ "$kind" = web ] && said="error 70 (permission denied): writing $link"
        grep -qF "$said" "$work/err" || fail "$what: no diagnostic naming the link and its owners: $(cat "$work/err")"
        if [ "$kind" != web ]; then
            [ "$status" = 1 ] || fail "$what: exit $status, not 1"
            grep -q "File Access Denied" "$work/out" || fail "$what: no File Access Denied screen"
            [ -e "$board/disp/sfnod1.clr" ] && fail "$what: a display file was written"
        fi
    fi
}

# runner, link owner, target owner, what happens
cases="0 0 0 follow
0 1000 0 refuse
0 1000 1000 follow
0 65534 65534 refuse
1000 1000 0 follow
1000 2000 0 refuse
1000 0 2000 follow
1000 2000 2000 follow
1000 65534 65534 refuse"
ran=0
while read -r runner link_owner target_owner expected; do
    if [ "$runner" != 0 ] && [ "$have_setpriv" = 0 ]; then continue; fi
    for kind in input display web; do
        check_case "$kind" "$runner" "$link_owner" "$target_owner" "$expected"
        ran=$((ran + 1))
    done
done <<<"$cases"

# A folder the user can enter but not list: a name that only a listing could match is 75,
# never a new empty file beside the real one.
if [ "$have_setpriv" = 1 ]; then
    board="$work/unlistable"
    make_test_board "$board" 1000
    mv "$board/work/sfwhoson.dat" "$board/work/SfWhosOn.dat"
    chmod 0300 "$board/work"
    status=0
    (cd "$board" && as 1000 "$nodalyx" WHO.CFG 1 >"$work/out" 2>"$work/err") || status=$?
    chmod 0755 "$board/work"
    [ "$status" = 1 ] || fail "unlistable folder: exit $status, not 1"
    grep -q "error 75" "$work/err" || fail "unlistable folder: not error 75: $(cat "$work/err")"
    [ -e "$board/work/sfwhoson.dat" ] && fail "unlistable folder: a new sfwhoson.dat was made"
else
    echo "setpriv is not installed: the unprivileged cases were skipped"
fi

finish "$ran link cases and the unlistable folder"
