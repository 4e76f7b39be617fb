#!/usr/bin/env bash
# Runs the built nodalyx on one fixture board and checks its results byte for byte.
#
#   run_board.sh NODALYX MAKE_BOARD BOARD_DIR
#
# BOARD_DIR/board.txt describes the board's files (see tools/make_board.cpp) and, in lines of
# its own, what to run and what to expect:
#   env NAME=VALUE         set for every run; "@" in VALUE stands for the board's directory
#   run STATUS ARGS...     run nodalyx with ARGS (split at spaces), expecting exit STATUS
#   expect PATH FILE       after the run, PATH holds exactly what FILE describes
#   unchanged PATH         after the run, PATH holds exactly what it held before the first run
#   screen FILE            the run's standard output is exactly FILE
#   diagnostic TEXT        the run's standard error is the one line TEXT ("@" as above)
#   mode PATH OCTAL        before the runs, give PATH these permission bits
# An expected FILE is UTF-8 text: it is converted to code page 437, "^P" "^L" "^C" "^[" "^@"
# become the bytes 0x10 0x0C 0x03 0x1B 0x00, and every line end becomes CR LF (screens stay
# UTF-8 with LF). After every run, no temporary file may be left anywhere on the board.
#
# With NODALYX_WINE set, NODALYX is a Windows executable run under Wine (WINEPREFIX): each
# NODALYX_DRIVE_<letter> becomes that Wine drive, and the diagnostic lines, which name host
# paths, are not compared.
set -u
nodalyx=$1
make_board=$2
board=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/board"
failures=0

fail() {
    echo "FAIL [$(basename "$board")]: $*"
    failures=$((failures + 1))
}

as_display_file() {
    iconv -f UTF-8 -t CP437 "$1" |
        perl -pe 's/\^P/\x10/g; s/\^L/\x0c/g; s/\^C/\x03/g; s/\^\[/\x1b/g; s/\^@/\x00/g; s/\n/\r\n/'
}

compare() {  # compare EXPECTED_BYTES_FILE ACTUAL_FILE WHAT
    if ! cmp -s "$1" "$2"; then
        local at
        at=$(cmp "$1" "$2" 2>&1 | sed -n 's/.*byte \([0-9]*\).*/\1/p')
        fail "$3 differs at byte ${at:-?}"
        if [ -n "$at" ]; then
            local from=$((at > 32 ? at - 32 : 0))
            echo "  expected:"; od -A d -t x1z -j "$from" -N 64 "$1" | sed "s/^/    /"
            echo "  actual:"; od -A d -t x1z -j "$from" -N 64 "$2" | sed "s/^/    /"
        else
            cmp "$1" "$2" 2>&1 | sed 's/^/  /'
        fi
    fi
}

mkdir -p "$root"
"$make_board" "$board/board.txt" "$root" || exit 1
while read -r kind path bits; do
    [ "$kind" = mode ] && chmod "$bits" "$root/$path"
done <"$board/board.txt"
cp -a "$root" "$work/before"

envs=()
status=""
while IFS= read -r line || [ -n "$line" ]; do
    read -r kind rest <<<"$line"
    case "$kind" in
    env)
        envs+=("${rest//@/$root}")
        if [ -n "${NODALYX_WINE:-}" ]; then
            setting="${rest//@/$root}"
            drive=$(tr 'A-Z' 'a-z' <<<"${setting:14:1}")
            ln -sfn "${setting#*=}" "$WINEPREFIX/dosdevices/$drive:"
        fi
        ;;
    run)
        read -r status args <<<"$rest"
        read -r -a argv <<<"$args"
        if [ -n "${NODALYX_WINE:-}" ]; then
            (cd "$root" && wine "$nodalyx" "${argv[@]}" >"$work/stdout" 2>"$work/stderr")
        else
            (cd "$root" && env -i PATH="$PATH" LANG=C.UTF-8 "${envs[@]}" "$nodalyx" "${argv[@]}" \
                >"$work/stdout" 2>"$work/stderr")
        fi
        got=$?
        [ "$got" = "$status" ] || fail "'$args' exited $got, expected $status; stderr: $(cat "$work/stderr")"
        leftovers=$(find "$root" -name '.nodalyx-*')
        [ -z "$leftovers" ] || fail "'$args' left temporary files: $leftovers"
        ;;
    expect)
        read -r path expected <<<"$rest"
        if [ ! -f "$root/$path" ]; then
            fail "'$args' did not write $path"
        else
            as_display_file "$board/$expected" >"$work/expected"
            compare "$work/expected" "$root/$path" "$path after '$args'"
        fi
        ;;
    unchanged)
        compare "$work/before/$rest" "$root/$rest" "$rest after '$args' (should be unchanged)"
        ;;
    screen)
        compare "$board/$rest" "$work/stdout" "the screen of '$args'"
        ;;
    diagnostic)
        [ -n "${NODALYX_WINE:-}" ] && continue
        want="${rest//@/$root}"
        [ "$(cat "$work/stderr")" = "$want" ] ||
            fail "'$args' said on standard error: $(cat "$work/stderr"); expected: $want"
        ;;
    esac
done <"$board/board.txt"

[ -n "$status" ] || fail "board.txt runs nothing"
[ "$failures" = 0 ] && echo "ok: $(basename "$board")"
exit $((failures > 0))
