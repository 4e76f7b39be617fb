#!/usr/bin/env bash
# Builds the Debian package in build/package (a Release build with cpack -G DEB) and prints
# the path of the .deb; the build's output is shown only when it fails.
# Used by tools/package_tests.sh and tools/container_tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quiet() {
    "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}
jobs=$(nproc 2>/dev/null || echo 2)
quiet cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF
quiet cmake --build build/package -j "$jobs"
rm -f build/package/nodalyx_*.deb
(cd build/package && quiet cpack -G DEB)
ls build/package/nodalyx_*.deb
