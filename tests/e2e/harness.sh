# Sourced by the end-to-end scripts: a temporary folder of their own, removed at exit together
# with a watcher the script started (its pid in $watcher), and failures counted by fail().
# A script ends with `finish "what was checked"`.
work=$(mktemp -d)
watcher=""
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
finish() {
    [ "$failures" = 0 ] && echo "ok: $1"
    exit $((failures > 0))
}
# Waits up to 10 seconds for a command to succeed: a sanitizer build on a busy machine may
# take that long where a release build takes milliseconds.
eventually() {
    for _ in $(seq 1 200); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
