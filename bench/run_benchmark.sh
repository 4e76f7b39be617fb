#!/usr/bin/env bash
# Benchmarks one nodalyx run on a generated 99-node board in Speed mode, every node with a
# visible caller and a DOOR.SYS of its own, against bench/floor.c: a static program doing only
# the unavoidable work of such a run. Each side works on its own copy of the board; the runs
# are paired and alternate. Two boards:
#   exact   the names in the configuration are the names on disk;
#   case    names on disk in upper case (as DOS writes them), in lower case in the
#           configuration, and 1,000 other files in the work folder;
#   menus   as exact, with 10,000 other files (the BBS's menus and screens) in the display
#           folder.
# Prints, per board and round, the median ratio nodalyx / floor with the middle half of the
# pairs, and nodalyx's peak resident memory.
#   bench/run_benchmark.sh [RUNS [ROUNDS]]        (default 400 pairs, 3 rounds)
set -euo pipefail
runs=${1:-400}
rounds=${2:-3}
cd "$(dirname "$0")/.."
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
nodalyx=${NODALYX:-$PWD/$build/nodalyx}
make_board=$PWD/$build/nodalyx-make-board
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -static -o "$work/floor" bench/floor.c
# Both programs run from the same folder, so that neither pays more to be found and loaded.
cp "$nodalyx" "$work/nodalyx"
nodalyx=$work/nodalyx
cc -O2 -o "$work/runner" bench/runner.c

# board_text CASE: the board's description; CASE "upper" puts the names on disk in upper case.
board_text() {
    local sf=sf node=node door=DOOR.SYS whoson=sfwhoson.dat users=sfusers.dat display=display
    if [ "$1" = upper ]; then
        sf=SF node=NODE whoson=SFWHOSON.DAT users=SFUSERS.DAT display=DISPLAY
    fi
    echo "text WHO.CFG"
    echo "BOARDNAM=The Benchmark Board"
    echo "WORKPATH=sf"
    echo "DISPPATH=display"
    echo "NUMNODES=99"
    echo "OPERMODE=C"
    echo "TITCLR01=1;37"; echo "TITCLR02=1;33"; echo "TXTCLR01=0;36"; echo "BORDRCLR=0;34"
    for n in $(seq 1 99); do printf 'NODPAT%02d=sf\\node%d\n' "$n" "$n"; done
    echo "."
    echo "whoson $sf/$whoson"
    for n in $(seq 1 99); do echo "$((n - 1)) D"; done
    echo "."
    echo "users $sf/$users"
    for n in $(seq 1 99); do echo "Caller Number $n | Town $n, ON | $((n * 10)) | $((n * 7))"; done
    echo "."
    for n in $(seq 1 99); do
        echo "text $sf/$node$n/$door"
        printf 'COM1:\n%s\n8\n1\n19200\nY\nY\nY\nY\nCaller Number %d\nTown %d, ON\n555\n556\nx\n%d\n%d\n' \
            $((2400 * (n % 12 + 1))) "$n" "$n" $((n * 10)) $((n * 7))
        echo "."
    done
    echo "dir $display"
}

# bench_board NAME CASE OTHER_FILES [FOLDER_OF_OTHERS]
bench_board() {
    local name=$1 case=$2 others=$3 sf=sf node=node whoson=sfwhoson.dat users=sfusers.dat
    local display=display plain=sfnod1.bbs colour=sfnod1.clr
    if [ "$case" = upper ]; then
        sf=SF node=NODE whoson=SFWHOSON.DAT users=SFUSERS.DAT display=DISPLAY
        plain=SFNOD1.BBS colour=SFNOD1.CLR
    fi
    board_text "$case" >"$work/$name.txt"
    "$make_board" "$work/$name.txt" "$work/$name" >/dev/null
    local among=${4:-$sf}
    for i in $(seq 1 "$others"); do : >"$work/$name/$among/$(printf 'FILE%05d.DAT' "$i")"; done
    (cd "$work/$name" && "$nodalyx" WHO.CFG 1 >/dev/null)
    if [ "$case" = upper ]; then
        mv "$work/$name/$display/sfnod1.bbs" "$work/$name/$display/$plain"
        mv "$work/$name/$display/sfnod1.clr" "$work/$name/$display/$colour"
    fi
    local plain_size colour_size
    plain_size=$(stat -c %s "$work/$name/$display/$plain")
    colour_size=$(stat -c %s "$work/$name/$display/$colour")
    cp -a "$work/$name" "$work/$name-floor"
    local doors=()
    for n in $(seq 1 99); do doors+=("$sf/$node$n/DOOR.SYS"); done
    echo "board $name: 99 nodes in Speed mode, display files of $plain_size and $colour_size bytes"
    for round in $(seq 1 "$rounds"); do
        echo "round $round:"
        "$work/runner" "$runs" "$work/$name" "$nodalyx" WHO.CFG 1 -- \
            "$work/$name-floor" "$work/floor" WHO.CFG "$sf/$whoson" "$sf/$users" 99 "${doors[@]}" \
            -- "$display/$plain" "$plain_size" "$display/$colour" "$colour_size" | sed 's/^/  /'
    done
}

bench_board exact exact 0
bench_board case upper 1000
bench_board menus exact 10000 display
