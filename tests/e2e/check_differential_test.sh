#!/usr/bin/env bash
# nodalyx --check against the runs it stands for. Random boards from a fixed seed, each with at
# most one defect from the table of kinds below, are checked with `nodalyx --check CONFIG N` on
# one copy and run with `nodalyx CONFIG N` on another, both as an unprivileged user (the BBS
# account, user 2001 of group 2000), since root passes every permission check. Then:
#   every board whose run fails has an error from the check;
#   for the kinds marked "idle", the node is then made free of its caller and run again, and
#     when that run fails the check must have had an error too: it stands for every run the
#     node makes, not only the one now;
#   a board whose check has an error has a failing run, but for the kinds marked "idle" or
#     "later", where the check sees what a later run will fail on;
#   a failure of a run the check tries is not listed beside the error that explains it;
#   the check ends with 0 or 1 and changes nothing.
#   check_differential_test.sh NODALYX MAKE_BOARD [BOARDS]
# Exits 77 (skipped) when not run as root or without setpriv: the boards' files of other owners
# are made with chown, and the programs run as the BBS account through setpriv.
set -u
nodalyx=$(realpath "$1")
make_board=$(realpath "$2")
boards=${3:-300}
[ "$(id -u)" = 0 ] || {
    echo "skipped: files of other owners can only be made as root"
    exit 77
}
command -v setpriv >/dev/null || {
    echo "skipped: setpriv is not installed: the programs run as the BBS account through it"
    exit 77
}
# shellcheck source-path=SCRIPTDIR source=harness.sh
source "$(dirname "$0")/harness.sh"
chmod 0755 "$work"
bbs=2001
group=2000
other=2003
nobody=65534
as_bbs=(setpriv --reuid="$bbs" --regid="$group" --clear-groups)
"${as_bbs[@]}" test -x "$work" || {
    echo "skipped: user $bbs cannot enter $work: a folder above it does not let others pass"
    exit 77
}
# Drives the boards do not map stay unmapped.
while read -r variable; do unset "$variable"; done < <(env | sed -n 's/^\(NODALYX_[A-Z_]*\)=.*/\1/p')
long_name=$(printf 'd%.0s' $(seq 250))
RANDOM=20240611 # the fixed seed: the same boards on every run

# The kinds of defect: NAME:WHEN, WHEN being "now" when a run fails at once (or never), "idle"
# when a run may fail only once the node has no caller (its DOOR.SYS is read then), "later"
# when the check reports what the BBS reads otherwise than the sysop wrote it.
kinds=(
    none:now none:now node_above:now numnodes_spaced:now
    workpath_missing:now disppath_missing:now unmapped_drive:now empty_node:now
    nodpat_missing:idle door_missing:idle door_short:idle title_long:now
    numnodes_100:now messag_short:now display_read_only:now whoson_32767:now
    lf_line_ends:later byte_order_mark:later
    display_dir:now display_dir_upper:now work_read_only_whoson:now work_read_only_users:now
    work_read_only_both_there:now display_link_unwritable:now display_link_untrusted:now
    display_link_nobody:now display_link_own:now disppath_wx:now hidenumb_busy_door:idle
    long_paths:now
)

# The board's random make-up, drawn before it is made.
draw() {
    nodes=$((1 + RANDOM % 4))
    node=$((1 + RANDOM % nodes))
    modes=("" S C M)
    opermode=${modes[RANDOM % 4]}
    hidenumb=""
    [ $((RANDOM % 2)) = 0 ] && hidenumb=$((1 + RANDOM % 3))
    entries=()
    for ((n = 1; n <= nodes; n++)); do
        case $((RANDOM % 3)) in
        0) entries+=("-1") ;;
        *) entries+=("$((RANDOM % 3)) D") ;;
        esac
    done
    upper_names=$((RANDOM % 2))
    old_display=$((RANDOM % 2))
    kind=${kinds[RANDOM % ${#kinds[@]}]}
    when=${kind#*:}
    kind=${kind%%:*}
    nodearg=$node
}

# The configuration's lines, as the kind has them, in the array `lines`.
config_lines() {
    local work='D:\SF' disp='D:\DISP' count=$nodes title="Differential $nodes"
    lines=()
    case $kind in
    workpath_missing) work='D:\NOWHERE' ;;
    disppath_missing) disp='D:\NOWHERE' ;;
    unmapped_drive) disp='E:\DISP' ;;
    title_long) title=$(printf 'T%.0s' $(seq 49)) ;;
    numnodes_100) count=100 ;;
    long_paths)
        work="D:$deep\\SF"
        disp="D:$deep\\DISP"
        ;;
    esac
    lines+=("BOARDNAM=$title" "WORKPATH=$work" "DISPPATH=$disp")
    if [ "$kind" = numnodes_spaced ]; then lines+=("NUMNODES = $count"); else lines+=("NUMNODES=$count"); fi
    [ -n "$opermode" ] && lines+=("OPERMODE=$opermode")
    [ -n "$hidenumb" ] && lines+=("HIDENUMB=$hidenumb")
    for ((n = 1; n <= nodes; n++)); do
        if [ "$kind" = nodpat_missing ] && [ "$n" = "$node" ]; then
            lines+=("NODPAT0$n=D:\\NONE$n")
        else
            lines+=("NODPAT0$n=D:\\N$n")
        fi
        lines+=("MESSAG0$n=Node $n is free")
    done
    [ "$kind" = messag_short ] && lines+=("MESSAG1")
    true
}

