#!/usr/bin/env bash
# Cross-builds nodalyx.exe for x86-64 and for 32-bit x86 with MinGW-w64, statically, and tests
# both under Wine: every end-to-end board must give byte-identical display files and screens,
# then the cases only Windows has (real sharing violations, hidden files, the command line as
# the system gives it, a display file held open by another program).
#   tools/windows_tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure_packages.sh
if ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386; then
    # wine32, which runs the 32-bit executable, comes from the i386 architecture.
    if [ "$(id -u)" = 0 ]; then
        dpkg --add-architecture i386 && apt-get update -qq
    else
        echo "run: please enable 32-bit packages first: sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
        exit 1
    fi
fi
ensure_packages cmake g++ make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/tools -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF >/dev/null
cmake --build build/tools --target nodalyx-make-board -j "$jobs" >/dev/null
make_board=$PWD/build/tools/nodalyx-make-board

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all
wineboot -i >/dev/null 2>&1 || true  # the first start makes the prefix

failures=0
fail() {
    echo "FAIL [$arch]: $*"
    failures=$((failures + 1))
}

# Runs a Windows program on the board in $board, its drive D: mapped there.
on_board() { (cd "$board" && wine "$@"); }

windows_only_cases() {
    local exe=$1 dir=$2
    board="$work/board-$arch"
    rm -rf "$board"
    "$make_board" tests/e2e/boards/level-mode/board.txt "$board"
    ln -sfn "$board/D" "$WINEPREFIX/dosdevices/d:"

    # Another program holds sfwhoson.dat open sharing nothing: a real sharing violation.
    on_board "$dir/hold_file.exe" 'D:\SF\SFWHOSON.DAT' none 5 held &
    local holder=$!
    for _ in $(seq 1 200); do [ -f "$board/held" ] && break; sleep 0.05; done
    local status=0
    on_board "$exe" 'D:\SF\WHO.CFG' 1 >"$work/out" 2>/dev/null || status=$?
    [ "$status" = 1 ] || fail "a locked sfwhoson.dat gave exit status $status, not 1"
    grep -q -- "-=≡ File Access Denied ≡=-" "$work/out" || fail "no File Access Denied screen"
    wait "$holder" || true
    rm -f "$board/held"

    # The display file held open by a program that reads it (deny-none): still updated.
    on_board "$exe" 'D:\SF\WHO.CFG' 1 >/dev/null 2>&1 || fail "the first run failed"
    cp "$board/D/SF/DISPLAY/sfnod1.bbs" "$work/expected.bbs"
    printf 'old contents\r\n' >"$board/D/SF/DISPLAY/sfnod1.bbs"
    on_board "$dir/hold_file.exe" 'D:\SF\DISPLAY\sfnod1.bbs' readwrite 5 held &
    holder=$!
    for _ in $(seq 1 200); do [ -f "$board/held" ] && break; sleep 0.05; done
    status=0
    on_board "$exe" 'D:\SF\WHO.CFG' 1 >/dev/null 2>"$work/err" || status=$?
    [ "$status" = 0 ] || fail "a display file held open for reading: status $status: $(cat "$work/err")"
    cmp -s "$work/expected.bbs" "$board/D/SF/DISPLAY/sfnod1.bbs" ||
        fail "the display file held open was not updated"
    [ -z "$(find "$board" -name '.nodalyx-*')" ] || fail "temporary files were left behind"
    wait "$holder" || true
    rm -f "$board/held"

    # The command line as the system gives it: a trailing space after the path is a node
    # number of 0; spaces after the node number are ignored.
    status=0
    on_board "$dir/spawn_exact.exe" 1 "$exe" 'D:\SF\WHO.CFG' >"$work/out" 2>/dev/null || status=$?
    [ "$status" = 2 ] || fail "a trailing space after the path gave status $status, not 2"
    grep -q -- "Number Of Nodes Improperly Defined" "$work/out" || fail "no node number screen"
    status=0
    on_board "$dir/spawn_exact.exe" 3 "$exe" 'D:\SF\WHO.CFG' 2 >/dev/null 2>&1 || status=$?
    [ "$status" = 0 ] || fail "spaces after the node number gave status $status"

    # A configuration file with the hidden attribute is not found.
    cp "$board/D/SF/WHO.CFG" "$board/D/SF/HIDDEN.CFG"
    on_board attrib +h 'D:\SF\HIDDEN.CFG' >/dev/null 2>&1
    status=0
    on_board "$exe" 'D:\SF\HIDDEN.CFG' 1 >"$work/out" 2>/dev/null || status=$?
    [ "$status" = 2 ] && grep -q "Configuration File Not Found" "$work/out" ||
        fail "a hidden configuration file was found (status $status)"

    # The modes of a first parameter, in any case as a DOS command line may bring them: usage,
    # version, the preview equal to the colour file a run writes, the check's listing.
    on_board "$exe" '/?' >"$work/out" 2>&1 && grep -q '^usage: nodalyx <Full Path' "$work/out" ||
        fail "nodalyx.exe /? showed no usage"
    [ "$(on_board "$exe" --VERSION 2>&1)" = "nodalyx 1.2" ] || fail "nodalyx.exe --VERSION"
    on_board "$exe" --PRINT 'D:\SF\WHO.CFG' 1 >"$work/printed" 2>/dev/null || fail "--print failed"
    cmp -s "$work/printed" "$board/D/SF/DISPLAY/sfnod1.clr" ||
        fail "--print differs from the colour file the run wrote"
    status=0
    on_board "$exe" --check 'D:\SF\WHO.CFG' 1 >"$work/out" 2>&1 || status=$?
    [ "$status" -le 1 ] && grep -q '^D:\\SF\\WHO.CFG: [0-9]* errors\?, [0-9]* warnings\?$' "$work/out" ||
        fail "--check gave status $status and no summary: $(cat "$work/out")"
}

for arch in x86_64 i686; do
    dir=build/windows-$arch
    cmake -S . -B "$dir" --toolchain "cmake/mingw-w64-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DNODALYX_TESTS=OFF -DNODALYX_WERROR=ON >/dev/null
    cmake --build "$dir" -j "$jobs" >/dev/null
    exe=$PWD/$dir/nodalyx.exe
    dlls=$("$arch-w64-mingw32-objdump" -p "$exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
    case "$dlls" in
    *libstdc++* | *libgcc* | *libwinpthread*) fail "nodalyx.exe needs runtime DLLs: $dlls" ;;
    esac
    for board in tests/e2e/boards/*/; do
        NODALYX_WINE=1 tests/e2e/run_board.sh "$exe" "$make_board" "$board" | sed "s/^/[$arch] /" ||
            failures=$((failures + 1))
    done
    windows_only_cases "$exe" "$PWD/$dir"
    [ "$failures" = 0 ] && echo "[$arch] ok: Windows-only cases (DLLs: $dlls)"
done
exit $((failures > 0))
