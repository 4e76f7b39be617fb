#!/usr/bin/env bash
# Replacing a display file keeps its owner, group and mode where the system allows, on the real
# file system, run as root and as two accounts that share a group: the BBS account (user 2001,
# group 2000) and the watcher's account (user 2002, group 2002, with group 2000 besides).
#   a BBS and a watcher taking turns: a run by either keeps the group 2000 and the mode 0664,
#     so that the other's next run succeeds too (the owner may become the one who ran);
#   set-user-ID and set-group-ID bits are never carried over, by root or by an account;
#   root keeps the owner and the group exactly;
#   a new display file in a set-group-ID folder has the folder's group.
#   owners_test.sh NODALYX MAKE_BOARD
# Exits 77 (skipped) when not run as root or without setpriv: the files' owners are set with
# chown and the accounts' runs need setpriv.
set -u
nodalyx=$(realpath "$1")
make_board=$(realpath "$2")
[ "$(id -u)" = 0 ] || {
    echo "skipped: files of other owners can only be made as root"
    exit 77
}
command -v setpriv >/dev/null || {
    echo "skipped: setpriv is not installed: the runs of the two accounts need it"
    exit 77
}
# shellcheck source-path=SCRIPTDIR source=harness.sh
source "$(dirname "$0")/harness.sh"
chmod 0755 "$work"
bbs=2001
viewer=2002
group=2000

# as UID COMMAND...: runs the command as root (0), the BBS account or the watcher's account.
as() {
    local uid=$1
    shift
    case $uid in
    0) "$@" ;;
    "$bbs") setpriv --reuid="$bbs" --regid="$group" --clear-groups "$@" ;;
    "$viewer") setpriv --reuid="$viewer" --regid="$viewer" --groups="$group" "$@" ;;
    esac
}
# user UID: who that is, for messages.
user() {
    case $1 in
    0) echo root ;;
    *) echo "user $1" ;;
    esac
}
as "$bbs" test -x "$work" || {
    echo "skipped: user $bbs cannot enter $work: a folder above it does not let others pass"
    exit 77
}

cat >"$work/board.txt" <<'BOARD'
text WHO.CFG
BOARDNAM=Owners Test BBS
WORKPATH=work
DISPPATH=disp
NUMNODES=1
.
whoson work/sfwhoson.dat
0 D
.
users work/sfusers.dat
Board Caller | Here | 10 | 5
.
dir disp
BOARD
"$make_board" "$work/board.txt" "$work/template" >/dev/null || exit 1
chmod -R u=rwX,go=rX "$work/template"
chown "$bbs:$group" "$work/template/disp"
chmod 0775 "$work/template/disp"
boards=0

# new_board [OWNER:GROUP MODE]: a fresh copy of the board in $board; with an owner and mode,
# display files of node 1 are there already, owned and with the mode given.
new_board() {
    boards=$((boards + 1))
    board=$work/board$boards
    cp -a "$work/template" "$board"
    [ $# = 0 ] && return
    local file
    for file in "$board/disp/sfnod1.bbs" "$board/disp/sfnod1.clr"; do
        printf 'an old display file\r\n' >"$file"
        chown "$1" "$file"
        chmod "$2" "$file"
    done
}

# run_node UID: a run for node 1 as that user; fails unless it wrote its files.
run_node() {
    local status=0
    (cd "$board" && as "$1" "$nodalyx" WHO.CFG 1 >"$work/out" 2>"$work/err") || status=$?
    [ "$status" = 0 ] || fail "run as $(user "$1") on $board: exit $status: $(cat "$work/err")"
    [ "$status" != 0 ] || grep -q "Owners Test BBS" "$board/disp/sfnod1.bbs" || {
        fail "run as $(user "$1") on $board: the display file was not written"
        status=1
    }
    return "$status"
}

# owners: the owner, group and mode of both display files, one line each.
owners() {
    stat -c '%u:%g %a' "$board/disp/sfnod1.bbs" "$board/disp/sfnod1.clr"
}

# A BBS and a watcher taking turns, the watcher first: each run succeeds, and after it each
# file has the group 2000 and the mode 0664, its owner is the old one or the one who ran, and
# the other account can read and write it. The rounds stop at the first run that fails.
new_board "$bbs:$group" 0664
runner=$viewer
for round in $(seq 1 10); do
    other=$((runner == bbs ? viewer : bbs))
    before=$(owners)
    run_node "$runner" || break
    after=$(owners)
    while read -r old && read -r new <&3; do
        case ${new%% *} in
        "${old%%:*}:$group" | "$runner:$group") ;;
        *) fail "round $round, run as user $runner: owner and group went from ${old%% *} to ${new%% *}" ;;
        esac
        [ "${new#* }" = 664 ] || fail "round $round, run as user $runner: mode ${new#* }, not 664"
    done <<<"$before" 3<<<"$after"
    for file in "$board/disp/sfnod1.bbs" "$board/disp/sfnod1.clr"; do
        # shellcheck disable=SC2016 # the file is the inner shell's $1
        as "$other" sh -c 'test -r "$1" && test -w "$1"' sh "$file" ||
            fail "round $round: user $other cannot read and write $file ($(stat -c '%u:%g %a' "$file"))"
    done
    runner=$other
done

# Set-user-ID and set-group-ID bits are dropped, the permission bits kept, whoever runs.
for runner in 0 "$viewer"; do
    new_board "$bbs:$group" 6777
    run_node "$runner" || continue
    while read -r owner mode; do
        [ "$mode" = 777 ] || fail "6777 replaced by $(user "$runner"): mode $mode, not 777 ($owner)"
    done <<<"$(owners)"
done

# Root keeps the owner and group exactly, and the mode.
while read -r owner mode; do
    new_board "$owner" "$mode"
    run_node 0 || continue
    while read -r kept; do
        [ "$kept" = "$owner $mode" ] || fail "replaced by root: $kept, not $owner $mode"
    done <<<"$(owners)"
done <<<"$bbs:$group 664
$viewer:$viewer 600
65534:65534 644"

# A new display file in a set-group-ID folder has the folder's group.
for runner in 0 "$viewer"; do
    new_board
    chmod 2775 "$board/disp"
    run_node "$runner" || continue
    while read -r owner mode; do
        [ "${owner#*:}" = "$group" ] ||
            fail "new file made by $(user "$runner") in a set-group-ID folder: $owner $mode"
    done <<<"$(owners)"
done

finish "owners, groups and modes of replaced and new display files"
