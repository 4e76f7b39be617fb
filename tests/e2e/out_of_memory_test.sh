#!/usr/bin/env bash
# Running out of memory ends a run on its error screen with status 1 and its one diagnostic
# line, never with an abort; the watcher logs the failed rebuild and goes on. The board has a
# 10 MB BOARDNAM, run under address-space limits from far too small to enough.
#   out_of_memory_test.sh NODALYX NODALYX_WATCH CXX_FLAGS
# Skipped (77) in a sanitizer build: such a binary cannot start under these limits.
set -u
nodalyx=$(realpath "$1")
watch=$(realpath "$2")
case "${3:-}" in *-fsanitize*)
    echo "skipped: a sanitizer build cannot run under an address-space limit"
    exit 77
    ;;
esac
work=$(mktemp -d)
watcher=""
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
mkdir -p "$work/sf"
config() {  # config BOARDNAM-BYTES
    { printf 'BOARDNAM='; head -c "$1" /dev/zero | tr '\0' 'A'
      printf '\r\nWORKPATH=sf\r\nDISPPATH=sf\r\nNUMNODES=1\r\n'; } >"$work/new.cfg"
    mv "$work/new.cfg" "$work/WHO.CFG"
}
config 10000000

for limit in $(seq 10000 2500 100000); do
    (ulimit -v "$limit" && cd "$work" && exec "$nodalyx" WHO.CFG 1 >/dev/null 2>"$work/err")
    status=$?
    lines=$(wc -l <"$work/err")
    [ "$status" = 1 ] || fail "under ulimit -v $limit nodalyx gave status $status: $(head -c 200 "$work/err")"
    [ "$lines" = 1 ] && grep -q '^nodalyx: error \(5\|7\) ' "$work/err" ||
        fail "under ulimit -v $limit the diagnostic was: $(head -c 200 "$work/err")"
    [ "$(wc -c <"$work/err")" -lt 1200 ] || fail "under ulimit -v $limit the diagnostic is long"
done

# The watcher, short of memory for the board: it logs the failure, keeps running, rebuilds the
# board once it fits, and ends with 0 on SIGTERM.
eventually() {
    for _ in $(seq 1 100); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
for limit in 30000 60000; do
    config 10000000
    rm -f "$work/sf/sfnod1.bbs"
    (ulimit -v "$limit" && cd "$work" && exec "$watch" WHO.CFG --settle 0 >"$work/log" 2>&1) &
    watcher=$!
    eventually grep -q "error [57] " "$work/log" || fail "under ulimit -v $limit no failure logged: $(head -c 300 "$work/log")"
    kill -0 "$watcher" 2>/dev/null || fail "under ulimit -v $limit the watcher ended: $(head -c 300 "$work/log")"
    config 20
    eventually test -f "$work/sf/sfnod1.bbs" || fail "under ulimit -v $limit the board that fits was not rebuilt: $(tail -c 300 "$work/log")"
    kill -TERM "$watcher"
    wait "$watcher"
    status=$?
    watcher=""
    [ "$status" = 0 ] || fail "under ulimit -v $limit the watcher ended with $status: $(tail -c 300 "$work/log")"
done

[ "$failures" = 0 ] && echo "ok: out of memory"
exit $((failures > 0))
