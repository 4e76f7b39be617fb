#!/usr/bin/env bash
# nodalyx-watch's HTML page in a real browser: headless Chromium loads it from a file and its
# text shows the node rows, and the JSON status beside it is there too; in a 400 px wide frame
# the page needs no sideways scrolling and its text is at least 12 px.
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
# With drive C mapped (and current), the web outputs still go to their host paths as written.
mkdir -p "$board/C$work"
export NODALYX_DRIVE_C="$board/C"

"$watch" 'D:\SF\WHO.CFG' --json "$work/status.json" --html "$work/who.html" >"$work/log" 2>&1 &
watcher=$!
for _ in $(seq 1 100); do [ -f "$work/who.html" ] && break; sleep 0.05; done
kill -TERM "$watcher"
wait "$watcher"
[ -f "$work/who.html" ] || { echo "FAIL: no page written: $(cat "$work/log")"; exit 1; }
[ -z "$(ls -A "$board/C$work")" ] || { echo "FAIL: web outputs written under drive C"; exit 1; }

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

# The page on a phone and on a desktop: a test-only wrapper loads it in a 400 px and in a 900 px
# wide frame (a headless window is wider than asked), and measures inside each how wide the
# page is, the smallest text that shows, and what shows.
cat >"$work/frames.html" <<'HTML'
<!DOCTYPE html>
<html><body style="margin:0">
<iframe id="narrow" src="who.html" style="width:400px;height:1200px;border:0"></iframe>
<iframe id="wide" src="who.html" style="width:900px;height:1200px;border:0"></iframe>
<pre id="measured">not measured</pre>
<script>
window.onload = function () {
  var lines = [];
  ["narrow", "wide"].forEach(function (id) {
    var frame = document.getElementById(id);
    var d = frame.contentDocument;
    var smallest = 1000, rows = 0, shown = [];
    d.querySelectorAll("body *").forEach(function (e) {
      var text = Array.prototype.some.call(e.childNodes, function (n) {
        return n.nodeType === 3 && n.textContent.trim() !== "";
      });
      if (!text || e.getClientRects().length === 0) return;
      smallest = Math.min(smallest, parseFloat(d.defaultView.getComputedStyle(e).fontSize));
    });
    d.querySelectorAll(".nodes li").forEach(function (e) {
      if (e.getClientRects().length > 0) rows++;
    });
    lines.push(id + " frame " + frame.clientWidth + " page " + d.documentElement.scrollWidth +
               " smallest " + smallest + " list-rows " + rows + " pre " +
               (d.querySelector("pre").getClientRects().length > 0 ? "shown" : "hidden") +
               " generated " + d.querySelector(".generated").innerText);
  });
  document.getElementById("measured").textContent = lines.join("\n");
};
</script>
</body></html>
HTML
timeout 60 "$browser" "${flags[@]}" --allow-file-access-from-files --virtual-time-budget=5000 \
    --dump-dom "file://$work/frames.html" >"$work/frames.dom" 2>>"$work/browser.log"
measured=$(sed -n '/<pre id="measured">/,/<\/pre>/p' "$work/frames.dom" | sed -e 's/<[^>]*>//g')
echo "$measured"
check() {  # check FRAME AWK-CONDITION WHAT
    echo "$measured" | grep "$1 frame" | awk "{ exit !($2) }" || { echo "FAIL: $1: $3"; failures=1; }
}
# Fields: $3 frame width, $5 page width, $7 smallest text (px), $9 list rows, $11 the display.
check narrow '$3 == 400 && $5 <= 400' "the page is wider than its 400 px frame"
check narrow '$7 >= 12' "text smaller than 12 px"
check narrow '$9 == 4 && $11 == "hidden"' "not the node list on a narrow screen"
check wide '$3 == 900 && $5 <= 900 && $7 >= 12' "the display does not fit 900 px in 12 px text"
check wide '$9 == 0 && $11 == "shown"' "not the colour display on a wide screen"
check narrow '$13 == "Status" && $15 ~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/' "no time of the status"
if [ -n "${4:-}" ]; then
    timeout 60 "$browser" "${flags[@]}" --window-size=900,700 --screenshot="$4" \
        "file://$work/who.html" 2>>"$work/browser.log"
fi
[ "$failures" = 0 ] && echo "ok: the page in Chromium shows the node rows, at 400 px too"
exit "$failures"
