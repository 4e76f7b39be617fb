#!/usr/bin/env bash
# A diagnostic written to the terminal that shows the screen never scrolls it: in an 80 x 24
# terminal emulator (tmux) a failure with a long host path leaves the banner on row 6 and its
# diagnostic on the row below the screen, cut with a mark, in UTF-8 and outside it; written
# elsewhere (a file) the diagnostic is whole.
#   terminal_scroll_test.sh NODALYX
# Skipped (77) without tmux, the terminal emulator the screen is drawn in.
set -u
nodalyx=$(realpath "$1")
if ! command -v tmux >/dev/null 2>&1; then
    echo "skipped: tmux is not installed, and it is the terminal emulator this test reads"
    exit 77
fi
source "$(dirname "$0")/harness.sh"
drive="$work/$(printf 'a-folder-with-a-long-name-%02d/' $(seq 1 8))D"
mkdir -p "$drive/SF"
socket="$work/tmux"

pane() {  # pane LOCALE: the 24 rows of an 80 x 24 pane after a run that finds no configuration
    rm -f "$work/status"
    tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 24 \
        "env LC_ALL=$1 NODALYX_DRIVE_D='$drive' '$nodalyx' 'D:\\SF\\NOPE.CFG' 1; echo \$? >'$work/status'; sleep 60"
    eventually test -s "$work/status" || fail "$1: the run in tmux did not end"
    tmux -S "$socket" -u capture-pane -p >"$work/pane"
    tmux -S "$socket" kill-server
    [ "$(cat "$work/status" 2>/dev/null)" = 2 ] || fail "$1: the run exited with $(cat "$work/status")"
}
row() { sed -n "$1p" "$work/pane"; }

for locale in C.UTF-8 C; do
    pane "$locale"
    if [ "$locale" = C ]; then banner='-==  NODALYX version 1.2  ==-' mark='...'; else
        banner='-=≡  NODALYX version 1.2  ≡=-' mark='…'; fi
    [ -z "$(sed -n 1,5p "$work/pane" | tr -d ' \n')" ] || fail "$locale: the rows above the banner are not blank"
    row 6 | grep -qF -- "$banner" || fail "$locale: the banner left row 6: $(grep -n NODALYX "$work/pane")"
    row 22 | grep -q 'NODALYX <Full Path To Config File>' || fail "$locale: the screen's last row moved"
    line=$(row 23)
    [[ "$line" == 'nodalyx: configuration file not found: looking for D:\SF\NOPE.CFG (host path '*"$mark" ]] ||
        fail "$locale: row 23 is not the diagnostic cut with '$mark': $line"
    [ -z "$(row 24)" ] || fail "$locale: the diagnostic went on to row 24: $(row 24)"
done

# Standard error on another terminal (a second tmux window) or in a file: the diagnostic whole.
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 24 "sleep 60"
other=$(tmux -S "$socket" display-message -p -t :0 '#{pane_tty}')
rm -f "$work/status"
tmux -S "$socket" new-window -d \
    "env LC_ALL=C.UTF-8 NODALYX_DRIVE_D='$drive' '$nodalyx' 'D:\\SF\\NOPE.CFG' 1 2>'$other'; echo \$? >'$work/status'; sleep 60"
eventually test -s "$work/status" || fail "the run with standard error on another terminal did not end"
tmux -S "$socket" -u capture-pane -p -J -t :0 >"$work/other"
tmux -S "$socket" -u capture-pane -p -t :1 >"$work/pane"
tmux -S "$socket" kill-server
grep -q '^nodalyx: configuration file not found: .*: No such file or directory$' "$work/other" ||
    fail "the diagnostic on another terminal is not whole: $(cat "$work/other")"
grep -q 'nodalyx:' "$work/pane" && fail "the diagnostic went to the screen's terminal too"
NODALYX_DRIVE_D="$drive" LANG=C.UTF-8 script -qec "'$nodalyx' 'D:\\SF\\NOPE.CFG' 1 2>'$work/err'" \
    /dev/null >/dev/null
grep -q '^nodalyx: configuration file not found: .*: No such file or directory$' "$work/err" ||
    fail "the diagnostic in a file is not whole: $(cat "$work/err")"

finish "a diagnostic below the screen on the terminal"
