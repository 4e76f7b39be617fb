#!/usr/bin/env bash
# nodalyx-watch's HTML page in a real browser: headless Chromium loads it from a file and its
# text shows the node rows, and the JSON status beside it is there too.
#   browser_test.sh NODALYX_WATCH MAKE_BOARD BOARD_TXT [SCREENSHOT.png]
# Exits 77 (skipped) when no chromium is installed; .ci/run installs it.
set -u
watch=$1
make_board=$2
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "skipped: no chromium on PATH"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
board="$work/board"
"$make_board" "$3" "$board" || exit 1
export NODALYX_DRIVE_D="$board/D"

"$watch" 'D:\SF\WHO.CFG' --json "$work/status.json" --html "$work/who.html" >"$work/log" 2>&1 &
watcher=$!
for _ in $(seq 1 100); do [ -f "$work/who.html" ] && break; sleep 0.05; done
kill -TERM "$watcher"
wait "$watcher"
[ -f "$work/who.html" ] || { echo "FAIL: no page written: $(cat "$work/log")"; exit 1; }

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile")
[ "$(id -u)" = 0 ] && flags+=(--no-sandbox)  # Chromium refuses to start as root otherwise
timeout 60 "$browser" "${flags[@]}" --dump-dom "file://$work/who.html" >"$work/dom" 2>"$work/browser.log"
text=$(sed -e 's/<[^>]*>//g' "$work/dom")
failures=0
for row in "Who's Logged On To The Harbour Light BBS" \
    "║   1  ║ Ann Example                   ║ Operating A Door    ║    42 ║     20 ║" \
    "║   2  ║ No Caller On This Node        ║ None                ║   N/A ║    N/A ║" \
    "║      ║ Open to all callers           ║                     ║       ║        ║" \
    "║   4  ║ Bob Sample                    ║ In A Node Chat      ║ 10000 ║  12000 ║"; do
    grep -qF -- "$row" <<<"$text" || { echo "FAIL: the page does not show: $row"; failures=1; }
done
grep -q '"name": "Ann Example"' "$work/status.json" || { echo "FAIL: no JSON status"; failures=1; }
if [ -n "${4:-}" ]; then
    timeout 60 "$browser" "${flags[@]}" --window-size=900,700 --screenshot="$4" \
        "file://$work/who.html" 2>>"$work/browser.log"
fi
[ "$failures" = 0 ] && echo "ok: the page in Chromium shows the node rows"
exit "$failures"
