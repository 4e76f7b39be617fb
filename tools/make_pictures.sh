#!/usr/bin/env bash
# Makes the README's two pictures from the example board, run by hand:
#   doc/pictures/callers-see.png  node 2's colour display file as a caller's ANSI terminal
#                                 draws it (rendered with ansilove, 80 columns, CP437 font)
#   doc/pictures/web-status.png   nodalyx-watch's web page of the board in headless Chromium
#   tools/make_pictures.sh
# It builds the programs in build/release as ./run demo does and installs ansilove and
# chromium when they are missing. The pictures depend on the versions of both, so no test
# compares them.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/ensure_packages.sh
ensure_packages cmake g++ make ansilove chromium

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
board="$work/board"
build/release/nodalyx-make-board examples/board/board.txt "$board"
export NODALYX_DRIVE_D="$board/D"
mkdir -p doc/pictures

# What callers see: the colour display file of node 2, the node the demo runs for.
build/release/nodalyx 'D:\SF\WHO.CFG' 2 >"$work/nodalyx.log" 2>&1 ||
    { cat "$work/nodalyx.log" >&2; exit 1; }
colour="$board/D/SF/DISPLAY/sfnod2.clr"
# The file's first line is ESC "[0;1m" and the bytes 0x10 0x0C 0x03, and its credit line ends
# with the byte 0x10 before ESC "[0m". A BBS takes these four bytes as control codes, but
# ansilove draws each of them as its CP437 glyph (a triangle, the female sign, a heart, a
# triangle), so they are removed; the sequences and line ends around them stay.
LC_ALL=C sed -e '1s/^\(\x1b\[0;1m\)\x10\x0c\x03\r$/\1\r/' \
    -e '$s/\x10\(\x1b\[0m\r\)$/\1/' "$colour" >"$work/callers-see.ans"
# Only ESC, CR and LF are left among the control bytes, or ansilove would draw the others.
if LC_ALL=C tr -d '\033\r\n' <"$work/callers-see.ans" | LC_ALL=C grep -q '[[:cntrl:]]'; then
    echo "make_pictures: $colour holds control bytes that ansilove would draw" >&2
    exit 1
fi
# 80 columns in the 80x25 CP437 font with its ninth pixel column, as VGA text mode shows it:
# 720 pixels wide, the box lines joined.
ansilove -q -f 80x25 -b 9 -c 80 -o doc/pictures/callers-see.png "$work/callers-see.ans"

# The watcher's web page: stopped once its first rebuild has written the page.
build/release/nodalyx-watch 'D:\SF\WHO.CFG' --json "$work/status.json" \
    --html "$work/who.html" >"$work/watch.log" 2>&1 &
watcher=$!
for _ in $(seq 1 200); do
    grep -q ' rebuilt .*(start)$' "$work/watch.log" && break
    sleep 0.05
done
kill -TERM "$watcher" 2>/dev/null || true
status=0
wait "$watcher" || status=$?
if [ "$status" != 0 ] || [ ! -f "$work/who.html" ]; then
    cat "$work/watch.log" >&2
    exit 1
fi

browser=$(command -v chromium || command -v chromium-browser) ||
    { echo "make_pictures: no chromium on PATH" >&2; exit 1; }
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile")
[ "$(id -u)" = 0 ] && flags+=(--no-sandbox)  # Chromium refuses to start as root otherwise
# 900 pixels wide shows the page's colour display; 360 high ends the picture below its status
# line.
timeout 60 "$browser" "${flags[@]}" --window-size=900,360 \
    --screenshot="$PWD/doc/pictures/web-status.png" "file://$work/who.html" \
    >"$work/browser.log" 2>&1 || { cat "$work/browser.log" >&2; exit 1; }

ls -l doc/pictures/callers-see.png doc/pictures/web-status.png
