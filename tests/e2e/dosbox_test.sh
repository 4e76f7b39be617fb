#!/usr/bin/env bash
# A DOS program inside a real DOS emulator reads the display files nodalyx-watch keeps fresh.
# DOSBox runs headless with the board mounted as D:, and DOS batch files play the BBS, several
# rounds in one run of the emulator: each round copies a prepared who's-online state into place
# (COPY /B, as a BBS node writes it), signals D:\ROUNDn.GO, waits (RESCAN, IF EXIST, bounded)
# for D:\ROUNDn.OK, and then copies every node's two display files to C:\CAPTURE. The harness
# writes ROUNDn.OK once the display files equal what nodalyx writes for that state, and in the
# end every file DOS read must be, byte for byte, what nodalyx writes for the state of its
# round. Round 0 is what DOS reads first, before any change.
#   dosbox_test.sh NODALYX NODALYX_WATCH MAKE_BOARD BOARD_TXT
# Exits 77 (skipped) when no dosbox is installed; .ci/run installs it.
set -u
nodalyx=$1
watch=$2
make_board=$3
dosbox=$(command -v dosbox || true)
[ -n "$dosbox" ] || { echo "skipped: no dosbox on PATH"; exit 77; }
work=$(mktemp -d)
watcher=""
emulator=""
cleanup() {
    [ -n "$emulator" ] && kill -KILL -- "-$emulator" 2>/dev/null  # timeout leads its own group
    [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
board="$work/board"
display="$board/D/SF/DISPLAY"
export NODALYX_DRIVE_D="$board/D"
rounds=3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$make_board" "$4" "$board" || exit 1
nodes=$(sed -n 's/^NUMNODES=\([0-9]*\).*/\1/p' "$board/D/SF/WHO.CFG")

# What nodalyx writes for every node in each round's state, each made on a copy of the board.
for round in $(seq 0 "$rounds"); do
    copy="$work/expected$round"
    cp -a "$board" "$copy"
    [ "$round" = 0 ] || cp "$board/D/STATES/ROUND$round.DAT" "$copy/D/SF/SFWHOSON.DAT"
    for n in $(seq 1 "$nodes"); do
        NODALYX_DRIVE_D="$copy/D" "$nodalyx" 'D:\SF\WHO.CFG' "$n" >/dev/null 2>&1 ||
            fail "nodalyx failed for node $n in the state of round $round"
    done
done
# Every round must change every node's files, or a stale read could pass unnoticed.
for round in $(seq 1 "$rounds"); do
    for n in $(seq 1 "$nodes"); do
        for ext in bbs clr; do
            f="D/SF/DISPLAY/sfnod$n.$ext"
            cmp -s "$work/expected$((round - 1))/$f" "$work/expected$round/$f" &&
                fail "round $round leaves sfnod$n.$ext as it was; the fixture shows nothing"
        done
    done
done

display_is_round() {  # display_is_round N: the watched board's display files are those of round N
    local n ext
    for n in $(seq 1 "$nodes"); do
        for ext in bbs clr; do
            cmp -s "$work/expected$1/D/SF/DISPLAY/sfnod$n.$ext" "$display/sfnod$n.$ext" || return 1
        done
    done
}
eventually() {  # eventually SECONDS COMMAND...: waits for COMMAND to succeed
    local tries=$(($1 * 20))
    shift
    for _ in $(seq 1 "$tries"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
emulator_running() { kill -0 "$emulator" 2>/dev/null; }
round_started() { [ -f "$board/D/ROUND$1.GO" ] || ! emulator_running; }

# The watcher's first rebuild comes before the emulator starts, so that the display files exist
# when DOS first reads the folder: DOSBox lists a folder once and sees names created later only
# after a RESCAN on that drive.
"$watch" 'D:\SF\WHO.CFG' --settle 20 >"$work/watch.log" 2>&1 &
watcher=$!
eventually 5 display_is_round 0 || {
    fail "no first rebuild: $(cat "$work/watch.log")"
    exit 1
}

# The BBS side. DOS files are CR LF text; D: is the current drive, as RESCAN in DOSBox 0.74
# only forgets what it knows of the current drive.
dos="$work/dos"
mkdir -p "$dos/CAPTURE"
as_dos_text() { sed 's/$/\r/' >"$dos/$1"; }
{
    echo "@ECHO OFF"
    echo "REM CAPTURE n: copies what every node would show its caller now."
    for n in $(seq 1 "$nodes"); do
        echo "COPY /B D:\\SF\\DISPLAY\\SFNOD$n.BBS C:\\CAPTURE\\R%1N$n.BBS"
        echo "COPY /B D:\\SF\\DISPLAY\\SFNOD$n.CLR C:\\CAPTURE\\R%1N$n.CLR"
    done
} | as_dos_text CAPTURE.BAT
as_dos_text WAITFOR.BAT <<'EOF'
@ECHO OFF
REM WAITFOR file: looks for the file up to 100000 times (five nested counts to ten).
SET C5=
:L5
SET C4=
:L4
SET C3=
:L3
SET C2=
:L2
SET C1=
:L1
RESCAN
IF EXIST %1 GOTO END
SET C1=%C1%.
IF NOT "%C1%"==".........." GOTO L1
SET C2=%C2%.
IF NOT "%C2%"==".........." GOTO L2
SET C3=%C3%.
IF NOT "%C3%"==".........." GOTO L3
SET C4=%C4%.
IF NOT "%C4%"==".........." GOTO L4
SET C5=%C5%.
IF NOT "%C5%"==".........." GOTO L5
:END
EOF
as_dos_text ROUND.BAT <<'EOF'
@ECHO OFF
REM ROUND n: the BBS writes the who's-online state of round n, then shows the display files.
COPY /B D:\STATES\ROUND%1.DAT D:\SF\SFWHOSON.DAT
ECHO GO > D:\ROUND%1.GO
CALL C:\WAITFOR.BAT D:\ROUND%1.OK
IF NOT EXIST D:\ROUND%1.OK GOTO END
CALL C:\CAPTURE.BAT %1
:END
EOF
{
    echo "@ECHO OFF"
    echo "CALL C:\\CAPTURE.BAT 0"
    for round in $(seq 1 "$rounds"); do echo "CALL C:\\ROUND.BAT $round"; done
} | as_dos_text BBS.BAT

cat >"$work/dosbox.conf" <<EOF
[mixer]
nosound=true
[midi]
mpu401=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
[autoexec]
mount c "$dos"
mount d "$board/D"
d:
call c:\\bbs.bat
exit
EOF

# DOSBox ignores SIGTERM, hence KILL; HOME keeps anything it writes in the test's folder.
started=$(date +%s%N)
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -s KILL 60 "$dosbox" -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1 &
emulator=$!

for round in $(seq 1 "$rounds"); do
    eventually 30 round_started "$round"
    if [ ! -f "$board/D/ROUND$round.GO" ]; then
        fail "DOS never started round $round; DOSBox said: $(tail -n 5 "$work/dosbox.log")"
        break
    fi
    eventually 5 display_is_round "$round" ||
        fail "round $round: the display files never became what nodalyx writes for its state"
    : >"$board/D/ROUND$round.OK"
done

wait "$emulator"
status=$?
emulator=""
[ "$status" = 0 ] || fail "DOSBox exited with status $status (137: killed by the time limit)"
echo "DOSBox ran for $((($(date +%s%N) - started) / 1000000)) ms"

for round in $(seq 0 "$rounds"); do
    for n in $(seq 1 "$nodes"); do
        for ext in bbs clr; do
            got="$dos/CAPTURE/R${round}N$n.${ext^^}"
            want="$work/expected$round/D/SF/DISPLAY/sfnod$n.$ext"
            if [ ! -f "$got" ]; then
                fail "round $round: DOS captured no sfnod$n.$ext (its wait for ROUND$round.OK ran out?)"
            elif ! cmp -s "$want" "$got"; then
                fail "round $round: DOS read an sfnod$n.$ext other than nodalyx writes: $(cmp "$want" "$got" 2>&1)"
            fi
        done
    done
done

[ "$failures" = 0 ] && echo "ok: DOS in DOSBox read the watcher's display files in $((rounds + 1)) rounds"
exit $((failures > 0))
