#!/usr/bin/env bash
# Writes cmake/hot_functions.txt: the functions a run of nodalyx calls, which the linker lays
# out together (CMakeLists.txt, NODALYX_ORDER_FUNCTIONS) so that a run maps its code in a few
# page faults. Run it again after changes to what a run calls; a stale list costs only speed.
# The functions are those of two runs on the example board under callgrind (valgrind): one as
# it is, and one in Speed mode (a DOOR.SYS read for every caller) with the configuration's
# paths in lower case, which takes the path walk's search without regard to case; and the C
# library's start-up functions that valgrind does not show.
#   tools/list_hot_functions.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || {
    echo "list_hot_functions: valgrind is needed (apt-get install valgrind)" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF \
    -DNODALYX_ORDER_FUNCTIONS=OFF >/dev/null
cmake --build "$work/build" -j "$(nproc)" --target nodalyx nodalyx-make-board >/dev/null

# functions_of NAME CONFIG [lower]: the functions one run of node 2 calls, by their symbol
# names; with "lower", the board is first put in Speed mode and its paths in lower case.
functions_of() {
    local board=$work/$1
    "$work/build/nodalyx-make-board" examples/board/board.txt "$board" >/dev/null
    if [ "${3:-}" = lower ]; then
        sed -i -E -e 's/^((WORKPATH|DISPPATH|NODPAT[0-9]+)=)(.*)$/\1\L\3/' \
            -e 's/^OPERMODE=[^\r]*/OPERMODE=C/' "$board/D/SF/WHO.CFG"
        for node in NODE1 NODE3; do cp "$board/D/SF/NODE2/DOOR.SYS" "$board/D/SF/$node/"; done
    fi
    # A first run writes the display files, so that the run measured replaces them.
    (cd "$board" && NODALYX_DRIVE_D="$board/D" "$work/build/nodalyx" "$2" 2 >/dev/null)
    (cd "$board" && NODALYX_DRIVE_D="$board/D" valgrind --tool=callgrind --demangle=no \
        --callgrind-out-file="$work/$1.out" "$work/build/nodalyx" "$2" 2 >/dev/null 2>&1)
    sed -nE 's/^c?fn=\([0-9]+\) (.*)$/\1/p' "$work/$1.out"
}
# Start-up work that a run under valgrind does not show: the C library calls the resolver of
# every function it picks a variant of for the processor, sets up the vDSO, which valgrind
# does not provide (looking up its symbols with strcmp), and takes a lock or two.
startup_functions() {
    nm "$work/build/nodalyx" | awk '$3 ~ /_ifunc$/ || $3 ~ /^__strcmp_/ { print $3 }'
    printf '%s\n' setup_vdso _dl_new_object _dl_add_to_namespace_list _dl_setup_hash \
        dl_vdso_vsym _dl_lookup_symbol_x do_lookup_x check_match \
        __pthread_mutex_lock __pthread_mutex_unlock
}
{
    functions_of exact 'D:\SF\WHO.CFG'
    functions_of lower 'd:\sf\who.cfg' lower
    startup_functions
} | grep -v -E '^(0x|\(below main\))' | LC_ALL=C sort -u >cmake/hot_functions.txt
echo "cmake/hot_functions.txt: $(wc -l <cmake/hot_functions.txt) functions"
