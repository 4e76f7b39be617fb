#!/usr/bin/env bash
# The console as a process shows it: ANSI colours and UTF-8 glyphs on a terminal (a pseudo-
# terminal made by script(1)), ASCII alone on a terminal outside UTF-8, plain text without any
# escape sequence through a pipe; and a diagnostic that carries a setting's controls as escapes.
#   terminal_test.sh NODALYX
set -u
nodalyx=$1
source "$(dirname "$0")/harness.sh"

LANG=C.UTF-8 script -qec "$nodalyx" /dev/null >"$work/terminal" 2>&1
grep -q $'\e\\[0;91m-=≡' "$work/terminal" || fail "no colour sequence before the banner's marks"
grep -q $'\e\\[2J' "$work/terminal" || fail "the terminal's screen was not cleared"
NO_COLOR=1 LANG=C.UTF-8 script -qec "$nodalyx" /dev/null >"$work/no-color" 2>&1
grep -q $'\e\\[[0-9;]*m' "$work/no-color" && fail "NO_COLOR: colour sequences on the terminal"
grep -q $'\e\\[6;1H' "$work/no-color" || fail "NO_COLOR: the rows are no longer positioned"
TERM=dumb LANG=C.UTF-8 script -qec "$nodalyx" /dev/null >"$work/dumb" 2>&1
grep -q $'\e' "$work/dumb" && fail "TERM=dumb: escape sequences on the terminal"
grep -q "NODALYX version 1.2" "$work/dumb" || fail "TERM=dumb: no plain banner"
LANG=C.UTF-8 "$nodalyx" >"$work/pipe" 2>/dev/null
grep -q $'\e' "$work/pipe" && fail "escape sequences in piped output"
grep -q "^                      -=≡  NODALYX version 1.2  ≡=-$" "$work/pipe" || fail "no plain banner"
LANG=C "$nodalyx" >"$work/cp437" 2>/dev/null
LC_ALL=C grep -q -e $'-=\xf0  NODALYX' "$work/cp437" || fail "outside UTF-8 the glyphs are not code page 437 bytes"
LC_ALL=C script -qec "$nodalyx" /dev/null >"$work/terminal-c" 2>&1
LC_ALL=C grep -q $'[\x80-\xff]' "$work/terminal-c" && fail "outside UTF-8 a terminal got bytes from 0x80 up"
grep -q $'\e\\[0;91m-==  \e\\[0;93mNODALYX' "$work/terminal-c" || fail "outside UTF-8 no banner in ASCII"

# A WORKPATH with a line end, an escape sequence, a bell, a C1 control and an "é" in UTF-8: the
# diagnostic stays one line, the controls escaped; a terminal outside UTF-8 gets "é" escaped.
mkdir "$work/sf"
printf 'WORKPATH=%s\r\nDISPPATH=%s\r\nNUMNODES=2\r\n' $'/nowhere\nforged\e[2J\a\xc2\x9b\xc3\xa9' \
    "$work/sf" >"$work/WHO.CFG"
"$nodalyx" "$work/WHO.CFG" 2 >/dev/null 2>"$work/diagnostic"
[ "$(wc -l <"$work/diagnostic")" = 1 ] || fail "the diagnostic is not one line: $(cat -A "$work/diagnostic")"
grep -qF '/nowhere\x0Aforged\x1B[2J\x07\xC2\x9Bé/sfwhoson.dat' "$work/diagnostic" ||
    fail "the diagnostic does not show the setting's controls escaped: $(cat -A "$work/diagnostic")"
LC_ALL=C script -qec "'$nodalyx' '$work/WHO.CFG' 2 >/dev/null" /dev/null >"$work/diagnostic-c"
grep -qF '/nowhere\x0Aforged\x1B[2J\x07\xC2\x9B\xC3\xA9/sfwhoson.dat' "$work/diagnostic-c" ||
    fail "outside UTF-8 the terminal's diagnostic is not ASCII: $(cat -A "$work/diagnostic-c")"

finish "terminal and pipe"
