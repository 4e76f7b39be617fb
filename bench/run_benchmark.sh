#!/usr/bin/env bash
# Benchmarks one nodalyx run on a generated 99-node board in Speed mode, every node with a
# visible caller and a DOOR.SYS of its own, against a floor that only opens and reads the same
# input files and writes two files of the same sizes. Prints the median ratio nodalyx / floor
# over alternating runs and nodalyx's peak resident memory.
#   bench/run_benchmark.sh [RUNS]        (default 400)
set -euo pipefail
runs=${1:-400}
cd "$(dirname "$0")/.."
build=build/release
nodalyx=${NODALYX:-}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" bench/floor.c
cc -O2 -o "$work/runner" bench/runner.c

{
    echo "text WHO.CFG"
    echo "BOARDNAM=The Benchmark Board"
    echo "WORKPATH=sf"
    echo "DISPPATH=display"
    echo "NUMNODES=99"
    echo "OPERMODE=C"
    echo "TITCLR01=1;37"; echo "TITCLR02=1;33"; echo "TXTCLR01=0;36"; echo "BORDRCLR=0;34"
    for n in $(seq 1 99); do printf 'NODPAT%02d=sf\\node%d\n' "$n" "$n"; done
    echo "."
    echo "whoson sf/sfwhoson.dat"
    for n in $(seq 1 99); do echo "$((n - 1)) D"; done
    echo "."
    echo "users sf/sfusers.dat"
    for n in $(seq 1 99); do echo "Caller Number $n | Town $n, ON | $((n * 10)) | $((n * 7))"; done
    echo "."
    for n in $(seq 1 99); do
        echo "text sf/node$n/DOOR.SYS"
        printf 'COM1:\n%s\n8\n1\n19200\nY\nY\nY\nY\nCaller Number %d\nTown %d, ON\n555\n556\nx\n%d\n%d\n' \
            $((2400 * (n % 12 + 1))) "$n" "$n" $((n * 10)) $((n * 7))
        echo "."
    done
    echo "dir display"
} >"$work/board.txt"
"$build/nodalyx-make-board" "$work/board.txt" "$work/board"
cd "$work/board"
nodalyx=${nodalyx:-$OLDPWD/$build/nodalyx}
"$nodalyx" WHO.CFG 1 >/dev/null
plain=$(stat -c %s display/sfnod1.bbs)
colour=$(stat -c %s display/sfnod1.clr)
inputs=(WHO.CFG sf/sfwhoson.dat sf/sfusers.dat)
for n in $(seq 1 99); do inputs+=("sf/node$n/DOOR.SYS"); done
echo "board: 99 nodes in Speed mode, display files of $plain and $colour bytes"
"$work/runner" "$runs" "$nodalyx" WHO.CFG 1 -- \
    "$work/floor" "${inputs[@]}" -- floor.bbs "$plain" floor.clr "$colour"
