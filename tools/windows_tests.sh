#!/usr/bin/env bash
# Cross-builds nodalyx.exe and nodalyx-watch.exe for x86-64 and for 32-bit x86 with MinGW-w64,
# statically, and tests them under Wine: every end-to-end board must give byte-identical display
# files and screens, then the cases only Windows has (real sharing violations, hidden files, the
# command line as the system gives it, a display file held open by another program), then the
# watcher: changes the BBS makes from inside Windows rebuild every node's display files and the
# web status byte for byte as on Linux, a folder that cannot be watched is polled, Ctrl-C ends it.
#   tools/windows_tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure_packages.sh
if ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386; then
    # wine32, which runs the 32-bit executable, comes from the i386 architecture.
    if [ "$(id -u)" = 0 ]; then
        dpkg --add-architecture i386 && apt-get update -qq
    else
        echo "run: please enable 32-bit packages first: sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
        exit 1
    fi
fi
ensure_packages cmake g++ make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/tools -DCMAKE_BUILD_TYPE=Release -DNODALYX_TESTS=OFF >/dev/null
cmake --build build/tools --target nodalyx-make-board nodalyx nodalyx-watch -j "$jobs" >/dev/null
make_board=$PWD/build/tools/nodalyx-make-board
linux=$PWD/build/tools

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all
wineboot -i >/dev/null 2>&1 || true  # the first start makes the prefix
# In the session that made the prefix, Wine's service manager never starts a newly installed
# service (`sc start` ends with status 1 and no output; `sc query` says STOPPED, exit code
# 1077): that session is ended, and the next program starts a fresh one.
wineserver -k 2>/dev/null || true
# A service lives only as long as Wine's session: without other Wine programs running, the
# session ends within seconds and takes the service with it (the next program starts it again,
# as it starts automatically). The server is kept, and the session with it, until the end.
wineserver -p

failures=0
fail() {
    echo "FAIL [$arch]: $*"
    failures=$((failures + 1))
}

# Runs a Windows program on the board in $board, its drive D: mapped there.
on_board() { (cd "$board" && wine "$@"); }

