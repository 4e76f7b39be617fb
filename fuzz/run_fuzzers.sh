#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for the given number of seconds, all at once, starting from the seed corpora.
#   fuzz/run_fuzzers.sh [SECONDS]        (default 30)
# A crash leaves its input in build/fuzz/findings/<target>/ and fails the script; make it a
# regression test before fixing it.
set -euo pipefail
seconds=${1:-30}
cd "$(dirname "$0")/.."
build=build/fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNODALYX_TESTS=OFF -DNODALYX_FUZZ=ON -DNODALYX_STATIC=OFF -DNODALYX_WERROR=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
pids=()
targets=(line_reader configuration records door_sys run)
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" \
        >"$build/fuzz_$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_${targets[$i]}.log" | grep -o '[0-9]*$')
        echo "fuzz ${targets[$i]}: ${runs:-?} runs in ${seconds}s, no finding"
    else
        echo "fuzz ${targets[$i]}: FINDING, see $build/fuzz_${targets[$i]}.log"
        tail -n 30 "$build/fuzz_${targets[$i]}.log"
        status=1
    fi
done
exit $status