write_config() { # write_config FILE
    config_lines
    case $kind in
    lf_line_ends) printf '%s\n' "${lines[@]}" >"$1" ;;
    byte_order_mark) { printf '\357\273\277'; printf '%s\r\n' "${lines[@]}"; } >"$1" ;;
    *) printf '%s\r\n' "${lines[@]}" >"$1" ;;
    esac
}

door_sys() { # door_sys NAME: the 16 lines a run reads
    printf 'COM1:\n19200\n8\n1\n19200\nY\nY\nY\nY\n%s\nSomewhere\n555-0100\n555-0101\nsecret\n10\n3\n' "$1"
}

describe_board() { # the board's files for the board maker
    echo "whoson $1/SF/$whoson"
    for entry in "${entries[@]}"; do echo "$entry"; done
    echo "."
    echo "users $1/SF/$users"
    echo "Ann Example | Lakeside | 20 | 41"
    echo "Bob Sample | Harbour | 30 | 7"
    echo "Cy Third | Uphill | 10 | 2"
    echo "."
    for ((n = 1; n <= nodes; n++)); do
        echo "text D/N$n/DOOR.SYS"
        door_sys "Caller $n"
        echo "."
    done
    echo "dir $1/DISP"
    if [ "$old_display" = 1 ]; then
        echo "file $1/DISP/$plain old"
        echo "file $1/DISP/$colour old"
    fi
}

# Makes one copy of the board in $1, its files owned by root.
make_copy() {
    local copy=$1
    if [ "$kind" = long_paths ]; then
        # Deeper than PATH_MAX: the board maker makes the files elsewhere, and they are moved
        # in from inside the deepest folder, reached a name at a time.
        describe_board "DEEP" >"$work/board.txt"
        "$make_board" "$work/board.txt" "$copy" >/dev/null || return 1
        (cd "$copy/D" && mkdir -p "./${deep//\\//}" && for _ in $(seq 17); do cd "$long_name" || exit 1; done &&
            mv "$copy/DEEP/SF" "$copy/DEEP/DISP" .) || return 1
        rmdir "$copy/DEEP"
    else
        describe_board D >"$work/board.txt"
        "$make_board" "$work/board.txt" "$copy" >/dev/null || return 1
    fi
    write_config "$copy/D/WHO.CFG"
}

# Puts the kind's defect into the copy in $1, whose files the BBS account owns.
spoil() {
    local copy=$1 base=D
    [ "$kind" = long_paths ] && base="D${deep//\\//}"
    local sf="$copy/$base/SF" disp="$copy/$base/DISP"
    case $kind in
    door_missing) rm "$copy/D/N$node/DOOR.SYS" ;;
    door_short) door_sys "Caller $node" | head -5 >"$copy/D/N$node/DOOR.SYS" ;;
    display_read_only)
        : >"$disp/$plain"
        chmod 0444 "$disp/$plain"
        ;;
    whoson_32767) printf '\377\177D\0\0\0' | dd of="$sf/$whoson" conv=notrunc status=none ;;
    display_dir) rm -f "$disp/$plain" && mkdir "$disp/$plain" ;;
    display_dir_upper)
        rm -f "$disp/$colour"
        mkdir "$disp/SFNOD$node.CLR"
        ;;
    work_read_only_whoson) rm "$sf/$whoson" && chmod 0555 "$sf" ;;
    work_read_only_users) rm "$sf/$users" && chmod 0555 "$sf" ;;
    work_read_only_both_there) chmod 0555 "$sf" ;;
    display_link_unwritable | display_link_untrusted | display_link_nobody | display_link_own)
        rm -f "$disp/$plain"
        echo old >"$copy/target"
        case $kind in
        display_link_unwritable) chown 0:0 "$copy/target" ;; # a link root made, to root's file
        display_link_untrusted) chown "$bbs:$group" "$copy/target" ;;
        display_link_nobody) chown "$nobody:$nobody" "$copy/target" ;;
        display_link_own) chown "$bbs:$group" "$copy/target" ;;
        esac
        ln -s ../../target "$disp/$plain"
        case $kind in
        display_link_untrusted) chown -h "$other:$other" "$disp/$plain" ;;
        display_link_nobody) chown -h "$nobody:$nobody" "$disp/$plain" ;;
        display_link_own) chown -h "$bbs:$group" "$disp/$plain" ;;
        esac
        ;;
    disppath_wx) chmod 0333 "$disp" ;;
    hidenumb_busy_door) rm "$copy/D/N$node/DOOR.SYS" ;;
    esac
    true
}