windows_only_cases() {
    local exe=$1 dir=$2
    board="$work/board-$arch"
    rm -rf "$board"
    "$make_board" tests/e2e/boards/level-mode/board.txt "$board"
    ln -sfn "$board/D" "$WINEPREFIX/dosdevices/d:"

    # Another program holds sfwhoson.dat open sharing nothing: a real sharing violation.
    on_board "$dir/hold_file.exe" 'D:\SF\SFWHOSON.DAT' none 5 held &
    local holder=$!
    for _ in $(seq 1 200); do [ -f "$board/held" ] && break; sleep 0.05; done
    local status=0
    on_board "$exe" 'D:\SF\WHO.CFG' 1 >"$work/out" 2>/dev/null || status=$?
    [ "$status" = 1 ] || fail "a locked sfwhoson.dat gave exit status $status, not 1"
    grep -q -- "-=≡ File Access Denied ≡=-" "$work/out" || fail "no File Access Denied screen"
    wait "$holder" || true
    rm -f "$board/held"

    # The display file held open by a program that reads it (deny-none): still updated.
    on_board "$exe" 'D:\SF\WHO.CFG' 1 >/dev/null 2>&1 || fail "the first run failed"
    cp "$board/D/SF/DISPLAY/sfnod1.bbs" "$work/expected.bbs"
    printf 'old contents\r\n' >"$board/D/SF/DISPLAY/sfnod1.bbs"
    on_board "$dir/hold_file.exe" 'D:\SF\DISPLAY\sfnod1.bbs' readwrite 5 held &
    holder=$!
    for _ in $(seq 1 200); do [ -f "$board/held" ] && break; sleep 0.05; done
    status=0
    on_board "$exe" 'D:\SF\WHO.CFG' 1 >/dev/null 2>"$work/err" || status=$?
    [ "$status" = 0 ] || fail "a display file held open for reading: status $status: $(cat "$work/err")"
    cmp -s "$work/expected.bbs" "$board/D/SF/DISPLAY/sfnod1.bbs" ||
        fail "the display file held open was not updated"
    [ -z "$(find "$board" -name '.nodalyx-*')" ] || fail "temporary files were left behind"
    wait "$holder" || true
    rm -f "$board/held"

    # The command line as the system gives it: a trailing space after the path is a node
    # number of 0; spaces after the node number are ignored.
    status=0
    on_board "$dir/spawn_exact.exe" 1 "$exe" 'D:\SF\WHO.CFG' >"$work/out" 2>/dev/null || status=$?
    [ "$status" = 2 ] || fail "a trailing space after the path gave status $status, not 2"
    grep -q -- "Number Of Nodes Improperly Defined" "$work/out" || fail "no node number screen"
    status=0
    on_board "$dir/spawn_exact.exe" 3 "$exe" 'D:\SF\WHO.CFG' 2 >/dev/null 2>&1 || status=$?
    [ "$status" = 0 ] || fail "spaces after the node number gave status $status"

    # A display folder that is a host link is written where it leads. Wine opens what a host
    # link leads to even when the link itself is asked for, so no handle shows a reparse point;
    # it makes none either (CreateSymbolicLinkW makes nothing, FSCTL_SET_REPARSE_POINT is not
    # supported) and gives every file this user's owner. The link rule itself is therefore not
    # seen here: the unit tests walk links on volumes kept in memory.
    mv "$board/D/SF/DISPLAY" "$work/display-$arch"
    ln -s "$work/display-$arch" "$board/D/SF/DISPLAY"
    status=0
    on_board "$exe" 'D:\SF\WHO.CFG' 3 >/dev/null 2>"$work/err" || status=$?
    [ "$status" = 0 ] && [ -f "$work/display-$arch/sfnod3.bbs" ] && [ -L "$board/D/SF/DISPLAY" ] ||
        fail "a display folder that is a trusted link was not followed: $(cat "$work/err")"

    # A configuration file named by its short 8.3 name is found and read: names are the
    # system's to match, one at a time in the folder held.
    cp "$board/D/SF/WHO.CFG" "$board/D/SF/WHO-IS-ONLINE.CFG"
    local short
    short=$(on_board "$dir/short_name.exe" 'D:\SF\WHO-IS-ONLINE.CFG' | tr -d '\r')
    [[ "$short" == *'~'* ]] || fail "no short name for WHO-IS-ONLINE.CFG: $short"
    rm -f "$board/D/SF/DISPLAY/sfnod3.bbs"
    status=0
    on_board "$exe" "$short" 3 >/dev/null 2>"$work/err" || status=$?
    [ "$status" = 0 ] && [ -f "$board/D/SF/DISPLAY/sfnod3.bbs" ] ||
        fail "the configuration named by its short name $short: status $status: $(cat "$work/err")"

    # A configuration file with the hidden attribute is not found.
    cp "$board/D/SF/WHO.CFG" "$board/D/SF/HIDDEN.CFG"
    on_board attrib +h 'D:\SF\HIDDEN.CFG' >/dev/null 2>&1
    status=0
    on_board "$exe" 'D:\SF\HIDDEN.CFG' 1 >"$work/out" 2>/dev/null || status=$?
    [ "$status" = 2 ] && grep -q "Configuration File Not Found" "$work/out" ||
        fail "a hidden configuration file was found (status $status)"

    # The modes of a first parameter, in any case as a DOS command line may bring them: usage,
    # version, the preview equal to the colour file a run writes, the check's listing.
    on_board "$exe" '/?' >"$work/out" 2>&1 && grep -q '^usage: nodalyx <Full Path' "$work/out" ||
        fail "nodalyx.exe /? showed no usage"
    [ "$(on_board "$exe" --VERSION 2>&1)" = "nodalyx 1.2" ] || fail "nodalyx.exe --VERSION"
    on_board "$exe" --PRINT 'D:\SF\WHO.CFG' 1 >"$work/printed" 2>/dev/null || fail "--print failed"
    cmp -s "$work/printed" "$board/D/SF/DISPLAY/sfnod1.clr" ||
        fail "--print differs from the colour file the run wrote"
    status=0
    on_board "$exe" --check 'D:\SF\WHO.CFG' 1 >"$work/out" 2>&1 || status=$?
    [ "$status" -le 1 ] && grep -q '^D:\\SF\\WHO.CFG: [0-9]* errors\?, [0-9]* warnings\?$' "$work/out" ||
        fail "--check gave status $status and no summary: $(cat "$work/out")"
}

