#!/usr/bin/env bash
# Makes the Windows zip, build/nodalyx-<version>-windows.zip: cross-builds nodalyx.exe and
# nodalyx-watch.exe for 64-bit and for 32-bit Windows with Debian's MinGW-w64, as
# tools/windows_tests.sh does but without Wine, and packs both with cpack -G ZIP beside
# README-Windows.txt, the licence, the example configuration and the guides
# (cmake/windows_zip.cmake). Prints the zip's path and what it holds.
#   tools/windows_zip.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure_packages.sh
ensure_packages cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quiet() {
    "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

build() {  # build ARCH CMAKE-OPTIONS...
    local arch=$1
    shift
    quiet cmake -S . -B "build/windows-$arch" --toolchain "cmake/mingw-w64-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF -DNODALYX_WERROR=ON "$@"
    quiet cmake --build "build/windows-$arch" -j "$jobs" --target nodalyx nodalyx-watch
}
build i686
build x86_64 -DNODALYX_WINDOWS_OTHER_BUILD="$PWD/build/windows-i686"

rm -f build/windows-x86_64/nodalyx-*-windows.zip
(cd build/windows-x86_64 && quiet cpack -G ZIP)
zip=$(ls build/windows-x86_64/nodalyx-*-windows.zip)
mv "$zip" build/
zip=build/$(basename "$zip")
echo "$zip"
cmake -E tar tf "$zip" | sort
