#!/usr/bin/env bash
# Makes the fuzz seed corpora (fuzz/corpus/<target>/) from the end-to-end fixture boards.
#   make_seeds.sh MAKE_BOARD
set -euo pipefail
make_board=$1
here=$(cd "$(dirname "$0")" && pwd)
boards="$here/../tests/e2e/boards"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sep=$'\n#####\n'
for target in line_reader configuration records door_sys run; do
    rm -rf "$here/corpus/$target"
    mkdir -p "$here/corpus/$target"
done
for board in "$boards"/*/; do
    name=$(basename "$board")
    "$make_board" "$board/board.txt" "$work/$name"
    mapfile -t configs < <(find "$work/$name" -iname '*.cfg' | sort)
    mapfile -t doors < <(find "$work/$name" -iname 'door.sys' | sort)
    whoson=$(find "$work/$name" -iname 'sfwhoson.dat' | head -n 1)
    users=$(find "$work/$name" -iname 'sfusers.dat' | head -n 1)
    i=0
    for config in "${configs[@]}"; do
        i=$((i + 1))
        cp "$config" "$here/corpus/configuration/$name-$i"
        cp "$config" "$here/corpus/line_reader/$name-cfg-$i"
        # The run target's board lies on C:; its files are C:\WHO.CFG, C:\SF\... and one
        # DOOR.SYS in C:\SF\NODE.
        {
            printf 'C:\\WHO.CFG %s' "$i"
            printf '%s' "$sep"
            sed -E 's/^(WORKPATH)=[^\r]*/\1=C:\\SF/I; s/^(DISPPATH)=[^\r]*/\1=C:\\SF\\DISPLAY/I;
                    s/^(NODPAT..)=[^\r]*/\1=C:\\SF\\NODE/I' "$config"
            printf '%s' "$sep"
            [ -n "$whoson" ] && cat "$whoson"
            printf '%s' "$sep"
            [ -n "$users" ] && cat "$users"
            printf '%s' "$sep"
            [ ${#doors[@]} -gt 0 ] && cat "${doors[0]}"
        } >"$here/corpus/run/$name-$i"
    done
    j=0
    for door in "${doors[@]}"; do
        j=$((j + 1))
        cp "$door" "$here/corpus/door_sys/$name-$j"
        cp "$door" "$here/corpus/line_reader/$name-door-$j"
    done
    if [ -n "$whoson" ]; then
        { cat "$whoson"; printf '%s' "$sep"; [ -n "$users" ] && cat "$users"; } \
            >"$here/corpus/records/$name"
    fi
done
