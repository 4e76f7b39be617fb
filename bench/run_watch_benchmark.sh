#!/usr/bin/env bash
# nodalyx-watch on a 99-node Speed board: the time from the BBS's write of sfwhoson.dat until
# all 198 display files are replaced, as a ratio to the whole-process time of a static floor
# program that reads the inputs once and writes the 198 files (bench/watch_floor.c), measured
# in pairs (ROUNDS pairs a run, default 200); and the watcher's peak memory and growth over
# REBUILDS rebuilds (default 10,000), in the first run. Runs the benchmark RUNS times
# (default 3) so that the spread between runs shows.
#   bench/run_watch_benchmark.sh [RUNS] [ROUNDS] [REBUILDS]
set -euo pipefail
runs=${1:-3}
rounds=${2:-200}
rebuilds=${3:-10000}
cd "$(dirname "$0")/.."
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF -DNODALYX_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -static -o "$work/watch_floor" bench/watch_floor.c
for run in $(seq 1 "$runs"); do
    echo "run $run of $runs:"
    mkdir "$work/$run"
    "$build/bench/watch_benchmark" "$PWD/$build/nodalyx" "$PWD/$build/nodalyx-watch" \
        "$PWD/$build/nodalyx-make-board" "$work/watch_floor" "$work/$run" "$rounds" \
        "$([ "$run" = 1 ] && echo "$rebuilds" || echo 0)" | sed 's/^/  /'
    rm -rf "$work/$run"
done
