#!/usr/bin/env bash
# What `cmake --install BUILD_DIR --prefix PREFIX` does with DESTDIR=ROOT, without touching
# the build folder: CMake's install script runs from a copy that keeps its list of installed
# files (install_manifest.txt) in SCRATCH instead of in the build folder.
#   scratch_install.sh CMAKE BUILD_DIR PREFIX ROOT SCRATCH
set -eu
cmake=$1
build=$2
prefix=$3
root=$4
scratch=$5
script="$scratch/cmake_install.cmake"
sed "s|file(WRITE \"$build/|file(WRITE \"$scratch/|" "$build/cmake_install.cmake" >"$script"
if ! grep -q "file(WRITE \"$scratch/" "$script"; then
    echo "scratch_install: the install script names no manifest in $build" >&2
    exit 1
fi
DESTDIR="$root" "$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" -P "$script"
