#!/usr/bin/env bash
# Runs the built test suite once more and checks that it wrote only inside temporary folders:
# the work tree is as git has it, the host's root gained nothing, and nothing new appeared in
# the build folder the tests run in. Prints what it found and exits 1 if anything.
#   tools/check_test_writes.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/check_test_writes.sh BUILD_DIR}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ls -A / >"$scratch/root-before"
git status --porcelain --ignored=matching | grep -v '^!! build/$' >"$scratch/tree-before" || true
touch "$scratch/marker"
sleep 1  # file times have a resolution of a second on some file systems

jobs=$(nproc 2>/dev/null || echo 2)
# Tests that run programs as another user (setpriv) need to reach their folders below it,
# as they would below /tmp.
mkdir "$scratch/tmp"
chmod 755 "$scratch"
chmod 1777 "$scratch/tmp"
TMPDIR="$scratch/tmp" ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$scratch/log" 2>&1 || {
    cat "$scratch/log"
    exit 1
}

bad=0
ls -A / >"$scratch/root-after"
if ! diff -u "$scratch/root-before" "$scratch/root-after"; then
    echo "the tests wrote into the host's root"
    bad=1
fi
git status --porcelain --ignored=matching | grep -v '^!! build/$' >"$scratch/tree-after" || true
if ! diff -u "$scratch/tree-before" "$scratch/tree-after"; then
    echo "the tests changed the work tree"
    bad=1
fi
new=$(find "$build" -newer "$scratch/marker" -not -path "$build/Testing/*" -not -type d | head -n 20)
if [ -n "$new" ]; then
    echo "the tests wrote into the build folder:"
    echo "$new"
    bad=1
fi
if [ "$bad" -ne 0 ]; then exit 1; fi
echo "test writes: the tests wrote only inside their temporary folders"
