#!/usr/bin/env bash
# nodalyx-make-board refuses a description that would write outside its output folder, or that
# holds a number that is not a whole number: status 1, a message naming the line, nothing
# written anywhere.
#   make_board_test.sh MAKE_BOARD
set -u
make_board=$1
source "$(dirname "$0")/harness.sh"

# description (printf format) | the line the message must name
cases=(
    'text ../x\nhello\n.|line 1'
    "text $work/abs\nhello\n.|line 1"
    'file a/../../y bytes|line 1'
    'dir ../z|line 1'
    'whoson ok/w\n0\nabc\n.|line 3'
    'whoson ok/w\n1x D\n.|line 2'
    '# users\nusers ok/u\nAnn | Town | x20 | 41\n.|line 3'
    'users ok/u\nAnn | Town | 20 |\n.|line 2'
    'users ok/u\nAnn | Town | 20 | 99999999999999999999\n.|line 2'
)
for entry in "${cases[@]}"; do
    description=${entry%|*}
    line=${entry##*|}
    rm -rf "$work/in"
    mkdir -p "$work/in/out"
    printf "$description\n" >"$work/in/board.txt"
    (cd "$work/in/out" && "$make_board" ../board.txt . >/dev/null 2>"$work/err")
    status=$?
    [ "$status" = 1 ] || fail "'$description' gave status $status"
    grep -q "board.txt $line: " "$work/err" || fail "'$description' said: $(cat "$work/err")"
    written=$(find "$work" -mindepth 1 -not -path "$work/in" -not -path "$work/in/out" \
        -not -path "$work/in/board.txt" -not -path "$work/err")
    [ -z "$written" ] || fail "'$description' wrote $written"
done

# A good description still makes its files.
mkdir -p "$work/good"
printf 'text a/b.txt\nfine\n.\nwhoson w.dat\n-1\n2 T\n.\nusers u.dat\nA | B | 20 | -1\n.\n' \
    >"$work/good.txt"
"$make_board" "$work/good.txt" "$work/good" || fail "a good description was refused"
[ "$(wc -c <"$work/good/w.dat")" = 12 ] || fail "who's-online records not written"
[ "$(wc -c <"$work/good/u.dat")" = 315 ] || fail "user record not written"

finish "nodalyx-make-board"