# Waits up to 10 seconds for a command to succeed.
eventually() {
    for _ in $(seq 1 200); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Whether node 1's display file no longer shows Ann.
ann_gone_from_node_1() { ! grep -qs "Ann Example" "$board/D/SF/DISPLAY/sfnod1.bbs"; }

# Whether two files are the same bytes, or both missing.
same_file() { if [ -e "$1" ] || [ -e "$2" ]; then cmp -s "$1" "$2"; fi; }

# Whether every node's display files on the board are what the Linux nodalyx writes for the
# board's files as they are now (run on a copy).
same_as_linux() {
    rm -rf "$work/copy"
    cp -a "$board" "$work/copy"
    local n
    for n in 1 2 3 4; do
        rm -f "$work/copy/D/SF/DISPLAY/sfnod$n".*
        NODALYX_DRIVE_D="$work/copy/D" "$linux/nodalyx" 'D:\SF\WHO.CFG' "$n" >/dev/null 2>&1
        same_file "$work/copy/D/SF/DISPLAY/sfnod$n.bbs" "$board/D/SF/DISPLAY/sfnod$n.bbs" &&
            same_file "$work/copy/D/SF/DISPLAY/sfnod$n.clr" "$board/D/SF/DISPLAY/sfnod$n.clr" ||
            return 1
    done
}

# Whether the web status the Windows watcher wrote is what the Linux watcher writes for the
# board as it is now, byte for byte but for the time each was made.
same_web_as_linux() {
    rm -rf "$work/copy" "$work/web"
    cp -a "$board" "$work/copy"
    mkdir "$work/web"
    NODALYX_DRIVE_D="$work/copy/D" "$linux/nodalyx-watch" 'D:\SF\WHO.CFG' \
        --json "$work/web/who.json" --html "$work/web/who.html" >/dev/null 2>&1 &
    local linux_watcher=$!
    eventually test -f "$work/web/who.html"
    kill -TERM "$linux_watcher"
    wait "$linux_watcher"
    local untimed='s/"generated": "[^"]*"/"generated": ""/; s/<time datetime="[^"]*">[^<]*</<time></'
    cmp -s <(sed "$untimed" "$work/web/who.html") <(sed "$untimed" "$web/who.html") &&
        cmp -s <(sed "$untimed" "$work/web/who.json") <(sed "$untimed" "$web/who.json")
}

# The Linux process of a Windows program started here: wine may start it through start.exe,
# so $! need not be it; it is found by its path, unique to this run and architecture.
windows_pid() { pgrep -f -- "^[^ ]*$(basename "$work")[\\/]bin-$arch[\\/]$1" | head -n 1; }

# Ends a Windows program as Ctrl-C does (Wine turns SIGINT into the console's Ctrl-C) and
# waits for it; its exit status is left in $status.
interrupt() {
    local pid
    pid=$(windows_pid "$1") || true
    if [ -n "$pid" ]; then kill -INT "$pid"; else fail "$1 is not running" && kill "$2"; fi
    status=0
    wait "$2" || status=$?
}

watcher_cases() {
    local bin="$work/bin-$arch"
    board="$work/watch-$arch"
    web="$WINEPREFIX/drive_c/web"
    rm -rf "$board" "$web"
    mkdir -p "$web"
    "$make_board" tests/e2e/boards/level-mode/board.txt "$board"
    ln -sfn "$board/D" "$WINEPREFIX/dosdevices/d:"
    # Node 3's folder is missing at the start: it cannot be watched, so it is polled.
    mv "$board/D/SF/NODE3" "$board/NODE3.away"

    on_board "$bin/nodalyx-watch.exe" '/?' 2>&1 | grep -q '^usage: nodalyx-watch CONFIG' ||
        fail "nodalyx-watch.exe /? showed no usage"
    [ "$(on_board "$bin/nodalyx-watch.exe" --VERSION 2>&1)" = "nodalyx-watch 1.2" ] ||
        fail "nodalyx-watch.exe --VERSION"

    # Outputs that are the board's files, by another case of the name, a hard link or one
    # name not there yet: refused with status 2, as the volume and file index tell. (Wine
    # gives each drive a volume of its own, so the link is made on the board's drive.)
    ln "$board/D/SF/SFUSERS.DAT" "$board/D/users.json"
    local refused
    for refused in "--log d:\\sf\\who.cfg" "--json D:\\users.json" \
        "--html D:\\SF\\DISPLAY\\SFNOD1.BBS" "--json C:\\web\\a.json --html c:/WEB/A.JSON"; do
        read -r -a words <<<"$refused"
        status=0
        (cd "$board" && timeout 60 wine "$bin/nodalyx-watch.exe" 'D:\SF\WHO.CFG' "${words[@]}") \
            >/dev/null 2>"$work/err" || status=$?
        [ "$status" = 2 ] && grep -Eq " (is the |is node [0-9]|are one file)" "$work/err" ||
            fail "'$refused' was not refused (status $status): $(cat "$work/err")"
    done
    rm "$board/D/users.json"

    on_board "$bin/nodalyx-watch.exe" 'D:\SF\WHO.CFG' --settle 20 \
        --json 'C:\web\who.json' --html 'C:\web\who.html' >"$work/watch.log" 2>&1 &
    local watcher=$!
    eventually grep -qs "rebuilt 4 nodes" "$work/watch.log" ||
        fail "the watcher's first rebuild: $(cat "$work/watch.log")"
    eventually same_as_linux || fail "the first rebuild differs from the Linux nodalyx"

    # The BBS writes node 1's record in place: Bob is now on node 1.
    on_board "$bin/change_file.exe" write 'D:\SF\SFWHOSON.DAT' 0 010044 ||
        fail "change_file write failed"
    eventually grep -qs "Bob Sample" "$board/D/SF/DISPLAY/sfnod1.bbs" ||
        fail "a write in place to sfwhoson.dat was not seen: $(tail -n 2 "$work/watch.log")"
    eventually same_as_linux || fail "after the write in place the display files differ"

    # Node 3's folder comes back: found by polling, and watched from then on.
    mv "$board/NODE3.away" "$board/D/SF/NODE3"
    eventually grep -qs "Carol Newcomer" "$board/D/SF/DISPLAY/sfnod3.bbs" ||
        fail "the recreated folder of node 3 was not seen: $(tail -n 1 "$work/watch.log")"
    eventually same_as_linux || fail "after node 3's folder came back the display files differ"

    # A new DOOR.SYS renamed into place, named in another case than the file it replaces.
    sed 's/Carol Newcomer/Dana Latecomer/' "$board/D/SF/NODE3/DOOR.SYS" >"$board/D/SF/NODE3/NEW.SYS"
    on_board "$bin/change_file.exe" replace 'D:\SF\NODE3\door.sys' 'D:\SF\NODE3\NEW.SYS' ||
        fail "change_file replace failed"
    eventually grep -qs "Dana Latecomer" "$board/D/SF/DISPLAY/sfnod3.bbs" ||
        fail "a DOOR.SYS replaced by rename was not seen: $(tail -n 1 "$work/watch.log")"
    eventually same_as_linux || fail "after the rename the display files differ"
    eventually same_web_as_linux || fail "the JSON and HTML differ from the Linux watcher's"

    # Node 3's folder renamed away and another put in its place: the new one is watched.
    mkdir "$board/NODE3.new"
    sed 's/Dana Latecomer/Erin Nightowl/' "$board/D/SF/NODE3/DOOR.SYS" >"$board/NODE3.new/DOOR.SYS"
    mv "$board/D/SF/NODE3" "$board/NODE3.old"
    mv "$board/NODE3.new" "$board/D/SF/NODE3"
    eventually grep -qs "Erin Nightowl" "$board/D/SF/DISPLAY/sfnod3.bbs" ||
        fail "a folder put in place of a watched one was not seen: $(tail -n 1 "$work/watch.log")"
    sed 's/Erin Nightowl/Fay Dawnrider/' "$board/D/SF/NODE3/DOOR.SYS" >"$board/D/SF/NODE3/NEW.SYS"
    on_board "$bin/change_file.exe" replace 'D:\SF\NODE3\DOOR.SYS' 'D:\SF\NODE3\NEW.SYS' ||
        fail "change_file replace failed"
    eventually grep -qs "Fay Dawnrider" "$board/D/SF/DISPLAY/sfnod3.bbs" ||
        fail "the folder put in place is not watched: $(tail -n 1 "$work/watch.log")"

    interrupt nodalyx-watch.exe "$watcher"
    [ "$status" = 0 ] || fail "Ctrl-C ended the watcher with status $status"
    [ -z "$(find "$board" "$web" -name '.nodalyx-*')" ] || fail "temporary files were left behind"

    # --poll: modification times compared every 0.2 seconds.
    on_board "$bin/nodalyx-watch.exe" 'D:\SF\WHO.CFG' --poll 0.2 >"$work/poll.log" 2>&1 &
    watcher=$!
    eventually grep -qs "rebuilt 4 nodes" "$work/poll.log" || fail "no first rebuild with --poll"
    on_board "$bin/change_file.exe" write 'D:\SF\SFWHOSON.DAT' 0 000044 ||
        fail "change_file write failed"
    eventually grep -qs "Ann Example" "$board/D/SF/DISPLAY/sfnod1.bbs" ||
        fail "--poll did not see the change: $(cat "$work/poll.log")"
    eventually same_as_linux || fail "with --poll the display files differ"
    # Two writes of the same size within one whole second, each leaving that second as the
    # file's time as a share keeping whole seconds would: both seen, by content.
    local second=$(($(date +%s) + 1))
    on_board "$bin/change_file.exe" write 'D:\SF\SFWHOSON.DAT' 0 010044 "$second" ||
        fail "change_file write failed"
    eventually ann_gone_from_node_1 ||
        fail "--poll did not see the first write of the second"
    on_board "$bin/change_file.exe" write 'D:\SF\SFWHOSON.DAT' 0 000044 "$second" ||
        fail "change_file write failed"
    eventually grep -qs "Ann Example" "$board/D/SF/DISPLAY/sfnod1.bbs" ||
        fail "--poll did not see a second write of the same size in the same second"
    [ "$(stat -c %Y "$board/D/SF/SFWHOSON.DAT")" = "$second" ] ||
        fail "the write did not leave its time: $(stat -c %y "$board/D/SF/SFWHOSON.DAT")"
    interrupt nodalyx-watch.exe "$watcher"
    [ "$status" = 0 ] || fail "Ctrl-C ended the polling watcher with status $status"
}

# Whether the service is in the state given, as `sc query` says (sc start's own exit status is
# not to be trusted under Wine).
service_state() { on_board sc query "$service" 2>/dev/null | grep -Eq "STATE +: +[0-9]+ +$1"; }

service_cases() {
    local bin="$work/bin-$arch"
    service="NODALYX-$arch"
    local log="$WINEPREFIX/drive_c/ProgramData/NODALYX/$service.log"
    board="$work/service-$arch"
    web="$WINEPREFIX/drive_c/web site"  # a blank in a path on the service's command line
    rm -rf "$board" "$web"
    mkdir -p "$web"
    "$make_board" tests/e2e/boards/level-mode/board.txt "$board"
    ln -sfn "$board/D" "$WINEPREFIX/dosdevices/d:"
    # Node 4's DOOR.SYS would be on a drive that does not exist: said plainly at start.
    printf 'NODPAT04=Q:\\NODE4\r\n' >>"$board/D/SF/WHO.CFG"

    local status=0
    on_board "$bin/nodalyx-watch.exe" --install-service "$service" 'WHO.CFG' >/dev/null 2>&1 ||
        status=$?
    [ "$status" = 2 ] || fail "a service with a relative configuration path: status $status"
    # A name its log file cannot have (a device's) is refused before anything is registered.
    status=0
    on_board "$bin/nodalyx-watch.exe" --install-service Con.txt 'D:\SF\WHO.CFG' \
        >/dev/null 2>"$work/refused" || status=$?
    [ "$status" = 2 ] && grep -q "CON is the name of a device" "$work/refused" ||
        fail "the service name Con.txt: status $status, $(cat "$work/refused")"
    on_board sc query Con.txt 2>/dev/null | grep -q STATE && fail "the service Con.txt was registered"
    on_board "$bin/nodalyx-watch.exe" --install-service "$service" 'D:\SF\WHO.CFG' --settle 20 \
        --json 'C:\web site\who.json' --html 'C:\web site\who.html' >"$work/install.out" 2>&1 ||
        fail "installing the service: $(cat "$work/install.out")"
    local key="HKLM\\System\\CurrentControlSet\\Services\\$service"
    on_board reg query "$key" >"$work/service.reg" 2>&1 || true
    grep -Eq 'ObjectName.*NT AUTHORITY\\LocalService' "$work/service.reg" ||
        fail "the service does not run as LocalService: $(cat "$work/service.reg")"
    grep -Eq 'Start +REG_DWORD +0x2' "$work/service.reg" ||
        fail "the service does not start with the system: $(cat "$work/service.reg")"

    on_board sc start "$service" >/dev/null 2>&1 || true
    eventually service_state RUNNING || fail "the service did not start: $(on_board sc query "$service")"
    eventually grep -qs "rebuilt 4 nodes" "$log" || fail "the service's log: $(cat "$log" 2>&1)"
    grep -F "drive Q: (in Q:" "$log" | grep -qF "does not exist" ||
        fail "no notice of the missing drive Q: in the log: $(cat "$log")"
    eventually same_as_linux || fail "the service's first rebuild differs from the Linux nodalyx"

    on_board "$bin/change_file.exe" write 'D:\SF\SFWHOSON.DAT' 0 010044 ||
        fail "change_file write failed"
    eventually grep -qs "Bob Sample" "$board/D/SF/DISPLAY/sfnod1.bbs" ||
        fail "the service did not see the change: $(tail -n 2 "$log")"
    eventually same_as_linux || fail "after the change the service's display files differ"
    eventually same_web_as_linux || fail "the service's JSON and HTML differ from the Linux watcher's"

    on_board sc stop "$service" >/dev/null 2>&1 || true
    eventually service_state STOPPED || fail "the service did not stop: $(on_board sc query "$service")"
    on_board sc query "$service" | grep -Eq 'WIN32_EXIT_CODE +: +0 ' ||
        fail "the service did not end cleanly: $(on_board sc query "$service")"
    [ -z "$(find "$board" "$web" -name '.nodalyx-*')" ] || fail "the service left temporary files"

    on_board "$bin/nodalyx-watch.exe" --remove-service "$service" >/dev/null 2>&1 ||
        fail "removing the service failed"
    on_board sc query "$service" 2>/dev/null | grep -q STATE && fail "the service is still there"
    true
}

for arch in x86_64 i686; do
    dir=build/windows-$arch
    cmake -S . -B "$dir" --toolchain "cmake/mingw-w64-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DNODALYX_TESTS=OFF -DNODALYX_WERROR=ON >/dev/null
    cmake --build "$dir" -j "$jobs" >/dev/null
    exe=$PWD/$dir/nodalyx.exe
    for program in nodalyx nodalyx-watch; do
        dlls=$("$arch-w64-mingw32-objdump" -p "$dir/$program.exe" | sed -n 's/.*DLL Name: //p' |
            tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
        case "$dlls" in
        *libstdc++* | *libgcc* | *libwinpthread*) fail "$program.exe needs runtime DLLs: $dlls" ;;
        esac
    done
    mkdir -p "$work/bin-$arch"
    cp "$dir"/*.exe "$work/bin-$arch/"
    for board in tests/e2e/boards/*/; do
        NODALYX_WINE=1 tests/e2e/run_board.sh "$exe" "$make_board" "$board" | sed "s/^/[$arch] /" ||
            failures=$((failures + 1))
    done
    windows_only_cases "$exe" "$PWD/$dir"
    if [ "$failures" = 0 ]; then echo "[$arch] ok: Windows-only cases (DLLs: $dlls)"; fi
    watcher_cases
    if [ "$failures" = 0 ]; then echo "[$arch] ok: nodalyx-watch.exe"; fi
    service_cases
    if [ "$failures" = 0 ]; then echo "[$arch] ok: nodalyx-watch.exe as a service"; fi
done
exit $((failures > 0))
