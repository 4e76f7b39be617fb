#!/usr/bin/env bash
# Latency of nodalyx-watch on a 16-node board over 200 writes of sfwhoson.dat, beside one
# in-process run of all 16 nodes, and the watcher's memory over 10,000 rebuilds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF -DNODALYX_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/watch_benchmark" "$PWD/$build/nodalyx-watch" "$PWD/$build/nodalyx-make-board" "$work"