# What the check must leave as it was: every name with its kind, mode, owner, size and time.
tree_of() { find "$1" -printf '%p %y %m %U %s %T@\n' 2>/dev/null; }

boards_of_kind=()
checked=0
for ((b = 1; b <= boards; b++)); do
    draw
    if [ "$kind" = hidenumb_busy_door ]; then
        # The node busy now, HIDENUMB naming someone else: its run reads no DOOR.SYS yet.
        entries[node - 1]="1 D"
        hidenumb=3
    fi
    [ "$kind" = empty_node ] && nodearg=""
    [ "$kind" = node_above ] && nodearg=$((nodes + 1))
    deep=""
    # 17 names of 250 characters: 4,267 characters, more than PATH_MAX.
    [ "$kind" = long_paths ] && deep=$(printf "\\$long_name%.0s" $(seq 17))
    whoson=sfwhoson.dat users=sfusers.dat plain=sfnod$node.bbs colour=sfnod$node.clr
    if [ "$upper_names" = 1 ]; then
        whoson=SFWHOSON.DAT users=SFUSERS.DAT plain=SFNOD$node.BBS colour=SFNOD$node.CLR
    fi
    [ "$kind" = node_above ] && plain=sfnod$nodearg.bbs colour=sfnod$nodearg.clr
    dir="$work/board$b"
    make_copy "$dir/check" && make_copy "$dir/run" || {
        fail "board $b ($kind): the board could not be made"
        continue
    }
    chown -R "$bbs:$group" "$dir"
    spoil "$dir/check"
    spoil "$dir/run"
    before=$(tree_of "$dir/check")
    check_status=0
    NODALYX_DRIVE_D="$dir/check/D" "${as_bbs[@]}" "$nodalyx" --check 'D:\WHO.CFG' "$nodearg" \
        >"$dir/check.out" 2>&1 || check_status=$?
    run_status=0
    NODALYX_DRIVE_D="$dir/run/D" TERM=dumb "${as_bbs[@]}" "$nodalyx" 'D:\WHO.CFG' "$nodearg" \
        >/dev/null 2>"$dir/run.err" || run_status=$?
    idle_status=0
    if [ "$when" = idle ] && [ "$nodearg" = "$node" ]; then
        printf '\377\377\0' | dd of="$dir/run/D/SF/$whoson" bs=1 seek=$(((node - 1) * 6)) \
            conv=notrunc status=none
        NODALYX_DRIVE_D="$dir/run/D" TERM=dumb "${as_bbs[@]}" "$nodalyx" 'D:\WHO.CFG' "$node" \
            >/dev/null 2>"$dir/idle.err" || idle_status=$?
    fi
    checked=$((checked + 1))
    boards_of_kind+=("$kind")
    what="board $b ($kind, node '$nodearg' of $nodes, OPERMODE=$opermode, HIDENUMB=$hidenumb, entries ${entries[*]})"
    # The errors of the listing, those of the runs the check tried apart.
    errors=0 trials=0
    mapfile -t listing <"$dir/check.out"
    for line in "${listing[@]}"; do
        case $line in
        *": error: a run for node "* | *": error: the runs for nodes "*) trials=$((trials + 1)) ;;
        *": error: "*) errors=$((errors + 1)) ;;
        esac
    done
    found=$((errors + trials))
    case $check_status in 0 | 1) ;; *) fail "$what: the check ended with $check_status" ;; esac
    if [ "$run_status" != 0 ] && [ "$found" = 0 ]; then
        fail "$what: the run failed ($(cat "$dir/run.err")) and the check found no error: $(cat "$dir/check.out")"
    fi
    if [ "$idle_status" != 0 ] && [ "$found" = 0 ]; then
        fail "$what: once the node had no caller its run failed ($(cat "$dir/idle.err")) and the check found no error: $(cat "$dir/check.out")"
    fi
    if [ "$run_status" = 0 ] && [ "$found" != 0 ] && [ "$when" = now ]; then
        fail "$what: the check found an error where the run succeeds: $(cat "$dir/check.out")"
    fi
    # A tried run's failure is listed only where no finding explains it: beside another error
    # it is that error again.
    if [ "$trials" -gt 0 ] && [ "$errors" -gt 0 ]; then
        fail "$what: a failure is reported twice: $(cat "$dir/check.out")"
    fi
    [ "$before" = "$(tree_of "$dir/check")" ] || fail "$what: the check changed the board"
done
# Every kind was drawn, so that none of the table goes untried.
for kind in "${kinds[@]}"; do
    case " ${boards_of_kind[*]} " in *" ${kind%%:*} "*) ;; *) fail "no board of the kind ${kind%%:*}" ;; esac
done
finish "check agrees with the run on $checked random boards"
