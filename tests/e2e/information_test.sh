#!/usr/bin/env bash
# --help and --version of both programs as a sysop types them: usage or version on standard
# output, status 0, in any case of letters; every other single parameter keeps its old answer.
#   information_test.sh NODALYX NODALYX-WATCH
set -u
nodalyx=$1
watch=$2
source "$(dirname "$0")/harness.sh"

expect() {  # expect STATUS PATTERN PROGRAM ARGS... : status and a line of standard output
    local status=$1 pattern=$2
    shift 2
    local got=0
    "$@" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = "$status" ] || fail "$* exited with $got, not $status"
    grep -q -e "$pattern" "$work/out" || fail "$* printed no line matching '$pattern'"
}

for word in --help -h /? --HELP -H; do
    expect 0 '^usage: nodalyx <Full Path To Config File> <Nodenumber>' "$nodalyx" "$word"
    expect 0 '^usage: nodalyx-watch CONFIG' "$watch" "$word"
done
for word in --version --VERSION --Version; do
    expect 0 '^nodalyx 1\.2$' "$nodalyx" "$word"
    expect 0 '^nodalyx-watch 1\.2$' "$watch" "$word"
done
[ "$("$watch" --version)" = "nodalyx-watch 1.2" ] || fail "the watcher's version is more than one line"
expect 2 'Improper Command Line Syntax' "$nodalyx" --helpme
"$watch" --help extra >/dev/null 2>&1 && fail "nodalyx-watch --help extra was taken"

finish "help and version"
